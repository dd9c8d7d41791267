// Unit conversion to centimetres and deep axis conversion to Direct3D's axes.
#include "SceneTestFiles.h"

#include <gtest/gtest.h>

using namespace Vela::Fbx;
using SceneTest::Loaded;

namespace
{
    // Compares only x, y and z, so a point and a direction with different w still match; each
    // component gets its own failure line.
    void ExpectNear(const Vector4& aActual, const Vector4& aExpected, double aTolerance)
    {
        EXPECT_NEAR(aActual.x, aExpected.x, aTolerance);
        EXPECT_NEAR(aActual.y, aExpected.y, aTolerance);
        EXPECT_NEAR(aActual.z, aExpected.z, aTolerance);
    }

    // Checks all sixteen entries one by one, and each failure names the row and column that
    // differ.
    void ExpectNear(const AMatrix& aActual, const AMatrix& aExpected, double aTolerance)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(aActual.Get(r, c), aExpected.Get(r, c), aTolerance) << "row " << r << " column " << c;
    }

    // Writes a 16-value matrix property in the text format, row after row: a quarter turn in the
    // first three rows and the given translation in the last. std::to_string prints six decimals,
    // so 4 is written as "4.000000", which still reads back exactly.
    std::string Matrix(const std::string& aName, double aX, double aY, double aZ)
    {
        return "\t\t" + aName + ": *16 {\n\t\t\ta: 0,1,0,0,-1,0,0,0,0,0,1,0," + std::to_string(aX) + "," + std::to_string(aY) + "," +
               std::to_string(aZ) + ",1\n\t\t}\n";
    }

    // A skinned triangle under a rotated, pivoted parent, in a file of the given unit.
    std::string SkinnedFile(double aUnit)
    {
        // Root is translated, turned 30 degrees about Y, and has a rotation pivot and a scaling
        // offset; Body sits under it with a geometric translation; Bone sits under Root. The
        // triangle's indices {0, 1, -3} end with -3, which is ~2, so the last corner is marked as
        // negative. The cluster binds all three points with weight 1 and stores two matrices
        // written by Matrix().
        const std::string objects =
            SceneTest::Model(10, "Root", "Null",
                             SceneTest::P("Lcl Translation", "Lcl Translation", "1,2,3") + SceneTest::P("Lcl Rotation", "Lcl Rotation", "0,30,0") +
                                 SceneTest::P("RotationPivot", "Vector3D", "0.5,0,0") + SceneTest::P("ScalingOffset", "Vector3D", "0,0.25,0")) +
            SceneTest::Model(11, "Body", "Mesh",
                             SceneTest::P("Lcl Translation", "Lcl Translation", "0,1,0") +
                                 SceneTest::P("GeometricTranslation", "Vector3D", "0.5,0,0")) +
            SceneTest::Model(12, "Bone", "LimbNode", SceneTest::P("Lcl Translation", "Lcl Translation", "0,0,2")) +
            SceneTest::MeshGeometry(20, "Body", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, -3},
                                    SceneTest::Layer("LayerElementNormal", "ByPolygonVertex", "Direct", "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1})) +
            "\tDeformer: 30, \"Deformer::Skin\", \"Skin\" {\n\t}\n" +
            "\tDeformer: 31, \"SubDeformer::Cluster\", \"Cluster\" {\n" + SceneTest::Array("Indexes", std::vector<int>{0, 1, 2}) +
            SceneTest::Array("Weights", std::vector<double>{1, 1, 1}) + Matrix("Transform", 1, 2, 3) + Matrix("TransformLink", 4, 5, 6) + "\t}\n";
        // Each pair puts the first object under the second: Root under the scene root 0, Body and
        // Bone under Root, the geometry under Body, the skin under the geometry, the cluster under
        // the skin, and Bone under the cluster as its link.
        const std::string links = SceneTest::OO(10, 0) + SceneTest::OO(11, 10) + SceneTest::OO(12, 10) + SceneTest::OO(20, 11) +
                                  SceneTest::OO(30, 20) + SceneTest::OO(31, 30) + SceneTest::OO(12, 31);
        // aUnit becomes UnitScaleFactor; the tests pass 100.0, which the loaded settings report as
        // METRE.
        return SceneTest::File(objects, links, SceneTest::P("UnitScaleFactor", "double", std::to_string(aUnit)));
    }

    // aTransform must be aLink times the quarter-turn matrix the file stores with translation aStored.
    void ExpectClusterTransform(const AMatrix& aTransform, const AMatrix& aLink, const Vector4& aStored)
    {
        // Rebuilds, row for row, the matrix that Matrix() writes, with aStored as its last row.
        AMatrix stored;
        stored.SetRow(0, {0, 1, 0, 0});
        stored.SetRow(1, {-1, 0, 0, 0});
        stored.SetRow(2, {0, 0, 1, 0});
        stored.SetRow(3, {aStored.x, aStored.y, aStored.z, 1});
        // The relation is checked for the first three components of every row, so it holds for
        // both the turn and the translation.
        const AMatrix expected = aLink * stored;
        for (int r = 0; r < 4; ++r)
            ExpectNear(aTransform.GetRow(r), expected.GetRow(r), 1e-9);
    }

    // There are no null checks: the scene must hold a "Body" node with a mesh, a skin as its first
    // skin deformer and at least one cluster, as SkinnedFile gives.
    const Cluster& TheCluster(Scene& aScene)
    {
        const Mesh* mesh = aScene.FindNodeByName("Body")->GetMesh();
        return *mesh->GetDeformer(0, DeformerType::Skin)->As<Skin>()->GetCluster(0);
    }
}

TEST(SceneUnits, MetresBecomeCentimetresForEveryTranslationButNotControlPoints)
{
    // Both are loaded from the same text. Only metres is converted, and reference stays in metres
    // as the baseline for every "before" value.
    Loaded metres, reference;
    ASSERT_TRUE(metres.LoadText(SkinnedFile(100.0)));
    ASSERT_TRUE(reference.LoadText(SkinnedFile(100.0)));
    Scene& scene = metres.Scene();
    EXPECT_EQ(scene.GetGlobalSettings().GetSystemUnit(), SystemUnit::METRE);

    // Evaluated once before converting: nothing remembered from then may survive the conversion.
    const Vector4 boneInMetres = metres.Node("Bone").EvaluateGlobalTransform().GetT();
    // Default options are used here. The bone's global translation must come out exactly 100 times
    // the one evaluated before, which rules out any stale result from the earlier evaluation.
    SystemUnit::CENTIMETRE.ConvertScene(&scene, UnitConversionOptions());
    EXPECT_EQ(scene.GetGlobalSettings().GetSystemUnit(), SystemUnit::CENTIMETRE);
    ExpectNear(metres.Node("Bone").EvaluateGlobalTransform().GetT(), boneInMetres * 100.0, 1e-9);

    // For each node the global translation scales by 100, while rows 0 to 2 (turn and scale) must
    // match the unconverted ones to 1e-12.
    for (const char* name : {"Root", "Body", "Bone"})
    {
        SCOPED_TRACE(name);
        const AMatrix before = reference.Node(name).EvaluateGlobalTransform();
        const AMatrix after = metres.Node(name).EvaluateGlobalTransform();
        ExpectNear(after.GetT(), before.GetT() * 100.0, 1e-9);
        for (int r = 0; r < 3; ++r)
            ExpectNear(after.GetRow(r), before.GetRow(r), 1e-12);
        // Local translations scale by 100 as well, so the scaling is applied to each node's own
        // values and not only to the results.
        ExpectNear(metres.Node(name).EvaluateLocalTransform().GetT(), reference.Node(name).EvaluateLocalTransform().GetT() * 100.0, 1e-9);
    }
    // The geometric translation of 0.5 m is expected as 50 cm.
    ExpectNear(metres.Node("Body").GetGeometricTranslation(), {50, 0, 0}, 1e-12);
    // Control points are left as stored: (1, 0, 0) with zero tolerance.
    ExpectNear(metres.Node("Body").GetMesh()->GetControlPointAt(1), {1, 0, 0}, 0.0);

    // The mesh's transform at binding is the bone's times the stored bone-relative one, both in centimetres.
    AMatrix transform, link;
    // The link matrix's stored translation (4, 5, 6) m must read back as (400, 500, 600), and its
    // turn must stay exact.
    TheCluster(scene).GetTransformMatrix(transform);
    TheCluster(scene).GetTransformLinkMatrix(link);
    ExpectNear(link.GetT(), {400, 500, 600}, 1e-9);
    ExpectNear(link.GetRow(0), {0, 1, 0}, 0.0);
    // The stored (1, 2, 3) is expected as (100, 200, 300) inside the link-times-stored relation.
    ExpectClusterTransform(transform, link, {100, 200, 300});

    // Converting again, or converting a centimetre file, changes nothing.
    const AMatrix once = metres.Node("Bone").EvaluateGlobalTransform();
    // This second conversion targets the unit the scene already has, and it must leave the bone's
    // global bit for bit equal.
    SystemUnit::CENTIMETRE.ConvertScene(&scene);
    ExpectNear(metres.Node("Bone").EvaluateGlobalTransform(), once, 0.0);

    // Clusters stay as stored when their option is off.
    Loaded unconverted;
    ASSERT_TRUE(unconverted.LoadText(SkinnedFile(100.0)));
    // With convertClusters off, both cluster matrices keep their file values (4, 5, 6) and (1, 2,
    // 3), and the same relation still holds.
    UnitConversionOptions options;
    options.convertClusters = false;
    SystemUnit::CENTIMETRE.ConvertScene(&unconverted.Scene(), options);
    TheCluster(unconverted.Scene()).GetTransformMatrix(transform);
    TheCluster(unconverted.Scene()).GetTransformLinkMatrix(link);
    ExpectNear(link.GetT(), {4, 5, 6}, 0.0);
    ExpectClusterTransform(transform, link, {1, 2, 3});
}

TEST(SceneAxes, ChangeOfBasisForCommonFileAxes)
{
    // The DirectX preset is left-handed, while the Maya Y-up and Max presets are right-handed.
    const AxisSystem directX(AxisSystem::Preset::DirectX);
    EXPECT_FALSE(directX.IsRightHanded());
    EXPECT_TRUE(AxisSystem(AxisSystem::Preset::MayaYUp).IsRightHanded());
    EXPECT_TRUE(AxisSystem(AxisSystem::Preset::Max).IsRightHanded());
    // Converting from the same system yields the identity, compared exactly.
    EXPECT_EQ(directX.GetConversionFrom(directX), AMatrix());

    // Y up, right-handed: Z flips; X and Y stay.
    const AMatrix fromMaya = directX.GetConversionFrom(AxisSystem(AxisSystem::Preset::MayaYUp));
    // MultR applies only the axis change: (1, 2, 3) becomes (1, 2, -3), a sign change on z alone.
    ExpectNear(fromMaya.MultR({1, 2, 3}), {1, 2, -3}, 0.0);
    // Z up (3ds Max): up becomes Y, the front (-Y) becomes Direct3D's front (-Z); a mirror as well.
    const AMatrix fromMax = directX.GetConversionFrom(AxisSystem(AxisSystem::Preset::Max));
    // For Max, +Z maps to +Y, -Y maps to -Z, and X stays; every entry is 0 or ±1, so zero
    // tolerance holds.
    ExpectNear(fromMax.MultR({0, 0, 1}), {0, 1, 0}, 0.0);
    ExpectNear(fromMax.MultR({0, -1, 0}), {0, 0, -1}, 0.0);
    ExpectNear(fromMax.MultR({1, 0, 0}), {1, 0, 0}, 0.0);
    // The way back undoes it.
    const AMatrix back = AxisSystem(AxisSystem::Preset::Max).GetConversionFrom(directX);
    // The reverse conversion times the forward one must give exactly the identity.
    ExpectNear(back * fromMax, AMatrix(), 0.0);
    // Invalid axes fall back to Y up.
    EXPECT_EQ(AxisSystem(1, 1, 1, 1, 0, 1), AxisSystem());
}

TEST(SceneAxes, DeepConversionMovesEverythingByOneBasisChange)
{
    // The fixtures cover ASCII and binary files, pivots, skinning, animation and tangents, so
    // every converted path gets exercised.
    for (const char* name : {"maya_pivots_7500_ascii.fbx", "max_transformed_skin_7500_binary.fbx", "maya_game_sausage_7500_binary_wiggle.fbx",
                             "blender_279_uv_set_tangents_7400_binary.fbx"})
    {
        SCOPED_TRACE(name);
        // converted is changed in place; original stays as loaded and is the reference.
        Loaded converted, original;
        ASSERT_TRUE(converted.LoadFixture(name));
        ASSERT_TRUE(original.LoadFixture(name));
        const AxisSystem target(AxisSystem::Preset::DirectX);
        // The basis is built from the original file's axis system, before any conversion.
        const AMatrix basis = target.GetConversionFrom(original.Scene().GetGlobalSettings().GetAxisSystem());
        const AMatrix inverse = basis.Inverse();
        target.DeepConvertScene(&converted.Scene());
        EXPECT_EQ(converted.Scene().GetGlobalSettings().GetAxisSystem(), target);
        // The triple product of the basis rows is its determinant: -1 when handedness changes
        // (Maya Y up to DirectX, diagonal 1, 1, -1) and +1 for a plain turn.
        const double mirror = basis.GetRow(0).Dot3(basis.GetRow(1).Cross3(basis.GetRow(2)));

        // A third of a second, away from time zero, so animated values are compared as well as
        // rest poses.
        const Time time(Time::TICKS_PER_SECOND / 3);
        for (int n = 0; n < original.Scene().GetNodeCount(); ++n)
        {
            const Node& before = *original.Scene().GetNode(n);
            const Node& after = *converted.Scene().GetNode(n);
            // Node matrices are re-expressed in the new axes as basis * M * inverse, whereas
            // points and normals below are only multiplied by basis.
            ExpectNear(after.EvaluateGlobalTransform(time), basis * before.EvaluateGlobalTransform(time) * inverse, 1e-9);
            ExpectNear(after.EvaluateLocalTransform(time), basis * before.EvaluateLocalTransform(time) * inverse, 1e-9);
            ExpectNear(after.GetGeometricTransform(), basis * before.GetGeometricTransform() * inverse, 1e-9);

            const Mesh* meshBefore = before.GetMesh();
            const Mesh* meshAfter = after.GetMesh();
            // Nodes without a mesh have only their transforms checked.
            if (!meshBefore)
                continue;
            for (int i = 0; i < meshBefore->GetControlPointsCount(); ++i)
                ExpectNear(meshAfter->GetControlPointAt(i), basis.MultR(meshBefore->GetControlPointAt(i)), 1e-12);
            // A mirror reverses each polygon's corners, and their normals and tangents go with them.
            for (int polygon = 0; polygon < meshBefore->GetPolygonCount(); ++polygon)
            {
                const int size = meshBefore->GetPolygonSize(polygon);
                const int start = meshBefore->GetPolygonVertexIndex(polygon);
                for (int k = 0; k < size; ++k)
                {
                    // Under a mirror, corner k of a polygon becomes corner size - 1 - k, so
                    // corners 0, 1, 2 become 2, 1, 0. start + corner is the index into the
                    // per-corner arrays.
                    const int cornerAfter = mirror < 0.0 ? size - 1 - k : k;
                    EXPECT_EQ(meshAfter->GetPolygonVertex(polygon, cornerAfter), meshBefore->GetPolygonVertex(polygon, k));
                    Vector4 normalBefore, normalAfter;
                    // GetValue is passed the control point index, the per-corner index and the
                    // polygon index for the same corner before and after.
                    meshBefore->GetElementNormal(0)->GetValue(meshBefore->GetPolygonVertex(polygon, k), start + k, polygon, normalBefore);
                    meshAfter->GetElementNormal(0)->GetValue(meshAfter->GetPolygonVertex(polygon, cornerAfter), start + cornerAfter, polygon, normalAfter);
                    ExpectNear(normalAfter, basis.MultR(normalBefore), 1e-12);
                    if (meshBefore->GetElementTangentCount() > 0)
                    {
                        Vector4 tangentBefore, tangentAfter;
                        // The control point index is given as -1, so the tangent is picked by the
                        // per-corner and polygon indices alone.
                        meshBefore->GetElementTangent(0)->GetValue(-1, start + k, polygon, tangentBefore);
                        meshAfter->GetElementTangent(0)->GetValue(-1, start + cornerAfter, polygon, tangentAfter);
                        ExpectNear(tangentAfter, basis.MultR(tangentBefore), 1e-12);
                        // The tangent's w, its handedness sign, must flip exactly when the basis
                        // mirrors.
                        EXPECT_EQ(tangentAfter.w, tangentBefore.w * mirror);
                    }
                }
            }
            // Skinning gives the converted result of the unconverted skinning.
            for (int d = 0; d < meshBefore->GetDeformerCount(DeformerType::Skin); ++d)
            {
                const Skin* skinBefore = meshBefore->GetDeformer(d, DeformerType::Skin)->As<Skin>();
                const Skin* skinAfter = meshAfter->GetDeformer(d, DeformerType::Skin)->As<Skin>();
                for (int c = 0; c < skinBefore->GetClusterCount(); ++c)
                {
                    AMatrix transformBefore, linkBefore, transformAfter, linkAfter;
                    skinBefore->GetCluster(c)->GetTransformMatrix(transformBefore);
                    skinBefore->GetCluster(c)->GetTransformLinkMatrix(linkBefore);
                    skinAfter->GetCluster(c)->GetTransformMatrix(transformAfter);
                    skinAfter->GetCluster(c)->GetTransformLinkMatrix(linkAfter);
                    // This matrix maps a control point into the bone's space at binding. The check
                    // requires that skinning a converted point equals converting the skinned
                    // point, tested on control point 0 with a loose 1e-6 because of the inverses.
                    const AMatrix bindBefore = linkBefore.Inverse() * transformBefore * before.GetGeometricTransform();
                    const AMatrix bindAfter = linkAfter.Inverse() * transformAfter * after.GetGeometricTransform();
                    const Vector4 point = meshBefore->GetControlPointAt(0);
                    ExpectNear(bindAfter.MultT(basis.MultR(point)), basis.MultR(bindBefore.MultT(point)), 1e-6);
                }
            }
        }
        // Converting again is a no-op.
        const AMatrix once = converted.Scene().GetNode(0)->EvaluateGlobalTransform(time);
        // The scene is already in the target axes, so a second deep conversion must leave node 0
        // bit for bit equal.
        target.DeepConvertScene(&converted.Scene());
        ExpectNear(converted.Scene().GetNode(0)->EvaluateGlobalTransform(time), once, 0.0);
    }
}

TEST(SceneAxes, MirroredFacesKeepWindingAroundTheirNormalsWithTheirCornerData)
{
    Loaded loaded;
    // The cube fixture's faces all agree with their normals before conversion, which is checked
    // below.
    ASSERT_TRUE(loaded.LoadFixture("maya_cube_7500_binary.fbx"));
    const Mesh* mesh = loaded.Node("pCube1").GetMesh();
    // The cross product of the first two edges from corner 0 must point the same way as the
    // polygon's normal at its first corner.
    auto windingAgreesWithNormal = [mesh](int aPolygon) {
        const Vector4 a = mesh->GetControlPointAt(mesh->GetPolygonVertex(aPolygon, 0));
        const Vector4 b = mesh->GetControlPointAt(mesh->GetPolygonVertex(aPolygon, 1));
        const Vector4 c = mesh->GetControlPointAt(mesh->GetPolygonVertex(aPolygon, 2));
        Vector4 normal;
        mesh->GetElementNormal(0)->GetValue(-1, mesh->GetPolygonVertexIndex(aPolygon), aPolygon, normal);
        return (b - a).Cross3(c - a).Dot3(normal) > 0.0;
    };
    auto uvOfCorner = [mesh](int aPolygon, int aCorner) {
        Vector2 uv;
        mesh->GetPolygonVertexUV(aPolygon, aCorner, 0, uv);
        return uv;
    };
    // These are taken before conversion: after a mirror the last corner becomes corner 0, and its
    // UV must travel with it.
    const Vector2 lastUvBefore = uvOfCorner(0, mesh->GetPolygonSize(0) - 1);
    const int lastCornerBefore = mesh->GetPolygonVertex(0, mesh->GetPolygonSize(0) - 1);
    for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon)
        EXPECT_TRUE(windingAgreesWithNormal(polygon));
    // Maya's Y-up right-handed axes into Direct3D's left-handed ones: a mirror.
    AxisSystem(AxisSystem::Preset::DirectX).DeepConvertScene(&loaded.Scene());
    for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon)
        EXPECT_TRUE(windingAgreesWithNormal(polygon));
    // Corner 0 now holds the former last control point and its exact UV, so UVs are reordered
    // along with the corners.
    EXPECT_EQ(mesh->GetPolygonVertex(0, 0), lastCornerBefore);
    EXPECT_EQ(uvOfCorner(0, 0).x, lastUvBefore.x);
    EXPECT_EQ(uvOfCorner(0, 0).y, lastUvBefore.y);
}

TEST(SceneAxes, ALargeMirroredMeshIsReadAndConvertedWhole)
{
    // 45,000 triangles: large enough to be read and converted in pieces side by side.
    constexpr int SIDE = 150;
    // Points are numbered row by row, SIDE + 1 = 151 to a row.
    auto pointOf = [](int aX, int aY) { return aY * (SIDE + 1) + aX; };
    std::vector<double> points, uvs;
    for (int y = 0; y <= SIDE; ++y)
        for (int x = 0; x <= SIDE; ++x)
        {
            // z grows with x, so every point has a distinct z whose sign change can be seen.
            points.insert(points.end(), {x * 0.5, y * 0.25, x * 0.125 + 0.5});
            uvs.insert(uvs.end(), {x * 0.25, y * 0.25});
        }
    std::vector<int> triangles;  // control points, three a triangle
    // Each grid cell gives two triangles: 150 × 150 × 2 = 45,000.
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x)
            for (int point : {pointOf(x, y), pointOf(x + 1, y), pointOf(x + 1, y + 1), pointOf(x, y), pointOf(x + 1, y + 1), pointOf(x, y + 1)})
                triangles.push_back(point);
    // Normals per corner, one value per control point: shared as they are read.
    // Tangents per corner, each its own: kept as they are, turned and reversed alike.
    std::vector<int> corners;
    std::vector<double> normals, tangents;
    for (size_t corner = 0; corner < triangles.size(); ++corner)
    {
        // A triangle's third corner is stored as ~point, which is -point - 1, to mark the end of
        // the polygon.
        corners.push_back(corner % 3 == 2 ? ~triangles[corner] : triangles[corner]);
        // A normal depends only on its control point, so corners that share a point carry equal
        // normals. A tangent depends on the corner index, so every tangent is distinct.
        normals.insert(normals.end(), {0.0, 1.0, triangles[corner] * 0.5});
        tangents.insert(tangents.end(), {1.0, corner * 0.5, corner * 0.25});
    }
    const std::string layers = SceneTest::Layer("LayerElementNormal", "ByPolygonVertex", "Direct", "Normals", normals) +
                               SceneTest::Layer("LayerElementTangent", "ByPolygonVertex", "Direct", "Tangents", tangents) +
                               SceneTest::Layer("LayerElementUV", "ByPolygonVertex", "IndexToDirect", "UV", uvs, "UVIndex", triangles);
    Loaded loaded;
    ASSERT_TRUE(loaded.LoadText(SceneTest::File(SceneTest::Model(10, "Grid", "Mesh") + SceneTest::MeshGeometry(20, "Grid", points, corners, layers),
                                                SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
    // From Y up with the front at +Z into Direct3D's axes: z changes sign, a mirror that turns every triangle's corners round.
    AxisSystem(AxisSystem::Preset::DirectX).DeepConvertScene(&loaded.Scene());
    const Mesh& mesh = *loaded.Node("Grid").GetMesh();
    // Must be 45,000, none lost or merged when the mesh is read and converted in pieces.
    ASSERT_EQ(mesh.GetPolygonCount(), static_cast<int>(triangles.size() / 3));
    int wrong = 0;
    for (int triangle = 0; triangle < mesh.GetPolygonCount(); ++triangle)
        for (int corner = 0; corner < 3; ++corner)
        {
            // After reversal, converted corner c is file corner 2 - c. For example, triangle 0,
            // corner 0 is file corner 2, the point pointOf(1, 1) = 152.
            const int point = triangles[static_cast<size_t>(triangle * 3 + 2 - corner)];
            const double* file = &points[static_cast<size_t>(point) * 3];
            const size_t fileCorner = static_cast<size_t>(triangle * 3 + 2 - corner);
            Vector4 normal, tangent;
            Vector2 uv;
            // Values are read at the converted corner's own index triangle * 3 + corner, so
            // reordered data must sit at the new positions.
            mesh.GetElementNormal(0)->GetValue(point, triangle * 3 + corner, triangle, normal);
            mesh.GetElementTangent(0)->GetValue(point, triangle * 3 + corner, triangle, tangent);
            mesh.GetPolygonVertexUV(triangle, corner, 0, uv);
            // Expected values: the file point with z negated, the normal with z negated, the file
            // corner's tangent with z negated, and the UV unchanged. Negation is exact, so plain
            // equality is used.
            const bool right = mesh.GetPolygonVertex(triangle, corner) == point &&
                               mesh.GetControlPointAt(point) == Vector4(file[0], file[1], -file[2], 0.0) &&
                               normal == Vector4(0.0, 1.0, -point * 0.5, 0.0) &&
                               tangent == Vector4(1.0, fileCorner * 0.5, -(fileCorner * 0.25), 0.0) && uv.x == uvs[static_cast<size_t>(point) * 2] &&
                               uv.y == uvs[static_cast<size_t>(point) * 2 + 1];
            // Failures are counted rather than reported one by one, so the 135,000 corners end in
            // a single expectation.
            wrong += right ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0) << "corners not as the file gives them, converted";
}
