/*
 * Holds what the enemy kinds share and the order in which each of their frames ends. Init takes
 * the position from the level-placed model, while InitEnemyBox and TakeClips copy the template's
 * collider and clips. FinishUpdate then runs the kind's state step and moves the object, the body
 * box and the drawn model to the new position. It also turns the sight and plays the chosen clip.
 * Sound volume and pan follow the distance to the player. A catch runs KillPlayer, waits on the
 * player's death clip and then starts the kill fade.
 */
#include "Enemies/Enemy.h"

#include "Player/AnimStateMachine.h"
#include "Player/Player.h"

#include "mire/animation/AnimationPlayer.h"
#include "mire/audio/AudioOut.h"
#include "mire/core/Engine.h"
#include "mire/drawers/ModelDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/stringRegistry/StringRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Vela::Literals;

Enemy::Enemy(Player* aPlayer, ScreenStack* aStateStack, GameContext* aContext)
    : myContext(aContext)
    , myPlayer(aPlayer)
    , myStateStack(aStateStack)
{
}

void Enemy::Init()
{
    myGravityFactor = 40.0f;
    myPosition = myModelInstance.GetTransform().GetTranslation();
    myAnimatedModel.GetTransform().SetTranslation(myPosition);
}

void Enemy::Update(const UpdateContext&) {}

void Enemy::Render()
{
    if (myAnimatedModel.GetModel())
    {
        Vela::ModelDrawer& drawer = *Vela::Engine::GetInstance()->myGraphicsEngine->GetModelDrawer();
        drawer.Draw(myAnimatedModel, *drawer.GetAnimatedShader());
    }
}

void Enemy::InitEnemyBox(const Collider& aCollider)
{
    // The copy keeps none of the template's observers. Without a model or a mesh, the box stays 0
    // x 0.
    myEnemyBox = std::make_unique<Collider>(aCollider);
    myEnemyBox->observers.clear();
    myEnemyBox->halfWidth = 0.0f;
    myEnemyBox->halfHeight = 0.0f;
    if (const std::shared_ptr<Vela::Model> model = myModelInstance.GetModel(); model && !model->GetMeshes().empty())
    {
        const Vela::MeshData& mesh = model->GetMeshes().front();
        myEnemyBox->halfWidth = 0.7f * mesh.myBounds.myHalfExtents.x;
        myEnemyBox->halfHeight = 0.7f * mesh.myBounds.myHalfExtents.y;
    }
    myEnemyBox->isPlayer = false;
    const Vela::Vector3<float> translation = myModelInstance.GetTransform().GetTranslation();
    myEnemyBox->x = translation.x;
    // The box stands on the ground, lifted by BOX_LIFT. Example: a half height of 50 at ground y
    // 100 puts the centre at 165, spanning 115 to 215.
    myEnemyBox->y = myEnemyBox->halfHeight + translation.y + BOX_LIFT;
    myEnemyBox->name = "EnemyBox"_sid;
    myEnemyBox->type = ColliderType::EnemyGround;
}

void Enemy::TakeClips(const std::vector<Vela::AnimationPlayer>& someTemplateClips)
{
    // The pointer list is rebuilt after the copy, since the assignment may move the clips. The
    // pointers stay valid until someOwnClips is reassigned.
    someOwnClips = someTemplateClips;
    someClips.clear();
    for (Vela::AnimationPlayer& clip : someOwnClips)
    {
        someClips.push_back(&clip);
    }
}

void Enemy::PlaceColliderBox()
{
    myModelInstance.GetTransform().SetTranslation(myPosition);
    if (myEnemyBox)
    {
        myEnemyBox->x = myPosition.x;
        myEnemyBox->y = myEnemyBox->halfHeight + myPosition.y + BOX_LIFT;
    }
    myAnimatedModel.GetTransform().SetTranslation(myPosition);
}

float Enemy::GetDistanceAttenuation(const Vela::Vector3<float>& aFirst, const Vela::Vector3<float>& aSecond) const
{
    const float distance = Vela::Vector2<float>{ aFirst.x - aSecond.x, aFirst.y - aSecond.y }.Length();
    // A range of zero returns here for every distance, so the division below never sees zero.
    // Example: a range of 1500 at a distance of 600 gives 0.6.
    if (distance >= myHearingRange)
    {
        return 0.0f;
    }
    return std::clamp(1.0f - distance / myHearingRange, 0.0f, 1.0f);
}

float Enemy::GetPan() const
{
    if (!myPlayer || !(myHearingRange > 0.0f))
    {
        return 0.0f;
    }
    // Example: an enemy at x 1000 and a player at x 1750, with a range of 1500, give -0.5, half
    // left.
    return std::clamp((myPosition.x - myPlayer->GetPosition().x) / myHearingRange, -1.0f, 1.0f);
}

void Enemy::PlaceSound(const SoundHandle& aSound, float aVolume) const
{
    if (!aSound.IsPlaying())
    {
        return;
    }
    // The slot's own channel: the shared sound's last channel may be another enemy's.
    if (Vela::AudioOut* output = Vela::AudioOut::GetInstance())
    {
        output->SetPan(&aSound.GetSlot()->channel, GetPan());
    }
    aSound.SetVolume(aVolume);
}

void Enemy::RestartLooping(SoundHandle& aSound, const char* aName)
{
    SoundManager& sounds = SoundManager::GetInstance();
    sounds.StopSound(aSound, true);
    aSound = sounds.PlayLoopingSfx(aName);
}

void Enemy::KillPlayer()
{
    if (myPlayer)
    {
        myPlayer->Kill();
    }
}

bool Enemy::IsPlayerDeathFinished() const
{
    if (!myPlayer)
    {
        // With no player there is nothing to wait for, so the fade may start at once.
        return true;
    }
    const Vela::AnimationPlayer* clip = myPlayer->GetAnimStateMachine().GetState(AnimStateId::Death).GetClip();
    // A missing clip or animation also counts as finished.
    return !clip || !clip->GetAnimation() || clip->GetState() == Vela::AnimationPlayer::State::Finished;
}

void Enemy::StartKillFade()
{
    if (!myStateStack)
    {
        return;
    }
    myStateStack->Push(StateId::Transition);
    myStateStack->Cover({ 0.0f, 0.0f, 0.0f }, KILL_FADE_SPEED);
}

void Enemy::FinishUpdate(float aDeltaTime)
{
    // The order matters: the box and the transforms take the position the step just set, and the
    // sight turns from that placed transform.
    StepState(aDeltaTime);
    PlaceColliderBox();
    TurnSight();
    AnimateClip(myClipIndex, aDeltaTime);
}

Vela::AnimationPlayer* Enemy::GetClip(int32_t anIndex) const
{
    return anIndex >= 0 && static_cast<size_t>(anIndex) < someClips.size() ? someClips[static_cast<size_t>(anIndex)] : nullptr;
}

void Enemy::AnimateClip(int32_t anIndex, float aDeltaTime)
{
    Vela::AnimationPlayer* clip = GetClip(anIndex);
    if (!clip || !clip->GetAnimation())
    {
        return;
    }
    // A Finished clip is not set back to Playing; only clips in any other state are.
    if (clip->GetState() != Vela::AnimationPlayer::State::Playing && clip->GetState() != Vela::AnimationPlayer::State::Finished)
    {
        clip->SetState(Vela::AnimationPlayer::State::Playing);
    }
    clip->Update(aDeltaTime);
    myAnimatedModel.SetPose(clip->GetPose());
}

float Enemy::DistanceToPlayer() const
{
    // No player gives the largest float, so every distance check against it fails.
    return myPlayer ? (myPlayer->GetPosition() - myPosition).Length() : std::numeric_limits<float>::max();
}
