/*
 * Moves one pushable box each frame. Update eases the heaviness shader value, resolves the grab
 * against the player, applies gravity, probes sideways for the push and downward for ground, picks
 * the clip and sound from the result, and moves the collider and models to the new position.
 * OnCollision feeds this: a player touch attaches a grounded box, can turn a light box heavy, and
 * a heavy box touching a breakable floor raises dust. Init resets per-build state and reads the
 * position from the animated model's transform, so that transform must be placed first.
 */
#include "Puzzles/MovableBox.h"

#include "Core/GameContext.h"
#include "Effects/FlipbookEffects.h"
#include "Effects/FlipbookPresets.h"
#include "Input/InputMapper.h"
#include "Player/Player.h"
#include "World/CollisionManager.h"

#include "mire/drawers/ModelDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsServices.h"
#include "mire/graphics/GraphicsStateStack.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    // Default multiplier on GRAVITY. SetGravityFactor can change it, but each Init restores this
    // value.
    constexpr float GRAVITY_FACTOR = 100.0f;
    // Fraction of the remaining gap to 1 (heavy) or 0 (light) closed per frame. Starting from 0, a
    // heavy box reads about 0.1, 0.19 and 0.27 after three frames.
    constexpr float HEAVINESS_EASING = 0.1f;
    // The push probe is raised by this much so that only what lies beside the box, not the surface
    // it rests on, blocks the push.
    constexpr float PUSH_PROBE_LIFT = 10.0f;
    constexpr float FOOT_HALF_HEIGHT = 1.0f;
    constexpr float LAND_SOUND_INTERVAL = 0.5f;
    // A held box farther than this from the player's hurt box (edge to edge) is let go. The player grabs
    // from up to a run step away and moves a pull step before the box follows: at frames up to 1/10 s
    // that is 35 + 20 units.
    constexpr float GRAB_REACH = 60.0f;

    using ClipState = Vela::AnimationPlayer::State;
}

MovableBox::MovableBox(GameContext* aContext) : myDust(std::make_unique<FlipbookEffects>()), myContext(aContext) {}

MovableBox::~MovableBox() = default;

void MovableBox::Init()
{
    myAttached = false;
    myHeavyEntered = false;
    myGrounded = true;
    myWasGrounded = true;
    myGravityFactor = GRAVITY_FACTOR;
    myPushDelta = 0.0f;

    const Vela::Vector3<float> translation = myAnimatedModel.GetTransform().GetTranslation();
    myPosition = { translation.x, translation.y, 0.0f };
    // myPosition is the box's bottom centre, taken from the model's translation with z dropped.
    PlaceCollider();
    // The world pass culls objects by their static instance: it stands for the skinned one.
    if (!myModelInstance.GetModel() && myAnimatedModel.GetModel())
    {
        myModelInstance.Init(myAnimatedModel.GetModel());
    }
    myModelInstance.SetTransform(myAnimatedModel.GetTransform());
    myCollider.name = Vela::StringRegistry::RegisterOrGetString("Interactable_Box_Snail");
    myCollider.AddObserver(this); // once, however often the level is rebuilt

    myCurrentClip = BoxClip::Idle;
    myAnimatedModel.Update(GetClip(BoxClip::Idle));
    // Every clip is set playing, but only the current one is advanced each frame, and SwitchClip
    // stops whichever clip it leaves.
    for (Vela::AnimationPlayer& clip : someClips)
    {
        clip.SetState(ClipState::Playing);
    }
    // A fresh effects object on each build drops any dust left from the previous one.
    myDust = std::make_unique<FlipbookEffects>();
    mySound = SoundManager::GetInstance().QueueLooping("Snail_Idle", false);
}

// The clip being left is stopped and rewound, so a later return starts it from the beginning.
// Asking for the current clip does nothing, which keeps a playing clip from restarting every
// frame.
void MovableBox::SwitchClip(BoxClip aTarget)
{
    if (aTarget == myCurrentClip)
    {
        return;
    }
    Vela::AnimationPlayer& current = GetClip(myCurrentClip);
    current.SetState(ClipState::Stopped);
    current.SetTime(0.0f);
    myCurrentClip = aTarget;
    GetClip(aTarget).SetState(ClipState::Playing);
}

void MovableBox::RestartSound(const char* aName)
{
    SoundManager& sounds = SoundManager::GetInstance();
    // The box keeps one looping handle: the old loop is stopped before the named one replaces it.
    sounds.StopSound(mySound, true);
    mySound = sounds.PlayLoopingSfx(aName);
}

bool MovableBox::IsClipFinished(BoxClip aClip)
{
    // A clip the level did not give has nothing to play and counts as done.
    const Vela::AnimationPlayer& clip = GetClip(aClip);
    return !clip.GetAnimation() || clip.GetState() == ClipState::Finished;
}

void MovableBox::RewindClip(BoxClip aClip)
{
    Vela::AnimationPlayer& clip = GetClip(aClip);
    clip.SetTime(0.0f);
    clip.SetState(ClipState::Playing);
}

// The collider centre sits halfHeight above the bottom; for example, bottom y 100 with halfHeight
// 40 puts the centre at 140.
void MovableBox::PlaceCollider()
{
    myCollider.x = myPosition.x;
    myCollider.y = myPosition.y + myCollider.halfHeight;
}

void MovableBox::Update(const UpdateContext& aContext)
{
    const float dt = aContext.deltaTime;
    myDust->Update(dt);
    // Eased once per frame, not scaled by dt.
    if (myBoxType == HEAVY && myHeaviness < 1.0f)
        myHeaviness += (1.0f - myHeaviness) * HEAVINESS_EASING;
    else if (myBoxType == LIGHT && myHeaviness > 0.0f)
        myHeaviness -= myHeaviness * HEAVINESS_EASING;
    // Only UpdateGrab sets a push, so a box no one holds never moves sideways.
    myPushDelta = 0.0f;

    UpdateGrab(aContext);
    // Assumed airborne until the downward probe finds ground; UpdateGrab above still saw last
    // frame's value.
    myGrounded = false;
    // Gravity builds up in the vertical speed every frame; landing on something zeroes it.
    myVerticalSpeed -= myGravityFactor * GRAVITY * dt;
    ProbeHorizontally();
    ProbeVertically(dt);
    UpdateClipsAfterMove(dt);

    PlaceCollider();
    myAnimatedModel.GetTransform().SetTranslation({ myPosition.x, myPosition.y, 0.0f });
    myModelInstance.SetTransform(myAnimatedModel.GetTransform());
    Vela::AnimationPlayer& clip = GetClip(myCurrentClip);
    if (clip.GetAnimation())
    {
        clip.Update(dt);
        myAnimatedModel.Update(clip);
    }
    // Saved after the clip choice, so next frame's UpdateClipsAfterMove can spot the frame the box
    // lands.
    myWasGrounded = myGrounded;
    UpdateSoundVolume();
}

void MovableBox::UpdateGrab(const UpdateContext& aContext)
{
    Player* player = myContext ? myContext->player : nullptr;
    if (!myAttached || !player)
    {
        return;
    }
    const bool holding = aContext.inputMapper && aContext.inputMapper->IsDown(InputAction::Click);
    // The grab holds only while the box is grounded, the player is within reach, grounded and
    // standing, and the click is held. Failing any of these falls through to let go.
    if (myGrounded && IsWithinReach(*player) && holding && player->IsGrounded() && !player->IsCrouching())
    {
        // The box takes the player's horizontal step as its push; ProbeHorizontally applies it
        // only if the way is clear.
        myPushDelta = player->GetHorizontalStep();
        player->SetGrabbedBoxPosition({ myPosition.x, myPosition.y });
        player->SetPushState(myBoxType);
        player->SetGrabbing(true);
        // A heavy box keeps HeavyIdle while it is pushed, and a zero step leaves the current clip
        // alone.
        if (myCurrentClip == BoxClip::HeavyIdle || myPushDelta == 0.0f)
        {
            return;
        }
        // The clip side is opposite the motion: a positive (rightward) step selects the PushedLeft
        // and BeingPushedLeft pair.
        const bool towardsRight = myPushDelta > 0.0f;
        const BoxClip pushed = towardsRight ? BoxClip::PushedLeft : BoxClip::PushedRight;
        const BoxClip beingPushed = towardsRight ? BoxClip::BeingPushedLeft : BoxClip::BeingPushedRight;
        if (myCurrentClip != pushed && myCurrentClip != beingPushed)
        {
            SwitchClip(pushed);
            if (mySound)
            {
                RestartSound("Snail_Pushing");
                SoundManager::GetInstance().PlayOneShot(towardsRight ? "Snail_PushLeft" : "Snail_PushRight");
            }
        }
        // The Pushed clip plays once as a start. It is then rewound, and the BeingPushed clip runs
        // for as long as the push lasts.
        if (myCurrentClip == pushed && GetClip(pushed).GetState() == ClipState::Finished)
        {
            RewindClip(pushed);
            SwitchClip(beingPushed);
        }
        return;
    }
    // Let go: also when the box left the ground or the player, so it never pulls the player along
    // from afar and the player walks at its own speed again.
    myAttached = false;
    player->SetGrabbing(false);
    player->SetPushState(BoxWeight_None);
    // While airborne, entering heavy or landing, UpdateClipsAfterMove decides the clip instead.
    if (!myGrounded || myCurrentClip == BoxClip::EnterHeavy || myCurrentClip == BoxClip::Landing)
    {
        return;
    }
    if (myBoxType == HEAVY && myCurrentClip != BoxClip::HeavyIdle)
    {
        SwitchClip(BoxClip::HeavyIdle);
        RestartSound("Snail_IdleShell");
    }
    else if (myBoxType == LIGHT && myCurrentClip != BoxClip::Idle)
    {
        SwitchClip(BoxClip::Idle);
        RestartSound("Snail_Idle");
    }
}

bool MovableBox::IsWithinReach(Player& aPlayer) const
{
    const Collider& hurtBox = aPlayer.GetHurtBox();
    // Gaps are measured edge to edge on each axis and are negative when the boxes overlap. Centres
    // 100 apart with half widths 30 and 20 give a gap of 50, within reach.
    const float gapX = std::fabs(hurtBox.x - myCollider.x) - hurtBox.halfWidth - myCollider.halfWidth;
    const float gapY = std::fabs(hurtBox.y - myCollider.y) - hurtBox.halfHeight - myCollider.halfHeight;
    return gapX <= GRAB_REACH && gapY <= GRAB_REACH;
}

void MovableBox::ProbeHorizontally()
{
    if (!myContext || !myContext->collisionManager)
    {
        return;
    }
    // The collider is moved in place to test the pushed spot and put back before anything else
    // sees it. A blocked push is dropped whole, not shortened.
    myCollider.x += myPushDelta;
    myCollider.y += PUSH_PROBE_LIFT;
    const bool blocked = myContext->collisionManager->IsOverlappingAny(myCollider);
    myCollider.x -= myPushDelta;
    myCollider.y -= PUSH_PROBE_LIFT;
    if (!blocked)
    {
        myPosition.x += myPushDelta;
    }
}

void MovableBox::ProbeVertically(float aDeltaTime)
{
    const float step = myVerticalSpeed * aDeltaTime;
    // A thin foot reaching half a unit below the box, moved by this frame's fall.
    Collider foot = myCollider;
    foot.halfHeight = FOOT_HALF_HEIGHT;
    foot.y = myCollider.y - (myCollider.halfHeight - 0.5f) + step;
    // Filled by the overlap test. For bottom 100 and step -5, the foot spans 94.5 to 96.5; a top
    // of 97 sets y to 97, and a top of 102 leaves it at 100.
    float top = 0.0f;
    if (myContext && myContext->collisionManager && myContext->collisionManager->IsOverlappingAny(foot, &top))
    {
        // Down onto what it hit, not refused whole: one drop lands once and rests on the top. Never
        // lifted: a top above the box's bottom is something it already stands in.
        myPosition.y = std::min(myPosition.y, std::max(top, myPosition.y + step));
        myVerticalSpeed = 0.0f;
        myGrounded = true;
        return;
    }
    myPosition.y += step;
}

void MovableBox::UpdateClipsAfterMove(float aDeltaTime)
{
    // The falling sound restarts only on entering the falling state, not every airborne frame.
    if (!myGrounded)
    {
        SwitchClip(BoxClip::Falling);
        if (mySoundState != BoxSoundState::Falling)
        {
            mySoundState = BoxSoundState::Falling;
            RestartSound("Snail_Drop");
        }
    }
    else if (!myWasGrounded)
    {
        SwitchClip(BoxClip::Landing);
        if (mySoundState != BoxSoundState::Landing)
        {
            mySoundState = BoxSoundState::Landing;
            SoundManager::GetInstance().StopSound(mySound, true);
            myLandSoundTimer -= aDeltaTime;
            if (myLandSoundTimer <= 0.0f)
            {
                myLandSoundTimer = LAND_SOUND_INTERVAL;
                SoundManager::GetInstance().PlayOneShot("Snail_Land");
            }
        }
    }
    // A heavy box plays EnterHeavy the first frame it is heavy in each build; Init resets
    // myHeavyEntered.
    if (myBoxType == HEAVY && !myHeavyEntered)
    {
        SwitchClip(BoxClip::EnterHeavy);
        myHeavyEntered = true;
    }
    // EnterHeavy hands over to HeavyIdle with the shell's idle loop.
    if (myCurrentClip == BoxClip::EnterHeavy && IsClipFinished(BoxClip::EnterHeavy))
    {
        RewindClip(BoxClip::EnterHeavy);
        SwitchClip(BoxClip::HeavyIdle);
        RestartSound("Snail_IdleShell");
    }
    if (myCurrentClip == BoxClip::Landing && IsClipFinished(BoxClip::Landing))
    {
        RewindClip(BoxClip::Landing);
        // A heavy box that lands replays EnterHeavy, or goes straight to HeavyIdle when
        // IsClipFinished already reports it done, as with no clip given.
        if (myBoxType == HEAVY)
        {
            SwitchClip(BoxClip::EnterHeavy);
            myHeavyEntered = true;
            if (IsClipFinished(BoxClip::EnterHeavy))
            {
                SwitchClip(BoxClip::HeavyIdle);
            }
        }
        else
        {
            std::printf("Landing finished, going to idle\n");
            mySoundState = BoxSoundState::Idle;
            SwitchClip(BoxClip::Idle);
            RestartSound("Snail_Idle");
        }
    }
}

void MovableBox::UpdateSoundVolume()
{
    Player* player = myContext ? myContext->player : nullptr;
    if (!player || !mySound.IsPlaying())
    {
        return;
    }
    const Vela::Vector3<float> offset = player->GetPosition() - Vela::Vector3<float>{ myPosition.x, myPosition.y, 0.0f };
    // Volume falls off with the square of distance over mySoundRange. At 500 of 1000 units it is 1
    // − 0.25 = 0.75, and at or beyond the range it is 0.
    const float ratio = offset.Length() / mySoundRange;
    mySound.SetVolume(std::clamp(1.0f - ratio * ratio, 0.0f, 1.0f));
}

void MovableBox::OnCollision(Vela::Vector2<float>, float, Collider* aSelf, Collider* anOther)
{
    if (!anOther)
    {
        return;
    }
    if (anOther->type == ColliderType::Player)
    {
        // Only a grounded box becomes attached; UpdateGrab releases it as soon as the hold
        // conditions fail.
        if (myGrounded)
        {
            myAttached = true;
        }
        Player* player = myContext ? myContext->player : nullptr;
        // The collider type change is what lets a breakable floor's observer react to this box.
        if (player && player->IsCarryingOrb() && myBoxType == LIGHT)
        {
            // Until the level is built again: nothing else turns a heavy box light.
            myBoxType = HEAVY;
            myCollider.type = ColliderType::HeavyBox;
        }
    }
    else if (anOther->type == ColliderType::BreakableFloor && aSelf && aSelf->type == ColliderType::HeavyBox)
    {
        // Only dust is raised here; the floor breaks in its own observer.
        SpawnFloorDust(*myDust, myPosition.x, myPosition.y);
    }
}

void MovableBox::Render()
{
    Vela::GraphicsEngine* graphics = Vela::GraphicsServices::GetGraphicsEngine();
    if (myDust && graphics && graphics->GetSpriteDrawer())
    {
        myDust->Render(*graphics->GetSpriteDrawer());
    }
    if (!graphics || !graphics->GetModelDrawer() || !graphics->GetGraphicsStateStack() || !myAnimatedModel.GetModel())
    {
        return;
    }
    // myShaderTried limits compiling to one attempt. If it fails, the box draws with the drawer's
    // default shader.
    if (!myShader.IsLoaded() && !myShaderTried)
    {
        // Shaders are compiled on the render thread, at the first draw.
        myShaderTried = true;
        myShader.Init(VERTEX_SHADER, PIXEL_SHADER);
    }
    Vela::GraphicsStateStack& states = *graphics->GetGraphicsStateStack();
    states.Push();
    // Set inside the pushed state, so the heaviness parameter is dropped again at the Pop and does
    // not carry over to later draws.
    states.SetCustomShaderParameters({ myHeaviness, 0.0f, 0.0f, 0.0f });
    if (myShader.IsLoaded())
        graphics->GetModelDrawer()->Draw(myAnimatedModel, myShader);
    else
        graphics->GetModelDrawer()->Draw(myAnimatedModel);
    states.Pop();
}
