#include "Platform/fbx/FbxEarClipping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vela::Fbx
{
    namespace
    {
        // Below this many corners a plain walk over the ring is cheaper than the spatial order.
        constexpr size_t MIN_HASHED_CORNERS = 80;

        // Corners looked at (in ear tests and laps) before the clipper gives up on finding ears and fans
        // what is left: far above what any simple outline needs, low enough that a self-crossing
        // outline of many thousand corners, where every forced cut is followed by another fruitless
        // lap, ends in milliseconds.
        constexpr size_t WORK_PER_CORNER = 512;
        constexpr size_t MIN_WORK = size_t(1) << 20;

        // Cells of the grid of reflex corners per corner of the outline, and at most.
        constexpr size_t CORNERS_PER_CELL = 4;
        constexpr size_t MAX_CELLS = size_t(1) << 18;
        // Corners of the Z-order walk an ear test takes before it asks the grid instead.
        constexpr size_t NEAR_WALK = 48;

        bool InsideTriangle(const Point2& aPoint, const Point2& aA, const Point2& aB, const Point2& aC)
        {
            // Points on an edge count as inside so that no ear is cut across a touching corner.
            return Cross(aA, aB, aPoint) >= 0.0 && Cross(aB, aC, aPoint) >= 0.0 && Cross(aC, aA, aPoint) >= 0.0;
        }

        // Corners as a ring (prev/next) and, for large polygons, as a list sorted along a Z-order
        // curve (prevZ/nextZ), so the corners near a candidate ear are found without a full walk.
        // From the first forced cut on, large polygons number their corners in that order (so the long
        // walks then read memory in order) and translate back when they write triangles.
        //
        // Until the first forced cut no work is counted against a bound, so only whether a candidate
        // is an ear matters, not how many corners the search looked at: the ear test asks a grid that
        // holds just the reflex and flat corners (the only ones that can block an ear) for one inside
        // the candidate. From the first forced cut on, the work spent decides where the clipper stops
        // and fans, so the ear test walks the Z-order list exactly as it always has and counts the
        // same corners.
        class EarClipper
        {
        public:
            EarClipper(const std::vector<Point2>& somePoints, EarClippingStats& aStats) : myStats(aStats)
            {
                const int count = static_cast<int>(somePoints.size());
                myCorners.resize(somePoints.size());
                myHashed = somePoints.size() >= MIN_HASHED_CORNERS;
                if (!myHashed)
                {
                    myOrdered.resize(somePoints.size());
                    for (int i = 0; i < count; ++i)
                    {
                        myCorners[static_cast<size_t>(i)].prev = (i + count - 1) % count;
                        myCorners[static_cast<size_t>(i)].next = (i + 1) % count;
                        myOrdered[static_cast<size_t>(i)].point = somePoints[static_cast<size_t>(i)];
                    }
                    return;
                }
                BuildZOrder(somePoints);
            }

            void Run(std::vector<std::array<int, 3>>& someOut)
            {
                int ear = 0;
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
                            ear = RetireGrid(ear);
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
            // What the walk along the Z order reads, apart from the rest so that it reads little.
            struct Ordered
            {
                Point2 point;
                uint32_t z = 0;
                int prevZ = -1, nextZ = -1;
            };
            static constexpr int NOT_IN_GRID = -2;

            EarClippingStats& myStats;
            std::vector<Ordered> myOrdered;  // by the clipper's corner numbers (Z order when hashed)
            std::vector<int> myOriginal;     // the caller's number of each corner, once renumbered
            std::vector<int> myZOrder;       // the corners in Z order, when hashed
            std::vector<Corner> myCorners;
            bool myHashed = false;
            bool myForced = false;
            size_t myWorkLeft = SIZE_MAX;  // unbounded until the first forced cut
            double myMinX = 0.0, myMinY = 0.0, myInverseSize = 0.0;

            // The grid of reflex and flat corners, used until the first forced cut.
            enum class Grid
            {
                NotBuilt,  // until an ear test first needs it (simple outlines seldom do)
                Built,
                Off,  // coordinates that are not finite, or the work is counted: the walk along the Z order answers alone
            };
            Grid myGrid = Grid::NotBuilt;
            int myCellsX = 1, myCellsY = 1;
            double myCellScaleX = 0.0, myCellScaleY = 0.0;
            std::vector<int> myCellHeads;
            std::vector<CellLink> myCellLinks;
            std::vector<uint64_t> myOccupied;  // a bit per cell that holds a corner, row by row, so empty runs are skipped
            int myRowWords = 1;
            size_t myGridCount = 0;  // corners in the grid

            const Point2& PointOf(int aCorner) const { return myOrdered[static_cast<size_t>(aCorner)].point; }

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

            uint32_t ZOrder(double aX, double aY) const
            {
                const auto x = static_cast<uint32_t>(std::clamp((aX - myMinX) * myInverseSize, 0.0, 32767.0));
                const auto y = static_cast<uint32_t>(std::clamp((aY - myMinY) * myInverseSize, 0.0, 32767.0));
                return Spread(x) | (Spread(y) << 1);
            }

            // Sorts the corners along the Z-order curve and numbers them in that order.
            void BuildZOrder(const std::vector<Point2>& somePoints)
            {
                double maxX = somePoints[0].x, maxY = somePoints[0].y;
                myMinX = maxX;
                myMinY = maxY;
                for (const Point2& point : somePoints)
                {
                    myMinX = std::min(myMinX, point.x);
                    myMinY = std::min(myMinY, point.y);
                    maxX = std::max(maxX, point.x);
                    maxY = std::max(maxY, point.y);
                }
                const double size = std::max(maxX - myMinX, maxY - myMinY);
                myInverseSize = size > 0.0 ? 32767.0 / size : 0.0;

                const size_t count = somePoints.size();
                myOrdered.resize(count);
                myZOrder.resize(count);
                for (size_t i = 0; i < count; ++i)
                {
                    myZOrder[i] = static_cast<int>(i);
                    myOrdered[i].point = somePoints[i];
                    myOrdered[i].z = ZOrder(somePoints[i].x, somePoints[i].y);
                    myCorners[i].prev = static_cast<int>((i + count - 1) % count);
                    myCorners[i].next = static_cast<int>((i + 1) % count);
                }
                std::sort(myZOrder.begin(), myZOrder.end(), [this](int aFirst, int aSecond) {
                    return myOrdered[static_cast<size_t>(aFirst)].z < myOrdered[static_cast<size_t>(aSecond)].z;
                });
                for (size_t i = 0; i < count; ++i)
                {
                    Ordered& ordered = myOrdered[static_cast<size_t>(myZOrder[i])];
                    ordered.prevZ = i > 0 ? myZOrder[i - 1] : -1;
                    ordered.nextZ = i + 1 < count ? myZOrder[i + 1] : -1;
                }
            }

            // Turns the grid off for good and, for large polygons, numbers the corners in Z order so that
            // the walks along it (long from here on) read memory in order; returns aCorner's number then.
            int RetireGrid(int aCorner)
            {
                myGrid = Grid::Off;
                std::vector<int>().swap(myCellHeads);
                std::vector<CellLink>().swap(myCellLinks);
                std::vector<uint64_t>().swap(myOccupied);
                if (!myHashed || !myOriginal.empty())
                    return aCorner;
                const size_t count = myOrdered.size();
                std::vector<int> numberOf(count);
                for (size_t i = 0; i < count; ++i)
                    numberOf[static_cast<size_t>(myZOrder[i])] = static_cast<int>(i);
                auto renumbered = [&numberOf](int aOld) { return aOld >= 0 ? numberOf[static_cast<size_t>(aOld)] : aOld; };
                std::vector<Ordered> ordered(count);
                std::vector<Corner> corners(count);
                for (size_t i = 0; i < count; ++i)
                {
                    const size_t old = static_cast<size_t>(myZOrder[i]);
                    ordered[i] = {myOrdered[old].point, myOrdered[old].z, renumbered(myOrdered[old].prevZ), renumbered(myOrdered[old].nextZ)};
                    corners[i] = {renumbered(myCorners[old].prev), renumbered(myCorners[old].next)};
                }
                myOrdered = std::move(ordered);
                myCorners = std::move(corners);
                myOriginal = std::move(myZOrder);
                return numberOf[static_cast<size_t>(aCorner)];
            }

            bool ReflexOrFlat(int aCorner) const
            {
                const Corner& corner = myCorners[static_cast<size_t>(aCorner)];
                return Cross(PointOf(corner.prev), PointOf(aCorner), PointOf(corner.next)) <= 0.0;
            }

            int CellX(double aX) const { return static_cast<int>(std::min((aX - myMinX) * myCellScaleX, static_cast<double>(myCellsX - 1))); }
            int CellY(double aY) const { return static_cast<int>(std::min((aY - myMinY) * myCellScaleY, static_cast<double>(myCellsY - 1))); }
            int CellOf(int aCorner) const { return CellY(PointOf(aCorner).y) * myCellsX + CellX(PointOf(aCorner).x); }

            // True once the grid holds the reflex and flat corners of the ring through aStart; false for
            // outlines with coordinates that are not finite.
            bool HaveGrid(int aStart)
            {
                if (myGrid == Grid::NotBuilt)
                    myGrid = BuildGrid(aStart) ? Grid::Built : Grid::Off;
                return myGrid == Grid::Built;
            }

            // Cells about as wide as high over all the corners, a few corners each.
            bool BuildGrid(int aStart)
            {
                double maxX = myMinX, maxY = myMinY;
                for (const Ordered& ordered : myOrdered)
                {
                    const Point2& point = ordered.point;
                    if (!std::isfinite(point.x) || !std::isfinite(point.y))
                        return false;
                    maxX = std::max(maxX, point.x);
                    maxY = std::max(maxY, point.y);
                }
                const double width = maxX - myMinX, height = maxY - myMinY;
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
                int corner = aStart;
                do
                {
                    if (ReflexOrFlat(corner))
                        Enter(corner);
                    corner = myCorners[static_cast<size_t>(corner)].next;
                } while (corner != aStart);
                return true;
            }

            uint64_t& OccupiedWord(int aCell)
            {
                const int row = aCell / myCellsX;
                return myOccupied[static_cast<size_t>(row * myRowWords + (aCell - row * myCellsX) / 64)];
            }
            uint64_t OccupiedBit(int aCell) const { return uint64_t(1) << ((aCell % myCellsX) % 64); }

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
                    OccupiedWord(cell) |= OccupiedBit(cell);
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
                        OccupiedWord(cell) &= ~OccupiedBit(cell);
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
                // Before the first forced cut only the answer counts: a short walk settles most tests (a
                // blocker is usually near the candidate in Z order, and a small ear's range is short),
                // and the grid answers the rest.
                size_t steps = myGrid != Grid::Off ? NEAR_WALK : SIZE_MAX;
                auto gridAnswers = [&] {
                    if (HaveGrid(aEar))
                        return true;
                    steps = SIZE_MAX;  // no grid: the walk goes on to the end of the range
                    return false;
                };
                const Ordered& earOrdered = myOrdered[static_cast<size_t>(aEar)];
                for (int other = earOrdered.prevZ; other >= 0 && myOrdered[static_cast<size_t>(other)].z >= minZ; other = myOrdered[static_cast<size_t>(other)].prevZ)
                {
                    if (steps-- == 0 && gridAnswers())
                        return Charge(units), !GridHasBlocker(ear.prev, ear.next, a, b, c, minX, minY, maxX, maxY);
                    if (blocks(other))
                        return Charge(units), false;
                }
                for (int other = earOrdered.nextZ; other >= 0 && myOrdered[static_cast<size_t>(other)].z <= maxZ; other = myOrdered[static_cast<size_t>(other)].nextZ)
                {
                    if (steps-- == 0 && gridAnswers())
                        return Charge(units), !GridHasBlocker(ear.prev, ear.next, a, b, c, minX, minY, maxX, maxY);
                    if (blocks(other))
                        return Charge(units), false;
                }
                Charge(units);
                return true;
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
                const int centreX = std::clamp(CellX((aPointA.x + aPointB.x + aPointC.x) / 3.0), firstX, lastX);
                const int centreY = std::clamp(CellY((aPointA.y + aPointB.y + aPointC.y) / 3.0), firstY, lastY);
                const int centre = centreY * myCellsX + centreX;
                if (cellBlocks(centre))
                    return true;
                for (int y = firstY; y <= lastY; ++y)
                {
                    const uint64_t* words = &myOccupied[static_cast<size_t>(y * myRowWords)];
                    for (int word = firstX / 64; word <= lastX / 64; ++word)
                    {
                        uint64_t bits = words[word];
                        if (word == firstX / 64)
                            bits &= ~uint64_t(0) << (firstX % 64);
                        if (word == lastX / 64 && lastX % 64 != 63)
                            bits &= (uint64_t(1) << (lastX % 64 + 1)) - 1;
                        for (; bits != 0; bits &= bits - 1)
                        {
                            const int cell = y * myCellsX + word * 64 + __builtin_ctzll(bits);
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
                const Ordered& ordered = myOrdered[static_cast<size_t>(aCorner)];
                if (ordered.prevZ >= 0)
                    myOrdered[static_cast<size_t>(ordered.prevZ)].nextZ = ordered.nextZ;
                if (ordered.nextZ >= 0)
                    myOrdered[static_cast<size_t>(ordered.nextZ)].prevZ = ordered.prevZ;
                // The grid serves only until the first forced cut.
                if (myGrid == Grid::Built)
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
