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
void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2] + m.Get(r, 3);
}

void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2];
}
} // namespace

uint32_t TransformBatchVertexKernel(uint8_t* destination, const Matrix4x4f& world, uint32_t count, const BatchTransformSource& source,
                                    uint32_t flags)
{
    uint8_t* out = destination;
    for (uint32_t v = 0; v < count; ++v)
    {
        float in[10];
        const uint8_t* vertex = source.positions + size_t(v) * source.positionStride;
        const size_t inBytes = 12 + ((flags & kBatchTransformNormals) ? 12 : 0) + ((flags & kBatchTransformTangents) ? 16 : 0);
        std::memcpy(in, vertex, inBytes);
        float result[10];
        TransformPoint(world, in, result);
        size_t at = 3;
        if (flags & kBatchTransformNormals)
        {
            TransformDirection(world, in + at, result + at);
            at += 3;
        }
        if (flags & kBatchTransformTangents)
        {
            TransformDirection(world, in + at, result + at);
            result[at + 3] = in[at + 3];
            at += 4;
        }
        std::memcpy(out, result, at * 4);
        out += at * 4;
        if (source.otherSize)
        {
            std::memcpy(out, source.others + size_t(v) * source.otherStride, source.otherSize);
            out += source.otherSize;
        }
    }
    return count;
}
