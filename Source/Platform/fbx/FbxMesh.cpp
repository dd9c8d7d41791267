/*
 * Gives bounds-checked access to a polygon mesh held as one flat list of corner control-point
 * indices (myPolygonVertices) cut into polygons by start offsets (myPolygonStarts), plus the
 * per-layer normals, tangents, binormals, UVs, colors and materials attached to it. Each lookup
 * that takes a polygon, corner or layer index returns -1, null, false or a default value when the
 * index is out of range, so callers can probe without checking counts first. Storage can be
 * dropped in two parts, values or corners, swapped away so the memory really goes back. Normals
 * and tangent frames are generated into layer 0, and tangent generation first generates normals
 * when the mesh has none, because it reads normal layer 0.
 */
#include "Platform/fbx/FbxScene.h"
#include "Platform/fbx/FbxTangentFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vela::Fbx
{
    namespace
    {
        // Null for a negative or past-the-end index, which is what every GetElement* accessor
        // below passes on.
        template <class T>
        const T* ElementAt(const std::vector<std::unique_ptr<T>>& someElements, int aIndex)
        {
            return aIndex >= 0 && aIndex < static_cast<int>(someElements.size()) ? someElements[static_cast<size_t>(aIndex)].get() : nullptr;
        }
    }

    // ---- Layer elements ----

    int LayerElementMaterial::GetMaterialIndex(int aPolygon) const
    {
        size_t entry = 0;
        // ByPolygon reads the index array at the polygon's position, AllSame reads its first
        // entry, and every other mapping mode gives -1; a negative stored index also gives -1.
        if (GetMappingMode() == MappingMode::ByPolygon)
        {
            if (aPolygon < 0)
                return -1;
            entry = static_cast<size_t>(aPolygon);
        }
        else if (GetMappingMode() != MappingMode::AllSame)
            return -1;
        const std::vector<int>& indices = GetIndexArray();
        return entry < indices.size() && indices[entry] >= 0 ? indices[entry] : -1;
    }

    // ---- Mesh access ----

    Vector4 Mesh::GetControlPointAt(int aIndex) const
    {
        // Out of range yields a default-constructed Vector4 rather than a fault.
        return aIndex >= 0 && aIndex < GetControlPointsCount() ? myControlPoints[static_cast<size_t>(aIndex)] : Vector4();
    }

    // A polygon runs from its start to the next polygon's start, and the last one runs to the end
    // of the corner list: starts {0, 3, 7} with 10 corners give sizes 3, 4 and 3.
    int Mesh::GetPolygonSize(int aPolygon) const
    {
        if (aPolygon < 0 || aPolygon >= GetPolygonCount())
            return -1;
        const size_t start = static_cast<size_t>(myPolygonStarts[static_cast<size_t>(aPolygon)]);
        const size_t end = static_cast<size_t>(aPolygon) + 1 < myPolygonStarts.size()
                               ? static_cast<size_t>(myPolygonStarts[static_cast<size_t>(aPolygon) + 1])
                               : myPolygonVertices.size();
        return static_cast<int>(end - start);
    }

    int Mesh::GetPolygonVertexIndex(int aPolygon) const
    {
        return aPolygon >= 0 && aPolygon < GetPolygonCount() ? myPolygonStarts[static_cast<size_t>(aPolygon)] : -1;
    }

    int Mesh::GetPolygonVertex(int aPolygon, int aCorner) const
    {
        const int size = GetPolygonSize(aPolygon);
        if (size < 0 || aCorner < 0 || aCorner >= size)
            return -1;
        // The corner's flat position is the polygon's start plus aCorner; a stored control point
        // outside the point array is reported as -1 as well.
        const int controlPoint = myPolygonVertices[static_cast<size_t>(myPolygonStarts[static_cast<size_t>(aPolygon)] + aCorner)];
        return controlPoint >= 0 && controlPoint < GetControlPointsCount() ? controlPoint : -1;
    }

    void Mesh::ReleaseValues()
    {
        // Swapping with an empty vector frees the capacity, which clear() would keep; the index
        // arrays survive, so the corner structure can still be read.
        std::vector<Vector4>().swap(myControlPoints);
        auto release = [](auto& someElements) {
            for (auto& element : someElements)
                decltype(element->myValues)().swap(element->myValues);
        };
        release(myNormals);
        release(myTangents);
        release(myBinormals);
        release(myUVs);
        release(myColors);
    }

    void Mesh::ReleaseCorners()
    {
        // Materials appear only here because for them only indices are released.
        std::vector<int>().swap(myPolygonVertices);
        std::vector<int>().swap(myPolygonStarts);
        auto release = [](auto& someElements) {
            for (auto& element : someElements)
                std::vector<int>().swap(element->myIndices);
        };
        release(myNormals);
        release(myTangents);
        release(myBinormals);
        release(myUVs);
        release(myColors);
        release(myMaterials);
    }

    bool Mesh::IsTriangleMesh() const
    {
        const size_t polygonCount = myPolygonStarts.size();
        // A mesh with no polygons counts as a triangle mesh.
        for (size_t polygon = 0; polygon < polygonCount; ++polygon)
        {
            // As GetPolygonSize counts.
            const size_t end = polygon + 1 < polygonCount ? static_cast<size_t>(myPolygonStarts[polygon + 1]) : myPolygonVertices.size();
            if (static_cast<int>(end - static_cast<size_t>(myPolygonStarts[polygon])) != 3)
                return false;
        }
        return true;
    }

    const LayerElementNormal* Mesh::GetElementNormal(int aIndex) const { return ElementAt(myNormals, aIndex); }
    const LayerElementTangent* Mesh::GetElementTangent(int aIndex) const { return ElementAt(myTangents, aIndex); }
    const LayerElementBinormal* Mesh::GetElementBinormal(int aIndex) const { return ElementAt(myBinormals, aIndex); }
    const LayerElementUV* Mesh::GetElementUV(int aIndex) const { return ElementAt(myUVs, aIndex); }
    const LayerElementVertexColor* Mesh::GetElementVertexColor(int aIndex) const { return ElementAt(myColors, aIndex); }
    const LayerElementMaterial* Mesh::GetElementMaterial(int aIndex) const { return ElementAt(myMaterials, aIndex); }

    int Mesh::GetTextureUVIndex(int aPolygon, int aCorner, int aUvSet) const
    {
        const LayerElementUV* element = GetElementUV(aUvSet);
        const int start = GetPolygonVertexIndex(aPolygon);
        if (!element || start < 0 || aCorner < 0 || aCorner >= GetPolygonSize(aPolygon))
            return -1;
        // The element resolves the corner through its own mapping and reference modes from the
        // control point, the flat corner position and the polygon; -1 comes back before that for a
        // missing UV set, an invalid polygon or a corner out of range.
        return element->GetDirectIndex(GetPolygonVertex(aPolygon, aCorner), start + aCorner, aPolygon, element->GetDirectArray().size());
    }

    bool Mesh::GetPolygonVertexUV(int aPolygon, int aCorner, int aUvSet, Vector2& aOut) const
    {
        const int index = GetTextureUVIndex(aPolygon, aCorner, aUvSet);
        if (index < 0)
            return false;
        aOut = myUVs[static_cast<size_t>(aUvSet)]->GetDirectArray()[static_cast<size_t>(index)];
        return true;
    }

    // ---- Generated data ----

    bool Mesh::GenerateNormals(bool aOverwrite)
    {
        // Existing normals are kept unless aOverwrite is set.
        if (!myNormals.empty() && !aOverwrite)
            return true;
        // Area-weighted face normals (Newell's method copes with non-planar polygons).
        std::vector<Vector4> sums(myControlPoints.size());
        for (int polygon = 0; polygon < GetPolygonCount(); ++polygon)
        {
            const int size = GetPolygonSize(polygon);
            Vector4 normal;
            // Newell's sums over the polygon's edges give a vector whose length is twice the area,
            // so larger faces weigh more: the unit square (0,0),(1,0),(1,1),(0,1) in the xy plane
            // gives (0, 0, 2).
            for (int corner = 0; corner < size; ++corner)
            {
                const Vector4 current = GetControlPointAt(GetPolygonVertex(polygon, corner));
                const Vector4 next = GetControlPointAt(GetPolygonVertex(polygon, (corner + 1) % size));
                normal.x += (current.y - next.y) * (current.z + next.z);
                normal.y += (current.z - next.z) * (current.x + next.x);
                normal.z += (current.x - next.x) * (current.y + next.y);
            }
            // The face normal is added to each corner's control point, so every corner sharing a
            // control point ends with the same smoothed normal; corners whose control point is
            // invalid are skipped.
            for (int corner = 0; corner < size; ++corner)
            {
                const int controlPoint = GetPolygonVertex(polygon, corner);
                if (controlPoint >= 0)
                    sums[static_cast<size_t>(controlPoint)] = sums[static_cast<size_t>(controlPoint)] + normal;
            }
        }
        auto element = std::make_unique<LayerElementNormal>();
        element->myMappingMode = MappingMode::ByPolygonVertex;
        element->myReferenceMode = ReferenceMode::Direct;
        // One direct value per corner in flat order; a corner with an invalid control point keeps
        // the default value.
        element->myValues.resize(myPolygonVertices.size());
        for (int polygon = 0; polygon < GetPolygonCount(); ++polygon)
            for (int corner = 0; corner < GetPolygonSize(polygon); ++corner)
            {
                const int controlPoint = GetPolygonVertex(polygon, corner);
                if (controlPoint >= 0)
                    element->myValues[static_cast<size_t>(GetPolygonVertexIndex(polygon) + corner)] =
                        sums[static_cast<size_t>(controlPoint)].Normalized3();
            }
        // Only layer 0 is created or replaced; any further normal layers stay as they were.
        if (myNormals.empty())
            myNormals.push_back(std::move(element));
        else
            myNormals[0] = std::move(element);
        return true;
    }

    bool Mesh::GenerateTangentsData(int aUvSet, bool aOverwrite, bool /*aIgnoredLegacy*/)
    {
        if (!myTangents.empty() && !myBinormals.empty() && !aOverwrite)
            return true;
        // An edge-only mesh (a curve helper) has nothing to generate, which is not a failure.
        if (GetPolygonCount() == 0)
            return true;
        // Failure only comes from a UV set index that names no layer.
        if (!GetElementUV(aUvSet))
            return false;
        // Called with false on an empty list, this always adds layer 0, so the dereference below
        // has an element.
        if (myNormals.empty())
            GenerateNormals(false);
        const LayerElementNormal& normals = *GetElementNormal(0);
        const LayerElementUV& uvs = *myUVs[static_cast<size_t>(aUvSet)];
        // The frame builder reads the flat polygon arrays and the control points, and resolves UVs
        // and normals per corner through CornerIndexer bounded by each direct array's size; it
        // hands back tangent and binormal value arrays with index arrays of their own.
        TangentFrames made = MakeTangentFrames({myPolygonStarts.data(), GetPolygonCount(), myPolygonVertices.data(), GetPolygonVertexCount(),
                                                myControlPoints.data(), GetControlPointsCount(), CornerIndexer(uvs, uvs.GetDirectArray().size()),
                                                uvs.GetDirectArray().data(), CornerIndexer(normals, normals.GetDirectArray().size()),
                                                normals.GetDirectArray().data()});

        // One entry per distinct result, indexed by corner: far less memory than a frame per corner.
        auto tangents = std::make_unique<LayerElementTangent>();
        auto binormals = std::make_unique<LayerElementBinormal>();
        // Both layers are mapped per corner and reference their values by index, which lets many
        // corners share one stored frame.
        for (LayerElement* element : {static_cast<LayerElement*>(tangents.get()), static_cast<LayerElement*>(binormals.get())})
        {
            element->myMappingMode = MappingMode::ByPolygonVertex;
            element->myReferenceMode = ReferenceMode::IndexToDirect;
        }
        tangents->myValues = std::move(made.tangents);
        binormals->myValues = std::move(made.binormals);
        // The binormals take their own index array rather than the tangents', so the two layers
        // may deduplicate differently.
        binormals->myIndices = std::move(made.binormalIndices);
        tangents->myIndices = std::move(made.indices);
        // As with normals, only layer 0 of the tangents and binormals is replaced.
        if (myTangents.empty())
            myTangents.push_back(std::move(tangents));
        else
            myTangents[0] = std::move(tangents);
        if (myBinormals.empty())
            myBinormals.push_back(std::move(binormals));
        else
            myBinormals[0] = std::move(binormals);
        return true;
    }
}
