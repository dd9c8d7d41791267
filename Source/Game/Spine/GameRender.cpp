// The world pass of a frame, as its named passes in drawing order, and the view frustum it culls against.
#include "Spine/Game.h"

#include "Levels/LevelData.h"
#include "Player/Player.h"
#include "Screens/GameState.h"

#include "mire/core/Engine.h"
#include "mire/drawers/ModelDrawer.h"
#include "mire/drawers/SpriteDrawer.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsServices.h"
#include "mire/graphics/GraphicsStateStack.h"
#include "mire/graphics/RenderStates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The union of the model's mesh bounds, in model space; false for an instance without a model.
    bool GetModelBounds(const Vela::ModelInstance& anInstance, AABB& aBoundsOut)
    {
        // Holding the shared pointer keeps the model alive while its meshes are read. An instance
        // with no model, or a model with no meshes, has no bounds, so IsOnFrustum reports it as
        // off-screen and it is never drawn.
        const std::shared_ptr<Vela::Model> model = anInstance.GetModel();
        if (!model || model->GetMeshes().empty())
        {
            return false;
        }
        // Starting low at the largest float and high at its negative lets the first mesh set both
        // outright.
        constexpr float BIG = std::numeric_limits<float>::max();
        Vela::Vector3<float> low{ BIG, BIG, BIG };
        Vela::Vector3<float> high{ -BIG, -BIG, -BIG };
        for (const Vela::MeshData& mesh : model->GetMeshes())
        {
            // Each mesh box spans centre minus to centre plus half extents; for example centre
            // (3,0,0) with half extents (1,1,1) spans (2,-1,-1) to (4,1,1).
            const Vela::Vector3<float> meshLow = mesh.myBounds.myCentre - mesh.myBounds.myHalfExtents;
            const Vela::Vector3<float> meshHigh = mesh.myBounds.myCentre + mesh.myBounds.myHalfExtents;
            low = { std::min(low.x, meshLow.x), std::min(low.y, meshLow.y), std::min(low.z, meshLow.z) };
            high = { std::max(high.x, meshHigh.x), std::max(high.y, meshHigh.y), std::max(high.z, meshHigh.z) };
        }
        // Back to centre and half extents: with that mesh and a second spanning (-1,-1,-1) to
        // (1,1,1), the union is (-1,-1,-1) to (4,1,1), giving centre (1.5,0,0) and half extents
        // (2.5,1,1).
        aBoundsOut = AABB((low + high) * 0.5f, (high - low) * 0.5f);
        return true;
    }

    bool IsOnFrustum(const Vela::ModelInstance& anInstance, const Frustum& aFrustum)
    {
        AABB bounds;
        // The bounds stay in model space; the instance's transform is passed so the test places
        // them in the world.
        return GetModelBounds(anInstance, bounds) && bounds.IsOnFrustum(aFrustum, anInstance.GetTransform());
    }

    void DrawRecord(Vela::ModelDrawer& aDrawer, ModelInstanceRecord& aRecord)
    {
        // Records flagged with their own shader draw with it; the rest use the drawer's default.
        if (aRecord.hasOwnShader)
        {
            aDrawer.Draw(aRecord.model, aRecord.shader);
        }
        else
        {
            aDrawer.Draw(aRecord.model);
        }
    }

    // Works for any container whose elements expose GetModelInstance and Render, culling each by
    // its model bounds.
    template <typename Objects>
    void RenderVisible(Objects& someObjects, const Frustum& aFrustum)
    {
        for (auto& object : someObjects)
        {
            if (IsOnFrustum(object.GetModelInstance(), aFrustum))
            {
                object.Render();
            }
        }
    }
}

void Game::Render()
{
    // A failed resize leaves no back buffer until it is tried again: nothing to draw into.
    if (!Vela::GraphicsServices::SetBackBufferAsActiveTarget())
    {
        return;
    }
    Vela::GraphicsStateStack& states = *Vela::Engine::GetInstance()->myGraphicsEngine->GetGraphicsStateStack();
    const Vela::Camera& camera = myCameraController.GetPerspectiveCamera();
    states.SetCamera(camera);
    // Blending is switched off here because the previous frame's transparent pass left alpha
    // blending on; the opaque and grass passes draw without it.
    states.SetBlendState(Vela::BlendState_Disabled);
    states.SetRasterizerState(Vela::RasterizerState_Default);
    // One frustum per frame, built from the same camera the state stack was given.
    const Frustum frustum = BuildViewFrustum(camera);
    // The current level may be null; the passes then draw only the live objects, the player and
    // the screens.
    LevelData* level = myLevelLoader.GetCurrentLevel();

    RenderOpaquePass(level, frustum);
    if (level)
    {
        RenderGrassPass(*level, frustum);
    }
    Player* player = myContext.player;
    if (player && player->GetModelInstance().GetModel())
    {
        // The player is skipped until its model is loaded.
        player->Render();
    }
    // The screens draw twice: here with blending still off, and again after the overlays with
    // alpha blending on.
    myStateStack.RenderAll(0);
    RenderTransparentPass(level, frustum);
    RenderOverlayPass();
    myStateStack.RenderAll(1);
}

void Game::RenderOpaquePass(LevelData* aLevel, const Frustum& aFrustum)
{
    Vela::ModelDrawer& modelDrawer = *Vela::Engine::GetInstance()->myGraphicsEngine->GetModelDrawer();
    RenderVisible(someGlomps, aFrustum);
    RenderVisible(someEyecorns, aFrustum);
    RenderVisible(someOrbs, aFrustum);
    RenderVisible(someSockets, aFrustum);
    for (BreakableFloor& floor : someFloors)
    {
        // A floor may have no shown model, and then nothing is drawn for it.
        Vela::ModelInstance* shown = floor.GetShownModel();
        if (shown && IsOnFrustum(*shown, aFrustum))
        {
            modelDrawer.Draw(*shown);
        }
    }
    if (aLevel)
    {
        for (StaticMeshRecord& mesh : aLevel->opaqueMeshes)
        {
            if (IsOnFrustum(mesh.model, aFrustum))
            {
                DrawRecord(modelDrawer, mesh);
            }
        }
        // Stairs come from this build's copy, not the level records, so a stair the exit has
        // turned draws turned; they are drawn only while a level is loaded.
        for (RotatingStairRecord& stair : someStairs)
        {
            if (IsOnFrustum(stair.model, aFrustum))
            {
                modelDrawer.Draw(stair.model);
            }
        }
    }
    myCollisionManager.DrawDebug();
    if (aLevel)
    {
        RenderVisible(someMovableBoxes, aFrustum);
    }
}

void Game::RenderGrassPass(LevelData& aLevel, const Frustum& aFrustum)
{
    Vela::GraphicsEngine& graphics = *Vela::Engine::GetInstance()->myGraphicsEngine;
    Vela::GraphicsStateStack& states = *graphics.GetGraphicsStateStack();
    Vela::ModelDrawer& modelDrawer = *graphics.GetModelDrawer();
    const Player* player = myContext.player;
    // Push and Pop bracket the loop so the custom shader parameters set for the grass do not carry
    // into the player and later passes.
    states.Push();
    for (StaticMeshRecord& grass : aLevel.grassMeshes)
    {
        if (!IsOnFrustum(grass.model, aFrustum))
        {
            continue;
        }
        if (grass.hasOwnShader && player)
        {
            // The grass bends away from the player.
            const Vela::Vector3<float> position = player->GetPosition();
            // Only grass with its own shader receives the player's position, with 0 as the fourth
            // component.
            states.SetCustomShaderParameters({ position.x, position.y, position.z, 0.0f });
        }
        DrawRecord(modelDrawer, grass);
    }
    states.Pop();
}

void Game::RenderTransparentPass(LevelData* aLevel, const Frustum& aFrustum)
{
    Vela::GraphicsEngine& graphics = *Vela::Engine::GetInstance()->myGraphicsEngine;
    // Blending stays on for the rest of the frame: the overlays and the screens' 2D pass blend too.
    graphics.GetGraphicsStateStack()->SetBlendState(Vela::BlendState_AlphaBlend);
    // Blending is set before the null check so the overlays and the second screen pass blend even
    // with no level loaded.
    if (!aLevel)
    {
        return;
    }
    std::vector<StaticMeshRecord>& meshes = aLevel->transparentMeshes;
    // The key is the mesh's world z alone, ascending, and the level's own array is reordered, so
    // that order persists between frames.
    std::sort(meshes.begin(), meshes.end(),
              [](const StaticMeshRecord& aFirst, const StaticMeshRecord& aSecond) { return aFirst.position.z < aSecond.position.z; });
    Vela::ModelDrawer& modelDrawer = *graphics.GetModelDrawer();
    // Farthest (largest z) first, so nearer glass blends over what lies behind it.
    for (auto mesh = meshes.rbegin(); mesh != meshes.rend(); ++mesh)
    {
        if (IsOnFrustum(mesh->model, aFrustum))
        {
            DrawRecord(modelDrawer, *mesh);
        }
    }
}

void Game::RenderOverlayPass()
{
    Vela::GraphicsEngine& graphics = *Vela::Engine::GetInstance()->myGraphicsEngine;
    Vela::GraphicsStateStack& states = *graphics.GetGraphicsStateStack();
    Vela::SpriteDrawer& spriteDrawer = *graphics.GetSpriteDrawer();
    for (Eyecorn& eyecorn : someEyecorns)
    {
        // Eyecorns without a cone draw no scanner plane.
        if (SightCone* cone = eyecorn.GetCone())
        {
            cone->RenderScannerPlane();
        }
    }
    for (Orb& orb : someOrbs)
    {
        // Each orb pushes its own states so its blend and read-only depth test end with its glow.
        states.Push();
        states.SetBlendState(Vela::BlendState_AlphaBlend);
        // The glow's see-through corners must not hide the effects drawn after it.
        states.SetDepthStencilState(Vela::DepthStencilState_ReadOnlyLess);
        {
            // The inner braces close the batch scope before blending is turned off and the states
            // popped.
            Vela::SpriteBatchScope batch = spriteDrawer.BeginBatch(orb.GetSpriteData());
            batch.Draw(orb.GetSprite());
        }
        states.SetBlendState(Vela::BlendState_Disabled);
        states.Pop();
    }
    for (Socket& socket : someSockets)
    {
        // Socket effects draw outside any push, under the alpha blending the transparent pass set
        // for the frame.
        socket.GetEffects().Render(spriteDrawer);
    }
}

Frustum Game::BuildViewFrustum(const Vela::Camera& aCamera) const
{
    const Vela::Matrix4x4<float>& transform = aCamera.GetTransform();
    const Vela::Matrix4x4<float>& projection = aCamera.GetProjection();
    // Rows are numbered from 1: the first three are the camera's right, up and forward axes and
    // the fourth its position.
    const Vela::Vector3<float> right = transform.GetRow(1).GetXYZ();
    const Vela::Vector3<float> up = transform.GetRow(2).GetXYZ();
    const Vela::Vector3<float> forward = transform.GetRow(3).GetXYZ();
    const Vela::Vector3<float> position = transform.GetRow(4).GetXYZ();

    // Read back from the projection, so the frustum matches whatever projection the camera has.
    const float fov = 2.0f * std::atan(1.0f / projection(2, 2));
    // Near and far come from the depth terms: with near 1 and far 100, (3,3) is 100/99 and (4,3)
    // is -100/99, so near = 1 and far = 1·(100/99)/(1/99) = 100.
    const float nearPlane = -projection(4, 3) / projection(3, 3);
    const float farPlane = nearPlane * projection(3, 3) / (projection(3, 3) - 1.0f);
    // The half sizes are those of the far plane's rectangle, the width derived from the height by
    // the window's aspect ratio.
    const float halfHeight = farPlane * std::tan(fov * 0.5f);
    const float halfWidth = halfHeight * Vela::Engine::GetInstance()->GetWindowRatio();
    const Vela::Vector3<float> towardsFar = forward * farPlane;

    Frustum frustum;
    // The four side planes all pass through the camera position, each normal the cross of an edge
    // ray to the far rectangle with a camera axis, in the order that makes it face inwards.
    frustum[0] = Vela::Plane(position, (towardsFar - up * halfHeight).Cross(right));
    frustum[1] = Vela::Plane(position, right.Cross(towardsFar + up * halfHeight));
    frustum[2] = Vela::Plane(position, up.Cross(towardsFar - right * halfWidth));
    frustum[3] = Vela::Plane(position, (towardsFar + right * halfWidth).Cross(up));
    // The far plane faces back towards the camera and the near plane forwards, so a point between
    // them is inside both.
    frustum[4] = Vela::Plane(position + towardsFar, -forward);
    frustum[5] = Vela::Plane(position + forward * nearPlane, forward);
    return frustum;
}
