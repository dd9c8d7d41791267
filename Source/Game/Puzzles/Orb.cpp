/*
 * Runs a carryable orb as a trigger collider of type Orb whose x and y follow myPosition. The
 * collision pass reaches OnCollision first, which records whether the player's centre lies inside
 * the collider's half extents and whether the orb rests on level geometry or a box. Update then
 * advances the 8 by 8 glow flipbook, turns Interact into pickup or drop, moves the orb and copies
 * its position to collider and model. Carried, the orb eases toward a point above the player;
 * loose, it falls until it lands. A looping hum chosen by the level key is swapped for a pickup
 * loop while carried and fades with distance to the player.
 */
#include "Puzzles/Orb.h"

#include "Core/GameContext.h"
#include "Input/InputMapper.h"
#include "Levels/LevelLoader.h"
#include "Player/Player.h"

#include "mire/graphics/GraphicsServices.h"
#include "mire/texture/Texture.h"
#include "mire/texture/TextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Gravity adds GRAVITY_FACTOR * GRAVITY_PER_FRAME * dt to the fall speed each update, about
    // 0.0049 at dt = 1/60, while the speed itself is taken off y once per frame without dt.
    constexpr float GRAVITY_FACTOR = 3.0f;
    constexpr float GRAVITY_PER_FRAME = 0.0982f;
    // Fall speed a dropped orb starts with, in units per frame.
    constexpr float DROP_FALL_SPEED = 2.0f;
    // Side of the glow sprite, applied each time the flipbook is armed.
    constexpr float GLOW_SPRITE_SIZE = 150.0f;

    // The hum of each level's orb; levels without one have no hum.
    const char* HumOfLevel(const char* aLevelKey)
    {
        // aLevelKey must not be null, since strcmp reads it directly; levels 0, 3 and 4 share one
        // hum.
        if (!std::strcmp(aLevelKey, "level_0") || !std::strcmp(aLevelKey, "level_3") || !std::strcmp(aLevelKey, "level_4"))
            return "Orb_034";
        if (!std::strcmp(aLevelKey, "level_1"))
            return "Orb_1";
        if (!std::strcmp(aLevelKey, "level_2"))
            return "Orb_2";
        return nullptr;
    }
}

// Pivot centred and a unit size until Init takes the glow texture's size.
Orb::Orb(Player* aPlayer, GameContext* aContext, Vela::InputManager* anInputManager)
    : myContext(aContext), myInputManager(anInputManager), myPlayer(aPlayer)
{
    mySprite.myPivot = { 0.5f, 0.5f };
    mySprite.mySize = { 1.0f, 1.0f };
}

// Stops whichever loop myHum holds, level hum or pickup loop, so neither outlives the orb.
Orb::~Orb()
{
    SoundManager::GetInstance().StopSound(myHum, true);
}

// The description's x and y are replaced by the model's current translation, so the model must be
// placed first; active, trigger and type are forced whatever the description says.
void Orb::SetCollider(const Collider& aDescription)
{
    myCollider = aDescription;
    myCollider.active = true;
    myCollider.isTrigger = true;
    const Vela::Vector3<float> translation = myModelInstance.GetTransform().GetTranslation();
    myCollider.x = translation.x;
    myCollider.y = translation.y;
    myCollider.type = ColliderType::Orb;
}

// Keeps the three copies of the place in step: myPosition, the collider's x and y, and the model's
// translation including depth.
void Orb::SetPosition(const Vela::Vector3<float>& aPosition)
{
    myPosition = aPosition;
    myCollider.x = aPosition.x;
    myCollider.y = aPosition.y;
    myModelInstance.GetTransform().SetTranslation(aPosition);
}

void Orb::Init()
{
    // The factor is 0 until here, so an orb updated before Init never gains fall speed.
    myGravityFactor = GRAVITY_FACTOR;
    const Vela::Vector3<float> translation = myModelInstance.GetTransform().GetTranslation();
    // Depth is dropped: the orb sits on the z = 0 plane until a socket sets another.
    myPosition = { translation.x, translation.y, 0.0f };

    Vela::TextureManager* textures = Vela::GraphicsServices::GetTextureManager();
    // Without a texture manager or texture the glow stays null and the sprite keeps its unit size.
    myGlowTexture = textures ? textures->GetTexture(GLOW_TEXTURE, Vela::TextureSrgbMode::ForceSrgb) : nullptr;
    myGlowColumns = 8;
    myGlowRows = 8;
    myGlowFrameCount = 64;
    myGlowFramesPerSecond = 30.0f;
    myGlowLoops = 1;
    myGlowLoopCount = 0;
    myGlowFrame = 0;
    myGlowFrameTimer = 0.0f;
    myGlowVelocity = { 0.0f, 0.0f };
    myGlowAlive = true;
    // Left unarmed so the first Update sizes and places the sprite.
    myGlowArmed = false;
    mySpriteData.myColorTexture = myGlowTexture;
    if (myGlowTexture)
    {
        mySprite.mySize = { static_cast<float>(myGlowTexture->GetWidth()), static_cast<float>(myGlowTexture->GetHeight()) };
    }
    mySprite.myUVOffset = { 0.0f, 0.0f };
    // One cell of the sheet: 0.125 of the texture each way.
    mySprite.myUVScale = { 1.0f / static_cast<float>(myGlowColumns), 1.0f / static_cast<float>(myGlowRows) };

    PlayLevelHum();
}

void Orb::PlayLevelHum()
{
    if (!myContext || !myContext->levelLoader)
    {
        return;
    }
    // A level without a hum leaves myHum untouched.
    if (const char* hum = HumOfLevel(myContext->levelLoader->GetCurrentLevelKey().GetString()))
    {
        myHum = SoundManager::GetInstance().PlayLoopingSfx(hum);
    }
}

void Orb::OnCollision(Vela::Vector2<float>, float, Collider*, Collider* anOther)
{
    if (!anOther)
    {
        return;
    }
    // Only a player contact while the orb lies loose decides range: with halfWidth 50 and the orb
    // at x 100, a player at x 140 is in range and one at x 160 is not.
    if (anOther->isPlayer && myCollider.active)
    {
        myInRange = std::abs(anOther->x - myPosition.x) <= myCollider.halfWidth && std::abs(anOther->y - myPosition.y) <= myCollider.halfHeight;
        if (!myInRange)
        {
            return;
        }
    }
    // Boxes count as ground only for a loose orb; myLanded stays set until the next Drop.
    const bool onBox = anOther->type == ColliderType::Box || anOther->type == ColliderType::HeavyBox;
    if (anOther->type == ColliderType::Level || (onBox && !myCarried))
    {
        myLanded = true;
    }
}

void Orb::Update(const UpdateContext& aContext)
{
    myDeltaTime = aContext.deltaTime;
    // Placed before AdvanceGlow so the glow drift starts from the collider each frame.
    mySprite.myPosition = { myCollider.x, myCollider.y };
    AdvanceGlow();
    // True after Init and after each completed loop: the sprite is resized to 150 and recentred.
    if (!myGlowArmed)
    {
        myGlowArmed = true;
        mySprite.mySize = { GLOW_SPRITE_SIZE, GLOW_SPRITE_SIZE };
        mySprite.myPosition = { myCollider.x, myCollider.y };
    }
    UpdatePickup(aContext);
    UpdateHumVolume();
    // In range only for the contacts of the frame: the player's probes and the collision pass come
    // before the orbs' update, so each frame's contacts set it afresh and a player who left is out of range.
    myInRange = false;
}

void Orb::AdvanceGlow()
{
    // Guards the division and the modulo below against zero.
    if (myGlowFramesPerSecond <= 0.0f || myGlowColumns <= 0 || myGlowRows <= 0)
    {
        return;
    }
    myGlowFrameTimer += myDeltaTime;
    if (myGlowFrameTimer >= 1.0f / myGlowFramesPerSecond)
    {
        ++myGlowFrame;
        // The timer is reset rather than reduced, so time past the step is dropped; at 30 fps each
        // frame lasts at least 1/30 s.
        myGlowFrameTimer = 0.0f;
        if (myGlowFrame >= myGlowFrameCount)
        {
            myGlowFrame = 0;
            // With one loop, each pass through all 64 frames completes a loop and re-arms the
            // sprite.
            if (myGlowLoops > 0 && ++myGlowLoopCount >= myGlowLoops)
            {
                // The glow never ends: re-armed where a plain flipbook would be removed.
                myGlowLoopCount = 0;
                myGlowArmed = false;
                // Skips this frame's UV update; the next one shows cell 0.
                return;
            }
        }
    }
    mySprite.myPosition += myGlowVelocity * myDeltaTime;
    const float columns = static_cast<float>(myGlowColumns);
    const float rows = static_cast<float>(myGlowRows);
    // Cells run row by row: frame 10 sits in column 2, row 1, giving an offset of (0.25, 0.125).
    mySprite.myUVOffset = { static_cast<float>(myGlowFrame % myGlowColumns) / columns, static_cast<float>(myGlowFrame / myGlowColumns) / rows };
    mySprite.myUVScale = { 1.0f / columns, 1.0f / rows };
}

void Orb::UpdatePickup(const UpdateContext& aContext)
{
    // Without an input mapper no Interact is ever seen.
    const bool interact = aContext.inputMapper && aContext.inputMapper->IsPressed(InputAction::Interact);
    // Pickup needs the range set by this frame's contacts; a carried orb drops on Interact
    // wherever it is.
    if (interact && myInRange && !myCarried)
        PickUp();
    else if (interact && myCarried)
        Drop();
    // Collider and model follow the moved position, so the next collision pass sees it.
    Move();
    myCollider.x = myPosition.x;
    myCollider.y = myPosition.y;
    // The model follows the position in depth too: the play plane, or the socket's depth once pulled in.
    myModelInstance.GetTransform().SetTranslation(myPosition);
}

void Orb::PickUp()
{
    SoundManager& sounds = SoundManager::GetInstance();
    myCarried = true;
    sounds.PlayOneShot("Orb_PickUp");
    sounds.PlayOneShot("Orb_PickUp_Fadeout");
    // The level hum gives way to the pickup loop until Drop restores the level hum.
    sounds.StopSound(myHum, true);
    myHum = sounds.PlayLoopingSfx("Orb_AfterPickup");
    // Inactive, the collider keeps player contacts from setting range while carried.
    myCollider.active = false;
    if (myPlayer)
    {
        myPlayer->SetCarryingOrb(true);
    }
}

void Orb::Drop()
{
    myCollider.active = true;
    myCarried = false;
    if (myPlayer)
    {
        myPlayer->SetCarryingOrb(false);
    }
    SoundManager::GetInstance().StopSound(myHum, true);
    PlayLevelHum();
    // The fall starts at 2 units per frame and myLanded is cleared, so the orb falls until its
    // next landing contact.
    myFallSpeed = DROP_FALL_SPEED;
    myLanded = false;
}

void Orb::Move()
{
    if (myCarried)
    {
        // Eased once per frame, not scaled by dt.
        if (myPlayer)
        {
            const Vela::Vector3<float> target = myPlayer->GetPosition();
            // Each frame closes 1% of the gap: an orb at x 0 with the player at x 100 moves to x
            // 1, then 1.99; the target sits CARRY_HEIGHT above the player.
            myPosition.x += (target.x - myPosition.x) * CARRY_EASING;
            myPosition.y += (target.y + CARRY_HEIGHT - myPosition.y) * CARRY_EASING;
        }
    }
    else if (myLanded)
    {
        myFallSpeed = 0.0f;
    }
    else if (myCollider.active)
    {
        // Falls only while its collider is active, so an orb a socket has taken stays where the
        // socket puts it; at dt = 1/60 the speed goes from 2.0 to about 2.0049.
        myFallSpeed += myGravityFactor * GRAVITY_PER_FRAME * myDeltaTime;
        myPosition.y -= myFallSpeed;
    }
}

void Orb::UpdateHumVolume()
{
    if (!myPlayer || !myHum.IsActive())
    {
        return;
    }
    // Distance includes depth: at 500 units with a range of 1000 the ratio is 0.5 and the volume
    // 0.75, and from 1000 on it is 0.
    const float ratio = (myPlayer->GetPosition() - myPosition).Length() / myHearingRange;
    myHumVolume = std::clamp(1.0f - ratio * ratio, 0.0f, 1.0f);
    myHum.SetVolume(myHumVolume);
}

void Orb::Render()
{
    RenderModel();
}
