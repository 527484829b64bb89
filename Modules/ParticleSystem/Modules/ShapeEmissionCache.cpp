/*
 * Turns the chosen sub-meshes of a mesh into one flat array of weighted triangles or segments,
 * plus a short table that lets a search by weight start near its target. BuildMeshEmissionCache
 * works in two passes: the first checks index ranges and topologies and counts, the second reads
 * the indices again and writes through a PrimitiveWriter into an array sized from that count. The
 * writer has no bounds check, so CountPrimitives and AppendPrimitives must skip exactly the same
 * primitives. The writer also records the running weight per chunk, from which
 * BuildLookupFromRunningWeights fills the table. BuildMeshPrimitiveLookup makes the table alone,
 * from primitives that already exist.
 */
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Vector3.h"

StridedChannel ReadableMeshChannel(const VertexData& data, int channel, uint8_t format, uint32_t dimension)
{
    const StridedChannel element = GetChannelStrideIterator(data, channel, format, dimension);
    const uint32_t count = data.GetVertexCount();
    // An empty mesh has to leave here, since count - 1 below would wrap around.
    if (!element.pointer || count == 0)
        return {nullptr, 0};
    const uint64_t first = uint64_t(element.pointer - data.GetDataPointer());
    // The last vertex needs only its own components, not a whole stride. Three vertices of stride
    // 32 with three floats from offset 0 end at 2 * 32 + 12 = 76 bytes, so a buffer of 76 is
    // enough. The sum is 64-bit so that large counts cannot wrap past the test.
    const uint64_t end = first + uint64_t(count - 1) * element.stride + uint64_t(GetVertexFormatSize(format)) * dimension;
    return end <= data.GetDataSize() ? element : StridedChannel{nullptr, 0};
}

namespace ShapeEmissionCacheDetail
{
// One used sub-mesh's indices, the base vertex added.
struct SubMeshIndices
{
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    bool unreadable = false; // its first index lies outside the index buffer
    uint32_t size = 2;
    uint32_t baseVertex = 0;
    int32_t topology = 0;

    // Copies the bytes out because a sub-mesh may start at any byte offset. The base vertex is
    // added modulo 2^32 and the result is not compared with the vertex count; whoever reads a
    // position with it must do that first.
    uint32_t operator[](uint32_t i) const
    {
        if (size == 4)
        {
            uint32_t value;
            std::memcpy(&value, bytes + size_t(i) * 4, 4);
            return value + baseVertex;
        }
        uint16_t value;
        std::memcpy(&value, bytes + size_t(i) * 2, 2);
        return uint32_t(value) + baseVertex;
    }
};

struct Positions
{
    const uint8_t* base;
    uint32_t stride;

    Vector3f operator[](uint32_t v) const
    {
        float p[3];
        std::memcpy(p, base + size_t(v) * stride, sizeof(p));
        return Vector3f(p[0], p[1], p[2]);
    }
};

// Its indices, or false when they reach past the index buffer.
bool ReadSubMeshIndices(const SharedMeshData& data, const SubMesh& subMesh, SubMeshIndices& out)
{
    const dynamic_array<uint8_t>& buffer = data.GetIndexBuffer();
    out.size = data.GetIndexSize();
    out.baseVertex = subMesh.baseVertex;
    out.topology = subMesh.topology;
    out.count = subMesh.indexCount;
    // Tested before the offset, so a sub-mesh that declares no indices is not marked unreadable
    // and still becomes a strip over the vertices.
    if (out.count == 0)
        return true;
    // A start outside the buffer counts as a sub-mesh with nothing to give, while a start inside
    // it with a tail outside fails the whole mesh. With 100 bytes and four 16-bit indices,
    // firstByte 100 returns true with count 0, but firstByte 94 would end at 102 and returns
    // false.
    if (subMesh.firstByte >= buffer.size())
    {
        out.count = 0;
        out.unreadable = true;
        return true;
    }
    if (uint64_t(subMesh.firstByte) + uint64_t(out.count) * out.size > buffer.size())
        return false;
    out.bytes = buffer.data() + subMesh.firstByte;
    return true;
}

bool Distinct(uint32_t a, uint32_t b, uint32_t c)
{
    return a != b && b != c && a != c;
}

// How many primitives the sub-mesh gives, or false for a topology that has none.
bool CountPrimitives(const SubMeshIndices& indices, uint32_t vertexCount, uint32_t& count)
{
    const uint32_t n = indices.count;
    if (n == 0)
    {
        // Without indices the vertices form one line strip.
        count = indices.unreadable || vertexCount == 0 ? 0 : vertexCount - 1;
        return true;
    }
    switch (indices.topology)
    {
    // A remainder that does not fill a triangle is dropped: 8 indices give 2 triangles.
    case kMeshTopologyTriangles: count = n / 3; return true;
    case kMeshTopologyLines: count = n / 2; return true;
    // Triangles with a repeated index only join parts of a strip and have no area, so they are
    // left out. The strip 0 1 2 2 3 4 has four windows, of which only 0 1 2 and 2 3 4 count.
    case kMeshTopologyTriangleStrip:
        count = 0;
        for (uint32_t j = 0; j + 2 < n; ++j)
            count += Distinct(indices[j], indices[j + 1], indices[j + 2]) ? 1 : 0;
        return true;
    case kMeshTopologyLineStrip:
        count = 0;
        for (uint32_t j = 0; j + 1 < n; ++j)
            count += indices[j] != indices[j + 1] ? 1 : 0;
        return true;
    default: return false;
    }
}

// Half the length of the cross product of two edges; a collapsed triangle gives weight 0 but still
// takes its place in the array.
float TriangleArea(const Positions& p, uint32_t a, uint32_t b, uint32_t c)
{
    const Vector3f p0 = p[a];
    return 0.5f * Magnitude(Cross(p[b] - p0, p[c] - p0));
}

// The running weight before every chunk of chunkSize primitives: the
// lookup table walks from the chunk its entry falls in.
constexpr uint32_t kRunningWeightChunks = 1024;

struct RunningWeights
{
    // Not initialised: only as many entries hold a value as there are chunks in use.
    float chunkStart[kRunningWeightChunks + 1];
    uint32_t chunkSize = 1;

    // The chunk size grows with the count so that 1024 chunks are always enough: 5000 primitives
    // give 5000 / 1024 + 1 = 5 per chunk and 1000 chunks, while fewer than 1024 primitives get a
    // chunk each.
    explicit RunningWeights(uint64_t count) : chunkSize(uint32_t(count / kRunningWeightChunks + 1)) {}
};

// Where the primitives go, keeping the running weight at each chunk start.
struct PrimitiveWriter
{
    MeshPrimitive* write;
    RunningWeights& running;
    float total = 0.0f;
    // Primitives left before the next chunk begins. It starts at 0 so that the very first
    // primitive records chunkStart[0] = 0.
    uint32_t untilChunk = 0;
    uint32_t chunk = 0;

    void Add(const MeshPrimitive& primitive)
    {
        // The decrement wraps when the counter was 0, which does no harm because it is set again
        // at once. With a chunk size of 5 it becomes 4, so totals are stored ahead of primitives
        // 0, 5, 10 and so on. The total must be stored before this primitive's weight is added.
        if (untilChunk-- == 0)
        {
            running.chunkStart[chunk++] = total;
            untilChunk = running.chunkSize - 1;
        }
        *write++ = primitive;
        total += primitive.weight;
    }
};

// A triangle list read with its own index size: the common case, kept tight.
// The writer's state is held in locals meanwhile: stores into the records
// could otherwise alias it.
template <class Index>
bool AppendTriangleList(const SubMeshIndices& indices, const Positions& positions, uint32_t vertexCount, int32_t slot, PrimitiveWriter& out)
{
    // These locals continue from the previous sub-mesh's state, so chunks run on across sub-mesh
    // borders. They must be written back before returning, or the next sub-mesh would overwrite
    // these records.
    const uint8_t* bytes = indices.bytes;
    const uint32_t base = indices.baseVertex;
    MeshPrimitive* write = out.write;
    float total = out.total;
    uint32_t untilChunk = out.untilChunk;
    uint32_t chunk = out.chunk;
    float* chunkStart = out.running.chunkStart;
    const uint32_t chunkSize = out.running.chunkSize;
    bool valid = true;
    for (uint32_t j = 0; j + 2 < indices.count; j += 3)
    {
        Index corner[3];
        std::memcpy(corner, bytes + size_t(j) * sizeof(Index), sizeof(corner));
        const uint32_t a = uint32_t(corner[0]) + base, b = uint32_t(corner[1]) + base, c = uint32_t(corner[2]) + base;
        // The corners are checked before any position is read. The single bars evaluate all three
        // comparisons and leave one branch per triangle.
        if ((a >= vertexCount) | (b >= vertexCount) | (c >= vertexCount))
        {
            valid = false;
            break;
        }
        if (untilChunk-- == 0)
        {
            chunkStart[chunk++] = total;
            untilChunk = chunkSize - 1;
        }
        const Vector3f p0 = positions[a];
        // Has to stay the same formula as TriangleArea, so that lists and strips are weighted
        // alike.
        const float weight = 0.5f * Magnitude(Cross(positions[b] - p0, positions[c] - p0));
        *write++ = MeshPrimitive{weight, a, b, c, slot};
        total += weight;
    }
    out.write = write;
    out.total = total;
    out.untilChunk = untilChunk;
    out.chunk = chunk;
    return valid;
}

// Appends the sub-mesh's primitives; false when an index is at or past the vertex count.
bool AppendPrimitives(const SubMeshIndices& indices, const Positions& positions, uint32_t vertexCount, int32_t slot, PrimitiveWriter& out,
                      int32_t& kind)
{
    const uint32_t n = indices.count;
    // Both lambdas check their indices before touching a position and write nothing when they
    // return false.
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            return false;
        out.Add(MeshPrimitive{TriangleArea(positions, a, b, c), a, b, c, slot});
        return true;
    };
    auto segment = [&](uint32_t a, uint32_t b) {
        if (a >= vertexCount || b >= vertexCount)
            return false;
        out.Add(MeshPrimitive{Magnitude(positions[b] - positions[a]), a, b, b, slot});
        return true;
    };
    if (n == 0)
    {
        kind = kMeshPrimitiveSegments;
        if (indices.unreadable)
            return true;
        // Both ends are below vertexCount by the loop's own bounds, so the result needs no test.
        // Four vertices give the segments 0-1, 1-2 and 2-3, matching the vertexCount - 1 counted
        // earlier.
        for (uint32_t v = 1; v < vertexCount; ++v)
            segment(v - 1, v);
        return true;
    }
    switch (indices.topology)
    {
    case kMeshTopologyTriangles:
        kind = kMeshPrimitiveTriangles;
        return indices.size == 4 ? AppendTriangleList<uint32_t>(indices, positions, vertexCount, slot, out)
                                 : AppendTriangleList<uint16_t>(indices, positions, vertexCount, slot, out);
    case kMeshTopologyTriangleStrip:
        kind = kMeshPrimitiveTriangles;
        for (uint32_t j = 0; j + 2 < n; ++j)
        {
            // The turn depends on the window's place j and not on how many triangles were written,
            // so a skipped window still flips the next one. For the strip 0 1 2 3, j = 0 gives 0 1
            // 2 and j = 1 gives 2 1 3.
            const uint32_t a = indices[j], b = indices[j + 1], c = indices[j + 2];
            if (!Distinct(a, b, c))
                continue;
            // Every second triangle of a strip turns the other way.
            if (!((j & 1) == 0 ? triangle(a, b, c) : triangle(b, a, c)))
                return false;
        }
        return true;
    case kMeshTopologyLines:
        kind = kMeshPrimitiveSegments;
        // An odd last index has no partner and is ignored, as n / 2 does in the count.
        for (uint32_t j = 0; j + 1 < n; j += 2)
            if (!segment(indices[j], indices[j + 1]))
                return false;
        return true;
    default: // line strip: CountPrimitives refused every other topology
        kind = kMeshPrimitiveSegments;
        for (uint32_t j = 0; j + 1 < n; ++j)
            if (indices[j] != indices[j + 1] && !segment(indices[j], indices[j + 1]))
                return false;
        return true;
    }
}

// Entry i of the lookup table starts at the first primitive after which the
// running weight passes step * i: the walk of every entry continues from
// the last one's, or from the start of the chunk the entry falls in when
// that lies further on, so it adds the weights in the same order as one walk
// from the first primitive would.
void BuildLookupFromRunningWeights(const dynamic_array<MeshPrimitive>& primitives, const RunningWeights& running, float totalWeight,
                                   dynamic_array<MeshPrimitiveLookup>& lookup)
{
    const uint32_t count = uint32_t(primitives.size());
    // A mesh with few primitives gets one entry for each of them, a larger one gets the maximum.
    const uint32_t entries = count < kMaxMeshPrimitiveLookup ? count : kMaxMeshPrimitiveLookup;
    lookup.resize_uninitialized(entries);
    if (entries == 0)
        return;
    // Rounded up, so a partly filled last chunk is included and no chunkStart entry beyond it is
    // read.
    const uint32_t chunks = (count + running.chunkSize - 1) / running.chunkSize;
    const float step = totalWeight / float(entries);
    uint32_t j = 0;
    float before = 0.0f;
    for (uint32_t i = 0; i < entries; ++i)
    {
        // With weights 1, 1, 2 the step is 4 / 3, the targets are 0, 1.33 and 2.67, and the
        // entries come out as {0, 0}, {1, 1} and {2, 2}.
        const float target = step * float(i);
        uint32_t chunk = 0;
        while (chunk + 1 < chunks && running.chunkStart[chunk + 1] <= target)
            ++chunk;
        // Only ever jumps forward: targets rise with i, so an earlier walk may already be past the
        // start of this chunk.
        if (chunk * running.chunkSize > j)
        {
            j = chunk * running.chunkSize;
            before = running.chunkStart[chunk];
        }
        // The comparison includes equality, so primitives of weight 0 at the target are passed
        // over. If every weight is 0, j reaches count and the entry names no primitive;
        // ChoosePrimitiveByWeight allows for that.
        while (j < count && before + primitives[j].weight <= target)
            before += primitives[j++].weight;
        lookup[i] = MeshPrimitiveLookup{before, j};
    }
}

// Every influence names one of boneCount bones, and the variable form's
// offsets stay inside its array in order.
bool SkinWeightsFitBones(const SharedMeshData& data, uint32_t boneCount)
{
    const uint32_t vertexCount = data.GetVertexCount();
    const dynamic_array<uint32_t>& words = data.GetVariableBoneCountWeights().m_Data;
    if (!words.empty())
    {
        // The array opens with vertexCount + 1 offsets and the influences follow. For two vertices
        // the first offset must therefore be at least 3, and the last may not exceed the array's
        // size.
        if (words.size() < size_t(vertexCount) + 1 || words[0] < vertexCount + 1 || words[vertexCount] > words.size())
            return false;
        // With both ends checked above, rising order is enough to keep every offset between them
        // in range.
        for (uint32_t v = 0; v < vertexCount; ++v)
            if (words[v] > words[v + 1])
                return false;
        // The low 16 bits of an influence are the bone number; the weight in the upper bits does
        // not matter here.
        for (size_t i = words[0]; i < words[vertexCount]; ++i)
            if ((words[i] & 0xFFFFu) >= boneCount)
                return false;
    }
    const VertexData& vertices = data.GetVertexData();
    if (!vertices.HasChannel(kShaderChannelBlendIndices))
        return true;
    const ChannelInfo& info = vertices.GetChannel(kShaderChannelBlendIndices);
    const uint32_t dimension = info.GetDimension();
    const uint32_t componentSize = GetVertexFormatSize(info.format);
    const StridedChannel channel = ReadableMeshChannel(vertices, kShaderChannelBlendIndices, info.format, dimension);
    if (!channel.pointer || componentSize == 0)
        return false;
    // Every component is checked, even one whose weight may be 0, because blending reads the
    // bone's matrix before multiplying it by the weight.
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* element = channel.pointer + size_t(v) * channel.stride;
        for (uint32_t k = 0; k < dimension; ++k)
        {
            const uint8_t* component = element + k * componentSize;
            // Wide enough for both the unsigned and the signed 32-bit formats, so a negative
            // number stays negative and is refused below.
            int64_t index;
            switch (info.format)
            {
            case kChannelFormatUInt32: { uint32_t x; std::memcpy(&x, component, 4); index = x; break; }
            case kChannelFormatSInt32: { int32_t x; std::memcpy(&x, component, 4); index = x; break; }
            case kChannelFormatUInt16: { uint16_t x; std::memcpy(&x, component, 2); index = x; break; }
            case kChannelFormatSInt16: { int16_t x; std::memcpy(&x, component, 2); index = x; break; }
            case kChannelFormatUInt8: index = *component; break;
            case kChannelFormatSInt8: index = int8_t(*component); break;
            default: return false; // bone numbers are integers
            }
            if (index < 0 || index >= int64_t(boneCount))
                return false;
        }
    }
    return true;
}

// Leaves primitiveKind as it was; only AppendPrimitives sets it.
void Clear(const MeshEmissionCacheOutput& out)
{
    out.primitives.resize_uninitialized(0);
    out.lookup.resize_uninitialized(0);
    out.totalWeight = 0.0f;
    out.usedSubMeshCount = 0;
}
} // namespace ShapeEmissionCacheDetail

void BuildMeshPrimitiveLookup(const dynamic_array<MeshPrimitive>& primitives, float totalWeight, dynamic_array<MeshPrimitiveLookup>& lookup)
{
    using namespace ShapeEmissionCacheDetail;
    RunningWeights running(primitives.size());
    // Serves only as a set of counters. Its write pointer is null, so Add must not be called on
    // it; the loop repeats Add's bookkeeping without the store.
    PrimitiveWriter counter{nullptr, running};
    for (const MeshPrimitive& primitive : primitives)
    {
        if (counter.untilChunk-- == 0)
        {
            running.chunkStart[counter.chunk++] = counter.total;
            counter.untilChunk = running.chunkSize - 1;
        }
        counter.total += primitive.weight;
    }
    BuildLookupFromRunningWeights(primitives, running, totalWeight, lookup);
}

// Clears the output first, so each early return leaves it empty, and allocates primitives only
// after the checks that need no index values against the vertex count. That last check happens
// while writing, which is why a failure there has to clear again.
bool BuildMeshEmissionCache(const SharedMeshData& data, const MeshEmissionCacheRequest& request, const MeshEmissionCacheOutput& out)
{
    using namespace ShapeEmissionCacheDetail;
    Clear(out);
    const dynamic_array<SubMesh>& subMeshes = data.GetSubMeshes();
    const uint32_t subMeshCount = uint32_t(subMeshes.size());
    uint32_t first = 0, end = subMeshCount;
    if (request.useMeshMaterialIndex)
    {
        // An index out of range selects no sub-mesh. That is not an error: with readable positions
        // the result is true and an empty cache.
        const bool inRange = request.meshMaterialIndex >= 0 && uint32_t(request.meshMaterialIndex) < subMeshCount;
        first = inRange ? uint32_t(request.meshMaterialIndex) : 0;
        end = inRange ? first + 1 : 0;
    }
    const VertexData& vertices = data.GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();

    // Small meshes count on the stack.
    constexpr uint32_t kStackCounts = 64;
    uint32_t stackCounts[kStackCounts];
    dynamic_array<uint32_t> heapCounts(kMemTempAlloc);
    uint32_t* counts = stackCounts;
    if (end - first > kStackCounts)
    {
        heapCounts.resize_uninitialized(end - first);
        counts = heapCounts.data();
    }
    // Summed in 64 bits so that many sub-meshes cannot wrap the total before it is compared with
    // UINT32_MAX.
    uint64_t total = 0;
    for (uint32_t s = first; s < end; ++s)
    {
        SubMeshIndices indices;
        if (!ReadSubMeshIndices(data, subMeshes[s], indices) || !CountPrimitives(indices, vertexCount, counts[s - first]))
            return false;
        total += counts[s - first];
    }
    const StridedChannel positionChannel = ReadableMeshChannel(vertices, kShaderChannelPosition, kChannelFormatFloat32, 3);
    if (!positionChannel.pointer || total > UINT32_MAX)
        return false;
    if (request.checkBoneWeights && !data.GetBindPoses().empty() && !SkinWeightsFitBones(data, uint32_t(data.GetBindPoses().size())))
        return false;

    // The exact size matters, since the second pass fills every element and the writer cannot grow
    // the array.
    out.primitives.resize_uninitialized(size_t(total));
    RunningWeights running(total);
    const Positions positions{positionChannel.pointer, positionChannel.stride};
    PrimitiveWriter writer{out.primitives.data(), running};
    for (uint32_t s = first; s < end; ++s)
    {
        SubMeshIndices indices;
        // The result can be ignored because the first pass made the same call on the same data and
        // would have returned on failure.
        ReadSubMeshIndices(data, subMeshes[s], indices);
        // The slot counts from the first used sub-mesh: when only sub-mesh 3 is used, its
        // primitives carry slot 0.
        if (!AppendPrimitives(indices, positions, vertexCount, int32_t(s - first), writer, out.primitiveKind))
        {
            Clear(out);
            return false;
        }
    }
    out.totalWeight = writer.total;
    out.usedSubMeshCount = end - first;
    if (request.buildLookup)
        BuildLookupFromRunningWeights(out.primitives, running, writer.total, out.lookup);
    return true;
}
