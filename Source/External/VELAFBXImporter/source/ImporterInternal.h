#pragma once
// The steps shared by the model and animation imports.
#include "VelaFBXRecords.h"

#include "Platform/fbx/FbxScene.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VelaFBX
{
    struct ImporterState;
    struct MeshScratch;

    // Every import failure is raised as a runtime error carrying its message.
    [[noreturn]] void ThrowImportError(const std::string& aMessage);

    // Creates the per-import importer and scene and destroys them again when the import ends,
    // normally or by a thrown error.
    class ImportSession
    {
    public:
        explicit ImportSession(ImporterState& aState);
        ~ImportSession();
        ImportSession(const ImportSession&) = delete;
        ImportSession& operator=(const ImportSession&) = delete;

        // Checks the file, initialises the importer on it and creates the scene to import into. On failure
        // the state's last error says why (aNoImporterError when the library was not set up) and false is returned.
        bool Open(ImporterState& aState, const std::string& aPath, const char* aNoImporterError);

        Vela::Fbx::Importer* importer = nullptr;
        Vela::Fbx::Scene* scene = nullptr;
    };

    bool GatherBones(const Vela::Fbx::Node* aNode, Skeleton& aSkeleton, std::vector<Bone>& someEvents,
                     std::vector<Socket>& someSockets, int32_t aParentIndex);
    uint32_t FindMeshNodes(Vela::Fbx::Node* aNode, std::vector<Vela::Fbx::Node*>& someNodes);
    int32_t FindLodGroupNodes(Vela::Fbx::Node* aNode, std::vector<Vela::Fbx::Node*>& someNodes);

    // aLastUse: nothing reads the node's mesh after this, so its values may be freed on the way.
    bool ExtractMesh(const Vela::Fbx::Scene* aScene, Vela::Fbx::Node* aNode, Skeleton& aSkeleton,
                     std::vector<ImportedMesh>& someOut, bool aDeduplicate, MeshScratch& aScratch, bool aLastUse);
    // Extracts mesh nodes' parts, once for geometry that several nodes share (keyed by the geometry
    // and the node's material list); every node still gets its own copy of the parts, under its name.
    class SharedMeshParts
    {
    public:
        SharedMeshParts(const std::vector<Vela::Fbx::Node*>& someMeshNodes, MeshScratch& aScratch);
        void Extract(const Vela::Fbx::Scene* aScene, Vela::Fbx::Node* aNode, Skeleton& aSkeleton,
                     std::vector<ImportedMesh>& someOut, bool aDeduplicate);

    private:
        struct Key
        {
            const Vela::Fbx::Mesh* mesh;
            std::vector<const Vela::Fbx::Material*> materials;
            bool operator<(const Key& aOther) const { return mesh != aOther.mesh ? mesh < aOther.mesh : materials < aOther.materials; }
        };
        MeshScratch& myScratch;
        struct Users
        {
            int total = 0;  // mesh nodes of the geometry
            int left = 0;   // of those, not extracted yet
        };
        std::map<const Vela::Fbx::Mesh*, Users> myUsers;
        std::map<Key, std::vector<ImportedMesh>> myParts;
    };

    // The de-duplication of one part's vertices: a vertex takes the index of the first vertex with an equal
    // VertexHash (equal hashes are equal vertices), so the hash of every candidate vertex is needed; they
    // are worked out beforehand, several at a time, and only looked up here in corner order.
    class VertexDeduplicator
    {
    public:
        static constexpr size_t HASHED_VALUES = 44;
        using Values = std::array<uint32_t, HASHED_VALUES>;
        // The hashed four-byte values in layout order (position x, y, z, then all after the position's w),
        // with -0.0 read as +0.0 (bone indices as they are).
        static void GetHashedValues(const Vertex& aVertex, Values& aOut);
        static uint64_t HashValues(const Values& someValues);
        // The VertexHash of each of aCount vertices. Bit i of aZeroValues set: hashed value i is zero in all of them.
        static void HashVertices(const Vertex* someVertices, size_t aCount, uint64_t* someOut, uint64_t aZeroValues = 0);

        // Empties the table, sized for about aExpected distinct hashes (it grows when there are more).
        void Reset(size_t aExpected);
        // For each hash numbered aBegin to aEnd in order (those before it added already), into someIndices: the index
        // of the first earlier hash equal to it, or the next index when it is new; someFirsts gets the number of each
        // hash that took a new index. Hashes from aEnd on are not read.
        void AddAll(const uint64_t* someHashes, size_t aBegin, size_t aEnd, uint32_t* someIndices, std::vector<uint32_t>& someFirsts);
        size_t HeldBytes() const { return mySlots.capacity() * sizeof(Slot); }

    private:
        static constexpr uint32_t EMPTY = UINT32_MAX;
        // The hashes themselves stay in the caller's array: a slot holds the number of the first hash
        // that took it and that hash's upper half, which settles nearly every mismatch without a look-up.
        struct Slot
        {
            uint32_t tag = 0;
            uint32_t first = EMPTY;
        };
        void Rebuild(size_t aCapacity, const uint64_t* someHashes);  // power of two

        // Open addressing with linear probing, at most half full.
        std::vector<Slot> mySlots;
        uint64_t myMask = 0;
        uint32_t myCount = 0;
    };

    // Tables ExtractMesh needs for every mesh, kept from import to import so their memory is reused.
    struct MeshScratch
    {
        // Where a corner's vertex values are read: the direct-array index (-1 for none) in each of the mesh's
        // mapping layers (at most 4 uv sets, normal, tangent, binormal, 4 colour sets); the rest is unused.
        static constexpr size_t LAYER_SLOTS = 11;
        using CornerSources = std::array<int, LAYER_SLOTS>;
        // By control point, latestStride values each: the part stamp, then the candidate and the sources
        // (as many as the mesh has mapping layers) of its latest corner in the part stamped partStamp.
        // Sized to the mesh's layers, not to the most there can be: most meshes map three or four.
        static constexpr size_t LATEST_STAMP = 0, LATEST_CANDIDATE = 1, LATEST_SOURCES = 2;
        std::vector<uint32_t> latestCorners;
        size_t latestStride = 0;
        uint32_t partStamp = 0;
        // The first corner of each distinct (control point, sources) pair in a part, whose vertex is hashed:
        // 1 + the mesh's layer count values each, the control point and then the corner's sources. With the sources
        // at hand the vertices need neither the corners nor the layers' index arrays, which can go first.
        std::vector<int> candidates;
        std::vector<uint64_t> candidateHashes;
        std::vector<uint32_t> candidateIndices;  // the vertex index each candidate takes
        std::vector<uint32_t> keptCandidates;    // the candidate each vertex is made from
        VertexDeduplicator deduplicator;

        // A large latest-corner table is done with once the candidates are found: freed then, its room
        // serves the vertices and the de-duplication tables. All zero again, it reads as unstamped.
        static constexpr size_t KEPT_LATEST_BYTES = size_t(2) << 20;
        void ReleaseLargeLatestCorners()
        {
            if (latestCorners.capacity() * sizeof(uint32_t) > KEPT_LATEST_BYTES)
                latestCorners = std::vector<uint32_t>();
        }

        // Called once a part's vertex block is reserved, before it is written. The block mostly lies on
        // fresh pages at the heap's top, above the holes the file, the scene, the triangulation and the
        // freed corners left; when it is larger than any part's before (and at least LARGE_PART_BYTES),
        // the free pages of those holes go back to the system rather than stay resident beside it.
        // Reserved first, the block takes a hole large enough for it instead of having its pages handed
        // back and faulted in again. Later imports of that size find the heap's pages in place: handing
        // them back every time would cost each of them its page faults again.
        static constexpr size_t LARGE_PART_BYTES = size_t(4) << 20;
        size_t largestPartBytes = 0;
        void HandBackFreePages(size_t aVertexBytes);

        // Scratch kept between imports at most; a larger one is freed when its import ends.
        static constexpr size_t KEPT_BYTES = size_t(8) << 20;  // a 65,000-triangle mesh's worth
        size_t HeldBytes() const;
        // Frees everything when more than KEPT_BYTES is held; true when it did.
        bool Trim();
    };

    struct ImporterState
    {
        Vela::Fbx::Manager* manager = nullptr;
        Vela::Fbx::IoSettings* ioSettings = nullptr;
        Vela::Fbx::GeometryConverter* geometryConverter = nullptr;
        Vela::Fbx::AxisSystem targetAxisSystem;
        Vela::Fbx::Importer* importer = nullptr;
        // Serialises whole imports (and set-up/tear-down against them).
        std::mutex importMutex;
        std::string lastError;
        MeshScratch meshScratch;
    };
    ImporterState& GetImporterState();

    uint64_t VertexHash(const Vertex& aVertex);

    void ConvertMatrix(const Vela::Fbx::AMatrix& aMatrix, Matrix4x4f& aOut);
    void ReadMaterial(const Vela::Fbx::Material* aMaterial, Material& aOut);
    MaterialTexture FindTextureFile(const Vela::Fbx::Material* aMaterial, const char* aPropertyName);

    // The node name with everything up to and including its last ':' removed.
    std::string StripNamespace(const std::string& aNodeName);
}
