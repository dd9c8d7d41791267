// Moving a mesh's per-corner and per-polygon layer data along with re-ordered corners and polygons.
#include "Platform/fbx/FbxScene.h"

#include <algorithm>

namespace Vela::Fbx
{
    namespace
    {
        // The new corners or polygons a layer element follows; null for data mapped by control
        // point or all-same (which stays as it is), or by polygon when polygons keep their order.
        const std::vector<int>* SourcesFor(const LayerElement& aElement, const std::vector<int>& someCornerSources,
                                           const std::vector<int>* somePolygonSources)
        {
            // Data mapped by polygon vertex follows the corner sources, and data mapped by polygon
            // follows the polygon sources, which may be null. Every other mode (control point,
            // all-same, ByEdge, None) returns null, and the caller leaves that layer as it is.
            if (aElement.GetMappingMode() == MappingMode::ByPolygonVertex)
                return &someCornerSources;
            if (aElement.GetMappingMode() == MappingMode::ByPolygon)
                return somePolygonSources;
            return nullptr;
        }

        // Builds one entry per new corner or polygon: entry i is the old index entry at
        // someSources[i]. For example, indices {4, 7, 9} with sources {2, 1, 0, 5} give {9, 7, 4,
        // -1}.
        std::vector<int> GatherIndices(const std::vector<int>& someIndices, const std::vector<int>& someSources)
        {
            std::vector<int> made(someSources.size());
            const int* indices = someIndices.data();
            const size_t indexCount = someIndices.size();
            const int* sources = someSources.data();
            int* out = made.data();
            for (size_t i = 0; i < made.size(); ++i)
            {
                const int source = sources[i];
                // A negative source, or one past the old index array, becomes -1, which
                // GetDirectIndex later reads as unmapped.
                out[i] = source >= 0 && static_cast<size_t>(source) < indexCount ? indices[source] : -1;
            }
            return made;
        }

        // Direct data becomes indexed (-1 for the gaps): indices into the values as they stand are much
        // smaller than moved copies of them.
        template <class T>
        void Remap(const std::vector<T>& someValues, std::vector<int>& someIndices, ReferenceMode& aMode, const std::vector<int>& someSources)
        {
            // Indexed data (Index or IndexToDirect) moves only its index array. The direct values
            // stay where they are, since the moved indices still point into them.
            if (aMode != ReferenceMode::Direct)
            {
                someIndices = GatherIndices(someIndices, someSources);
                return;
            }
            // Direct data switches to IndexToDirect and its values never move: new entry i is
            // simply the old value position. For example, 3 values with sources {2, 1, 0, 3} give
            // indices {2, 1, 0, -1}, so the last corner reads as unmapped.
            aMode = ReferenceMode::IndexToDirect;
            std::vector<int> made(someSources.size());
            const size_t valueCount = someValues.size();
            const int* sources = someSources.data();
            int* out = made.data();
            for (size_t i = 0; i < made.size(); ++i)
            {
                const int source = sources[i];
                out[i] = source >= 0 && static_cast<size_t>(source) < valueCount ? source : -1;
            }
            someIndices = std::move(made);
        }
    }

    // Moves only layer data. myPolygonVertices and myPolygonStarts are left as they are, so the
    // caller rebuilds them itself, as ReverseCornerOrder does with the corners just before calling
    // this.
    void Mesh::RemapCornerData(const std::vector<int>& someCornerSources, const std::vector<int>* somePolygonSources)
    {
        auto remapAll = [&](auto& someElements) {
            for (auto& element : someElements)
                if (const std::vector<int>* sources = SourcesFor(*element, someCornerSources, somePolygonSources))
                    Remap(element->myValues, element->myIndices, element->myReferenceMode, *sources);
        };
        remapAll(myNormals);
        remapAll(myTangents);
        remapAll(myBinormals);
        remapAll(myUVs);
        remapAll(myColors);
        // Material indices live in the index array only.
        for (auto& element : myMaterials)
            if (const std::vector<int>* sources = SourcesFor(*element, someCornerSources, somePolygonSources))
                element->myIndices = GatherIndices(element->myIndices, *sources);
    }

    // Checks every layer before collecting anything, so on false aOut gets nothing. The pointers
    // point into the mesh's own vectors and stay usable only while none of them is resized or
    // replaced.
    bool Mesh::GetCornerArrays(CornerArrays& aOut)
    {
        const size_t cornerCount = myPolygonVertices.size();
        auto exactlyPerCorner = [&](const auto& someElements) {
            for (const auto& element : someElements)
            {
                if (element->GetMappingMode() != MappingMode::ByPolygonVertex)
                    continue;
                // Direct data is measured by its values. Indexed data is measured by its index
                // array, because its values can be any length.
                const size_t entries = element->myReferenceMode == ReferenceMode::Direct ? element->myValues.size() : element->myIndices.size();
                if (entries != cornerCount)
                    return false;
            }
            return true;
        };
        bool perCorner = exactlyPerCorner(myNormals) && exactlyPerCorner(myTangents) && exactlyPerCorner(myBinormals) &&
                         exactlyPerCorner(myUVs) && exactlyPerCorner(myColors);
        // Material layers hold only an index array, so only its length is checked.
        for (const auto& element : myMaterials)
            perCorner = perCorner && (element->GetMappingMode() != MappingMode::ByPolygonVertex || element->myIndices.size() == cornerCount);
        if (!perCorner)
            return false;

        // The control point of every corner is the first int array, so it is reordered together
        // with the layers.
        aOut.ints.push_back(myPolygonVertices.data());
        auto collect = [&](auto& someElements, auto& someValueArrays) {
            for (auto& element : someElements)
            {
                if (element->GetMappingMode() != MappingMode::ByPolygonVertex)
                    continue;
                if (element->myReferenceMode == ReferenceMode::Direct)
                    someValueArrays.push_back(element->myValues.data());
                else
                    aOut.ints.push_back(element->myIndices.data());
            }
        };
        collect(myNormals, aOut.vectors);
        collect(myTangents, aOut.vectors);
        collect(myBinormals, aOut.vectors);
        collect(myUVs, aOut.uvs);
        collect(myColors, aOut.colors);
        for (auto& element : myMaterials)
            if (element->GetMappingMode() == MappingMode::ByPolygonVertex)
                aOut.ints.push_back(element->myIndices.data());
        return true;
    }

    // For example, 2 triangles need 6 corners and starts {0, 3}. A mesh with no polygons and no
    // corners also passes.
    bool Mesh::IsTriangulatedInOrder() const
    {
        const size_t polygonCount = myPolygonStarts.size();
        if (myPolygonVertices.size() != polygonCount * 3)
            return false;
        for (size_t polygon = 0; polygon < polygonCount; ++polygon)
            if (myPolygonStarts[polygon] != static_cast<int>(polygon * 3))
                return false;
        return true;
    }

    // aBegin and aEnd count triangles, so corners 3 * aBegin up to 3 * aEnd are touched. The
    // arrays must come from GetCornerArrays on a mesh for which IsTriangulatedInOrder holds, or
    // the writes run past the data.
    void Mesh::CornerArrays::ReverseTriangles(size_t aBegin, size_t aEnd) const
    {
        // Reversing three corners only swaps the first and the last.
        auto swapEnds = [aBegin, aEnd](auto* someValues) {
            for (size_t corner = aBegin * 3; corner < aEnd * 3; corner += 3)
                std::swap(someValues[corner], someValues[corner + 2]);
        };
        for (int* values : ints)
            swapEnds(values);
        for (Vector4* values : vectors)
            swapEnds(values);
        for (Vector2* values : uvs)
            swapEnds(values);
        for (Color* values : colors)
            swapEnds(values);
    }

    void Mesh::ReverseCornerOrder()
    {
        // Corner k of a polygon of n corners takes corner n - 1 - k: every polygon keeps its first
        // corner number and size, so polygon starts and per-polygon data are unchanged.
        const size_t cornerCount = myPolygonVertices.size();
        const size_t polygonCount = myPolygonStarts.size();
        // A polygon ends where the next one starts, and the last one ends at cornerCount. For
        // example, starts {0, 3} with 7 corners reverse [0, 3) and [3, 7). Polygons whose bounds
        // are empty, inverted or past the corners are skipped.
        auto reverseEachPolygon = [&](auto* someCornerValues) {
            for (size_t polygon = 0; polygon < polygonCount; ++polygon)
            {
                const size_t start = static_cast<size_t>(myPolygonStarts[polygon]);
                const size_t end = polygon + 1 < polygonCount ? static_cast<size_t>(myPolygonStarts[polygon + 1]) : cornerCount;
                if (start < end && end <= cornerCount)
                    std::reverse(someCornerValues + start, someCornerValues + end);
            }
        };

        // Corner data holding exactly one entry per corner is simply reversed in place, as the general
        // remapping would reverse it; anything else (short or long arrays) goes through that remapping.
        CornerArrays arrays;
        // Fast path: every per-corner array has exactly one entry per corner, so reversing it in
        // place equals the remapping below.
        if (GetCornerArrays(arrays))
        {
            for (int* values : arrays.ints)
                reverseEachPolygon(values);
            for (Vector4* values : arrays.vectors)
                reverseEachPolygon(values);
            for (Vector2* values : arrays.uvs)
                reverseEachPolygon(values);
            for (Color* values : arrays.colors)
                reverseEachPolygon(values);
            return;
        }

        // Reversing an identity list per polygon gives, for each new corner, the old corner it
        // came from. A triangle then a quad give {2, 1, 0, 6, 5, 4, 3}.
        std::vector<int> sources(cornerCount);
        for (size_t corner = 0; corner < sources.size(); ++corner)
            sources[corner] = static_cast<int>(corner);
        reverseEachPolygon(sources.data());
        // The corners' control points are rebuilt from those sources before the layers follow
        // them.
        std::vector<int> corners(cornerCount);
        for (size_t corner = 0; corner < corners.size(); ++corner)
            corners[corner] = myPolygonVertices[static_cast<size_t>(sources[corner])];
        myPolygonVertices = std::move(corners);
        // No polygon sources are passed, since polygons keep their order and per-polygon data
        // stays in place.
        RemapCornerData(sources, nullptr);
    }
}
