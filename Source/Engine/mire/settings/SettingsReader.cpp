/*
 * Reads the engine's JSON settings file from the "settings" folder next to the executable into the
 * shared SettingsState: the engine, game and cooked asset roots and the window configuration.
 * LoadSettings finds and reads the file, then reads "assets_path" and "window_settings" into local
 * copies. It writes them into the state only after the whole file is accepted. The helpers check
 * each value's JSON type and range and throw InvalidSetting with the field name and a shortened
 * view of the value, which LoadSettings rewraps as a runtime_error naming the file. An unknown
 * executable path or an unreadable file returns false with loadFailure set, while a refused file
 * throws.
 */
#include "mire/settings/Settings.h"

#include "mire/core/Assert.h"
#include "mire/core/JsonDocument.h"
#include "mire/settings/SettingsState.h"
#include "Platform/file/WholeFile.h"
#include "Platform/process/ExecutablePath.h"
#include "Platform/text/TextConversion.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vela
{
    namespace
    {
        using Json = nlohmann::json;

        // Sizes past this are no window or back buffer the graphics device can make.
        constexpr int64_t MAX_SIZE = 16384;
        // A refused value is shown at most this long in the message.
        constexpr size_t MAX_SHOWN_VALUE = 40;

        // A value the file gives in the right JSON shape but outside what the engine can use.
        class InvalidSetting : public std::runtime_error
        {
        public:
            // For example, field "window_size.w", its rule and the value 0 give "\"window_size.w\"
            // must be a whole number from 1 to 16384, not 0".
            InvalidSetting(const std::string& aField, const std::string& aRule, const Json& aValue)
                : std::runtime_error("\"" + aField + "\" " + aRule + ", not " + Shown(aValue))
            {
            }

        private:
            static std::string Shown(const Json& aValue)
            {
                // Absent members are read as value(key, Json()), which is null, so both an absent
                // member and an explicit JSON null show as "missing".
                if (aValue.is_null())
                {
                    return "missing";
                }
                std::string text = aValue.dump();
                // The dumped text is cut to its first 40 characters and "..." is added, so a long
                // array cannot flood the message.
                if (text.size() > MAX_SHOWN_VALUE)
                {
                    text = text.substr(0, MAX_SHOWN_VALUE) + "...";
                }
                return text;
            }
        };

        // The text of a value that must be a string; anything else is refused naming the field.
        std::string ReadText(const Json& aValue, const std::string& aField)
        {
            // A number, list or missing value is refused here; only a JSON string passes.
            if (!aValue.is_string())
            {
                throw InvalidSetting(aField, "must be text", aValue);
            }
            return aValue.get<std::string>();
        }

        // The entries of a value given as one name or a list of names.
        std::vector<std::string> ReadNames(const Json& aValue, const std::string& aField)
        {
            // A single value is treated as a one-element list. List elements are labelled with
            // their index, such as "debug_features[2]". An empty list gives no names.
            if (!aValue.is_array())
            {
                return { ReadText(aValue, aField) };
            }
            std::vector<std::string> names;
            for (size_t index = 0; index < aValue.size(); ++index)
            {
                names.push_back(ReadText(aValue[index], aField + "[" + std::to_string(index) + "]"));
            }
            return names;
        }

        uint32_t ReadSizeValue(const Json& aValue, const std::string& aField)
        {
            // A boolean, a fraction, a negative or a huge number would otherwise be converted silently.
            if (!aValue.is_number_integer() || aValue.get<int64_t>() < 1 || aValue.get<int64_t>() > MAX_SIZE ||
                (aValue.is_number_unsigned() && aValue.get<uint64_t>() > static_cast<uint64_t>(MAX_SIZE)))
            {
                throw InvalidSetting(aField, "must be a whole number from 1 to " + std::to_string(MAX_SIZE), aValue);
            }
            return static_cast<uint32_t>(aValue.get<int64_t>());
        }

        float ReadColorComponent(const Json& aValue, const std::string& aField)
        {
            // Read as double first: a float conversion turns 1e40 into infinity.
            const double component = aValue.is_number() ? aValue.get<double>() : std::nan("");
            if (!std::isfinite(component) || component < 0.0 || component > 1.0)
            {
                throw InvalidSetting(aField, "must be a number from 0 to 1", aValue);
            }
            return static_cast<float>(component);
        }

        // A name scan stops at "All" or "None"; unknown names are skipped.
        uint32_t ReadDebugFeatures(const Json& aValue)
        {
            static const std::pair<const char*, uint32_t> NAMES[] = {
                { "Fps", DebugFeature::Fps }, { "Mem", DebugFeature::Mem }, { "Drawcalls", DebugFeature::Drawcalls },
                { "Cpu", DebugFeature::Cpu }, { "FpsGraph", DebugFeature::FpsGraph }, { "Filewatcher", DebugFeature::Filewatcher },
                { "OptimizeWarnings", DebugFeature::OptimizeWarnings },
                { "MemoryTrackingStackTraces", DebugFeature::MemoryTrackingStackTraces },
                { "MemoryTrackingAllAllocations", DebugFeature::MemoryTrackingAllAllocations },
            };
            // Bits accumulate across names. "All" or "None" returns at once, dropping earlier
            // names and ignoring later ones: ["Fps", "Mem"] gives Fps|Mem, but ["Fps", "None",
            // "Mem"] gives 0. Unknown names, and names in the wrong case, add nothing.
            uint32_t bits = 0;
            for (const std::string& name : ReadNames(aValue, "debug_features"))
            {
                if (name == "All")
                {
                    return ALL_DEBUG_FEATURES;
                }
                if (name == "None")
                {
                    return 0;
                }
                for (const auto& [known, bit] : NAMES)
                {
                    if (name == known)
                    {
                        bits |= bit;
                    }
                }
            }
            return bits;
        }

        void ReadMultiSampling(const Json& aValue, MultiSampling& aInOut)
        {
            static const std::pair<const char*, MultiSampling> NAMES[] = {
                { "Off", MultiSampling::Off }, { "Low", MultiSampling::Low },
                { "Medium", MultiSampling::Medium }, { "High", MultiSampling::High },
            };
            // The last known name wins, and unknown names leave the value as it was. For example,
            // ["High", "Ultra"] gives High, and ["Ultra"] keeps the previous setting.
            for (const std::string& name : ReadNames(aValue, "multisampling"))
            {
                for (const auto& [known, value] : NAMES)
                {
                    if (name == known)
                    {
                        aInOut = value;
                    }
                }
            }
        }

        // The library's reason without its bracketed error number.
        std::string PlainJsonReason(const Json::exception& anError)
        {
            const std::string text = anError.what();
            // Everything up to and including the first "] " is dropped. Text without that marker
            // is returned whole.
            const size_t end = text.find("] ");
            return end == std::string::npos ? text : text.substr(end + 2);
        }

        void ReadSize(const Json& aSize, const std::string& aField, uint32_t& aWidth, uint32_t& aHeight)
        {
            if (!aSize.is_object())
            {
                throw InvalidSetting(aField, "must be an object with \"w\" and \"h\"", aSize);
            }
            // Both "w" and "h" are required. Width is checked first, so a size missing both
            // reports ".w".
            aWidth = ReadSizeValue(aSize.value("w", Json()), aField + ".w");
            aHeight = ReadSizeValue(aSize.value("h", Json()), aField + ".h");
        }

        void ReadWindowSettings(const Json& aRoot, EngineConfiguration& aConfiguration)
        {
            static const Json NONE;
            // A missing section, or a root that is not an object, resolves to a null value, so the
            // refusal below shows "missing".
            const Json& window = aRoot.is_object() && aRoot.contains("window_settings") ? aRoot["window_settings"] : NONE;
            if (!window.is_object())
            {
                throw InvalidSetting("window_settings", "must be an object with a \"title\"", window);
            }
            // "title" is required and must be text. An empty title keeps the title the
            // configuration already had.
            const std::string title = ReadText(window.value("title", Json()), "title");
            if (!title.empty())
            {
                aConfiguration.myTitle = Platform::Utf8ToWide(title);
            }

            if (window.contains("clear_color"))
            {
                const Json& color = window["clear_color"];
                if (!color.is_object())
                {
                    throw InvalidSetting("clear_color", "must be an object with \"r\", \"g\", \"b\" and \"a\"", color);
                }
                // All four components are required. They are written one at a time into the
                // caller's copy, so a refusal partway leaves that copy half-changed, and
                // LoadSettings then discards it.
                aConfiguration.myClearColor.a = ReadColorComponent(color.value("a", Json()), "clear_color.a");
                aConfiguration.myClearColor.b = ReadColorComponent(color.value("b", Json()), "clear_color.b");
                aConfiguration.myClearColor.g = ReadColorComponent(color.value("g", Json()), "clear_color.g");
                aConfiguration.myClearColor.r = ReadColorComponent(color.value("r", Json()), "clear_color.r");
            }

            const bool hasWindowSize = window.contains("window_size");
            const bool hasRenderSize = window.contains("render_size");
            if (hasWindowSize)
            {
                ReadSize(window["window_size"], "window_size", aConfiguration.myWindowWidth, aConfiguration.myWindowHeight);
            }
            if (hasRenderSize)
            {
                ReadSize(window["render_size"], "render_size", aConfiguration.myRenderWidth, aConfiguration.myRenderHeight);
            }
            // When only one size is given, the other copies it: "window_size" 1280×720 alone also
            // sets the render size to 1280×720. With neither given, both keep their previous
            // values.
            if (hasWindowSize && !hasRenderSize)
            {
                aConfiguration.myRenderWidth = aConfiguration.myWindowWidth;
                aConfiguration.myRenderHeight = aConfiguration.myWindowHeight;
            }
            if (hasRenderSize && !hasWindowSize)
            {
                aConfiguration.myWindowWidth = aConfiguration.myRenderWidth;
                aConfiguration.myWindowHeight = aConfiguration.myRenderHeight;
            }

            const std::pair<const char*, bool*> flags[] = {
                { "enable_vsync", &aConfiguration.myEnableVsync },
                { "start_in_fullscreen", &aConfiguration.myStartInFullscreen },
                { "start_maximized", &aConfiguration.myStartMaximized },
                { "borderless", &aConfiguration.myBorderless },
            };
            // Each flag is optional. An absent flag keeps its previous value, but a non-boolean
            // such as 1 is refused.
            for (const auto& [key, flag] : flags)
            {
                if (window.contains(key))
                {
                    const Json& value = window[key];
                    if (!value.is_boolean())
                    {
                        throw InvalidSetting(key, "must be true or false", value);
                    }
                    *flag = value.get<bool>();
                }
            }

            // Unlike the other fields, an absent "debug_features" resets the features to none
            // instead of keeping them.
            aConfiguration.myDebugFeatures = window.contains("debug_features") ? ReadDebugFeatures(window["debug_features"]) : 0;

            if (window.contains("multisampling"))
            {
                ReadMultiSampling(window["multisampling"], aConfiguration.myMultiSampling);
            }
        }
    }

    bool LoadSettings(std::string_view aName)
    {
        SettingsState& state = SettingsState::Get();
        // A directory set beforehand is kept, so the executable's own path is only looked up when
        // nothing has overridden it.
        if (!state.executableDirectoryOverridden)
        {
            const auto executable = Platform::GetExecutablePath();
            if (!executable)
            {
                VELA_ASSERT(false && "GetModuleFileName failed in Vela::LoadSettings");
                state.loadFailure = "The settings file could not be found: the program's own path is unknown";
                return false;
            }
            state.executableDirectory = executable->parent_path();
        }

        std::string fileName(aName);
        // Only a name without any dot gets ".json": "game" becomes "game.json", while "game.cfg"
        // or "my.settings" is used as given.
        if (fileName.find('.') == std::string::npos)
        {
            fileName += ".json";
        }
        const std::filesystem::path path = state.executableDirectory / "settings" / fileName;
        std::string text;
        std::string reason;
        if (!Platform::ReadWholeFile(path, text, reason))
        {
            // The caller stops on this; an assertion line beside its own would only repeat it.
            state.loadFailure = "The settings file " + path.string() + " " + reason;
            return false;
        }
        // The failure text is cleared as soon as the file is read, even if its content is then
        // refused by an exception.
        state.loadFailure.clear();

        // Everything is read into copies first: a file refused halfway changes nothing.
        std::filesystem::path engineRoot = state.engineAssetRoot;
        // These copies start from the current state, so anything the file leaves out keeps its
        // earlier value.
        std::filesystem::path gameRoot = state.gameAssetRoot;
        std::filesystem::path cookedRoot = state.cookedAssetRoot;
        EngineConfiguration configuration = state.configuration;
        try
        {
            const Json root = ParseJsonDocument(text, path.string());
            // "assets_path" is optional. When it is present, "engine" and "game" are required and
            // "cooked" is optional. Each path is taken relative to the executable's folder and
            // normalized: "../assets" under "C:/bin" gives "C:/assets", and an absolute path
            // replaces the folder entirely.
            if (root.is_object() && root.contains("assets_path"))
            {
                const Json& paths = root["assets_path"];
                if (!paths.is_object())
                {
                    throw InvalidSetting("assets_path", "must be an object with \"engine\" and \"game\"", paths);
                }
                engineRoot = (state.executableDirectory / ReadText(paths.value("engine", Json()), "assets_path.engine")).lexically_normal();
                gameRoot = (state.executableDirectory / ReadText(paths.value("game", Json()), "assets_path.game")).lexically_normal();
                if (paths.contains("cooked"))
                {
                    cookedRoot = (state.executableDirectory / ReadText(paths["cooked"], "assets_path.cooked")).lexically_normal();
                }
            }
            // This is called even when the root is not an object, and it then refuses the file for
            // lacking "window_settings".
            ReadWindowSettings(root, configuration);
        }
        catch (const InvalidSetting& anError)
        {
            throw std::runtime_error("The settings file " + path.string() + " is refused: " + anError.what());
        }
        catch (const Json::parse_error& anError)
        {
            throw std::runtime_error("The settings file " + path.string() + " is refused: it is not valid JSON (" + PlainJsonReason(anError) + ")");
        }
        // The state is changed only here, after every field was accepted, so a refused file leaves
        // the previous settings whole.
        state.configuration = std::move(configuration);
        state.engineAssetRoot = std::move(engineRoot);
        state.gameAssetRoot = std::move(gameRoot);
        state.cookedAssetRoot = std::move(cookedRoot);
        return true;
    }
}
