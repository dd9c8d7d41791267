/*
 * Runs the Eyecorn's states: a pause, a sweep of the scanner across the scanning angle, tracking
 * once the cone sees the player, then the kill and the kill fade. Update counts the start delay
 * and places both sounds. When the player is near and in the cone, it switches the Eyecorn to
 * tracking and trades the idle loop for a one-shot alarm. FinishUpdate then steps the state and
 * turns the cone to the sweep angle. Init doubles as the restart after each kill fade.
 */
#include "Enemies/Eyecorn.h"

#include "Player/Player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    constexpr const char* IDLE_SOUND = "EyeCorn_Idle";
    constexpr const char* ALARM_SOUND = "EyeCorn_Alarmed";
    constexpr float RADIANS_TO_DEGREES = 57.295776f;
    // A sweep moving left ends once its progress falls to this.
    constexpr float SWEEP_START = 0.0001f;
    // Clip indices are positions in the template's clip list.
    constexpr int32_t CLIP_ALARMED = 0;
    constexpr int32_t CLIP_IDLE = 2;
}

Eyecorn::Eyecorn(Player* aPlayer, ScreenStack* aStateStack, GameContext* aContext)
    : Enemy(aPlayer, aStateStack, aContext)
    , myCone(std::make_unique<SightCone>(aContext, CONE_STEP))
{
    mySpeed = 0.5f;
    myClipIndex = CLIP_IDLE;
}

Eyecorn::~Eyecorn() = default;

float Eyecorn::ClampDuration(float aValue, const char* aName) const
{
    // Only the size is checked: 0 becomes 0.01, while -2 stays -2.
    if (std::fabs(aValue) >= MIN_DURATION)
    {
        return aValue;
    }
    printf("Eyecorn at (%.1f, %.1f): %s of %g raised to %g\n", myPosition.x, myPosition.y, aName, aValue, MIN_DURATION);
    return MIN_DURATION;
}

void Eyecorn::Init()
{
    Enemy::Init();
    mySpeed = 0.5f;
    myFullScanTime = ClampDuration(myFullScanTime, "time to do a full scan");
    // A negative countdown would kill at the first sight.
    myKillTime = ClampDuration(std::max(myKillTime, 0.0f), "time to before killing player");
    myDetection = 0.0f;
    mySweepAngle = 0.0f;
    mySweepProgress = 0.0f;
    if (myCone)
    {
        myCone->InitForEyecorn(myAnimatedModel.GetTransform(), mySightAngle, mySightDistance);
    }
    myKillTimer = 0.0f;
    myDetectionDelayTimer = 0.0f;

    // A start-over after a kill must not keep the slots of the previous run.
    SoundManager& sounds = SoundManager::GetInstance();
    sounds.StopSound(myIdleSound, true);
    sounds.StopSound(myAlarmSound, true);
    myIdleSound = sounds.PlayLoopingSfx(IDLE_SOUND);
    myAlarmSound = sounds.QueueLooping(ALARM_SOUND, false);
    myState = SWEEP;
}

void Eyecorn::Update(float aDeltaTime)
{
    // The timer stops counting just past the delay instead of growing without bound.
    if (myDetectionDelayTimer <= myDetectionDelay)
    {
        myDetectionDelayTimer += aDeltaTime;
    }

    if (myPlayer)
    {
        const float volume = GetDistanceAttenuation(myPlayer->GetPosition(), myPosition);
        PlaceSound(myIdleSound, volume);
        PlaceSound(myAlarmSound, volume);
    }

    if (myPlayer && myCone && DistanceToPlayer() <= NOTICE_DISTANCE && myDetectionDelayTimer >= myDetectionDelay &&
        myCone->TestEyecorn(*myPlayer, myModelInstance.GetTransform(), mySightOccluders, myDetection) && myState != TRACKING &&
        myState != KILL && myState != KILL_FADE)
    {
        SoundManager& sounds = SoundManager::GetInstance();
        sounds.StopSound(myIdleSound, true);
        // Frees the reserved alarm slot before the handle takes the one-shot.
        sounds.StopSound(myAlarmSound, true);
        myAlarmSound = sounds.PlayOneShot(ALARM_SOUND);
        myState = TRACKING;
    }

    FinishUpdate(aDeltaTime);
}

void Eyecorn::TurnSight()
{
    if (myCone)
    {
        myCone->UpdateScannerTransform(myAnimatedModel.GetTransform(), mySweepAngle);
    }
}

void Eyecorn::StepState(float aDeltaTime)
{
    switch (myState)
    {
    case PAUSE:
        myStateTimer += aDeltaTime;
        myClipIndex = CLIP_IDLE;
        if (myStateTimer >= myBreakTime)
        {
            myStateTimer = 0.0f;
            myState = SWEEP;
        }
        break;
    case SWEEP: StepSweep(aDeltaTime); break;
    case TRACKING: StepTracking(aDeltaTime); break;
    case KILL:
        myClipIndex = CLIP_ALARMED;
        KillPlayer();
        myState = KILL_FADE;
        break;
    case KILL_FADE:
        if (IsPlayerDeathFinished())
        {
            StartKillFade();
            Init();
        }
        break;
    default: break;
    }
}

void Eyecorn::StepSweep(float aDeltaTime)
{
    // mySpeed holds the signed scan time, so progress climbs by dt over the scan time when facing
    // right and falls when facing left. Example: a 4 s scan with a 60 degree scanning angle, at
    // progress 0.25, gives an angle of -30.
    mySpeed = myFacesLeft ? -std::fabs(myFullScanTime) : std::fabs(myFullScanTime);
    mySweepProgress += aDeltaTime / mySpeed;
    mySweepAngle = (1.0f - mySweepProgress) * -myScanAngle + mySweepProgress * myScanAngle;
    myClipIndex = CLIP_IDLE;
    // Progress is not clamped, so the last frame of a sweep can point slightly past the scanning
    // angle before the pause.
    if (mySweepProgress >= 1.0f)
    {
        myFacesLeft = true;
        myState = PAUSE;
    }
    else if (mySweepProgress <= SWEEP_START)
    {
        myFacesLeft = false;
        myState = PAUSE;
    }
}

void Eyecorn::StepTracking(float aDeltaTime)
{
    myKillTimer += aDeltaTime;
    // Detection reaches about 1 as the countdown ends; with a kill time of 2 s, each second adds
    // 0.5.
    myDetection += aDeltaTime / myKillTime;
    Aim();
    myClipIndex = CLIP_ALARMED;
    if (myKillTimer < myKillTime)
    {
        return;
    }
    // The player is tested once, when the countdown ends. Being out of sight then sends the
    // Eyecorn back to sweeping with a fresh idle loop, and its sweep progress is kept.
    const bool seen = myPlayer && myCone && myCone->TestEyecorn(*myPlayer, myAnimatedModel.GetTransform(), mySightOccluders, myDetection);
    myKillTimer = 0.0f;
    if (seen)
    {
        myState = KILL;
        return;
    }
    SoundManager& sounds = SoundManager::GetInstance();
    sounds.StopSound(myAlarmSound, true);
    sounds.StopSound(myIdleSound, true);
    myIdleSound = sounds.PlayLoopingSfx(IDLE_SOUND);
    myDetection = 0.0f;
    myState = SWEEP;
}

void Eyecorn::Aim()
{
    if (!myPlayer)
    {
        return;
    }
    const Vela::Vector3<float> away = (myPosition - myPlayer->GetPosition()).GetNormalized();
    // This is the direction from the player to the Eyecorn, in degrees. A player straight below
    // gives 0, and a player level on the left gives -90; both are clamped to the scanning angle.
    const float angle = std::clamp(-std::atan2(away.x, away.y) * RADIANS_TO_DEGREES, -std::fabs(myScanAngle), std::fabs(myScanAngle));
    printf("ang between cha and eye %f\n", angle);
    printf("cone ang %d\n", static_cast<int>(mySweepAngle));
    mySweepAngle = angle;
}

void Eyecorn::SetParameters(float aBreakTime, float aScanAngle, float aSightAngle, float aSightDistance, float aKillTime, float aFullScanTime)
{
    myBreakTime = aBreakTime;
    myScanAngle = aScanAngle;
    mySightAngle = aSightAngle;
    mySightDistance = aSightDistance;
    myKillTime = aKillTime;
    myFullScanTime = aFullScanTime;
}
