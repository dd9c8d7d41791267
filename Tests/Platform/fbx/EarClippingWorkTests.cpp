// The ear clipper's work on outlines that cross themselves everywhere stays within its bound: counted
// (ear tests and corners looked at, as the clipper reports them), never timed.
#include "Platform/fbx/FbxEarClipping.h"
#include "ScatteredCorners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Vela::Fbx;

namespace
{
    // aCount corners scattered over a 100 x 100 square (a broken scan), as the scene tests and the
    // import benchmark make them.
    std::vector<Point2> Scattered(int aCount)
    {
        std::vector<Point2> points;
        ForEachScatteredCorner(aCount, 100.0, [&points](double aX, double aY) { points.push_back({aX, aY}); });
        return points;
    }

    // FNV-1a over the triangles' indices.
    uint64_t Digest(const std::vector<std::array<int, 3>>& someTriangles)
    {
        uint64_t value = 0xcbf29ce484222325ull;
        for (const std::array<int, 3>& triangle : someTriangles)
            for (const int index : triangle)
                for (int byte = 0; byte < 4; ++byte)
                    value = (value ^ ((static_cast<uint32_t>(index) >> (8 * byte)) & 0xFFu)) * 0x100000001b3ull;
        return value;
    }
}

TEST(EarClippingWork, ASelfCrossingOutlineOfTwentyThousandCornersStaysWithinTheWorkBound)
{
    // Such an outline soon has no ear left: the clipper cuts a corner anyway (a forced cut), and from
    // the first of those on it may look at 512 corners per corner of the outline before it fans the
    // rest. Finding the few ears before that costs a small share more. Should the bound restart at
    // every forced cut, each cut is followed by another fruitless lap around what is left and the
    // work grows with the square of the corners (two orders of magnitude more here).
    constexpr size_t CORNERS = 20000;
    const std::vector<Point2> points = Scattered(static_cast<int>(CORNERS));
    std::vector<std::array<int, 3>> triangles;
    EarClippingStats stats;
    ClipEars(points, triangles, &stats);

    ASSERT_EQ(triangles.size(), CORNERS - 2);
    EXPECT_GE(stats.forcedCuts, 1u) << "the outline gets stuck";
    EXPECT_LE(stats.forcedCuts, 16u) << "and the bound ends the forced cuts soon after the first";
    EXPECT_GT(stats.fannedTriangles, CORNERS / 2) << "most of the outline is fanned once the bound is spent";
    EXPECT_LE(stats.earTests, 8 * CORNERS);
    EXPECT_LE(stats.cornersVisited, 600 * CORNERS);
    EXPECT_GE(stats.cornersVisited, 512 * CORNERS) << "the whole bound is spent before the fan";

    // Where the bound runs out decides where the fan starts: the triangles are those the clipper has
    // always made for this outline.
    EXPECT_EQ(Digest(triangles), 0x53ef0e573941fba4ull);
}

TEST(EarClippingWork, ASimpleOutlineNeverReachesTheBound)
{
    // A comb of 6,000 notches (24,004 corners, as in the import benchmark's maze): every cut is a real
    // ear, found in a few tests per corner.
    std::vector<Point2> comb = {{0, 0}, {12000, 0}, {12000, 10}};
    for (int cell = 5999; cell >= 0; --cell)
        comb.insert(comb.end(), {{cell * 2.0 + 1.5, 10.0}, {cell * 2.0 + 1.5, 1.0}, {cell * 2.0 + 0.5, 1.0}, {cell * 2.0 + 0.5, 10.0}});
    comb.push_back({0, 10});
    std::vector<std::array<int, 3>> triangles;
    EarClippingStats stats;
    ClipEars(comb, triangles, &stats);

    ASSERT_EQ(triangles.size(), comb.size() - 2);
    EXPECT_EQ(stats.forcedCuts, 0u);
    EXPECT_EQ(stats.fannedTriangles, 0u);
    EXPECT_LE(stats.earTests, 2 * comb.size());
    EXPECT_LE(stats.cornersVisited, 32 * comb.size());
}

TEST(EarClippingWork, AnOutlineWithCoordinatesThatAreNotFiniteStillUsesEveryCorner)
{
    // A broken export: a comb of 120 corners with one coordinate not a number and one infinite. No
    // grid covers such an outline, so it is searched along its Z order; it still ends in n - 2
    // triangles, and every corner is the tip of a cut or part of the last triangle.
    std::vector<Point2> comb = {{0, 0}, {58, 0}, {58, 10}};
    for (int cell = 28; cell >= 0; --cell)
        comb.insert(comb.end(), {{cell * 2.0 + 1.5, 10.0}, {cell * 2.0 + 1.5, 1.0}, {cell * 2.0 + 0.5, 1.0}, {cell * 2.0 + 0.5, 10.0}});
    comb.push_back({0, 10});
    comb[7].x = std::numeric_limits<double>::quiet_NaN();
    comb[50].y = std::numeric_limits<double>::infinity();
    std::vector<std::array<int, 3>> triangles;
    ClipEars(comb, triangles);

    ASSERT_EQ(triangles.size(), comb.size() - 2);
    std::vector<int> uses(comb.size(), 0);
    for (const std::array<int, 3>& triangle : triangles)
        for (const int index : triangle)
        {
            ASSERT_GE(index, 0);
            ASSERT_LT(index, static_cast<int>(comb.size()));
            ++uses[static_cast<size_t>(index)];
        }
    EXPECT_EQ(std::count(uses.begin(), uses.end(), 0), 0);
}
