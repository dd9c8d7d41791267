/*
 * Runs the player each frame: input becomes a horizontal and a vertical step, each step is tested
 * against the collision manager with the hurt box and applied only if nothing blocks it, then
 * crouch, hiding, effects, colliders and animation flags are updated, and last the animation state
 * machine poses the model. The model and its transform are shared by logic, camera and drawing.
 * The constructor resets state, Init measures heights and registers both colliders, and
 * SpawnFromLevel places the model and the first respawn point. A death runs Kill and CoverDeath,
 * and later Revive.
 */
#include "Player/Player.h"

#include "Camera/CameraController.h"
#include "Core/GameContext.h"
#include "Core/ScreenStack.h"
#include "Effects/FlipbookEffects.h"
#include "Effects/FlipbookPresets.h"
#include "Input/InputMapper.h"
#include "Player/PlayerTemplate.h"
#include "Sound/SoundManager.h"
#include "World/CollisionManager.h"

#include "mire/animation/AnimationPlayer.h"
#include "mire/animation/Pose.h"
#include "mire/drawers/ModelDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsServices.h"
#include "mire/math/MathFunctions.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <algorithm>
#include <cmath>

// Each AnimStateId is also a clip index, so a state added without a clip fails to compile here.
static_assert(ANIM_STATE_COUNT == PLAYER_CLIP_COUNT, "one animation state per player clip");

namespace
{

    // The jump's dust burst lasts 0.2 s with a puff every 0.02 s, so about ten puffs, each smaller
    // than the last.
    constexpr float DUST_BURST_SECONDS = 0.2f;
    constexpr float DUST_BURST_INTERVAL = 0.02f;
    constexpr float STEP_POOF_INTERVAL = 0.07f;
    constexpr float CROUCH_STEP_POOF_INTERVAL = 0.25f;
    constexpr float SWEAT_INTERVAL = 0.5f;
    constexpr float DEATH_FADE_SPEED = 6.0f;
    // Steps no larger than this, either way, don't count as a move for step puffs.
    constexpr float MOVE_THRESHOLD = 0.001f;
    // The engine's frame timer caps a step at this many seconds.
    constexpr float MAX_FRAME_SECONDS = 0.1f;

    // BoxWeight_None, and any value other than Light or Heavy, is not pushing.
    bool IsPushing(BoxWeight aPushState) { return aPushState == BoxWeight_Light || aPushState == BoxWeight_Heavy; }
}

// ResetForLevel runs here so the fields it owns have values even before Init.
Player::Player(GameContext& aContext, ScreenStack* aStack)
    : myStack(aStack), myContext(&aContext)
{
    ResetForLevel();
}

Player::~Player() = default;

float Player::ReadStandingHeight() const
{
    // The first mesh's half height: the model stands with its feet at the origin.
    std::shared_ptr<Vela::Model> model = myAnimatedModel.GetModel() ? myAnimatedModel.GetModel() : myModelInstance.GetModel();
    // With no model or no meshes the height is 0.
    if (!model || model->GetMeshes().empty())
    {
        return 0.0f;
    }
    return model->GetMeshes().front().myBounds.myHalfExtents.y;
}

void Player::ResetForLevel()
{
    myCrouching = false;
    myJumping = false;
    myLocked = false;
    myMovedThisFrame = false;
    myFacingRight = true;
    myVerticalVelocity = 0.0f;
    myJumpTimer = 0.0f;
    myStandingHurtSize = { HURT_HALF_WIDTH, STANDING_HURT_HALF_HEIGHT };
    myCrouchHurtSize = { HURT_HALF_WIDTH, CROUCH_HURT_HALF_HEIGHT };
    myHardLandingPending = false;
    myEffects.Clear();
}

void Player::Init()
{
    ResetForLevel();
    myStandingHeight = ReadStandingHeight();
    // If the standing height is 47.8, the crouch centre is 23.9; both hurt boxes then have their
    // bottom at the feet (47.8 − 47.8 and 23.9 − 23.9).
    myCrouchHeight = myStandingHeight - CROUCH_HURT_HALF_HEIGHT;
    myColliderHeight = myStandingHeight;

    myHurtBox.name = Vela::StringRegistry::RegisterOrGetString("HurtBox");
    myHurtBox.type = ColliderType::Player;
    myHurtBox.halfWidth = myStandingHurtSize.x;
    myHurtBox.halfHeight = myStandingHurtSize.y;
    myHurtBox.isPlayer = true;
    myGroundCollider.name = Vela::StringRegistry::RegisterOrGetString("GroundCollider");
    myGroundCollider.type = ColliderType::Player;
    myGroundCollider.halfWidth = HURT_HALF_WIDTH;
    // A refused fall leaves the hurt box resting anywhere up to one gravity step above the floor, with the
    // feet up to that much above its top; a flat line at the feet would then often miss the floor and the
    // player could not jump. The ground probe reaches one step (at the longest frame) above and below.
    myGroundCollider.halfHeight = GRAVITY_FACTOR * GRAVITY * MAX_FRAME_SECONDS;
    PlaceColliders();

    // Without a collision manager the colliders stay unregistered and ProbeMove never reports a
    // block.
    if (myContext->collisionManager)
    {
        myContext->collisionManager->AddDynamic(&myGroundCollider);
        myContext->collisionManager->AddDynamic(&myHurtBox);
    }
    myHurtBox.AddObserver(this);
}

void Player::SpawnFromLevel(const PlayerTemplate& aTemplate, PlayerAnimationSet& someClips)
{
    (void)someClips; // bound by BindAnimationSet, which the level selection calls next
    myModelInstance = aTemplate.model;
    // Cleared first, so a template with no model at all leaves it empty and Render draws nothing.
    myAnimatedModel = Vela::AnimatedModelInstance();
    std::shared_ptr<Vela::Model> model = aTemplate.animatedModel.GetModel() ? aTemplate.animatedModel.GetModel() : aTemplate.model.GetModel();
    if (model)
    {
        myAnimatedModel.Init(model);
    }
    // The spawn is the translation of the template model's transform.
    const Vela::Vector3<float> spawn = myModelInstance.GetTransform().GetTranslation();
    myPosition = spawn;
    // A death before the first check point of this level returns the player here.
    myRespawnPoint = { spawn.x, spawn.y };
    mySpotted = false;
    PlaceColliders();
    myAnimatedModel.SetTransform(myModelInstance.GetTransform());
}

void Player::BindAnimationSet(PlayerAnimationSet& someClips)
{
    myAnimStateMachine.Bind(&someClips, &myAnimatedModel);
}

void Player::Respawn()
{
    // Only x and y are stored, so a respawn always puts z at 0.
    myPosition = { myRespawnPoint.x, myRespawnPoint.y, 0.0f };
    myModelInstance.GetTransform().SetTranslation(myPosition);
    myAnimatedModel.SetTransform(myModelInstance.GetTransform());
    PlaceColliders();
    // The Glomp that caught the player is reset to its spawn; it no longer sees the player.
    mySpotted = false;
    if (myContext->cameraController)
    {
        myContext->cameraController->SetTarget(&myModelInstance.GetTransform());
    }
}

bool Player::ProbeMove(Vela::Vector2<float> anOffset, Collider& aCollider)
{
    // No collision manager: every move is allowed.
    if (!myContext->collisionManager)
    {
        return false;
    }
    // The collider is shifted, tested and shifted back, so its place is the same after the call.
    aCollider.x += anOffset.x;
    aCollider.y += anOffset.y;
    const bool blocked = myContext->collisionManager->IsOverlappingAny(aCollider);
    aCollider.x -= anOffset.x;
    aCollider.y -= anOffset.y;
    return blocked;
}

// Unlike a normal frame, a blocked step here only stops the fall; myGrounded is not set true,
// since the ground probe owns that.
void Player::FallStep(float aDeltaTime)
{
    myVerticalVelocity -= GRAVITY_FACTOR * GRAVITY * aDeltaTime;
    myVerticalStep = myVerticalVelocity;
    if (ProbeMove({ 0.0f, myVerticalVelocity }, myHurtBox))
    {
        // With the per-frame velocity at, say, −12 (at or below −10), a hard landing is queued;
        // its puff waits until the player is grounded.
        if (myVerticalVelocity <= HARD_LANDING_VELOCITY)
        {
            myHardLandingPending = true;
        }
        myVerticalVelocity = 0.0f;
        return;
    }
    myGrounded = false;
    myPosition.y += myVerticalVelocity;
    myHurtBox.y = myPosition.y + myColliderHeight;
}

void Player::OnCollision(Vela::Vector2<float>, float, Collider* aSelf, Collider* anOther)
{
    if (!anOther)
    {
        return;
    }
    switch (anOther->type)
    {
    case ColliderType::CheckPoint:
        // The respawn point becomes the check point collider's centre.
        myRespawnPoint = { anOther->x, anOther->y };
        break;
    case ColliderType::DeathBox:
        // Skipped while the transition screen is already on top, so one death is not killed and
        // covered twice.
        if (myStack && !myStack->IsOnTop(StateId::Transition))
        {
            Kill();
            CoverDeath();
        }
        break;
    case ColliderType::ScriptedEventFloor:
        // Both the hurt box and the ground collider have the Player type, so either may raise
        // floor dust.
        if (aSelf && aSelf->type == ColliderType::Player)
        {
            SpawnFloorDust(myEffects, myPosition.x, myPosition.y);
        }
        break;
    default:
        break;
    }
}

void Player::Kill()
{
    myLocked = true;
    myAnimFlags.dead = true;
    myAnimFlags.speed = 0.0f;
    SoundManager::GetInstance().PlayOneShot("Player_Lose");
    // A default pose replaces the current one at once, before the death clip takes over.
    myAnimatedModel.SetPose(Vela::Pose());
}

void Player::CoverDeath()
{
    // myStack is used without a check; the only call, from OnCollision, checks it first.
    myStack->Push(StateId::Transition);
    myStack->Cover({ 0.0f, 0.0f, 0.0f }, DEATH_FADE_SPEED);
}

void Player::Revive()
{
    myAnimFlags.dead = false;
    Respawn();
}

void Player::Update(const UpdateContext& aContext)
{
    const float dt = aContext.deltaTime;
    myEffects.Update(dt);
    // While locked, input and motion are skipped, but transform, colliders, flags and animation
    // still run, so a dead or walked player still animates.
    if (!myLocked)
    {
        myHorizontalStep = 0.0f;
        myVerticalStep = 0.0f;
        const bool dead = myAnimFlags.dead;
        // Flags are rebuilt from nothing each unlocked frame; only dead survives, as Kill and
        // Revive own it. While locked they persist, so a speed set by the exit lasts.
        myAnimFlags = AnimFlags();
        myAnimFlags.dead = dead;

        ReadHorizontalInput(aContext, dt);
        // myGrounded is still the value the game screen's probe wrote last frame.
        if (aContext.inputMapper && aContext.inputMapper->IsPressed(InputAction::Jump) && myGrounded && !myCrouching)
        {
            StartJump();
        }
        UpdateDustBurst(dt);
        UpdateVerticalMotion(dt);
        // Crouch is settled before the hiding test; the hurt box it tests still has last frame's
        // place and size.
        UpdateCrouch(aContext);
        myHidden = !mySpotted && myCrouching && myContext->collisionManager &&
                   myContext->collisionManager->IsOverlappingType(myHurtBox, ColliderType::Grass);
        MoveHorizontally();
        MoveVertically();
        SpawnStepPoof(dt);
        SpawnHardLanding();
        SpawnSweat(dt);
        // The new size is only tested by the next frame's moves.
        const Vela::Vector2<float> size = myCrouching ? myCrouchHurtSize : myStandingHurtSize;
        myHurtBox.halfWidth = size.x;
        myHurtBox.halfHeight = size.y;
        myColliderHeight = myCrouching ? myCrouchHeight : myStandingHeight;
    }

    myModelInstance.GetTransform().SetTranslation(myPosition);
    PlaceColliders();
    // Cleared only after SpawnStepPoof has read it.
    myMovedThisFrame = false;
    // The look direction changes only on input, so facing keeps its last value while idle.
    myFacingRight = myLookDirection[0] > 0;

    UpdateFacingAndFlags();
    myAnimatedModel.SetTransform(myModelInstance.GetTransform());
    RunAnimation(dt);
}

void Player::ReadHorizontalInput(const UpdateContext& aContext, float aDeltaTime)
{
    if (!aContext.inputMapper)
    {
        return;
    }
    const bool left = aContext.inputMapper->IsDown(InputAction::MoveLeft);
    // When both are held, left wins.
    const bool right = !left && aContext.inputMapper->IsDown(InputAction::MoveRight);
    if (!left && !right)
    {
        return;
    }
    float speed = RUN_SPEED;
    // Priority is crouch, then a light box, then a heavy one; running at 350 with dt 0.016 gives a
    // step of 5.6.
    if (myCrouching)
        speed = CROUCH_SPEED;
    else if (myPushState == BoxWeight_Light)
        speed = PUSH_SPEED;
    else if (myPushState == BoxWeight_Heavy)
        speed = PUSH_SPEED_HEAVY;
    const int32_t direction = left ? -1 : 1;
    myHorizontalStep = static_cast<float>(direction) * speed * aDeltaTime;
    myLookDirection = { direction, 0 };
    // A held box writes it again every frame.
    myPushState = BoxWeight_None;
}

void Player::StartJump()
{
    myJumping = true;
    myAnimFlags.jumpStarted = true;
    myJumpTimer = 0.0f;
    myVerticalVelocity = 0.0f;
    myGrounded = false;
    myDustBurstActive = true;
    SpawnPoof({ myPosition.x, myPosition.y + 15.0f }, 100.0f, { 0.0f, 100.0f });
}

void Player::UpdateDustBurst(float aDeltaTime)
{
    if (!myDustBurstActive)
    {
        return;
    }
    myDustBurstElapsed += aDeltaTime;
    // The countdown starts at or below zero, so the first puff spawns on the frame of the jump.
    if (myDustBurstCountdown <= 0.0f)
    {
        // Each offset is a dust size moved into −10 to +10.
        const float offsetX = (NextDustSize(myDustIndex) - 0.5f) * 20.0f;
        const float offsetY = (NextDustSize(myDustIndex) - 0.5f) * 20.0f;
        // With dt 0.016 the first puff has elapsed 0.016 and size (1 − 0.08) × 70 = 64.4.
        const float size = (1.0f - myDustBurstElapsed / DUST_BURST_SECONDS) * 70.0f;
        SpawnPoof({ myPosition.x + offsetX, myPosition.y + offsetY + 15.0f }, size, { 0.0f, -50.0f });
        myDustBurstCountdown = DUST_BURST_INTERVAL;
    }
    myDustBurstCountdown -= aDeltaTime;
    if (myDustBurstElapsed > DUST_BURST_SECONDS)
    {
        myDustBurstActive = false;
        myDustBurstElapsed = 0.0f;
    }
}

void Player::UpdateVerticalMotion(float aDeltaTime)
{
    if (myJumping)
    {
        myJumpTimer += aDeltaTime;
        // The height follows 1 − (1 − t)², times 260: at myJumpTimer 0.25, t is 0.5 and the height
        // 195. The velocity holds the last height, so the step is the rise since then; StartJump
        // zeroes it, so the first step is the whole first height.
        const float t = std::clamp(myJumpTimer / JUMP_DURATION, 0.0f, 1.0f);
        const float height = (1.0f - std::pow(1.0f - t, JUMP_EXPONENT)) * JUMP_HEIGHT;
        myVerticalStep = height - myVerticalVelocity;
        myVerticalVelocity = height;
        if (myJumpTimer >= JUMP_DURATION)
        {
            // At the top the velocity is zeroed and gravity takes over on the next frame.
            myJumping = false;
            myVerticalVelocity = 0.0f;
        }
        return;
    }
    // A displacement per frame: gravity adds to it each frame and it is applied without dt.
    myVerticalVelocity -= GRAVITY_FACTOR * GRAVITY * aDeltaTime;
    myVerticalStep = myVerticalVelocity;
}

void Player::UpdateCrouch(const UpdateContext& aContext)
{
    // Crouch holds only while grounded; crouching in the air is never started.
    if (aContext.inputMapper && aContext.inputMapper->IsDown(InputAction::Crouch) && myGrounded)
    {
        myCrouching = true;
        return;
    }
    // Without a collision manager a crouch is never left.
    if (!myCrouching || !myContext->collisionManager)
    {
        return;
    }
    // Stand up only where the standing hurt box fits.
    Collider standing = myHurtBox;
    standing.halfWidth = myStandingHurtSize.x;
    standing.halfHeight = myStandingHurtSize.y;
    standing.x = myPosition.x;
    standing.y = myPosition.y + myStandingHeight;
    if (!myContext->collisionManager->IsOverlappingAny(standing))
    {
        myCrouching = false;
    }
}

void Player::MoveHorizontally()
{
    if (ProbeMove({ myHorizontalStep, 0.0f }, myHurtBox))
    {
        return; // refused whole, no sliding
    }
    myPosition.x += myHorizontalStep;
    myHurtBox.x = myPosition.x;
    // Set only on a move that went through; a refused move leaves the speed at its reset value of
    // 0.
    myAnimFlags.speed = std::fabs(myHorizontalStep);
    if (myHorizontalStep > MOVE_THRESHOLD || myHorizontalStep < -MOVE_THRESHOLD)
    {
        myMovedThisFrame = true;
    }
}

void Player::MoveVertically()
{
    // A landing here does not set myGrounded; that comes from the game screen's probe.
    if (ProbeMove({ 0.0f, myVerticalStep }, myHurtBox))
    {
        // A landing, or a ceiling during a jump.
        if (myVerticalVelocity <= HARD_LANDING_VELOCITY)
        {
            myHardLandingPending = true;
        }
        myVerticalVelocity = 0.0f;
        myJumping = false;
        myJumpTimer = 0.0f;
        return;
    }
    myPosition.y += myVerticalStep;
    myHurtBox.y = myPosition.y + myColliderHeight;
    myGrounded = false;
}

void Player::SpawnStepPoof(float aDeltaTime)
{
    myStepPoofCountdown -= aDeltaTime;
    // The countdown runs every frame, so after a pause the first step puffs at once.
    if (!myMovedThisFrame || !myGrounded || !(myStepPoofCountdown < 0.0f))
    {
        return;
    }
    // Sizes run from 2.5 to 49.5, following the fixed cycle.
    const float size = NextDustSize(myDustIndex) * 50.0f;
    SpawnPoof({ myPosition.x, myPosition.y + 7.0f }, size, { 0.0f, 10.0f });
    // A puff every 0.07 s while running, every 0.25 s while crouching.
    myStepPoofCountdown = myCrouching ? CROUCH_STEP_POOF_INTERVAL : STEP_POOF_INTERVAL;
}

void Player::SpawnHardLanding()
{
    // A hard landing stays pending across frames until the player is grounded.
    if (!myHardLandingPending || !myGrounded)
    {
        return;
    }
    myEffects.Spawn(FlipbookPresets::LANDING_POOF, { myPosition.x, myPosition.y + 15.0f }, { 250.0f, 250.0f });
    myHardLandingPending = false;
}

void Player::SpawnSweat(float aDeltaTime)
{
    // Sweat appears every 0.5 s while a box writes a Light or Heavy weight.
    if (mySweatCountdown < 0.0f && IsPushing(myPushState))
    {
        myEffects.Spawn(FlipbookPresets::SWEAT, { myPosition.x, myPosition.y + 70.0f }, { 150.0f, 150.0f }, { myVerticalStep, 0.0f });
        mySweatCountdown = SWEAT_INTERVAL;
    }
    mySweatCountdown -= aDeltaTime;
}

void Player::PlaceColliders()
{
    // The ground collider is centred on the feet; the hurt box centre is raised by the current
    // collider height.
    myGroundCollider.x = myPosition.x;
    myGroundCollider.y = myPosition.y;
    myHurtBox.x = myPosition.x;
    myHurtBox.y = myPosition.y + myColliderHeight;
}

void Player::UpdateFacingAndFlags()
{
    if (!myLocked)
    {
        if (myGrabbing)
        {
            // A box at the player's exact x counts as to the right.
            const int32_t towardsBox = myGrabbedBoxPosition.x >= myPosition.x ? 1 : -1;
            // Looking straight toward the box is pushing; anything else, with a box held, is
            // pulling.
            if (myLookDirection[0] == towardsBox && myLookDirection[1] == 0)
                myAnimFlags.pushing = true;
            else
                myAnimFlags.pulling = true;
        }
        else
        {
            // The look x is −1 or 1, so −1 turns the model 180° to the left; while grabbing no
            // turn is made, so the player keeps facing the box while pulling.
            const float yaw = myLookDirection[0] < 1 ? 180.0f : 0.0f;
            Vela::RotationFromEulerDegrees(myModelInstance.GetTransform(), { 0.0f, yaw, 0.0f });
        }
    }
    myPreviousLookDirection = myLookDirection;
    myAnimFlags.grounded = myGrounded;
    myAnimFlags.crouching = myCrouching;
    myAnimFlags.reserved = false;
    // A locked player is shown grounded, standing and with no box or jump.
    if (myLocked)
    {
        myAnimFlags.grounded = true;
        myAnimFlags.crouching = false;
        myAnimFlags.pushing = false;
        myAnimFlags.pulling = false;
        myAnimFlags.jumpStarted = false;
    }
}

void Player::RunAnimation(float aDeltaTime)
{
    // Nothing is posed while the machine says it cannot run.
    if (!myAnimStateMachine.CanRun())
    {
        return;
    }
    myAnimStateMachine.Update(myAnimFlags, aDeltaTime);
    // The state may have switched clips: pose the model from the current clip without advancing it.
    Vela::AnimationPlayer* clip = myAnimStateMachine.GetCurrentState()->GetClip();
    // A clip without an animation leaves the model's pose as it was.
    if (clip && clip->GetAnimation())
    {
        clip->SamplePose();
        myAnimatedModel.Update(*clip);
    }
}

void Player::Render()
{
    Vela::GraphicsEngine* graphics = Vela::GraphicsServices::GetGraphicsEngine();
    if (graphics && graphics->GetModelDrawer() && myAnimatedModel.GetModel())
    {
        // The transform is copied again here, in case it changed after Update.
        myAnimatedModel.SetTransform(myModelInstance.GetTransform());
        graphics->GetModelDrawer()->Draw(myAnimatedModel);
    }
}

void Player::SpawnPoof(Vela::Vector2<float> aPosition, float aSize, Vela::Vector2<float> aVelocity)
{
    // Puffs are square: aSize is used for both width and height.
    myEffects.Spawn(FlipbookPresets::MOVEMENT_POOF, aPosition, { aSize, aSize }, aVelocity);
}
