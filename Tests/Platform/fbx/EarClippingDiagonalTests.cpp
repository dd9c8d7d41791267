// Ear clipping where a reflex corner lies exactly on the diagonal of a candidate ear: the corner
// touching the diagonal must block the cut, or the next ear reaches across the notch.
#include "Platform/fbx/FbxEarClipping.h"
#include "SceneTestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace Vela::Fbx;
using SceneTest::Loaded;

TEST(SceneTriangulation, AReflexCornerOnACandidateDiagonalBlocksThatEar)
{
    // A 4 x 4 square notched from the top down to (2, 2), counter-clockwise:
    //   (0,4)       (4,4)
    //      \   /\   /        the notch is the triangle (4,4) (2,2) (0,4), outside the polygon
    //       (2,2)
    //   (0,0) ----- (4,0)
    // Area by the shoelace sum: (0 + 16 + 0 + 8 + 0) / 2 = 12. The ear at (0,0) has the diagonal
    // (0,4)-(4,0), the line x + y = 4, on which the reflex corner (2,2) lies exactly. Cut anyway, the
    // ring (4,0) (4,4) (2,2) (0,4) then offers (0,4) (4,0) (4,4), which covers the whole notch (area 4
    // outside): 8 + 8 + 4 = 20 instead of 12.
    const std::vector<double> vertices = { 0, 0, 0, 4, 0, 0, 4, 4, 0, 2, 2, 0, 0, 4, 0 };
    Loaded loaded;
    ASSERT_TRUE(loaded.LoadText(SceneTest::File(SceneTest::Model(10, "Notched", "Mesh") + SceneTest::MeshGeometry(20, "", vertices, { 0, 1, 2, 3, -5 }),
                                                SceneTest::OO(10, 0) + SceneTest::OO(20, 10))));
    Mesh* mesh = const_cast<Node&>(loaded.Node("Notched")).GetMesh();
    GeometryConverter converter(loaded.GetManager());
    ASSERT_TRUE(converter.Triangulate(mesh));
    ASSERT_EQ(mesh->GetPolygonCount(), 3) << "n - 2 triangles";

    double covered = 0.0;
    for (int triangle = 0; triangle < mesh->GetPolygonCount(); ++triangle)
    {
        Vector4 corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = mesh->GetControlPointAt(mesh->GetPolygonVertex(triangle, k));
        const double twiceArea = (corner[1].x - corner[0].x) * (corner[2].y - corner[0].y) - (corner[1].y - corner[0].y) * (corner[2].x - corner[0].x);
        EXPECT_GE(twiceArea, 0.0) << "triangle " << triangle << " turns as the polygon does";
        covered += std::fabs(twiceArea) / 2.0;
        // Nothing in the notch: a centroid there has y > 2 and lies above both notch edges, y > x and y > 4 - x.
        const double x = (corner[0].x + corner[1].x + corner[2].x) / 3.0;
        const double y = (corner[0].y + corner[1].y + corner[2].y) / 3.0;
        EXPECT_FALSE(y > x && y > 4.0 - x) << "triangle " << triangle << " has its centre in the notch at (" << x << ", " << y << ")";
    }
    EXPECT_NEAR(covered, 12.0, 1e-12) << "the triangles cover the polygon once";
}

// The same with the reflex corner on each of the candidate ear's three edges, cut directly by the ear
// clipper: on its own (a few corners, walked around the ring) and with a sawtooth of ninety corners
// added far from the ear (so the clipper searches its spatial index of corners instead).
namespace
{
    enum class TouchedEdge
    {
        PreviousToTip,  // the edge from the ear's previous corner to its tip
        TipToNext,      // the edge from its tip to its next corner
        Diagonal,       // the cut itself, from the next corner back to the previous one
    };

    // A 4 x 4 square whose corner (0, 0) is the candidate ear (previous corner (0, 4), next (4, 0)),
    // with a notch cut in so that the notch's reflex tip lies exactly on the chosen edge of that ear.
    // The notch (outside the polygon) holds *aNotchPoint; the polygon's area is 12.
    std::vector<Point2> TouchingOutline(TouchedEdge aEdge, bool aLarge, Point2* aNotchPoint)
    {
        std::vector<Point2> points;
        std::vector<Point2> tail;  // the corners after the first run along x = 4
        switch (aEdge)
        {
        case TouchedEdge::PreviousToTip:  // notch from the right, tip (0, 2) on x = 0
            points = {{0, 0}, {4, 0}};
            tail = {{4, 1}, {0, 2}, {4, 3}, {4, 4}, {0, 4}};
            *aNotchPoint = {3, 2};
            break;
        case TouchedEdge::TipToNext:  // notch from the top, tip (2, 0) on y = 0
            points = {{0, 0}, {4, 0}};
            tail = {{4, 4}, {3, 4}, {2, 0}, {1, 4}, {0, 4}};
            *aNotchPoint = {2, 3};
            break;
        case TouchedEdge::Diagonal:  // notch from the top, tip (2, 2) on x + y = 4
            points = {{0, 0}, {4, 0}};
            tail = {{4, 4}, {2, 2}, {0, 4}};
            *aNotchPoint = {2, 3};
            break;
        }
        if (aLarge)
        {
            // Out along the bottom below y = 0 and back, all at x > 4: nothing of it is near the ear,
            // and the area it adds is counted by the shoelace sum like the rest.
            for (int k = 1; k <= 90; ++k)
                points.push_back({4.0 + k, k % 2 ? -1.0 : -0.5});
            points.push_back({94.5, 0.5});
        }
        points.insert(points.end(), tail.begin(), tail.end());
        return points;
    }

    double TwiceArea(const Point2& aA, const Point2& aB, const Point2& aC) { return Cross(aA, aB, aC); }

    bool StrictlyInside(const Point2& aPoint, const Point2& aA, const Point2& aB, const Point2& aC)
    {
        return Cross(aA, aB, aPoint) > 0.0 && Cross(aB, aC, aPoint) > 0.0 && Cross(aC, aA, aPoint) > 0.0;
    }
}

TEST(EarClipping, AReflexCornerOnAnyEdgeOfACandidateEarBlocksThatEar)
{
    for (const TouchedEdge edge : {TouchedEdge::PreviousToTip, TouchedEdge::TipToNext, TouchedEdge::Diagonal})
        for (const bool large : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "edge " << static_cast<int>(edge) << (large ? ", with the sawtooth" : ", alone"));
            Point2 notch{};
            const std::vector<Point2> points = TouchingOutline(edge, large, &notch);
            ASSERT_EQ(points.size() >= 80, large) << "the sawtooth takes the outline past the size that uses the index";
            double area = 0.0;
            for (size_t i = 0; i < points.size(); ++i)
                area += TwiceArea({0, 0}, points[i], points[(i + 1) % points.size()]);
            ASSERT_GT(area, 0.0) << "counter-clockwise";

            std::vector<std::array<int, 3>> triangles;
            ClipEars(points, triangles);
            ASSERT_EQ(triangles.size(), points.size() - 2);
            const std::array<int, 3> refused = {static_cast<int>(points.size()) - 1, 0, 1};
            double covered = 0.0;
            for (size_t t = 0; t < triangles.size(); ++t)
            {
                const std::array<int, 3>& triangle = triangles[t];
                EXPECT_NE(triangle, refused) << "triangle " << t << " is the ear the touching corner blocks";
                const Point2& a = points[static_cast<size_t>(triangle[0])];
                const Point2& b = points[static_cast<size_t>(triangle[1])];
                const Point2& c = points[static_cast<size_t>(triangle[2])];
                const double twice = TwiceArea(a, b, c);
                EXPECT_GE(twice, 0.0) << "triangle " << t << " turns as the polygon does";
                EXPECT_FALSE(StrictlyInside(notch, a, b, c)) << "triangle " << t << " covers the notch at (" << notch.x << ", " << notch.y << ")";
                covered += std::fabs(twice);
            }
            EXPECT_DOUBLE_EQ(covered, area) << "the triangles cover the polygon once";
        }
}
