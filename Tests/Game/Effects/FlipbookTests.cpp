// Flipbook frames, lifetimes and refusals, and one effect drawn on the headless device.
#include "../../Engine/mire/graphics/RendererTestSupport.h"
#include "../../Engine/mire/loaders/DdsBuilder.h"

#include "Effects/FlipbookEffects.h"

#include "Support/GameTestSupport.h"

#include "mire/graphics/Camera.h"
#include "mire/graphics/GraphicsEngine.h"
#include "mire/graphics/GraphicsServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
    // A 16 x 16 RGBA DDS file whose pixels aPixel gives, row by row from the top.
    template <typename Pixel> std::string Sheet16(Pixel aPixel)
    {
        // The loop below appends exactly 16 × 16 × 4 = 1024 bytes after this header, four per
        // pixel with no row padding, so the format chosen here has to be a four-byte RGBA one.
        VelaTest::DdsDescription description;
        description.width = 16;
        description.height = 16;
        description.dxgiFormat = 28;
        std::vector<uint8_t> file = VelaTest::MakeDdsHeader(description);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
            {
                // aPixel is called with the column first, and its bytes are appended in R, G, B, A
                // order.
                const std::array<uint8_t, 4> rgba = aPixel(column, row);
                file.insert(file.end(), rgba.begin(), rgba.end());
            }
        // Because the string is built from the byte range, it keeps zero bytes, so it can carry
        // the binary file as fixture content.
        return std::string(file.begin(), file.end());
    }
}

namespace
{
    void SpawnSheet(FlipbookEffects& someEffects, int32_t aFrameCount, float aFramesPerSecond, int32_t aLoops)
    {
        // Every call uses the same placement and an 8 × 8 grid, and the effect moves 30 units per
        // second along x. These tests never draw, and the spawn succeeds without that texture file
        // being written.
        someEffects.Spawn({ 0.0f, 0.0f }, { 10.0f, 10.0f }, "none.dds", 8, 8, aFrameCount, aFramesPerSecond, aLoops, { 30.0f, 0.0f });
    }
}

TEST(FlipbookTest, FramesStepThroughTheGridAndEndAfterTheLastLoop)
{
    FlipbookEffects effects;
    // 64 frames fill the 8 × 8 grid exactly once, at 30 frames per second, for one loop.
    SpawnSheet(effects, 64, 30.0f, 1);
    for (int step = 0; step < 9; ++step)
        effects.Update(1.0f / 30.0f);
    const FlipbookInstance& instance = effects.GetInstances()[0];
    // Nine steps of 1/30 s reach frame 9, which sits in column 9 % 8 = 1 and row 9 / 8 = 1. That
    // is why both offsets are one cell, 1/8.
    EXPECT_EQ(instance.frame, 9);
    EXPECT_FLOAT_EQ(instance.sprite.myUVOffset.x, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(instance.sprite.myUVOffset.y, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(instance.sprite.myUVScale.x, 1.0f / 8.0f);
    EXPECT_NEAR(instance.sprite.myPosition.x, 9.0f, 1e-4f) << "30 units per second for 9 frames";

    // Half a second would be 15 frames, yet only one frame is taken.
    effects.Update(0.5f);
    EXPECT_EQ(effects.GetInstances()[0].frame, 10) << "one frame per update at most";

    // 53 more steps bring the frame to 63, the last of the 64.
    for (int step = 10; step < 63; ++step)
        effects.Update(1.0f / 30.0f);
    EXPECT_TRUE(effects.GetInstances()[0].alive);
    effects.Update(1.0f / 30.0f); // past the 64th frame
    ASSERT_EQ(effects.Count(), 1u) << "kept (and drawn) until the next update";
    EXPECT_FALSE(effects.GetInstances()[0].alive);
    effects.Update(1.0f / 30.0f);
    EXPECT_TRUE(effects.IsEmpty());

    // A 4-frame sheet with loops 0 wraps instead of ending. The 40 steps below would be ten loops.
    SpawnSheet(effects, 4, 30.0f, 0);
    for (int step = 0; step < 40; ++step)
        effects.Update(1.0f / 30.0f);
    EXPECT_EQ(effects.Count(), 1u) << "loops 0 plays forever";
}

TEST(FlipbookTest, ABadGridOrRateIsRefused)
{
    FlipbookEffects effects;
    // Each spawn below breaks one rule: zero columns, negative rows, or zero frames per second.
    // The refusal notice is printed to stdout, so stdout is captured around the spawns.
    testing::internal::CaptureStdout();
    effects.Spawn({ 0.0f, 0.0f }, { 1.0f, 1.0f }, "dust.dds", 0, 4, 16, 16.0f, 1, { 0.0f, 0.0f });
    effects.Spawn({ 0.0f, 0.0f }, { 1.0f, 1.0f }, "dust.dds", 4, -1, 16, 16.0f, 1, { 0.0f, 0.0f });
    effects.Spawn({ 0.0f, 0.0f }, { 1.0f, 1.0f }, "dust.dds", 4, 4, 16, 0.0f, 1, { 0.0f, 0.0f });
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(effects.IsEmpty());
    EXPECT_NE(trace.find("Flipbook refused: dust.dds"), std::string::npos);
}

namespace
{
    // RendererTest supplies the game root, the headless device and the back-buffer readback used
    // below.
    class FlipbookRenderTest : public VelaTest::RendererTest
    {
    protected:
        // A 2 x 2 sheet of 8 x 8 cells: red, green on the top row; blue, white below.
        void WriteSheet()
        {
            myGameRoot.Write("sheet.dds", Sheet16([](int aColumn, int aRow) -> std::array<uint8_t, 4> {
                const bool right = aColumn >= 8;
                const bool bottom = aRow >= 8;
                // Red is set in the top-left and bottom-right cells, green in the right column,
                // and blue in the bottom row. Together they give red and green on top, blue and
                // white below.
                const uint8_t red = (!bottom && !right) || (bottom && right) ? 255 : 0;
                return { red, uint8_t(right ? 255 : 0), uint8_t(bottom ? 255 : 0), 255 };
            }));
        }
    };
}

TEST_F(FlipbookRenderTest, TheCurrentFrameIsDrawnWhereTheEffectWasSpawned)
{
    WriteSheet();
    FlipbookEffects effects;
    // Loops 0 keeps the effect alive. It plays a 2 × 2 grid of 4 frames at 10 frames per second,
    // so one 0.1 s update moves it on by exactly one frame.
    effects.Spawn({ 100.0f, 90.0f }, { 40.0f, 40.0f }, "sheet.dds", 2, 2, 4, 10.0f, 0, { 0.0f, 0.0f });
    effects.Spawn({ 200.0f, 90.0f }, { 0.0f, 0.0f }, "sheet.dds", 2, 2, 4, 10.0f, 0, { 0.0f, 0.0f });
    effects.Update(0.1f); // frame 1: the top-right cell

    BeginFrame();
    effects.Render(*Graphics().GetSpriteDrawer());
    const auto pixels = ReadBackBuffer();
    // A PNG of the frame is written only when this variable is set, and no check depends on it.
    if (const char* directory = std::getenv("VELA_SCREENSHOT_DIR"))
    {
        std::vector<uint8_t> rgba(pixels.size());
        for (uint32_t row = 0; row < VelaTest::RENDER_HEIGHT; ++row)
            for (uint32_t column = 0; column < VelaTest::RENDER_WIDTH; ++column)
            {
                const VelaTest::Rgba pixel = PixelAt(pixels, column, row);
                for (int channel = 0; channel < 4; ++channel)
                    rgba[(size_t(row) * VelaTest::RENDER_WIDTH + column) * 4 + size_t(channel)] = uint8_t(pixel[size_t(channel)]);
            }
        VelaTest::WritePng(std::filesystem::path(directory) / "flipbook.png", rgba, VelaTest::RENDER_WIDTH, VelaTest::RENDER_HEIGHT);
    }

    // y up: the 40 x 40 effect centred on (100, 90) covers columns 80..119 and rows 70..109 from the top.
    const VelaTest::Rgba centre = PixelAt(pixels, 100, VelaTest::RENDER_HEIGHT - 90);
    // The centre expects green (0, 255, 0) from the top-right cell, with small margins for
    // filtering.
    EXPECT_LT(centre[0], 5);
    EXPECT_GT(centre[1], 250);
    EXPECT_LT(centre[2], 5);
    // A point near the quad's corner is still green, which shows the whole quad samples one cell
    // and not the whole sheet.
    EXPECT_GT(PixelAt(pixels, 84, VelaTest::RENDER_HEIGHT - 106)[1], 250);
    EXPECT_LT(PixelAt(pixels, 76, VelaTest::RENDER_HEIGHT - 90)[1], 5) << "nothing outside the effect";
    EXPECT_LT(PixelAt(pixels, 124, VelaTest::RENDER_HEIGHT - 90)[1], 5);
    // Size (0, 0): the sheet's 16 x 16 pixels around (200, 90).
    EXPECT_GT(PixelAt(pixels, 200, VelaTest::RENDER_HEIGHT - 90)[1], 250);
    // Ten pixels right of centre lies beyond the 8-pixel half width of a 16-pixel quad.
    EXPECT_LT(PixelAt(pixels, 210, VelaTest::RENDER_HEIGHT - 90)[1], 5);
}

namespace
{
    // One 16 x 16 frame: an opaque white disc of radius 6 on see-through black.
    std::string MakePuffSheet()
    {
        return Sheet16([](int aColumn, int aRow) -> std::array<uint8_t, 4> {
            // This is the distance of each pixel centre from the sheet centre (8, 8). All four
            // channels share the value, so every texel outside the disc is (0, 0, 0, 0).
            const uint8_t value = std::hypot(aColumn + 0.5f - 8.0f, aRow + 0.5f - 8.0f) <= 6.0f ? 255 : 0;
            return { value, value, value, value };
        });
    }

    // Pixel-sized and looking down z from aDistance in front of the sprites' plane: the same
    // sprite lands at another depth under another distance.
    Vela::Camera CameraAt(float aDistance)
    {
        Vela::Camera camera;
        // The projection is orthographic with one unit per pixel and a depth range from 1 to 100.
        // Both FRONT (10) and BACK (50) keep the sprites' plane inside that range.
        camera.SetOrthographicProjection(0.0f, float(VelaTest::RENDER_WIDTH), 0.0f, float(VelaTest::RENDER_HEIGHT), 1.0f, 100.0f);
        camera.SetTransform(Vela::Matrix4x4<float>::CreateTranslation({ 0.0f, 0.0f, -aDistance }));
        return camera;
    }
}

TEST_F(FlipbookRenderTest, APuffsSeeThroughCornersNeverHideAnotherPuff)
{
    myGameRoot.Write("puff.dds", MakePuffSheet());
    // The front puff's 64-pixel quad overlaps the back puff's disc with its two right corners.
    FlipbookEffects front;
    FlipbookEffects back;
    // The front quad spans x 108..171, and its disc radius is 6 / 16 × 64 = 24. The back disc's
    // radius is 6 / 16 × 120 = 45 around (180, 90), so it reaches the front quad's right corners:
    // for example, (171, 58) is about 33 from its centre.
    front.Spawn({ 140.0f, 90.0f }, { 64.0f, 64.0f }, "puff.dds", 1, 1, 1, 10.0f, 0, { 0.0f, 0.0f });
    back.Spawn({ 180.0f, 90.0f }, { 120.0f, 120.0f }, "puff.dds", 1, 1, 1, 10.0f, 0, { 0.0f, 0.0f });
    constexpr float FRONT = 10.0f;
    constexpr float BACK = 50.0f;

    // Drawn as the world pass draws: into the back buffer with its depth buffer.
    const auto draw = [&](std::vector<std::pair<const FlipbookEffects*, float>> someLayers) {
        BeginFrame();
        EXPECT_TRUE(Vela::GraphicsServices::SetBackBufferAsActiveTarget());
        for (const auto& [effects, distance] : someLayers)
        {
            // Push and Pop keep each layer's camera from carrying over into the next layer.
            States().Push();
            States().SetCamera(CameraAt(distance));
            effects->Render(*Graphics().GetSpriteDrawer());
            States().Pop();
        }
        return ReadBackBuffer();
    };
    // This is the reference image: what the back puff alone leaves in every pixel.
    const std::vector<uint8_t> backAlone = draw({ { &back, BACK } });
    ASSERT_GT(PixelAt(backAlone, 180, 90)[0], 250) << "the back puff is drawn";

    int cornerPixels = 0;
    // Drawing the front first tests that its clear texels write no depth that would reject the
    // back disc. Drawing the back first tests that those texels blend over it without changing it.
    for (const bool frontFirst : { true, false })
    {
        const std::vector<uint8_t> both =
            frontFirst ? draw({ { &front, FRONT }, { &back, BACK } }) : draw({ { &back, BACK }, { &front, FRONT } });
        // Inside the front quad (108..171 by 58..121 from the top) but clear of its disc (radius 24)
        // and its filtered rim.
        for (int row = 59; row <= 120; ++row)
            for (int column = 109; column <= 170; ++column)
            {
                // Radius 28 is the disc's 24 plus a 4-pixel margin for the filtered rim.
                if (std::hypot(column + 0.5f - 140.0f, row + 0.5f - 90.0f) < 28.0f)
                    continue;
                ++cornerPixels;
                const VelaTest::Rgba expected = PixelAt(backAlone, uint32_t(column), uint32_t(row));
                const VelaTest::Rgba actual = PixelAt(both, uint32_t(column), uint32_t(row));
                // Only RGB is compared, within 2 levels of the back-only image.
                for (size_t channel = 0; channel < 3; ++channel)
                    ASSERT_NEAR(actual[channel], expected[channel], 2)
                        << (frontFirst ? "front first" : "back first") << " at " << column << ", " << row;
            }
    }
    // A nonzero count shows the corner region really was checked, rather than every pixel being
    // skipped.
    EXPECT_GT(cornerPixels, 0);
}
