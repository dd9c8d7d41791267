/*
 * Tests reading the engine settings file and the asset path lookup that depends on the roots it
 * sets. A fixture points the executable directory at a temporary folder and resets the asset roots
 * and engine configuration before each test, so settings are read from settings/<name>.json below
 * that folder and no test sees another's values. LoadSettings answers false, with a reason from
 * GetLoadFailure, when the file cannot be read. It throws a runtime_error naming the file and the
 * field when the contents are refused, and in both cases the configuration stays as it was.
 * ResolveAssetPath is checked for root order, case-insensitive matching, and refusal of paths that
 * leave a root.
 */
#include "mire/settings/Settings.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>

namespace
{
    class SettingsFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The settings and data lookups below are relative to the executable directory, so
            // pointing it at the temporary folder keeps each test apart.
            Vela::Settings::SetExecutableDirectoryForTesting(myFolder.Path());
            Vela::Settings::SetAssetRootsForTesting({}, {}, {});
            // Config is a reference into the settings' shared configuration, so it is reset to
            // defaults here.
            Config() = Vela::EngineConfiguration();
        }
        // Clears the executable directory so nothing later reads from the removed temporary
        // folder.
        void TearDown() override { Vela::Settings::SetExecutableDirectoryForTesting({}); }

        static Vela::EngineConfiguration& Config() { return Vela::Settings::GetEngineConfiguration(); }

        // Loads a settings file whose window settings hold aWindowFields next to a title.
        bool LoadWindowSettings(const std::string& aWindowFields)
        {
            // The comma is added only when there are extra fields, so an empty argument still
            // gives valid JSON holding just the title.
            const std::string separator = aWindowFields.empty() ? "" : ", ";
            myFolder.Write("settings/Game.json", R"({"window_settings": {"title": "Test")" + separator + aWindowFields + "}}");
            // The name is passed without .json; the missing-file test shows the extension is
            // appended.
            return Vela::LoadSettings("Game");
        }

        VelaTest::TempDirectory myFolder;
    };
}

TEST_F(SettingsFile, DebugFeatureNamesStopAtAllOrNone)
{
    // Names are read in order and All ends the scan, so Mem after it changes nothing and the
    // result is the value the test fixes for All, 511.
    ASSERT_TRUE(LoadWindowSettings(R"("debug_features": ["Fps", "All", "Mem"])"));
    EXPECT_EQ(Config().myDebugFeatures, 511u);
    // None also ends the scan, and it drops Mem, which came before it, giving 0.
    ASSERT_TRUE(LoadWindowSettings(R"("debug_features": ["Mem", "None", "Fps"])"));
    EXPECT_EQ(Config().myDebugFeatures, 0u);
    // An unknown name such as Sparkles is skipped without an error.
    ASSERT_TRUE(LoadWindowSettings(R"("debug_features": ["Fps", "Sparkles"])"));
    EXPECT_EQ(Config().myDebugFeatures, 1u);
    // A single string is accepted in place of an array.
    ASSERT_TRUE(LoadWindowSettings(R"("debug_features": "Filewatcher")"));
    EXPECT_EQ(Config().myDebugFeatures, 32u);
    // Leaving the field out gives 0 rather than the previous load's value.
    ASSERT_TRUE(LoadWindowSettings(""));
    EXPECT_EQ(Config().myDebugFeatures, 0u);
}

TEST_F(SettingsFile, MultisamplingTakesTheLastKnownName)
{
    ASSERT_TRUE(LoadWindowSettings(R"("multisampling": "High")"));
    EXPECT_EQ(Config().myMultiSampling, Vela::MultiSampling::High);
    // An array is walked and the last known name wins.
    ASSERT_TRUE(LoadWindowSettings(R"("multisampling": ["Low", "Medium"])"));
    EXPECT_EQ(Config().myMultiSampling, Vela::MultiSampling::Medium);
    // An unknown name is ignored, so the value from the previous load in this test, Medium, stays.
    ASSERT_TRUE(LoadWindowSettings(R"("multisampling": "Ultra")"));
    EXPECT_EQ(Config().myMultiSampling, Vela::MultiSampling::Medium);
}

TEST_F(SettingsFile, OneSizeGivenSetsBoth)
{
    // With only render_size given, the window size copies it; when both are given, each keeps its
    // own.
    ASSERT_TRUE(LoadWindowSettings(R"("render_size": {"w": 800, "h": 600})"));
    EXPECT_EQ(Config().myWindowWidth, 800u);
    EXPECT_EQ(Config().myWindowHeight, 600u);
    EXPECT_EQ(Config().myRenderWidth, 800u);
    EXPECT_EQ(Config().myRenderHeight, 600u);

    ASSERT_TRUE(LoadWindowSettings(R"("window_size": {"w": 640, "h": 480}, "render_size": {"w": 1920, "h": 1080})"));
    EXPECT_EQ(Config().myWindowWidth, 640u);
    EXPECT_EQ(Config().myRenderHeight, 1080u);
}

TEST_F(SettingsFile, ReadsTitleColourFlagsAndRoots)
{
    const std::wstring defaultTitle = Config().myTitle;
    // An empty title keeps the engine's default title.
    myFolder.Write("settings/Game.json", R"({"window_settings": {"title": ""}})");
    // A name that already ends in .json is not extended again.
    ASSERT_TRUE(Vela::LoadSettings("Game.json"));
    EXPECT_EQ(Config().myTitle, defaultTitle);
    EXPECT_EQ(defaultTitle.size(), 41u);

    // Asset paths are relative to the executable directory and are normalised, so ../engine climbs
    // out of the temporary folder and the ./ step is dropped.
    myFolder.Write("settings/Other.cfg.json", R"({
        "assets_path": {"engine": "../engine", "game": "game/./content"},
        "window_settings": {"title": "Sk\u00f6ld", "clear_color": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1},
                            "enable_vsync": true, "borderless": true}})");
    ASSERT_TRUE(Vela::LoadSettings("Other.cfg.json"));
    // The JSON escape for the accented letter arrives in the wide-string title.
    EXPECT_EQ(Config().myTitle, L"Sk\u00f6ld");
    EXPECT_EQ(Config().myClearColor, Vela::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_TRUE(Config().myEnableVsync);
    EXPECT_TRUE(Config().myBorderless);
    // Fields left out keep their defaults.
    EXPECT_FALSE(Config().myStartInFullscreen);
    EXPECT_EQ(Vela::Settings::EngineAssetRoot(), (myFolder.Path().parent_path() / "engine").lexically_normal());
    EXPECT_EQ(Vela::Settings::GameAssetRoot(), myFolder.Path() / "game" / "content");
    // The file gives no cooked root, so that root stays empty.
    EXPECT_TRUE(Vela::Settings::CookedAssetRoot().empty());
}

TEST_F(SettingsFile, MissingFileGivesItsNameAndWhyAndKeepsTheConfiguration)
{
    Config().myWindowWidth = 333;
    // A missing file gives false rather than an exception, and the reason names the full path with
    // .json appended.
    EXPECT_FALSE(Vela::LoadSettings("Absent"));
    EXPECT_EQ(Config().myWindowWidth, 333u);
    EXPECT_EQ(Vela::Settings::GetLoadFailure(), "The settings file " + (myFolder.Path() / "settings/Absent.json").string() + " not found");
}

TEST_F(SettingsFile, AFolderInPlaceOfTheFileGivesItsNameAndWhyAndKeepsTheConfiguration)
{
    // A folder is created under the file's name to check that it is told apart from a missing
    // file.
    std::filesystem::create_directories(myFolder.Path() / "settings" / "Game.json");
    Config().myWindowWidth = 333;
    bool loaded = true;
    // Reading a folder must not throw.
    EXPECT_NO_THROW(loaded = Vela::LoadSettings("Game.json"));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Config().myWindowWidth, 333u);
    EXPECT_EQ(Vela::Settings::GetLoadFailure(),
              "The settings file " + (myFolder.Path() / "settings/Game.json").string() + " is a folder, not a file");
    std::filesystem::remove_all(myFolder.Path() / "settings" / "Game.json");
    ASSERT_TRUE(LoadWindowSettings(""));
    // A successful load resets the failure reason to empty.
    EXPECT_EQ(Vela::Settings::GetLoadFailure(), "") << "a file read clears the reason";
}

TEST_F(SettingsFile, ValuesOutOfRangeAreRefusedNamingTheFieldAndChangeNothing)
{
    // Each case puts one bad field into the window settings. Sizes must be whole numbers from 1 to
    // 16384, colour parts numbers from 0 to 1, and flags real booleans. The bad value is quoted
    // back, so 1e10 shows as 10000000000.0 and an absent key as missing.
    const std::pair<std::string, std::string> cases[] = {
        { R"("window_size": {"w": -1, "h": 600})", R"("window_size.w" must be a whole number from 1 to 16384, not -1)" },
        { R"("window_size": {"w": 1e10, "h": 600})", R"("window_size.w" must be a whole number from 1 to 16384, not 10000000000.0)" },
        { R"("render_size": {"w": 800, "h": 0})", R"("render_size.h" must be a whole number from 1 to 16384, not 0)" },
        { R"("render_size": {"w": 800, "h": 16385})", R"("render_size.h" must be a whole number from 1 to 16384, not 16385)" },
        { R"("render_size": {"w": true, "h": 600})", R"("render_size.w" must be a whole number from 1 to 16384, not true)" },
        { R"("render_size": {"w": 800.5, "h": 600})", R"("render_size.w" must be a whole number from 1 to 16384, not 800.5)" },
        { R"("window_size": {"w": 1e308, "h": 600})", R"("window_size.w" must be a whole number from 1 to 16384, not 1e+308)" },
        { R"("window_size": {"w": 18446744073709551615, "h": 600})", R"("window_size.w" must be a whole number from 1 to 16384, not 18446744073709551615)" },
        { R"("window_size": {"h": 600})", R"("window_size.w" must be a whole number from 1 to 16384, not missing)" },
        { R"("window_size": 5)", R"("window_size" must be an object with "w" and "h", not 5)" },
        { R"("clear_color": {"r": 1e40, "g": 0, "b": 0, "a": 1})", R"("clear_color.r" must be a number from 0 to 1, not 1e+40)" },
        { R"("clear_color": {"r": 0, "g": -0.5, "b": 0, "a": 1})", R"("clear_color.g" must be a number from 0 to 1, not -0.5)" },
        { R"("clear_color": {"r": 0, "g": 0, "b": "blue", "a": 1})", R"("clear_color.b" must be a number from 0 to 1, not "blue")" },
        { R"("enable_vsync": 1)", R"("enable_vsync" must be true or false, not 1)" },
        { R"("borderless": "yes")", R"("borderless" must be true or false, not "yes")" },
    };
    for (const auto& [fields, reason] : cases)
    {
        // Reset before each case, so the checks below see only what this case could have changed.
        Config() = Vela::EngineConfiguration();
        Config().myWindowWidth = 333;
        try
        {
            LoadWindowSettings(fields);
            ADD_FAILURE() << fields << " was accepted";
        }
        catch (const std::runtime_error& anError)
        {
            EXPECT_EQ(std::string(anError.what()), "The settings file " + (myFolder.Path() / "settings/Game.json").string() + " is refused: " + reason);
        }
        // The earlier width and the default colour both survive, so a refused file changes nothing
        // in the configuration.
        EXPECT_EQ(Config().myWindowWidth, 333u) << fields;
        EXPECT_EQ(Config().myClearColor, Vela::EngineConfiguration().myClearColor) << fields;
    }
    // The limits themselves are taken.
    ASSERT_TRUE(LoadWindowSettings(R"("window_size": {"w": 1, "h": 16384}, "clear_color": {"r": 0, "g": 1, "b": 0.5, "a": 1})"));
    // The bounds 1 and 16384 are accepted, as are 0 and 1 for colour parts.
    EXPECT_EQ(Config().myWindowWidth, 1u);
    EXPECT_EQ(Config().myWindowHeight, 16384u);
    EXPECT_EQ(Config().myClearColor, Vela::Color(0.0f, 1.0f, 0.5f, 1.0f));
}

TEST_F(SettingsFile, DeepNestingIsRefusedBeforeAnyValueIsCopied)
{
    // Copying a value nested this deep overflowed the stack.
    const std::string deep = std::string(100000, '[') + "\"Fps\"" + std::string(100000, ']');
    // Both fields that accept an array of names are tried with the same deeply nested value.
    for (const char* key : { "debug_features", "multisampling" })
    {
        Config().myWindowWidth = 333;
        try
        {
            LoadWindowSettings("\"" + std::string(key) + "\": " + deep);
            ADD_FAILURE() << key << " nested 100000 deep was accepted";
        }
        catch (const std::runtime_error& anError)
        {
            // This refusal is only the path, a colon and the depth limit, without the "is refused"
            // wording of the field checks.
            EXPECT_EQ(std::string(anError.what()), (myFolder.Path() / "settings/Game.json").string() + ": JSON nested deeper than 64 levels");
        }
        EXPECT_EQ(Config().myWindowWidth, 333u);
    }
}

TEST_F(SettingsFile, MalformedFilesAreRefusedNamingTheFileAndTheField)
{
    // The cases cover text that is not JSON, a top level that is not an object or lacks
    // window_settings, a missing or non-text title, an incomplete or mistyped assets_path, a
    // non-text feature name quoted with its index, and a null multisampling, which counts as
    // missing.
    const std::pair<std::string, std::string> cases[] = {
        { "{ not json", "it is not valid JSON (parse error at line 1, column 4: syntax error while parsing object key - invalid literal; last read: '{ no'; expected string literal)" },
        { R"([1, 2])", R"("window_settings" must be an object with a "title", not missing)" },
        { R"({})", R"("window_settings" must be an object with a "title", not missing)" },
        { R"({"window_settings": {}})", R"("title" must be text, not missing)" },
        { R"({"window_settings": {"title": 7}})", R"("title" must be text, not 7)" },
        { R"({"assets_path": {"engine": "e"}, "window_settings": {"title": "t"}})", R"("assets_path.game" must be text, not missing)" },
        { R"({"assets_path": [], "window_settings": {"title": "t"}})", R"("assets_path" must be an object with "engine" and "game", not [])" },
        { R"({"window_settings": {"title": "t", "debug_features": ["Fps", 3]}})", R"("debug_features[1]" must be text, not 3)" },
        { R"({"window_settings": {"title": "t", "multisampling": null}})", R"("multisampling" must be text, not missing)" },
    };
    for (const auto& [text, reason] : cases)
    {
        myFolder.Write("settings/Bad.json", text);
        try
        {
            // Unlike a missing file, malformed content throws rather than returning false.
            Vela::LoadSettings("Bad");
            ADD_FAILURE() << text << " was accepted";
        }
        catch (const std::runtime_error& anError)
        {
            EXPECT_EQ(std::string(anError.what()), "The settings file " + (myFolder.Path() / "settings/Bad.json").string() + " is refused: " + reason);
        }
    }
}

TEST_F(SettingsFile, ALinkLoopGivesTheSystemsReasonNotNotFound)
{
    std::filesystem::create_directories(myFolder.Path() / "settings");
    // The link points at its own name, so opening it fails with the system's loop error rather
    // than with not found; that part of the reason text comes from the platform.
    std::filesystem::create_symlink("Game.json", myFolder.Path() / "settings/Game.json");
    EXPECT_FALSE(Vela::LoadSettings("Game.json"));
    EXPECT_EQ(Vela::Settings::GetLoadFailure(),
              "The settings file " + (myFolder.Path() / "settings/Game.json").string() + " cannot be opened (Too many levels of symbolic links)");
}

TEST_F(SettingsFile, AssetLookupOrderAndLetterCase)
{
    const auto game = myFolder.Path() / "game";
    const auto engine = myFolder.Path() / "engine";
    // Engine and game roots are subfolders, while data/ sits directly below the executable
    // directory; the first lookup shows data/ is asked before either root.
    Vela::Settings::SetAssetRootsForTesting(engine, game, {});
    myFolder.Write("data/Models/box.fbx", "data");
    myFolder.Write("game/Models/box.fbx", "game");
    myFolder.Write("game/sprites/Menu/Button.DDS", "game");
    myFolder.Write("engine/Textures/T_Default_c.dds", "engine");
    myFolder.Write("engine/Sprites/Menu/Button.dds", "engine");
    // A folder with a file-like name must never be answered as a file.
    std::filesystem::create_directories(game / "Folder.fbx");

    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("Models/box.fbx")), "data");
    // Backslashes are taken as separators.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("Models\\box.fbx")), "data");
    // The folder and file name both differ in case and the engine file is still found.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("textures\\t_default_C.DDS")), "engine");
    // The game root is asked before the engine root, even when only a case-insensitive match exists there.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("Sprites/Menu/Button.dds")), "game");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("Folder.fbx"), "");
    // An empty path and a file found nowhere both answer an empty path.
    EXPECT_EQ(Vela::Settings::ResolveAssetPath(""), "");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("Models/missing.fbx"), "");
}

TEST_F(SettingsFile, AmongCaseVariantsTheExactNameWinsElseTheFirstSorted)
{
    const auto game = myFolder.Path() / "game";
    Vela::Settings::SetAssetRootsForTesting({}, game, {});
    myFolder.Write("game/a.TXT", "upper");
    myFolder.Write("game/a.txt", "lower");
    myFolder.Write("game/a.Txt", "mixed");
    // An exact match wins over its case variants.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("a.txt")), "lower");
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("a.tXt")), "upper"); // "a.TXT" sorts first
}

TEST_F(SettingsFile, DotDotMayNotLeaveTheRootItIsLookedUpIn)
{
    const auto game = myFolder.Path() / "game";
    Vela::Settings::SetAssetRootsForTesting({}, game, {});
    myFolder.Write("game/Models/box.fbx", "box");
    myFolder.Write("secret.txt", "secret");
    // This path ends up beside the game root, not inside it.
    myFolder.Write("game/../outside.txt", "outside");

    // Inside the root, ".." and "." are followed.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("Models/../Models/./box.fbx")), "box");
    // Textures does not exist, yet the .. cancels it, and the rest matches without regard to case.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("Textures/../models\\BOX.fbx")), "box");
    // Out of it, nothing: not even a file that exists there, nor through a case-insensitive match.
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("../secret.txt"), "");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("../outside.txt"), "");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("Models/../../SECRET.txt"), "");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("../../../../../../../../etc/passwd"), "");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("Models/../.."), "");
    // A leading separator does not make a path absolute: it is still looked up under the roots.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("/Models/box.fbx")), "box");
    // An absolute path into the temporary folder is refused even though the file exists.
    EXPECT_EQ(Vela::Settings::ResolveAssetPath((myFolder.Path() / "secret.txt").string()), "");
}

TEST_F(SettingsFile, EveryFolderDifferingOnlyInCaseIsTried)
{
    const auto game = myFolder.Path() / "game";
    Vela::Settings::SetAssetRootsForTesting({}, game, {});
    // "Models" sorts before "models"; only the second holds the file.
    std::filesystem::create_directories(game / "Models");
    myFolder.Write("game/Models/other.fbx", "other");
    myFolder.Write("game/models/Box.fbx", "box");
    myFolder.Write("game/MODELS/deep/Crate.fbx", "crate");
    // The lower-case folder sorts after Models but is the one holding box, so each case variant of
    // a folder is searched, not just the first.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("mOdels/box.FBX")), "box");
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("Models/box.fbx")), "box");
    // A third variant, MODELS, holds deep/, so the search goes on across variants at every level.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("models/DEEP/crate.fbx")), "crate");
    // other.fbx sits only in Models and is still found from a lower-case request.
    EXPECT_EQ(VelaTest::ReadFile(Vela::Settings::ResolveAssetPath("models/other.fbx")), "other");
    EXPECT_EQ(Vela::Settings::ResolveAssetPath("models/none.fbx"), "");
}
