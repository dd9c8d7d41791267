/*
 * Runs the level exit as a frame-by-frame sequence of phases. OnCollision arms the walk-in; Update
 * then eases the player to the trigger centre, walks it out along z while the stair rises and
 * spins, and finally starts the next level or the ending. The flags myActivated, myWalkingOut,
 * myWaitingForLevel and myFinished select the phase. Update handles finished and waiting first and
 * returns after them; otherwise the walk-in and walk-out steps run, and both run in the frame the
 * player arrives. The player, context, state stack and stair are set from outside, and Update does
 * nothing until a state stack is set.
 */
#include "Puzzles/EndTrigger.h"

#include "Camera/CameraController.h"
#include "Core/GameContext.h"
#include "Core/ScreenStack.h"
#include "Core/GameObject.h"
#include "Levels/LevelLoader.h"
#include "Player/Player.h"
#include "Sound/SoundManager.h"
#include "World/CollisionManager.h"

#include "mire/math/MathFunctions.h"
#include "mire/math/Quaternion.h"

#include <cstdio>
#include <cstring>
#include <numbers>

namespace
{
    // Speed handed to the state stack both for the exit's cover fade and for keeping the screen
    // covered while the next level is not ready.
    constexpr float FADE_SPEED = 0.8f;
    // Added to the model transform's z once per walk-out frame, not scaled by dt.
    constexpr float WALK_OUT_STEP = 0.5f;
    // Animation speed set on the player every walk-in frame; ARRIVAL_SPEED_FLAG is set once when
    // the exit triggers.
    constexpr float WALK_SPEED_FLAG = 0.7f;
    constexpr float ARRIVAL_SPEED_FLAG = 1.0f;
    // Subtracted from the camera's FOV target when the walk-out starts.
    constexpr float WALK_OUT_FOV_CHANGE = 20.0f;
    // The fade colours are authored on a 0..255 scale; the overlay takes 0..1.
    constexpr Vela::Vector3<float> CREDITS_COLOR{ 235.0f / 255.0f, 230.0f / 255.0f, 120.0f / 255.0f };
    constexpr Vela::Vector3<float> LEVEL_COLOR{ 1.0f, 1.0f, 1.0f };

}

EndTrigger::~EndTrigger() = default;

// myBasePoint keeps the centre so OnCollision can choose which way the player faces.
void EndTrigger::Init(Vela::Vector2<float> aHalfExtents, Vela::Vector2<float> aCentre)
{
    myBasePoint = aCentre;
    myCollider.x = aCentre.x;
    myCollider.y = aCentre.y;
    myCollider.halfWidth = aHalfExtents.x;
    myCollider.halfHeight = aHalfExtents.y;
    myCollider.type = ColliderType::Trigger;
    myCollider.isPlayer = false;
    myCollider.isTrigger = true;
}

void EndTrigger::SetStair(RotatingStairRecord* aStair)
{
    myStair = aStair;
    if (aStair)
    {
        mySavedStairTransform = aStair->model.GetTransform();
    }
}

void EndTrigger::TurnPlayer(float aYawDegrees)
{
    if (myPlayerTransform)
    {
        Vela::RotationFromEulerDegrees(*myPlayerTransform, { 0.0f, aYawDegrees, 0.0f });
    }
}

void EndTrigger::OnCollision(Vela::Vector2<float>, float, Collider*, Collider* anOther)
{
    // Triggers only for a player collider, only while the collider is active and the exit is not
    // yet activated, and only with a player set. The collider is switched off below, so later
    // overlaps are ignored.
    if (!anOther || !anOther->isPlayer || myActivated || !myCollider.active || !myPlayer)
    {
        return;
    }
    // The next scene picks the path. "Credits" leads to the ending with the credits fade colour
    // and no staircase sound; any other name leads to a level.
    myCredits = std::strcmp(myNextScene.GetString(), CREDITS) == 0;
    if (!myCredits)
    {
        SoundManager::GetInstance().PlayOneShot("StairCase");
    }
    myActivated = true;
    myPlayer->SetLocked(true);
    myPlayer->SetVerticalVelocity(0.0f);
    if (myContext && myContext->cameraController)
    {
        myContext->cameraController->SetLookDirection(0.0f);
    }
    // Kept for WalkOut, which moves the model transform directly.
    myPlayerTransform = &myPlayer->GetModelTransform();
    myPlayer->GetAnimatedModel().Update(someAnimations[1]);
    myCountdown = WALK_OUT_SECONDS;
    myCollider.active = false;
    // Facing depends on the side the player came from. At or left of the base point the yaw is 0,
    // right of it -180; for example, player x 90 against base x 100 gives 0.
    TurnPlayer(myPlayerTransform->GetTranslation().x <= myBasePoint.x ? 0.0f : -180.0f);
    myPlayer->SetAnimationSpeed(ARRIVAL_SPEED_FLAG);
}

void EndTrigger::Update(const UpdateContext& aContext)
{
    // Stored for UpdateStair and WalkOut, which get no context of their own.
    myDeltaTime = aContext.deltaTime;
    if (!myStateStack)
    {
        return;
    }
    // Once the ending is pushed, only the Transition screen over it is waited on: it is popped
    // when its fade ends, and the exit then stays idle.
    if (myFinished)
    {
        if (myStateStack->IsOnTop(StateId::Transition) && myStateStack->IsFadeFinished())
        {
            myStateStack->Pop();
        }
        return;
    }
    if (myWaitingForLevel)
    {
        TryStartLevel();
        return;
    }
    UpdateStair();
    if (myActivated)
    {
        WalkToCentre(aContext);
    }
    // Not an else: the frame in which WalkToCentre arrives also takes the first walk-out step.
    if (myWalkingOut)
    {
        WalkOut();
    }
}

void EndTrigger::UpdateStair()
{
    if (!myStair || (!myActivated && !myWalkingOut))
    {
        return;
    }
    // The translation comes from the live transform, so the rise adds up: 75 × 0.016 s is 1.2
    // units per frame. Rotation and scale are rebuilt from the saved transform each frame, so the
    // spin never compounds.
    Vela::Matrix4x4<float>& stair = myStair->model.GetTransform();
    Vela::Vector3<float> translation = stair.GetTranslation();
    translation.y += STAIR_RISE_PER_SECOND * myDeltaTime;
    // One more degree of turn about the vertical axis each frame, on top of the stair as built.
    myStairSpin += 1.0f;
    Vela::Vector3<float> savedTranslation;
    Vela::Quaternion savedRotation;
    Vela::Vector3<float> savedScale;
    Vela::DecomposeMatrix(mySavedStairTransform, savedTranslation, savedRotation, savedScale);
    // Degrees to radians, negated: after 90 frames the extra turn is -pi/2 about Y.
    const float spin = -myStairSpin * std::numbers::pi_v<float> / 180.0f;
    stair = Vela::Matrix4x4<float>::CreateScale(savedScale) * savedRotation.ToMatrix() * Vela::Matrix4x4<float>::CreateRotationAroundY(spin);
    stair.SetTranslation(translation);
}

void EndTrigger::WalkToCentre(const UpdateContext& aContext)
{
    if (!myPlayer)
    {
        return;
    }
    // Closes 0.5% of the x gap each frame, so 200 units off moves 1 unit. Only x is eased; y
    // changes only by falling.
    Vela::Vector3<float> position = myPlayer->GetPosition();
    // Eased once per frame, not scaled by dt.
    position.x += (myCollider.x - position.x) * WALK_EASING;
    myPlayer->SetPosition(position);
    myPlayer->SetAnimationSpeed(WALK_SPEED_FLAG);
    if (myContext && myContext->collisionManager)
    {
        // Grounding comes from an overlap test of the player's ground collider. Without ground,
        // the player falls by one FallStep this frame.
        myPlayer->SetGrounded(myContext->collisionManager->IsOverlappingAny(myPlayer->GetGroundCollider()));
    }
    if (!myPlayer->IsGrounded())
    {
        myPlayer->FallStep(aContext.deltaTime);
    }
    const Vela::Vector3<float> offset = myPlayer->GetPosition() - Vela::Vector3<float>{ myCollider.x, myCollider.y, 0.0f };
    // Arrival is tested against ±ARRIVAL_DISTANCE bounds using the vector type's own < ordering.
    const bool arrived = offset < Vela::Vector3<float>{ ARRIVAL_DISTANCE, ARRIVAL_DISTANCE, 0.0f } &&
                         Vela::Vector3<float>{ -ARRIVAL_DISTANCE, -ARRIVAL_DISTANCE, 0.0f } < offset;
    if (!arrived)
    {
        return;
    }
    // The phase switches here. A Transition is pushed and starts covering in the credits or level
    // colour, the player turns to yaw -90 to walk along z, and the camera FOV drops below its
    // target.
    myActivated = false;
    myWalkingOut = true;
    myStateStack->Push(StateId::Transition);
    myStateStack->Cover(myCredits ? CREDITS_COLOR : LEVEL_COLOR, FADE_SPEED);
    TurnPlayer(-90.0f);
    if (myContext && myContext->cameraController)
    {
        myContext->cameraController->SetFov(myContext->cameraController->GetFovTarget() - WALK_OUT_FOV_CHANGE);
    }
}

void EndTrigger::WalkOut()
{
    if (myPlayer && myPlayerTransform)
    {
        Vela::Vector3<float> position = myPlayer->GetPosition();
        // z is rebuilt from the model transform each frame. At 60 frames per second the 3.3 s
        // countdown gives about 198 steps, roughly 99 units.
        position.z = myPlayerTransform->GetTranslation().z + WALK_OUT_STEP;
        myPlayer->SetPosition(position);
        myPlayerTransform->SetTranslation(position);
        // The player itself is updated by the game under the cover fade, once per frame.
    }
    // The countdown was set on activation but only runs here, so WALK_OUT_SECONDS is measured from
    // the start of the walk-out.
    myCountdown -= myDeltaTime;
    if (myCountdown < 0.0f)
    {
        myWalkingOut = false;
        StartNextScene();
    }
}

void EndTrigger::StartNextScene()
{
    if (myCredits)
    {
        StartEnding();
        return;
    }
    // Before a level starts, the stair is put back to its transform as built; the credits path
    // leaves it raised.
    if (myStair)
    {
        myStair->model.SetTransform(mySavedStairTransform);
    }
    myWaitingForLevel = true;
    TryStartLevel();
}

void EndTrigger::StartEnding()
{
    // The exit's covering Transition is replaced by Ending with a fresh Transition above it that
    // reveals in the credits colour. myFinished then makes Update pop that Transition once its
    // fade ends.
    PopTransitionOnTop();
    // The ending starts over on entering.
    myStateStack->Push(StateId::Ending);
    myStateStack->Push(StateId::Transition);
    // The ending's reveal keeps whatever speed the exit's fade was left with.
    myStateStack->Reveal(myStateStack->GetFadeSpeed());
    myStateStack->SetFadeColor(CREDITS_COLOR);
    myCredits = false;
    myFinished = true;
}

void EndTrigger::TryStartLevel()
{
    LevelLoader* loader = myContext ? myContext->levelLoader : nullptr;
    // Only the first level can be selected before the loader's worker has published the rest.
    const bool firstLevel = std::strcmp(myNextScene.GetString(), "level_0") == 0;
    // With no loader the exit waits indefinitely; a later Update calls this again each frame.
    const bool ready = loader && (firstLevel || loader->IsReady());
    if (!ready)
    {
        // Keep the screen covered while we wait; the game would otherwise turn the finished cover into a reveal.
        if (myStateStack->IsOnTop(StateId::Transition) && myStateStack->IsFadeRevealing())
        {
            myStateStack->KeepCovering(FADE_SPEED);
        }
        return;
    }
    // Cleared before the lookups, so an unknown or failed level is not retried: the stack is
    // emptied down to the main menu instead.
    myWaitingForLevel = false;
    PopTransitionOnTop();
    if (!loader->FindLevel(myNextScene))
    {
        std::printf("Unknown next scene: %s - back to the main menu\n", myNextScene.GetString());
        myStateStack->Clear();
        myStateStack->Push(StateId::MainMenu);
        return;
    }
    // An empty level could be entered but never left: say again why, and go back to the main menu.
    if (const std::optional<std::string> failure = loader->GetLoadFailure(myNextScene))
    {
        std::fprintf(stderr, "%s\n", failure->c_str());
        myStateStack->Clear();
        myStateStack->Push(StateId::MainMenu);
        return;
    }
    myStateStack->StartLevel(myNextScene);
}

void EndTrigger::PopTransitionOnTop()
{
    // Popping anything else would take the game screen away.
    if (myStateStack->IsOnTop(StateId::Transition))
    {
        myStateStack->Pop();
    }
}
