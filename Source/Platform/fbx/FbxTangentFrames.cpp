#include "Platform/fbx/FbxTangentFrames.h"
#include "Platform/fbx/FbxParallel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace Vela::Fbx
{
    namespace
    {
        constexpr uint32_t EMPTY = UINT32_MAX;
        // Fewer corners than this per part are not worth a thread.
        constexpr int MIN_PART_CORNERS = 16384;
        // Corner values carry their part in the low bits when the mesh is split.
        constexpr int PART_BITS = 3;
        constexpr int MAX_PARTS = 1 << PART_BITS;
        // A control point's frames are walked, newest first, while it has at most this many.
        constexpr uint32_t MOST_WALKED = 8;

        // Any vector perpendicular to aNormal, for corners whose UVs give no direction.
        Vector4 AnyPerpendicular(const Vector4& aNormal)
        {
            const Vector4 axis = std::abs(aNormal.x) < 0.9 ? Vector4(1.0, 0.0, 0.0) : Vector4(0.0, 1.0, 0.0);
            return axis.Cross3(aNormal).Normalized3();
        }

        // Corners that share control point, UV and normal share one smooth tangent frame.
        struct Key
        {
            int controlPoint;
            int uv;
            int normal;  // index into the normals, -1 for none
        };

        // Sums of the UV-space directions; w is never read, so it is not summed.
        struct Frame
        {
            double tangent[3] = {0.0, 0.0, 0.0};
            double binormal[3] = {0.0, 0.0, 0.0};
        };

        // The key of a frame, with its control point's next older frame and how many it has up to this
        // one (at most 255: only up to MOST_WALKED + 1 counts). Its latest result sits beside it, as
        // the corners that find the frame mostly take that result.
        struct FrameKey
        {
            Key key;
            uint32_t older;
            uint32_t latest;     // EMPTY until the frame has a result
            int latestNormal;    // the normal that result was made with
            uint8_t depth;
            bool normalIsNumber;  // no NaN in its normal (or none): a key with the same normal index is the same key
        };

        int ControlPointOf(const TangentSource& aSource, int aCorner)
        {
            const int controlPoint = aSource.cornerPoints[aCorner];
            return controlPoint >= 0 && controlPoint < aSource.pointCount ? controlPoint : -1;
        }

        int PolygonEnd(const TangentSource& aSource, int aPolygon)
        {
            return aPolygon + 1 < aSource.polygonCount ? aSource.polygonStarts[aPolygon + 1] : aSource.cornerCount;
        }

        // CornerIndexer for data mapped by polygon vertex through an index array, without the mode switch.
        class IndexedPerCorner
        {
        public:
            explicit IndexedPerCorner(const CornerIndexer& aIndexer)
                : myIndices(aIndexer.GetIndices()), myIndexCount(aIndexer.GetIndexCount()), myDirectCount(aIndexer.GetDirectCount())
            {
            }

            // A negative int widened to size_t is beyond every count, so one test each covers both ends.
            int operator()(int /*aControlPoint*/, int aPolygonVertex, int /*aPolygon*/) const
            {
                if (static_cast<size_t>(aPolygonVertex) >= myIndexCount)
                    return -1;
                const int index = myIndices[aPolygonVertex];
                return static_cast<size_t>(index) < myDirectCount ? index : -1;
            }

        private:
            const int* myIndices;
            size_t myIndexCount;
            size_t myDirectCount;
        };

        // The first control point of the aIndex-th of aPartCount even runs of aPointCount.
        uint32_t PointRunStart(int aPointCount, int aIndex, int aPartCount)
        {
            return static_cast<uint32_t>(static_cast<uint64_t>(std::max(aPointCount, 0)) * static_cast<uint64_t>(aIndex) / static_cast<uint64_t>(aPartCount));
        }

        // The frames and results of the control points one part owns: the aIndex-th of aPartCount even
        // runs of them, and for part 0 also the corners naming none (-1). Every corner value it
        // writes is its own (part number in the low aValueShift bits): the corner's result. Parts share
        // nothing else they write. A part of a split mesh whose polygon starts ascend (aStartsAscend)
        // walks only the polygons from its first own corner to its last.
        class Part
        {
        public:
            Part(const TangentSource& aSource, int* someCornerValues, uint32_t* someNewestFrames, int aIndex, int aPartCount, int aValueShift,
                 bool aStartsAscend)
                : mySource(aSource), myCornerValues(someCornerValues), myNewestFrames(someNewestFrames), myIndex(aIndex),
                  myPointLow(PointRunStart(aSource.pointCount, aIndex, aPartCount)),
                  myPointSpan(PointRunStart(aSource.pointCount, aIndex + 1, aPartCount) - myPointLow), myValueShift(aValueShift),
                  myShared(aPartCount > 1), myStartsAscend(aStartsAscend), myPolygonEnd(aSource.polygonCount)
            {
            }

            // Reserves about one frame and result per control point. Called on the thread that frees the
            // parts, so their memory comes back to that thread's heap for the next import.
            void Reserve()
            {
                const size_t frames = std::min<size_t>(myPointSpan, static_cast<size_t>(mySource.cornerCount));
                myFrames.reserve(frames);
                myKeys.reserve(frames);
                myMadeWith.reserve(frames);
                myMadeFrom.reserve(frames);
                if (!myShared)
                {
                    myTangents.reserve(frames);
                    myBinormals.reserve(frames);
                }
                myFirstCorners.reserve(frames);
            }

            // Gives each own corner its frame and result in one pass, and adds the UV-space directions of every
            // fan triangle (0, i, i + 1) to the frames of its own corners. A single part then computes its
            // results; a shared part's are written where they merge (WriteResults).
            void Run()
            {
                if (myShared && myStartsAscend)
                    FindOwnPolygons();
                const bool uvFast = mySource.uvOf.IsIndexedPerCorner();
                const bool normalFast = mySource.normalOf.IsIndexedPerCorner();
                if (uvFast && normalFast)
                    SumFrames(IndexedPerCorner(mySource.uvOf), IndexedPerCorner(mySource.normalOf));
                else if (uvFast)
                    SumFrames(IndexedPerCorner(mySource.uvOf), mySource.normalOf);
                else if (normalFast)
                    SumFrames(mySource.uvOf, IndexedPerCorner(mySource.normalOf));
                else
                    SumFrames(mySource.uvOf, mySource.normalOf);
                if (myShared)
                    return;
                // Appended, not zero-filled first: every result is written.
                myTangents.reserve(myMadeWith.size());
                myBinormals.reserve(myMadeWith.size());
                ComputeResults([this](size_t /*aResult*/, const Vector4& aTangent, const Vector4& aBinormal) {
                    myTangents.emplace_back(aTangent.x, aTangent.y, aTangent.z, aTangent.w);
                    myBinormals.emplace_back(aBinormal.x, aBinormal.y, aBinormal.z, aBinormal.w);
                });
            }

            // Once run, the results need only the frames' sums: their keys and tables go.
            void ReleaseKeys()
            {
                std::vector<FrameKey>().swap(myKeys);
                std::vector<uint32_t>().swap(mySlots);
                std::vector<uint32_t>().swap(myHashed);
            }

            // A shared part's results, each at its merged number.
            void WriteResults(Vector4* someTangents, Vector4* someBinormals, const int* someNumbers) const
            {
                ComputeResults([&](size_t aResult, const Vector4& aTangent, const Vector4& aBinormal) {
                    someTangents[someNumbers[aResult]] = aTangent;
                    someBinormals[someNumbers[aResult]] = aBinormal;
                });
            }

            std::vector<Vector4>& GetTangents() { return myTangents; }
            std::vector<Vector4>& GetBinormals() { return myBinormals; }
            const std::vector<int>& GetFirstCorners() const { return myFirstCorners; }

        private:
            // Up to this many corners a polygon's scratch lives on the stack.
            static constexpr int SMALL_POLYGON = 16;

            bool Owns(int aControlPoint) const { return OwnsPoint(static_cast<uint32_t>(aControlPoint)) != 0; }
            bool OwnsCorner(int aCorner) const { return Owns(ControlPointOf(mySource, aCorner)); }
            // Without branches: most triangles of a split mesh are wholly one part's.
            bool OwnsTriangle(int aStart) const { return !myShared || (OwnsCorner(aStart) & OwnsCorner(aStart + 1) & OwnsCorner(aStart + 2)); }

            // Whether a corner's control point is this part's, without branches so that a scan vectorises.
            uint32_t OwnsPoint(uint32_t aPoint) const
            {
                const uint32_t pointCount = static_cast<uint32_t>(mySource.pointCount);
                // Part 0 also takes points outside the mesh's (and -1, read as beyond them all).
                const uint32_t takesNone = myIndex == 0;
                return static_cast<uint32_t>(aPoint - myPointLow < myPointSpan) | (takesNone & static_cast<uint32_t>(aPoint >= pointCount));
            }

            // Out of line, so that both scans below use the one vectorised loop.
            template <int COUNT>
            [[gnu::noinline]] bool AnyOwnPoint(const uint32_t* somePoints) const
            {
                uint32_t any = 0;
                for (int point = 0; point < COUNT; ++point)
                    any |= OwnsPoint(somePoints[point]);
                return any != 0;
            }

            // The polygons from the one holding the first own corner to the one holding the last, found
            // by scanning the corners from both ends (polygon starts ascend from 0). Most corners scanned
            // are not the part's own, so fixed blocks are tested first: they vectorise.
            void FindOwnPolygons()
            {
                constexpr int BLOCK = 128;
                const uint32_t* points = reinterpret_cast<const uint32_t*>(mySource.cornerPoints);
                auto blockHasOwn = [&](int aFirst) { return AnyOwnPoint<BLOCK>(points + aFirst); };
                int first = 0;
                int last = mySource.cornerCount;
                while (first + BLOCK <= last && !blockHasOwn(first))
                    first += BLOCK;
                while (first < last && !OwnsPoint(points[first]))
                    ++first;
                while (last - BLOCK >= first && !blockHasOwn(last - BLOCK))
                    last -= BLOCK;
                while (last > first && !OwnsPoint(points[last - 1]))
                    --last;
                if (first == last)
                {
                    myPolygonEnd = myPolygonBegin;
                    return;
                }
                const int* starts = mySource.polygonStarts;
                myPolygonBegin = static_cast<int>(std::upper_bound(starts, starts + mySource.polygonCount, first) - starts) - 1;
                myPolygonEnd = static_cast<int>(std::upper_bound(starts + myPolygonBegin, starts + mySource.polygonCount, last - 1) - starts);
            }

            int Encode(uint32_t aLocal) const { return static_cast<int>((aLocal << myValueShift) | static_cast<uint32_t>(myIndex)); }
            uint32_t Local(int aValue) const { return static_cast<uint32_t>(aValue) >> myValueShift; }

            // A normal without w; zero for none.
            Vector4 NormalOf(int aNormal) const
            {
                if (aNormal < 0)
                    return Vector4();
                const Vector4& normal = mySource.normals[aNormal];
                return Vector4(normal.x, normal.y, normal.z, 0.0);
            }

            // Normals compare by value (-0 equals +0, NaN equals nothing).
            bool SameKey(const Key& aFirst, const Key& aSecond) const
            {
                if (aFirst.controlPoint != aSecond.controlPoint || aFirst.uv != aSecond.uv)
                    return false;
                if (aFirst.normal == aSecond.normal)
                {
                    // One normal read: only NaN makes it differ from itself.
                    if (aFirst.normal < 0)
                        return true;
                    const Vector4& normal = mySource.normals[aFirst.normal];
                    return normal.x == normal.x && normal.y == normal.y && normal.z == normal.z;
                }
                const Vector4 first = NormalOf(aFirst.normal);
                const Vector4 second = NormalOf(aSecond.normal);
                return first.x == second.x && first.y == second.y && first.z == second.z;
            }

            // SameKey against a frame's key; when the indices match, the frame knows the answer without reading the normal.
            [[gnu::always_inline]] bool SameAsFrame(uint32_t aFrame, const Key& aKey) const
            {
                const FrameKey& frame = myKeys[aFrame];
                if (frame.key.controlPoint == aKey.controlPoint && frame.key.uv == aKey.uv && frame.key.normal == aKey.normal)
                    return frame.normalIsNumber;
                return SameKey(frame.key, aKey);
            }

            uint64_t HashOf(const Key& aKey) const
            {
                uint64_t hash = (static_cast<uint64_t>(static_cast<uint32_t>(aKey.controlPoint)) << 32) ^ static_cast<uint32_t>(aKey.uv);
                const Vector4 normal = NormalOf(aKey.normal);
                for (double value : {normal.x, normal.y, normal.z})
                {
                    const double positiveZero = value + 0.0;  // -0 and +0 are equal keys
                    uint64_t bits;
                    std::memcpy(&bits, &positiveZero, sizeof(bits));
                    hash = (hash ^ bits) * 0x9E3779B97F4A7C15ull;
                    hash ^= hash >> 29;
                }
                return hash;
            }

            // The open-addressed table (kept at most half full) of the frames of control points with
            // many, and of corners naming none; made only when needed.
            void Place(uint32_t aFrame)
            {
                const size_t mask = mySlots.size() - 1;
                size_t slot = static_cast<size_t>(HashOf(myKeys[aFrame].key)) & mask;
                while (mySlots[slot] != EMPTY)
                    slot = (slot + 1) & mask;
                mySlots[slot] = aFrame;
            }

            void AddToTable(uint32_t aFrame)
            {
                if ((myHashed.size() + 1) * 2 > mySlots.size())
                {
                    mySlots.assign(std::max<size_t>(16, mySlots.size() * 2), EMPTY);
                    for (uint32_t frame : myHashed)
                        Place(frame);
                }
                myHashed.push_back(aFrame);
                Place(aFrame);
            }

            uint32_t FindInTable(const Key& aKey) const
            {
                if (mySlots.empty())
                    return EMPTY;
                const size_t mask = mySlots.size() - 1;
                for (size_t slot = static_cast<size_t>(HashOf(aKey)) & mask; mySlots[slot] != EMPTY; slot = (slot + 1) & mask)
                    if (SameAsFrame(mySlots[slot], aKey))
                        return mySlots[slot];
                return EMPTY;
            }

            uint32_t NewFrame(const Key& aKey, uint32_t aOlder, uint32_t aDepth)
            {
                myFrames.emplace_back();
                myKeys.push_back({aKey, aOlder, EMPTY, -1, static_cast<uint8_t>(std::min<uint32_t>(aDepth, UINT8_MAX)), SameKey(aKey, aKey)});
                return static_cast<uint32_t>(myFrames.size() - 1);
            }

            uint32_t FrameFor(const Key& aKey)
            {
                if (aKey.controlPoint < 0)
                {
                    uint32_t frame = FindInTable(aKey);
                    if (frame == EMPTY)
                    {
                        frame = NewFrame(aKey, EMPTY, 1);
                        AddToTable(frame);
                    }
                    return frame;
                }
                uint32_t& newest = myNewestFrames[aKey.controlPoint];
                const uint32_t depth = newest == EMPTY ? 0 : myKeys[newest].depth;
                if (depth <= MOST_WALKED)
                {
                    for (uint32_t frame = newest; frame != EMPTY; frame = myKeys[frame].older)
                        if (SameAsFrame(frame, aKey))
                            return frame;
                }
                else if (const uint32_t frame = FindInTable(aKey); frame != EMPTY)
                    return frame;
                const uint32_t frame = NewFrame(aKey, newest, depth + 1);
                newest = frame;
                if (depth + 1 == MOST_WALKED + 1)
                {
                    // From now on this control point is looked up in the table, which needs all its frames.
                    for (uint32_t older = frame; older != EMPTY; older = myKeys[older].older)
                        AddToTable(older);
                }
                else if (depth + 1 > MOST_WALKED + 1)
                    AddToTable(frame);
                return frame;
            }

            template <class UvOf, class NormalOf>
            void SumFrames(const UvOf aUvOf, const NormalOf aNormalOf)
            {
                // Copies: the corner values written below would otherwise make every use re-read them.
                const TangentSource source = mySource;
                int* const cornerValues = myCornerValues;
                Key smallKeys[SMALL_POLYGON];  // the current polygon's corners (uv for all, normal for own ones)
                uint32_t smallFrames[SMALL_POLYGON];  // and the frames of its own corners
                char smallOwned[SMALL_POLYGON];
                std::vector<Key> largeKeys;
                std::vector<uint32_t> largeFrames;
                std::vector<char> largeOwned;
                for (int polygon = myPolygonBegin; polygon < myPolygonEnd; ++polygon)
                {
                    const int start = source.polygonStarts[polygon];
                    const int size = PolygonEnd(source, polygon) - start;
                    if (size <= 0)
                        continue;
                    if (size == 3 && OwnsTriangle(start))
                    {
                        AddWholeTriangle(source, cornerValues, polygon, start, aUvOf, aNormalOf);
                        continue;
                    }
                    if (size == 3)
                    {
                        AddPolygon(source, cornerValues, polygon, start, std::integral_constant<int, 3>(), smallKeys, smallFrames, smallOwned, aUvOf,
                                   aNormalOf);
                        continue;
                    }
                    Key* keys = smallKeys;
                    uint32_t* frames = smallFrames;
                    char* owned = smallOwned;
                    if (size > SMALL_POLYGON)
                    {
                        largeKeys.resize(static_cast<size_t>(size));
                        largeFrames.resize(static_cast<size_t>(size));
                        largeOwned.resize(static_cast<size_t>(size));
                        keys = largeKeys.data();
                        frames = largeFrames.data();
                        owned = largeOwned.data();
                    }
                    AddPolygon(source, cornerValues, polygon, start, size, keys, frames, owned, aUvOf, aNormalOf);
                }
            }

            // One polygon of the pass above. aSize is an int, or a constant for triangles (all of them
            // after triangulation), whose loops then unroll.
            template <class Size, class UvOf, class NormalOf>
            void AddPolygon(const TangentSource& aSource, int* someCornerValues, int aPolygon, int aStart, Size aSize, Key* someKeys,
                            uint32_t* someFrames, char* someOwned, const UvOf& aUvOf, const NormalOf& aNormalOf)
            {
                const int size = aSize;
                bool anyOwned = false;
                for (int corner = 0; corner < size; ++corner)
                {
                    const int controlPoint = ControlPointOf(aSource, aStart + corner);
                    someKeys[corner].controlPoint = controlPoint;
                    someOwned[corner] = Owns(controlPoint);
                    anyOwned = anyOwned || someOwned[corner];
                }
                if (!anyOwned)
                    return;
                for (int corner = 0; corner < size; ++corner)
                {
                    Key& key = someKeys[corner];
                    key.uv = aUvOf(key.controlPoint, aStart + corner, aPolygon);
                    if (!someOwned[corner])
                        continue;
                    key.normal = aNormalOf(key.controlPoint, aStart + corner, aPolygon);
                    someCornerValues[aStart + corner] = Encode(NumberCorner(key, aStart + corner, someFrames[corner]));
                }
                for (int corner = 1; corner + 1 < size; ++corner)
                {
                    const int triangle[3] = {0, corner, corner + 1};
                    if (someOwned[0] || someOwned[corner] || someOwned[corner + 1])
                        AddTriangle(aSource, someKeys, someFrames, someOwned, triangle);
                }
            }

            // The frame a corner's key sums into (aFrame) and the result it takes, numbered now: it needs the
            // frame's number, not its sums. Most corners repeat their control point's newest frame; keys never
            // repeat among the frames.
            [[gnu::always_inline]] uint32_t NumberCorner(const Key& aKey, int aPolygonVertex, uint32_t& aFrame)
            {
                const uint32_t newest = aKey.controlPoint >= 0 ? myNewestFrames[aKey.controlPoint] : EMPTY;
                aFrame = newest != EMPTY && SameAsFrame(newest, aKey) ? newest : FrameFor(aKey);
                const FrameKey& frame = myKeys[aFrame];
                const uint32_t result = frame.latest != EMPTY && frame.latestNormal == aKey.normal ? frame.latest : ResultFor(aFrame, aKey.normal);
                if (result == myFirstCorners.size())
                    myFirstCorners.push_back(aPolygonVertex);
                return result;
            }

            // AddPolygon for a triangle whose corners are all this part's own: the same
            // frames, results and sums, without asking which corners are.
            template <class UvOf, class NormalOf>
            [[gnu::always_inline]] void AddWholeTriangle(const TangentSource& aSource, int* someCornerValues, int aPolygon, int aStart,
                                                         const UvOf& aUvOf, const NormalOf& aNormalOf)
            {
                static constexpr char ALL_OWN[3] = {1, 1, 1};
                static constexpr int TRIANGLE[3] = {0, 1, 2};
                Key keys[3];
                uint32_t frames[3];
#pragma GCC unroll 3
                for (int corner = 0; corner < 3; ++corner)
                {
                    Key& key = keys[corner];
                    const int polygonVertex = aStart + corner;
                    key.controlPoint = ControlPointOf(aSource, polygonVertex);
                    key.uv = aUvOf(key.controlPoint, polygonVertex, aPolygon);
                    key.normal = aNormalOf(key.controlPoint, polygonVertex, aPolygon);
                    someCornerValues[polygonVertex] = Encode(NumberCorner(key, polygonVertex, frames[corner]));
                }
                AddTriangle(aSource, keys, frames, ALL_OWN, TRIANGLE);
            }

            // x, y and z only, in the order the Vector4 operators would take them. Inlined, so that a
            // triangle's own corners (0, 1, 2) are known when it is built.
            [[gnu::always_inline]] void AddTriangle(const TangentSource& aSource, const Key* someKeys, const uint32_t* someFrames, const char* someOwned, const int* someCorners)
            {
                static const Vector4 ORIGIN;
                const Key& key0 = someKeys[someCorners[0]];
                const Key& key1 = someKeys[someCorners[1]];
                const Key& key2 = someKeys[someCorners[2]];
                if (key0.uv < 0 || key1.uv < 0 || key2.uv < 0)
                    return;
                const Vector4& position0 = key0.controlPoint >= 0 ? aSource.points[key0.controlPoint] : ORIGIN;
                const Vector4& position1 = key1.controlPoint >= 0 ? aSource.points[key1.controlPoint] : ORIGIN;
                const Vector4& position2 = key2.controlPoint >= 0 ? aSource.points[key2.controlPoint] : ORIGIN;
                const Vector2& texture0 = aSource.uvs[key0.uv];
                const Vector2& texture1 = aSource.uvs[key1.uv];
                const Vector2& texture2 = aSource.uvs[key2.uv];
                const double du1 = texture1.x - texture0.x, dv1 = texture1.y - texture0.y;
                const double du2 = texture2.x - texture0.x, dv2 = texture2.y - texture0.y;
                const double determinant = du1 * dv2 - du2 * dv1;
                if (std::abs(determinant) < 1e-20)
                    return;
                const double inverse = 1.0 / determinant;
                const double edge1x = position1.x - position0.x, edge1y = position1.y - position0.y, edge1z = position1.z - position0.z;
                const double edge2x = position2.x - position0.x, edge2y = position2.y - position0.y, edge2z = position2.z - position0.z;
                const double tangentX = (edge1x * dv2 - edge2x * dv1) * inverse;
                const double tangentY = (edge1y * dv2 - edge2y * dv1) * inverse;
                const double tangentZ = (edge1z * dv2 - edge2z * dv1) * inverse;
                const double binormalX = (edge2x * du1 - edge1x * du2) * inverse;
                const double binormalY = (edge2y * du1 - edge1y * du2) * inverse;
                const double binormalZ = (edge2z * du1 - edge1z * du2) * inverse;
                for (int i = 0; i < 3; ++i)
                {
                    if (!someOwned[someCorners[i]])
                        continue;
                    Frame& frame = myFrames[someFrames[someCorners[i]]];
                    frame.tangent[0] += tangentX;
                    frame.tangent[1] += tangentY;
                    frame.tangent[2] += tangentZ;
                    frame.binormal[0] += binormalX;
                    frame.binormal[1] += binormalY;
                    frame.binormal[2] += binormalZ;
                }
            }

            // The result depends on the frame and the normal's exact bits only: a corner repeating
            // both of the frame's latest result shares it (the same normal index NumberCorner has
            // matched already). New results are only noted here and computed together afterwards,
            // where their square roots and divisions overlap.
            uint32_t ResultFor(uint32_t aFrame, int aNormal)
            {
                FrameKey& frame = myKeys[aFrame];
                const Vector4 keyNormal = NormalOf(aNormal);
                const Vector4 madeNormal = frame.latest != EMPTY ? NormalOf(frame.latestNormal) : Vector4();
                if (frame.latest != EMPTY && std::memcmp(&madeNormal, &keyNormal, sizeof(Vector4)) == 0)
                    return frame.latest;
                frame.latest = static_cast<uint32_t>(myMadeWith.size());
                frame.latestNormal = aNormal;
                myMadeWith.push_back(aNormal);
                myMadeFrom.push_back(aFrame);
                return frame.latest;
            }

            // Each result's tangent and binormal, handed to aStore in order. Out of line, so that its
            // loop keeps aStore inlined.
            template <class Store>
            [[gnu::noinline]] void ComputeResults(const Store& aStore) const
            {
                const size_t count = myMadeWith.size();
                // Neighbouring results often share a normal's value (flat faces): its unit vector, a
                // square root and three divisions, is then made once.
                Vector4 lastNormal;
                Vector4 lastUnit;
                bool anyNormal = false;
                for (size_t result = 0; result < count; ++result)
                {
                    const Vector4 rawNormal = NormalOf(myMadeWith[result]);
                    if (!anyNormal || std::memcmp(&rawNormal, &lastNormal, sizeof(Vector4)) != 0)
                    {
                        lastNormal = rawNormal;
                        lastUnit = rawNormal.Normalized3();
                        anyNormal = true;
                    }
                    const Vector4 normal = lastUnit;
                    const Frame& frame = myFrames[myMadeFrom[result]];
                    const Vector4 frameTangent(frame.tangent[0], frame.tangent[1], frame.tangent[2]);
                    const Vector4 frameBinormal(frame.binormal[0], frame.binormal[1], frame.binormal[2]);
                    // Gram-Schmidt against the normal; the sign says whether the UVs are mirrored.
                    Vector4 tangent = (frameTangent - normal * normal.Dot3(frameTangent)).Normalized3();
                    // The square root of the squared length is zero exactly when that is.
                    if (tangent.Dot3(tangent) == 0.0)
                        tangent = normal.Length3() > 0.0 ? AnyPerpendicular(normal) : Vector4(1.0, 0.0, 0.0);
                    const double handedness = normal.Cross3(tangent).Dot3(frameBinormal) < 0.0 ? -1.0 : 1.0;
                    const Vector4 binormal = normal.Cross3(tangent) * handedness;
                    aStore(result, Vector4(tangent.x, tangent.y, tangent.z, handedness), Vector4(binormal.x, binormal.y, binormal.z, 0.0));
                }
            }

            const TangentSource& mySource;
            int* myCornerValues;
            uint32_t* myNewestFrames;
            int myIndex;
            uint32_t myPointLow;  // the first own control point
            uint32_t myPointSpan;
            int myValueShift;
            bool myShared;  // other parts own some of the points
            bool myStartsAscend;
            int myPolygonBegin = 0;
            int myPolygonEnd;
            std::vector<Frame> myFrames;
            std::vector<FrameKey> myKeys;
            std::vector<uint32_t> mySlots;
            std::vector<uint32_t> myHashed;  // the frames in the table
            std::vector<int> myMadeWith;     // the normal each result was made with
            std::vector<uint32_t> myMadeFrom;  // and its frame
            std::vector<Vector4> myTangents;
            std::vector<Vector4> myBinormals;
            std::vector<int> myFirstCorners;  // the corner each result was made for
        };
        // How the control points are split into parts (even runs of them), each part taking the corners
        // of its own points; one part for small meshes.
        struct PartSplit
        {
            int partCount = 1;
            int valueShift = 0;  // part numbers sit in the low bits of the corner values when split
        };

        PartSplit ChoosePartSplit(int aCornerCount, int aPointCount)
        {
            PartSplit split;
            // Small meshes do not even ask for the worker pool.
            int partCount = aCornerCount / MIN_PART_CORNERS;
            if (partCount >= 2)
                partCount = std::min(partCount, static_cast<int>(std::min<size_t>(ParallelThreadCount(), MAX_PARTS)));
            // Part numbers must fit beside the frame and result numbers.
            if (partCount < 2 || aPointCount < partCount || aCornerCount >= (INT32_MAX >> PART_BITS))
                return split;
            split.partCount = partCount;
            split.valueShift = PART_BITS;
            return split;
        }

        // Polygon starts that ascend from corner 0 and stay within the corners: every corner is then in
        // a polygon, and the polygon holding a corner can be looked up.
        bool StartsAscend(const TangentSource& aSource)
        {
            const int* starts = aSource.polygonStarts;
            const int count = aSource.polygonCount;
            return count > 0 && starts[0] == 0 && starts[count - 1] <= aSource.cornerCount && std::is_sorted(starts, starts + count);
        }

        // Numbers the parts' results in the order of the corners they were made for, as one pass over
        // all corners would number them: each part's come in that order, so they merge, a run at a
        // time (the earliest part takes all its results before the next part's earliest). someNumbers
        // gets each part's results' numbers.
        size_t NumberResults(const std::vector<Part>& someParts, std::vector<std::vector<int>>& someNumbers)
        {
            someNumbers.resize(someParts.size());
            size_t resultCount = 0;
            for (size_t part = 0; part < someParts.size(); ++part)
            {
                someNumbers[part].resize(someParts[part].GetFirstCorners().size());
                resultCount += someNumbers[part].size();
            }
            std::vector<size_t> merged(someParts.size(), 0);
            for (size_t number = 0; number < resultCount;)
            {
                size_t earliest = someParts.size();
                int earliestCorner = INT32_MAX;
                int nextCorner = INT32_MAX;
                for (size_t part = 0; part < someParts.size(); ++part)
                {
                    if (merged[part] >= someNumbers[part].size())
                        continue;
                    const int corner = someParts[part].GetFirstCorners()[merged[part]];
                    if (corner < earliestCorner)
                    {
                        nextCorner = earliestCorner;
                        earliest = part;
                        earliestCorner = corner;
                    }
                    else if (corner < nextCorner)
                        nextCorner = corner;
                }
                // The run is found first and numbered after, a loop without stores and a fill.
                const std::vector<int>& firstCorners = someParts[earliest].GetFirstCorners();
                size_t& taken = merged[earliest];
                const size_t first = taken;
                const auto end = std::find_if(firstCorners.begin() + static_cast<std::ptrdiff_t>(first) + 1, firstCorners.end(),
                                              [nextCorner](int aCorner) { return aCorner >= nextCorner; });
                taken = static_cast<size_t>(end - firstCorners.begin());
                std::iota(someNumbers[earliest].begin() + static_cast<std::ptrdiff_t>(first), someNumbers[earliest].begin() + static_cast<std::ptrdiff_t>(taken),
                          static_cast<int>(number));
                number += taken - first;
            }
            return resultCount;
        }

        // The merged results, and every corner's part-local value turned into its merged number (in
        // both index arrays), in one pool call: the first items have the parts write their results where
        // they merge, the rest renumber runs of corners. The result arrays come sized for one result a
        // control point, as most meshes have; they are sized again only when that does not fit.
        void MergeResults(std::vector<Part>& someParts, const PartSplit& aSplit, TangentFrames& aMade)
        {
            std::vector<std::vector<int>> numbers;
            const size_t resultCount = NumberResults(someParts, numbers);
            for (std::vector<Vector4>* results : {&aMade.tangents, &aMade.binormals})
            {
                if (resultCount > results->size() || resultCount < results->size() - results->size() / 4)
                    std::vector<Vector4>().swap(*results);
                results->resize(resultCount);
            }
            constexpr size_t RUN_CORNERS = 32768;
            const size_t runCount = (aMade.indices.size() + RUN_CORNERS - 1) / RUN_CORNERS;
            const uint32_t partMask = (1u << aSplit.valueShift) - 1;
            ParallelFor(someParts.size() + runCount, 1, [&](size_t aBegin, size_t aEnd) {
                for (size_t item = aBegin; item < aEnd; ++item)
                {
                    if (item < someParts.size())
                    {
                        someParts[item].WriteResults(aMade.tangents.data(), aMade.binormals.data(), numbers[item].data());
                        continue;
                    }
                    const size_t first = (item - someParts.size()) * RUN_CORNERS;
                    const size_t last = std::min(aMade.indices.size(), first + RUN_CORNERS);
                    for (size_t corner = first; corner < last; ++corner)
                    {
                        int& value = aMade.indices[corner];
                        if (value >= 0)
                            value = numbers[static_cast<uint32_t>(value) & partMask][static_cast<uint32_t>(value) >> aSplit.valueShift];
                        else
                            value = 0;
                        aMade.binormalIndices[corner] = value;
                    }
                }
            });
        }
    }

    TangentFrames MakeTangentFrames(const TangentSource& aSource)
    {
        const int cornerCount = std::max(aSource.cornerCount, 0);
        const int pointCount = std::max(aSource.pointCount, 0);
        const PartSplit split = ChoosePartSplit(cornerCount, pointCount);
        const bool several = split.partCount > 1;

        TangentFrames made;
        // A corner outside every polygon (none in a mesh as read) keeps result 0. Split meshes mark such
        // corners (-1) until their parts' results are merged; a single part's own numbers are final.
        // The arrays are sized on this thread, which frees them.
        const bool startsAscend = several && StartsAscend(aSource);
        made.indices.assign(static_cast<size_t>(cornerCount), several && !startsAscend ? -1 : 0);
        if (several)
        {
            made.binormalIndices.reserve(static_cast<size_t>(cornerCount));
            made.tangents.reserve(static_cast<size_t>(pointCount));
            made.binormals.reserve(static_cast<size_t>(pointCount));
        }

        std::vector<uint32_t> newestFrames(static_cast<size_t>(pointCount), EMPTY);
        std::vector<Part> parts;
        parts.reserve(static_cast<size_t>(split.partCount));
        for (int part = 0; part < split.partCount; ++part)
            parts.emplace_back(aSource, made.indices.data(), newestFrames.data(), part, split.partCount, split.valueShift, startsAscend);
        for (Part& part : parts)
            part.Reserve();
        // With several parts, the last items size the arrays written when merging (within what this
        // thread reserved), on threads done with their parts.
        const size_t itemCount = several ? parts.size() + 3 : 1;
        ParallelFor(itemCount, 1, [&](size_t aBegin, size_t aEnd) {
            for (size_t item = aBegin; item < aEnd; ++item)
            {
                if (item < parts.size())
                    parts[item].Run();
                else if (item == parts.size())
                    made.binormalIndices.resize(made.indices.size());
                else
                    (item == parts.size() + 1 ? made.tangents : made.binormals).resize(static_cast<size_t>(pointCount));
            }
        });

        for (Part& part : parts)
            part.ReleaseKeys();
        if (!several)
        {
            made.tangents = std::move(parts[0].GetTangents());
            made.binormals = std::move(parts[0].GetBinormals());
            made.binormalIndices = made.indices;
            return made;
        }
        MergeResults(parts, split, made);
        return made;
    }
}
