#pragma once
// Ear clipping of one simple polygon projected onto a plane, fast on polygons of many thousand corners.
#include <array>
#include <cstddef>
#include <vector>

namespace Vela::Fbx
{
    struct Point2
    {
        double x, y;
    };

    // Twice the signed area of a, b, c: positive when they turn counter-clockwise.
    inline double Cross(const Point2& aA, const Point2& aB, const Point2& aC)
    {
        return (aB.x - aA.x) * (aC.y - aA.y) - (aB.y - aA.y) * (aC.x - aA.x);
    }

    // What one ClipEars call did, for tests that hold its work to a bound (counts, not times).
    struct EarClippingStats
    {
        size_t earTests = 0;        // candidate ears tested
        size_t cornersVisited = 0;  // corners looked at in ear tests, laps and searches
        size_t forcedCuts = 0;      // corners cut although not ears (self-crossing or degenerate remainders)
        size_t fannedTriangles = 0; // triangles of the fan that ends the work once its bound is spent
    };

    // Appends n - 2 triangles (indices into somePoints, counter-clockwise) covering the polygon
    // somePoints, which runs counter-clockwise. A self-intersecting or degenerate remainder is
    // finished with forced cuts, and once the work spent passes a bound proportional to n (only
    // self-crossing outlines get there) the rest is fanned: every corner is used, the count is
    // always n - 2, and no outline takes more than a few milliseconds per thousand corners.
    // aStats, when given, is filled with the counts of this call.
    void ClipEars(const std::vector<Point2>& somePoints, std::vector<std::array<int, 3>>& someOut, EarClippingStats* aStats = nullptr);
}
