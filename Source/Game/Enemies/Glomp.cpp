/*
 * Runs the Glomp's patrol and chase. It pauses, walks its roaming distance, pauses again and walks
 * back the other way. When its cone sees the player it plays the alarmed clip and chases along x,
 * and it either walks back to its spawn after losing the player or catches the player on touch.
 * Update applies gravity, faces the model, signs the speed by facing and looks for the player
 * before FinishUpdate steps the state. After the kill fade, or on touching a death box, the Glomp
 * is put back at its spawn.
 */
#include "Enemies/Glomp.h"

#include "Core/GameContext.h"
#include "Effects/FlipbookPresets.h"
#include "Player/Player.h"
#include "World/CollisionManager.h"

#include "mire/animation/AnimationPlayer.h"
#include "mire/core/Engine.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/math/MathFunctions.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <algorithm>
#include <cmath>

using namespace Vela::Literals;

namespace
{
    constexpr const char* WALK_SOUND = "Glomp_Walk";
    constexpr const char* ALARM_SOUND = "Glomp_Alarmed";
    // Seconds between dust puffs; SpawnDust waits until the timer drops below zero.
    constexpr float PATROL_DUST_INTERVAL = 0.07f;
    constexpr float CHASE_DUST_INTERVAL = 0.02f;
    constexpr float DUST_LIFT = 7.0f;
    constexpr float DUST_SIZE = 50.0f;
    constexpr float DUST_RISE = 10.0f;
    // Half size of the ground collider, and also the most the Glomp falls in one frame.
    constexpr float GROUND_HALF_SIZE = 15.0f;
    constexpr int32_t CLIP_ALARMED = 0;
    constexpr int32_t CLIP_IDLE = 1;
    constexpr int32_t CLIP_WALK = 2;
}

Glomp::Glomp(Player* aPlayer, ScreenStack* aStateStack, GameContext* aContext)
    : Enemy(aPlayer, aStateStack, aContext)
{
    mySpeed = WALK_SPEED;
    myClipIndex = CLIP_IDLE;
}

Glomp::~Glomp() = default;

void Glomp::Init()
{
    Enemy::Init();
    mySpeed = WALK_SPEED;
    myWalked = 0.0f;
    myChaseFactor = 2.0f;
    // The Glomp faces left when the normalized row's y is zero or above, since atan2 is then
    // between 0 and 180 degrees.
    const Vela::Vector3<float> forward = myModelInstance.GetTransform().GetRow(3).GetXYZ().GetNormalized();
    myFacesLeft = std::atan2(forward.y, forward.x) >= 0.0f;
    myStateTimer = 0.0f;
    myState = PAUSE;
    // Spawn position and facing are kept for the return walk and for every reset.
    mySpawnPosition = myPosition;
    mySpawnFacesLeft = myFacesLeft;
    myGroundCollider.SetBox(myPosition.x, myPosition.y, GROUND_HALF_SIZE, GROUND_HALF_SIZE);
    myGroundCollider.name = "GroundCollider"_sid;
    myGroundCollider.type = ColliderType::EnemyGround;
    // The cone is built again on every Init.
    myCone = std::make_unique<SightCone>(myContext, CONE_STEP);
    myCone->InitForGlomp(myModelInstance.GetTransform(), myFacesLeft, myRoamingDistance);
    myDust.Clear();
}

void Glomp::Render()
{
    myDust.Render(*Vela::Engine::GetInstance()->myGraphicsEngine->GetSpriteDrawer());
    Enemy::Render();
}

void Glomp::Update(float aDeltaTime)
{
    // The dust timer runs down in every state; only SpawnDust sets it again.
    myDustTimer -= aDeltaTime;
    myDust.Update(aDeltaTime);

    if (myPlayer)
    {
        PlaceSound(myWalkSound, GetDistanceAttenuation(myPlayer->GetPosition(), myPosition));
        // The alarm plays at full volume and is only panned.
        PlaceSound(myAlarmSound, 1.0f);
    }

    myGroundCollider.x = myPosition.x;
    myGroundCollider.y = myPosition.y;
    if (!myGrounded)
    {
        // Never further in one frame than the ground probe reaches: a long frame (a level load) would
        // otherwise sink the body box into the floor, and every chase step would be blocked from then on.
        myPosition.y -= std::min(myGravityFactor * GRAVITY * aDeltaTime, GROUND_HALF_SIZE);
    }

    // Turning 180 degrees about y mirrors the model for a left-facing Glomp.
    const Vela::Vector3<float> facing{ 0.0f, myFacesLeft ? 180.0f : 0.0f, 0.0f };
    Vela::RotationFromEulerDegrees(myModelInstance.GetTransform(), facing);
    Vela::RotationFromEulerDegrees(myAnimatedModel.GetTransform(), facing);
    // The speed's sign follows facing before the step, so a patrol or a return moves the way the
    // Glomp faces.
    mySpeed = myFacesLeft ? -std::fabs(mySpeed) : std::fabs(mySpeed);

    // Only a pausing or patrolling Glomp notices the player here; a chasing one tests its cone in
    // StepChase.
    if (myPlayer && myCone && (myState == PAUSE || myState == PATROL) && DistanceToPlayer() <= NOTICE_DISTANCE &&
        myCone->TestGlomp(*myPlayer, myModelInstance.GetTransform(), mySightOccluders))
    {
        myStateTimer = 0.0f;
        myState = ALARMED;
        SoundManager::GetInstance().StopSound(myWalkSound, true);
        myAlarmSound = SoundManager::GetInstance().PlayOneShot(ALARM_SOUND);
    }

    FinishUpdate(aDeltaTime);
}

void Glomp::TurnSight()
{
    if (myCone)
    {
        myCone->UpdateGlompFacing(myModelInstance.GetTransform(), myFacesLeft);
    }
}

void Glomp::StepState(float aDeltaTime)
{
    switch (myState)
    {
    case PAUSE: StepPause(aDeltaTime); break;
    case PATROL: StepPatrol(aDeltaTime); break;
    case ALARMED: StepAlarmed(aDeltaTime); break;
    case CHASE: StepChase(aDeltaTime); break;
    case RETURN: StepReturn(aDeltaTime); break;
    case CATCHING: StepCatching(aDeltaTime); break;
    case KILL_FADE: StepKillFade(); break;
    default: break;
    }
}

void Glomp::StepPause(float aDeltaTime)
{
    myStateTimer += aDeltaTime;
    myClipIndex = CLIP_IDLE;
    if (myStateTimer >= myBreakTime)
    {
        // Each pause turns the Glomp, so patrols alternate: with a roaming distance of 300, it
        // walks 300 one way, pauses, and walks 300 back.
        myFacesLeft = !myFacesLeft;
        myStateTimer = 0.0f;
        myWalked = 0.0f;
        RestartLooping(myWalkSound, WALK_SOUND);
        myState = PATROL;
    }
}

void Glomp::StepPatrol(float aDeltaTime)
{
    myPosition.x += mySpeed * aDeltaTime;
    myWalked += std::fabs(mySpeed) * aDeltaTime;
    myClipIndex = CLIP_WALK;
    SpawnDust(PATROL_DUST_INTERVAL);
    // A roaming distance of zero still takes one step before pausing.
    if (myWalked >= myRoamingDistance)
    {
        SoundManager::GetInstance().StopSound(myWalkSound, true);
        myState = PAUSE;
    }
}

void Glomp::StepAlarmed(float aDeltaTime)
{
    myStateTimer += aDeltaTime;
    myClipIndex = CLIP_ALARMED;
    Vela::AnimationPlayer* clip = GetClip(CLIP_ALARMED);
    // Without the alarmed clip the duration is 0, so the chase starts on the next step.
    const float duration = clip && clip->GetAnimation() ? clip->GetAnimation()->myDuration : 0.0f;
    if (myStateTimer >= duration)
    {
        if (clip)
        {
            // Rewound so that the next alarm plays from its start.
            clip->SetTime(0.0f);
        }
        ResumeChase();
    }
}

void Glomp::StepChase(float aDeltaTime)
{
    if (!myPlayer || !myCone)
    {
        myClipIndex = CLIP_WALK;
        SpawnDust(CHASE_DUST_INTERVAL);
        return;
    }
    const Vela::Vector3<float> toPlayer = myPlayer->GetPosition() - myPosition;
    const Vela::Vector2<float> direction = Vela::Vector2<float>{ toPlayer.x, toPlayer.y }.GetNormalized();
    myFacesLeft = direction.x < 0.0f;
    // Only x moves, scaled by the sideways part of the direction. Example: speed 100, chase factor
    // 2, direction x 0.6 and dt 0.02 give a step of 2.4.
    const float step = std::fabs(mySpeed) * myChaseFactor * direction.x * aDeltaTime;
    bool blocked = false;
    if (myEnemyBox && myContext && myContext->collisionManager)
    {
        // The body box is moved by the step, tested and moved back; any overlap cancels this
        // frame's step.
        myEnemyBox->x += step;
        blocked = myContext->collisionManager->IsOverlappingAny(*myEnemyBox);
        myEnemyBox->x -= step;
    }
    if (!blocked)
    {
        myPosition.x += step;
    }
    // The dust rises where this frame's step ended.
    myClipIndex = CLIP_WALK;
    SpawnDust(CHASE_DUST_INTERVAL);

    if (myCone->TestGlomp(*myPlayer, myModelInstance.GetTransform(), mySightOccluders))
    {
        myLostTimer = 0.0f;
        myPlayer->SetSpotted(true);
        return;
    }
    myPlayer->SetSpotted(false);
    myLostTimer += aDeltaTime;
    if (myLostTimer >= LOST_TIME)
    {
        // The Glomp faces left when it is right of its spawn or on it, so the return walks towards
        // the spawn.
        myFacesLeft = myPosition.x - mySpawnPosition.x >= 0.0f;
        myLostTimer = 0.0f;
        SoundManager::GetInstance().StopSound(myWalkSound, true);
        myState = RETURN;
    }
}

void Glomp::StepReturn(float aDeltaTime)
{
    const float before = myPosition.x;
    myPosition.x += mySpeed * aDeltaTime;
    myFacesLeft = before - mySpawnPosition.x >= 0.0f;
    // Arrival means passing the spawn x in the walking direction. Example: spawn x 0, at x 5,
    // walking at -100 for 0.1 s reaches -5 and arrives there.
    const bool arrived = mySpeed < 0.0f ? myPosition.x <= mySpawnPosition.x : myPosition.x >= mySpawnPosition.x;
    if (arrived)
    {
        // x is left where the step ended.
        myWalked = 0.0f;
        myStateTimer = 0.0f;
        myFacesLeft = mySpawnFacesLeft;
        myState = PAUSE;
    }
}

void Glomp::StepCatching(float aDeltaTime)
{
    myCatchTimer += aDeltaTime;
    myClipIndex = CLIP_ALARMED;
    // After CATCH_TIME the player is checked again: a player farther than the catch radius resumes
    // the chase, otherwise the player dies.
    if (myCatchTimer < CATCH_TIME)
    {
        return;
    }
    myCatchTimer = 0.0f;
    if (Vela::AnimationPlayer* clip = GetClip(CLIP_ALARMED))
    {
        clip->SetTime(0.0f);
    }
    if (DistanceToPlayer() > myCatchRadius)
    {
        ResumeChase();
        return;
    }
    KillPlayer();
    myState = KILL_FADE;
}

void Glomp::StepKillFade()
{
    if (!IsPlayerDeathFinished())
    {
        return;
    }
    StartKillFade();
    BackAtSpawn();
}

void Glomp::ResumeChase()
{
    SoundManager& sounds = SoundManager::GetInstance();
    sounds.StopSound(myWalkSound, true);
    sounds.StopSound(myAlarmSound, false);
    myWalkSound = sounds.PlayLoopingSfx(WALK_SOUND);
    myState = CHASE;
}

void Glomp::ResetToSpawn()
{
    BackAtSpawn();
}

void Glomp::BackAtSpawn()
{
    myPosition = mySpawnPosition;
    myFacesLeft = mySpawnFacesLeft;
    myWalked = 0.0f;
    myStateTimer = 0.0f;
    myState = PAUSE;
    // It pauses silently; the walk loop starts again with its next patrol.
    SoundManager::GetInstance().StopSound(myWalkSound, true);
    // A Glomp back at its spawn watches nobody: the player may hide again.
    if (myPlayer)
    {
        myPlayer->SetSpotted(false);
    }
}

void Glomp::OnCollision(Vela::Vector2<float>, float, Collider*, Collider* anOther)
{
    if (!anOther)
    {
        return;
    }
    // Only a Glomp that is not already catching starts a catch; a touch during the kill fade is ignored.
    if (anOther->type == ColliderType::Player && myPlayer && !myPlayer->IsHidden() && myState >= PAUSE && myState <= RETURN)
    {
        SoundManager::GetInstance().StopSound(myWalkSound, true);
        myState = CATCHING;
    }
    else if (anOther->type == ColliderType::DeathBox)
    {
        // A death box sends the Glomp straight back, with no kill fade.
        ResetToSpawn();
    }
}

void Glomp::SpawnDust(float anInterval)
{
    // Example at 60 updates a second: the 0.02 chase interval lets a puff through every second
    // frame, and the 0.07 patrol interval every fifth frame.
    if (myDustTimer >= 0.0f)
    {
        return;
    }
    const float size = NextDustSize(myDustIndex) * DUST_SIZE;
    myDust.Spawn(FlipbookPresets::WALK_DUST, { myPosition.x, myPosition.y + DUST_LIFT }, { size, size }, { 0.0f, DUST_RISE });
    myDustTimer = anInterval;
}

void Glomp::SetParameters(float aBreakTime, float aRoamingDistance)
{
    // Values are stored as given. Init hands the roaming distance to the cone, so this call must
    // come before Init.
    myBreakTime = aBreakTime;
    myRoamingDistance = aRoamingDistance;
}
