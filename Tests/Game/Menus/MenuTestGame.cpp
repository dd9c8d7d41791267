/*
 * Builds a menu test harness that writes placeholder menu art into a temporary asset root and
 * starts the engine with a window the size of the canvas. It then drives the Game one frame at a
 * time with SDL events it makes up. The constructor writes the art and lets the caller add files
 * before pointing the asset roots at that folder, so every file exists before Engine::Start reads
 * it. The input helpers push an event and then run enough frames for the input manager to see a
 * press and a release as separate frames. The destructor puts back each global the constructor
 * changed.
 */
#include "MenuTestGame.h"

#include "Levels/LevelLoader.h"

#include "../../Engine/mire/loaders/DdsBuilder.h"
#include "Support/GameTestSupport.h"

#include "mire/core/WindowsWindow.h"
#include "mire/stringRegistry/StringRegistry.h"
#include "mire/graphics/DX11.h"
#include "Platform/window/MessageQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace MenuTest
{
    namespace
    {
        // One placeholder image: its path under the asset root, its size in pixels and its fill
        // colour.
        struct Art
        {
            const char* path;
            int width;
            int height;
            uint8_t red, green, blue;
        };

        // Sizes chosen so that every page reads at a glance; colours tell the widgets apart.
        constexpr Art MENU_ART[] = {
            { "sprites/UI/T_UI_Book_Background.DDS", 64, 36, 60, 40, 30 },
            { "sprites/UI/T_UI_Book_Pages.DDS", 1400, 820, 230, 215, 180 },
            { "sprites/UI/T_UI_Book_Front.DDS", 700, 820, 120, 30, 30 },
            { "sprites/UI/T_UI_Book_Back.DDS", 700, 820, 90, 25, 25 },
            { "sprites/UI/T_UI_Book_Page_Level_Select.DDS", 1400, 820, 200, 225, 190 },
            { "sprites/UI/T_UI_Book_Pages_Intro.DDS", 1400, 820, 235, 225, 200 },
            { "sprites/UI/T_UI_Book_Pages_Outro.DDS", 1400, 820, 215, 200, 235 },
            { "sprites/UI/T_UI_Menu_NewGame.DDS", 320, 100, 40, 110, 60 },
            { "sprites/UI/T_UI_Menu_LevelSelect.DDS", 320, 100, 40, 80, 140 },
            { "sprites/UI/T_UI_Menu_options.DDS", 320, 100, 110, 80, 40 },
            { "sprites/UI/T_UI_Menu_Credits.DDS", 320, 100, 100, 40, 120 },
            { "sprites/UI/T_UI_Menu_Quit.DDS", 320, 100, 130, 40, 40 },
            { "sprites/UI/T_UI_LevelSelect_Level1.DDS", 160, 110, 50, 150, 50 },
            { "sprites/UI/T_UI_LevelSelect_Level2.DDS", 160, 110, 50, 150, 120 },
            { "sprites/UI/T_UI_LevelSelect_Level3.DDS", 160, 110, 50, 120, 150 },
            { "sprites/UI/T_UI_LevelSelect_Level4.DDS", 160, 110, 80, 60, 150 },
            { "sprites/UI/T_UI_LevelSelect_Level5.DDS", 160, 110, 150, 60, 120 },
            { "sprites/UI/T_UI_Menu_Fullscreen.DDS", 300, 80, 60, 60, 60 },
            { "sprites/UI/T_UI_Menu_SFX_Audio.DDS", 360, 70, 70, 90, 110 },
            { "sprites/UI/T_UI_Menu_Main_Volume.DDS", 360, 70, 70, 90, 110 },
            { "sprites/UI/T_UI_Menu_Music.DDS", 360, 70, 70, 90, 110 },
            { "sprites/UI/T_UI_Sundbar.png", 480, 30, 240, 170, 40 },
            { "sprites/UI/T_UI_Fullscreen_Toogle.DDS", 60, 60, 250, 250, 250 },
            { "sprites/UI/T_UI_Fullscreen_Toogle_Button.DDS", 40, 40, 30, 30, 30 },
            { "sprites/UI/T_UI_Menu_Back.DDS", 240, 90, 120, 90, 60 },
            { "sprites/UI/T_UI_Menu_BackgroundBox.DDS", 1000, 1000, 50, 60, 80 },
            { "sprites/UI/T_UI_Resume.DDS", 360, 120, 40, 110, 60 },
            { "sprites/UI/T_UI_Main_Menu.DDS", 360, 120, 40, 80, 140 },
            { "sprites/UI/T_UI_Options.DDS", 360, 120, 110, 80, 40 },
            { "sprites/UI/T_UI_Exit.DDS", 360, 120, 130, 40, 40 },
            { "sprites/UI/T_UI_Back.DDS", 360, 120, 120, 90, 60 },
            { "sprites/UI/T_UI_Fullscreen.DDS", 300, 100, 60, 60, 60 },
            { "sprites/UI/T_UI_Main_Volume.png", 500, 90, 70, 90, 110 },
            { "sprites/UI/T_UI_Music.png", 500, 90, 70, 90, 110 },
            { "sprites/UI/T_UI_SFX_Audio.png", 500, 90, 70, 90, 110 },
            { "Sprites/UI/T_UI_Options_BackgroundBox.png", 800, 600, 50, 60, 80 },
            { "sprites/UI/LOGO_background.png", 1600, 900, 20, 20, 30 },
            { "sprites/UI/LOGO_VELA.png", 600, 300, 220, 120, 40 },
            { "sprites/UI/LOGO_GLOMP.png", 900, 600, 60, 180, 90 },
            { "sprites/UI/LOGO_invert.png", 1600, 1200, 90, 120, 220 },
        };

        // Fills RGBA8 pixels row by row, 4 bytes each. The border is a twelfth of the shorter side
        // but at least 2 pixels, and its colour is the fill divided by 3. For 320x100 the border
        // is 100/12 = 8 pixels, and a red of 40 becomes 13 on the edge. For 64x36 the border is
        // 36/12 = 3.
        std::vector<uint8_t> BorderedPixels(const Art& anArt)
        {
            std::vector<uint8_t> pixels(size_t(anArt.width) * size_t(anArt.height) * 4);
            const int border = std::max(2, std::min(anArt.width, anArt.height) / 12);
            for (int y = 0; y < anArt.height; ++y)
            {
                for (int x = 0; x < anArt.width; ++x)
                {
                    // The right and bottom edges use width - border and height - border, so the
                    // frame is the same thickness on all four sides.
                    const bool edge = x < border || y < border || x >= anArt.width - border || y >= anArt.height - border;
                    uint8_t* pixel = &pixels[(size_t(y) * size_t(anArt.width) + size_t(x)) * 4];
                    pixel[0] = edge ? anArt.red / 3 : anArt.red;
                    pixel[1] = edge ? anArt.green / 3 : anArt.green;
                    pixel[2] = edge ? anArt.blue / 3 : anArt.blue;
                    pixel[3] = 255;
                }
            }
            return pixels;
        }

        // The extension check is case-sensitive. Only ".png" files are encoded as PNG; every other
        // path, including ".DDS", gets a DDS header followed by the raw, uncompressed pixels.
        void WriteArt(const std::filesystem::path& aRoot, const Art& anArt)
        {
            const std::filesystem::path path = aRoot / anArt.path;
            // Creates the nested folders, such as sprites/UI, before any file is opened in them.
            std::filesystem::create_directories(path.parent_path());
            const std::vector<uint8_t> pixels = BorderedPixels(anArt);
            if (path.extension() == ".png")
            {
                VelaTest::WritePng(path, pixels, uint32_t(anArt.width), uint32_t(anArt.height));
                return;
            }
            VelaTest::DdsDescription description;
            description.width = uint32_t(anArt.width);
            description.height = uint32_t(anArt.height);
            description.dxgiFormat = 29; // R8G8B8A8_UNORM_SRGB
            std::vector<uint8_t> bytes = VelaTest::MakeDdsHeader(description);
            bytes.insert(bytes.end(), pixels.begin(), pixels.end());
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }

        // Writes the lowest aBytes bytes of aValue in little-endian order. For example, 0x0102
        // with 2 bytes gives 02 then 01, which is the byte order WAV headers use.
        void Put(std::ofstream& aFile, uint32_t aValue, int aBytes)
        {
            for (int i = 0; i < aBytes; ++i)
                aFile.put(char((aValue >> (8 * i)) & 0xFF));
        }
    }

    void WriteMenuArt(const std::filesystem::path& aRoot)
    {
        for (const Art& art : MENU_ART)
            WriteArt(aRoot, art);
    }

    // Writes a 16-bit mono PCM WAV lasting a tenth of a second. That is 44100/10 = 4410 zero
    // samples, which take 8820 bytes.
    void WriteSilentWav(const std::filesystem::path& aRoot, const std::string& aRelativePath)
    {
        constexpr uint32_t SAMPLE_RATE = 44100;
        constexpr uint32_t SAMPLES = SAMPLE_RATE / 10;
        const std::filesystem::path path = aRoot / aRelativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file.write("RIFF", 4);
        // The RIFF size counts everything after this field: 36 header bytes plus 8820 data bytes
        // gives 8856.
        Put(file, 36 + SAMPLES * 2, 4);
        file.write("WAVEfmt ", 8);
        Put(file, 16, 4);
        Put(file, 1, 2); // PCM
        Put(file, 1, 2); // mono
        Put(file, SAMPLE_RATE, 4);
        // Byte rate is 44100 samples × 2 bytes = 88200. The next two fields are the block align (2
        // bytes per frame) and 16 bits per sample.
        Put(file, SAMPLE_RATE * 2, 4);
        Put(file, 2, 2);
        Put(file, 16, 2);
        file.write("data", 4);
        Put(file, SAMPLES * 2, 4);
        for (uint32_t i = 0; i < SAMPLES; ++i)
            Put(file, 0, 2);
    }

    // Keeps the current engine configuration so the destructor can put it back. If Engine::Start
    // fails, the constructor returns without creating the input manager or the game.
    MenuGame::MenuGame(const std::function<void(const std::filesystem::path&)>& aPrepareRoot)
        : myPreviousConfiguration(Vela::Settings::GetEngineConfiguration())
    {
        WriteMenuArt(myRoot.Path());
        if (aPrepareRoot)
            aPrepareRoot(myRoot.Path());

        // Drops shader caches and queued window messages left by an earlier engine run before a
        // new one starts.
        Vela::DX11::ReleaseShaderCaches();
        Vela::Platform::ClearMessageQueue();
        // Engine assets come from the runtime directory, game assets from the temporary root, and
        // cooked assets from the build's cooked directory.
        Vela::Settings::SetAssetRootsForTesting(std::filesystem::path(VELA_RUNTIME_DIR) / "assets/engine", myRoot.Path(), VELA_COOKED_DIR);
        Vela::EngineConfiguration& configuration = Vela::Settings::GetEngineConfiguration();
        // Resets every field to its default before setting the ones below, so nothing from an
        // earlier test carries over.
        configuration = Vela::EngineConfiguration();
        configuration.myWindowWidth = SCREEN_WIDTH;
        configuration.myWindowHeight = SCREEN_HEIGHT;
        configuration.myRenderWidth = SCREEN_WIDTH;
        configuration.myRenderHeight = SCREEN_HEIGHT;
        configuration.myDebugFeatures = 0;
        configuration.myClearColor = { 0.0f, 0.0f, 0.0f, 1.0f };
        configuration.myWindowMessageCallback = &OnWindowMessage;
        if (!Vela::Engine::Start())
            return;
        myInputManager = std::make_unique<Vela::InputManager>(*Vela::Engine::GetInstance()->GetHwnd());
        // Set before the Game is created, which receives the same pointer.
        GameGlobals::inputManager = myInputManager.get();
        // The menu tests' root has no levels to play.
        LevelLoader::SetMainLevelCheckForTesting(false);
        myGame = std::make_unique<Game>(myInputManager.get());
        myGame->Init();
        // The program starts fullscreen; the tests keep the window at the canvas size so that window
        // pixels are canvas units.
        Vela::Engine::GetInstance()->myWindow->SetFullscreen(false);
        GameGlobals::isFullscreen = false;
        // Runs one frame so the first state is in place before any test acts.
        Frame();
    }

    // Tears down in reverse order: the game before the input manager it was given, and both before
    // the engine shuts down. Then it restores each global the constructor set.
    MenuGame::~MenuGame()
    {
        myGame.reset();
        GameGlobals::inputManager = nullptr;
        myInputManager.reset();
        Vela::Engine::Shutdown();
        Vela::DX11::ReleaseShaderCaches();
        Vela::Platform::ClearMessageQueue();
        Vela::Settings::GetEngineConfiguration() = myPreviousConfiguration;
        Vela::Settings::SetAssetRootsForTesting({}, {}, {});
        GameGlobals::isFullscreen = true;
        LevelLoader::SetMainLevelCheckForTesting(true);
    }

    // Update comes before Render. The input manager updates after rendering, so the frame's
    // snapshot is taken at its end. A failed BeginFrame fails the test and returns before the game
    // is touched.
    void MenuGame::Frame()
    {
        Vela::Engine& engine = *Vela::Engine::GetInstance();
        ASSERT_TRUE(engine.BeginFrame());
        myGame->Update(FRAME_TIME);
        myGame->Render();
        myInputManager->Update();
        engine.EndFrame();
    }

    void MenuGame::PushEvent(SDL_Event& anEvent)
    {
        ASSERT_EQ(SDL_PushEvent(&anEvent), 1);
    }

    void MenuGame::Press(SDL_Keycode aKey, const std::function<void()>& anAfterEachFrame)
    {
        const auto frame = [&] {
            Frame();
            if (anAfterEachFrame)
                anAfterEachFrame();
        };
        // The scancode is derived from the keycode so that handlers reading either one see the
        // same key.
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = (*Vela::Engine::GetInstance()->GetHwnd())->sdlWindowId;
        event.key.keysym.sym = aKey;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(aKey);
        PushEvent(event);
        frame(); // seen by the end-of-frame snapshot
        frame(); // dispatched as pressed
        // Key up reuses the same event with only its type changed, so it targets the same window
        // and key.
        event.type = SDL_KEYUP;
        PushEvent(event);
        frame();
    }

    void MenuGame::MoveMouse(int aX, int aY)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = (*Vela::Engine::GetInstance()->GetHwnd())->sdlWindowId;
        event.motion.x = aX;
        event.motion.y = aY;
        PushEvent(event);
        Frame();
    }

    // Canvas y grows upward from the bottom, while window y grows downward from the top. With a
    // height H, canvas y = 100 becomes window y = H - 100. Both coordinates are truncated to whole
    // pixels.
    void MenuGame::ClickCanvas(float aX, float aY)
    {
        ClickWindow(int(aX), int(float(SCREEN_HEIGHT) - aY));
    }

    // Moves the pointer first so hover state is set before the press. The button is held for two
    // frames, like a key in Press, then released for one.
    void MenuGame::ClickWindow(int aX, int aY)
    {
        const int x = aX;
        const int y = aY;
        MoveMouse(x, y);
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = (*Vela::Engine::GetInstance()->GetHwnd())->sdlWindowId;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.x = x;
        event.button.y = y;
        PushEvent(event);
        Frame();
        Frame();
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        PushEvent(event);
        Frame();
    }

    // Empties the state stack and pushes only the main menu, whatever was showing before.
    void MenuGame::ShowMainMenu()
    {
        Stack().Clear();
        Stack().Push(StateId::MainMenu);
        Frame();
    }

    // Waits at most 600 updates for the stack to become exactly the game state alone, since
    // starting a level can take several frames. The assert then fails the test if it never does.
    void MenuGame::StartFirstLevel()
    {
        const std::vector<int> playing{ int(StateId::Game) };
        Stack().StartLevel(Vela::StringRegistry::RegisterOrGetString("level_0"));
        for (int frame = 0; frame < 600 && StackIds() != playing; ++frame)
            Update();
        ASSERT_EQ(StackIds(), playing);
    }

    // Renders a frame and reads the back buffer after Render but before EndFrame. EXPECT is used
    // rather than ASSERT because this function returns a value. Returns an empty path if the PNG
    // cannot be written.
    std::filesystem::path MenuGame::Screenshot(const std::string& aName)
    {
        Vela::Engine& engine = *Vela::Engine::GetInstance();
        EXPECT_TRUE(engine.BeginFrame());
        myGame->Update(FRAME_TIME);
        myGame->Render();
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> pixels = VelaTest::ReadBackBufferRgba(width, height);
        myInputManager->Update();
        engine.EndFrame();

        // Screenshots go under the runtime directory, not the temporary root, so they remain after
        // the test.
        const std::filesystem::path directory = std::filesystem::path(VELA_RUNTIME_DIR) / "screenshots" / "menus";
        std::filesystem::create_directories(directory);
        const std::filesystem::path path = directory / (aName + ".png");
        return VelaTest::WritePng(path, pixels, width, height) ? path : std::filesystem::path();
    }
}
