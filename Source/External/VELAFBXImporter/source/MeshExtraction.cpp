// One mesh node into its material parts: skin influences, vertex assembly, de-duplication and bounds.
#include "ImporterInternal.h"

#include "Platform/fbx/FbxParallel.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <algorithm>
#include <atomic>
#include <thread>
#include <type_traits>

namespace VelaFBX
{
    namespace
    {
        using namespace Vela::Fbx;

        // The first four influences of one control point, in the order the clusters list them;
        // later ones are dropped, as the vertex has four slots.
        struct Influences
        {
            uint32_t boneIndices[4] = {};
            float weights[4] = {};
            int count = 0;
        };
        // Indexed by control point; indices outside the mesh are never read, so they are not kept.
        using InfluenceTable = std::vector<Influences>;

        void GatherInfluences(const Node* aNode, const Mesh* aMesh, Skeleton& aSkeleton, InfluenceTable& someInfluences)
        {
            const AMatrix geometric(aNode->GetGeometricTranslation(), aNode->GetGeometricRotation(), aNode->GetGeometricScaling());
            const int skinCount = aMesh->GetDeformerCount(DeformerType::Skin);
            for (int d = 0; d < skinCount; ++d)
            {
                const Deformer* deformer = aMesh->GetDeformer(d, DeformerType::Skin);
                const Skin* skin = deformer ? deformer->As<Skin>() : nullptr;
                if (!skin)
                    continue;
                for (int c = 0; c < skin->GetClusterCount(); ++c)
                {
                    const Cluster* cluster = skin->GetCluster(c);
                    // A cluster bound to no bone moves nothing.
                    if (!cluster || !cluster->GetLink())
                        continue;
                    AMatrix transform, transformLink;
                    cluster->GetTransformMatrix(transform);
                    cluster->GetTransformLinkMatrix(transformLink);
                    const AMatrix bind = (transformLink.Inverse() * transform * geometric).Transpose();

                    // A link that is not a known bone acts on bone 0.
                    const uint64_t boneIndex = aSkeleton.boneIndices[StripNamespace(cluster->GetLink()->GetName())];
                    if (boneIndex < aSkeleton.bones.size())
                        ConvertMatrix(bind, aSkeleton.bones[boneIndex].matrix);

                    const int count = cluster->GetControlPointIndicesCount();
                    const int* indices = cluster->GetControlPointIndices();
                    const double* weights = cluster->GetControlPointWeights();
                    for (int k = 0; k < count; ++k)
                    {
                        if (indices[k] < 0 || static_cast<size_t>(indices[k]) >= someInfluences.size())
                            continue;
                        Influences& slots = someInfluences[static_cast<size_t>(indices[k])];
                        if (slots.count == 4)
                            continue;
                        slots.boneIndices[slots.count] = static_cast<uint32_t>(boneIndex);
                        slots.weights[slots.count] = static_cast<float>(weights[k]);
                        ++slots.count;
                    }
                }
            }
        }

        // The node material slot of a polygon. Unmapped, or beyond the node's materials, reads as the
        // first slot, like a mesh without the element, so no geometry is lost.
        int PolygonMaterialSlot(const Node* aNode, const Mesh* aMesh, int aPolygon)
        {
            const LayerElementMaterial* element = aMesh->GetElementMaterial(0);
            if (!element)
                return 0;
            const int index = element->GetMaterialIndex(aPolygon);
            return index < 0 || index >= aNode->GetMaterialCount() ? 0 : index;
        }

        // What a corner's layer index is read by: its control point, its own number, its polygon, or none
        // (entry 0), in the order CornerLayer::Index is given them.
        enum class CornerArgument : uint8_t { ControlPoint, Corner, Polygon, First };

        // One layer's mapping, resolved once per mesh into the way a corner finds its direct-array index
        // (as LayerElement::GetDirectIndex does, without working out the modes for every corner).
        struct CornerLayer
        {
            CornerArgument argument = CornerArgument::First;
            const int* indices = nullptr;  // read through these when the layer is indexed
            // Lengths, at most 2^31: then an int read as unsigned is below them exactly when it is in range.
            uint32_t indexCount = 0;
            uint32_t directCount = 0;

            // False when the layer maps nothing. aVertexOnly: only by-control-point and by-polygon-vertex
            // layers are read (the others are not per vertex).
            static bool Resolve(const LayerElement* aElement, size_t aDirectCount, bool aVertexOnly, CornerLayer& aOut)
            {
                if (!aElement)
                    return false;
                switch (aElement->GetMappingMode())
                {
                case MappingMode::ByControlPoint: aOut.argument = CornerArgument::ControlPoint; break;
                case MappingMode::ByPolygonVertex: aOut.argument = CornerArgument::Corner; break;
                case MappingMode::ByPolygon: aOut.argument = CornerArgument::Polygon; break;
                case MappingMode::AllSame: aOut.argument = CornerArgument::First; break;
                default: return false;
                }
                if (aVertexOnly && aOut.argument != CornerArgument::ControlPoint && aOut.argument != CornerArgument::Corner)
                    return false;
                constexpr size_t LIMIT = size_t{1} << 31;
                if (aElement->GetReferenceMode() != ReferenceMode::Direct)
                {
                    aOut.indices = aElement->GetIndexArray().data();
                    aOut.indexCount = static_cast<uint32_t>(std::min(aElement->GetIndexArray().size(), LIMIT));
                }
                aOut.directCount = static_cast<uint32_t>(std::min(aDirectCount, LIMIT));
                return true;
            }

            // -1 for none; someArguments by CornerArgument, never negative.
            int Index(const int someArguments[4]) const
            {
                uint32_t index = static_cast<uint32_t>(someArguments[static_cast<size_t>(argument)]);
                if (indices)
                {
                    if (index >= indexCount)
                        return -1;
                    index = static_cast<uint32_t>(indices[index]);
                }
                return index < directCount ? static_cast<int>(index) : -1;
            }
        };

        using CornerSources = MeshScratch::CornerSources;

        constexpr size_t UV_SLOT = 0, NORMAL_SLOT = 4, TANGENT_SLOT = 5, BINORMAL_SLOT = 6, COLOR_SLOT = 7;

        // Layer values as the vertex stores them, narrowed once per value rather than once per corner.
        using Floats2 = std::array<float, 2>;
        using Floats3 = std::array<float, 3>;
        using Floats4 = std::array<float, 4>;

        // A narrowed copy of one direct array. Every value is written by the narrowing, so the storage
        // is not zero-filled first.
        template <class T>
        class NarrowedValues
        {
        public:
            void Allocate(size_t aCount)
            {
                myValues = std::make_unique_for_overwrite<T[]>(aCount);
                myCount = aCount;
            }
            void Release()
            {
                myValues.reset();
                myCount = 0;
            }
            size_t size() const { return myCount; }
            T& operator[](size_t aIndex) { return myValues[aIndex]; }
            const T& operator[](size_t aIndex) const { return myValues[aIndex]; }

        private:
            std::unique_ptr<T[]> myValues;
            size_t myCount = 0;
        };

        Floats4 NarrowPoint(const Vector4& aValue)
        {
            return {static_cast<float>(aValue.x), static_cast<float>(aValue.y), static_cast<float>(aValue.z), static_cast<float>(aValue.w)};
        }

        Floats3 NarrowDirection(const Vector4& aValue)
        {
            return {static_cast<float>(aValue.x), static_cast<float>(aValue.y), static_cast<float>(aValue.z)};
        }

        // V flipped, in double as the file gives it, then narrowed.
        Floats2 NarrowUv(const Vector2& aValue)
        {
            return {static_cast<float>(aValue.x), static_cast<float>(1.0 - aValue.y)};
        }

        Floats4 NarrowColor(const Color& aColor)
        {
            return {static_cast<float>(aColor.r), static_cast<float>(aColor.g), static_cast<float>(aColor.b), static_cast<float>(aColor.a)};
        }

        // A direct array and the narrowed copy it is to be narrowed into.
        template <class Source, class T>
        struct Narrowing
        {
            const std::vector<Source>* source = nullptr;
            NarrowedValues<T>* out = nullptr;
            T (*narrow)(const Source&) = nullptr;

            void Allocate(const std::vector<Source>& someSource, NarrowedValues<T>& aOut, T (*aNarrow)(const Source&))
            {
                source = &someSource;
                out = &aOut;
                narrow = aNarrow;
                aOut.Allocate(someSource.size());
            }
            void Run(size_t aBegin, size_t aEnd) const
            {
                if (!source)
                    return;
                const size_t end = std::min(aEnd, source->size());
                for (size_t i = aBegin; i < end; ++i)
                    (*out)[i] = narrow((*source)[i]);
            }
        };

        void StoreDirection(const NarrowedValues<Floats3>& someValues, int aIndex, float aOut[3])
        {
            if (aIndex >= 0)
                std::memcpy(aOut, someValues[static_cast<size_t>(aIndex)].data(), sizeof(Floats3));
        }

        // A mesh's layers as its corners read them, and the vertex a corner makes. Corners of one control
        // point with equal sources make equal vertices. The values are the reader's own narrowed copies, so
        // the mesh's may be freed once it is made; the index arrays stay the mesh's.
        class CornerReader
        {
        public:
            CornerReader(const Mesh& aMesh, const InfluenceTable& someInfluences) : myInfluences(someInfluences)
            {
                // The arrays are narrowed side by side, range by range, in one pass over the pool.
                Narrowing<Vector4, Floats4> points;
                Narrowing<Vector2, Floats2> uvs[4];
                Narrowing<Vector4, Floats3> directions[3];
                Narrowing<Color, Floats4> colors[4];
                points.Allocate(aMesh.GetControlPoints(), myPoints, NarrowPoint);
                myUvSetCount = std::min(aMesh.GetElementUVCount(), 4);
                myColorSetCount = std::min(aMesh.GetElementVertexColorCount(), 4);
                for (int set = 0; set < myUvSetCount; ++set)
                {
                    const LayerElementUV* uvLayer = aMesh.GetElementUV(set);
                    if (AddLayer(UV_SLOT + static_cast<size_t>(set), uvLayer, uvLayer->GetDirectArray().size(), false))
                        uvs[set].Allocate(uvLayer->GetDirectArray(), myUvs[set], NarrowUv);
                }
                myHasNormals = AddDirections(NORMAL_SLOT, aMesh.GetElementNormal(0), directions[0], myNormals);
                myHasTangents = AddDirections(TANGENT_SLOT, aMesh.GetElementTangent(0), directions[1], myTangents);
                myHasBinormals = AddDirections(BINORMAL_SLOT, aMesh.GetElementBinormal(0), directions[2], myBinormals);
                for (int set = 0; set < myColorSetCount; ++set)
                    if (const LayerElementVertexColor* colorLayer = aMesh.GetElementVertexColor(set))
                    {
                        if (AddLayer(COLOR_SLOT + static_cast<size_t>(set), colorLayer, colorLayer->GetDirectArray().size(), true))
                            colors[set].Allocate(colorLayer->GetDirectArray(), myColors[set], NarrowColor);
                    }

                size_t longest = myPoints.size();
                for (int set = 0; set < 4; ++set)
                    longest = std::max({longest, myUvs[set].size(), myColors[set].size()});
                longest = std::max({longest, myNormals.size(), myTangents.size(), myBinormals.size()});
                constexpr size_t VALUES_PER_RANGE = 4096;
                Vela::Fbx::ParallelFor(longest, VALUES_PER_RANGE, [&](size_t aBegin, size_t aEnd) {
                    points.Run(aBegin, aEnd);
                    for (int set = 0; set < 4; ++set)
                    {
                        uvs[set].Run(aBegin, aEnd);
                        colors[set].Run(aBegin, aEnd);
                    }
                    for (const auto& direction : directions)
                        direction.Run(aBegin, aEnd);
                });
            }

            size_t LayerCount() const { return myLayerCount; }

            // Once the last vertex is made: no value is read after this.
            void ReleaseValues()
            {
                myPoints.Release();
                for (int set = 0; set < 4; ++set)
                {
                    myUvs[set].Release();
                    myColors[set].Release();
                }
                myNormals.Release();
                myTangents.Release();
                myBinormals.Release();
            }

            // The hashed values (VertexDeduplicator order) BuildVertex never sets: zero in every vertex it makes.
            uint64_t ZeroValues() const
            {
                constexpr size_t COLORS = 3, UVS = COLORS + 16, NORMAL = UVS + 8, TANGENT = NORMAL + 3, BINORMAL = TANGENT + 3,
                                 BONES = BINORMAL + 3;
                auto range = [](size_t aFirst, size_t aCount) { return ((uint64_t{1} << aCount) - 1) << aFirst; };
                uint64_t zero = range(COLORS + 4 * static_cast<size_t>(myColorSetCount), 4 * (4 - static_cast<size_t>(myColorSetCount))) |
                                range(UVS + 2 * static_cast<size_t>(myUvSetCount), 2 * (4 - static_cast<size_t>(myUvSetCount)));
                if (!myHasNormals)
                    zero |= range(NORMAL, 3);
                if (!myHasTangents)
                    zero |= range(TANGENT, 3);
                if (!myHasBinormals)
                    zero |= range(BINORMAL, 3);
                if (myInfluences.empty())
                    zero |= range(BONES, 8);
                return zero;
            }

            // The mapping layers' indices in their order (the rest of aOut is not read).
            void Sources(int aControlPoint, int aCorner, int aPolygon, CornerSources& aOut) const
            {
                const int arguments[4] = {aControlPoint, aCorner, aPolygon, 0};
                for (size_t i = 0; i < myLayerCount; ++i)
                    aOut[i] = myLayers[i].Index(arguments);
            }
            // The same for a mesh of LAYERS mapping layers, unrolled; BY_CORNER when they are all IndexedByCorner.
            template <size_t LAYERS, bool BY_CORNER>
            void Sources(int aControlPoint, int aCorner, int aPolygon, CornerSources& aOut) const
            {
                const int arguments[4] = {aControlPoint, aCorner, aPolygon, 0};
#pragma GCC unroll 11
                for (size_t i = 0; i < LAYERS; ++i)
                {
                    if constexpr (BY_CORNER)
                    {
                        const uint32_t index = static_cast<uint32_t>(myLayers[i].indices[aCorner]);
                        aOut[i] = index < myLayers[i].directCount ? static_cast<int>(index) : -1;
                    }
                    else
                        aOut[i] = myLayers[i].Index(arguments);
                }
            }

            // Whether every mapping layer is read by corner through an index array covering all aCornerCount
            // corners (the usual layout), so a corner's index needs no more than one look-up.
            bool IndexedByCorner(size_t aCornerCount) const
            {
                for (size_t i = 0; i < myLayerCount; ++i)
                    if (myLayers[i].argument != CornerArgument::Corner || !myLayers[i].indices || myLayers[i].indexCount < aCornerCount)
                        return false;
                return true;
            }

            void BuildVertex(int aControlPoint, const CornerSources& someSources, Vertex& aOut) const
            {
                std::memcpy(aOut.position, myPoints[static_cast<size_t>(aControlPoint)].data(), sizeof(Floats4));
                for (int set = 0; set < myUvSetCount; ++set)
                    if (const int index = At(someSources, UV_SLOT + static_cast<size_t>(set)); index >= 0)
                    {
                        std::memcpy(aOut.uvs[set], myUvs[set][static_cast<size_t>(index)].data(), sizeof(Floats2));
                    }
                if (myHasNormals)
                    StoreDirection(myNormals, At(someSources, NORMAL_SLOT), aOut.normal);
                if (myHasTangents)
                    StoreDirection(myTangents, At(someSources, TANGENT_SLOT), aOut.tangent);
                if (myHasBinormals)
                    StoreDirection(myBinormals, At(someSources, BINORMAL_SLOT), aOut.binormal);
                for (int set = 0; set < myColorSetCount; ++set)
                {
                    const int index = At(someSources, COLOR_SLOT + static_cast<size_t>(set));
                    std::memcpy(aOut.colors[set], (index >= 0 ? myColors[set][static_cast<size_t>(index)] : myNoColor).data(), sizeof(Floats4));
                }
                // Weights as stored; no renormalisation.
                if (static_cast<size_t>(aControlPoint) < myInfluences.size())
                {
                    const Influences& slots = myInfluences[static_cast<size_t>(aControlPoint)];
                    for (int slot = 0; slot < slots.count; ++slot)
                    {
                        aOut.boneIndices[slot] = slots.boneIndices[slot];
                        aOut.boneWeights[slot] = slots.weights[slot];
                    }
                }
            }

        private:
            // True when the layer maps anything (only then are its values read).
            bool AddLayer(size_t aSlot, const LayerElement* aElement, size_t aDirectCount, bool aVertexOnly)
            {
                if (!CornerLayer::Resolve(aElement, aDirectCount, aVertexOnly, myLayers[myLayerCount]))
                    return false;
                myPositions[aSlot] = static_cast<int>(myLayerCount++);
                return true;
            }

            // Where a value slot's index is among a corner's sources.
            int At(const CornerSources& someSources, size_t aSlot) const { return myPositions[aSlot] < 0 ? -1 : someSources[static_cast<size_t>(myPositions[aSlot])]; }

            bool AddDirections(size_t aSlot, const LayerElementOf<Vector4>* aElement, Narrowing<Vector4, Floats3>& aNarrowing,
                               NarrowedValues<Floats3>& someOut)
            {
                if (!aElement)
                    return false;
                if (AddLayer(aSlot, aElement, aElement->GetDirectArray().size(), true))
                    aNarrowing.Allocate(aElement->GetDirectArray(), someOut, NarrowDirection);
                return true;
            }

            NarrowedValues<Floats4> myPoints;
            const InfluenceTable& myInfluences;
            int myUvSetCount = 0;
            int myColorSetCount = 0;
            NarrowedValues<Floats2> myUvs[4];
            NarrowedValues<Floats4> myColors[4];
            const Floats4 myNoColor = NarrowColor(Color());  // a corner the colour set does not map
            NarrowedValues<Floats3> myNormals;
            NarrowedValues<Floats3> myTangents;
            NarrowedValues<Floats3> myBinormals;
            bool myHasNormals = false;
            bool myHasTangents = false;
            bool myHasBinormals = false;
            // Only the layers that map anything; by value slot, the layer's position among them (or -1).
            CornerLayer myLayers[MeshScratch::LAYER_SLOTS];
            size_t myLayerCount = 0;
            int myPositions[MeshScratch::LAYER_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        };

        struct RunningBox
        {
            float minimum[3] = {};
            float maximum[3] = {};

            void Widen(const float aPosition[4])
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    minimum[axis] = std::min(minimum[axis], aPosition[axis]);
                    maximum[axis] = std::max(maximum[axis], aPosition[axis]);
                }
            }

            // Both boxes hold the origin, so the result is the box of both position sets, whatever the order.
            void Widen(const RunningBox& aOther)
            {
                Widen(aOther.minimum);
                Widen(aOther.maximum);
            }

            BoundingBox ToBounds() const
            {
                BoundingBox bounds;
                for (int axis = 0; axis < 3; ++axis)
                {
                    bounds.halfExtents[axis] = (maximum[axis] - minimum[axis]) * 0.5f;
                    bounds.centre[axis] = (maximum[axis] + minimum[axis]) * 0.5f;
                }
                bounds.largestHalfExtent = std::max(bounds.halfExtents[0], std::max(bounds.halfExtents[1], bounds.halfExtents[2]));
                return bounds;
            }
        };

        // A part's corners, in order: each becomes a vertex, all kept.
        void ExtractAllCorners(const CornerReader& aReader, const std::vector<int>& someCorners, size_t aPolygon, size_t aFirstCorner,
                               RunningBox& aBox, ImportedMesh& aPart, size_t aControlPointCount)
        {
            for (size_t k = 0; k < 3; ++k)
            {
                const int corner = static_cast<int>(aFirstCorner + k);
                // Corners naming no control point of the mesh are left out.
                const int controlPoint = someCorners[static_cast<size_t>(corner)];
                if (controlPoint < 0 || static_cast<size_t>(controlPoint) >= aControlPointCount)
                    continue;
                CornerSources sources;
                aReader.Sources(controlPoint, corner, static_cast<int>(aPolygon), sources);
                Vertex& vertex = aPart.vertices.emplace_back();
                aReader.BuildVertex(controlPoint, sources, vertex);
                aBox.Widen(vertex.position);
                aPart.indices.push_back(static_cast<uint32_t>(aPart.vertices.size() - 1));
            }
        }

        // A part's polygons in mesh order: every polygon of the mesh, or those listed.
        struct PartPolygons
        {
            const uint32_t* listed = nullptr;  // null: all count polygons
            size_t count = 0;
            size_t operator[](size_t aIndex) const { return listed ? listed[aIndex] : aIndex; }
        };

        // Corners repeating their control point's latest sources (in this part) repeat its vertex; the others
        // are candidates, whose vertices are hashed. someIndices gets each corner's candidate.
        // Flattened, so that the appends are inlined in the loop.
        template <size_t LAYERS, bool BY_CORNER, class HasTriangle>
        [[gnu::flatten]] void FindCandidates(const CornerReader& aReader, const std::vector<int>& someCorners, const std::vector<int>& somePolygonStarts,
                            size_t aControlPointCount, const PartPolygons& aPolygons, const HasTriangle& aHasTriangle, MeshScratch& aScratch,
                            std::vector<uint32_t>& someIndices)
        {
            const uint32_t stamp = aScratch.partStamp;
            constexpr size_t STRIDE = MeshScratch::LATEST_SOURCES + LAYERS;
            constexpr size_t RECORD = 1 + LAYERS;
            std::vector<int>& candidates = aScratch.candidates;
            for (size_t i = 0; i < aPolygons.count; ++i)
            {
                const size_t p = aPolygons[i];
                if (!aHasTriangle(p))
                    continue;
                const int firstCorner = somePolygonStarts[p];
                for (int k = 0; k < 3; ++k)
                {
                    const int corner = firstCorner + k;
                    // Corners naming no control point of the mesh are left out.
                    const int controlPoint = someCorners[static_cast<size_t>(corner)];
                    if (controlPoint < 0 || static_cast<size_t>(controlPoint) >= aControlPointCount)
                        continue;
                    CornerSources sources;
                    aReader.Sources<LAYERS, BY_CORNER>(controlPoint, corner, static_cast<int>(p), sources);
                    uint32_t* latest = aScratch.latestCorners.data() + static_cast<size_t>(controlPoint) * STRIDE;
                    bool same = latest[MeshScratch::LATEST_STAMP] == stamp;
#pragma GCC unroll 11
                    for (size_t i = 0; i < LAYERS; ++i)
                        same &= latest[MeshScratch::LATEST_SOURCES + i] == static_cast<uint32_t>(sources[i]);
                    if (same)
                    {
                        someIndices.push_back(latest[MeshScratch::LATEST_CANDIDATE]);
                        continue;
                    }
                    const uint32_t candidate = static_cast<uint32_t>(candidates.size() / RECORD);
                    // Appended whole: one growth check, not one a value.
                    int record[RECORD];
                    record[0] = controlPoint;
#pragma GCC unroll 11
                    for (size_t i = 0; i < LAYERS; ++i)
                        record[1 + i] = sources[i];
                    candidates.insert(candidates.end(), record, record + RECORD);
                    latest[MeshScratch::LATEST_STAMP] = stamp;
                    latest[MeshScratch::LATEST_CANDIDATE] = candidate;
#pragma GCC unroll 11
                    for (size_t i = 0; i < LAYERS; ++i)
                        latest[MeshScratch::LATEST_SOURCES + i] = static_cast<uint32_t>(sources[i]);
                    someIndices.push_back(candidate);
                }
            }
        }

        // A candidate's sources as CornerReader::BuildVertex takes them.
        template <size_t LAYERS>
        void CandidateSources(const int* aCandidate, CornerSources& aOut)
        {
#pragma GCC unroll 11
            for (size_t i = 0; i < LAYERS; ++i)
                aOut[i] = aCandidate[1 + i];
        }

        // The hashes of the part's candidate vertices, independent of one another, and the box of their positions;
        // aAddInOrder(begin, end) is called for consecutive ranges of them, in order, once they are hashed.
        // With someKept (reserved, empty) the vertices are made there, one per candidate, rather than made again
        // later. On one thread they are appended as they are made, so the array is written once, not zero-filled first.
        template <size_t LAYERS, class AddInOrder>
        void HashCandidates(const CornerReader& aReader, MeshScratch& aScratch, std::vector<Vertex>* someKept, RunningBox& aBox,
                            const AddInOrder& aAddInOrder)
        {
            constexpr size_t RECORD = 1 + LAYERS;
            const size_t count = aScratch.candidates.size() / RECORD;
            aScratch.candidateHashes.resize(count);
            const uint64_t zeroValues = aReader.ZeroValues();
            constexpr size_t BATCH = 16;
            // Fewer candidates than a range hash faster here than the pool wakes.
            constexpr size_t CANDIDATES_PER_RANGE = 4096;
            const size_t threads = Vela::Fbx::ParallelThreadCount();
            const bool inOrder = count <= CANDIDATES_PER_RANGE || threads == 1;
            auto hashRange = [&](size_t aBegin, size_t aEnd, RunningBox& aRangeBox) {
                Vertex batch[BATCH];
                for (size_t first = aBegin; first < aEnd; first += BATCH)
                {
                    const size_t batchSize = std::min(BATCH, aEnd - first);
                    if (someKept && inOrder)
                        someKept->resize(first + batchSize);
                    Vertex* vertices = someKept ? someKept->data() + first : batch;
                    for (size_t i = 0; i < batchSize; ++i)
                    {
                        const int* candidate = aScratch.candidates.data() + (first + i) * RECORD;
                        CornerSources sources{};  // past LAYERS never read, but the compiler cannot tell
                        CandidateSources<LAYERS>(candidate, sources);
                        if (!someKept)
                            new (&vertices[i]) Vertex();
                        aReader.BuildVertex(candidate[0], sources, vertices[i]);
                        aRangeBox.Widen(vertices[i].position);
                    }
                    VertexDeduplicator::HashVertices(vertices, batchSize, aScratch.candidateHashes.data() + first, zeroValues);
                }
            };
            if (inOrder)
            {
                hashRange(0, count, aBox);
                aAddInOrder(0, count);
                return;
            }
            // Kept vertices are made in place, each range's on the thread that hashes them. Item 0 adds the hashed
            // ranges in order while items 1 on hash them; rather than wait for a range nobody has begun, it hashes it.
            if (someKept)
                someKept->resize(count);
            const size_t rangeCount = std::min(threads * 4 - 1, (count + CANDIDATES_PER_RANGE - 1) / CANDIDATES_PER_RANGE);
            const size_t rangeSize = (count + rangeCount - 1) / rangeCount;
            auto rangeBegin = [&](size_t aRange) { return std::min(aRange * rangeSize, count); };
            std::vector<RunningBox> boxes(rangeCount);
            enum : uint8_t { FREE, TAKEN, HASHED };
            std::vector<std::atomic<uint8_t>> states(rangeCount);
            auto hashIfFree = [&](size_t aRange) {
                uint8_t expected = FREE;
                if (!states[aRange].compare_exchange_strong(expected, TAKEN, std::memory_order_relaxed))
                    return false;
                hashRange(rangeBegin(aRange), rangeBegin(aRange + 1), boxes[aRange]);
                states[aRange].store(HASHED, std::memory_order_release);
                return true;
            };
            auto addAll = [&] {
                size_t firstFree = 0;
                for (size_t range = 0; range < rangeCount; ++range)
                {
                    while (states[range].load(std::memory_order_acquire) != HASHED)
                    {
                        while (firstFree < rangeCount && !hashIfFree(firstFree))
                            ++firstFree;
                        if (firstFree == rangeCount)
                            std::this_thread::yield();
                    }
                    aAddInOrder(rangeBegin(range), rangeBegin(range + 1));
                }
            };
            Vela::Fbx::ParallelFor(rangeCount + 1, 1, [&](size_t aBegin, size_t aEnd) {
                for (size_t item = aBegin; item < aEnd; ++item)
                {
                    if (item == 0)
                        addAll();
                    else
                        hashIfFree(item - 1);
                }
            });
            for (const RunningBox& box : boxes)
                aBox.Widen(box);
        }

        // Each kept candidate's vertex, made into someVertices (sized to them, zero-filled).
        void BuildKeptVertices(const CornerReader& aReader, const MeshScratch& aScratch, std::vector<Vertex>& someVertices)
        {
            const size_t candidateStride = 1 + aReader.LayerCount();
            constexpr size_t VERTICES_PER_RANGE = 4096;
            Vela::Fbx::ParallelFor(someVertices.size(), VERTICES_PER_RANGE, [&](size_t aBegin, size_t aEnd) {
                for (size_t v = aBegin; v < aEnd; ++v)
                {
                    const int* candidate = aScratch.candidates.data() + aScratch.keptCandidates[v] * candidateStride;
                    CornerSources sources;
                    std::copy(candidate + 1, candidate + candidateStride, sources.begin());
                    aReader.BuildVertex(candidate[0], sources, someVertices[v]);
                }
            });
        }

        // A part's corners, de-duplicated: each takes the index of the first vertex with its VertexHash.
        // aReleasable: the mesh, when nothing reads its corners or the reader's values after this part.
        template <class HasTriangle>
        void ExtractDeduplicated(CornerReader& aReader, const std::vector<int>& someCorners, const std::vector<int>& somePolygonStarts,
                                 size_t aControlPointCount, const PartPolygons& aPolygons, const HasTriangle& aHasTriangle, RunningBox& aBox, ImportedMesh& aPart, MeshScratch& aScratch,
                                 Vela::Fbx::Mesh* aReleasable)
        {
            // aPart.indices holds candidate numbers until the end.
            // Entries laid out for another number of layers are read as unstamped (zero), and so are
            // all once the stamps wrap around.
            const size_t stride = MeshScratch::LATEST_SOURCES + aReader.LayerCount();
            if (++aScratch.partStamp == 0 || aScratch.latestStride != stride)
            {
                std::fill(aScratch.latestCorners.begin(), aScratch.latestCorners.end(), 0u);
                aScratch.latestStride = stride;
                aScratch.partStamp = 1;
            }
            if (aScratch.latestCorners.size() < aControlPointCount * stride)
                aScratch.latestCorners.resize(aControlPointCount * stride);
            std::vector<int>& candidates = aScratch.candidates;
            candidates.clear();
            // Each candidate: its control point, then its corner's sources.
            const size_t candidateStride = 1 + aReader.LayerCount();
            const bool byCorner = aReader.IndexedByCorner(someCorners.size());
            // Most meshes have about one vertex per control point; candidates far beyond that are mostly
            // repeats, not worth keeping whole.
            bool keepVertices = false;
            auto findAndHashCandidates = [&](auto aLayers) {
                constexpr size_t LAYERS = decltype(aLayers)::value;
                if (byCorner)
                    FindCandidates<LAYERS, true>(aReader, someCorners, somePolygonStarts, aControlPointCount, aPolygons, aHasTriangle, aScratch,
                                                    aPart.indices);
                else
                    FindCandidates<LAYERS, false>(aReader, someCorners, somePolygonStarts, aControlPointCount, aPolygons, aHasTriangle, aScratch,
                                                    aPart.indices);
                aScratch.ReleaseLargeLatestCorners();
                // The candidates carry their sources: the corners and index arrays are done with before
                // the vertices take their room. (The reader's index arrays are not read after this.)
                if (aReleasable)
                    aReleasable->ReleaseCorners();
                const size_t candidateCount = candidates.size() / (1 + LAYERS);
                keepVertices = candidateCount <= 2 * aControlPointCount;
                if (keepVertices)
                {
                    aPart.vertices.reserve(candidateCount);
                    aScratch.HandBackFreePages(candidateCount * sizeof(Vertex));
                }
                // Each candidate takes the index of the first with its hash, in corner order.
                aScratch.deduplicator.Reset(std::min(candidateCount, aControlPointCount));
                aScratch.candidateIndices.resize(candidateCount);
                aScratch.keptCandidates.clear();
                HashCandidates<LAYERS>(aReader, aScratch, keepVertices ? &aPart.vertices : nullptr, aBox, [&](size_t aBegin, size_t aEnd) {
                    aScratch.deduplicator.AddAll(aScratch.candidateHashes.data(), aBegin, aEnd, aScratch.candidateIndices.data(),
                                                 aScratch.keptCandidates);
                });
            };
            switch (aReader.LayerCount())
            {
            case 0: findAndHashCandidates(std::integral_constant<size_t, 0>()); break;
            case 1: findAndHashCandidates(std::integral_constant<size_t, 1>()); break;
            case 2: findAndHashCandidates(std::integral_constant<size_t, 2>()); break;
            case 3: findAndHashCandidates(std::integral_constant<size_t, 3>()); break;
            case 4: findAndHashCandidates(std::integral_constant<size_t, 4>()); break;
            case 5: findAndHashCandidates(std::integral_constant<size_t, 5>()); break;
            case 6: findAndHashCandidates(std::integral_constant<size_t, 6>()); break;
            case 7: findAndHashCandidates(std::integral_constant<size_t, 7>()); break;
            case 8: findAndHashCandidates(std::integral_constant<size_t, 8>()); break;
            case 9: findAndHashCandidates(std::integral_constant<size_t, 9>()); break;
            case 10: findAndHashCandidates(std::integral_constant<size_t, 10>()); break;
            default: findAndHashCandidates(std::integral_constant<size_t, 11>()); break;
            }

            const size_t candidateCount = candidates.size() / candidateStride;
            // Every vertex is made when they are kept: the reader's values are done with.
            if (keepVertices && aReleasable)
                aReader.ReleaseValues();
            const size_t keptCount = aScratch.keptCandidates.size();
            if (keepVertices)
            {
                // Kept candidates are in increasing order, so each moves down (or stays).
                if (keptCount != candidateCount)
                {
                    for (size_t v = 0; v < keptCount; ++v)
                        if (aScratch.keptCandidates[v] != v)
                            aPart.vertices[v] = aPart.vertices[aScratch.keptCandidates[v]];
                    aPart.vertices.resize(keptCount);
                    if (keptCount * 2 < candidateCount)
                        aPart.vertices.shrink_to_fit();
                }
            }
            else
            {
                aPart.vertices.reserve(keptCount);
                aScratch.HandBackFreePages(keptCount * sizeof(Vertex));
                aPart.vertices.resize(keptCount);
                BuildKeptVertices(aReader, aScratch, aPart.vertices);
            }
            // When every candidate is kept, each is its own vertex, numbered as it came.
            if (aScratch.keptCandidates.size() != candidateCount)
                for (uint32_t& index : aPart.indices)
                    index = aScratch.candidateIndices[index];
        }
    }

    bool ExtractMesh(const Scene* aScene, Node* aNode, Skeleton& aSkeleton, std::vector<ImportedMesh>& someOut,
                     bool aDeduplicate, MeshScratch& aScratch, bool aLastUse)
    {
        Mesh* mesh = aNode->GetMesh();
        if (!mesh)
            return true;
        const int materialCount = aNode->GetMaterialCount();
        someOut.reserve(someOut.size() + static_cast<size_t>(std::max(materialCount, 1)));

        InfluenceTable influences;
        if (!aSkeleton.bones.empty())
        {
            influences.resize(static_cast<size_t>(mesh->GetControlPointsCount()));
            GatherInfluences(aNode, mesh, aSkeleton, influences);
        }

        const size_t controlPointCount = mesh->GetControlPoints().size();
        CornerReader reader(*mesh, influences);
        // The reader has its own copies of the values: the mesh's, twice their size, need not be
        // held while the vertices are made.
        if (aLastUse)
            mesh->ReleaseValues();
        const size_t polygonCount = static_cast<size_t>(mesh->GetPolygonCount());
        const std::vector<int>& cornerControlPoints = mesh->GetPolygonVertices();
        const std::vector<int>& polygonStarts = mesh->GetPolygonStarts();
        auto polygonEnd = [&](size_t aPolygon) {
            return aPolygon + 1 < polygonCount ? static_cast<size_t>(polygonStarts[aPolygon + 1]) : cornerControlPoints.size();
        };

        // Shared by all parts of the node, so every part's box spans the whole node.
        RunningBox box;

        // Each polygon's material, looked up once, and the polygons sorted out by it in one pass, so that a part
        // reads only its own share of them. With one material every polygon reads as it (unmapped and
        // out-of-range slots read as the first). Slots of one material share its polygons: each polygon is
        // listed under the first slot of its material.
        std::vector<uint32_t> polygonsBySlot;
        std::vector<size_t> slotFirst;  // where each slot's polygons begin; the last entry ends them
        std::vector<int> slotGroup;     // the first slot of each slot's material
        if (materialCount > 1)
        {
            const size_t slots = static_cast<size_t>(materialCount);
            slotGroup.resize(slots);
            for (size_t m = 0; m < slots; ++m)
            {
                slotGroup[m] = static_cast<int>(m);
                for (size_t earlier = 0; earlier < m; ++earlier)
                    if (aNode->GetMaterial(static_cast<int>(earlier)) == aNode->GetMaterial(static_cast<int>(m)))
                    {
                        slotGroup[m] = static_cast<int>(earlier);
                        break;
                    }
            }
            std::vector<int> polygonGroups(polygonCount);
            slotFirst.assign(slots + 1, 0);
            for (size_t p = 0; p < polygonCount; ++p)
            {
                polygonGroups[p] = slotGroup[static_cast<size_t>(PolygonMaterialSlot(aNode, mesh, static_cast<int>(p)))];
                ++slotFirst[static_cast<size_t>(polygonGroups[p]) + 1];
            }
            for (size_t m = 0; m < slots; ++m)
                slotFirst[m + 1] += slotFirst[m];
            polygonsBySlot.resize(polygonCount);
            std::vector<size_t> next(slotFirst.begin(), slotFirst.end() - 1);
            for (size_t p = 0; p < polygonCount; ++p)
                polygonsBySlot[next[static_cast<size_t>(polygonGroups[p])]++] = static_cast<uint32_t>(p);
        }
        auto hasTriangle = [&](size_t aPolygon) { return static_cast<int64_t>(polygonEnd(aPolygon)) - polygonStarts[aPolygon] >= 3; };

        const int partCount = std::max(materialCount, 1);
        for (int m = 0; m < partCount; ++m)
        {
            ImportedMesh part;
            part.name = aNode->GetName();
            const Vela::Fbx::Material* partMaterial = materialCount > 0 ? aNode->GetMaterial(m) : nullptr;
            const int sceneIndex = partMaterial ? aScene->GetMaterialIndex(partMaterial) : -1;
            part.materialIndex = sceneIndex < 0 ? 0 : static_cast<uint64_t>(sceneIndex);
            PartPolygons polygons{nullptr, polygonCount};
            if (materialCount > 1)
            {
                const size_t group = static_cast<size_t>(slotGroup[static_cast<size_t>(m)]);
                polygons = {polygonsBySlot.data() + slotFirst[group], slotFirst[group + 1] - slotFirst[group]};
            }
            const size_t partPolygons = polygons.count;
            part.indices.reserve(partPolygons * 3);

            if (!aDeduplicate)
            {
                part.vertices.reserve(partPolygons * 3);
                for (size_t i = 0; i < polygons.count; ++i)
                    if (const size_t p = polygons[i]; hasTriangle(p))
                        ExtractAllCorners(reader, cornerControlPoints, p, static_cast<size_t>(polygonStarts[p]), box, part, controlPointCount);
            }
            else
                ExtractDeduplicated(reader, cornerControlPoints, polygonStarts, controlPointCount, polygons, hasTriangle, box, part, aScratch,
                                    aLastUse && m + 1 == partCount ? mesh : nullptr);

            if (part.vertices.empty())
                continue;
            part.bounds = box.ToBounds();
            part.box = MakeMinMaxBox(part.bounds.centre, part.bounds.halfExtents);
            someOut.push_back(std::move(part));
        }
        return true;
    }
}
