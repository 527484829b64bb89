// The canvas geometry writer: each valid item's vertices (transformed positions, colours, uvs and
// the optional channels) and its indices rebased to where its vertices start, with the usual
// layout in one branch-free loop and, on processors with AVX2, two vertices a step.
#include "Modules/UI/CanvasJobs.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasJobsSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/Simd/MatrixColumns.h"

namespace UI
{
namespace
{
// One source channel of an item: where its first vertex is and how far apart vertices are; null
// when the mesh lacks it in a form the canvas reads.
struct CanvasSourceChannel
{
    const uint8_t* pointer = nullptr;
    uint32_t stride = 0;
};

CanvasSourceChannel FloatChannelOf(const VertexData& data, int32_t channel, uint32_t firstVertex, int32_t components)
{
    if (!data.HasChannel(channel) || !data.GetDataPointer())
        return {};
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != kChannelFormatFloat32 || (info.dimension & 0xF) < components)
        return {};
    const StridedChannel strided = data.GetChannelPointer(channel, firstVertex);
    return {strided.pointer, strided.stride};
}

uint8_t CanvasUnitToByte(float value)
{
    // NaN fails both tests and is written as 0.
    const float clamped = value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// The item's vertex colours: 8-bit channels as they are, float channels converted; else none.
struct CanvasColorSource
{
    CanvasSourceChannel channel;
    bool isFloat = false;
};

CanvasColorSource ColorChannelOf(const VertexData& data, uint32_t firstVertex)
{
    if (!data.HasChannel(kShaderChannelColor) || !data.GetDataPointer())
        return {};
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    if ((info.dimension & 0xF) != 4 || (info.format != kChannelFormatUNorm8 && info.format != kChannelFormatFloat32))
        return {};
    const StridedChannel strided = data.GetChannelPointer(kShaderChannelColor, firstVertex);
    return {{strided.pointer, strided.stride}, info.format == kChannelFormatFloat32};
}

void ReadSourceColor(const CanvasColorSource& source, uint32_t i, uint8_t out[4])
{
    const uint8_t* at = source.channel.pointer + static_cast<size_t>(i) * source.channel.stride;
    if (!source.isFloat)
    {
        std::memcpy(out, at, 4);
        return;
    }
    float color[4];
    std::memcpy(color, at, sizeof(color));
    for (int32_t c = 0; c < 4; ++c)
        out[c] = CanvasUnitToByte(color[c]);
}

template <int32_t Components>
void ReadSourceFloats(const CanvasSourceChannel& channel, uint32_t i, float* out)
{
    if (channel.pointer)
        std::memcpy(out, channel.pointer + static_cast<size_t>(i) * channel.stride, sizeof(float) * Components);
}

uint8_t* WriteFloats(uint8_t* cursor, const float* values, int32_t count)
{
    std::memcpy(cursor, values, sizeof(float) * count);
    return cursor + sizeof(float) * count;
}

// An item's mesh, vertex range and index range as three words. Runs of items are told apart by
// whole words: the compiler merges compares of narrow fields into wide loads of narrow stores,
// which stall.
struct CanvasItemRange
{
    uint64_t words[3] = {0, 0, 0};
};
static_assert(offsetof(BatchDrawItem, meshData) == 0 && offsetof(BatchDrawItem, indexCount) + sizeof(uint32_t) == sizeof(CanvasItemRange),
              "the item's mesh and ranges lead it, unpadded");

CanvasItemRange RangeOfItem(const BatchDrawItem& item)
{
    CanvasItemRange range;
    std::memcpy(range.words, &item, sizeof(range.words));
    return range;
}

// Where an item's channels are read from; the same for consecutive items of one mesh range.
struct CanvasItemSources
{
    uint64_t meshWord = 0;
    uint64_t vertexRangeWord = 0;
    uint32_t readable = 0;
    bool baseLayout = false; // the usual layout, see CanWriteBaseItemVertices
    CanvasSourceChannel position;
    CanvasSourceChannel normal;
    CanvasSourceChannel tangent;
    CanvasColorSource color;
    CanvasSourceChannel uvs[4];
};

void ResolveItemSources(const BatchDrawItem& item, const CanvasGeometryWrite& write, CanvasItemSources& sources)
{
    const CanvasItemRange range = RangeOfItem(item);
    if (sources.meshWord == range.words[0] && sources.vertexRangeWord == range.words[1])
        return;
    sources = CanvasItemSources();
    sources.meshWord = range.words[0];
    sources.vertexRangeWord = range.words[1];
    const VertexData& data = item.meshData->GetVertexData();
    const uint32_t sourceCount = data.GetVertexCount();
    // A sub-mesh reaching past its vertex data gives default vertices rather than reading beyond it.
    sources.readable = item.firstVertex < sourceCount ? std::min(item.vertexCount, sourceCount - item.firstVertex) : 0;
    if (!sources.readable)
        return;
    const uint32_t first = item.firstVertex;
    sources.position = FloatChannelOf(data, kShaderChannelPosition, first, 3);
    if (write.channelsFlag & kCanvasChannelNormal)
        sources.normal = FloatChannelOf(data, kShaderChannelNormal, first, 3);
    if (write.channelsFlag & kCanvasChannelTangent)
        sources.tangent = FloatChannelOf(data, kShaderChannelTangent, first, 4);
    sources.color = ColorChannelOf(data, first);
    const int32_t uvFlags[4] = {0, kCanvasChannelUV1, kCanvasChannelUV2, kCanvasChannelUV3};
    for (int32_t u = 0; u < 4; ++u)
    {
        if (u == 0 || (write.channelsFlag & uvFlags[u]))
            sources.uvs[u] = FloatChannelOf(data, kShaderChannelTexCoord0 + u, first, 2);
    }
    const int32_t extraChannels = kCanvasChannelNormal | kCanvasChannelTangent | kCanvasChannelUV1 | kCanvasChannelUV2 | kCanvasChannelUV3;
    sources.baseLayout = !(write.channelsFlag & extraChannels) && write.stride == 24 && sources.readable == item.vertexCount &&
                         sources.position.pointer && sources.uvs[0].pointer;
}

void WriteItemVertices(const BatchDrawItem& item, const CanvasGeometryWrite& write, const CanvasItemSources& sources, const float* byteToUnit,
                       const uint8_t plainColor[4], uint8_t* cursor)
{
    const uint32_t readable = sources.readable;
    const CanvasSourceChannel& position = sources.position;
    const CanvasSourceChannel& normal = sources.normal;
    const CanvasSourceChannel& tangent = sources.tangent;
    const CanvasColorSource& color = sources.color;
    const CanvasSourceChannel* uvs = sources.uvs;
    const bool hasNormal = (write.channelsFlag & kCanvasChannelNormal) != 0;
    const bool hasTangent = (write.channelsFlag & kCanvasChannelTangent) != 0;
    const bool uvWritten[4] = {true, (write.channelsFlag & kCanvasChannelUV1) != 0, (write.channelsFlag & kCanvasChannelUV2) != 0,
                               (write.channelsFlag & kCanvasChannelUV3) != 0};
    const bool convertColor = color.channel.pointer != nullptr;
    const Matrix4x4f m = item.transform;
    for (uint32_t i = 0; i < item.vertexCount; ++i)
    {
        const bool inside = i < readable;
        float p[3] = {0.0f, 0.0f, 0.0f};
        if (inside)
            ReadSourceFloats<3>(position, i, p);
        const Vector3f moved = m.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
        const float outPosition[3] = {moved.x, moved.y, moved.z};
        cursor = WriteFloats(cursor, outPosition, 3);
        if (hasNormal)
        {
            float n[3] = {0.0f, 0.0f, -1.0f};
            if (inside)
                ReadSourceFloats<3>(normal, i, n);
            const Vector3f v = m.MultiplyVector3(Vector3f(n[0], n[1], n[2]));
            const float outNormal[3] = {v.x, v.y, v.z};
            cursor = WriteFloats(cursor, outNormal, 3);
        }
        if (hasTangent)
        {
            float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            if (inside)
                ReadSourceFloats<4>(tangent, i, t);
            const Vector3f v = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float outTangent[4] = {v.x, v.y, v.z, t[3]};
            cursor = WriteFloats(cursor, outTangent, 4);
        }
        if (convertColor && inside)
        {
            uint8_t source[4];
            ReadSourceColor(color, i, source);
            for (int32_t c = 0; c < 3; ++c)
                *cursor++ = CanvasUnitToByte(byteToUnit[source[c]] * item.color[c]);
            *cursor++ = CanvasUnitToByte(source[3] * (1.0f / 255.0f) * item.alpha);
        }
        else
        {
            std::memcpy(cursor, plainColor, 4);
            cursor += 4;
        }
        for (int32_t u = 0; u < 4; ++u)
        {
            if (!uvWritten[u])
                continue;
            float uv[2] = {0.0f, 0.0f};
            if (inside)
                ReadSourceFloats<2>(uvs[u], i, uv);
            cursor = WriteFloats(cursor, uv, 2);
        }
    }
}

// The colour conversions of one write: 8-bit source values to unit floats (linearised first in
// linear space), and to bytes for items whose colour and alpha are both white. Built when the
// first item with vertex colours needs them: plain-coloured items never read them.
struct CanvasColorTables
{
    bool built = false;
    float byteToUnit[256];
    uint8_t whiteColor[256];
    uint8_t whiteAlpha[256];
};

// Out of line, so that the tables are the same whichever item loop asks for them.
__attribute__((noinline)) void BuildCanvasColorTables(CanvasColorTables& tables, uint8_t linear)
{
    for (int32_t b = 0; b < 256; ++b)
    {
        tables.byteToUnit[b] = linear ? GammaToLinearSpace(static_cast<float>(b) / 255.0f) : static_cast<float>(b) / 255.0f;
        // The general path's expressions with a colour and alpha of 1.
        tables.whiteColor[b] = CanvasUnitToByte(tables.byteToUnit[b] * 1.0f);
        tables.whiteAlpha[b] = CanvasUnitToByte(static_cast<float>(b) * (1.0f / 255.0f) * 1.0f);
    }
    tables.built = true;
}

bool IsWhiteItem(const BatchDrawItem& item)
{
    return item.color[0] == 1.0f && item.color[1] == 1.0f && item.color[2] == 1.0f && item.alpha == 1.0f;
}

// The usual layout (position, colour, first uv set; every vertex readable, float positions and uvs,
// no source colours or 8-bit ones on a white item) in one branch-free loop. It writes exactly what
// the general path writes.
bool CanWriteBaseItemVertices(const BatchDrawItem& item, const CanvasItemSources& sources)
{
    return sources.baseLayout && (!sources.color.channel.pointer || (!sources.color.isFloat && IsWhiteItem(item)));
}

// Position, colour and uv of one vertex: the transformed position with the colour bits in its
// fourth lane as one 16-byte store, then the uv. The point is summed in MultiplyPoint3's order, so
// every lane rounds as the scalar transform does.
template <bool kSourceColor>
void WriteBaseVerticesSimd(const Matrix4x4f& transform, const CanvasItemSources& sources, const CanvasColorTables& tables,
                           const uint8_t plainColor[4], uint32_t count, uint8_t* cursor)
{
    const math4::Columns m = math4::LoadColumns(transform);
    const uint32_t maskBits[4] = {~0u, ~0u, ~0u, 0u};
    float maskLanes[4];
    std::memcpy(maskLanes, maskBits, sizeof(maskLanes));
    const math4::float4 positionLanes = math4::Load(maskLanes);
    float plainBits;
    std::memcpy(&plainBits, plainColor, 4);
    const math4::float4 plainLane = math4::Set(0.0f, 0.0f, 0.0f, plainBits);
    const uint8_t* position = sources.position.pointer;
    const uint32_t positionStride = sources.position.stride;
    const uint8_t* uv = sources.uvs[0].pointer;
    const uint32_t uvStride = sources.uvs[0].stride;
    const uint8_t* sourceColor = sources.color.channel.pointer;
    const uint32_t colorStride = sources.color.channel.stride;
    for (uint32_t i = 0; i < count; ++i, cursor += 24, position += positionStride, uv += uvStride)
    {
        // Each coordinate read on its own: a staging array read back lane by lane stalls.
        float x, y, z;
        std::memcpy(&x, position, 4);
        std::memcpy(&y, position + 4, 4);
        std::memcpy(&z, position + 8, 4);
        const math4::float4 moved = ((m.c[0] * math4::Splat(x) + m.c[1] * math4::Splat(y)) + m.c[2] * math4::Splat(z)) + m.c[3];
        math4::float4 colorLane = plainLane;
        if constexpr (kSourceColor)
        {
            const uint8_t* source = sourceColor + static_cast<size_t>(i) * colorStride;
            const uint8_t converted[4] = {tables.whiteColor[source[0]], tables.whiteColor[source[1]], tables.whiteColor[source[2]],
                                          tables.whiteAlpha[source[3]]};
            float convertedBits;
            std::memcpy(&convertedBits, converted, 4);
            colorLane = math4::Set(0.0f, 0.0f, 0.0f, convertedBits);
        }
        math4::Store(reinterpret_cast<float*>(cursor), math4::Select(positionLanes, moved, colorLane));
        std::memcpy(cursor + 16, uv, 8);
    }
}

void WriteBaseItemVertices(const BatchDrawItem& item, const CanvasItemSources& sources, const CanvasColorTables& tables,
                           const uint8_t plainColor[4], uint8_t* cursor)
{
    if (sources.color.channel.pointer)
        WriteBaseVerticesSimd<true>(item.transform, sources, tables, plainColor, item.vertexCount, cursor);
    else
        WriteBaseVerticesSimd<false>(item.transform, sources, tables, plainColor, item.vertexCount, cursor);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The plain-coloured items of the usual layout with AVX2: two vertices a step, one in each half
// of the eight lanes, summed in the order of WriteBaseVerticesSimd (no fused multiply-adds), so
// every lane rounds as it does; an odd last vertex in four lanes the same way.
// Positions up to 20 bytes apart: a pair's six floats come in one masked load of eight lanes,
// which reads nothing but them; the lanes and their spreads depend on the positions' stride.
struct CanvasPairLanes
{
    uint32_t stride = ~0u; // none yet
    bool packed = false;
    __m256i wanted{}, xs{}, ys{}, zs{};
};

__attribute__((target("avx2"))) inline void SetPairLanes(CanvasPairLanes& lanes, uint32_t stride)
{
    const int32_t second = static_cast<int32_t>(stride / 4);
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    lanes.stride = stride;
    lanes.packed = stride % 4 == 0 && stride >= 12 && stride <= 20;
    lanes.wanted = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(3), index),
                                   _mm256_and_si256(_mm256_cmpgt_epi32(index, _mm256_set1_epi32(second - 1)),
                                                    _mm256_cmpgt_epi32(_mm256_set1_epi32(second + 3), index)));
    lanes.xs = _mm256_setr_epi32(0, 0, 0, 0, second, second, second, second);
    lanes.ys = _mm256_add_epi32(lanes.xs, _mm256_set1_epi32(1));
    lanes.zs = _mm256_add_epi32(lanes.xs, _mm256_set1_epi32(2));
}

__attribute__((target("avx2"))) inline void WritePlainItemVerticesAvx2(const BatchDrawItem& item, const CanvasItemSources& sources,
                                                                       CanvasPairLanes& lanes, const uint8_t plainColor[4], uint8_t* cursor)
{
    const float* columns = item.transform.m_Data;
    const __m256 c0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns));
    const __m256 c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns + 4));
    const __m256 c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns + 8));
    const __m256 c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns + 12));
    float plainBits;
    std::memcpy(&plainBits, plainColor, 4);
    const __m256 plain = _mm256_set1_ps(plainBits);
    const uint8_t* position = sources.position.pointer;
    const uint32_t positionStride = sources.position.stride;
    const uint8_t* uv = sources.uvs[0].pointer;
    const uint32_t uvStride = sources.uvs[0].stride;
    if (lanes.stride != positionStride)
        SetPairLanes(lanes, positionStride);
    const bool packed = lanes.packed;
    const __m256i wanted = lanes.wanted, xs = lanes.xs, ys = lanes.ys, zs = lanes.zs;
    const uint32_t count = item.vertexCount;
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2, position += 2 * positionStride, uv += 2 * uvStride, cursor += 48)
    {
        __m256 x, y, z;
        if (packed)
        {
            const __m256 both = _mm256_maskload_ps(reinterpret_cast<const float*>(position), wanted);
            x = _mm256_permutevar8x32_ps(both, xs);
            y = _mm256_permutevar8x32_ps(both, ys);
            z = _mm256_permutevar8x32_ps(both, zs);
        }
        else
        {
            const float* first = reinterpret_cast<const float*>(position);
            const float* second = reinterpret_cast<const float*>(position + positionStride);
            x = _mm256_set_m128(_mm_broadcast_ss(second), _mm_broadcast_ss(first));
            y = _mm256_set_m128(_mm_broadcast_ss(second + 1), _mm_broadcast_ss(first + 1));
            z = _mm256_set_m128(_mm_broadcast_ss(second + 2), _mm_broadcast_ss(first + 2));
        }
        const __m256 moved = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c0, x), _mm256_mul_ps(c1, y)), _mm256_mul_ps(c2, z)), c3);
        const __m256 written = _mm256_blend_ps(moved, plain, 0x88);
        _mm_storeu_ps(reinterpret_cast<float*>(cursor), _mm256_castps256_ps128(written));
        _mm_storeu_ps(reinterpret_cast<float*>(cursor + 24), _mm256_extractf128_ps(written, 1));
        std::memcpy(cursor + 16, uv, 8);
        std::memcpy(cursor + 40, uv + uvStride, 8);
    }
    if (i < count)
    {
        const float* at = reinterpret_cast<const float*>(position);
        const __m128 moved = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm256_castps256_ps128(c0), _mm_broadcast_ss(at)),
                                                              _mm_mul_ps(_mm256_castps256_ps128(c1), _mm_broadcast_ss(at + 1))),
                                                   _mm_mul_ps(_mm256_castps256_ps128(c2), _mm_broadcast_ss(at + 2))),
                                        _mm256_castps256_ps128(c3));
        _mm_storeu_ps(reinterpret_cast<float*>(cursor), _mm_blend_ps(moved, _mm256_castps256_ps128(plain), 0x8));
        std::memcpy(cursor + 16, uv, 8);
    }
}
#endif

// Branch-free so the loop vectorises: an index outside [first, first + count) becomes fallback.
template <typename SourceIndex>
void RebaseCanvasIndices(const uint8_t* source, uint32_t count, uint32_t first, uint32_t vertexCount, uint16_t offset, uint16_t fallback,
                         uint16_t* out)
{
    for (uint32_t j = 0; j < count; ++j)
    {
        SourceIndex index;
        std::memcpy(&index, source + static_cast<size_t>(j) * sizeof(SourceIndex), sizeof(index));
        const uint32_t relative = static_cast<uint32_t>(index) - first;
        out[j] = relative < vertexCount ? static_cast<uint16_t>(index + offset) : fallback;
    }
}

// A run of consecutive items of one sub-mesh shares its indices relative to where each item's
// vertices start; they are rebased once per run and each item adds its start in 16 bits. An index
// outside the item's vertex range (or past the index data) becomes its first vertex, so no index
// points past what is written.
struct CanvasRunIndices
{
    CanvasItemRange range;
    uint64_t baseVertex = 0;
    uint32_t indexCount = 0;
    uint16_t* relative = nullptr;
    uint32_t capacity = 0;

    CanvasRunIndices() = default;
    CanvasRunIndices(const CanvasRunIndices&) = delete;
    CanvasRunIndices& operator=(const CanvasRunIndices&) = delete;
    ~CanvasRunIndices() { FreeCanvasJobMemory(relative); }
};

bool IsSameIndexRun(const BatchDrawItem& item, const CanvasRunIndices& run)
{
    const CanvasItemRange range = RangeOfItem(item);
    return run.range.words[0] == range.words[0] && run.range.words[1] == range.words[1] && run.range.words[2] == range.words[2] &&
           run.baseVertex == item.baseVertex;
}

// The item's indices rebased as if its vertices started at 0.
void ResolveRunIndices(const BatchDrawItem& item, CanvasRunIndices& run)
{
    if (IsSameIndexRun(item, run))
        return;
    if (run.capacity < item.indexCount)
    {
        FreeCanvasJobMemory(run.relative);
        run.capacity = std::max(item.indexCount, run.capacity * 2);
        run.relative = AllocateCanvasJobMemory<uint16_t>(run.capacity);
    }
    run.range = RangeOfItem(item);
    run.baseVertex = item.baseVertex;
    run.indexCount = item.indexCount;
    const SharedMeshData& mesh = *item.meshData;
    const dynamic_array<uint8_t>& bytes = mesh.GetIndexBuffer();
    const uint32_t indexSize = mesh.GetIndexSize();
    // The sub-mesh's first byte counts in the mesh's own index size.
    const uint64_t firstIndex = static_cast<uint64_t>(item.firstIndexByte) / indexSize;
    const uint64_t available = bytes.size() / indexSize > firstIndex ? bytes.size() / indexSize - firstIndex : 0;
    const uint32_t stored = static_cast<uint32_t>(std::min<uint64_t>(item.indexCount, available));
    const uint16_t offset = static_cast<uint16_t>(0u - item.firstVertex - item.baseVertex);
    const uint16_t firstWritten = static_cast<uint16_t>(item.firstVertex + offset);
    uint16_t* out = run.relative;
    if (indexSize == 4)
        RebaseCanvasIndices<uint32_t>(bytes.data() + firstIndex * 4, stored, item.firstVertex, item.vertexCount, offset, firstWritten, out);
    else
        RebaseCanvasIndices<uint16_t>(bytes.data() + firstIndex * 2, stored, item.firstVertex, item.vertexCount, offset, firstWritten, out);
    for (uint32_t j = stored; j < item.indexCount; ++j)
        out[j] = firstWritten;
}

void WriteItemIndices(const CanvasRunIndices& run, uint32_t vertexCursor, uint16_t* out)
{
    const uint16_t start = static_cast<uint16_t>(vertexCursor);
    const uint16_t* relative = run.relative;
    const uint32_t count = run.indexCount;
    uint32_t j = 0;
    // Eight and four 16-bit lanes at a time, adding as the scalar tail does (wrapping).
    const __m128i starts = _mm_set1_epi16(static_cast<short>(start));
    for (; j + 8 <= count; j += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(relative + j)), starts));
    if (j + 4 <= count)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(relative + j)), starts));
        j += 4;
    }
    if (j + 2 <= count)
    {
        int32_t pair;
        std::memcpy(&pair, relative + j, 4);
        pair = _mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(pair), starts));
        std::memcpy(out + j, &pair, 4);
        j += 2;
    }
    if (j < count)
        out[j] = static_cast<uint16_t>(relative[j] + start);
}

#if defined(__x86_64__) && defined(__GNUC__)
// A run of plain-coloured items of the usual layout that share a mesh range, base vertex and
// colour (one sprite drawn many times): their source positions and uvs are the same, so the
// position lanes are spread once for the run and each item only applies its own transform,
// summed as WritePlainItemVerticesAvx2 sums it.
constexpr uint32_t kMaxPlainRunVertices = 16;

struct CanvasPlainRunLanes
{
    __m256 x[kMaxPlainRunVertices / 2];
    __m256 y[kMaxPlainRunVertices / 2];
    __m256 z[kMaxPlainRunVertices / 2];
    uint64_t uvs[kMaxPlainRunVertices];
};

// What items of one run hold alike: the mesh and its ranges, the base vertex, the colour bits.
struct CanvasRunKey
{
    __m128i head;   // mesh, first vertex, vertex count
    __m128i tail;   // first index byte, index count
    __m128i colour; // colour and alpha
    uint32_t baseVertex;
};
static_assert(offsetof(BatchDrawItem, alpha) + sizeof(float) == offsetof(BatchDrawItem, color) + 16, "colour and alpha in 16 bytes");

__attribute__((target("avx2"))) inline CanvasRunKey RunKeyOf(const BatchDrawItem& item)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&item);
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 16)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offsetof(BatchDrawItem, color))), item.baseVertex};
}

// Whether the item would read what the run's items read and write it in the same colour.
__attribute__((target("avx2"))) inline bool ContinuesPlainRun(const CanvasRunKey& key, const BatchDrawItem& item)
{
    const CanvasRunKey other = RunKeyOf(item);
    const __m128i differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(key.head, other.head), _mm_xor_si128(key.tail, other.tail)),
                                        _mm_xor_si128(key.colour, other.colour));
    return _mm_testz_si128(differ, differ) && key.baseVertex == other.baseVertex;
}

// The run's indices for an item whose vertices start at start; six (a quad's) in two stores.
__attribute__((target("avx2"))) inline void WriteRunIndices(const CanvasRunIndices& run, __m128i sixRelative, uint32_t start, uint16_t* out)
{
    if (run.indexCount != 6)
        return WriteItemIndices(run, start, out);
    const __m128i moved = _mm_add_epi16(sixRelative, _mm_set1_epi16(static_cast<short>(start)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), moved);
    const int32_t last = _mm_extract_epi32(moved, 2);
    std::memcpy(out + 4, &last, 4);
}

// One item's vertices from the run's lanes; kVertices 0 reads the count from the item.
template <uint32_t kVertices>
__attribute__((target("avx2"))) inline void WritePlainRunItem(const BatchDrawItem& item, const CanvasPlainRunLanes& lanes, __m256 plain,
                                                              uint8_t* cursor)
{
    const uint32_t vertexCount = kVertices ? kVertices : item.vertexCount;
    const float* columns = item.transform.m_Data;
    const __m256 c0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns));
    const __m256 c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns + 4));
    const __m256 c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns + 8));
    const __m256 c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns + 12));
    for (uint32_t v = 0; v < vertexCount; v += 2, cursor += 48)
    {
        const uint32_t p = v / 2;
        const __m256 moved = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c0, lanes.x[p]), _mm256_mul_ps(c1, lanes.y[p])), _mm256_mul_ps(c2, lanes.z[p])), c3);
        const __m256 written = _mm256_blend_ps(moved, plain, 0x88);
        _mm_storeu_ps(reinterpret_cast<float*>(cursor), _mm256_castps256_ps128(written));
        std::memcpy(cursor + 16, &lanes.uvs[v], 8);
        if (v + 1 == vertexCount)
            break;
        _mm_storeu_ps(reinterpret_cast<float*>(cursor + 24), _mm256_extractf128_ps(written, 1));
        std::memcpy(cursor + 40, &lanes.uvs[v + 1], 8);
    }
}

// Writes items[0], which the caller checked, and the items after it while they continue its run
// and fit the buffers; items that are not valid or have no mesh are passed over as the item loop
// passes them. Answers how many items it went through.
template <uint32_t kVertices>
__attribute__((target("avx2"))) uint32_t WritePlainRunAvx2(const BatchDrawItem* items, uint32_t count, const CanvasItemSources& sources,
                                                           const CanvasRunIndices& run, const uint8_t plainColor[4],
                                                           const CanvasGeometryWrite& write, uint32_t& vertexCursor, uint32_t& indexCursor)
{
    const BatchDrawItem& first = items[0];
    const uint32_t vertexCount = first.vertexCount;
    const uint32_t indexCount = first.indexCount;
    CanvasPlainRunLanes lanes;
    const uint8_t* position = sources.position.pointer;
    const uint32_t positionStride = sources.position.stride;
    for (uint32_t v = 0; v < vertexCount; v += 2)
    {
        // An odd last vertex fills both halves; only the lower one is written.
        const float* a = reinterpret_cast<const float*>(position + static_cast<size_t>(v) * positionStride);
        const float* b = v + 1 < vertexCount ? reinterpret_cast<const float*>(position + static_cast<size_t>(v + 1) * positionStride) : a;
        lanes.x[v / 2] = _mm256_set_m128(_mm_broadcast_ss(b), _mm_broadcast_ss(a));
        lanes.y[v / 2] = _mm256_set_m128(_mm_broadcast_ss(b + 1), _mm_broadcast_ss(a + 1));
        lanes.z[v / 2] = _mm256_set_m128(_mm_broadcast_ss(b + 2), _mm_broadcast_ss(a + 2));
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        std::memcpy(&lanes.uvs[v], sources.uvs[0].pointer + static_cast<size_t>(v) * sources.uvs[0].stride, 8);
    float plainBits;
    std::memcpy(&plainBits, plainColor, 4);
    const __m256 plain = _mm256_set1_ps(plainBits);
    __m128i sixRelative = _mm_setzero_si128();
    if (run.indexCount == 6)
    {
        int32_t last;
        std::memcpy(&last, run.relative + 4, 4);
        sixRelative = _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(run.relative)), last, 2);
    }
    const CanvasRunKey key = RunKeyOf(first);
    // The item loop's bounds: an item past them is left to it.
    const uint32_t vertexCapacity = write.vertexBytes / write.stride;
    const uint32_t indexCapacity = write.indexBytes / kCanvasIndexSize;
    uint8_t* const vertices = static_cast<uint8_t*>(write.vertices);
    uint16_t* const indices = static_cast<uint16_t*>(write.indices);
    uint32_t vertexAt = vertexCursor;
    uint32_t indexAt = indexCursor;
    uint32_t done = 0;
    for (; done < count; ++done)
    {
        const BatchDrawItem& item = items[done];
        if (done > 0)
        {
            if (!item.valid || !item.meshData)
                continue;
            if (!ContinuesPlainRun(key, item) || vertexAt + vertexCount > vertexCapacity || indexAt + indexCount > indexCapacity)
                break;
        }
        WritePlainRunItem<kVertices>(item, lanes, plain, vertices + static_cast<uint64_t>(vertexAt) * 24);
        WriteRunIndices(run, sixRelative, vertexAt, indices + indexAt);
        vertexAt += vertexCount;
        indexAt += indexCount;
    }
    vertexCursor = vertexAt;
    indexCursor = indexAt;
    return done;
}
#endif

// The item loop, for the baseline and (kWide) for processors with AVX2, where the usual
// layout's plain-coloured items write two vertices a step.
template <bool kWide>
inline void WriteCanvasItems(const CanvasGeometryWrite& write, CanvasColorTables& tables)
{
    const uint32_t vertexCapacity = write.vertexBytes / write.stride;
    const uint32_t indexCapacity = write.indexBytes / kCanvasIndexSize;
    uint8_t* vertices = static_cast<uint8_t*>(write.vertices);
    uint16_t* indices = static_cast<uint16_t*>(write.indices);
    CanvasItemSources sources;
    CanvasRunIndices runIndices;
    uint8_t lastColor[16] = {};
    uint8_t plainColor[4] = {};
    bool colorKnown = false;
    uint32_t vertexCursor = 0;
    uint32_t indexCursor = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    [[maybe_unused]] CanvasPairLanes lanes;
#endif
    // Kept in locals: the byte stores of the vertices could otherwise alias them and force reloads.
    const BatchDrawItem* items = write.items;
    const uint32_t itemCount = write.itemCount;
    const uint32_t stride = write.stride;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const BatchDrawItem& item = items[i];
        if (!item.valid || !item.meshData)
            continue;
        // The totals bound the buffers; an item beyond them is not written past their end.
        if (vertexCursor + item.vertexCount > vertexCapacity || indexCursor + item.indexCount > indexCapacity)
            break;
        // An item of the previous item's mesh ranges reads what that one read.
        if (!IsSameIndexRun(item, runIndices))
        {
            ResolveItemSources(item, write, sources);
            ResolveRunIndices(item, runIndices);
            if (sources.color.channel.pointer && !tables.built)
                BuildCanvasColorTables(tables, write.linear);
        }
        // Neighbouring items mostly share a colour; it is converted again only when its bits change.
        static_assert(offsetof(BatchDrawItem, alpha) == offsetof(BatchDrawItem, color) + sizeof(item.color), "colour then alpha");
        if (!colorKnown || std::memcmp(item.color, lastColor, sizeof(lastColor)) != 0)
        {
            const float itemColor[4] = {item.color[0], item.color[1], item.color[2], item.alpha};
            for (int32_t c = 0; c < 4; ++c)
                plainColor[c] = CanvasUnitToByte(itemColor[c]);
            std::memcpy(lastColor, item.color, sizeof(lastColor));
            colorKnown = true;
        }
        uint8_t* target = vertices + static_cast<uint64_t>(vertexCursor) * stride;
        if (CanWriteBaseItemVertices(item, sources))
        {
#if defined(__x86_64__) && defined(__GNUC__)
            if constexpr (kWide)
            {
                if (!sources.color.channel.pointer && item.vertexCount <= kMaxPlainRunVertices && i + 1 < itemCount &&
                    ContinuesPlainRun(RunKeyOf(item), items[i + 1]))
                {
                    const BatchDrawItem* run = items + i;
                    i += (item.vertexCount == 4 ? WritePlainRunAvx2<4>(run, itemCount - i, sources, runIndices, plainColor, write, vertexCursor, indexCursor)
                                                : WritePlainRunAvx2<0>(run, itemCount - i, sources, runIndices, plainColor, write, vertexCursor, indexCursor)) -
                         1;
                    continue;
                }
                if (!sources.color.channel.pointer)
                    WritePlainItemVerticesAvx2(item, sources, lanes, plainColor, target);
                else
                    WriteBaseItemVertices(item, sources, tables, plainColor, target);
            }
            else
#endif
                WriteBaseItemVertices(item, sources, tables, plainColor, target);
        }
        else
            WriteItemVertices(item, write, sources, tables.byteToUnit, plainColor, target);
        WriteItemIndices(runIndices, vertexCursor, indices + indexCursor);
        vertexCursor += item.vertexCount;
        indexCursor += item.indexCount;
    }
}

void WriteCanvasItemsBaseline(const CanvasGeometryWrite& write, CanvasColorTables& tables)
{
    WriteCanvasItems<false>(write, tables);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Flattened, so the item loop and its AVX2 vertex writer become one function of that target.
__attribute__((target("avx2"), flatten)) void WriteCanvasItemsAvx2(const CanvasGeometryWrite& write, CanvasColorTables& tables)
{
    WriteCanvasItems<true>(write, tables);
}

bool CanvasHasAvx2()
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
}
#endif
} // namespace

void WriteCanvasGeometry(const CanvasGeometryWrite& write)
{
    if (!write.vertices || !write.indices || write.stride == 0)
        return;
    CanvasColorTables tables;
#if defined(__x86_64__) && defined(__GNUC__)
    if (CanvasHasAvx2())
        return WriteCanvasItemsAvx2(write, tables);
#endif
    WriteCanvasItemsBaseline(write, tables);
}
} // namespace UI
