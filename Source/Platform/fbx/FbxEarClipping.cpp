#include "Platform/fbx/FbxEarClipping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Vela::Fbx
{
    namespace
    {
        // Below this many corners a plain walk over the ring is cheaper than a grid.
        constexpr size_t MIN_HASHED_CORNERS = 80;

        // Corners looked at (in ear tests and laps) before the clipper gives up on finding ears and fans
        // what is left: far above what any simple outline needs, low enough that a self-crossing
        // outline of many thousand corners, where every forced cut is followed by another fruitless
        // lap, ends in milliseconds.
        constexpr size_t WORK_PER_CORNER = 512;
        constexpr size_t MIN_WORK = size_t(1) << 20;

        // Corners of the outline per cell of the grid of reflex corners, and the most cells.
        constexpr size_t CORNERS_PER_CELL = 8;
        constexpr size_t MAX_CELLS = size_t(1) << 18;
        // Corners outside the box walked in a row before the walk looks for a run of them to count at once.
        constexpr int SKIP_STREAK = 8;

        bool InsideTriangle(const Point2& aPoint, const Point2& aA, const Point2& aB, const Point2& aC)
        {
            // Points on an edge count as inside so that no ear is cut across a touching corner.
            return Cross(aA, aB, aPoint) >= 0.0 && Cross(aB, aC, aPoint) >= 0.0 && Cross(aC, aA, aPoint) >= 0.0;
        }

        // Corners as a ring (prev/next), numbered as the caller numbers them. Small polygons test an ear
        // against the rest of the ring. Large ones ask a grid that holds just the reflex and flat corners
        // (the only ones that can block an ear) for one inside the candidate: until the first forced cut no
        // work is counted against a bound, so only whether a candidate is an ear matters.
        //
        // From the first forced cut on, the work spent decides where the clipper stops and fans, so the
        // ear test walks the corners sorted along a Z-order curve, exactly as it always has, and counts
        // the same corners. The corners are then numbered in that order (so the walks read memory in
        // order), the walk reads the live ones from a bit set, and triangles are translated back as they
        // are written. Outlines whose coordinates are not finite have no grid and walk from the start.
        class EarClipper
        {
        public:
            EarClipper(const std::vector<Point2>& somePoints, EarClippingStats& aStats) : mySource(somePoints), myPoints(somePoints.data()), myStats(aStats)
            {
                const int count = static_cast<int>(somePoints.size());
                myCorners.resize(somePoints.size());
                for (int i = 0; i < count; ++i)
                    myCorners[static_cast<size_t>(i)] = {i == 0 ? count - 1 : i - 1, i + 1 == count ? 0 : i + 1};
                myHashed = somePoints.size() >= MIN_HASHED_CORNERS;
                if (myHashed)
                    MeasureBounds();
                if (myHashed && !BuildGrid())
                    myFirst = OrderAlongZ(0);
            }

            void Run(std::vector<std::array<int, 3>>& someOut)
            {
                int ear = myFirst;
                int stop = ear;
                while (myCorners[static_cast<size_t>(ear)].prev != myCorners[static_cast<size_t>(ear)].next)
                {
                    if (myWorkLeft == 0)
                    {
                        FanRemaining(ear, someOut);
                        return;
                    }
                    const int previous = myCorners[static_cast<size_t>(ear)].prev;
                    const int next = myCorners[static_cast<size_t>(ear)].next;
                    if (IsEar(ear))
                    {
                        Emit(someOut, previous, ear, next);
                        Remove(ear);
                        // The next corner may have just become an ear: trying it at once sweeps a run of them
                        // in one lap rather than one per lap around a long outline.
                        ear = next;
                        stop = ear;
                        continue;
                    }
                    ear = next;
                    if (ear == stop)
                    {
                        // No clean ear left. Corners on a straight line (or tips of zero-width spikes)
                        // go first, all in one lap, as triangles of no area: the outline keeps its shape.
                        if (CutFlatCorners(ear, someOut))
                        {
                            stop = ear = myCorners[static_cast<size_t>(ear)].next;
                            continue;
                        }
                        // Otherwise (self-intersection): cut a convex corner anyway, or any corner when none is convex.
                        // From the first such cut on, the work is bounded.
                        if (!myForced)
                        {
                            myForced = true;
                            myWorkLeft = std::max(MIN_WORK, WORK_PER_CORNER * myCorners.size());
                            // The work is counted from here on: the ear test walks the Z order to the end.
                            if (myGridBuilt)
                            {
                                RetireGrid();
                                ear = OrderAlongZ(ear);
                            }
                        }
                        ++myStats.forcedCuts;
                        ear = ForcedEar(ear);
                        const int forcedPrevious = myCorners[static_cast<size_t>(ear)].prev;
                        const int forcedNext = myCorners[static_cast<size_t>(ear)].next;
                        Emit(someOut, forcedPrevious, ear, forcedNext);
                        Remove(ear);
                        ear = forcedNext;
                        stop = ear;
                    }
                }
            }

        private:
            struct Corner
            {
                int prev = -1, next = -1;
            };
            // A corner's place in the list of reflex corners of its cell.
            struct CellLink
            {
                int prev = NOT_IN_GRID, next = -1;
            };
            static constexpr int NOT_IN_GRID = -2;

            const std::vector<Point2>& mySource;
            const Point2* myPoints;  // by the clipper's corner numbers: the caller's, or the copy in Z order
            EarClippingStats& myStats;
            std::vector<Corner> myCorners;
            int myFirst = 0;  // the number of the caller's first corner, where the clipping starts
            bool myHashed = false;
            bool myForced = false;
            size_t myWorkLeft = SIZE_MAX;  // unbounded until the first forced cut
            // Around all the corners (when hashed), for the grid and the Z order alike.
            double myMinX = 0.0, myMinY = 0.0, myMaxX = 0.0, myMaxY = 0.0;
            bool myFinite = true;  // every coordinate
            double myInverseSize = 0.0;

            // Once the corners are numbered in Z order: the points, and the caller's number of each corner.
            std::vector<Point2> myOrderedPoints;
            std::vector<int> myOriginal;

            // The grid of reflex and flat corners of a large outline, used until the first forced cut.
            bool myGridBuilt = false;
            int myCellsX = 1, myCellsY = 1;
            double myCellScaleX = 0.0, myCellScaleY = 0.0;
            std::vector<int> myCellHeads;
            std::vector<CellLink> myCellLinks;
            std::vector<uint64_t> myOccupied;  // a bit per cell that holds a corner, row by row, so empty runs are skipped
            std::vector<uint64_t> myOccupiedWords;  // a bit per word of those that is not zero, so long empty runs are skipped too
            int myRowWords = 1;
            size_t myGridCount = 0;  // corners in the grid

            // Once numbered in Z order: the Z value of each number (ascending) and a bit per corner still
            // in the ring, which the walk steps over (finite coordinates: counting a run outside an ear's box at once).
            std::vector<uint32_t> myZ;
            std::vector<uint64_t> myLive;
            bool myQuantisedExact = false;  // finite coordinates: outside the quantised box means outside the box

            const Point2& PointOf(int aCorner) const { return myPoints[aCorner]; }

            int Original(int aCorner) const { return myOriginal.empty() ? aCorner : myOriginal[static_cast<size_t>(aCorner)]; }

            void Emit(std::vector<std::array<int, 3>>& someOut, int aPrevious, int aEar, int aNext) const
            {
                someOut.push_back({Original(aPrevious), Original(aEar), Original(aNext)});
            }

            static uint32_t Spread(uint32_t aValue)
            {
                aValue = (aValue | (aValue << 8)) & 0x00FF00FFu;
                aValue = (aValue | (aValue << 4)) & 0x0F0F0F0Fu;
                aValue = (aValue | (aValue << 2)) & 0x33333333u;
                return (aValue | (aValue << 1)) & 0x55555555u;
            }

            static uint32_t Compact(uint32_t aValue)
            {
                aValue &= 0x55555555u;
                aValue = (aValue | (aValue >> 1)) & 0x33333333u;
                aValue = (aValue | (aValue >> 2)) & 0x0F0F0F0Fu;
                aValue = (aValue | (aValue >> 4)) & 0x00FF00FFu;
                return (aValue | (aValue >> 8)) & 0x0000FFFFu;
            }

            // A coordinate that is not a number quantises to 0 (converting it would be undefined).
            uint32_t Quantised(double aValue, double aMin) const
            {
                const double scaled = (aValue - aMin) * myInverseSize;
                return scaled > 0.0 ? static_cast<uint32_t>(std::min(scaled, 32767.0)) : 0;
            }

            uint32_t ZOrder(double aX, double aY) const { return Spread(Quantised(aX, myMinX)) | (Spread(Quantised(aY, myMinY)) << 1); }

            // Numbers the corners along the Z-order curve and keeps a bit per corner still in the ring
            // (through aCorner). The curve and the order of corners on the same point of it are those of
            // the whole outline, whenever this is called. Returns aCorner's new number.
            int OrderAlongZ(int aCorner)
            {
                const std::vector<Point2>& points = mySource;
                const double size = std::max(myMaxX - myMinX, myMaxY - myMinY);
                myInverseSize = size > 0.0 ? 32767.0 / size : 0.0;
                // Quantising is then monotonic in each coordinate.
                myQuantisedExact = myFinite && std::isfinite(size) && size > 0.0;

                // Sorting the Z values beside the corner numbers (comparing the values alone) makes the same
                // moves, and so the same order, as sorting the numbers by their values, with no lookups.
                const size_t count = points.size();
                struct Keyed
                {
                    uint32_t z;
                    int corner;
                };
                std::vector<Keyed> sorted(count);
                for (size_t i = 0; i < count; ++i)
                    sorted[i] = {ZOrder(points[i].x, points[i].y), static_cast<int>(i)};
                std::sort(sorted.begin(), sorted.end(), [](const Keyed& aFirst, const Keyed& aSecond) { return aFirst.z < aSecond.z; });

                int renumbered = -1;
                {
                    std::vector<int> numberOf(count);
                    for (size_t i = 0; i < count; ++i)
                        numberOf[static_cast<size_t>(sorted[i].corner)] = static_cast<int>(i);
                    std::vector<Corner> ring(count);  // removed corners keep no neighbours
                    int corner = aCorner;
                    do
                    {
                        const Corner& links = myCorners[static_cast<size_t>(corner)];
                        ring[static_cast<size_t>(numberOf[static_cast<size_t>(corner)])] = {numberOf[static_cast<size_t>(links.prev)], numberOf[static_cast<size_t>(links.next)]};
                        corner = links.next;
                    } while (corner != aCorner);
                    renumbered = numberOf[static_cast<size_t>(aCorner)];
                    myCorners = std::move(ring);
                }

                myOrderedPoints.resize(count);
                myOriginal.resize(count);
                myZ.resize(count);
                myLive.assign((count + 63) / 64, 0);
                for (size_t i = 0; i < count; ++i)
                {
                    myOrderedPoints[i] = points[static_cast<size_t>(sorted[i].corner)];
                    myOriginal[i] = sorted[i].corner;
                    myZ[i] = sorted[i].z;
                    if (myCorners[i].prev >= 0)
                        myLive[i / 64] |= uint64_t(1) << (i % 64);
                }
                myPoints = myOrderedPoints.data();
                return renumbered;
            }

            // The box around all the corners, and whether every coordinate is finite.
            void MeasureBounds()
            {
                myMinX = myMaxX = mySource[0].x;
                myMinY = myMaxY = mySource[0].y;
                for (const Point2& point : mySource)
                {
                    myFinite = myFinite && std::isfinite(point.x) && std::isfinite(point.y);
                    myMinX = std::min(myMinX, point.x);
                    myMinY = std::min(myMinY, point.y);
                    myMaxX = std::max(myMaxX, point.x);
                    myMaxY = std::max(myMaxY, point.y);
                }
            }

            // Turns the grid off for good: from here on the walk along the Z order answers alone.
            void RetireGrid()
            {
                myGridBuilt = false;
                std::vector<int>().swap(myCellHeads);
                std::vector<CellLink>().swap(myCellLinks);
                std::vector<uint64_t>().swap(myOccupied);
                std::vector<uint64_t>().swap(myOccupiedWords);
            }

            bool ReflexOrFlat(int aCorner) const
            {
                const Corner& corner = myCorners[static_cast<size_t>(aCorner)];
                return Cross(PointOf(corner.prev), PointOf(aCorner), PointOf(corner.next)) <= 0.0;
            }

            int CellX(double aX) const { return static_cast<int>(std::min((aX - myMinX) * myCellScaleX, static_cast<double>(myCellsX - 1))); }
            int CellY(double aY) const { return static_cast<int>(std::min((aY - myMinY) * myCellScaleY, static_cast<double>(myCellsY - 1))); }
            int CellOf(int aCorner) const { return CellY(PointOf(aCorner).y) * myCellsX + CellX(PointOf(aCorner).x); }

            // Cells about as wide as high over all the corners, a few corners each, holding the reflex and
            // flat ones; false (no grid) for outlines with coordinates that are not finite.
            bool BuildGrid()
            {
                if (!myFinite)
                    return false;
                const double width = myMaxX - myMinX, height = myMaxY - myMinY;
                if (!std::isfinite(width) || !std::isfinite(height))
                    return false;
                const size_t cells = std::clamp<size_t>(myCorners.size() / CORNERS_PER_CELL, 1, MAX_CELLS);
                const double target = static_cast<double>(cells);
                double across = target;
                if (width > 0.0 && height > 0.0)
                    across = std::clamp(std::round(std::sqrt(target * width / height)), 1.0, target);
                else if (width <= 0.0)
                    across = 1.0;
                myCellsX = static_cast<int>(across);
                myCellsY = height > 0.0 ? std::max(1, static_cast<int>(cells / static_cast<size_t>(myCellsX))) : 1;
                myCellScaleX = width > 0.0 ? myCellsX / width : 0.0;
                myCellScaleY = height > 0.0 ? myCellsY / height : 0.0;
                if (!std::isfinite(myCellScaleX) || !std::isfinite(myCellScaleY))
                    return false;
                myCellHeads.assign(static_cast<size_t>(myCellsX) * static_cast<size_t>(myCellsY), -1);
                myCellLinks.resize(myCorners.size());
                myRowWords = (myCellsX + 63) / 64;
                myOccupied.assign(static_cast<size_t>(myRowWords) * static_cast<size_t>(myCellsY), 0);
                myOccupiedWords.assign((myOccupied.size() + 63) / 64, 0);
                for (int corner = 0; corner < static_cast<int>(myCorners.size()); ++corner)
                    if (ReflexOrFlat(corner))
                        Enter(corner);
                myGridBuilt = true;
                return true;
            }

            size_t OccupiedWord(int aCell) const
            {
                const int row = aCell / myCellsX;
                return static_cast<size_t>(row * myRowWords + (aCell - row * myCellsX) / 64);
            }
            uint64_t OccupiedBit(int aCell) const { return uint64_t(1) << ((aCell % myCellsX) % 64); }

            void Occupy(int aCell)
            {
                const size_t word = OccupiedWord(aCell);
                if (myOccupied[word] == 0)
                    myOccupiedWords[word / 64] |= uint64_t(1) << (word % 64);
                myOccupied[word] |= OccupiedBit(aCell);
            }

            void Vacate(int aCell)
            {
                const size_t word = OccupiedWord(aCell);
                myOccupied[word] &= ~OccupiedBit(aCell);
                if (myOccupied[word] == 0)
                    myOccupiedWords[word / 64] &= ~(uint64_t(1) << (word % 64));
            }

            // The first word of myOccupied from aFrom up to aLast that is not zero, or one past aLast.
            size_t NextOccupiedWord(size_t aFrom, size_t aLast) const
            {
                size_t index = aFrom / 64;
                uint64_t bits = myOccupiedWords[index] & (~uint64_t(0) << (aFrom % 64));
                while (bits == 0)
                {
                    if (++index > aLast / 64)
                        return aLast + 1;
                    bits = myOccupiedWords[index];
                }
                return std::min(index * 64 + static_cast<size_t>(__builtin_ctzll(bits)), aLast + 1);
            }

            void Enter(int aCorner)
            {
                CellLink& link = myCellLinks[static_cast<size_t>(aCorner)];
                const int cell = CellOf(aCorner);
                int& head = myCellHeads[static_cast<size_t>(cell)];
                link.prev = -1;
                link.next = head;
                if (head >= 0)
                    myCellLinks[static_cast<size_t>(head)].prev = aCorner;
                else
                    Occupy(cell);
                head = aCorner;
                ++myGridCount;
            }

            void Leave(int aCorner)
            {
                CellLink& link = myCellLinks[static_cast<size_t>(aCorner)];
                if (link.prev >= 0)
                    myCellLinks[static_cast<size_t>(link.prev)].next = link.next;
                else
                {
                    const int cell = CellOf(aCorner);
                    myCellHeads[static_cast<size_t>(cell)] = link.next;
                    if (link.next < 0)
                        Vacate(cell);
                }
                if (link.next >= 0)
                    myCellLinks[static_cast<size_t>(link.next)].prev = link.prev;
                link.prev = NOT_IN_GRID;
                --myGridCount;
            }

            // A corner whose neighbours changed enters or leaves the grid as it turns reflex or convex.
            void Refresh(int aCorner)
            {
                const bool inGrid = myCellLinks[static_cast<size_t>(aCorner)].prev != NOT_IN_GRID;
                if (ReflexOrFlat(aCorner) != inGrid)
                    inGrid ? Leave(aCorner) : Enter(aCorner);
            }

            // A corner inside the candidate blocks it only when it is reflex or flat: a convex one
            // inside implies a reflex one inside as well.
            bool Blocks(int aCorner, int aA, int aC, const Point2& aPointA, const Point2& aPointB, const Point2& aPointC)
            {
                Spend();
                if (aCorner == aA || aCorner == aC)
                    return false;
                const Corner& corner = myCorners[static_cast<size_t>(aCorner)];
                return InsideTriangle(PointOf(aCorner), aPointA, aPointB, aPointC) &&
                       Cross(PointOf(corner.prev), PointOf(aCorner), PointOf(corner.next)) <= 0.0;
            }

            // Counts one unit of work against the budget.
            void Spend()
            {
                ++myStats.cornersVisited;
                myWorkLeft -= myWorkLeft > 0 ? 1 : 0;
            }

            // Counts aUnits units of work at once, as that many Spend calls would.
            void Charge(size_t aUnits)
            {
                myStats.cornersVisited += aUnits;
                myWorkLeft = myWorkLeft > aUnits ? myWorkLeft - aUnits : 0;
            }

            bool IsEar(int aEar)
            {
                ++myStats.earTests;
                Spend();
                const Corner& ear = myCorners[static_cast<size_t>(aEar)];
                const Point2& a = PointOf(ear.prev);
                const Point2& b = PointOf(aEar);
                const Point2& c = PointOf(ear.next);
                if (Cross(a, b, c) <= 0.0)
                    return false;  // reflex or flat corner
                if (!myHashed)
                {
                    for (int other = myCorners[static_cast<size_t>(ear.next)].next; other != ear.prev; other = myCorners[static_cast<size_t>(other)].next)
                        if (Blocks(other, ear.prev, ear.next, a, b, c))
                            return false;
                    return true;
                }
                const double minX = std::min({a.x, b.x, c.x}), minY = std::min({a.y, b.y, c.y});
                const double maxX = std::max({a.x, b.x, c.x}), maxY = std::max({a.y, b.y, c.y});
                if (myGridBuilt)
                    return !GridHasBlocker(ear.prev, ear.next, a, b, c, minX, minY, maxX, maxY);
                const uint32_t minZ = ZOrder(minX, minY);
                const uint32_t maxZ = ZOrder(maxX, maxY);
                // Every corner walked over is one unit of work, and one more when it lies in the box (the
                // test whether it blocks): counted here and charged when the walk ends.
                size_t units = 0;
                auto blocks = [&](int aOther) {
                    ++units;
                    const Point2& point = PointOf(aOther);
                    if (!(point.x >= minX && point.x <= maxX && point.y >= minY && point.y <= maxY))
                        return false;
                    ++units;
                    if (aOther == ear.prev || aOther == ear.next)
                        return false;
                    const Corner& other = myCorners[static_cast<size_t>(aOther)];
                    return InsideTriangle(point, a, b, c) && Cross(PointOf(other.prev), point, PointOf(other.next)) <= 0.0;
                };
                // The walk over the live corners' numbers, down and up from the ear's, read from the bit
                // set. With finite coordinates a run of corners outside the box is counted at once, one
                // unit each; other coordinates quantise to no box a run could be measured against.
                const Box box{Quantised(minX, myMinX), Quantised(maxX, myMinX), Quantised(minY, myMinY), Quantised(maxY, myMinY)};
                const int streak = myQuantisedExact ? SKIP_STREAK : INT_MAX;
                int outsideInRow = 0;
                auto skip = [&](size_t aUnitsBefore) {
                    outsideInRow = units == aUnitsBefore + 1 ? outsideInRow + 1 : 0;
                    if (outsideInRow < streak)
                        return false;
                    outsideInRow = 0;
                    return true;
                };
                const size_t earNumber = static_cast<size_t>(aEar);
                size_t word = earNumber / 64;
                uint64_t bits = myLive[word] & ((uint64_t(1) << (earNumber % 64)) - 1);
                for (;;)
                {
                    while (bits == 0 && word > 0)
                        bits = myLive[--word];
                    if (bits == 0)
                        break;
                    const size_t bit = 63 - static_cast<size_t>(__builtin_clzll(bits));
                    bits &= ~(uint64_t(1) << bit);
                    const int other = static_cast<int>(word * 64 + bit);
                    if (myZ[static_cast<size_t>(other)] < minZ)
                        break;
                    const size_t before = units;
                    if (blocks(other))
                        return Charge(units), false;
                    if (skip(before))
                    {
                        const int to = SkipDown(other, box, units);
                        if (to < 0)
                            break;
                        word = static_cast<size_t>(to) / 64;
                        bits = myLive[word] & (~uint64_t(0) >> (63 - static_cast<size_t>(to) % 64));
                    }
                }
                outsideInRow = 0;
                word = earNumber / 64;
                bits = myLive[word] & (~uint64_t(0) << (earNumber % 64)) & ~(uint64_t(1) << (earNumber % 64));
                for (;;)
                {
                    while (bits == 0 && word + 1 < myLive.size())
                        bits = myLive[++word];
                    if (bits == 0)
                        break;
                    const size_t bit = static_cast<size_t>(__builtin_ctzll(bits));
                    bits &= bits - 1;
                    const int other = static_cast<int>(word * 64 + bit);
                    if (myZ[static_cast<size_t>(other)] > maxZ)
                        break;
                    const size_t before = units;
                    if (blocks(other))
                        return Charge(units), false;
                    if (skip(before))
                    {
                        const int to = SkipUp(other, box, units);
                        if (to < 0)
                            break;
                        word = static_cast<size_t>(to) / 64;
                        bits = myLive[word] & (~uint64_t(0) << (static_cast<size_t>(to) % 64));
                    }
                }
                Charge(units);
                return true;
            }

            // An ear's box in quantised coordinates.
            struct Box
            {
                uint32_t minX, maxX, minY, maxY;
            };

            // The Z range of the largest aligned square of cells around aZ that lies wholly outside aBox;
            // false when aZ's own cell is inside it. The corners in that range all lie outside the ear's box.
            static bool OutsideBlock(uint32_t aZ, const Box& aBox, uint32_t& aStart, uint32_t& aEnd)
            {
                const uint32_t x = Compact(aZ), y = Compact(aZ >> 1);
                auto outside = [&](int aLevel) {
                    const uint32_t low = (1u << aLevel) - 1;
                    return (x | low) < aBox.minX || (x & ~low) > aBox.maxX || (y | low) < aBox.minY || (y & ~low) > aBox.maxY;
                };
                if (!outside(0))
                    return false;
                int level = 0;
                while (level < 15 && outside(level + 1))
                    ++level;
                const uint32_t low = (1u << (2 * level)) - 1;
                aStart = aZ & ~low;
                aEnd = aZ | low;
                return true;
            }

            // Corners still in the ring numbered from aFirst up to (not including) aLast.
            size_t LiveBetween(size_t aFirst, size_t aLast) const
            {
                if (aFirst >= aLast)
                    return 0;
                const size_t firstWord = aFirst / 64, lastWord = (aLast - 1) / 64;
                const uint64_t firstMask = ~uint64_t(0) << (aFirst % 64);
                const uint64_t lastMask = ~uint64_t(0) >> (63 - (aLast - 1) % 64);
                if (firstWord == lastWord)
                    return static_cast<size_t>(__builtin_popcountll(myLive[firstWord] & firstMask & lastMask));
                size_t count = static_cast<size_t>(__builtin_popcountll(myLive[firstWord] & firstMask) + __builtin_popcountll(myLive[lastWord] & lastMask));
                for (size_t word = firstWord + 1; word < lastWord; ++word)
                    count += static_cast<size_t>(__builtin_popcountll(myLive[word]));
                return count;
            }

            // The first corner still in the ring numbered aFrom or above, or -1.
            int NextLive(size_t aFrom) const
            {
                if (aFrom >= myZ.size())
                    return -1;
                size_t word = aFrom / 64;
                uint64_t bits = myLive[word] & (~uint64_t(0) << (aFrom % 64));
                while (bits == 0)
                {
                    if (++word == myLive.size())
                        return -1;
                    bits = myLive[word];
                }
                return static_cast<int>(word * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
            }

            // The last corner still in the ring numbered below aBelow, or -1.
            int PreviousLive(size_t aBelow) const
            {
                if (aBelow == 0)
                    return -1;
                size_t word = (aBelow - 1) / 64;
                uint64_t bits = myLive[word] & (~uint64_t(0) >> (63 - (aBelow - 1) % 64));
                while (bits == 0)
                {
                    if (word == 0)
                        return -1;
                    bits = myLive[--word];
                }
                return static_cast<int>(word * 64 + 63 - static_cast<size_t>(__builtin_clzll(bits)));
            }

            // aCorner was walked and lies outside the box: the corners above it in the same block
            // outside the box are counted, one unit each, and the walk goes on after them.
            int SkipUp(int aCorner, const Box& aBox, size_t& aUnits) const
            {
                uint32_t start = 0, end = 0;
                if (!OutsideBlock(myZ[static_cast<size_t>(aCorner)], aBox, start, end))
                    return NextLive(static_cast<size_t>(aCorner) + 1);
                const size_t first = static_cast<size_t>(aCorner) + 1;
                // The run is usually short: galloping finds its end nearer than a search over the rest.
                size_t low = first, high = first, step = 1;
                while (high < myZ.size() && myZ[high] <= end)
                {
                    low = high + 1;
                    high = std::min(myZ.size(), high + step);
                    step *= 2;
                }
                const size_t beyond = static_cast<size_t>(std::upper_bound(myZ.begin() + static_cast<std::ptrdiff_t>(low), myZ.begin() + static_cast<std::ptrdiff_t>(high), end) - myZ.begin());
                aUnits += LiveBetween(first, beyond);
                return NextLive(beyond);
            }

            // As SkipUp, downwards.
            int SkipDown(int aCorner, const Box& aBox, size_t& aUnits) const
            {
                uint32_t start = 0, end = 0;
                if (!OutsideBlock(myZ[static_cast<size_t>(aCorner)], aBox, start, end))
                    return PreviousLive(static_cast<size_t>(aCorner));
                size_t low = static_cast<size_t>(aCorner), high = low, step = 1;
                while (low > 0 && myZ[low - 1] >= start)
                {
                    high = low - 1;
                    low = low > step ? low - step : 0;
                    step *= 2;
                }
                const size_t from = static_cast<size_t>(std::lower_bound(myZ.begin() + static_cast<std::ptrdiff_t>(low), myZ.begin() + static_cast<std::ptrdiff_t>(high), start) - myZ.begin());
                aUnits += LiveBetween(from, static_cast<size_t>(aCorner));
                return PreviousLive(from);
            }

            // Whether a reflex or flat corner other than aA and aC lies in the triangle a, b, c (whose
            // box is given): the same question the Z-order walk answers, asked of the corners that can
            // answer yes. The cell around the triangle's centre goes first, where a blocker of a large
            // candidate is most likely; then every cell the box touches.
            bool GridHasBlocker(int aA, int aC, const Point2& aPointA, const Point2& aPointB, const Point2& aPointC, double aMinX, double aMinY,
                                double aMaxX, double aMaxY)
            {
                if (myGridCount == 0)
                    return false;
                auto cellBlocks = [&](int aCell) {
                    for (int other = myCellHeads[static_cast<size_t>(aCell)]; other >= 0; other = myCellLinks[static_cast<size_t>(other)].next)
                    {
                        ++myStats.cornersVisited;
                        if (other == aA || other == aC)
                            continue;
                        const Point2& point = PointOf(other);
                        if (point.x >= aMinX && point.x <= aMaxX && point.y >= aMinY && point.y <= aMaxY &&
                            InsideTriangle(point, aPointA, aPointB, aPointC))
                            return true;
                    }
                    return false;
                };
                const int firstX = CellX(aMinX), lastX = CellX(aMaxX);
                const int firstY = CellY(aMinY), lastY = CellY(aMaxY);
                if (firstX == lastX && firstY == lastY)
                    return cellBlocks(firstY * myCellsX + firstX);  // a small candidate: one cell says it all
                const int centreX = std::clamp(CellX((aPointA.x + aPointB.x + aPointC.x) / 3.0), firstX, lastX);
                const int centreY = std::clamp(CellY((aPointA.y + aPointB.y + aPointC.y) / 3.0), firstY, lastY);
                const int centre = centreY * myCellsX + centreX;
                if (cellBlocks(centre))
                    return true;
                for (int y = firstY; y <= lastY; ++y)
                {
                    const size_t rowStart = static_cast<size_t>(y * myRowWords);
                    const size_t first = rowStart + static_cast<size_t>(firstX / 64), last = rowStart + static_cast<size_t>(lastX / 64);
                    for (size_t word = NextOccupiedWord(first, last); word <= last; word = NextOccupiedWord(word + 1, last))
                    {
                        uint64_t bits = myOccupied[word];
                        if (word == first)
                            bits &= ~uint64_t(0) << (firstX % 64);
                        if (word == last && lastX % 64 != 63)
                            bits &= (uint64_t(1) << (lastX % 64 + 1)) - 1;
                        for (; bits != 0; bits &= bits - 1)
                        {
                            const int cell = y * myCellsX + static_cast<int>(word - rowStart) * 64 + __builtin_ctzll(bits);
                            if (cell != centre && cellBlocks(cell))
                                return true;
                        }
                    }
                }
                return false;
            }

            // Cuts every flat corner met in one lap from aEar (which stays in the ring and may move); true when any was cut.
            bool CutFlatCorners(int& aEar, std::vector<std::array<int, 3>>& someOut)
            {
                bool cut = false;
                int corner = aEar;
                int remaining = static_cast<int>(myCorners.size());
                while (remaining-- > 0 && myCorners[static_cast<size_t>(corner)].prev != myCorners[static_cast<size_t>(corner)].next)
                {
                    Spend();
                    const Corner& candidate = myCorners[static_cast<size_t>(corner)];
                    const int next = candidate.next;
                    if (Cross(PointOf(candidate.prev), PointOf(corner), PointOf(next)) == 0.0)
                    {
                        Emit(someOut, candidate.prev, corner, next);
                        Remove(corner);
                        cut = true;
                    }
                    corner = next;
                }
                aEar = corner;
                return cut;
            }

            int ForcedEar(int aStart)
            {
                int corner = aStart;
                do
                {
                    Spend();
                    const Corner& candidate = myCorners[static_cast<size_t>(corner)];
                    if (Cross(PointOf(candidate.prev), PointOf(corner), PointOf(candidate.next)) > 0.0)
                        return corner;
                    corner = candidate.next;
                } while (corner != aStart);
                return aStart;
            }

            // The corners still in the ring as a fan around aStart: n - 2 triangles in the ring's order.
            void FanRemaining(int aStart, std::vector<std::array<int, 3>>& someOut)
            {
                const size_t before = someOut.size();
                for (int corner = myCorners[static_cast<size_t>(aStart)].next; myCorners[static_cast<size_t>(corner)].next != aStart;
                     corner = myCorners[static_cast<size_t>(corner)].next)
                    Emit(someOut, aStart, corner, myCorners[static_cast<size_t>(corner)].next);
                myStats.fannedTriangles += someOut.size() - before;
            }

            void Remove(int aCorner)
            {
                Corner& corner = myCorners[static_cast<size_t>(aCorner)];
                myCorners[static_cast<size_t>(corner.prev)].next = corner.next;
                myCorners[static_cast<size_t>(corner.next)].prev = corner.prev;
                if (!myLive.empty())
                    myLive[static_cast<size_t>(aCorner) / 64] &= ~(uint64_t(1) << (aCorner % 64));
                // The grid serves only until the first forced cut.
                if (myGridBuilt)
                {
                    if (myCellLinks[static_cast<size_t>(aCorner)].prev != NOT_IN_GRID)
                        Leave(aCorner);
                    Refresh(corner.prev);
                    Refresh(corner.next);
                }
            }
        };
    }

    void ClipEars(const std::vector<Point2>& somePoints, std::vector<std::array<int, 3>>& someOut, EarClippingStats* aStats)
    {
        EarClippingStats stats;
        if (somePoints.size() >= 3)
        {
            EarClipper clipper(somePoints, stats);
            clipper.Run(someOut);
        }
        if (aStats)
            *aStats = stats;
    }
}
