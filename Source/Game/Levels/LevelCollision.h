#pragma once
// The collision manager's lists for the current level.
#include <span>

struct Collider;
struct GameContext;

// As statics the current level's opaque meshes, its grass, death boxes and check points; as dynamics the
// live level objects' colliders that the game gives (its boxes and floors), then the player's hurt box
// and ground probe. Without a current level only the dynamics.
void RebuildCollision(GameContext& aContext, std::span<Collider* const> someLevelDynamics = {});
