// Menu widgets against hand-computed canvas positions: window-to-canvas mapping, hit edges, hidden
// and callback-less buttons, slider drags, steps and refresh, and registry key handling.
#include "Support/GameTestSupport.h"

#include "Screens/UIElementRegistry.h"
#include "Sound/SoundManager.h"

#include "mire/core/WindowsWindow.h"
#include "Platform/window/NativeWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // Fixture: one headless engine and game root shared by the whole suite, a fresh
    // UIElementRegistry for each test, and the window reset to 800 x 450 before each test.
    class WidgetTest : public ::testing::Test
    {
    protected:
        // The engine starts once on the temporary root's path. Every test shares it, so a test
        // that changes window state must put it back before it ends.
        static void SetUpTestSuite()
        {
            ourGameRoot = std::make_unique<VelaTest::TempDirectory>();
            ourEngine = std::make_unique<VelaTest::HeadlessGameEngine>(ourGameRoot->Path());
        }
        static void TearDownTestSuite()
        {
            // The engine is released before the directory it was started on, the reverse of the
            // order in which they were built.
            ourEngine.reset();
            ourGameRoot.reset();
        }

        void SetUp() override
        {
            // If the engine failed to start in SetUpTestSuite, each test stops here instead of
            // reaching a window that does not exist.
            ASSERT_TRUE(ourEngine->IsStarted());
            // The half-scale, y-flipped mapping in WindowPoint holds only for this size. Resetting
            // it keeps one test's resize out of the next test.
            SetWindowSize(800, 450);
        }

        static Vela::Platform::WindowHandle Window() { return Vela::Engine::GetInstance()->myWindow->GetHandle(); }

        // The window's client area, which the mouse is measured in.
        static void SetWindowSize(int aWidth, int aHeight)
        {
            // Cleared first because a minimised window has no client area, and every mouse point
            // would then miss, as the hidden-button test shows.
            Window()->minimized = false;
            SDL_SetWindowSize(Window()->sdlWindow, aWidth, aHeight);
        }

        // A 100 x 100 button centred on the canvas: it spans 750..850 by 400..500.
        UIButton& AddCentreButton(const char* aKey, std::function<void()> aCallback)
        {
            // The position is the button's centre and the size is passed explicitly. The hit box
            // is therefore 800 ± 50 by 450 ± 50, whatever the sprite holds.
            myRegistry.AddButton(aKey, { 800.0f, 450.0f }, "sprites/UI/missing.png", std::move(aCallback), { 100.0f, 100.0f }, { 1.0f, 1.0f });
            return myRegistry.GetButton(aKey);
        }

        // A 600 x 100 bar centred on the canvas (500..1100 by 400..500) whose fill starts at
        // x = 800 - 240 = 560 and is 200 wide at value 1.
        UISlider& AddCentreSlider(std::vector<float>& someValues)
        {
            myRegistry.AddSlider("slider", { 800.0f, 450.0f }, "sprites/UI/missing_bar.png", "sprites/UI/missing_fill.png",
                                 UISliderKind_Master, [&someValues](float aValue) { someValues.push_back(aValue); },
                                 { 600.0f, 100.0f }, { 1.0f, 1.0f });
            UISlider& slider = myRegistry.GetSlider("slider");
            // The fill is sized by hand, so a click at canvas x maps to (x - 560) / 200. For
            // example, 660 gives 0.5.
            slider.myFill.myInstance.mySize = { 200.0f, 20.0f };
            return slider;
        }

        static std::unique_ptr<VelaTest::TempDirectory> ourGameRoot;
        static std::unique_ptr<VelaTest::HeadlessGameEngine> ourEngine;
        // gtest builds a new fixture for each test, so widgets added in one test never appear in
        // another.
        UIElementRegistry myRegistry;
    };

    std::unique_ptr<VelaTest::TempDirectory> WidgetTest::ourGameRoot;
    std::unique_ptr<VelaTest::HeadlessGameEngine> WidgetTest::ourEngine;

    // Window pixels of a canvas point for the 800 x 450 window (half scale, y flipped).
    Vela::Vector2<float> WindowPoint(float aCanvasX, float aCanvasY)
    {
        // The canvas is 1600 x 900. Canvas (800, 450) gives window (400, 225), and canvas (0, 0)
        // gives window (0, 450), which matches the corner check below.
        return { aCanvasX / 2.0f, (900.0f - aCanvasY) / 2.0f };
    }
}

TEST_F(WidgetTest, WindowPositionsMapOntoTheCanvasAndButtonEdgesMiss)
{
    const Vela::Vector2<float> centre = MapWindowToCanvas({ 400.0f, 225.0f });
    EXPECT_FLOAT_EQ(centre.x, 800.0f);
    EXPECT_FLOAT_EQ(centre.y, 450.0f);
    const Vela::Vector2<float> corner = MapWindowToCanvas({ 0.0f, 450.0f });
    EXPECT_FLOAT_EQ(corner.x, 0.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.0f);

    int clicks = 0;
    UIButton& button = AddCentreButton("centre", [&clicks] { ++clicks; });
    // GetHovered and OnClick take window pixels and do the canvas mapping themselves.
    EXPECT_EQ(myRegistry.GetHovered({ 400.0f, 225.0f }), &button);
    myRegistry.OnClick({ 400.0f, 225.0f });
    EXPECT_EQ(clicks, 1);

    // Each point lies exactly on a border; for example, canvas x 750 is window x 375. Borders are
    // exclusive, so none of these points hovers or clicks.
    for (const Vela::Vector2<float> edge : { WindowPoint(750.0f, 450.0f), WindowPoint(850.0f, 450.0f), WindowPoint(800.0f, 400.0f),
                                             WindowPoint(800.0f, 500.0f) })
    {
        EXPECT_EQ(myRegistry.GetHovered(edge), nullptr) << edge.x << ", " << edge.y;
        myRegistry.OnClick(edge);
    }
    EXPECT_EQ(clicks, 1);
    // One unit inside both the left and the bottom edge is already a hit, so only the border line
    // itself is excluded.
    EXPECT_EQ(myRegistry.GetHovered(WindowPoint(751.0f, 401.0f)), &button);
}

TEST_F(WidgetTest, HiddenButtonsButtonsWithoutCallbackAndAMinimisedWindowIgnoreTheMouse)
{
    int clicks = 0;
    UIButton& hidden = AddCentreButton("hidden", [&clicks] { ++clicks; });
    hidden.myInstance.myIsHidden = true;
    EXPECT_EQ(myRegistry.GetHovered({ 400.0f, 225.0f }), nullptr);
    EXPECT_FALSE(myRegistry.OnClick({ 400.0f, 225.0f }));
    EXPECT_EQ(clicks, 0);

    // Alone on its own spot (300, 450): never hovered, and its click runs nothing.
    myRegistry.AddButton("silent", { 300.0f, 450.0f }, "sprites/UI/missing.png", nullptr, { 100.0f, 100.0f }, { 1.0f, 1.0f });
    // A button whose callback is null never counts as hovered, even with the cursor at its centre.
    EXPECT_EQ(myRegistry.GetHovered(WindowPoint(300.0f, 450.0f)), nullptr);
    myRegistry.OnClick(WindowPoint(300.0f, 450.0f));
    EXPECT_EQ(clicks, 0);

    // A minimised window has no client area.
    hidden.myInstance.myIsHidden = false;
    // Unhidden first, so being minimised is the only thing that can keep the mouse from reaching
    // the button.
    Window()->minimized = true;
    EXPECT_EQ(myRegistry.GetHovered({ 0.0f, 0.0f }), nullptr);
    myRegistry.OnClick({ 0.0f, 0.0f });
    EXPECT_EQ(clicks, 0);
    // Restored here because the window belongs to the engine shared by every later test.
    Window()->minimized = false;
}

TEST_F(WidgetTest, SliderDragsClampAndCallBackOncePerChange)
{
    std::vector<float> values;
    UISlider& slider = AddCentreSlider(values);
    // 800 - 240 = 560.
    EXPECT_FLOAT_EQ(slider.myFill.myInstance.myPosition.x, 560.0f);

    // These calls trace the clamp. 1090 gives (1090 - 560) / 200 = 2.65, which clamps to 1. 510
    // gives -0.25, which clamps to 0. Canvas y 520 lies outside the bar's 400..500.
    myRegistry.OnClick(WindowPoint(660.0f, 450.0f)); // (660 - 560) / 200
    myRegistry.OnClick(WindowPoint(1090.0f, 450.0f)); // past the fill's end
    myRegistry.OnClick(WindowPoint(1095.0f, 450.0f)); // still 1: no call
    myRegistry.OnClick(WindowPoint(510.0f, 450.0f)); // left of the fill's start
    myRegistry.OnClick(WindowPoint(660.0f, 520.0f)); // above the bar: ignored
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 1.0f);
    EXPECT_FLOAT_EQ(values[2], 0.0f);
    // The fill's horizontal scale follows the value, so at value 0 it is 0.
    EXPECT_FLOAT_EQ(slider.myFill.myInstance.myScale.x, 0.0f);

    slider.myInstance.myIsHidden = true;
    myRegistry.OnClick(WindowPoint(660.0f, 450.0f));
    EXPECT_EQ(values.size(), 3u);

    // A fill without width has no position to take.
    slider.myInstance.myIsHidden = false;
    // The value stays at the 0 left by the last drag, and no callback runs.
    slider.myFill.myInstance.mySize.x = 0.0f;
    myRegistry.OnClick(WindowPoint(660.0f, 450.0f));
    EXPECT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(slider.myValue, 0.0f);
}

TEST_F(WidgetTest, SliderStepsClampAndRefreshFollowsTheVolumeButKeepsTheValue)
{
    std::vector<float> values;
    UISlider& slider = AddCentreSlider(values);
    slider.SetValue(0.95f);
    // From 0.95, a step of 0.1 goes past 1 and is clamped. The test expects exactly two callbacks,
    // the last of them 1.0.
    slider.Step(0.1f);
    slider.Step(0.1f);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FLOAT_EQ(values[1], 1.0f);

    // SoundManager is a process-wide singleton, so the previous master volume is put back before
    // the checks.
    SoundManager& sound = SoundManager::GetInstance();
    const float previous = sound.GetMasterVolume();
    sound.SetMasterVolume(0.25f);
    slider.myFullScale = { 0.7f, 0.7f };
    myRegistry.RefreshSliders();
    sound.SetMasterVolume(previous);
    // RefreshSliders draws the fill from the current master volume times myFullScale: 0.25 * 0.7 =
    // 0.175. myValue keeps the 1 set by the steps.
    EXPECT_FLOAT_EQ(slider.myFill.myInstance.myScale.x, 0.25f * 0.7f);
    EXPECT_FLOAT_EQ(slider.myValue, 1.0f);
}

TEST_F(WidgetTest, RegistryKeepsTheFirstWidgetOfAKeyAndRefusesUnknownKeys)
{
    int first = 0;
    AddCentreButton("twice", [&first] { ++first; });
    // A second add under an existing key leaves the first button in place, so its x stays 800
    // rather than 0.
    myRegistry.AddButtonScaled("twice", { 0.0f, 0.0f }, "sprites/UI/missing.png", nullptr);
    EXPECT_FLOAT_EQ(myRegistry.GetButton("twice").myInstance.myPosition.x, 800.0f);
    try
    {
        myRegistry.GetSlider("twice");
        FAIL() << "no slider of that key";
    }
    catch (const std::out_of_range& error)
    {
        // A key held by a button is not a slider key, so the lookup throws std::out_of_range. The
        // exact text pinned here is the standard library's own message for unordered_map::at.
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
}
