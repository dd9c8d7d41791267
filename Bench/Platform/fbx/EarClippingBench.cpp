// Ear clipping of one outline: a simple comb of thousands of notches, and outlines of scattered
// corners that cross themselves everywhere (broken scans), whose cost must stay bounded.
#include "Platform/fbx/FbxEarClipping.h"
#include "../../../Tests/Platform/fbx/ScatteredCorners.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace Vela::Fbx;

namespace
{
    std::vector<Point2> Scattered(int aCount)
    {
        std::vector<Point2> points;
        ForEachScatteredCorner(aCount, 1.0, [&points](double aX, double aY) { points.push_back({aX, aY}); });
        // Counter-clockwise overall, as the triangulation hands outlines over.
        double area = 0.0;
        for (size_t i = 0; i < points.size(); ++i)
            area += Cross({0, 0}, points[i], points[(i + 1) % points.size()]);
        if (area < 0.0)
            std::reverse(points.begin(), points.end());
        return points;
    }

    // A bar with aNotches narrow notches cut into it, counter-clockwise (4 x aNotches + 4 corners).
    std::vector<Point2> Comb(int aNotches)
    {
        std::vector<Point2> points = {{0, 0}, {aNotches * 2.0, 0}, {aNotches * 2.0, 10}};
        for (int cell = aNotches - 1; cell >= 0; --cell)
            points.insert(points.end(), {{cell * 2.0 + 1.5, 10}, {cell * 2.0 + 1.5, 1}, {cell * 2.0 + 0.5, 1}, {cell * 2.0 + 0.5, 10}});
        points.push_back({0, 10});
        return points;
    }

    void Clip(benchmark::State& aState, const std::vector<Point2>& somePoints)
    {
        std::vector<std::array<int, 3>> triangles;
        EarClippingStats stats;
        for (auto _ : aState)
        {
            triangles.clear();
            ClipEars(somePoints, triangles, &stats);
            benchmark::DoNotOptimize(triangles.data());
        }
        // The work of one call, beside its time.
        aState.counters["earTests"] = static_cast<double>(stats.earTests);
        aState.counters["cornersVisited"] = static_cast<double>(stats.cornersVisited);
        aState.counters["forcedCuts"] = static_cast<double>(stats.forcedCuts);
    }
}

static void ClipEarsScattered(benchmark::State& aState) { Clip(aState, Scattered(static_cast<int>(aState.range(0)))); }
BENCHMARK(ClipEarsScattered)->Arg(2000)->Arg(8000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void ClipEarsComb(benchmark::State& aState) { Clip(aState, Comb(6000)); }  // 24,004 corners, as in the maze
BENCHMARK(ClipEarsComb)->Unit(benchmark::kMillisecond);
