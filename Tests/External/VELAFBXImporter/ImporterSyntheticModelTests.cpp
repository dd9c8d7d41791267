// Written files for what real files lack: materials by polygon, many influences, namespaces,
// sockets and events, LOD groups, missing UVs, files in metres.
#include "FbxTestWriter.h"
#include "ImporterInternal.h"
#include "ImporterTestSupport.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

using VelaTest::FbxTestWriter;
using VelaTest::ImporterTest;

namespace
{
    // Two unit quads side by side in the z = 0 plane.
    const std::vector<FbxTestWriter::Vec3> TWO_QUADS = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    // The two quads share control points 1 and 2, the edge at x = 1. Each quad becomes two
    // triangles, so a mesh with both has four triangles.
    const std::vector<std::vector<int>> TWO_QUAD_POLYGONS = {{0, 1, 2, 3}, {1, 4, 5, 2}};

    // Each test builds a file in memory with FbxTestWriter, writes it to the fixture's temporary
    // folder and imports it through the public LoadModel entry point.
    class SyntheticModel : public ImporterTest
    {
    protected:
        // Writes to the fixed name "model.fbx", so each call replaces the previous file. That file
        // name is also the skeleton name the importer falls back to when bones have no namespace.
        // aDeduplicate goes to LoadModel's fourth argument, and every successful load is also run
        // through ExpectValidModel.
        VelaFBX::ImportedModel Load(const FbxTestWriter& aWriter, bool aDeduplicate = true)
        {
            const auto path = myFolder.Write("model.fbx", aWriter.Build());
            VelaFBX::ImportedModel model;
            EXPECT_TRUE(VelaFBX::LoadModel(path.string(), model, false, aDeduplicate)) << VelaFBX::GetLastError();
            VelaTest::ExpectValidModel(model, "synthetic");
            return model;
        }

        // Returns the message of a std::runtime_error thrown by LoadModel. If LoadModel returns
        // without throwing, even with false, the result is the empty string, so a test expecting a
        // message then fails. Exceptions of other types are not caught.
        std::string LoadFailure(const FbxTestWriter& aWriter)
        {
            const auto path = myFolder.Write("model.fbx", aWriter.Build());
            VelaFBX::ImportedModel model;
            try
            {
                VelaFBX::LoadModel(path.string(), model, false, true);
            }
            catch (const std::runtime_error& aError)
            {
                return aError.what();
            }
            return "";
        }

        // Both helpers and the empty-scene test write into this folder.
        VelaTest::TempDirectory myFolder;
    };

    // Treats indices as a plain triangle list, three indices per triangle.
    size_t TriangleCount(const VelaFBX::ImportedMesh& aMesh) { return aMesh.indices.size() / 3; }
}

TEST_F(SyntheticModel, MaterialsByPolygonSplitTheMeshIntoParts)
{
    FbxTestWriter writer;
    // The last argument is the parent node id; 0 puts the node at the scene root.
    const int64_t node = writer.AddModel("Quads", "Mesh", 0);
    FbxTestWriter::MeshOptions options;
    // One material slot per polygon, in polygon order: the first quad takes slot 1 and the second
    // quad takes slot 0.
    options.polygonMaterials = {1, 0};
    writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS, options);
    writer.AddMaterial("Red", node);
    writer.AddMaterial("Blue", node);
    const VelaFBX::ImportedModel model = Load(writer);

    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0].name, "Red");
    EXPECT_EQ(model.materials[1].name, "Blue");
    ASSERT_EQ(model.meshes.size(), 2u);
    // Parts follow slot order, so part 0 holds the polygons of slot 0 (Red) and part 1 those of
    // slot 1 (Blue).
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
    EXPECT_EQ(model.meshes[1].materialIndex, 1u);
    EXPECT_EQ(model.meshes[0].name, "Quads");
    // The first quad (x in 0..1) uses "Blue", the second (x in 1..2) "Red".
    ASSERT_EQ(TriangleCount(model.meshes[0]), 2u);
    ASSERT_EQ(TriangleCount(model.meshes[1]), 2u);
    // Part 0 is Red, which is the second quad, so every x lies in 1..2. The tolerance allows for
    // rounding.
    for (const VelaFBX::Vertex& vertex : model.meshes[0].vertices)
        EXPECT_GE(vertex.position[0], 1.0f - 1e-5f);
    for (const VelaFBX::Vertex& vertex : model.meshes[1].vertices)
        EXPECT_LE(vertex.position[0], 1.0f + 1e-5f);
    // Every part's box spans the whole node.
    EXPECT_NEAR(model.meshes[0].box.minimum[0], 0.0f, 1e-5f);
    // Part 0 holds only x 1..2, yet its box runs from 0 to 2 because each part keeps the box of
    // the whole node.
    EXPECT_NEAR(model.meshes[0].box.maximum[0], 2.0f, 1e-5f);
}

TEST_F(SyntheticModel, MaterialListedTwiceOnANodeGivesEachOfItsSlotsItsPolygons)
{
    // Slots: 0 Red, 1 Blue, 2 Red again. The first quad names slot 2, the second slot 1.
    FbxTestWriter writer;
    const int64_t node = writer.AddModel("Quads", "Mesh", 0);
    FbxTestWriter::MeshOptions options;
    // Slot 2 exists only because of the Connect call below, which links Red to the node a second
    // time.
    options.polygonMaterials = {2, 1};
    writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS, options);
    const int64_t red = writer.AddMaterial("Red", node);
    writer.AddMaterial("Blue", node);
    // A second connection of the same material adds slot 2, which refers to Red again.
    writer.Connect(red, node);
    for (bool deduplicate : {true, false})
    {
        const VelaFBX::ImportedModel model = Load(writer, deduplicate);
        // Three parts of two triangles each make six triangles, but the quads give only four. So
        // the first quad's triangles appear in two Red parts, slot 0 and slot 2, with or without
        // deduplication.
        ASSERT_EQ(model.meshes.size(), 3u) << deduplicate;
        // Slots 0 and 2 both resolve to Red's index 0 in the material list.
        const uint64_t materials[3] = {0, 1, 0};
        // Lowest x of the quad each part must hold. Parts 0 and 2 hold the first quad (x 0..1) and
        // part 1 holds the second (x 1..2).
        const float lowestX[3] = {0.0f, 1.0f, 0.0f};
        for (size_t part = 0; part < 3; ++part)
        {
            EXPECT_EQ(model.meshes[part].materialIndex, materials[part]) << part;
            ASSERT_EQ(TriangleCount(model.meshes[part]), 2u) << part;
            for (const VelaFBX::Vertex& vertex : model.meshes[part].vertices)
            {
                EXPECT_GE(vertex.position[0], lowestX[part] - 1e-5f) << part;
                EXPECT_LE(vertex.position[0], lowestX[part] + 1.0f + 1e-5f) << part;
            }
        }
    }
}

TEST_F(SyntheticModel, AllSameOrMissingMaterialElementPutsEveryPolygonOnTheFirstMaterial)
{
    // true writes a material element that gives every polygon the same slot; false writes no
    // material element at all. Either way, all four triangles must land in one part on slot 0.
    for (bool allSame : {true, false})
    {
        FbxTestWriter writer;
        const int64_t node = writer.AddModel("Quads", "Mesh", 0);
        FbxTestWriter::MeshOptions options;
        options.materialAllSame = allSame;
        writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS, options);
        writer.AddMaterial("First", node);
        writer.AddMaterial("Second", node);
        const VelaFBX::ImportedModel model = Load(writer);
        ASSERT_EQ(model.meshes.size(), 1u) << allSame;
        EXPECT_EQ(model.meshes[0].materialIndex, 0u);
        EXPECT_EQ(TriangleCount(model.meshes[0]), 4u);
    }
}

TEST_F(SyntheticModel, PolygonsOfAMissingMaterialSlotAndEdgeOnlyMeshesLoseNothing)
{
    // The second quad names slot 5 of a node with two materials: it goes to the first slot.
    FbxTestWriter writer;
    const int64_t node = writer.AddModel("Quads", "Mesh", 0);
    FbxTestWriter::MeshOptions options;
    // Slot 5 is out of range for a node with only two materials.
    options.polygonMaterials = {1, 5};
    writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS, options);
    writer.AddMaterial("Red", node);
    writer.AddMaterial("Blue", node);
    // A curve helper: points but no polygons.
    writer.AddMesh(writer.AddModel("Curve", "Mesh", 0), TWO_QUADS, {});
    // The curve node yields no part: two parts remain, both from "Quads".
    const VelaFBX::ImportedModel model = Load(writer);
    ASSERT_EQ(model.meshes.size(), 2u);
    // Part 0 is slot 0 (Red). It holds the second quad, whose slot 5 fell back to the first slot,
    // which is why its x values are at least 1 below.
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
    // The total is checked rather than each part, so no triangle is lost or duplicated between the
    // two slots.
    EXPECT_EQ(TriangleCount(model.meshes[0]) + TriangleCount(model.meshes[1]), 4u);
    for (const VelaFBX::Vertex& vertex : model.meshes[0].vertices)
        EXPECT_GE(vertex.position[0], 1.0f - 1e-5f);
    for (const VelaFBX::ImportedMesh& part : model.meshes)
        EXPECT_EQ(part.name, "Quads");
}

TEST_F(SyntheticModel, NodeWithoutMaterialsGivesOnePartWithEveryTriangle)
{
    FbxTestWriter writer;
    const int64_t node = writer.AddModel("Quads", "Mesh", 0);
    writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS);
    // Deduplication is off here, so each triangle corner keeps its own vertex: 4 triangles x 3
    // corners = 12.
    const VelaFBX::ImportedModel model = Load(writer, false);
    ASSERT_EQ(model.meshes.size(), 1u);
    // materialIndex is 0 even though the material list is empty.
    EXPECT_EQ(model.meshes[0].materialIndex, 0u);
    EXPECT_EQ(TriangleCount(model.meshes[0]), 4u);
    EXPECT_EQ(model.meshes[0].vertices.size(), 12u);
    EXPECT_TRUE(model.materials.empty());
    // UV v is flipped; colour and further UV sets stay zero.
    for (const VelaFBX::Vertex& vertex : model.meshes[0].vertices)
    {
        // The writer's UVs follow the positions. u must equal |x|, and v must equal 1 - |y|
        // because the importer flips v.
        EXPECT_NEAR(vertex.uvs[0][0], std::fabs(vertex.position[0]), 1e-5f);
        EXPECT_NEAR(vertex.uvs[0][1], 1.0f - std::fabs(vertex.position[1]), 1e-5f);
        EXPECT_EQ(vertex.uvs[1][0], 0.0f);
        EXPECT_EQ(vertex.colors[0][3], 0.0f);
        EXPECT_NEAR(std::sqrt(vertex.normal[0] * vertex.normal[0] + vertex.normal[1] * vertex.normal[1] + vertex.normal[2] * vertex.normal[2]), 1.0f, 1e-4f);
    }
}

TEST_F(SyntheticModel, EveryInstanceOfAMeshGetsItsVerticesWhicheverNodeExtractsItLast)
{
    FbxTestWriter::MeshOptions options;
    options.colors = true;
    FbxTestWriter single;
    single.AddMesh(single.AddModel("Only", "Mesh", 0), TWO_QUADS, TWO_QUAD_POLYGONS, options);
    // The reference is the same geometry imported through a single node. Every shared instance
    // below must match it.
    const VelaFBX::ImportedModel reference = Load(single);
    ASSERT_EQ(reference.meshes.size(), 1u);
    const VelaFBX::ImportedMesh& expected = reference.meshes[0];

    // A and B have the same (empty) material list, so B takes A's parts; C has a list of its own and
    // extracts the mesh once more, after the others.
    FbxTestWriter writer;
    const int64_t a = writer.AddModel("A", "Mesh", 0);
    const int64_t b = writer.AddModel("B", "Mesh", 0);
    const int64_t c = writer.AddModel("C", "Mesh", 0);
    // A single geometry object is connected to three nodes.
    const int64_t geometry = writer.AddMesh(a, TWO_QUADS, TWO_QUAD_POLYGONS, options);
    writer.ShareMesh(geometry, b);
    writer.ShareMesh(geometry, c);
    // C's own material list, unlike the empty lists of A and B, forces a separate extraction of
    // the shared mesh.
    writer.AddMaterial("Own", c);
    const VelaFBX::ImportedModel model = Load(writer);
    ASSERT_EQ(model.meshes.size(), 3u);
    for (const VelaFBX::ImportedMesh& mesh : model.meshes)
    {
        SCOPED_TRACE(mesh.name);
        EXPECT_EQ(mesh.indices, expected.indices);
        ASSERT_EQ(mesh.vertices.size(), expected.vertices.size());
        // memcmp compares every byte of each Vertex. A zero of the other sign, or any field set
        // differently by a later extraction, fails here.
        EXPECT_EQ(std::memcmp(mesh.vertices.data(), expected.vertices.data(), expected.vertices.size() * sizeof(VelaFBX::Vertex)), 0);
    }
}

TEST_F(SyntheticModel, SkinKeepsFirstFourInfluencesUnnormalisedAndSkipsUnlinkedClusters)
{
    FbxTestWriter writer;
    // The names use two namespace levels. The skeleton takes the first level ("a"), and each bone
    // keeps only the last segment as its name.
    const int64_t root = writer.AddModel("a:b:Hips", "LimbNode", 0);
    std::vector<int64_t> bones = {root};
    for (int i = 1; i < 5; ++i)
        bones.push_back(writer.AddModel("a:b:Bone" + std::to_string(i), "LimbNode", root));
    const int64_t node = writer.AddModel("Body", "Mesh", 0);
    const int64_t geometry = writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS);
    const int64_t skin = writer.AddSkin(geometry);
    writer.AddCluster(skin, 0, {0, 1}, {0.5, 0.5});  // bound to no bone: ignored
    for (size_t i = 0; i < bones.size(); ++i)
        writer.AddCluster(skin, bones[i], {0}, {0.1 * static_cast<double>(i + 1)});
    const VelaFBX::ImportedModel model = Load(writer);

    ASSERT_EQ(model.skeleton.bones.size(), 5u);
    EXPECT_EQ(model.skeleton.name, "a");
    EXPECT_EQ(model.skeleton.bones[0].name, "Hips");
    EXPECT_EQ(model.skeleton.bones[0].nodeName, "a:b:Hips");
    // Bones 1 to 4 were all created with Hips as parent.
    EXPECT_EQ(model.skeleton.bones[0].children.size(), 4u);
    EXPECT_EQ(model.skeleton.bones[3].parent, 0);

    bool foundPointZero = false;
    for (const VelaFBX::Vertex& vertex : model.meshes.at(0).vertices)
    {
        // Only control point 0 sits at x = 0, y = 0. Other corners, such as point 1 at (1, 0, 0),
        // are skipped.
        if (vertex.position[0] != 0.0f || vertex.position[1] != 0.0f)
        {
            // Only the unlinked cluster named these points.
            EXPECT_EQ(vertex.boneWeights[0], 0.0f);
            continue;
        }
        foundPointZero = true;
        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ(vertex.boneIndices[slot], static_cast<uint32_t>(slot));
            // The kept weights stay 0.1 to 0.4 as written; nothing rescales them after the fifth
            // is dropped.
            EXPECT_FLOAT_EQ(vertex.boneWeights[slot], 0.1f * static_cast<float>(slot + 1));
        }
    }
    EXPECT_TRUE(foundPointZero);
}

TEST_F(SyntheticModel, DuplicateBoneNamesAreRefused)
{
    FbxTestWriter writer;
    const int64_t hips = writer.AddModel("x:Hips", "LimbNode", 0);
    // Both names reduce to "Hips" once the namespace is removed. The error names the second node
    // with its full name.
    writer.AddModel("y:Hips", "LimbNode", hips);
    writer.AddMesh(writer.AddModel("Body", "Mesh", 0), TWO_QUADS, TWO_QUAD_POLYGONS);
    EXPECT_EQ(LoadFailure(writer), "Found more than one bone with the same name [y:Hips]");
}

TEST_F(SyntheticModel, SocketsUnderBonesAndEventMarkersAreRecognisedByTheirEndings)
{
    FbxTestWriter writer;
    // The last argument is the local translation. Hand's global position is (0, 10, 0) + (5, 0, 0)
    // = (5, 10, 0).
    const int64_t hips = writer.AddModel("Hips", "LimbNode", 0, {0, 10, 0});
    const int64_t hand = writer.AddModel("Hand", "LimbNode", hips, {5, 0, 0});
    writer.AddModel("Hand_socket", "Null", hand, {1, 2, 0});
    writer.AddModel("Step_evt", "Null", hips);
    // Ends in "_old", not "_evt", so it is neither an event nor a socket.
    writer.AddModel("Step_evt_old", "Null", hips);
    // A LimbNode stays a bone despite its "_evt" ending: bones are Hips, Hand and Tail_evt, three
    // in all.
    writer.AddModel("Tail_evt", "LimbNode", hips);
    writer.AddMesh(writer.AddModel("Body", "Mesh", 0), TWO_QUADS, TWO_QUAD_POLYGONS);
    const VelaFBX::ImportedModel model = Load(writer);

    // Without a namespace the skeleton takes the file's name.
    EXPECT_EQ(model.skeleton.name, "model");
    ASSERT_EQ(model.skeleton.bones.size(), 3u);
    EXPECT_EQ(model.skeleton.bones[2].nodeName, "Tail_evt");
    ASSERT_EQ(model.skeleton.sockets.size(), 1u);
    const VelaFBX::Socket& socket = model.skeleton.sockets.at("Hand_socket");
    // parent is the index of the owning bone in skeleton.bones. Hand is index 1.
    EXPECT_EQ(socket.parent, 1);
    EXPECT_EQ(socket.nodeName, "Hand_socket");
    EXPECT_TRUE(socket.name.empty());
    // Global position (6, 12, 0) in centimetres; the axis change may mirror z only.
    EXPECT_NEAR(socket.matrix[12], 6.0f, 1e-4f);
    EXPECT_NEAR(socket.matrix[13], 12.0f, 1e-4f);
    EXPECT_NEAR(socket.matrix[14], 0.0f, 1e-4f);
}

TEST_F(SyntheticModel, StaticPropKeepsItsSockets)
{
    FbxTestWriter writer;
    const int64_t crate = writer.AddModel("Crate", "Mesh", 0);
    writer.AddMesh(crate, TWO_QUADS, TWO_QUAD_POLYGONS);
    // The "_skt" ending also marks a socket. Here it hangs under a mesh node rather than a bone.
    writer.AddModel("Lid_skt", "Null", crate, {0, 1, 0});
    const VelaFBX::ImportedModel model = Load(writer);
    EXPECT_TRUE(model.skeleton.bones.empty());
    ASSERT_EQ(model.skeleton.sockets.count("Lid_skt"), 1u);
    // With no bones in the scene, the socket's parent is -1.
    EXPECT_EQ(model.skeleton.sockets.at("Lid_skt").parent, -1);
}

TEST_F(SyntheticModel, FileInMetresHasTranslationsInCentimetresButRawControlPoints)
{
    FbxTestWriter writer;
    // 100 centimetres per file unit, so the file is in metres.
    writer.SetUnitScale(100.0);
    const int64_t hips = writer.AddModel("Hips", "LimbNode", 0, {0, 1, 0});
    writer.AddModel("Tip_socket", "Null", hips, {0, 0.5, 0});
    writer.AddMesh(writer.AddModel("Body", "Mesh", 0), TWO_QUADS, TWO_QUAD_POLYGONS);
    const VelaFBX::ImportedModel model = Load(writer);

    // 1 m + 0.5 m of node translation gives 1.5 m, which is 150 cm in the socket matrix.
    EXPECT_NEAR(model.skeleton.sockets.at("Tip_socket").matrix[13], 150.0f, 1e-3f);
    float largest = 0.0f;
    for (const VelaFBX::Vertex& vertex : model.meshes.at(0).vertices)
        largest = std::max(largest, std::fabs(vertex.position[0]));
    // The largest |x| stays 2, the raw control-point value, not 200.
    EXPECT_NEAR(largest, 2.0f, 1e-5f);
}

TEST_F(SyntheticModel, LodGroupsTakeTheirMeshesWithThresholds)
{
    FbxTestWriter writer;
    // A single threshold is given for three levels.
    const int64_t group = writer.AddLodGroup("Rock_LOD", 0, {50.0});  // one threshold short for three levels
    for (int level = 0; level < 3; ++level)
    {
        const int64_t holder = writer.AddModel("LOD_" + std::to_string(level), "Null", group);
        writer.AddMesh(writer.AddModel("Rock" + std::to_string(level), "Mesh", holder), TWO_QUADS, TWO_QUAD_POLYGONS);
    }
    writer.AddMesh(writer.AddModel("Ground", "Mesh", 0), TWO_QUADS, TWO_QUAD_POLYGONS);
    // Meshes under the LOD group go to lodGroups, so only "Ground" stays in meshes.
    const VelaFBX::ImportedModel model = Load(writer);

    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].name, "Ground");
    ASSERT_EQ(model.lodGroups.size(), 1u);
    ASSERT_EQ(model.lodGroups[0].size(), 3u);
    // Level 0 gets threshold 0. The given thresholds start at level 1.
    EXPECT_EQ(model.lodGroups[0][0].threshold, 0.0f);
    EXPECT_EQ(model.lodGroups[0][1].threshold, 50.0f);
    EXPECT_EQ(model.lodGroups[0][2].threshold, 50.0f);  // missing threshold reads as the last one
    for (int level = 0; level < 3; ++level)
    {
        ASSERT_EQ(model.lodGroups[0][static_cast<size_t>(level)].meshes.size(), 1u);
        EXPECT_EQ(model.lodGroups[0][static_cast<size_t>(level)].meshes[0].name, "Rock" + std::to_string(level));
    }
}

TEST_F(SyntheticModel, MeshWithoutUvsIsRefusedAndEmptySceneLeavesOutputAlone)
{
    FbxTestWriter noUvs;
    FbxTestWriter::MeshOptions options;
    options.uvs = false;
    noUvs.AddMesh(noUvs.AddModel("Flat", "Mesh", 0), TWO_QUADS, TWO_QUAD_POLYGONS, options);
    // Rejected with a runtime_error carrying this exact message, not with a false return.
    EXPECT_EQ(LoadFailure(noUvs), "Cannot load FBX file! No UV layers are present in the file.");

    FbxTestWriter empty;
    empty.AddModel("Hips", "LimbNode", 0);
    // The scene holds a bone but no mesh.
    const auto path = myFolder.Write("empty.fbx", empty.Build());
    VelaFBX::ImportedModel model;
    model.name = "untouched";
    EXPECT_TRUE(VelaFBX::LoadModel(path.string(), model, false, true));
    // LoadModel still returns true, but it leaves the output as it found it, name and skeleton
    // included.
    EXPECT_EQ(model.name, "untouched");
    EXPECT_TRUE(model.skeleton.bones.empty());
}

TEST_F(SyntheticModel, TexturesOfMaterialPropertiesAreFound)
{
    FbxTestWriter writer;
    const int64_t node = writer.AddModel("Box", "Mesh", 0);
    writer.AddMesh(node, TWO_QUADS, TWO_QUAD_POLYGONS);
    const int64_t material = writer.AddMaterial("Painted", node);
    // Arguments are the absolute path, the relative path, the material, and the material property
    // the texture is attached to. DiffuseColor must land in the Diffuse slot.
    writer.AddFileTexture("C:/art/box_c.dds", "..\\textures\\box_c.dds", material, "DiffuseColor");
    const VelaFBX::ImportedModel model = Load(writer);
    ASSERT_EQ(model.materials.size(), 1u);
    const VelaFBX::MaterialTexture& diffuse = model.materials[0].textures[static_cast<size_t>(VelaFBX::MaterialSlot::Diffuse)];
    EXPECT_EQ(diffuse.filePath, "C:/art/box_c.dds");
    EXPECT_EQ(diffuse.relativeFilePath, "..\\textures\\box_c.dds");
    // fileName is the last component of the absolute path.
    EXPECT_EQ(diffuse.fileName, "box_c.dds");
    EXPECT_TRUE(model.materials[0].textures[static_cast<size_t>(VelaFBX::MaterialSlot::NormalMap)].filePath.empty());
}

TEST(ImporterRecords, BoxesMatricesAndHashesFollowTheirLayout)
{
    const float centre[3] = {0, 0, 0};
    const float half[3] = {1, 2, 3};
    // Each axis spans centre ± half, so x runs from -1 to 1 and z from -3 to 3.
    const VelaFBX::MinMaxBox box = VelaFBX::MakeMinMaxBox(centre, half);
    EXPECT_EQ(box.minimum[0], -1.0f);
    EXPECT_EQ(box.minimum[2], -3.0f);
    EXPECT_EQ(box.maximum[1], 2.0f);
    EXPECT_EQ(box.valid, 1);

    VelaFBX::Matrix4x4f matrix;
    matrix[6] = 7.0f;
    // The call operator is one-based (row, column) over the 16 stored floats. (2, 3) is index
    // (2-1) x 4 + (3-1) = 6.
    EXPECT_EQ(matrix(2, 3), 7.0f);
    EXPECT_EQ(matrix(4, 4), 1.0f);

    VelaFBX::BoundingBox a, b;
    a.centre[0] = 5.0f;
    a.halfExtents[0] = 1.0f;
    b.halfExtents[1] = 2.0f;
    // a covers x 4..6 and b covers x 0..0, so together they span 0..6: centre 3, half extent 3. In
    // y, b's half extent of 2 is smaller than 3.
    const VelaFBX::BoundingBox combined = VelaFBX::CombineBounds(a, b);
    EXPECT_FLOAT_EQ(combined.centre[0], 3.0f);
    EXPECT_FLOAT_EQ(combined.halfExtents[0], 3.0f);
    EXPECT_FLOAT_EQ(combined.largestHalfExtent, 3.0f);

    // Corners differing only in w, or in the sign of a zero, are one vertex.
    VelaFBX::Vertex first, second;
    first.position[0] = second.position[0] = 1.5f;
    // The other fields of both vertices start equal; only w and the sign of a zero normal differ.
    first.position[3] = 1.0f;
    second.normal[2] = -0.0f;
    EXPECT_EQ(VelaFBX::VertexHash(first), VelaFBX::VertexHash(second));
    second.boneIndices[3] = 1;
    // A bone index does take part in the hash.
    EXPECT_NE(VelaFBX::VertexHash(first), VelaFBX::VertexHash(second));
}

TEST(ImporterRecords, DeduplicationJoinsExactlyTheVerticesOfEqualHash)
{
    // The plain formula, value by value: FNV-1a 64 of each value's bytes, combined in layout order.
    auto referenceHash = [](const VelaFBX::Vertex& aVertex) {
        // 44 32-bit values: position x, y, z (12 bytes), then 164 bytes from colors onward.
        // Position w is never copied.
        std::vector<uint32_t> values(44);
        std::memcpy(values.data(), aVertex.position, 12);
        std::memcpy(values.data() + 3, aVertex.colors, 164);
        uint64_t seed = 0;
        for (size_t i = 0; i < values.size(); ++i)
        {
            uint32_t value = values[i];
            float asFloat;
            std::memcpy(&asFloat, &value, 4);
            // Any value that compares equal to 0.0f as a float is folded to all-zero bits, so -0
            // and +0 hash alike. Values 36 to 39 skip this and hash their raw bits.
            if ((i < 36 || i >= 40) && asFloat == 0.0f)
                value = 0;
            // Each value restarts FNV-1a 64 from its offset basis and feeds its four bytes low
            // byte first. The per-value results are then mixed into seed in order.
            uint64_t hash = 0xcbf29ce484222325ull;
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001b3ull;
            seed ^= hash + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
        }
        return seed;
    };
    // Many corners over few distinct vertices, some differing only in w or in the sign of a zero.
    std::vector<VelaFBX::Vertex> corners;
    for (int i = 0; i < 5000; ++i)
    {
        VelaFBX::Vertex vertex;
        vertex.position[0] = static_cast<float>(i % 13);
        // w takes three values, but it is excluded from the hash, so it adds no distinct vertices.
        vertex.position[3] = static_cast<float>(i % 3);
        // -0 and +0 fold together, so this adds no distinct vertices either.
        vertex.uvs[1][0] = i % 5 == 0 ? -0.0f : 0.0f;
        vertex.boneIndices[0] = static_cast<uint32_t>(i % 7);
        vertex.boneWeights[2] = static_cast<float>(i % 2) * 0.25f;
        corners.push_back(vertex);
    }
    // Hashed many at a time, with leftovers of every smaller group size (8, 4 and single vertices).
    std::vector<uint64_t> hashes(corners.size());
    // The second call starts at an offset into both arrays and must hash exactly like the first.
    VelaFBX::VertexDeduplicator::HashVertices(corners.data(), 4990, hashes.data());
    VelaFBX::VertexDeduplicator::HashVertices(corners.data() + 4990, 10, hashes.data() + 4990);
    VelaFBX::VertexDeduplicator deduplicator;
    deduplicator.Reset(11);  // fewer than it gets: the table must grow
    std::vector<uint32_t> indices(corners.size());
    std::vector<uint32_t> firsts;
    // AddAll writes each corner's vertex id into indices, numbered in order of first appearance.
    // It appends to firsts the corner index at which each new id first appeared.
    deduplicator.AddAll(hashes.data(), 0, hashes.size(), indices.data(), firsts);
    std::vector<VelaFBX::Vertex> vertices;
    std::unordered_map<uint64_t, uint32_t> reference;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const VelaFBX::Vertex& corner = corners[i];
        EXPECT_EQ(VelaFBX::VertexHash(corner), referenceHash(corner));
        EXPECT_EQ(hashes[i], referenceHash(corner));
        // The map assigns ids in order of first appearance. reference.size() is read before the
        // insertion, so a new hash gets the count of hashes seen before it.
        const auto [entry, inserted] = reference.try_emplace(referenceHash(corner), static_cast<uint32_t>(reference.size()));
        ASSERT_EQ(indices[i], entry->second);
        if (inserted)
        {
            // firsts must already have an entry for this new vertex before it is indexed.
            ASSERT_LT(vertices.size(), firsts.size());
            EXPECT_EQ(firsts[vertices.size()], i);
            vertices.push_back(corner);
        }
    }
    // x has 13 values, the bone index 7 and the weight 2. These periods are pairwise coprime, and
    // 5000 > 13 x 7 x 2 = 182, so every combination occurs, giving 182 vertices.
    EXPECT_EQ(vertices.size(), 13u * 7u * 2u);
}
