// The menu screens inside a running game: title book and its pages, pause menu, options, logo,
// opening video and ending, driven by window-system input with a fixed frame step.
#include "MenuTestGame.h"

#include "Support/GameTestSupport.h"

#include "Camera/CameraController.h"
#include "Levels/LevelLoader.h"
#include "Menus/EndingState.h"
#include "Menus/InGameMenuState.h"
#include "Menus/MainMenuState.h"
#include "Screens/LogoState.h"
#include "Screens/OpeningState.h"
#include "Sound/SoundManager.h"

#include "mire/core/WindowsWindow.h"
#include "mire/stringRegistry/StringRegistry.h"
#include "mire/texture/Texture.h"
#include "mire/video/VideoStream.h"
#include "Platform/waveout/WaveOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using MenuTest::MenuGame;

namespace
{
    // Expected contents of the state stack, compared whole with StackIds, so an extra or missing
    // state fails the check as surely as a wrong one.
    const std::vector<int> MAIN_MENU{ int(StateId::MainMenu) };
    const std::vector<int> PLAYING{ int(StateId::Game) };
    const std::vector<int> PAUSED{ int(StateId::Game), int(StateId::InGameMenu) };
    const std::vector<int> LEVEL_STARTING{ int(StateId::Game), int(StateId::Transition) };

    // Asset paths that the tests write as silent WAVs before the game loads, then look for by
    // suffix in the sound manager's slots.
    constexpr const char* MAIN_INTRO = "Audio/Music/Wispvale - Main Theme (w_ intro).wav";
    constexpr const char* MAIN_LOOP = "Audio/Music/Wispvale - Main Theme (loop).wav";
    constexpr const char* PLAYER_JOG = "Audio/Sfx/Player/Vevo_Jog_Plain_Loop.wav";
    constexpr const char* BOOK_OPEN = "Audio/Sfx/Ui/Book_UI/Book_open.wav";

    // Checks the size first so that the offset given to compare cannot go below zero. For example,
    // "a/b.wav" against "b.wav" compares from offset 2. An empty anEnd always matches.
    bool EndsWith(const std::string& aText, const std::string& anEnd)
    {
        return aText.size() >= anEnd.size() && aText.compare(aText.size() - anEnd.size(), anEnd.size(), anEnd) == 0;
    }
}

TEST(MenuScreensTest, TitleBookSelectionAndLevelSelectWaitingForTheLoader)
{
    // Holds the background level worker until Release, so the loader stays not ready through the
    // first half of the test.
    VelaTest::LevelWorkerGate gate;
    MenuGame game;
    ASSERT_TRUE(game.IsStarted());
    game.ShowMainMenu();
    MainMenuState& menu = game.Screen<MainMenuState>(StateId::MainMenu);

    // The selection starts on the first button, and one DOWN reaches index 1, the level select.
    game.Press(SDLK_DOWN);
    EXPECT_EQ(menu.GetSelection(), 1);
    game.Press(SDLK_e);
    EXPECT_EQ(menu.GetOpenPanel(), &menu.GetLevelSelectPanel());
    EXPECT_EQ(menu.GetSelection(), MainMenuState::SELECTION_FIRST_LEVEL);
    game.Press(SDLK_DOWN);
    // The highlight checks tie selection SELECTION_FIRST_LEVEL + 4 to the button named level_4:
    // its highlight's red is 1 while level_0's is 0.
    EXPECT_EQ(menu.GetSelection(), MainMenuState::SELECTION_FIRST_LEVEL + 4) << "the level buttons run bottom to top";
    UIElementRegistry& levels = menu.GetLevelSelectPanel().GetElements();
    const Vela::Vector4<float> highlight = levels.GetButton("level_4").myHighlightColor;
    EXPECT_FLOAT_EQ(highlight.x, 1.0f);
    EXPECT_FLOAT_EQ(highlight.y, 0.5f);
    EXPECT_FLOAT_EQ(levels.GetButton("level_0").myHighlightColor.x, 0.0f);
    // Screenshot returns the written file's path, so an empty path means no image was saved.
    EXPECT_FALSE(game.Screenshot("main_menu_level_select").empty());

    ASSERT_FALSE(game.TheGame().GetLevelLoader().IsReady());
    // Both E on the highlighted level_4 and the click on level_1 happen while the worker is held.
    // The single stack check that follows covers both.
    game.Press(SDLK_e);
    game.ClickCanvas(1239.0f, 317.0f); // "level_1"
    EXPECT_EQ(game.StackIds(), MAIN_MENU) << "later levels wait for the background loading";

    // Releasing the gate and waiting for readiness makes the same click succeed. It leaves the
    // game with the fade over it and level_1 as the current level.
    gate.Release();
    game.TheGame().GetLevelLoader().WaitUntilReady();
    game.ClickCanvas(1239.0f, 317.0f);
    EXPECT_EQ(game.StackIds(), LEVEL_STARTING);
    EXPECT_EQ(game.TheGame().GetLevelLoader().GetCurrentLevelKey(), Vela::StringRegistry::RegisterOrGetString("level_1"));
}

TEST(MenuScreensTest, TitleBookOptionsCreditsAndBack)
{
    MenuGame game;
    ASSERT_TRUE(game.IsStarted());
    game.ShowMainMenu();
    MainMenuState& menu = game.Screen<MainMenuState>(StateId::MainMenu);
    // SoundManager is one shared instance across tests, so its master volume is set to a known 1.0
    // here and set back at the end.
    SoundManager& sound = SoundManager::GetInstance();
    sound.SetMasterVolume(1.0f);

    game.ClickCanvas(505.0f, 445.0f); // "options"
    ASSERT_EQ(menu.GetOpenPanel(), &menu.GetOptionsPanel());
    // Two LEFT steps take the master volume from 1.0 to 0.8, so each step is 0.1.
    game.Press(SDLK_LEFT);
    game.Press(SDLK_LEFT);
    EXPECT_NEAR(sound.GetMasterVolume(), 0.8f, 1e-5f);
    game.Press(SDLK_UP); // row 3: the fullscreen toggle
    const float before = sound.GetMasterVolume();
    game.Press(SDLK_RIGHT);
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), before) << "no slider on the toggle's row";
    EXPECT_FALSE(game.Screenshot("main_menu_options").empty());

    // A click the left page takes ("options" again) is not also given to the open page beneath it.
    int probeClicks = 0;
    // The probe sits exactly under the left page's "options" button, at the same canvas point, and
    // adds one to a counter when clicked.
    menu.GetOptionsPanel().GetElements().AddButton("probe", { 505.0f, 445.0f }, "sprites/UI/missing.png",
                                                   [&probeClicks] { ++probeClicks; }, { 100.0f, 100.0f }, { 1.0f, 1.0f });
    game.ClickCanvas(505.0f, 445.0f);
    EXPECT_EQ(probeClicks, 0);
    UIButton& leftOptions = game.Stack().GetState(StateId::MainMenu)->GetRegistry().GetButton("options");
    // Hiding the left button for one click lets the same point fall through to the probe. The
    // button is shown again at once, and the probe is hidden afterwards so later clicks do not hit
    // it.
    leftOptions.SetHidden(true);
    game.ClickCanvas(505.0f, 445.0f);
    leftOptions.SetHidden(false);
    EXPECT_EQ(probeClicks, 1) << "untaken, the click reaches the page";
    menu.GetOptionsPanel().GetElements().GetButton("probe").SetHidden(true);

    // Escape acts as Back on an open panel and closes it without leaving the title book.
    game.Press(SDLK_ESCAPE); // Back
    EXPECT_EQ(menu.GetOpenPanel(), nullptr);
    EXPECT_EQ(game.StackIds(), MAIN_MENU);

    // While credits are open the left page's "play" button is hidden, and Back shows it again.
    game.ClickCanvas(500.0f, 305.0f); // "credits"
    ASSERT_EQ(menu.GetOpenPanel(), &menu.GetCreditsPanel());
    EXPECT_TRUE(game.Stack().GetState(StateId::MainMenu)->GetRegistry().GetButton("play").myInstance.myIsHidden);
    EXPECT_FALSE(game.Screenshot("main_menu_credits").empty());
    game.ClickCanvas(1100.0f, 305.0f); // "Back"
    EXPECT_EQ(menu.GetOpenPanel(), nullptr);
    EXPECT_FALSE(game.Stack().GetState(StateId::MainMenu)->GetRegistry().GetButton("play").myInstance.myIsHidden);
    sound.SetMasterVolume(1.0f);

    // The stand-alone options screen leaves with CloseMenu only.
    game.Stack().Push(StateId::Options);
    game.Frame();
    EXPECT_FALSE(game.Screenshot("options_screen").empty());
    game.Press(SDLK_RETURN);
    EXPECT_EQ(game.Stack().TopId(), int(StateId::Options));
    game.Press(SDLK_ESCAPE);
    EXPECT_EQ(game.StackIds(), MAIN_MENU);
}

TEST(MenuScreensTest, PauseMenuResumeOptionsFullscreenAndReturnToTheTitle)
{
    // Silent files for the title music and the jog loop, so the sounds this test starts have files
    // to play and paths to check.
    MenuGame game([](const std::filesystem::path& aRoot) {
        for (const char* file : { MAIN_INTRO, MAIN_LOOP, PLAYER_JOG })
            MenuTest::WriteSilentWav(aRoot, file);
    });
    ASSERT_TRUE(game.IsStarted());
    SoundManager& sound = SoundManager::GetInstance();
    sound.SetMasterVolume(1.0f);
    // Screen only looks the state up by id, so this reference is taken before the pause menu is
    // ever pushed.
    InGameMenuState& pause = game.Screen<InGameMenuState>(StateId::InGameMenu);
    game.StartFirstLevel();

    // The first Escape pushes the pause menu over the game.
    game.Press(SDLK_ESCAPE);
    EXPECT_EQ(game.StackIds(), PAUSED);
    EXPECT_FALSE(game.Screenshot("pause_menu").empty());
    game.Press(SDLK_ESCAPE);
    EXPECT_EQ(game.StackIds(), PAUSED) << "Escape raises Pause first, which the menu consumes";
    const CameraController& camera = *game.TheGame().GetContext().cameraController;
    EXPECT_TRUE(camera.IsHeld()) << "the camera keeps still behind the menu";
    game.Press(SDLK_e); // "resume"
    EXPECT_EQ(game.StackIds(), PLAYING);
    EXPECT_FALSE(camera.IsHeld()) << "resume lets the camera go";

    // Options: a click on the toggle right after the page change is locked out.
    game.Press(SDLK_ESCAPE);
    // The click on the toggle comes right after the page change, so neither the global flag nor
    // the window may change. Both are checked because a toggle changes both.
    game.ClickCanvas(800.0f, 350.0f); // "options"
    ASSERT_TRUE(pause.IsOptionsPage());
    game.ClickCanvas(820.0f, 300.0f); // "FullscreenToggle" within 0.1 s
    EXPECT_FALSE(GameGlobals::isFullscreen);
    EXPECT_FALSE(Vela::Engine::GetInstance()->myWindow->IsFullscreen());

    // A acts as LEFT on the master row: 1.0 becomes 0.9.
    game.Press(SDLK_a); // master volume, row 0
    EXPECT_NEAR(sound.GetMasterVolume(), 0.9f, 1e-5f);
    game.Frame();
    // The title book's slider is fetched while it is not on screen. Its fill's x scale is the
    // volume itself, 0.9.
    const UISlider& titleMaster = game.Screen<MainMenuState>(StateId::MainMenu).GetOptionsPanel().GetElements().GetSlider("main");
    game.ShowMainMenu();
    EXPECT_NEAR(titleMaster.myFill.myInstance.myScale.x, 0.9f, 1e-5f) << "the title book's slider follows the next frame";
    game.StartFirstLevel();
    game.Press(SDLK_ESCAPE);
    pause.OnOptionsPressed();
    game.Frame();
    // The pause menu draws its sliders at a widget scale of 0.7, so 0.9 volume gives a fill scale
    // of 0.9 × 0.7 = 0.63.
    EXPECT_NEAR(pause.GetRegistry().GetSlider("master").myFill.myInstance.myScale.x, 0.9f * 0.7f, 1e-5f);

    // Ten frames of 1/60 s, about 0.17 s, outlast the 0.1 s lock after the page change.
    for (int frame = 0; frame < 10; ++frame)
        game.Frame();
    game.MoveMouse(10, 10); // away from every button, so the keyboard selection counts
    // Three DOWNs from row 0 reach row 3, the toggle, below master, music and effects.
    for (int row = 0; row < 3; ++row)
        game.Press(SDLK_DOWN);
    game.Press(SDLK_e);
    EXPECT_TRUE(GameGlobals::isFullscreen);
    EXPECT_TRUE(Vela::Engine::GetInstance()->myWindow->IsFullscreen());
    EXPECT_FALSE(pause.GetToggleFilled().myInstance.myIsHidden);
    EXPECT_FALSE(game.Screenshot("pause_menu_options").empty());
    // A second E turns fullscreen off again and hides the filled sprite.
    game.Press(SDLK_e);
    EXPECT_FALSE(Vela::Engine::GetInstance()->myWindow->IsFullscreen());
    EXPECT_TRUE(pause.GetToggleFilled().myInstance.myIsHidden);

    // Back to the main page, then "main" with a level loop still sounding.
    game.Press(SDLK_DOWN); // row 4: "back"
    game.Press(SDLK_e);
    ASSERT_FALSE(pause.IsOptionsPage());
    // Another ten frames so the lock after going back to the main page has passed before the next
    // key.
    for (int frame = 0; frame < 10; ++frame)
        game.Frame();
    // A looping effect started by name, whose file is the silent jog WAV, stands for a level loop
    // still playing at the moment of leaving.
    SoundHandle jog = sound.PlayLoopingSfx("Player_Jog");
    ASSERT_TRUE(jog.IsPlaying());
    game.Press(SDLK_DOWN); // "main"
    game.Press(SDLK_e);
    EXPECT_EQ(game.StackIds(), MAIN_MENU);
    EXPECT_FALSE(jog.IsActive()) << "the level's loops stop with the return to the title";
    // The title music plays: its intro, or the loop the intro has chained into.
    ASSERT_TRUE(sound.GetMusic().IsPlaying());
    // The slot's path can be null, so it is turned into an empty string before the suffix check.
    const std::string music = sound.GetMusic().GetSlot()->path ? sound.GetMusic().GetSlot()->path : "";
    EXPECT_TRUE(EndsWith(music, MAIN_INTRO) || EndsWith(music, MAIN_LOOP)) << music;
    // Every active looping slot must be title music. The intro may already have chained into the
    // loop, so either path passes.
    for (const SoundSlot& slot : sound.GetLoopingPool())
    {
        if (slot.active)
        {
            EXPECT_TRUE(EndsWith(slot.path, MAIN_INTRO) || EndsWith(slot.path, MAIN_LOOP)) << slot.path;
        }
    }
    // Volume set back to 1.0 for the tests that share the sound manager.
    sound.SetMasterVolume(1.0f);
}

namespace
{
    // Steps one slider row left and right, checking every frame that no fill of aSliders runs past
    // its bar: the 480-pixel sound-bar art times the menu's widget scale.
    void StepRowWatchingTheFills(MenuGame& aGame, UIElementRegistry& aSliders, float aBarLength)
    {
        // Runs after every frame of each press, not just at the end, so an overshoot halfway
        // through a step is caught.
        const auto check = [&] {
            for (const auto& [key, slider] : aSliders.GetSliders())
            {
                const Vela::SpriteInstance& fill = slider->myFill.myInstance;
                // The drawn width of a fill is its size times its scale. For the pause menu the
                // limit is 480 × 0.7 = 336 pixels.
                EXPECT_LE(fill.mySize.x * fill.myScale.x, aBarLength + 1e-3f) << key.GetString();
            }
        };
        // LEFT then RIGHT leaves the volume where it started. At 1.0 the RIGHT step must not
        // stretch the fill past its bar.
        aGame.Press(SDLK_LEFT, check);
        aGame.Press(SDLK_RIGHT, check);
    }
}

TEST(MenuScreensTest, SliderFillsStayWithinTheirBarsAtEveryFrameInBothMenus)
{
    SoundManager& sound = SoundManager::GetInstance();
    // Pointers to the three setters, so all three volumes start at 1.0 and are set back the same
    // way at the end.
    for (const auto set : { &SoundManager::SetMasterVolume, &SoundManager::SetMusicVolume, &SoundManager::SetEffectsVolume })
        (sound.*set)(1.0f);
    MenuGame game;
    ASSERT_TRUE(game.IsStarted());
    constexpr float SOUND_BAR_WIDTH = 480.0f;

    game.StartFirstLevel();
    game.Press(SDLK_ESCAPE);
    InGameMenuState& pause = game.Screen<InGameMenuState>(StateId::InGameMenu);
    pause.OnOptionsPressed();
    game.MoveMouse(10, 10);
    // Rows 0 to 2 are the three sliders. Each row is stepped and watched, then DOWN moves to the
    // next.
    for (int row = 0; row < 3; ++row)
    {
        StepRowWatchingTheFills(game, pause.GetRegistry(), SOUND_BAR_WIDTH * 0.7f);
        game.Press(SDLK_DOWN);
    }
    game.Press(SDLK_UP); // back on "sfx", at 1.0 again
    // 1.0 becomes 0.9, so the fill is 0.9 × 480 × 0.7 = 302.4 pixels wide.
    game.Press(SDLK_LEFT);
    const Vela::SpriteInstance& sfx = pause.GetRegistry().GetSlider("sfx").myFill.myInstance;
    EXPECT_NEAR(sfx.mySize.x * sfx.myScale.x, 0.9f * SOUND_BAR_WIDTH * 0.7f, 1e-2f) << "nine tenths of the bar";
    EXPECT_FALSE(game.Screenshot("pause_menu_sliders").empty());

    game.ShowMainMenu();
    game.ClickCanvas(505.0f, 445.0f); // "options"
    MainMenuState& menu = game.Screen<MainMenuState>(StateId::MainMenu);
    ASSERT_EQ(menu.GetOpenPanel(), &menu.GetOptionsPanel());
    // The title book has a widget scale of 1, so here the limit is the full 480 pixels.
    for (int row = 0; row < 3; ++row)
    {
        StepRowWatchingTheFills(game, menu.GetOptionsPanel().GetElements(), SOUND_BAR_WIDTH);
        game.Press(SDLK_DOWN);
    }
    // All three volumes go back to 1.0, since the sfx step above left effects at 0.9.
    for (const auto set : { &SoundManager::SetMasterVolume, &SoundManager::SetMusicVolume, &SoundManager::SetEffectsVolume })
        (sound.*set)(1.0f);
}

TEST(MenuScreensTest, LogoWaitsForTheFadeThenTakesSixteenSeconds)
{
    MenuGame game;
    ASSERT_TRUE(game.IsStarted());
    LogoState& logo = game.Screen<LogoState>(StateId::Logo);
    // At start-up the logo sits under the opening fade.
    const std::vector<int> logoUnderFade{ int(StateId::Logo), int(StateId::Transition) };
    ASSERT_EQ(game.StackIds(), logoUnderFade);
    // At most 600 updates (10 s) to let the fade finish and leave the logo alone on the stack.
    for (int frame = 0; frame < 600 && game.StackIds() != std::vector<int>{ int(StateId::Logo) }; ++frame)
        game.Update();
    ASSERT_EQ(game.Stack().TopId(), int(StateId::Logo));
    EXPECT_EQ(logo.GetPhase(), 0);
    EXPECT_FLOAT_EQ(logo.GetCurrentLogo().myInstance.myColor.a, 0.0f) << "not advanced under the fade";

    // 4 + 2 s, then 3 + 2 s twice: 960 frames of 1/60 s.
    int frames = 0;
    // The cap of 2000 updates keeps a stuck logo from looping forever. The count is compared with
    // 960 give or take three frames.
    for (; frames < 2000 && game.Stack().TopId() == int(StateId::Logo); ++frames)
    {
        game.Update();
        // Frame 180 is 3 s into the first logo's 4 s.
        if (frames == 180)
        {
            EXPECT_FALSE(game.Screenshot("logo").empty());
        }
    }
    EXPECT_EQ(game.StackIds(), MAIN_MENU);
    EXPECT_NEAR(frames, 960, 3);
}

TEST(MenuScreensTest, SkipLeavesTheLogoInEveryPhaseAndAMissingVideoStartsTheLevelAtOnce)
{
    MenuGame game;
    ASSERT_TRUE(game.IsStarted());
    LogoState& logo = game.Screen<LogoState>(StateId::Logo);
    for (int phase = 0; phase <= LogoState::LAST_PHASE; ++phase)
    {
        // Each phase starts from a stack holding only the logo, with no fade over it, so the
        // updates advance it.
        game.Stack().Clear();
        game.Stack().Push(StateId::Logo);
        // Updates run until the wanted phase is reached, at most 600 of them, and then Return
        // skips from that phase.
        for (int frame = 0; frame < 600 && logo.GetPhase() < phase; ++frame)
            game.Update();
        ASSERT_EQ(logo.GetPhase(), phase);
        game.Press(SDLK_RETURN);
        EXPECT_EQ(game.StackIds(), MAIN_MENU) << "phase " << phase;
    }

    // The title book's selection starts on "play", and with no video file it goes straight to the
    // level under its fade.
    game.Press(SDLK_e); // "play", with no opening video in the assets
    EXPECT_EQ(game.StackIds(), LEVEL_STARTING);
}

TEST(MenuScreensTest, OpeningVideoPlaysWithItsSoundThenStartsTheFirstLevel)
{
    // Atomic because the capture callback adds to the counter while the test reads it afterwards.
    std::atomic<size_t> capturedBytes = 0;
    Vela::Platform::WaveOutDevice::SetCaptureForTesting([&capturedBytes](const unsigned char*, size_t aBytes) { capturedBytes += aBytes; });
    {
        MenuGame game([](const std::filesystem::path& aRoot) {
            std::filesystem::create_directories(aRoot / "Video");
            // Encodes a half-second 64×48 test picture with a 440 Hz tone into the path the
            // opening screen loads.
            const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=30:duration=0.5"
                                        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.5 -c:a aac -c:v libx264 -pix_fmt yuv420p -shortest '" +
                                        (aRoot / "Video/OpeningCutscene.mp4").string() + "'";
            // An ASSERT inside this lambda returns only from the lambda, but it still fails the
            // test.
            ASSERT_EQ(std::system(command.c_str()), 0);
        });
        ASSERT_TRUE(game.IsStarted());
        game.ShowMainMenu();
        game.Press(SDLK_e); // "play"
        ASSERT_EQ(game.Stack().TopId(), int(StateId::Opening));
        const Vela::VideoPlayer* player = game.Screen<OpeningState>(StateId::Opening).GetVideoPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetVideoWidth(), 64u);
        ASSERT_NE(player->GetStream(), nullptr);
        EXPECT_TRUE(player->GetStream()->HasAudio());
        EXPECT_FALSE(game.Screenshot("opening").empty());
        // At most 120 frames (2 s) for a 0.5 s video to finish and hand over to the level.
        for (int frame = 0; frame < 120 && game.Stack().TopId() == int(StateId::Opening); ++frame)
            game.Frame();
        EXPECT_EQ(game.StackIds(), LEVEL_STARTING);
        EXPECT_EQ(game.TheGame().GetLevelLoader().GetCurrentLevelKey(), Vela::StringRegistry::RegisterOrGetString("level_0"));
        // Once the opening is over, its video player has been released.
        EXPECT_EQ(game.Screen<OpeningState>(StateId::Opening).GetVideoPlayer(), nullptr);
    }
    Vela::Platform::WaveOutDevice::SetCaptureForTesting(nullptr);
    EXPECT_GT(capturedBytes.load(), 0u) << "the video's sound was played";
}

TEST(MenuScreensTest, EscapeDuringALevelsRevealDoesNothingWhicheverRouteStartedIt)
{
    MenuGame game([](const std::filesystem::path& aRoot) {
        std::filesystem::create_directories(aRoot / "Video");
        // A 3-second video with no sound track, long enough that the first route has to skip it
        // with Return.
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=30:duration=3"
                                    " -an -c:v libx264 -pix_fmt yuv420p '" + (aRoot / "Video/OpeningCutscene.mp4").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    });
    ASSERT_TRUE(game.IsStarted());
    // While the level fades in the player is locked and the fade is on top: Pause reaches no screen.
    const auto escapeDuringTheReveal = [&game](const char* aRoute) {
        ASSERT_EQ(game.StackIds(), LEVEL_STARTING) << aRoute;
        game.Press(SDLK_ESCAPE);
        EXPECT_EQ(game.StackIds(), LEVEL_STARTING) << aRoute;
        // Frames run, at most 600 (10 s), until the fade leaves. The check afterwards shows that
        // the Escape left nothing waiting to open the pause menu.
        for (int frame = 0; frame < 600 && game.StackIds() == LEVEL_STARTING; ++frame)
            game.Frame();
        EXPECT_EQ(game.StackIds(), PLAYING) << aRoute << ": nothing was left waiting for the fade's end";
    };

    game.ShowMainMenu();
    game.Press(SDLK_e); // "play"
    ASSERT_EQ(game.Stack().TopId(), int(StateId::Opening));
    game.Press(SDLK_RETURN); // skips the opening
    escapeDuringTheReveal("after the opening");

    // The loader is not held in this test, and level_0 is not one of the levels that wait for it,
    // so E on the first level starts it at once.
    game.ShowMainMenu();
    game.Press(SDLK_DOWN);
    game.Press(SDLK_e); // "levelselect"
    game.Press(SDLK_e); // "level_0"
    escapeDuringTheReveal("from level select");
}

TEST(MenuScreensTest, EndingTurnsItsPagesThenReturnsToTheTitle)
{
    MenuGame game([](const std::filesystem::path& aRoot) { MenuTest::WriteSilentWav(aRoot, BOOK_OPEN); });
    ASSERT_TRUE(game.IsStarted());
    EndingState& ending = game.Screen<EndingState>(StateId::Ending);
    // Reset puts the ending back at its start before the stack is cleared and the ending pushed
    // alone.
    ending.Reset();
    game.Stack().Clear();
    game.Stack().Push(StateId::Ending);
    // Advances aDone up to aFrame one update at a time, so the counter always equals the number of
    // updates run.
    const auto runUntil = [&game](int aFrame, int& aDone) {
        for (; aDone < aFrame; ++aDone)
            game.Update();
    };
    int frames = 0;
    // The first page change is bracketed between updates 355 and 365, around the 6 s mark.
    runUntil(355, frames);
    EXPECT_EQ(ending.GetPhase(), 0);
    EXPECT_FALSE(game.Screenshot("ending_intro").empty());
    // Screenshot runs one more frame, so the counter is bumped to stay equal to the updates run.
    ++frames;
    runUntil(365, frames);
    EXPECT_EQ(ending.GetPhase(), 1);
    EXPECT_TRUE(EndsWith(ending.GetPage().mySharedData.myColorTexture->GetName(), "T_UI_Book_Pages_Outro.DDS"));
    // The second change is bracketed between updates 655 and 665, around 11 s, after which the
    // page sits at x 1150.
    runUntil(655, frames);
    EXPECT_EQ(ending.GetPhase(), 1);
    runUntil(665, frames);
    EXPECT_EQ(ending.GetPhase(), 2);
    EXPECT_FLOAT_EQ(ending.GetPage().myInstance.myPosition.x, 1150.0f);
    EXPECT_FALSE(game.Screenshot("ending_back").empty());
    ++frames;
    // The ending hands over to the title book between updates 1195 and 1205, around 20 s.
    runUntil(1195, frames);
    EXPECT_EQ(game.Stack().TopId(), int(StateId::Ending));
    runUntil(1205, frames);
    EXPECT_EQ(game.StackIds(), MAIN_MENU);
    EXPECT_EQ(game.Screen<MainMenuState>(StateId::MainMenu).GetOpenPanel(), nullptr);
    // The book-open sound is expected among the active one-shot slots after the return to the
    // title.
    bool bookOpened = false;
    for (const SoundSlot& slot : SoundManager::GetInstance().GetOneShotPool())
        bookOpened |= slot.active && slot.path && EndsWith(slot.path, BOOK_OPEN);
    EXPECT_TRUE(bookOpened);
}

TEST(MenuScreensTest, LevelSelectRefusesTheSealOfALevelThatFailedToLoad)
{
    constexpr const char* DENY = "Audio/Sfx/Ui/UI_Deny.wav";
    MenuGame game([](const std::filesystem::path& aRoot) {
        MenuTest::WriteSilentWav(aRoot, DENY);
        // A malformed file inside level 2's data folder, so the worker records a load failure for
        // level_2.
        const std::filesystem::path broken = aRoot / "levels/Main Levels/Level 2.leveldata/00000000-0000-4000-8000-000000000001";
        std::filesystem::create_directories(broken.parent_path());
        std::ofstream(broken) << "{ broken";
    });
    ASSERT_TRUE(game.IsStarted());
    LevelLoader& loader = game.TheGame().GetLevelLoader();
    // The ready flag is the worker's completion gate.
    while (!loader.IsReady())
        std::this_thread::yield();
    ASSERT_TRUE(loader.GetLoadFailure(Vela::StringRegistry::RegisterOrGetString("level_2")).has_value());
    game.ShowMainMenu();
    MainMenuState& menu = game.Screen<MainMenuState>(StateId::MainMenu);
    game.Press(SDLK_DOWN);
    game.Press(SDLK_e);
    ASSERT_EQ(menu.GetOpenPanel(), &menu.GetLevelSelectPanel());

    // The click on the failed level keeps the title book, keeps the level select open and plays
    // the deny sound.
    game.ClickCanvas(936.0f, 416.0f); // "level_2"
    EXPECT_EQ(game.StackIds(), MAIN_MENU) << "the empty level is not entered";
    EXPECT_EQ(menu.GetOpenPanel(), &menu.GetLevelSelectPanel());
    bool denied = false;
    for (const SoundSlot& slot : SoundManager::GetInstance().GetOneShotPool())
        denied |= slot.active && slot.path && EndsWith(slot.path, DENY);
    EXPECT_TRUE(denied);

    // A level that did load still starts, under its fade, from the same panel.
    game.ClickCanvas(1239.0f, 317.0f); // "level_1" loaded
    EXPECT_EQ(game.StackIds(), LEVEL_STARTING);
}
