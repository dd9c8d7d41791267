// Triangulation that keeps per-corner and per-polygon data, normals and tangent generation.
#include "SceneTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace Vela::Fbx;
using SceneTest::Loaded;

namespace
{
    // A 2D point in the plane of a test polygon; Planar produces these from mesh control points,
    // and the two helpers below measure them.
    struct Point
    {
        double x, y;
    };

    // Shoelace sum: half the total of the cross products of consecutive corners, wrapping the last
    // corner to the first. It is positive for counter-clockwise outlines in a y-up plane and
    // negative for clockwise ones, so comparing signs tells whether two outlines turn the same
    // way. Example: (0,0), (1,0), (0,1) gives (0 + 1 + 0) * 0.5 = 0.5. An empty list skips the
    // loop and returns 0, so the modulo never divides by zero.
    double SignedArea(const std::vector<Point>& somePoints)
    {
        double area = 0.0;
        for (size_t i = 0; i < somePoints.size(); ++i)
        {
            const Point& a = somePoints[i];
            const Point& b = somePoints[(i + 1) % somePoints.size()];
            area += a.x * b.y - b.x * a.y;
        }
        return area * 0.5;
    }

    // Even-odd crossing test: a ray is cast from aPoint towards +x, and the flag flips once for
    // every edge the ray crosses. The result for points lying exactly on an edge depends on
    // rounding, so callers use it only on triangle centres.
    bool InsidePolygon(const Point& aPoint, const std::vector<Point>& somePolygon)
    {
        bool inside = false;
        // j trails i by one and starts at the last corner, so the first pass checks the closing
        // edge and later passes check every edge (i-1, i).
        for (size_t i = 0, j = somePolygon.size() - 1; i < somePolygon.size(); j = i++)
        {
            const Point& a = somePolygon[i];
            const Point& b = somePolygon[j];
            // The left half of the && requires the edge to straddle the ray's height, so b.y - a.y
            // is nonzero whenever the division runs. The right half finds where the edge meets
            // that height and counts the crossing only if it lies to the right of aPoint.
            if ((a.y > aPoint.y) != (b.y > aPoint.y) && aPoint.x < (b.x - a.x) * (aPoint.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    }

    // One polygon in the plane z = aZ (or x = aZ when aOnSide), corner i at control point i,
    // UVs derived from the position and one colour per corner.
    std::string PolygonFile(const std::vector<Point>& somePoints, bool aOnSide = false, bool aReversed = false)
    {
        std::vector<double> vertices;
        std::vector<int> corners;
        std::vector<double> uvs;
        std::vector<double> colours;
        for (size_t i = 0; i < somePoints.size(); ++i)
        {
            // With aReversed the points are read from the back, so control point 0 is the last
            // input point and the winding flips. The UVs below still come from the point actually
            // placed.
            const Point& point = somePoints[aReversed ? somePoints.size() - 1 - i : i];
            // A shape on its side is written as (0, x, y), so the same outline is also tested in a
            // plane whose normal points along x instead of z.
            if (aOnSide)
                vertices.insert(vertices.end(), {0.0, point.x, point.y});
            else
                vertices.insert(vertices.end(), {point.x, point.y, 0.0});
            // Corner i always uses control point i. The last corner is stored as -i-1, the
            // negative form that closes a polygon, so four points give {0, 1, 2, -4}.
            corners.push_back(i + 1 == somePoints.size() ? -static_cast<int>(i) - 1 : static_cast<int>(i));
            // UV is the planar position divided by 10, so the test can recompute any corner's
            // expected UV from its control point alone.
            uvs.insert(uvs.end(), {point.x / 10.0, point.y / 10.0});
            // The red channel carries the corner index, which equals the control point index, so a
            // colour that has moved can be traced back to where it came from.
            colours.insert(colours.end(), {static_cast<double>(i), 0.0, 0.0, 1.0});
        }
        // uvIndex runs backwards and reversedUvs stores the UVs backwards, so the two reversals
        // cancel. For three corners, uvIndex is {2, 1, 0} and reversedUvs is {uv2, uv1, uv0}, so
        // corner 0 reads slot 2, which holds uv0. Triangulation therefore has to carry an index
        // array, while the expected values stay simple.
        std::vector<int> uvIndex(somePoints.size());
        for (size_t i = 0; i < uvIndex.size(); ++i)
            uvIndex[i] = static_cast<int>(uvIndex.size() - 1 - i);
        std::vector<double> reversedUvs;
        for (size_t i = uvIndex.size(); i-- > 0;)
            reversedUvs.insert(reversedUvs.end(), {uvs[i * 2], uvs[i * 2 + 1]});
        // UVs go through an index array and colours are stored directly per corner, so both
        // reference modes pass through triangulation.
        const std::string layers = SceneTest::Layer("LayerElementUV", "ByPolygonVertex", "IndexToDirect", "UV", reversedUvs, "UVIndex", uvIndex) +
                                   SceneTest::Layer("LayerElementColor", "ByPolygonVertex", "Direct", "Colors", colours);
        return SceneTest::File(SceneTest::Model(10, "Shape", "Mesh") + SceneTest::MeshGeometry(20, "Shape", vertices, corners, layers),
                               SceneTest::OO(10, 0) + SceneTest::OO(20, 10));
    }

    // Reverses PolygonFile's placement: it takes (y, z) for a shape on its side and (x, y)
    // otherwise, which gives back the 2D outline the shape was built from.
    Point Planar(const Vector4& aPosition, bool aOnSide) { return aOnSide ? Point{aPosition.y, aPosition.z} : Point{aPosition.x, aPosition.y}; }

    // A field of FIELD_QUADS x FIELD_QUADS quads (large enough to be shared out over threads) on a grid
    // of FIELD_SIDE x FIELD_SIDE control points, row by row.
    constexpr int FIELD_QUADS = 130;
    constexpr int FIELD_SIDE = FIELD_QUADS + 1;

    // Each quad lists its corners counter-clockwise in xy: first, right, above right, above. The
    // last of these is negated as -(index)-1, so the first quad is {0, 1, 132, -132}. 16,900 quads
    // give 67,600 corners.
    std::vector<int> FieldCorners()
    {
        std::vector<int> corners;
        for (int y = 0; y < FIELD_QUADS; ++y)
            for (int x = 0; x < FIELD_QUADS; ++x)
            {
                const int first = y * FIELD_SIDE + x;
                corners.insert(corners.end(), {first, first + 1, first + FIELD_SIDE + 1, -(first + FIELD_SIDE) - 1});
            }
        return corners;
    }

    // Loads the field as "Field" with one UV layer mapped aMapping, and generates its tangents.
    void LoadFieldWithTangents(Loaded& aLoaded, const std::vector<double>& someVertices, const std::vector<int>& someCorners,
                               const char* aMapping, const std::vector<double>& someUvs, Mesh*& aMesh)
    {
        // ASSERT_TRUE returns from this void helper on failure and leaves aMesh unset. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE and start aMesh at nullptr.
        ASSERT_TRUE(aLoaded.LoadText(SceneTest::File(
            SceneTest::Model(10, "Field", "Mesh") +
                SceneTest::MeshGeometry(20, "", someVertices, someCorners, SceneTest::Layer("LayerElementUV", aMapping, "Direct", "UV", someUvs)),
            SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
        // Node returns a const reference; the cast allows tangent generation to change the mesh.
        aMesh = const_cast<Node&>(aLoaded.Node("Field")).GetMesh();
        // Uses UV layer 0; true overwrites any tangents already present.
        ASSERT_TRUE(aMesh->GenerateTangentsData(0, true));
    }
}

TEST(SceneTriangulation, ConcavePolygonsBecomeTrianglesInsideThemWithTheirWinding)
{
    const std::vector<std::vector<Point>> shapes = {
        {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},                                   // L
        {{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}},                   // U
        {{0, 2}, {1.5, 1.5}, {2, 0}, {2.5, 1.5}, {4, 2}, {2.5, 2.5}, {2, 4}, {1.5, 2.5}},   // star
        {{0, 0}, {5, 0}, {5, 5}, {4, 1}, {3, 5}, {2, 1}, {1, 5}, {0.5, 1}},                 // comb
        {{4, 0}, {1, 1}, {0, 4}, {0, 0}},                                                   // dart: its 0-2 diagonal runs outside
    };
    // Five outlines, each flat and on its side and in both windings, give 20 cases. Each case is
    // checked for triangle count, winding, containment, total area and corner data.
    for (size_t s = 0; s < shapes.size(); ++s)
        for (bool onSide : {false, true})
            for (bool reversed : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "shape " << s << (onSide ? " on its side" : "") << (reversed ? " reversed" : ""));
                Loaded loaded;
                ASSERT_TRUE(loaded.LoadText(PolygonFile(shapes[s], onSide, reversed)));
                GeometryConverter converter(loaded.GetManager());
                ASSERT_TRUE(converter.Triangulate(&loaded.Scene(), true, true));
                const Mesh* mesh = loaded.Node("Shape").GetMesh();
                ASSERT_TRUE(mesh->IsTriangleMesh());
                // A simple polygon of n corners must give exactly n - 2 triangles; for the
                // eight-corner U that is 6.
                ASSERT_EQ(mesh->GetPolygonCount(), static_cast<int>(shapes[s].size()) - 2);

                // Corner i uses control point i, so the control points taken in order form the
                // polygon's outline, already reversed when the input was.
                std::vector<Point> outline;
                for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
                    outline.push_back(Planar(mesh->GetControlPointAt(i), onSide));
                const double area = SignedArea(outline);
                double sum = 0.0;
                for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle)
                {
                    std::vector<Point> corners;
                    for (int k = 0; k < 3; ++k)
                        corners.push_back(outline[static_cast<size_t>(mesh->GetPolygonVertex(triangle, k))]);
                    const double triangleArea = SignedArea(corners);
                    // Same turning sense as the polygon, and inside it.
                    EXPECT_GT(triangleArea * area, 0.0);
                    sum += triangleArea;
                    // The centroid of a non-degenerate triangle lies strictly inside it, so a
                    // centroid outside the outline shows that the triangle leaves the polygon.
                    const Point centre{(corners[0].x + corners[1].x + corners[2].x) / 3.0, (corners[0].y + corners[1].y + corners[2].y) / 3.0};
                    EXPECT_TRUE(InsidePolygon(centre, outline));

                    // Each corner keeps the UV and colour that its control point had.
                    for (int k = 0; k < 3; ++k)
                    {
                        const int controlPoint = mesh->GetPolygonVertex(triangle, k);
                        Vector2 uv;
                        ASSERT_TRUE(mesh->GetPolygonVertexUV(triangle, k, 0, uv));
                        EXPECT_DOUBLE_EQ(uv.x, outline[static_cast<size_t>(controlPoint)].x / 10.0);
                        EXPECT_DOUBLE_EQ(uv.y, outline[static_cast<size_t>(controlPoint)].y / 10.0);
                        Color colour;
                        // GetValue takes the control point, the corner's position among all
                        // corners (the triangle's first corner plus k) and the polygon. Red must
                        // equal the control point because PolygonFile set red to that index.
                        ASSERT_TRUE(mesh->GetElementVertexColor(0)->GetValue(controlPoint, mesh->GetPolygonVertexIndex(triangle) + k, triangle, colour));
                        EXPECT_EQ(colour.r, controlPoint);
                    }
                }
                // Triangles of the polygon's own sign whose areas add up to the polygon's area
                // cover it with no overlap and no gap.
                EXPECT_NEAR(sum, area, 1e-9);
            }
}

TEST(SceneTriangulation, ConvexFansDegenerateAndTinyPolygons)
{
    Loaded loaded;
    // Nine control points: 0-3 form a unit square, 4-6 lie on the x axis at 2, 3 and 4, and 7 and
    // 8 lie on the diagonal.
    const std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 2, 2, 0, 3, 3, 0};
    // A convex quad, a line of five collinear points, a bow tie, a two-corner sliver, and a triangle.
    const std::vector<int> corners = {0, 1, 2, -4, 0, 4, 5, 6, -2, 0, 2, 1, -4, 7, -9, 4, 5, -7};
    // One material per polygon. The sliver's 6 should disappear with it, and every triangle should
    // inherit its polygon's entry.
    const std::vector<int> materials = {3, 4, 5, 6, 7};
    const std::string layers = SceneTest::Layer("LayerElementMaterial", "ByPolygon", "IndexToDirect", "", {}, "Materials", materials);
    ASSERT_TRUE(loaded.LoadText(SceneTest::File(SceneTest::Model(10, "Mixed", "Mesh") + SceneTest::MeshGeometry(20, "", vertices, corners, layers),
                                                SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
    // The cast is needed because triangulating changes the mesh in place.
    Mesh* mesh = const_cast<Node&>(loaded.Node("Mixed")).GetMesh();
    ASSERT_EQ(mesh->GetPolygonCount(), 5);
    GeometryConverter converter(loaded.GetManager());
    // This overload takes a single mesh instead of a scene.
    ASSERT_TRUE(converter.Triangulate(mesh));
    // 2 + 3 + 2 + 0 + 1 triangles; the sliver is gone and every other corner is used.
    ASSERT_EQ(mesh->GetPolygonCount(), 8);
    // Flat and self-crossing polygons have no usable normal and are fanned.
    EXPECT_EQ(mesh->GetPolygonVertices(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 6, 0, 6, 1, 0, 2, 1, 0, 1, 3, 4, 5, 6}));
    std::vector<int> perTriangle;
    for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle)
        perTriangle.push_back(mesh->GetElementMaterial(0)->GetMaterialIndex(triangle));
    // Two triangles come from the quad, three from the collinear run, two from the bow tie and one
    // from the triangle; 6 belonged to the sliver and is absent.
    EXPECT_EQ(perTriangle, (std::vector<int>{3, 3, 4, 4, 4, 5, 5, 7}));
    // An already triangulated mesh is left alone.
    const std::vector<int> before = mesh->GetPolygonVertices();
    // Calling again on a mesh of triangles still reports success.
    EXPECT_TRUE(converter.Triangulate(mesh));
    EXPECT_EQ(mesh->GetPolygonVertices(), before);
}

TEST(SceneTriangulation, ShortDirectDataTurnsIntoIndicesWithGaps)
{
    // Five corners but only three normals stored: the last two corners have none.
    const std::string layers = SceneTest::Layer("LayerElementNormal", "ByPolygonVertex", "Direct", "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1});
    Loaded loaded;
    ASSERT_TRUE(loaded.LoadText(SceneTest::File(
        SceneTest::Model(10, "Pentagon", "Mesh") +
            SceneTest::MeshGeometry(20, "", {0, 0, 0, 2, 0, 0, 3, 1, 0, 1, 2, 0, -1, 1, 0}, {0, 1, 2, 3, -5}, layers),
        SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
    GeometryConverter converter(loaded.GetManager());
    ASSERT_TRUE(converter.Triangulate(&loaded.Scene()));
    const Mesh* mesh = loaded.Node("Pentagon").GetMesh();
    const LayerElementNormal* normals = mesh->GetElementNormal(0);
    // After triangulation the layer uses an index array, which lets corners without data stay
    // without data.
    EXPECT_EQ(normals->GetReferenceMode(), ReferenceMode::IndexToDirect);
    for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle)
        for (int k = 0; k < 3; ++k)
        {
            // (9,9,9) is a sentinel: a lookup that finds nothing must leave it as it is, which the
            // z check below confirms.
            Vector4 normal(9, 9, 9);
            const bool found = normals->GetValue(mesh->GetPolygonVertex(triangle, k), mesh->GetPolygonVertexIndex(triangle) + k, triangle, normal);
            // Corner i of the pentagon was control point i, so only corners at control points 0-2
            // had a stored normal, and the triangles must keep exactly those.
            EXPECT_EQ(found, mesh->GetPolygonVertex(triangle, k) < 3);
            EXPECT_EQ(normal.z, found ? 1.0 : 9.0);
        }
}

TEST(SceneTriangulation, RealMeshesKeepPolygonMaterialsAndCornerData)
{
    for (const std::string& name : SceneTest::FixtureNames())
    {
        SCOPED_TRACE(name);
        Loaded original, triangulated;
        // A fixture that cannot be loaded is skipped rather than failed. One that loads once must
        // also load the second time.
        if (!original.LoadFixture(name))
            continue;
        ASSERT_TRUE(triangulated.LoadFixture(name));
        GeometryConverter converter(triangulated.GetManager());
        ASSERT_TRUE(converter.Triangulate(&triangulated.Scene(), true, true));
        // Both scenes come from the same file, so node n is taken to be the same node in each.
        for (int n = 0; n < original.Scene().GetNodeCount(); ++n)
        {
            const Mesh* before = original.Scene().GetNode(n)->GetMesh();
            const Mesh* after = triangulated.Scene().GetNode(n)->GetMesh();
            if (!before)
                continue;
            ASSERT_TRUE(after->IsTriangleMesh());
            // Triangles are expected in polygon order, size - 2 per polygon, so this counter walks
            // the triangulated mesh alongside the source polygons. Example: for polygons of 4 and
            // 5 corners, triangles 0-1 come from polygon 0 and triangles 2-4 from polygon 1.
            int triangle = 0;
            for (int polygon = 0; polygon < before->GetPolygonCount(); ++polygon)
            {
                const int size = before->GetPolygonSize(polygon);
                for (int t = 0; t < size - 2; ++t, ++triangle)
                {
                    ASSERT_LT(triangle, after->GetPolygonCount());
                    if (before->GetElementMaterialCount() > 0)
                    {
                        EXPECT_EQ(after->GetElementMaterial(0)->GetMaterialIndex(triangle), before->GetElementMaterial(0)->GetMaterialIndex(polygon));
                    }
                    for (int k = 0; k < 3; ++k)
                    {
                        // Find the source corner by control point (corners of one polygon use distinct ones in these files).
                        const int controlPoint = after->GetPolygonVertex(triangle, k);
                        int source = -1;
                        for (int c = 0; c < size; ++c)
                            if (before->GetPolygonVertex(polygon, c) == controlPoint)
                                source = c;
                        ASSERT_GE(source, 0);
                        Vector2 uvBefore, uvAfter;
                        // The two lookups must agree on whether a UV exists as well as on its
                        // value.
                        EXPECT_EQ(before->GetPolygonVertexUV(polygon, source, 0, uvBefore), after->GetPolygonVertexUV(triangle, k, 0, uvAfter));
                        EXPECT_EQ(uvBefore, uvAfter);
                        Vector4 normalBefore, normalAfter;
                        if (before->GetElementNormalCount() > 0)
                        {
                            before->GetElementNormal(0)->GetValue(controlPoint, before->GetPolygonVertexIndex(polygon) + source, polygon, normalBefore);
                            after->GetElementNormal(0)->GetValue(controlPoint, after->GetPolygonVertexIndex(triangle) + k, triangle, normalAfter);
                            EXPECT_EQ(normalBefore, normalAfter);
                        }
                    }
                }
            }
            // The triangles must end where the source polygons end, with none left over.
            EXPECT_EQ(triangle, after->GetPolygonCount());
        }
    }
}

TEST(SceneTangents, GeneratedFramesMatchTheToolsOwnAndRespectMirroredUvs)
{
    for (const char* name : {"max_tangent_sign_7700_binary.fbx", "maya_cube_7500_ascii.fbx", "blender_279_uv_set_tangents_7400_binary.fbx"})
    {
        SCOPED_TRACE(name);
        Loaded loaded;
        ASSERT_TRUE(loaded.LoadFixture(name));
        for (int n = 0; n < loaded.Scene().GetNodeCount(); ++n)
        {
            Mesh* mesh = const_cast<Node*>(loaded.Scene().GetNode(n))->GetMesh();
            if (!mesh || mesh->GetElementTangentCount() == 0)
                continue;
            // These are copies, so the file's values survive the overwrite further down.
            const std::vector<Vector4> fileTangents = mesh->GetElementTangent(0)->GetDirectArray();
            const std::vector<Vector4> fileBinormals = mesh->GetElementBinormal(0)->GetDirectArray();
            ASSERT_EQ(mesh->GetElementTangent(0)->GetMappingMode(), MappingMode::ByPolygonVertex);
            // Kept unless asked to overwrite.
            EXPECT_TRUE(mesh->GenerateTangentsData(0, false));
            EXPECT_EQ(mesh->GetElementTangent(0)->GetDirectArray(), fileTangents);
            ASSERT_TRUE(mesh->GenerateTangentsData(0, true));
            // Corners beyond the file's tangent count are not compared.
            for (int corner = 0; corner < mesh->GetPolygonVertexCount() && corner < static_cast<int>(fileTangents.size()); ++corner)
            {
                Vector4 tangent, binormal;
                // Only the corner index is passed, which relies on the ByPolygonVertex mapping
                // asserted above; -1 fills the control point and polygon.
                ASSERT_TRUE(mesh->GetElementTangent(0)->GetValue(-1, corner, -1, tangent));
                ASSERT_TRUE(mesh->GetElementBinormal(0)->GetValue(-1, corner, -1, binormal));
                // For unit vectors, a dot product above 0.99 means the generated and stored
                // directions lie within about 8.1 degrees of each other.
                EXPECT_GT(tangent.Dot3(fileTangents[static_cast<size_t>(corner)]), 0.99);
                EXPECT_GT(binormal.Dot3(fileBinormals[static_cast<size_t>(corner)]), 0.99);
                // Where the file stores a nonzero w, the generated sign must match it exactly;
                // this is how mirrored UVs are checked.
                if (fileTangents[static_cast<size_t>(corner)].w != 0.0)
                {
                    EXPECT_EQ(tangent.w, fileTangents[static_cast<size_t>(corner)].w);
                }
            }
        }
    }
}

TEST(SceneTangents, CornersOfOneControlPointWithManyUvsKeepTheirOwnFrames)
{
    // 24 copies of the triangle (0,0,0) (1,0,0) (0,1,0) around control point 0, each with its UVs
    // turned by its own angle: the tangent of a triangle whose UVs are its positions turned by
    // theta is (cos theta, -sin theta, 0). Triangles k and k + 12 give control point 0 the same UV
    // index, so those two corners share a frame: the sum of both tangents, at the mean angle.
    // Two more triangles start at a control point that does not exist, sharing one UV index too.
    constexpr double PI = 3.14159265358979323846;
    // Control point 0 is the shared centre; each call to addTriangle adds two more control points.
    std::vector<double> vertices = {0, 0, 0};
    std::vector<int> corners;
    std::vector<double> uvs;
    std::vector<int> uvIndices;
    std::vector<double> cornerAngles;  // the expected tangent angle of every corner
    // Appends control points (1,0,0) and (0,1,0) with UVs (cos, sin) and (-sin, cos), which are
    // those positions turned by aAngle, and gives them fresh UV indices. The triangle's first
    // corner takes the shared index aFirstUv and expects aSharedAngle; the other two expect
    // aAngle.
    auto addTriangle = [&](int aFirst, int aFirstUv, double aAngle, double aSharedAngle) {
        // a is the index of the next new control point, at three doubles per point.
        const int a = static_cast<int>(vertices.size() / 3);
        vertices.insert(vertices.end(), {1, 0, 0, 0, 1, 0});
        corners.insert(corners.end(), {aFirst, a, -(a + 1) - 1});
        // uv counts pairs before the two new ones are added, so those become uv and uv + 1,
        // shifted by centreUvs later.
        const int uv = static_cast<int>(uvs.size() / 2);
        uvs.insert(uvs.end(), {std::cos(aAngle), std::sin(aAngle), -std::sin(aAngle), std::cos(aAngle)});
        uvIndices.insert(uvIndices.end(), {aFirstUv, uv, uv + 1});
        cornerAngles.insert(cornerAngles.end(), {aSharedAngle, aAngle, aAngle});
    };
    const int centreUvs = 16;
    for (int k = 0; k < 24; ++k)
    {
        // Example: k = 3 and k = 15 both have first = 21 degrees and share UV index 3. They are
        // turned by 21 and 61 degrees, and the sum of those two unit tangents points at 41
        // degrees, the angle both centre corners expect.
        const double first = (k % 12) * 7.0 * PI / 180.0;
        addTriangle(0, k % 12, k < 12 ? first : first + 40.0 * PI / 180.0, first + 20.0 * PI / 180.0);
    }
    // Control point 999 lies beyond the mesh's 1 + 26 * 2 = 53 control points. Both triangles use
    // UV index 12 and expect 30 degrees, the mean of 10 and 50.
    addTriangle(999, 12, 10.0 * PI / 180.0, 30.0 * PI / 180.0);
    addTriangle(999, 12, 50.0 * PI / 180.0, 30.0 * PI / 180.0);
    // UV indices 0 .. 12 name the (unused) centre values, which sit before the others.
    std::vector<double> allUvs(centreUvs * 2, 0.0);
    allUvs.insert(allUvs.end(), uvs.begin(), uvs.end());
    // Every corner except the first of each triangle has its index moved past the 16 centre slots;
    // the first corners keep 0..12.
    for (size_t i = 0; i < uvIndices.size(); ++i)
        if (i % 3 != 0)
            uvIndices[i] += centreUvs;

    Loaded loaded;
    ASSERT_TRUE(loaded.LoadText(SceneTest::File(
        SceneTest::Model(10, "Fan", "Mesh") +
            SceneTest::MeshGeometry(20, "", vertices, corners,
                                    SceneTest::Layer("LayerElementUV", "ByPolygonVertex", "IndexToDirect", "UV", allUvs, "UVIndex", uvIndices)),
        SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
    Mesh* mesh = const_cast<Node&>(loaded.Node("Fan")).GetMesh();
    ASSERT_TRUE(mesh->GenerateTangentsData(0, true));
    // 26 triangles give 78 corners.
    ASSERT_EQ(mesh->GetPolygonVertexCount(), static_cast<int>(cornerAngles.size()));
    for (int corner = 0; corner < mesh->GetPolygonVertexCount(); ++corner)
    {
        SCOPED_TRACE(corner);
        Vector4 tangent, binormal;
        ASSERT_TRUE(mesh->GetElementTangent(0)->GetValue(-1, corner, -1, tangent));
        ASSERT_TRUE(mesh->GetElementBinormal(0)->GetValue(-1, corner, -1, binormal));
        const double angle = cornerAngles[static_cast<size_t>(corner)];
        EXPECT_NEAR(tangent.x, std::cos(angle), 1e-9);
        EXPECT_NEAR(tangent.y, -std::sin(angle), 1e-9);
        EXPECT_NEAR(tangent.z, 0.0, 1e-9);
        // A pure rotation never mirrors the UVs, so every w is +1.
        EXPECT_EQ(tangent.w, 1.0);
        // Corners at the missing control point have no normal, so no binormal either.
        const bool hasNormal = corner < 72 || corner % 3 != 0;
        EXPECT_NEAR(binormal.x, hasNormal ? std::sin(angle) : 0.0, 1e-9);
        EXPECT_NEAR(binormal.y, hasNormal ? std::cos(angle) : 0.0, 1e-9);
    }
}

TEST(SceneTangents, LargeSmoothMeshesGiveOneFramePerControlPointInCornerOrder)
{
    // A wavy height field of 130 x 130 quads (large enough to be shared out over threads), UVs by
    // control point and smooth generated normals: every corner of a control point has the same key,
    // so there is one result per control point, numbered in the order the control points first
    // appear. UVs follow x and y, so tangents lean along +x, perpendicular to the normals, unit long.
    std::vector<double> vertices;
    std::vector<double> uvs;
    for (int y = 0; y < FIELD_SIDE; ++y)
        for (int x = 0; x < FIELD_SIDE; ++x)
        {
            // z varies with both x and y, so the normals tilt and the check that tangent and
            // normal are perpendicular has something to test.
            vertices.insert(vertices.end(), {x * 0.1, y * 0.1, 0.2 * std::sin(x * 0.37) * std::cos(y * 0.23)});
            // UV = (x, y) / 130 spans 0..1 across the field, one UV per control point.
            uvs.insert(uvs.end(), {x / static_cast<double>(FIELD_QUADS), y / static_cast<double>(FIELD_QUADS)});
        }
    Loaded loaded;
    Mesh* mesh = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadFieldWithTangents(loaded, vertices, FieldCorners(), "ByControlPoint", uvs, mesh));
    const LayerElementTangent* tangents = mesh->GetElementTangent(0);
    const LayerElementNormal* normals = mesh->GetElementNormal(0);
    // One stored tangent per control point: 131 * 131 = 17,161.
    ASSERT_EQ(tangents->GetDirectArray().size(), static_cast<size_t>(FIELD_SIDE * FIELD_SIDE));
    // resultOf maps each control point to the index its first corner received; -1 means not seen
    // yet. Example: quad 0's corners 0, 1, 132, 131 get 0, 1, 2, 3, and quad 1's corners 1, 2,
    // 133, 132 then get 1, 4, 5, 2.
    std::vector<int> resultOf(FIELD_SIDE * FIELD_SIDE, -1);
    int nextResult = 0;
    for (int corner = 0; corner < mesh->GetPolygonVertexCount(); ++corner)
    {
        const int controlPoint = mesh->GetPolygonVertices()[static_cast<size_t>(corner)];
        int& expected = resultOf[static_cast<size_t>(controlPoint)];
        if (expected < 0)
            expected = nextResult++;
        ASSERT_EQ(tangents->GetIndexArray()[static_cast<size_t>(corner)], expected) << "corner " << corner;
        ASSERT_EQ(mesh->GetElementBinormal(0)->GetIndexArray()[static_cast<size_t>(corner)], expected) << "corner " << corner;
        Vector4 tangent, normal;
        // Every polygon is a quad, so corner / 4 is its polygon.
        ASSERT_TRUE(tangents->GetValue(controlPoint, corner, corner / 4, tangent));
        ASSERT_TRUE(normals->GetValue(controlPoint, corner, corner / 4, normal));
        ASSERT_NEAR(tangent.Length3(), 1.0, 1e-9);
        ASSERT_NEAR(tangent.Dot3(normal), 0.0, 1e-9);
        // u grows with x, so each tangent must point mainly towards +x.
        ASSERT_GT(tangent.x, 0.5);
        ASSERT_EQ(tangent.w, 1.0);
    }
}

TEST(SceneTangents, LargeMeshesWithAUvPerCornerGiveEveryCornerItsOwnFrame)
{
    // A flat field of 130 x 130 quads (shared out over threads) whose UVs are given per corner: every
    // corner has its own key, so four times more results than control points, numbered in corner
    // order. The UVs follow x and y, so every frame is +x, +y about the normal +z.
    std::vector<double> vertices;
    for (int y = 0; y < FIELD_SIDE; ++y)
        for (int x = 0; x < FIELD_SIDE; ++x)
            vertices.insert(vertices.end(), {x * 0.1, y * 0.1, 0.0});
    const std::vector<int> corners = FieldCorners();
    std::vector<double> uvs;
    for (int y = 0; y < FIELD_QUADS; ++y)
        for (int x = 0; x < FIELD_QUADS; ++x)
            uvs.insert(uvs.end(), {x * 0.5, y * 0.5, x * 0.5 + 0.5, y * 0.5, x * 0.5 + 0.5, y * 0.5 + 0.5, x * 0.5, y * 0.5 + 0.5});
    Loaded loaded;
    Mesh* mesh = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadFieldWithTangents(loaded, vertices, corners, "ByPolygonVertex", uvs, mesh));
    const LayerElementTangent* tangents = mesh->GetElementTangent(0);
    const LayerElementBinormal* binormals = mesh->GetElementBinormal(0);
    // One result per corner: 67,600.
    ASSERT_EQ(tangents->GetDirectArray().size(), corners.size());
    ASSERT_EQ(binormals->GetDirectArray().size(), corners.size());
    for (int corner = 0; corner < static_cast<int>(corners.size()); ++corner)
    {
        ASSERT_EQ(tangents->GetIndexArray()[static_cast<size_t>(corner)], corner);
        ASSERT_EQ(binormals->GetIndexArray()[static_cast<size_t>(corner)], corner);
        const Vector4& tangent = tangents->GetDirectArray()[static_cast<size_t>(corner)];
        const Vector4& binormal = binormals->GetDirectArray()[static_cast<size_t>(corner)];
        ASSERT_EQ(tangent, Vector4(1.0, 0.0, 0.0, 1.0)) << "corner " << corner;
        // The binormal's w is 0; only the tangent carries the sign.
        ASSERT_EQ(binormal, Vector4(0.0, 1.0, 0.0, 0.0)) << "corner " << corner;
    }
}

TEST(SceneTangents, MeshesWithoutNormalsOrUvs)
{
    // A unit cube without normals: smooth normals point out of the corners.
    const std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const std::vector<int> corners = {0, 3, 2, -2, 4, 5, 6, -8, 0, 1, 5, -5, 1, 2, 6, -6, 2, 3, 7, -7, 3, 0, 4, -8};
    std::vector<double> uvs;
    // Each run of four corners reads (0,0), (1,0), (0,1), (1,1).
    for (int i = 0; i < 24; ++i)
        uvs.insert(uvs.end(), {static_cast<double>(i % 2), static_cast<double>(i / 2 % 2)});
    const std::string withUvs = SceneTest::Layer("LayerElementUV", "ByPolygonVertex", "Direct", "UV", uvs);
    for (bool hasUvs : {true, false})
    {
        SCOPED_TRACE(hasUvs);
        Loaded loaded;
        ASSERT_TRUE(loaded.LoadText(SceneTest::File(SceneTest::Model(10, "Cube", "Mesh") +
                                                        SceneTest::MeshGeometry(20, "", vertices, corners, hasUvs ? withUvs : ""),
                                                    SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
        Mesh* mesh = const_cast<Node&>(loaded.Node("Cube")).GetMesh();
        ASSERT_EQ(mesh->GetElementNormalCount(), 0);
        if (hasUvs)
        {
            // An edge-only mesh (no polygons) has nothing to generate, which is no failure.
            Loaded edgesOnly;
            ASSERT_TRUE(edgesOnly.LoadText(SceneTest::File(SceneTest::Model(10, "Curve", "Mesh") + SceneTest::MeshGeometry(20, "", vertices, {}, withUvs),
                                                           SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
            // An empty corner list gives success, even though nothing is generated.
            EXPECT_TRUE(const_cast<Node&>(edgesOnly.Node("Curve")).GetMesh()->GenerateTangentsData(0, false));
        }
        // Without UVs, generation must report false; with them it must succeed and also add the
        // normals checked below.
        EXPECT_EQ(mesh->GenerateTangentsData(0, false), hasUvs);
        if (!hasUvs)
        {
            EXPECT_EQ(mesh->GetElementTangentCount(), 0);
            continue;
        }
        ASSERT_EQ(mesh->GetElementNormalCount(), 1);
        for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon)
            for (int k = 0; k < 4; ++k)
            {
                const int controlPoint = mesh->GetPolygonVertex(polygon, k);
                const int corner = mesh->GetPolygonVertexIndex(polygon) + k;
                Vector4 normal, tangent, binormal;
                ASSERT_TRUE(mesh->GetElementNormal(0)->GetValue(controlPoint, corner, polygon, normal));
                const Vector4 position = mesh->GetControlPointAt(controlPoint);
                // A smooth normal at a cube corner averages the three faces that meet there, so it
                // points from the centre to the corner; for (1,1,1) that is (1,1,1) / sqrt(3).
                const Vector4 outward = (position - Vector4(0.5, 0.5, 0.5)).Normalized3();
                EXPECT_NEAR(normal.Dot3(outward), 1.0, 1e-9);
                ASSERT_TRUE(mesh->GetElementTangent(0)->GetValue(controlPoint, corner, polygon, tangent));
                ASSERT_TRUE(mesh->GetElementBinormal(0)->GetValue(controlPoint, corner, polygon, binormal));
                EXPECT_NEAR(tangent.Length3(), 1.0, 1e-9);
                EXPECT_NEAR(tangent.Dot3(normal), 0.0, 1e-9);
                EXPECT_NEAR(binormal.Dot3(normal), 0.0, 1e-9);
                // Only the magnitude of the sign is checked, not whether it is + or -.
                EXPECT_NEAR(std::abs(tangent.w), 1.0, 0.0);
            }
    }
}

TEST(SceneTriangulation, ConcavePolygonsOfThousandsOfCornersAreCutIntoTheirOwnArea)
{
    // A comb of 1,500 notches (6,004 corners) and a staircase of 2,000 steps (4,002 corners).
    std::vector<Point> comb = {{0, 0}, {3000, 0}, {3000, 10}};
    // Cells run from right to left so the outline keeps turning counter-clockwise along the top,
    // and each cell cuts a notch 1 wide down to y = 1. That gives 3 + 4 * 1500 + 1 = 6,004 points
    // and an area of 3000 * 10 - 1500 * 9 = 16,500.
    for (int cell = 1499; cell >= 0; --cell)
        comb.insert(comb.end(), {{cell * 2.0 + 1.5, 10.0}, {cell * 2.0 + 1.5, 1.0}, {cell * 2.0 + 0.5, 1.0}, {cell * 2.0 + 0.5, 10.0}});
    comb.push_back({0, 10});
    std::vector<Point> stairs = {{0, 0}};
    for (int step = 0; step < 2000; ++step)
        stairs.insert(stairs.end(), {{step + 1.0, step * 1.0}, {step + 1.0, step + 1.0}});
    stairs.push_back({0, 2000});
    for (const std::vector<Point>* shape : {&comb, &stairs})
    {
        Loaded loaded;
        ASSERT_TRUE(loaded.LoadText(PolygonFile(*shape)));
        GeometryConverter converter(loaded.GetManager());
        ASSERT_TRUE(converter.Triangulate(&loaded.Scene(), true, true));
        const Mesh* mesh = loaded.Node("Shape").GetMesh();
        ASSERT_EQ(mesh->GetPolygonCount(), static_cast<int>(shape->size()) - 2);
        const double area = SignedArea(*shape);
        double sum = 0.0;
        int wrongWay = 0;
        for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle)
        {
            std::vector<Point> corners;
            for (int k = 0; k < 3; ++k)
                corners.push_back((*shape)[static_cast<size_t>(mesh->GetPolygonVertex(triangle, k))]);
            const double triangleArea = SignedArea(corners);
            wrongWay += triangleArea * area < 0.0 ? 1 : 0;
            sum += triangleArea;
        }
        // Triangles all turning the polygon's way and adding up to its area cover it exactly once.
        EXPECT_EQ(wrongWay, 0);
        // The tolerance is relative because the two shapes' areas differ by a factor of about 120.
        EXPECT_NEAR(sum, area, 1e-6 * std::abs(area));
    }
}

TEST(SceneTriangulation, SelfCrossingPolygonOfTwentyThousandCornersKeepsCountAreaAndCornerData)
{
    // 20,000 corners scattered over a square (a broken scan): the outline crosses itself everywhere,
    // so ear clipping soon finds no ear. Its cuts stay bounded; the log's running time shows it.
    std::vector<Point> scatter;
    // A fixed seed gives the same scatter on every run.
    uint64_t state = 12345;
    auto next = [&state] {
        // 64-bit linear congruential step; unsigned overflow wraps around, which the language
        // defines.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // state >> 40 keeps the top 24 bits, and dividing by 2^24 maps them into [0, 1), which is
        // then scaled to [0, 100).
        return static_cast<double>(state >> 40) / static_cast<double>(1 << 24) * 100.0;
    };
    for (int i = 0; i < 20000; ++i)
    {
        // x is drawn in its own statement, so each point takes two consecutive draws with x first.
        const double x = next();
        scatter.push_back({x, next()});
    }
    Loaded loaded;
    ASSERT_TRUE(loaded.LoadText(PolygonFile(scatter)));
    GeometryConverter converter(loaded.GetManager());
    ASSERT_TRUE(converter.Triangulate(&loaded.Scene(), true, true));
    const Mesh* mesh = loaded.Node("Shape").GetMesh();
    // Even with a self-crossing outline, n - 2 = 19,998 triangles are required.
    ASSERT_EQ(mesh->GetPolygonCount(), 19998);
    // Cutting a corner off a ring, or fanning a ring, leaves its shoelace sum unchanged even when it
    // crosses itself: the triangles' signed areas add up to the outline's.
    double sum = 0.0;
    std::vector<int> uses(scatter.size(), 0);
    for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle)
    {
        std::vector<Point> corners;
        for (int k = 0; k < 3; ++k)
        {
            const int controlPoint = mesh->GetPolygonVertex(triangle, k);
            ASSERT_GE(controlPoint, 0);
            ASSERT_LT(controlPoint, 20000);
            ++uses[static_cast<size_t>(controlPoint)];
            corners.push_back(scatter[static_cast<size_t>(controlPoint)]);
            Vector2 uv;
            ASSERT_TRUE(mesh->GetPolygonVertexUV(triangle, k, 0, uv));
            EXPECT_DOUBLE_EQ(uv.x, scatter[static_cast<size_t>(controlPoint)].x / 10.0);
        }
        sum += SignedArea(corners);
    }
    // The tolerance 1e-9 * 100 * 100 * 20,000 = 0.2 scales with the square's area times the corner
    // count.
    EXPECT_NEAR(sum, SignedArea(scatter), 1e-9 * 100.0 * 100.0 * 20000.0);
    EXPECT_EQ(std::count(uses.begin(), uses.end(), 0), 0);  // every corner is used
}
