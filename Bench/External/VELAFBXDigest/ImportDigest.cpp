// Prints one digest per file of everything LoadModel and LoadAnimation put in their records, so a
// change meant to keep results can be checked bit for bit: run before and after, compare the lines.
// Arguments: FBX files or folders (default: the real files and the large files the import benchmark writes);
// --force-tangents and --no-deduplicate import the models with those LoadModel flags instead.
#include "VelaFBXImporter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
    // FNV-1a over raw bytes.
    class Digest
    {
    public:
        // Folds each byte into the running value in order, so the result depends on the order of
        // the calls as well as on their bytes: the same fields hashed in another order give
        // another digest.
        void Bytes(const void* aData, size_t aSize)
        {
            const auto* bytes = static_cast<const unsigned char*>(aData);
            for (size_t i = 0; i < aSize; ++i)
                myValue = (myValue ^ bytes[i]) * 0x100000001b3ull;
        }
        // Hashes the sizeof(T) bytes of the value exactly as they lie in memory, so a float enters
        // by its bit pattern (0.0 and -0.0 differ), which is what a bit-for-bit comparison needs.
        template <class T> void Value(const T& aValue) { Bytes(&aValue, sizeof(aValue)); }
        void Text(const std::string& aText)
        {
            // The length goes in first so that the boundary between strings counts: "ab" then "c"
            // and "a" then "bc" give the same six... the same three bytes but different digests.
            Value(aText.size());
            Bytes(aText.data(), aText.size());
        }
        template <class T> void Array(const std::vector<T>& someValues)
        {
            // The element count goes first, then all elements as one block of bytes; an empty
            // vector adds only its count of zero.
            Value(someValues.size());
            Bytes(someValues.data(), someValues.size() * sizeof(T));
        }
        uint64_t Get() const { return myValue; }

    private:
        // The 64-bit FNV-1a offset basis: a Digest that was given nothing returns this value.
        uint64_t myValue = 0xcbf29ce484222325ull;
    };

    // Copies an unordered map into a map ordered by key, so the digest does not depend on
    // hash-table iteration order, which two runs or two builds need not share.
    template <class T> std::map<std::string, T> Sorted(const std::unordered_map<std::string, T>& someValues)
    {
        return {someValues.begin(), someValues.end()};
    }

    void AddMeshes(Digest& aDigest, const std::vector<VelaFBX::ImportedMesh>& someMeshes)
    {
        // The mesh count is hashed first, so one mesh and two meshes whose bytes run together
        // still give different digests.
        aDigest.Value(someMeshes.size());
        for (const VelaFBX::ImportedMesh& mesh : someMeshes)
        {
            aDigest.Array(mesh.vertices);
            aDigest.Array(mesh.indices);
            aDigest.Value(mesh.materialIndex);
            aDigest.Text(mesh.name);
            aDigest.Value(mesh.bounds);
            aDigest.Value(mesh.box);
        }
    }

    uint64_t ModelDigest(const VelaFBX::ImportedModel& aModel)
    {
        Digest digest;
        AddMeshes(digest, aModel.meshes);
        // Each LOD level adds its level number, threshold, meshes and bounds, in the order the
        // groups and levels are stored.
        for (const auto& group : aModel.lodGroups)
            for (const VelaFBX::LodLevel& level : group)
            {
                digest.Value(level.level);
                digest.Value(level.threshold);
                AddMeshes(digest, level.meshes);
                digest.Value(level.bounds);
            }
        for (const VelaFBX::Material& material : aModel.materials)
        {
            digest.Text(material.name);
            for (const VelaFBX::MaterialTexture& texture : material.textures)
            {
                digest.Text(texture.fileName);
                digest.Text(texture.filePath);
                digest.Text(texture.relativeFilePath);
            }
        }
        digest.Text(aModel.skeleton.name);
        for (const VelaFBX::Bone& bone : aModel.skeleton.bones)
        {
            digest.Value(bone.matrix);
            digest.Value(bone.parent);
            digest.Text(bone.nodeName);
            digest.Text(bone.name);
            digest.Array(bone.children);
        }
        // Sockets are hashed by name order through Sorted, because the map they come from has no
        // fixed order.
        for (const auto& [name, socket] : Sorted(aModel.skeleton.sockets))
        {
            digest.Text(name);
            digest.Value(socket.matrix);
            digest.Value(socket.parent);
        }
        digest.Text(aModel.name);
        digest.Value(aModel.bounds);
        digest.Value(aModel.box);
        return digest.Get();
    }

    uint64_t AnimationDigest(const VelaFBX::ImportedAnimation& aAnimation)
    {
        Digest digest;
        for (const VelaFBX::AnimationFrame& frame : aAnimation.frames)
        {
            // Each frame adds its global, local and socket transforms in that order, each map
            // sorted by bone or socket name.
            for (const auto* transforms : {&frame.globalTransforms, &frame.localTransforms, &frame.socketTransforms})
                for (const auto& [name, matrix] : Sorted(*transforms))
                {
                    digest.Text(name);
                    digest.Value(matrix);
                }
            // Events active in the frame go in by name order, each with its flag.
            for (const auto& [name, active] : Sorted(frame.activeEvents))
            {
                digest.Text(name);
                digest.Value(active);
            }
        }
        for (const std::string& name : aAnimation.eventNames)
            digest.Text(name);
        // The frame count, duration and frame rate go in after all frames and event names.
        digest.Value(aAnimation.frameCount);
        digest.Value(aAnimation.duration);
        digest.Value(aAnimation.frameRate);
        return digest.Get();
    }

    // Paths are made canonical: the model's name is its path, which enters the digest.
    void AddFiles(const std::filesystem::path& aGiven, std::vector<std::string>& someFiles)
    {
        // weakly_canonical also accepts a path that does not exist; such a path is not a directory
        // and is added as it stands, so its failure shows later as an error or "-" in its line.
        const std::filesystem::path path = std::filesystem::weakly_canonical(aGiven);
        if (!std::filesystem::is_directory(path))
        {
            someFiles.push_back(path.string());
            return;
        }
        // Only the folder's own entries are taken, not its subfolders, and only those whose
        // extension is exactly ".fbx" (".FBX" does not match).
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.path().extension() == ".fbx")
                someFiles.push_back(entry.path().string());
    }
}

int main(int aCount, char** someArguments)
{
    std::vector<std::string> files;
    bool forceTangents = false;
    bool deduplicate = true;
    bool anyFile = false;
    // The flags may stand anywhere among the arguments; all of them are read before any import, so
    // each applies to every file.
    for (int i = 1; i < aCount; ++i)
    {
        if (std::strcmp(someArguments[i], "--force-tangents") == 0)
            forceTangents = true;
        else if (std::strcmp(someArguments[i], "--no-deduplicate") == 0)
            deduplicate = false;
        else
        {
            AddFiles(someArguments[i], files);
            // Set for any path argument, even a folder with no FBX files, which then keeps the
            // default files out.
            anyFile = true;
        }
    }
    if (!anyFile)
    {
        // With no path arguments: the fixture files, plus the benchmark's written files when that
        // folder exists.
        AddFiles(std::filesystem::path(VELA_FIXTURES_DIR) / "fbx", files);
        const std::filesystem::path written = std::filesystem::temp_directory_path() / "vela_import_bench";
        if (std::filesystem::exists(written))
            AddFiles(written, files);
    }
    // Sorting by full path keeps the output lines in the same order on every run, whatever order
    // the directory listing gave.
    std::sort(files.begin(), files.end());
    // Init comes before the first load and Uninit after the last, so the importer is set up once
    // for all files.
    VelaFBX::InitImporter();
    for (const std::string& file : files)
    {
        // "-" stays when a load returns false; the model and the animation are tried apart, so a
        // failure in one still lets the other print.
        std::string model = "-", animation = "-";
        try
        {
            VelaFBX::ImportedModel imported;
            char text[32];
            if (VelaFBX::LoadModel(file, imported, forceTangents, deduplicate))
            {
                // %016llx always prints sixteen hex digits, zero padded, which with its terminator
                // fits the 32-character buffer.
                std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(ModelDigest(imported)));
                model = text;
            }
        }
        catch (const std::exception& aError)
        {
            model = std::string("error: ") + aError.what();
        }
        try
        {
            VelaFBX::ImportedAnimation imported;
            char text[32];
            if (VelaFBX::LoadAnimation(file, imported))
            {
                std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(AnimationDigest(imported)));
                animation = text;
            }
        }
        catch (const std::exception& aError)
        {
            animation = std::string("error: ") + aError.what();
        }
        // Only the file name is printed, so lines compare equal across machines whose folders
        // differ.
        std::printf("%s model %s animation %s\n", std::filesystem::path(file).filename().c_str(), model.c_str(), animation.c_str());
    }
    VelaFBX::UninitImporter();
    // The exit status is 0 whatever happened to the files; failures show only in the printed
    // lines.
    return 0;
}
