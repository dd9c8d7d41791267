/*
 * Runs the whole program through its real entry point under a PlayScript, feeding it synthetic
 * input. RunProgram writes a temporary settings file, points the executable directory at it,
 * installs ScriptInput's virtual pad and a frame hook, then calls Go; after each rendered frame,
 * the hook advances the script by one frame. ScriptInput pushes SDL key and mouse events and sets
 * pad state, and it tracks what is held so ReleaseAll can let go. PlayScript runs its named steps
 * in order, calling the current one once per frame with its own frame count and elapsed seconds
 * until it is Done, fails or runs out of time. After the run, the previous process-wide settings
 * are restored, and the frames, completed steps and any failure are reported.
 */
#include "Support/ScriptedProgramRun.h"

#include "Support/TestSupport.h"

#include "Core/GameGlobals.h"
#include "Levels/LevelLoader.h"
#include "Player/Player.h"
#include "Spine/Game.h"
#include "Spine/ProgramEntry.h"

#include "mire/core/Engine.h"
#include "mire/core/WindowsWindow.h"
#include "mire/graphics/DX11.h"
#include "mire/settings/Settings.h"

#include "Platform/window/MessageQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace VelaTest
{
    namespace
    {
        // Held this many frames: seen as pressed once, released before anything repeats.
        constexpr int TAP_FRAMES = 3;
        // Game time the program has to quit by itself after the last step.
        constexpr float QUIT_GRACE_SECONDS = 5.0f;
        // The canvas size that MoveMouseToCanvas maps from; its y axis points up.
        constexpr float CANVAS_WIDTH = 1600.0f;
        constexpr float CANVAS_HEIGHT = 900.0f;

        SDL_Window* TheWindow() { return SDL_GetWindowFromID((*Vela::Engine::GetInstance()->GetHwnd())->sdlWindowId); }

        uint32_t TheWindowId() { return (*Vela::Engine::GetInstance()->GetHwnd())->sdlWindowId; }

        void Push(SDL_Event& anEvent) { SDL_PushEvent(&anEvent); }

        // Builds the Game.json text: engine and game asset paths under the runtime directory plus
        // the cooked directory, a window and render size both equal to the requested width and
        // height, and vsync and fullscreen off.
        std::string SettingsFor(const ProgramRunSettings& aSettings)
        {
            const std::filesystem::path runtime(VELA_RUNTIME_DIR);
            const nlohmann::json settings = {
                { "assets_path", { { "engine", (runtime / "assets/engine").string() }, { "game", (runtime / "assets/game").string() }, { "cooked", VELA_COOKED_DIR } } },
                { "window_settings",
                  { { "title", "Mire" },
                    { "clear_color", { { "r", 0.0117647061 }, { "g", 0.6 }, { "b", 0.6901961 }, { "a", 1.0 } } },
                    { "window_size", { { "w", aSettings.width }, { "h", aSettings.height } } },
                    { "render_size", { { "w", aSettings.width }, { "h", aSettings.height } } },
                    { "enable_vsync", false },
                    { "start_in_fullscreen", false },
                    { "debug_features", nlohmann::json::array() } } },
            };
            return settings.dump(2);
        }
    }

    void ScriptInput::Key(SDL_Keycode aKey, bool aDown)
    {
        SDL_Event event{};
        event.type = aDown ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = TheWindowId();
        event.key.keysym.sym = aKey;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(aKey);
        // Events go to the program's own window; someHeldKeys then records which keys still need a
        // key-up.
        Push(event);
        if (aDown)
            someHeldKeys.insert(aKey);
        else
            someHeldKeys.erase(aKey);
    }

    void ScriptInput::HoldKeys(const std::set<SDL_Keycode>& someKeys)
    {
        // Works on a copy, because Key changes someHeldKeys during the loops. Keys held now but
        // not in someKeys get a key-up and new keys get a key-down; keys in both get no event, so
        // they stay down without a second press.
        const std::set<SDL_Keycode> held = someHeldKeys;
        for (SDL_Keycode key : held)
        {
            if (!someKeys.count(key))
                Key(key, false);
        }
        for (SDL_Keycode key : someKeys)
        {
            if (!held.count(key))
                Key(key, true);
        }
    }

    void ScriptInput::MoveMouseToCanvas(float aX, float aY)
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(TheWindow(), &width, &height);
        // Flips y because canvas y grows upward and window y grows downward: in an 800x450 window,
        // canvas (400, 225) becomes pixel (200, 337).
        myMouseX = int(aX / CANVAS_WIDTH * float(width));
        myMouseY = int((CANVAS_HEIGHT - aY) / CANVAS_HEIGHT * float(height));
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = TheWindowId();
        event.motion.x = myMouseX;
        event.motion.y = myMouseY;
        Push(event);
    }

    void ScriptInput::MouseButton(bool aDown)
    {
        SDL_Event event{};
        event.type = aDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = TheWindowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = aDown ? SDL_PRESSED : SDL_RELEASED;
        // Button events carry the last position set by MoveMouseToCanvas.
        event.button.x = myMouseX;
        event.button.y = myMouseY;
        Push(event);
        myMouseHeld = aDown;
    }

    void ScriptInput::Pad(const Vela::Platform::GamepadButtons& aButtons)
    {
        myPads.SetState(0, aButtons);
        const Vela::Platform::GamepadButtons released;
        // The pad counts as held whenever its state differs byte for byte from a default one, so
        // ReleaseAll sends an empty state only when it is needed.
        myPadHeld = std::memcmp(&aButtons, &released, sizeof(aButtons)) != 0;
    }

    void ScriptInput::ReleaseAll()
    {
        HoldKeys({});
        if (myMouseHeld)
            MouseButton(false);
        if (myPadHeld)
            Pad({});
    }

    PlayScript& PlayScript::Add(const std::string& aName, Step aStep, float aTimeLimit)
    {
        someSteps.push_back({ aName, std::move(aStep), aTimeLimit });
        return *this;
    }

    PlayScript& PlayScript::WaitFor(const std::string& aName, std::function<bool(Game&)> aCondition, float aTimeLimit)
    {
        // Polls the condition once per frame; Advance fails the step once aTimeLimit seconds pass
        // without it becoming true.
        return Add(aName, [aCondition](StepContext& aContext) { return aCondition(aContext.game) ? StepStatus::Done : StepStatus::Running; }, aTimeLimit);
    }

    PlayScript& PlayScript::WaitForLoader(const std::string& aName)
    {
        // Blocks inside a single frame until the loader is ready, so the step finishes on the
        // frame it starts.
        return Do(aName, [](Game& aGame, ScriptInput&) { aGame.GetLevelLoader().WaitUntilReady(); });
    }

    PlayScript& PlayScript::Do(const std::string& aName, std::function<void(Game&, ScriptInput&)> anAction)
    {
        return Add(aName, [anAction](StepContext& aContext) {
            anAction(aContext.game, aContext.input);
            return StepStatus::Done;
        });
    }

    PlayScript& PlayScript::Wait(float aSeconds)
    {
        return Add("wait " + std::to_string(aSeconds) + " s", [aSeconds](StepContext& aContext) {
            // seconds is the step's time before the current frame, so with 0.25 s frames,
            // Wait(0.5) sees 0, 0.25 and 0.5 and is Done on its third call.
            return aContext.seconds >= aSeconds ? StepStatus::Done : StepStatus::Running;
        });
    }

    PlayScript& PlayScript::TapKey(SDL_Keycode aKey)
    {
        return Add(std::string("key ") + SDL_GetKeyName(aKey), [aKey](StepContext& aContext) {
            // Presses on the step's frame 0, releases on frame TAP_FRAMES and is Done one frame
            // later, so the release has a frame to be seen before the next step starts.
            if (aContext.frame == 0)
                aContext.input.Key(aKey, true);
            if (aContext.frame == TAP_FRAMES)
                aContext.input.Key(aKey, false);
            return aContext.frame > TAP_FRAMES ? StepStatus::Done : StepStatus::Running;
        });
    }

    PlayScript& PlayScript::TapPad(uint16_t someButtons)
    {
        return Add("pad " + std::to_string(someButtons), [someButtons](StepContext& aContext) {
            // Same timing as TapKey, with a pad state in place of a key.
            if (aContext.frame == 0)
                aContext.input.Pad({ someButtons });
            if (aContext.frame == TAP_FRAMES)
                aContext.input.Pad({});
            return aContext.frame > TAP_FRAMES ? StepStatus::Done : StepStatus::Running;
        });
    }

    PlayScript& PlayScript::Click(float aCanvasX, float aCanvasY)
    {
        return Add("click " + std::to_string(int(aCanvasX)) + ", " + std::to_string(int(aCanvasY)), [aCanvasX, aCanvasY](StepContext& aContext) {
            // Moves the cursor a frame before pressing, so the press lands at the new position; it
            // releases on frame 4 and is Done on frame 5.
            if (aContext.frame == 0)
                aContext.input.MoveMouseToCanvas(aCanvasX, aCanvasY);
            if (aContext.frame == 1)
                aContext.input.MouseButton(true);
            if (aContext.frame == 1 + TAP_FRAMES)
                aContext.input.MouseButton(false);
            return aContext.frame > 1 + TAP_FRAMES ? StepStatus::Done : StepStatus::Running;
        });
    }

    PlayScript& PlayScript::Append(const PlayScript& anOther)
    {
        // SIZE_MAX means the other script expects no quit. Its quit point is shifted by the steps
        // already here: with 4 steps here and the other allowing a quit from its step 2, the quit
        // point becomes 6, and min keeps the earlier one.
        if (anOther.myQuitAllowedFrom != SIZE_MAX)
            myQuitAllowedFrom = std::min(myQuitAllowedFrom, someSteps.size() + anOther.myQuitAllowedFrom);
        someSteps.insert(someSteps.end(), anOther.someSteps.begin(), anOther.someSteps.end());
        return *this;
    }

    PlayScript& PlayScript::QuitExpected()
    {
        // Records the number of steps added so far as the point from which a quit is allowed.
        myQuitAllowedFrom = someSteps.size();
        return *this;
    }

    bool PlayScript::Advance(Game& aGame, ScriptInput& anInput, float aFrameTime)
    {
        // Returns false both when the script is over and when it has failed; callers tell these
        // apart with GetFailure.
        if (IsFinished() || !myFailure.empty())
            return false;
        NamedStep& current = someSteps[myCurrent];
        // The step sees its frame count and time from before this frame; it may fill in the
        // failure text when it returns Failed.
        StepContext context{ aGame, anInput, myFrame, mySeconds, {} };
        const StepStatus status = current.step(context);
        ++myFrame;
        mySeconds += aFrameTime;
        // The timeout is checked after this frame's time is added: with a 2 s limit and 0.5 s
        // frames, a step that is still Running fails on its fifth call, when the time reaches 2.5.
        if (status == StepStatus::Failed || (status == StepStatus::Running && mySeconds > current.timeLimit))
        {
            myFailure = "step " + std::to_string(myCurrent + 1) + " \"" + current.name + "\" " +
                        (status == StepStatus::Failed ? "failed: " + context.failure : "did not finish in " + std::to_string(int(current.timeLimit)) + " s");
            // Lets go of every key, button and pad so nothing stays down while the program is told
            // to quit.
            anInput.ReleaseAll();
            return false;
        }
        if (status == StepStatus::Done)
        {
            someDone.push_back(current.name);
            ++myCurrent;
            // The next step starts on the following frame with a fresh count and time.
            myFrame = 0;
            mySeconds = 0.0f;
        }
        return !IsFinished();
    }

    ProgramRunResult RunProgram(PlayScript& aScript, const ProgramRunSettings& aSettings)
    {
        TempDirectory executable;
        // The run reads this file, because the temporary directory becomes the executable
        // directory below.
        executable.Write("settings/Game.json", SettingsFor(aSettings));
        const std::filesystem::path previousDirectory = Vela::Settings::ExecutableDirectory();
        const Vela::EngineConfiguration previousConfiguration = Vela::Settings::GetEngineConfiguration();
        // Process-wide, like the program's own start value; the next run starts from it again.
        const bool wasFullscreen = GameGlobals::isFullscreen;
        Vela::Settings::SetExecutableDirectoryForTesting(executable.Path());
        Vela::Platform::ClearMessageQueue();

        ScriptInput input;
        // Pad 0 is connected and installed as the gamepad source, so Pad states reach the game as
        // a connected controller.
        input.GetPadSource().Connect(0);
        Vela::Platform::SetGamepadSource(&input.GetPadSource());

        ProgramRunResult result;
        float secondsAfterScript = 0.0f;
        bool quitPosted = false;
        FrameTestHook hook;
        hook.fixedDeltaTime = aSettings.frameTime;
        hook.afterRender = [&](Game& aGame) {
            // On the first rendered frame, a windowed run leaves fullscreen and keeps the global
            // in step with it.
            if (++result.frames == 1 && aSettings.windowed)
            {
                Vela::Engine::GetInstance()->myWindow->SetFullscreen(false);
                GameGlobals::isFullscreen = false;
            }
            if (aSettings.everyFrame)
                aSettings.everyFrame(aGame);
            // Once a quit is posted, the script is no longer advanced; while Advance returns true,
            // the frame needs nothing else.
            if (quitPosted || aScript.Advance(aGame, input, aSettings.frameTime))
                return;
            // Advance returned false with a failure: runs the failure callback, then asks the
            // program to quit.
            if (!aScript.GetFailure().empty())
            {
                if (aSettings.onFailure)
                    aSettings.onFailure();
                quitPosted = true;
                return Vela::Platform::PostQuitMessage(0);
            }
            // The script is over, and the program has QUIT_GRACE_SECONDS of game time to quit by
            // itself before the run is failed and a quit is forced.
            secondsAfterScript += aSettings.frameTime;
            if (secondsAfterScript > QUIT_GRACE_SECONDS)
            {
                result.failure = "the program did not quit after the script";
                quitPosted = true;
                Vela::Platform::PostQuitMessage(0);
            }
        };
        SetFrameTestHook(&hook);
        // Shader caches are dropped before and after Go, so this run neither starts with nor
        // leaves behind caches from another run.
        Vela::DX11::ReleaseShaderCaches();
        result.ran = Go();
        Vela::DX11::ReleaseShaderCaches();
        SetFrameTestHook(nullptr);
        Vela::Platform::SetGamepadSource(nullptr);
        Vela::Settings::SetExecutableDirectoryForTesting(previousDirectory);
        Vela::Settings::GetEngineConfiguration() = previousConfiguration;
        GameGlobals::isFullscreen = wasFullscreen;
        Vela::Platform::ClearMessageQueue();

        // A script failure takes precedence; otherwise a quit that came before the script allowed
        // one is reported, unless the grace timeout already set a failure.
        if (!aScript.GetFailure().empty())
            result.failure = aScript.GetFailure();
        else if (!aScript.MayQuit() && result.failure.empty())
            result.failure = "the program quit before the script was over";
        result.steps = aScript.GetDone();
        return result;
    }

    bool IsOnTop(Game& aGame, StateId anId) { return aGame.GetStateStack().TopId() == static_cast<int>(anId); }

    bool IsPlaying(Game& aGame, const char* aLevelKey)
    {
        const Player* player = aGame.GetContext().player;
        // True only when the named level is loaded, the game state is on top of the stack, and a
        // player exists and is not locked.
        return std::strcmp(aGame.GetLevelLoader().GetCurrentLevelKey().GetString(), aLevelKey) == 0 && IsOnTop(aGame, StateId::Game) && player &&
               !player->IsLocked();
    }

    bool IsLoaderReady(Game& aGame) { return aGame.GetLevelLoader().IsReady(); }

    bool StackIs(Game& aGame, const std::vector<StateId>& someIds)
    {
        std::vector<int> ids;
        for (StateId id : someIds)
            ids.push_back(static_cast<int>(id));
        // Compares the whole stack, element by element, so both order and length must match.
        return aGame.GetStateStack().GetStates() == ids;
    }
}
