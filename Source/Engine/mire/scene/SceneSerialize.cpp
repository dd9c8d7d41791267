/*
 * Builds a Scene from a level's ".leveldata" folder, which holds one JSON file per object.
 * LoadScene resets the scene, lists the folder's extension-less files in sorted order, and parses
 * each one through ReadSceneObject. It then stores each object under the id FindIdByGuidString
 * gives for the file's stem and counts the object's path in pathUseCounts. ReadSceneObject fills
 * the name, path and transform, with explicit translation, rotation and scale overriding the
 * matrix, then the definition and typed properties, checking number ranges with the helpers above
 * it. A FieldError drops just that object, while any other library error from parsing aborts the
 * load with the objects read so far kept.
 */
#include "mire/scene/SceneSerialize.h"

#include "mire/core/JsonDocument.h"
#include "mire/property/JsonReading.h"
#include "mire/scene/ObjectIdTable.h"
#include "mire/settings/Settings.h"
#include "mire/stringRegistry/StringRegistry.h"
#include "Platform/file/WholeFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>

namespace Vela
{
    namespace
    {
        using JsonReading::FieldError;
        using JsonReading::ReadField;

        // Far past any level yet small enough that the world's arithmetic stays finite; a scale of 0 would
        // flatten the object away, a negative one mirrors it as authored. The game's own levels stay below
        // ten; a thousand still stretches a small primitive into a floor thousands wide.
        constexpr double MAX_POSITION = JsonReading::MAX_PROPERTY_NUMBER;
        constexpr double MAX_SCALE = 1e3;

        // The explicit check makes a non-text value raise a ValueError reading "must be text",
        // which is reported under the field, rather than the library's type error.
        StringId Intern(const nlohmann::json& aJson)
        {
            if (!aJson.is_string())
            {
                throw JsonReading::ValueError("must be text", aJson);
            }
            return StringRegistry::RegisterOrGetString(aJson.get<std::string>());
        }

        // Needs exactly three elements, each within ±aLimit as checked by ReadBoundedFloat. For
        // example, [1, 2] or a lone number is refused.
        Vector3<float> ReadVector3(const nlohmann::json& aJson, double aLimit)
        {
            if (!aJson.is_array() || aJson.size() != 3)
            {
                throw JsonReading::ValueError("must be a list of three numbers", aJson);
            }
            return { JsonReading::ReadBoundedFloat(aJson[0], aLimit), JsonReading::ReadBoundedFloat(aJson[1], aLimit), JsonReading::ReadBoundedFloat(aJson[2], aLimit) };
        }

        // Written as !(fabs <= MAX_SCALE) so that a NaN component, which fails every comparison,
        // is refused too. For example, -2 passes, while 0 or 1001 is refused. The message shows
        // the three components as a JSON list.
        void CheckScale(const Vector3<float>& aScale)
        {
            if (aScale.x == 0.0f || aScale.y == 0.0f || aScale.z == 0.0f || !(std::fabs(aScale.x) <= MAX_SCALE) ||
                !(std::fabs(aScale.y) <= MAX_SCALE) || !(std::fabs(aScale.z) <= MAX_SCALE))
            {
                throw JsonReading::ValueError("must be numbers from -1000 to 1000 other than 0", nlohmann::json{ aScale.x, aScale.y, aScale.z });
            }
        }

        // Not recursive. Any entry whose name has no extension is listed, including a subfolder
        // without a dot. Such a folder then fails the file read in LoadScene and is skipped there.
        std::vector<std::filesystem::path> ListObjectFiles(const std::filesystem::path& aDirectory)
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(aDirectory))
            {
                if (!entry.path().filename().has_extension())
                {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            return files;
        }
    }

    // Fills aOut in place and appends to its properties, so aOut is expected to be freshly made.
    void ReadSceneObject(const nlohmann::json& aDocument, SceneObject& aOut, const char* aSourceName)
    {
        using JsonReading::MemberOrNull;

        if (!aDocument.is_object())
        {
            throw FieldError("object", JsonReading::ValueError("must be an object", aDocument).what());
        }
        // A missing "name" gives "unknown". If the name is present but not text, the default
        // "Scene Object" remains when the error is reported.
        if (const auto name = aDocument.find("name"); name != aDocument.end())
        {
            ReadField("name", [&] {
                if (!name->is_string())
                {
                    throw JsonReading::ValueError("must be text", *name);
                }
                aOut.name = name->get<std::string>();
            });
        }
        else
        {
            aOut.name = "unknown";
        }
        // A null scene makes SetPath move no use counts, since LoadScene counts paths itself once
        // the object is accepted. A missing "path" gives the null id.
        ReadField("path", [&] { aOut.SetPath(nullptr, aDocument.contains("path") ? Intern(aDocument["path"]) : StringId()); });

        if (const auto transform = aDocument.find("transform"); transform != aDocument.end())
        {
            ReadField("transform", [&] {
                std::array<float, 16> values{};
                if (!transform->is_array() || transform->size() != values.size())
                {
                    throw JsonReading::ValueError("must be a list of 16 numbers", *transform);
                }
                for (size_t index = 0; index < values.size(); ++index)
                {
                    values[index] = JsonReading::ReadBoundedFloat((*transform)[index], MAX_POSITION);
                }
                // The 16 numbers are decomposed into translation, rotation and scale. Each is
                // bounded by MAX_POSITION, not by the scale limit.
                aOut.FromMatrix(Matrix4x4<float>(values));
                // The matrix's scale is checked only when no "scale" member follows, because an
                // explicit one replaces it and is checked there. A matrix with a zero scale plus
                // "scale": [1, 1, 1] is therefore accepted.
                if (!aDocument.contains("scale"))
                {
                    CheckScale(aOut.scale);
                }
            });
        }
        // Explicit parts win over the matrix.
        if (const auto translation = aDocument.find("translation"); translation != aDocument.end())
        {
            ReadField("translation", [&] { aOut.translation = ReadVector3(*translation, MAX_POSITION); });
        }
        if (const auto rotation = aDocument.find("rotation"); rotation != aDocument.end())
        {
            // Rotation uses the position bound, not an angle range, so 720 degrees is accepted as
            // is.
            ReadField("rotation", [&] { aOut.rotation = ReadVector3(*rotation, MAX_POSITION); });
        }
        if (const auto scale = aDocument.find("scale"); scale != aDocument.end())
        {
            ReadField("scale", [&] {
                aOut.scale = ReadVector3(*scale, MAX_SCALE);
                CheckScale(aOut.scale);
            });
        }
        if (const auto definition = aDocument.find("object-definition"); definition != aDocument.end())
        {
            ReadField("object-definition", [&] { aOut.definition = Intern(*definition); });
        }
        if (const auto properties = aDocument.find("properties"); properties != aDocument.end())
        {
            ReadField("properties", [&] { JsonReading::RequireArray(*properties); });
            for (const nlohmann::json& element : *properties)
            {
                StringId name;
                StringId typeName;
                // Name and type are read together under the "properties" label. Unlike
                // definitions, scene entries carry no group, description or flags.
                ReadField("properties", [&] {
                    name = Intern(MemberOrNull(element, "name"));
                    typeName = Intern(MemberOrNull(element, "type"));
                });
                const PropertyTypeBase* type = PropertyTypeBase::FindType(typeName);
                if (!type)
                {
                    printf("Skipping property '%s' of unknown type '%s' in %s\n", name.GetString(), typeName.GetString(), aSourceName);
                    continue;
                }
                // Appended before its value is read and removed again if the read throws, so a
                // failed entry never stays in the list.
                ScenePropertyEntry& entry = aOut.properties.emplace_back();
                entry.name = name;
                entry.type = type;
                try
                {
                    ReadField(name.GetString(), [&] { entry.value = Property(type, MemberOrNull(element, "value")); });
                }
                catch (...)
                {
                    aOut.properties.pop_back();
                    throw;
                }
            }
        }
    }

    bool LoadScene(const char* aPath, Scene& aOutScene)
    {
        const std::filesystem::path full = Settings::GameAssetRoot() / aPath;
        // The scene name keeps aPath as given, and the path is only the stem. For example,
        // "levels/one" gives the name "levels/one", the path "one" and the folder
        // "<root>/levels/one.leveldata".
        aOutScene.SetName(aPath);
        aOutScene.SetPath(full.stem().string().c_str());
        // Clear runs after name and path are set, and leaves both in place.
        aOutScene.Clear();

        std::filesystem::path directory = full;
        directory += ".leveldata";
        if (!std::filesystem::exists(directory))
        {
            // A level with no folder is a valid, empty scene.
            return true;
        }

        // Sorted, so that loading does not depend on the file system's listing order.
        for (const std::filesystem::path& file : ListObjectFiles(directory))
        {
            const std::string fileName = file.string();
            std::string text;
            std::string reason;
            if (!Platform::ReadWholeFile(file, text, reason))
            {
                printf("Skipping scene entry that cannot be read as a file (%s): %s\n", reason.c_str(), fileName.c_str());
                continue;
            }

            SceneObject object;
            // The file is recorded before parsing, so the object always carries the file it came
            // from.
            object.file = fileName;
            try
            {
                const nlohmann::json document = ParseJsonDocument(text, fileName);
                ReadSceneObject(document, object, fileName.c_str());
            }
            catch (const FieldError& anError)
            {
                // One object left out; the level's own check refuses it when that was the player or the exit.
                printf("Scene object file %s, object \"%s\" is left out: %s\n", fileName.c_str(), object.name.c_str(), anError.what());
                continue;
            }
            catch (const nlohmann::json::exception& anError)
            {
                // Objects added before this file remain in aOutScene when this throws.
                throw std::runtime_error("Scene object file " + fileName + " is refused: " + JsonReading::PlainReason(anError));
            }

            // The id comes from the file's stem. Assigning through objects[id] replaces any object
            // already stored under the same id.
            const uint32_t id = FindIdByGuidString(file.stem().string().c_str());
            // Counts are keyed by the path's text, so every object without a path is counted
            // together under the empty text.
            ++aOutScene.pathUseCounts[object.path];
            aOutScene.objects[id] = std::make_shared<SceneObject>(std::move(object));
        }
        return true;
    }
}
