/*
 * Copies the current level's static colliders by value and collects dynamic colliders by pointer,
 * the caller's first and the player's hurt box and ground collider last. It then hands both lists
 * to the collision manager.
 */
#include "Levels/LevelCollision.h"

#include "Core/GameContext.h"
#include "Levels/LevelData.h"
#include "Levels/LevelLoader.h"
#include "Player/Player.h"
#include "World/CollisionManager.h"

#include <utility>
#include <vector>

void RebuildCollision(GameContext& aContext, std::span<Collider* const> someLevelDynamics)
{
    std::vector<Collider> statics;
    if (LevelData* level = aContext.levelLoader ? aContext.levelLoader->GetCurrentLevel() : nullptr)
    {
        for (const StaticMeshRecord& mesh : level->opaqueMeshes)
            statics.push_back(mesh.collider);
        for (const StaticMeshRecord& grass : level->grassMeshes)
        {
            // Grass is added only when BuildStaticMesh gave it a box collider, which set its type
            // to Grass; opaque meshes are added whatever their collider.
            if (grass.collider.type == ColliderType::Grass)
                statics.push_back(grass.collider);
        }
        statics.insert(statics.end(), level->deathBoxes.begin(), level->deathBoxes.end());
        statics.insert(statics.end(), level->checkPoints.begin(), level->checkPoints.end());
    }
    std::vector<Collider*> dynamics(someLevelDynamics.begin(), someLevelDynamics.end());
    if (aContext.player)
    {
        dynamics.push_back(&aContext.player->GetHurtBox());
        dynamics.push_back(&aContext.player->GetGroundCollider());
    }
    aContext.collisionManager->Rebuild(std::move(statics), dynamics);
}
