#pragma once
// Corners scattered over a square, as a broken scan leaves them: an outline through them in this order
// crosses itself everywhere. One fixed sequence, so the tests and the benchmarks clip the same outlines.
#include <cstdint>

namespace Vela::Fbx
{
    template <typename Visit> void ForEachScatteredCorner(int aCount, double aSide, Visit aVisit)
    {
        uint64_t state = 12345;
        auto next = [&state, aSide] {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(state >> 40) / static_cast<double>(1 << 24) * aSide;
        };
        for (int i = 0; i < aCount; ++i)
        {
            const double x = next();
            aVisit(x, next());
        }
    }
}
