#pragma once
// The player as a level places it: the record the level builder makes and the player spawns from.
#include "Core/Collider.h"
#include "Core/ModelInstanceRecord.h"

#include "mire/animation/AnimationPlayer.h"

#include <array>
#include <cstddef>

// The player's clips, addressed by index by the player's animation states.
enum PlayerClip : size_t
{
    PLAYER_CLIP_IDLE = 0,
    PLAYER_CLIP_JOG,
    PLAYER_CLIP_CROUCH,
    PLAYER_CLIP_MOVING_CROUCH,
    PLAYER_CLIP_TAKE_OFF,
    PLAYER_CLIP_FALL,
    PLAYER_CLIP_LAND,
    PLAYER_CLIP_PUSH,
    PLAYER_CLIP_PULL,
    PLAYER_CLIP_INTERACT,
    PLAYER_CLIP_DEATH,
    PLAYER_CLIP_STEP_BACK,
    PLAYER_CLIP_IDLE_TO_CROUCH,
    PLAYER_CLIP_CROUCH_TO_IDLE,
    PLAYER_CLIP_COUNT
};

// The scene object of definition "TOB".
struct PlayerTemplate : ModelInstanceRecord
{
    bool hasModel = false; // a "TOB" object whose model file exists was built: the level has a player
    float rotation = 0.0f;
    Collider collider; // kept with the template; the builder leaves it at its default
    std::array<Vela::AnimationPlayer, PLAYER_CLIP_COUNT> clips{};
};
