// What a mesh derives from its vertices and indices: bounds, vertex ranges,
// primitive counts, triangle lists, normals and the skin queries. Positions
// are read in place when channel 0 is Float32 with 3 or 4 components;
// otherwise a computation sees none.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/StripToTriangles.h"
#include "Runtime/Graphics/Mesh/SubMeshIndices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"

namespace
{
constexpr uint32_t kPositionAndNormal = (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal);
// Per-bone bounds keep their low and high arrays on the stack up to this many vertices.
constexpr uint32_t kStackBoundsVertices = 166;

// A min-max box grown with the comparison rule: a component that does not
// compare smaller (or larger), as with NaN, keeps the old value.
struct BoxBuilder
{
    // The box starts inside out, so the first point added sets both ends. With no point added,
    // Box() returns it still inverted.
    math4::float4 low = math4::Splat(std::numeric_limits<float>::infinity());
    math4::float4 high = math4::Splat(-std::numeric_limits<float>::infinity());

    void Add(const Vector3f& p) { Add(p.x, p.y, p.z); }
    void Add(float x, float y, float z)
    {
        // The fourth lane repeats z just to fill the register; Box() drops it.
        const math4::float4 point = math4::Set(x, y, z, z);
        // The point first: a NaN lane of the point keeps the box's lane.
        low = math4::Min(point, low);
        high = math4::Max(point, high);
    }
    static BoxBuilder Merge(const BoxBuilder& a, const BoxBuilder& b)
    {
        BoxBuilder merged;
        merged.low = math4::Min(a.low, b.low);
        merged.high = math4::Max(a.high, b.high);
        return merged;
    }
    MinMaxAABB Box() const
    {
        float lows[4], highs[4];
        math4::Store(lows, low);
        math4::Store(highs, high);
        return MinMaxAABB(Vector3f(lows[0], lows[1], lows[2]), Vector3f(highs[0], highs[1], highs[2]));
    }
};

// A box from (-1, 0, 2) to (3, 4, 2) gives the centre (1, 2, 2) and the extent (2, 2, 0).
AABB CenterExtent(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// Low above high on each axis marks a box without points, and the first Extend replaces both ends.
MinMaxAABB EmptyBox()
{
    const float infinity = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
}

// The scalar form of BoxBuilder's rule: a NaN component fails both comparisons and leaves the box
// as it was.
void Extend(MinMaxAABB& box, const Vector3f& p)
{
    box.m_Min = Vector3f(p.x < box.m_Min.x ? p.x : box.m_Min.x, p.y < box.m_Min.y ? p.y : box.m_Min.y, p.z < box.m_Min.z ? p.z : box.m_Min.z);
    box.m_Max = Vector3f(p.x > box.m_Max.x ? p.x : box.m_Max.x, p.y > box.m_Max.y ? p.y : box.m_Max.y, p.z > box.m_Max.z ? p.z : box.m_Max.z);
}

// The mesh's positions in place: Float32 with 3 or 4 components.
struct Positions
{
    const uint8_t* pointer = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;

    explicit Positions(const VertexData& data)
    {
        // When the channel does not qualify, count stays 0 along with the null pointer, so loops
        // bounded by count do nothing.
        const StridedChannel channel = GetChannelStrideIterator(data, kShaderChannelPosition, kChannelFormatFloat32, 3);
        if (channel.pointer && data.GetChannel(kShaderChannelPosition).GetDimension() <= 4)
        {
            pointer = channel.pointer;
            stride = channel.stride;
            count = data.GetVertexCount();
        }
    }
    explicit operator bool() const { return pointer != nullptr; }
    // Reads in place without a bounds check, as does operator[]. Callers compare v with count
    // first.
    const float* At(uint32_t v) const { return reinterpret_cast<const float*>(pointer + size_t(v) * stride); }
    Vector3f operator[](uint32_t v) const
    {
        Vector3f p;
        std::memcpy(&p, pointer + size_t(v) * stride, sizeof(p));
        return p;
    }
};

// Two boxes grown in turn by the indexed positions, so that neither waits on
// the other's last point.
template <class Index>
void GrowByIndices(const SubMeshIndices& indices, uint32_t baseVertex, const Positions& positions, BoxBuilder& even, BoxBuilder& odd)
{
    const uint32_t vertexCount = positions.count;
    auto vertexAt = [&](uint32_t i) {
        Index value;
        std::memcpy(&value, indices.data + size_t(i) * sizeof(Index), sizeof(Index));
        // A 16-bit index is widened before the base vertex is added, so index 65535 with base
        // vertex 10 gives 65545 and does not wrap. The sum is checked against the vertex count
        // before anything is read.
        return uint32_t(value) + baseVertex;
    };
    auto add = [&](BoxBuilder& box, uint32_t vertex) {
        if (vertex < vertexCount)
        {
            const float* p = positions.At(vertex);
            box.Add(p[0], p[1], p[2]);
        }
    };
    uint32_t i = 0;
    // With 7 indices, the even box takes entries 0, 2 and 4 and the odd box 1, 3 and 5. Entry 6 is
    // left for the step after the loop.
    for (; i + 1 < indices.count; i += 2)
    {
        add(even, vertexAt(i));
        add(odd, vertexAt(i + 1));
    }
    if (i < indices.count)
        add(even, vertexAt(i));
}

// Where bone b's list starts; the end of all lists past the last bone.
uint32_t BoneListStart(const BoneVertexLists& lists, size_t bone)
{
    // A bone's list ends where the next one starts, so callers also ask for bone + 1. Past the
    // last bone both calls give the same end, which makes the list empty instead of reading
    // outside starts.
    return bone < lists.starts.size() ? lists.starts[bone] : (lists.starts.empty() ? 0 : lists.starts[lists.starts.size() - 1]);
}
} // namespace

// Fills the mesh's own box and then that of each sub-mesh, without telling anyone;
// RecalculateBounds adds the notification. Blend shapes widen the mesh box, while the sub-mesh
// boxes come from the base positions.
void Mesh::ComputeBounds()
{
    UnshareMeshData();
    const VertexData& data = GetVertexData();
    const Positions positions(data);
    BoxBuilder bounds;
    if (data.GetVertexCount() >= 1 && positions)
    {
        for (uint32_t v = 0; v < positions.count; ++v)
            bounds.Add(positions[v]);
        // Each delta is added to the base position on its own, not on top of other deltas for the
        // same vertex. Deltas that name a vertex outside the mesh are skipped.
        for (const BlendShapeVertex& moved : m_Shapes.vertices)
            if (moved.index < positions.count)
                bounds.Add(positions[moved.index] + moved.vertex);
    }
    // A mesh without vertices gets a zero box at the origin, since the builder still holds its
    // infinite start values.
    m_LocalAABB = data.GetVertexCount() != 0 ? CenterExtent(bounds.Box()) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    for (int32_t i = 0; i < GetSubMeshCount(); ++i)
        ComputeSubMeshBounds(i);
}

void Mesh::RecalculateBounds()
{
    ComputeBounds();
    NotifyBoundsChanged();
}

// Unshares before taking the address, so a write through the pointer does not reach other holders
// of the payload. Do not keep the pointer across a change of the payload or of its sub-mesh list.
SubMesh* Mesh::EditSubMesh(int32_t index)
{
    if (index < 0 || index >= GetSubMeshCount())
        return nullptr;
    UnshareMeshData();
    return &m_SharedMeshData->GetSubMeshes()[size_t(index)];
}

void Mesh::ComputeSubMeshBounds(int32_t index)
{
    SubMesh* edited = EditSubMesh(index);
    if (!edited)
        return;
    SubMesh& subMesh = *edited;
    // Without indices nothing would replace the infinite start values, so the box is set to zero
    // directly.
    if (subMesh.indexCount == 0)
    {
        subMesh.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const Positions positions(GetVertexData());
    const SubMeshIndices indices(*m_SharedMeshData, subMesh);
    BoxBuilder even, odd;
    if (positions && indices.indexSize == 4)
        GrowByIndices<uint32_t>(indices, subMesh.baseVertex, positions, even, odd);
    else if (positions)
        GrowByIndices<uint16_t>(indices, subMesh.baseVertex, positions, even, odd);
    // Which of the two boxes took a point does not matter once they are merged. With a single
    // index the odd box is still inverted, and its infinities lose every comparison against finite
    // values.
    subMesh.localAABB = CenterExtent(BoxBuilder::Merge(even, odd).Box());
}

void Mesh::RecalculateSubMeshBounds(int32_t index)
{
    ComputeSubMeshBounds(index);
    NotifyBoundsChanged();
}

// The range is in raw index values, before the base vertex is added: indices 7, 4 and 9 give
// firstVertex 4 and vertexCount 6, whatever baseVertex is. An empty sub-mesh has its baseVertex
// reset too, while otherwise it is kept.
void Mesh::RecalculateSubMeshVertexRange(int32_t index)
{
    SubMesh* edited = EditSubMesh(index);
    if (!edited)
        return;
    SubMesh& subMesh = *edited;
    if (subMesh.indexCount == 0)
    {
        subMesh.baseVertex = 0;
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        return;
    }
    const SubMeshIndices indices(*m_SharedMeshData, subMesh);
    // The search starts high for smallest and at 0 for largest. If no index is visited, largest
    // stays below smallest and the count becomes 0.
    uint32_t smallest = indices.indexSize == 4 ? 0x7FFFFFFFu : 0xFFFFu;
    uint32_t largest = 0;
    indices.ForEach([&](uint32_t value) {
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    });
    subMesh.firstVertex = smallest;
    subMesh.vertexCount = largest >= smallest ? largest - smallest + 1 : 0;
}

// Tells whether the present indices can be used with a given vertex count. An empty index buffer
// fits any count, even 0. With base vertex 10, index 5 addresses vertex 15 and so needs a count of
// at least 16.
bool Mesh::IndicesFitVertexCount(uint32_t vertexCount) const
{
    if (m_SharedMeshData->GetIndexBuffer().empty())
        return true;
    for (const SubMesh& subMesh : m_SharedMeshData->GetSubMeshes())
    {
        const SubMeshIndices indices(*m_SharedMeshData, subMesh);
        bool fit = true;
        // The flag is only lowered, never raised again, so one index out of range decides the
        // result for its sub-mesh.
        indices.ForEach([&](uint32_t index) { fit &= index + subMesh.baseVertex < vertexCount; });
        if (!fit)
            return false;
    }
    return true;
}

// Quads count as two triangles each, and leftover indices are dropped: 10 triangle indices give 3
// primitives and 8 quad indices give 4. The sum is kept in 64 bits because it runs over all
// sub-meshes.
uint64_t Mesh::GetPrimitiveCount() const
{
    uint64_t total = 0;
    for (const SubMesh& subMesh : m_SharedMeshData->GetSubMeshes())
    {
        const uint64_t n = subMesh.indexCount;
        switch (subMesh.topology)
        {
            case kMeshTopologyTriangles: total += n / 3; break;
            // The test keeps the unsigned subtraction from wrapping for 0 or 1 index. A strip of 5
            // indices gives 3, and degenerate triangles are counted as well.
            case kMeshTopologyTriangleStrip: total += n < 2 ? 0 : n - 2; break;
            case kMeshTopologyQuads: total += 2 * (n / 4); break;
            case kMeshTopologyLines: total += n / 2; break;
            case kMeshTopologyLineStrip: total += n == 0 ? 0 : n - 1; break;
            case kMeshTopologyPoints: total += n; break;
            default: break;
        }
    }
    return total;
}

// Appends to out and leaves what is already there. Both failure results return before anything is
// added, so a caller can go on with the next sub-mesh.
MeshTrianglesResult Mesh::AppendSubMeshTriangles(dynamic_array<uint32_t>& out, int32_t index, bool applyBaseVertex) const
{
    if (index < 0 || index >= GetSubMeshCount())
        return MeshTrianglesResult::kSubMeshOutOfBounds;
    const SubMesh& subMesh = GetSubMesh(index);
    const SubMeshIndices indices(*m_SharedMeshData, subMesh);
    const uint32_t count = indices.count;
    const size_t first = out.size();
    switch (subMesh.topology)
    {
        case kMeshTopologyTriangles:
            out.resize_uninitialized(first + count);
            for (uint32_t i = 0; i < count; ++i)
                out[first + i] = indices[i];
            break;
        case kMeshTopologyQuads:
            out.reserve(first + count / 4 * 6);
            for (uint32_t q = 0; q + 4 <= count; q += 4)
            {
                const uint32_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
                // Splits along the diagonal from a to c with the winding kept: the quad 4, 5, 6, 7
                // becomes 4, 5, 6 and 4, 6, 7.
                for (uint32_t value : {a, b, c, a, c, d})
                    out.push_back(value);
            }
            break;
        case kMeshTopologyTriangleStrip: StripToTriangles(indices.data, indices.indexSize, count, out); break;
        default: return MeshTrianglesResult::kTopologyWithoutTriangles;
    }
    // Starts at first, since earlier entries belong to other sub-meshes and may already include
    // their own base vertex.
    if (applyBaseVertex)
        for (size_t i = first; i < out.size(); ++i)
            out[i] += subMesh.baseVertex;
    return MeshTrianglesResult::kSuccess;
}

// The base vertex is applied, so the values index the mesh's whole vertex array. A sub-mesh that
// fails is logged and left out, and the rest are still collected.
void Mesh::GetAllTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    for (int32_t i = 0; i < GetSubMeshCount(); ++i)
    {
        const MeshTrianglesResult result = AppendSubMeshTriangles(out, i, true);
        if (result == MeshTrianglesResult::kSubMeshOutOfBounds)
            LogError("Failed getting triangles. Submesh index is out of bounds.", __LINE__);
        else if (result == MeshTrianglesResult::kTopologyWithoutTriangles)
            LogError("Failed getting triangles. Submesh topology is lines or points.", __LINE__);
    }
}

// Sums the face vectors at each vertex index and normalises at the end. Vertices that share a
// position but have different indices are not averaged together, so seams and hard edges keep
// separate normals.
void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t count = GetVertexCount();
    if (count != 0)
    {
        AddChannels(kPositionAndNormal);
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        GetAllTriangles(triangles);
        dynamic_array<Vector3f> normals(count, Vector3f(0, 0, 0), kMemTempAlloc);
        // Taken after AddChannels because it holds a raw pointer into the vertex data, which
        // adding a channel can move.
        const Positions positions(GetVertexData());
        for (size_t t = 0; positions && t + 3 <= triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            // One bad index drops the whole triangle, because all three corners are read and
            // written below.
            if (a >= count || b >= count || c >= count)
                continue;
            // Not normalised: larger triangles weigh more.
            const Vector3f p0 = positions[a];
            // Corners (0, 0, 0), (1, 0, 0) and (0, 1, 0) give (0, 0, 1). Doubling both edges gives
            // (0, 0, 4), which is four times the weight for four times the area.
            const Vector3f face = Cross(positions[b] - p0, positions[c] - p0);
            normals[a] = normals[a] + face;
            normals[b] = normals[b] + face;
            normals[c] = normals[c] + face;
        }
        for (Vector3f& normal : normals)
        {
            const float lengthSquared = Dot(normal, normal);
            // A vertex that no triangle uses, or whose faces cancel out, keeps a zero normal
            // instead of being divided by zero.
            if (lengthSquared != 0.0f)
                normal = normal * (1.0f / std::sqrt(lengthSquared));
        }
        // Written through the conversion, whatever the normal channel's format.
        UnshareMeshData();
        VertexData plain;
        // Describes the layout of the normals array, one tightly packed channel, so that the
        // conversion can read it as its source. The values themselves come from normals.data().
        plain.InitSingleChannel(count, kShaderChannelNormal, {kChannelFormatFloat32, 3});
        VertexData& data = m_SharedMeshData->GetVertexData();
        ConvertVertexChannels(count, 1u << kShaderChannelNormal, plain, reinterpret_cast<const uint8_t*>(normals.data()), data,
                              data.GetDataPointer());
    }
    m_DirtyFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

// Returns the largest bone index found, -1 without skin data and -2 when an index is negative.
// Indices with zero weight count here, although CollectBoneVertices leaves them out for two and
// four bones.
int32_t Mesh::GetMaxBoneIndex()
{
    const int32_t cached = m_CachedMaxBoneIndex.load(std::memory_order_acquire);
    if (cached != -1)
        return cached;
    const VariableBoneCountWeights& variable = m_SharedMeshData->GetVariableBoneCountWeights();
    const uint32_t dimension = GetVertexData().HasChannel(kShaderChannelBlendIndices) ? GetVertexData().GetChannel(kShaderChannelBlendIndices).GetDimension() : 0;
    int32_t result = 0;
    // Returned without being stored: -1 in the cache means not yet computed, so the next call
    // looks again.
    if (variable.empty() && dimension == 0)
        return -1;
    const uint32_t count = GetVertexCount();
    if (!variable.empty() || dimension > 4)
    {
        const dynamic_array<uint32_t>& words = variable.m_Data;
        // The words begin with a table of offsets, and the first offset tells where the influences
        // start. Starting there keeps offsets from being taken for bones; the low 16 bits of an
        // influence are its bone index.
        const size_t firstInfluence = words.empty() ? 0 : std::min<size_t>(words[0], words.size());
        for (size_t w = firstInfluence; w < words.size(); ++w)
            result = std::max(result, int32_t(words[w] & 0xFFFF));
    }
    else if (dimension == 1)
    {
        const int32_t* weights = static_cast<const int32_t*>(m_SharedMeshData->GetBoneWeights(1));
        for (uint32_t v = 0; weights && v < count; ++v)
        {
            if (weights[v] < 0)
            {
                result = -2;
                break;
            }
            result = std::max(result, weights[v]);
        }
    }
    else
    {
        // Three components are read through the four-bone layout, in line with GetBonesPerVertex.
        const int32_t n = dimension == 2 ? 2 : 4;
        const void* weights = m_SharedMeshData->GetBoneWeights(n);
        // The break below leaves just the inner loop, so the outer condition also tests for -2.
        // Otherwise the next vertex could raise the result again and hide the negative index.
        for (uint32_t v = 0; weights && v < count && result != -2; ++v)
        {
            const int32_t* indices = n == 2 ? static_cast<const BoneWeights2*>(weights)[v].boneIndex : static_cast<const BoneWeights4*>(weights)[v].boneIndex;
            for (int32_t k = 0; k < n; ++k)
            {
                if (indices[k] < 0)
                {
                    result = -2;
                    break;
                }
                result = std::max(result, indices[k]);
            }
        }
    }
    // Skinning jobs read the cache: the store is fenced on both sides.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_CachedMaxBoneIndex.store(result, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return result;
}

// 255 stands for a number that varies by vertex or exceeds 4. Three components are rounded up to
// 4, as there is no three-bone layout here.
int32_t Mesh::GetBonesPerVertex() const
{
    if (!m_SharedMeshData->GetVariableBoneCountWeights().empty())
        return 255;
    if (!GetVertexData().HasChannel(kShaderChannelBlendIndices))
        return 0;
    const uint32_t dimension = GetVertexData().GetChannel(kShaderChannelBlendIndices).GetDimension();
    if (dimension <= 2)
        return int32_t(dimension);
    return dimension <= 4 ? 4 : 255;
}

// A counting sort by bone: the vertices of bone b lie from starts[b] up to starts[b + 1]. If
// vertices 0 and 2 follow bone 1 and vertex 1 follows bone 0, the counts are 1 and 2, starts is 0,
// 1, 3 and vertices is 1, 0, 2. A vertex that names a bone twice is listed twice.
void Mesh::CollectBoneVertices(BoneVertexLists& lists, uint32_t boneCount)
{
    const uint32_t count = GetVertexCount();
    // Visits every (vertex, bone) influence in vertex order.
    auto forEachInfluence = [&](auto&& visit) {
        const VariableBoneCountWeights& variable = m_SharedMeshData->GetVariableBoneCountWeights();
        if (!variable.empty())
        {
            // Every listed influence counts, whatever its weight.
            const dynamic_array<uint32_t>& words = variable.m_Data;
            // Words v and v + 1 bound the influences of vertex v, so the table needs one entry
            // more than there are vertices. The end is clamped to the array size.
            for (uint32_t v = 0; v < count && size_t(v) + 1 < words.size(); ++v)
            {
                const uint32_t end = std::min<uint32_t>(words[v + 1], uint32_t(words.size()));
                for (uint32_t w = words[v]; w < end; ++w)
                    visit(v, int32_t(words[w] & 0xFFFF));
            }
            return;
        }
        const int32_t bones = GetBonesPerVertex();
        if (bones == 1)
        {
            // This layout stores a bone index without a weight, so there is nothing to filter by.
            const int32_t* weights = static_cast<const int32_t*>(m_SharedMeshData->GetBoneWeights(1));
            for (uint32_t v = 0; weights && v < count; ++v)
                visit(v, weights[v]);
        }
        else if (bones == 2)
        {
            const BoneWeights2* weights = static_cast<const BoneWeights2*>(m_SharedMeshData->GetBoneWeights(2));
            for (uint32_t v = 0; weights && v < count; ++v)
                for (int k = 0; k < 2; ++k)
                    if (weights[v].weight[k] > 0.0f)
                        visit(v, weights[v].boneIndex[k]);
        }
        else if (bones == 4)
        {
            const BoneWeights4* weights = static_cast<const BoneWeights4*>(m_SharedMeshData->GetBoneWeights(4));
            for (uint32_t v = 0; weights && v < count; ++v)
                for (int k = 0; k < 4; ++k)
                    if (weights[v].weight[k] > 0.0f)
                        visit(v, weights[v].boneIndex[k]);
        }
    };
    // Counts per bone first, then each list filled in vertex order.
    dynamic_array<uint32_t> counts(boneCount, 0u, kMemTempAlloc);
    forEachInfluence([&](uint32_t, int32_t bone) {
        if (bone < 0)
            return;
        // A bone beyond boneCount gets a list of its own, so the second pass has a slot for each
        // bone it meets. Starts can then be longer than the caller's bone count suggests.
        if (uint32_t(bone) >= counts.size())
            counts.resize_filled(size_t(bone) + 1, 0);
        ++counts[uint32_t(bone)];
    });
    lists.starts.resize_uninitialized(counts.size() + 1);
    uint32_t total = 0;
    for (size_t bone = 0; bone < counts.size(); ++bone)
    {
        lists.starts[bone] = total;
        total += counts[bone];
    }
    lists.starts[counts.size()] = total;
    lists.vertices.resize_uninitialized(total);
    // The counts now serve as write positions, each beginning at its bone's start. The second pass
    // must visit the same influences as the first, or a list would run into the next one.
    for (size_t bone = 0; bone < counts.size(); ++bone)
        counts[bone] = lists.starts[bone];
    forEachInfluence([&](uint32_t vertex, int32_t bone) {
        if (bone >= 0)
            lists.vertices[counts[uint32_t(bone)]++] = vertex;
    });
}

// Builds one box per bind pose, in the space that the bind pose moves vertices into. A bone
// without vertices keeps the inverted empty box, so readers must expect low above high.
void Mesh::ComputeBonesAABB(const BoneVertexLists& lists)
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_SharedMeshData->GetBindPoses();
    const size_t boneCount = bindPoses.size();
    m_BonesAABB.resize_uninitialized(boneCount);
    const Positions positions(GetVertexData());
    // Without blend shapes each vertex is a single point and needs no range arrays. Without
    // readable positions the loop just stores empty boxes.
    if (m_Shapes.vertices.empty() || !positions)
    {
        for (size_t bone = 0; bone < boneCount; ++bone)
        {
            MinMaxAABB box = EmptyBox();
            for (uint32_t i = BoneListStart(lists, bone); positions && i < BoneListStart(lists, bone + 1); ++i)
                if (lists.vertices[i] < positions.count)
                    Extend(box, bindPoses[bone].MultiplyPoint3(positions[lists.vertices[i]]));
            m_BonesAABB[bone] = box;
        }
        return;
    }
    // Each vertex's range over its blend-shape deltas.
    const uint32_t count = positions.count;
    // Two arrays of 166 vectors at 12 bytes each take 3984 bytes of stack. Larger meshes use the
    // temporary heap arrays instead.
    Vector3f stackLow[kStackBoundsVertices];
    Vector3f stackHigh[kStackBoundsVertices];
    dynamic_array<Vector3f> heapLow(kMemTempAlloc);
    dynamic_array<Vector3f> heapHigh(kMemTempAlloc);
    Vector3f* low = stackLow;
    Vector3f* high = stackHigh;
    if (count > kStackBoundsVertices)
    {
        heapLow.resize_uninitialized(count);
        heapHigh.resize_uninitialized(count);
        low = heapLow.data();
        high = heapHigh.data();
    }
    // A vertex that no shape moves keeps low equal to high, so its range is just its position.
    for (uint32_t v = 0; v < count; ++v)
        low[v] = high[v] = positions[v];
    for (const BlendShapeVertex& moved : m_Shapes.vertices)
    {
        if (moved.index >= count)
            continue;
        MinMaxAABB range(low[moved.index], high[moved.index]);
        Extend(range, positions[moved.index] + moved.vertex);
        low[moved.index] = range.m_Min;
        high[moved.index] = range.m_Max;
    }
    for (size_t bone = 0; bone < boneCount; ++bone)
    {
        MinMaxAABB box = EmptyBox();
        for (uint32_t i = BoneListStart(lists, bone); i < BoneListStart(lists, bone + 1); ++i)
        {
            const uint32_t vertex = lists.vertices[i];
            if (vertex >= count)
                continue;
            Extend(box, bindPoses[bone].MultiplyPoint3(low[vertex]));
            Extend(box, bindPoses[bone].MultiplyPoint3(high[vertex]));
        }
        m_BonesAABB[bone] = box;
    }
}

// The number of boxes serves as the validity test, so a recomputation needs m_BonesAABB to be
// emptied first; changed weights or positions alone do not trigger one.
void Mesh::UpdateBonesAABB()
{
    const size_t boneCount = m_SharedMeshData->GetBindPoses().size();
    if (m_BonesAABB.size() == boneCount)
        return;
    const int32_t maxBone = GetMaxBoneIndex();
    // Catches -1 and -2 as well as an index past the last bind pose. The boxes are freed, so a
    // later call with bind poses present tries again.
    if (maxBone < 0 || size_t(maxBone) >= boneCount)
    {
        LogError("Bone index is not within the number of bones.", __LINE__);
        m_BonesAABB.clear_dealloc();
        return;
    }
    BoneVertexLists lists;
    CollectBoneVertices(lists, uint32_t(boneCount));
    ComputeBonesAABB(lists);
}
