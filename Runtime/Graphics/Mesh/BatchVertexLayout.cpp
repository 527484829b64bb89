/*
 * Lays out the vertices of a dynamic batch and writes a mesh's vertices into that layout in world
 * space. BuildBatchVertexLayout fixes the channel offsets and the stride;
 * TransformBatchVertexKernel then picks, once per call, a template instance for the normal and
 * tangent flags, so the vertex loop does not test them. The output is tightly packed: position,
 * normal, tangent, then the remaining channels as one block of bytes.
 */
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"

uint32_t BuildBatchVertexLayout(VertexChannelsInfo& out, const VertexChannelsInfo& firstMesh, uint32_t channelMask)
{
    // Channels skipped below keep this default record. Because the reset comes before the reads,
    // out must not be the same object as firstMesh.
    out = VertexChannelsInfo();
    uint32_t offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& source = firstMesh.channels[c];
        if (!(channelMask & (1u << c)) || !source.IsValid())
            continue;
        out.channels[c] = {0, uint8_t(offset), source.format, source.dimension};
        // The low four bits of dimension hold the component count. Two channels of three 4-byte
        // components get offsets 0 and 12 and a stride of 24.
        offset += GetVertexFormatSize(source.format) * (source.dimension & 0xF);
    }
    return offset;
}

namespace
{
// The other channels' bytes: fixed-size copies for the usual widths.
inline void CopyOtherBytes(uint8_t* out, const uint8_t* in, uint32_t size)
{
    // A constant size lets the compiler turn the copy into plain loads and stores, which matters
    // in a per-vertex loop.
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
    // Column by column, in the order the scalar products add: (m0 x + m4 y)
    // + m8 z + m12, the same bits as a scalar transform.
    const math4::float4 c0 = math4::Load(world.m_Data);
    const math4::float4 c1 = math4::Load(world.m_Data + 4);
    const math4::float4 c2 = math4::Load(world.m_Data + 8);
    const math4::float4 c3 = math4::Load(world.m_Data + 12);
    // The fields must lie back to back in the source, as one copy reads them all: 10 floats with
    // both normal and tangent, 7 with a tangent alone, which is then expected right after the
    // position.
    constexpr size_t kInFloats = 3 + (kNormals ? 3 : 0) + (kTangents ? 4 : 0);
    constexpr size_t kOutBytes = kInFloats * sizeof(float);
    const bool others = source.otherSize != 0;
    uint8_t* out = destination;
    const uint8_t* in = source.positions;
    for (uint32_t v = 0; v < count; ++v, in += source.positionStride)
    {
        float f[kInFloats];
        std::memcpy(f, in, sizeof(f));
        const math4::float4 p = c0 * math4::Splat(f[0]) + c1 * math4::Splat(f[1]) + c2 * math4::Splat(f[2]) + c3;
        // A full four-lane store spills into the next field, which is
        // written afterwards; the vertex's last field is stored exactly.
        if (kNormals || kTangents || others)
            math4::Store(reinterpret_cast<float*>(out), p);
        else
            math4::Store3(out, p);
        size_t at = 3;
        if constexpr (kNormals)
        {
            // Leaves out c3, since directions do not translate. The result is not renormalised, so
            // a scaled matrix yields a scaled normal.
            const math4::float4 n = c0 * math4::Splat(f[3]) + c1 * math4::Splat(f[4]) + c2 * math4::Splat(f[5]);
            if (kTangents || others)
                math4::Store(reinterpret_cast<float*>(out) + 3, n);
            else
                math4::Store3(out + 12, n);
            at = 6;
        }
        if constexpr (kTangents)
        {
            const math4::float4 t = c0 * math4::Splat(f[at]) + c1 * math4::Splat(f[at + 1]) + c2 * math4::Splat(f[at + 2]);
            // Three lanes only: the fourth float is the tangent's w, a handedness sign that is
            // copied unchanged from the source.
            math4::Store3(out + at * 4, t);
            std::memcpy(out + at * 4 + 12, &f[at + 3], 4);
        }
        out += kOutBytes;
        if (others)
        {
            CopyOtherBytes(out, source.others + size_t(v) * source.otherStride, source.otherSize);
            out += source.otherSize;
        }
    }
    return count;
}
} // namespace

// Bits other than the normal and tangent flags are masked off, and with neither set only positions
// are transformed.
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
