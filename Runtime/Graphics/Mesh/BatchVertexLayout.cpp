#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"

uint32_t GetVertexFormatSize(uint8_t format)
{
    static const uint8_t kSizes[] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format < sizeof(kSizes) ? kSizes[format] : 0;
}

uint32_t BuildBatchVertexLayout(VertexChannelsInfo& out, const VertexChannelsInfo& firstMesh, uint32_t channelMask)
{
    out = VertexChannelsInfo();
    uint32_t offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& source = firstMesh.channels[c];
        if (!(channelMask & (1u << c)) || !source.IsValid())
            continue;
        out.channels[c] = {0, uint8_t(offset), source.format, source.dimension};
        offset += GetVertexFormatSize(source.format) * (source.dimension & 0xF);
    }
    return offset;
}

namespace
{
// The other channels' bytes: fixed-size copies for the usual widths.
inline void CopyOtherBytes(uint8_t* out, const uint8_t* in, uint32_t size)
{
    switch (size)
    {
    case 4:
        std::memcpy(out, in, 4);
        break;
    case 8:
        std::memcpy(out, in, 8);
        break;
    case 12:
        std::memcpy(out, in, 12);
        break;
    case 16:
        std::memcpy(out, in, 16);
        break;
    default:
        std::memcpy(out, in, size);
        break;
    }
}

template <bool kNormals, bool kTangents>
uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& world, uint32_t count, const BatchTransformSource& source)
{
    const float* m = world.m_Data;
    constexpr size_t kInFloats = 3 + (kNormals ? 3 : 0) + (kTangents ? 4 : 0);
    uint8_t* out = destination;
    for (uint32_t v = 0; v < count; ++v)
    {
        float in[kInFloats];
        std::memcpy(in, source.positions + size_t(v) * source.positionStride, sizeof(in));
        float result[kInFloats];
        result[0] = m[0] * in[0] + m[4] * in[1] + m[8] * in[2] + m[12];
        result[1] = m[1] * in[0] + m[5] * in[1] + m[9] * in[2] + m[13];
        result[2] = m[2] * in[0] + m[6] * in[1] + m[10] * in[2] + m[14];
        size_t at = 3;
        if constexpr (kNormals)
        {
            result[3] = m[0] * in[3] + m[4] * in[4] + m[8] * in[5];
            result[4] = m[1] * in[3] + m[5] * in[4] + m[9] * in[5];
            result[5] = m[2] * in[3] + m[6] * in[4] + m[10] * in[5];
            at = 6;
        }
        if constexpr (kTangents)
        {
            result[at] = m[0] * in[at] + m[4] * in[at + 1] + m[8] * in[at + 2];
            result[at + 1] = m[1] * in[at] + m[5] * in[at + 1] + m[9] * in[at + 2];
            result[at + 2] = m[2] * in[at] + m[6] * in[at + 1] + m[10] * in[at + 2];
            result[at + 3] = in[at + 3];
        }
        std::memcpy(out, result, sizeof(result));
        out += sizeof(result);
        if (source.otherSize)
        {
            CopyOtherBytes(out, source.others + size_t(v) * source.otherStride, source.otherSize);
            out += source.otherSize;
        }
    }
    return count;
}
} // namespace

uint32_t TransformBatchVertexKernel(uint8_t* destination, const Matrix4x4f& world, uint32_t count, const BatchTransformSource& source,
                                    uint32_t flags)
{
    switch (flags & (kBatchTransformNormals | kBatchTransformTangents))
    {
    case kBatchTransformNormals:
        return TransformVertices<true, false>(destination, world, count, source);
    case kBatchTransformTangents:
        return TransformVertices<false, true>(destination, world, count, source);
    case kBatchTransformNormals | kBatchTransformTangents:
        return TransformVertices<true, true>(destination, world, count, source);
    default:
        return TransformVertices<false, false>(destination, world, count, source);
    }
}
