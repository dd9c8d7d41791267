/*
 * Loads object definitions from JSON ".kvo" files below the game asset root, and merges a placed
 * object's own values into the properties its definition declares. DiscoverFiles walks a folder,
 * sorts what it finds and hands each file to LoadObjectDefinition, then keeps the result under its
 * file-stem name. LoadObjectDefinition reads and parses the file and fills the definition through
 * ReadDefinition. It turns field and JSON errors into one runtime_error that names the file.
 * MergeOverrides finds an object's definition through the manager's Find, so definitions must be
 * discovered before objects are merged.
 */
#include "mire/scene/SceneObjectDefinition.h"

#include "mire/core/JsonDocument.h"
#include "mire/property/JsonReading.h"
#include "mire/settings/Settings.h"
#include "mire/stringRegistry/StringRegistry.h"
#include "Platform/file/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>

namespace Vela
{
    namespace
    {
        // A value that is not text makes get<std::string> throw the library's type error instead
        // of registering anything.
        StringId Intern(const nlohmann::json& aJson)
        {
            return StringRegistry::RegisterOrGetString(aJson.get<std::string>());
        }

        // Appends to aOut.properties and never clears it. A document without "properties" leaves
        // aOut with only its parent set.
        void ReadDefinition(const nlohmann::json& aDocument, SceneObjectDefinition& aOut, const char* aSourceName)
        {
            using JsonReading::MemberOrNull;
            using JsonReading::ReadField;

            ReadField("parent-object-definition", [&] { aOut.parent = Intern(MemberOrNull(aDocument, "parent-object-definition")); });
            const auto properties = aDocument.find("properties");
            if (properties == aDocument.end())
            {
                return;
            }
            ReadField("properties", [&] { JsonReading::RequireArray(*properties); });
            for (const nlohmann::json& element : *properties)
            {
                // These are declared outside the lambdas so that the values read inside ReadField
                // are still there afterwards.
                StringId name;
                StringId group;
                StringId description;
                StringId typeName;
                uint8_t flags = 0;
                // The name is read under the field label "properties" because the entry has no
                // name yet. Every later field of this entry is reported under the name it read.
                ReadField("properties", [&] {
                    JsonReading::RequireObjectForValue(element);
                    name = Intern(MemberOrNull(element, "name"));
                });
                ReadField(name.GetString(), [&] {
                    // A missing "group" or "description" becomes the empty text rather than an
                    // error.
                    group = Intern(element.value("group", nlohmann::json("")));
                    description = Intern(element.value("description", nlohmann::json("")));
                    // Both flags can be set at once: is-dynamic and is-per-instance both true give
                    // flags 3.
                    if (MemberOrNull(element, "is-dynamic").get<bool>())
                    {
                        flags |= IsDynamic;
                    }
                    if (MemberOrNull(element, "is-per-instance").get<bool>())
                    {
                        flags |= IsPerInstance;
                    }
                    typeName = Intern(MemberOrNull(element, "type"));
                });
                // The type is looked up by its registered name. An unknown type is not an error:
                // the property is dropped with a line, and the rest of the file still loads.
                const PropertyTypeBase* type = PropertyTypeBase::FindType(typeName);
                if (!type)
                {
                    printf("Skipping property '%s' of unknown type '%s' in %s\n", name.GetString(), typeName.GetString(), aSourceName);
                    continue;
                }
                // The entry is appended before its value is read. If the read throws, it is
                // removed again so that no half-filled entry is left, and the error is passed on.
                DefinitionPropertyEntry& entry = aOut.properties.emplace_back();
                entry.name = name;
                entry.type = type;
                entry.flags = flags;
                entry.group = group;
                entry.description = description;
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

    void LoadObjectDefinition(SceneObjectDefinition& aOut, const char* aRelativePath)
    {
        // The relative path and name are set before the file is read, so they are filled in even
        // when loading then throws. The name is the stem of the file name: "objects/door.kvo"
        // gives "door".
        aOut.relativePath = aRelativePath;
        const std::filesystem::path relative(aRelativePath);
        aOut.name = StringRegistry::RegisterOrGetString(relative.filename().stem().string());

        const std::filesystem::path file = Settings::GameAssetRoot() / relative;
        const std::string fileName = file.string();
        std::string text;
        std::string reason;
        if (!Platform::ReadWholeFile(file, text, reason))
        {
            // The reason text comes from the platform reader and completes the sentence after the
            // file name.
            throw std::runtime_error("Object definition file " + fileName + " " + reason);
        }
        try
        {
            // A FieldError keeps the field's own message. Any other library exception is reduced
            // to its plain reason, and both are reported as a refusal of this file.
            const nlohmann::json document = ParseJsonDocument(text, fileName);
            ReadDefinition(document, aOut, fileName.c_str());
        }
        catch (const JsonReading::FieldError& anError)
        {
            throw std::runtime_error("Object definition file " + fileName + " is refused: " + anError.what());
        }
        catch (const nlohmann::json::exception& anError)
        {
            throw std::runtime_error("Object definition file " + fileName + " is refused: " + JsonReading::PlainReason(anError));
        }
    }

    void SceneObjectDefinitionManager::DiscoverFiles(std::string_view aDirectory)
    {
        // Gather first and sort, so that the definition kept for a duplicate name does not depend on
        // the file system's listing order. Path order visits a folder before its contents.
        const std::filesystem::path& root = Settings::GameAssetRoot();
        // A relative folder is one below the game root, where every definition's relative path starts.
        std::filesystem::path directory(aDirectory);
        // An absolute folder is used as given. A relative one is joined to the root and
        // normalized, so "defs/../objects" becomes "<root>/objects".
        if (directory.is_relative())
        {
            if (root.empty())
            {
                printf("Object definitions not discovered: the folder %s is relative and there is no game asset root\n",
                       directory.string().c_str());
                return;
            }
            directory = (root / directory).lexically_normal();
        }
        std::vector<std::filesystem::path> files;
        // If the folder cannot be opened, the iterator throws std::filesystem::filesystem_error,
        // which is not caught here. The extension test is case-sensitive, so a ".KVO" file is not
        // collected.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        {
            if (entry.is_regular_file() && entry.path().extension() == ".kvo")
            {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());

        for (const std::filesystem::path& file : files)
        {
            // lexically_relative gives an empty path only when no relative path exists, for
            // example a file on another drive than the root. A file elsewhere on the same drive
            // gives a "../" path and is still loaded.
            const std::filesystem::path relative = file.lexically_relative(root);
            if (relative.empty())
            {
                printf("Object definition file %s is not reachable from the game asset root; not loaded\n", file.string().c_str());
                continue;
            }
            auto definition = std::make_unique<SceneObjectDefinition>();
            // A file that fails to load throws out of DiscoverFiles and stops the remaining files.
            // Definitions already stored stay in the map.
            LoadObjectDefinition(*definition, relative.string().c_str());
            // The duplicate is detected only after it is fully loaded, and is then discarded.
            // Because files are sorted, "a/door.kvo" wins over "b/door.kvo".
            if (myDefinitions.contains(definition->name))
            {
                printf("Multiple kvo files exist with same name. That is not allowed: %s\n", definition->name.GetString());
                continue;
            }
            // The name is copied out before the definition is moved into the map.
            const StringId name = definition->name;
            myDefinitions.emplace(name, std::move(definition));
        }
    }

    const SceneObjectDefinition* SceneObjectDefinitionManager::Find(StringId aName) const
    {
        const auto found = myDefinitions.find(aName);
        // Gives null for any name that was never discovered.
        return found != myDefinitions.end() ? found->second.get() : nullptr;
    }

    // Appends to aOut without clearing it. Entries keep the definition's declared order.
    void SceneObjectDefinition::MergeOverrides(const SceneObject& anObject, const SceneObjectDefinitionManager& aManager, std::vector<DefinitionPropertyEntry>& aOut)
    {
        const SceneObjectDefinition* definition = aManager.Find(anObject.definition);
        if (!definition)
        {
            return;
        }
        for (const DefinitionPropertyEntry& declared : definition->properties)
        {
            DefinitionPropertyEntry& merged = aOut.emplace_back(declared);
            // A property that is not per-instance always keeps the definition's default, whatever
            // the object stores.
            if (!(declared.flags & IsPerInstance))
            {
                continue;
            }
            // Only the object's first entry with this name is used, and only when its type pointer
            // matches. For a per-instance float "speed" with default 1, an object value of float 5
            // gives 5, but an int "speed" leaves 1.
            const auto sameName = std::find_if(anObject.properties.begin(), anObject.properties.end(),
                [&](const ScenePropertyEntry& anEntry) { return anEntry.name == declared.name; });
            if (sameName != anObject.properties.end() && sameName->type == declared.type)
            {
                merged.value = sameName->value;
            }
        }
    }
}
