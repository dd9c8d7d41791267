// One frame of the game's own work, Game::Update then Game::Render, on a fixture level of ten sets of
// every kind of object plus a field of level cubes, with the play screen on top (CPU time).
#include "../../../Tests/Support/GameFixtureLevels.h"
#include "../../Engine/mire/drawers/BenchEngine.h"

#include "Core/GameGlobals.h"
#include "Levels/LevelData.h"
#include "Spine/Game.h"

#include "mire/input/InputManager.h"

#include "Platform/window/MessageQueue.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
    constexpr int OBJECT_SETS = 10;
    // With CUBE_COLUMNS 40, 10 x 40 = 400 level cubes besides the object sets.
    constexpr int CUBE_ROWS = 10;
    constexpr int CUBE_COLUMNS = 40;

    // "level_0" of a temporary game root; removed on exit.
    class BenchGameRoot
    {
    public:
        // The process id in the name keeps parallel runs apart; remove_all first clears what an
        // earlier run of the same id left.
        BenchGameRoot() : myPath(std::filesystem::temp_directory_path() / ("vela-frame-bench-" + std::to_string(getpid())))
        {
            std::filesystem::remove_all(myPath);
            VelaTest::PlaceFixtureModel(myPath);
            VelaTest::WriteEveryKindDefinitions(myPath);
            std::vector<VelaTest::FixtureObject> objects = VelaTest::EveryKindObjects(OBJECT_SETS);
            // Level cubes to either side of the view, most of them outside it.
            for (int row = 0; row < CUBE_ROWS; ++row)
            {
                for (int column = 0; column < CUBE_COLUMNS; ++column)
                {
                    VelaTest::FixtureObject cube;
                    cube.definition = "SM_Level_Mesh";
                    // Columns run from x -5,000 (column 0) to 4,750 (column 39), 250 apart, rows
                    // from y 0 to 2,250, all at z 200 and scaled 100.
                    cube.translation = { 250.0f * static_cast<float>(column - CUBE_COLUMNS / 2), 250.0f * static_cast<float>(row), 200.0f };
                    cube.scale = { 100.0f, 100.0f, 100.0f };
                    objects.push_back(cube);
                }
            }
            VelaTest::WriteFixtureLevel(myPath, "levels/Main Levels/Level 0 Tutorial", objects);
            const std::filesystem::path cooked = VELA_COOKED_DIR;
            Vela::Settings::SetAssetRootsForTesting(cooked.parent_path() / "assets/engine", myPath, cooked);
        }
        ~BenchGameRoot() { std::filesystem::remove_all(myPath); }

    private:
        std::filesystem::path myPath;
    };

    void UpdateAndRender(benchmark::State& aState)
    {
        if (!VelaBench::StartHeadlessEngine())
        {
            aState.SkipWithError("the engine did not start");
            return;
        }
        // Made after the engine starts; it lives until the function returns, after the game in the
        // inner block has been destroyed.
        const BenchGameRoot root;
        Vela::Engine& engine = *Vela::Engine::GetInstance();
        Vela::InputManager input(*engine.GetHwnd());
        // Set before the game is made and cleared only after it is destroyed, so the game never
        // sees a null input manager.
        GameGlobals::inputManager = &input;
        {
            auto game = std::make_unique<Game>(&input);
            game->Init();
            // Clearing the stack and pushing the game state puts the play screen on top at once.
            game->GetStateStack().Clear();
            game->GetStateStack().Push(StateId::Game);
            for (auto _ : aState)
            {
                // Only Update and Render are timed; the frame's start, input update, frame end and
                // message clearing are paused out.
                aState.PauseTiming();
                engine.BeginFrame();
                aState.ResumeTiming();
                game->Update(1.0f / 60.0f);
                game->Render();
                aState.PauseTiming();
                input.Update();
                engine.EndFrame();
                // Queued messages are dropped each frame so none is left over for the next.
                Vela::Platform::ClearMessageQueue();
                aState.ResumeTiming();
            }
            // Reports the level's opaque mesh count as "objects".
            aState.counters["objects"] = static_cast<double>(game->GetLevelLoader().GetCurrentLevel()->opaqueMeshes.size());
        }
        GameGlobals::inputManager = nullptr;
    }
    BENCHMARK(UpdateAndRender)->Unit(benchmark::kMicrosecond);
}
