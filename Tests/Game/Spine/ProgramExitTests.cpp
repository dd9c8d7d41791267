// The game executable ends with a one-line reason on standard error and a non-zero status when its
// settings file is malformed or the engine cannot start.
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    // status is the process's exit code when it ended normally, and -1 when it did not or before a
    // run. errors holds what the game wrote to standard error.
    struct ExitResult
    {
        int status = -1;
        std::string errors;
    };

    // Runs a link to the game beside its own settings file, so the game reads that file. A failed start
    // leaves the engine as it is (the process ends), so leak reports are off.
    ExitResult RunGame(const VelaTest::TempDirectory& aDirectory);

    ExitResult RunGameWithSettings(const VelaTest::TempDirectory& aDirectory, const std::string& someSettings)
    {
        // The settings are written under the directory first, so the game started from there finds
        // them at its relative path.
        aDirectory.Write("settings/Game.json", someSettings);
        return RunGame(aDirectory);
    }

    ExitResult RunGame(const VelaTest::TempDirectory& aDirectory)
    {
        const std::filesystem::path game = aDirectory.Path() / "Game";
        std::error_code error;
        // A hard link puts the executable in the temporary directory without copying it. The full
        // copy is the fallback when linking fails, for example across file systems.
        std::filesystem::create_hard_link(std::filesystem::path(VELA_RUNTIME_DIR) / "Game", game, error);
        if (error)
        {
            std::filesystem::copy_file(std::filesystem::path(VELA_RUNTIME_DIR) / "Game", game);
        }
        const std::filesystem::path errors = aDirectory.Path() / "errors.txt";
        // The shell first changes into the directory so that relative paths resolve there. The
        // offscreen video and dummy audio drivers let SDL start with no display or sound card.
        // Standard output is discarded, and standard error goes to errors.txt.
        const std::string command = "cd '" + aDirectory.Path().string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ./Game > /dev/null 2> '" +
                                    errors.string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode. A process
        // killed by a signal is reported as -1.
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, VelaTest::ReadFile(errors) };
    }
}

TEST(ProgramExitTest, MalformedSettingsAndAFailedStartEndWithAReasonAndAFailureStatus)
{
    // When the executable has not been built, the test is skipped rather than failed.
    if (!std::filesystem::exists(std::filesystem::path(VELA_RUNTIME_DIR) / "Game"))
    {
        GTEST_SKIP() << "the game executable is not built";
    }
    const VelaTest::TempDirectory malformed;
    // The JSON is cut off after a key, so parsing fails before any field is checked.
    const ExitResult parse = RunGameWithSettings(malformed, "{ \"assets_path\": ");
    EXPECT_EQ(parse.status, 1);
    EXPECT_NE(parse.errors.find("The game stopped: The settings file " + (malformed.Path() / "settings/Game.json").string() + " is refused: it is not valid JSON (parse error"),
              std::string::npos) << parse.errors;

    // Without compiled shaders the graphics engine cannot start.
    std::string settings = VelaTest::ReadFile(std::filesystem::path(VELA_RUNTIME_DIR) / "settings/Game.json");
    const size_t cooked = settings.find("\"cooked\": \"");
    ASSERT_NE(cooked, std::string::npos);
    // valueStart points just past the opening quote of the "cooked" value. The replace swaps
    // everything up to the closing quote for a folder name that holds nothing.
    const size_t valueStart = cooked + std::string("\"cooked\": \"").size();
    settings.replace(valueStart, settings.find('"', valueStart) - valueStart, "no-shaders-here");
    const VelaTest::TempDirectory noShaders;
    const ExitResult start = RunGameWithSettings(noShaders, settings);
    EXPECT_EQ(start.status, 1);
    EXPECT_NE(start.errors.find("The engine could not start"), std::string::npos) << start.errors;
}

TEST(ProgramExitTest, AMissingOrRefusedSettingsFileEndsWithOneLineNamingIt)
{
    if (!std::filesystem::exists(std::filesystem::path(VELA_RUNTIME_DIR) / "Game"))
    {
        GTEST_SKIP() << "the game executable is not built";
    }
    const VelaTest::TempDirectory missing;
    const ExitResult none = RunGame(missing);
    EXPECT_EQ(none.status, 1);
    // A missing file gets this exact single line, without the "The game stopped:" prefix that a
    // refused file gets.
    EXPECT_EQ(none.errors, "The settings file " + (missing.Path() / "settings/Game.json").string() + " not found\n");

    std::string settings = VelaTest::ReadFile(std::filesystem::path(VELA_RUNTIME_DIR) / "settings/Game.json");
    const size_t renderSize = settings.find("\"render_size\"");
    ASSERT_NE(renderSize, std::string::npos);
    // The width is searched for only after "render_size", so a "w" key elsewhere in the file is
    // not touched.
    const size_t width = settings.find("\"w\": ", renderSize);
    ASSERT_NE(width, std::string::npos);
    const size_t value = width + std::string("\"w\": ").size();
    // The number runs up to the next comma or closing brace, and the whole of it becomes -1.
    settings.replace(value, settings.find_first_of(",}", value) - value, "-1");
    const VelaTest::TempDirectory negative;
    const ExitResult refused = RunGameWithSettings(negative, settings);
    EXPECT_EQ(refused.status, 1);
    // The whole of standard error must be this one line: it names the full settings path, the
    // dotted field name, the allowed range and the rejected value.
    EXPECT_EQ(refused.errors, "The game stopped: The settings file " + (negative.Path() / "settings/Game.json").string() +
                                  " is refused: \"render_size.w\" must be a whole number from 1 to 16384, not -1\n");
}
