/*
 * Keeps a list of sprite-sheet animations that play in place or drift. Spawn loads the sheet,
 * sizes the sprite and shows the first cell. Update drops the instances that finished, advances
 * each one's frame, moves it by its velocity and points its UV window at the current cell. Render
 * draws each instance as its own one-sprite batch, under alpha blending and read-only depth.
 */
#include "Effects/FlipbookEffects.h"

#include "mire/core/Engine.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsStateStack.h"
#include "mire/texture/Texture.h"
#include "mire/texture/TextureManager.h"

#include <cstdio>

namespace
{
    constexpr int32_t BLEND_OFF = 0;
    constexpr int32_t BLEND_ALPHA = 1;
    // Tested against what is drawn, but never written: a puff's see-through corners must not hide
    // another puff drawn after it, at its depth or behind it.
    constexpr int32_t DEPTH_READ_ONLY = 2;

    // Null when the engine, its texture manager or the path is missing; the sheet is read as sRGB.
    Vela::Texture* LoadSheet(const char* aPath)
    {
        Vela::Engine* engine = Vela::Engine::GetInstance();
        if (!engine || !engine->myTextureManager || !aPath)
            return nullptr;
        return engine->myTextureManager->GetTexture(aPath, Vela::TextureSrgbMode::ForceSrgb, false);
    }

    // Cells are read row by row from the top left. Example: a 4 x 4 sheet at frame 6 is column 2,
    // row 1, so the offset is (0.5, 0.25) and the scale is (0.25, 0.25).
    void UpdateFrameWindow(FlipbookInstance& anInstance)
    {
        const float columns = static_cast<float>(anInstance.columns);
        const float rows = static_cast<float>(anInstance.rows);
        anInstance.sprite.myUVOffset = { static_cast<float>(anInstance.frame % anInstance.columns) / columns,
                                         static_cast<float>(anInstance.frame / anInstance.columns) / rows };
        anInstance.sprite.myUVScale = { 1.0f / columns, 1.0f / rows };
    }
}

void FlipbookEffects::Spawn(Vela::Vector2<float> aPosition, Vela::Vector2<float> aSize, const char* aTexturePath, int32_t aColumns,
                            int32_t aRows, int32_t aFrameCount, float aFramesPerSecond, int32_t aLoops, Vela::Vector2<float> aVelocity)
{
    // Written as !(rate > 0) so that a NaN rate is turned away too. A zero grid would divide by
    // zero below, and without a positive rate there is no usable frame interval.
    if (aColumns <= 0 || aRows <= 0 || !(aFramesPerSecond > 0.0f))
    {
        printf("Flipbook refused: %s needs a grid of at least 1 x 1 and a positive rate (got %d x %d at %g)\n",
               aTexturePath ? aTexturePath : "", aColumns, aRows, aFramesPerSecond);
        return;
    }

    FlipbookInstance& instance = someInstances.emplace_back();
    instance.sprite.myPivot = { 0.5f, 0.5f };
    instance.texture = LoadSheet(aTexturePath);
    instance.sharedData.myColorTexture = instance.texture;
    instance.columns = aColumns;
    instance.rows = aRows;
    instance.frameCount = aFrameCount;
    instance.framesPerSecond = aFramesPerSecond;
    instance.loops = aLoops;
    instance.velocity = aVelocity;

    // The default size is the whole sheet, not one cell. A nonzero size on either axis replaces
    // it, so {0, 0} means keep the sheet size.
    if (instance.texture)
        instance.sprite.mySize = { static_cast<float>(instance.texture->GetWidth()), static_cast<float>(instance.texture->GetHeight()) };
    if (aSize.x != 0.0f || aSize.y != 0.0f)
        instance.sprite.mySize = aSize;

    instance.sprite.myUVOffset = { 0.0f, 0.0f };
    instance.sprite.myUVScale = { 1.0f / static_cast<float>(aColumns), 1.0f / static_cast<float>(aRows) };
    instance.sprite.myPosition = aPosition;
    instance.alive = true;
}

void FlipbookEffects::Spawn(const FlipbookDescription& aDescription, Vela::Vector2<float> aPosition, Vela::Vector2<float> aSize,
                            Vela::Vector2<float> aVelocity)
{
    Spawn(aPosition, aSize, aDescription.texturePath, aDescription.columns, aDescription.rows, aDescription.frameCount,
          aDescription.framesPerSecond, aDescription.loops, aVelocity);
}

void FlipbookEffects::Update(float aDeltaTime)
{
    // Erasing comes before stepping, so an instance marked dead in the previous Update is still in
    // the list for the Render in between.
    std::erase_if(someInstances, [](const FlipbookInstance& anInstance) { return !anInstance.alive; });

    for (FlipbookInstance& instance : someInstances)
    {
        instance.frameTimer += aDeltaTime;
        // The timer resets to zero and does not keep the overshoot, so at most one frame advances
        // per Update. Example: at 24 fps the interval is about 0.042 s, which 60 updates a second
        // pass every third update, so the sheet plays at 20 fps.
        if (instance.frameTimer >= 1.0f / instance.framesPerSecond)
        {
            instance.frame += 1;
            instance.frameTimer = 0.0f;
            if (instance.frame >= instance.frameCount)
            {
                instance.frame = 0;
                // A loops value of zero or less plays forever; a value of 1 ends after the first
                // pass through frameCount frames.
                if (instance.loops > 0)
                {
                    instance.loopCount += 1;
                    if (instance.loopCount >= instance.loops)
                    {
                        instance.alive = false;
                        // This skips the move and the UV update, so the cell still shown is the
                        // sheet's last frame.
                        continue;
                    }
                }
            }
        }
        instance.sprite.myPosition += instance.velocity * aDeltaTime;
        UpdateFrameWindow(instance);
    }
}

void FlipbookEffects::Render(Vela::SpriteDrawer& aSpriteDrawer) const
{
    Vela::Engine* engine = Vela::Engine::GetInstance();
    Vela::GraphicsStateStack* stateStack = engine && engine->myGraphicsEngine ? engine->myGraphicsEngine->GetGraphicsStateStack() : nullptr;
    if (!stateStack)
        return;
    for (const FlipbookInstance& instance : someInstances)
    {
        // Each instance gets its own push and pop, so its blend and depth states end with it.
        stateStack->Push();
        stateStack->SetBlendState(BLEND_ALPHA);
        stateStack->SetDepthStencilState(DEPTH_READ_ONLY);
        {
            Vela::SpriteBatchScope batch = aSpriteDrawer.BeginBatch(instance.sharedData);
            batch.Draw(instance.sprite);
        }
        stateStack->SetBlendState(BLEND_OFF);
        stateStack->Pop();
    }
}
