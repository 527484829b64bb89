/*
 * Packs a mesh's channels, indices and skin weights into bit-packed arrays and rebuilds a mesh
 * from them. Compress and Decompress mirror each other: the order of UV sets, the number of sign
 * bits per vertex and the rule that a vertex's weights add up to 31 are agreed between them and
 * not stored. Decompress treats the record as untrusted, checking limits and counts through
 * IsValid before it changes the mesh. Vertex count is not stored either; it is a third of the
 * position items.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kCompressedMeshSource = "Runtime/Graphics/Mesh/CompressedMesh.cpp";

void LogCompressedMeshError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kCompressedMeshSource, line));
}

void LogUnknownIndexFormat(int32_t format, int32_t line)
{
    const core::string message = Format("Unknown mesh index format %i\n", format);
    LogCompressedMeshError(message.c_str(), line);
}

// Writes dimension floats per vertex into a Float32 channel.
void WriteFloatChannel(VertexData& data, int32_t channel, const float* values, uint32_t dimension, uint32_t count)
{
    const StridedChannel target = data.GetChannelPointer(channel);
    if (!target.pointer)
        return;
    // Steps by the channel's stride, since other channels may lie between two vertices, while the
    // source values are tightly packed.
    for (uint32_t v = 0; v < count; ++v)
        std::memcpy(target.pointer + size_t(v) * target.stride, values + size_t(v) * dimension, dimension * sizeof(float));
}

// A unit vector's third component from two, signed by the bit.
void CompleteUnitVector(float& x, float& y, float& z, bool positive)
{
    // Quantised x and y can together exceed length 1, which makes zz negative. Then x and y are
    // scaled back to unit length and z is 0: 0.8, 0.8 becomes about 0.707, 0.707, 0. In the normal
    // case 0.6, 0 gives z = 0.8.
    const float zz = 1.0f - x * x - y * y;
    if (zz >= 0)
    {
        z = std::sqrt(zz);
    }
    else
    {
        const float length = std::sqrt(x * x + y * y);
        if (length > 0)
        {
            x /= length;
            y /= length;
        }
        z = 0;
    }
    if (!positive)
        z = -z;
}
} // namespace

// Higher levels use fewer bits and so lose more precision. Any other level, 0 included, yields -1
// in each field instead of a bit size.
MeshCompressionBits GetMeshCompressionBits(int32_t level)
{
    switch (level)
    {
        case 1: return {20, 10, 16, 8};
        case 2: return {16, 8, 10, 6};
        case 3: return {10, 6, 8, 4};
        default: return {-1, -1, -1, -1};
    }
}

// Channels the mesh lacks leave their packed arrays untouched, so this expects a freshly made
// record; otherwise old data would remain beside the new.
void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    const VertexData& data = mesh.GetVertexData();
    const uint32_t n = data.GetVertexCount();
    dynamic_array<float> floats(kMemTempAlloc);

    floats.resize_uninitialized(size_t(n) * 3);
    if (data.HasChannel(kShaderChannelPosition))
    {
        mesh.ExtractChannelFloats(kShaderChannelPosition, 3, floats.data());
        m_Vertices.PackFloats(floats.data(), 3, 12, n, bits.position, false);
    }

    const SharedMeshData& payload = *mesh.GetSharedMeshData();
    const dynamic_array<uint8_t>& indices = payload.GetIndexBuffer();
    // The index width is not recorded. Decompress goes by the index format of the mesh it fills,
    // so that must be set before it runs.
    if (payload.GetIndexFormat() == kMeshIndexFormat32)
    {
        dynamic_array<uint32_t> values(kMemTempAlloc);
        values.resize_uninitialized(indices.size() / 4);
        if (!values.empty())
            std::memcpy(values.data(), indices.data(), values.size() * 4);
        m_Triangles.PackInts(values.data(), uint32_t(values.size()));
    }
    else if (payload.GetIndexFormat() == kMeshIndexFormat16)
    {
        dynamic_array<uint16_t> values(kMemTempAlloc);
        values.resize_uninitialized(indices.size() / 2);
        if (!values.empty())
            std::memcpy(values.data(), indices.data(), values.size() * 2);
        m_Triangles.PackInts(values.data(), uint32_t(values.size()));
    }
    else
    {
        LogUnknownIndexFormat(payload.GetIndexFormat(), __LINE__);
    }

    m_UVInfo = 0;
    dynamic_array<float> uvs(kMemTempAlloc);
    for (int32_t uv = 0; uv < 8; ++uv)
    {
        const int32_t channel = kShaderChannelTexCoord0 + uv;
        if (!data.HasChannel(channel))
            continue;
        const uint32_t dimension = std::clamp<uint32_t>(data.GetChannel(channel).dimension & 0xF, 1, 4);
        // Four bits per UV set: the low two hold the dimension minus 1, the third marks the set as
        // present. Two floats in set 0 and three in set 1 give 5 and 6, so m_UVInfo is 0x65.
        m_UVInfo |= ((dimension - 1) | 4u) << (4 * uv);
        const size_t at = uvs.size();
        // Each set is appended whole behind the previous one, not interleaved by vertex.
        // Decompress finds a set by adding up the sizes of those before it.
        uvs.resize_uninitialized(at + size_t(n) * dimension);
        mesh.ExtractChannelFloats(channel, int32_t(dimension), uvs.data() + at);
    }
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), uint32_t(uvs.size()), 0, 1, bits.uv, true);

    // Stores x and y plus the sign of z, as a unit vector's z follows from them; a vector of
    // another length does not keep its length. Tangents add a second bit for the sign of w.
    // Normals thus take one sign per vertex and tangents two, in the order z, w. A component of
    // exactly 0 counts as negative.
    auto packTwoWithSigns = [&](int32_t channel, int32_t dimension, PackedFloatVector& xy, PackedIntVector& signs) {
        dynamic_array<float> all(kMemTempAlloc);
        all.resize_uninitialized(size_t(n) * dimension);
        mesh.ExtractChannelFloats(channel, dimension, all.data());
        dynamic_array<float> pairs(kMemTempAlloc);
        pairs.resize_uninitialized(size_t(n) * 2);
        dynamic_array<uint32_t> bitsOut(kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* const item = all.data() + size_t(v) * dimension;
            pairs[size_t(v) * 2] = item[0];
            pairs[size_t(v) * 2 + 1] = item[1];
            bitsOut.push_back(item[2] > 0 ? 1u : 0u);
            if (dimension == 4)
                bitsOut.push_back(item[3] > 0 ? 1u : 0u);
        }
        xy.PackFloats(pairs.data(), 2, 8, n, bits.normal, false);
        signs.PackInts(bitsOut.data(), uint32_t(bitsOut.size()));
    };
    if (data.HasChannel(kShaderChannelNormal))
        packTwoWithSigns(kShaderChannelNormal, 3, m_Normals, m_NormalSigns);
    if (data.HasChannel(kShaderChannelTangent))
        packTwoWithSigns(kShaderChannelTangent, 4, m_Tangents, m_TangentSigns);

    if (data.HasChannel(kShaderChannelColor))
    {
        floats.resize_uninitialized(size_t(n) * 4);
        mesh.ExtractColors(floats.data());
        m_FloatColors.PackFloats(floats.data(), 4, 16, n, bits.color, false);
    }

    // Only skins with four influences per vertex are packed; for other dimensions the weight
    // arrays are left as they are.
    if (data.HasChannel(kShaderChannelBlendWeights) && data.HasChannel(kShaderChannelBlendIndices) &&
        (data.GetChannel(kShaderChannelBlendWeights).dimension & 0xF) == 4)
    {
        SharedMeshData& writable = *mesh.GetSharedMeshData();
        const BoneWeights4* const skin = static_cast<const BoneWeights4*>(writable.GetBoneWeights(4));
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (uint32_t v = 0; skin && v < n; ++v)
        {
            const BoneWeights4& w = skin[v];
            // Finds the last influence that has a weight, so that zero slots after it are not
            // written, while a zero between used slots is.
            int last = 0;
            for (int k = 1; k < 4; ++k)
                if (w.weight[k] != 0)
                    last = k;
            uint32_t sum = 0;
            int written = 0;
            for (int k = 0; k < 3; ++k)
            {
                // Weights become whole parts of 31, rounded down. Weights 0.5, 0.5 give 15 and 15;
                // the loop ends after the second because no later slot is used, and the missing
                // part is added below, storing 15 and 16.
                const uint32_t q = uint32_t(w.weight[k] * 31.0f);
                weights.push_back(q);
                bones.push_back(uint32_t(w.boneIndex[k]));
                sum += q;
                ++written;
                if (sum > 30 || k + 1 > last)
                    break;
            }
            // A fourth influence stores only its bone, its weight being what is left of 31: 0.4,
            // 0.3, 0.2, 0.1 are stored as 12, 9, 6 and four bones, leaving 4. In other cases the
            // last written weight is topped up to reach 31, since that total is how the reader
            // knows the vertex has ended.
            if (last == 3 && written == 3 && sum <= 30)
                bones.push_back(uint32_t(w.boneIndex[3]));
            else if (sum <= 30)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.PackInts(bones.data(), uint32_t(bones.size()));
    }
}

// The position count sets n, and normals, tangents and colours must be absent or match it exactly.
// Item counts for UVs are left to Decompress, and those for weights and bones to its reading loop,
// which stops at the end of either array.
bool CompressedMesh::IsValid() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    const bool normals = m_Normals.m_NumItems == 0 || (m_Normals.m_NumItems == 2 * n && m_NormalSigns.m_NumItems == n);
    const bool tangents = m_Tangents.m_NumItems == 0 || (m_Tangents.m_NumItems == 2 * n && m_TangentSigns.m_NumItems == 2 * n);
    const bool colors = m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n;
    // Counts and bit sizes come from the file: the bytes must hold them.
    const bool packed = m_Vertices.IsConsistent() && m_UV.IsConsistent() && m_Normals.IsConsistent() && m_NormalSigns.IsConsistent() &&
                        m_Tangents.IsConsistent() && m_TangentSigns.IsConsistent() && m_FloatColors.IsConsistent() &&
                        m_Weights.IsConsistent() && m_BoneIndices.IsConsistent() && m_Triangles.IsConsistent();
    return normals && tangents && colors && packed;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t n = m_Vertices.m_NumItems / 3;
    // For a huge claimed vertex count this sum may wrap, but the vertex limit below refuses such a
    // record anyway. Within the limit it stays at or below 2^23.
    uint32_t uvItems = 0;
    for (int32_t uv = 0; uv < 8; ++uv)
        if ((m_UVInfo >> (4 * uv)) & 4u)
            uvItems += n * (((m_UVInfo >> (4 * uv)) & 3u) + 1);
    // Arrays of equal values take no bits, so a file can claim any count for
    // them: more than these limits is no mesh the player could hold.
    constexpr uint32_t kMaxDecompressedVertices = 1u << 18;
    constexpr uint32_t kMaxDecompressedIndices = 1u << 24;
    const bool withinLimits = n <= kMaxDecompressedVertices && m_Triangles.m_NumItems <= kMaxDecompressedIndices &&
                              m_Weights.m_NumItems <= kMaxDecompressedIndices && m_BoneIndices.m_NumItems <= kMaxDecompressedIndices;
    // All checks come before the mesh is touched, so a refused record leaves it as it was. The
    // limits stand before any allocation sized by the record's counts.
    if (!withinLimits || !IsValid() || (m_UVInfo != 0 && m_UV.m_NumItems < uvItems))
    {
        LogCompressedMeshError("Corrupt compressed mesh", __LINE__);
        return false;
    }

    mesh.UnshareMeshData();
    SharedMeshData& payload = *mesh.GetSharedMeshData();
    dynamic_array<uint8_t>& indices = payload.GetIndexBuffer();
    const int32_t indexFormat = payload.GetIndexFormat();
    if (indexFormat == kMeshIndexFormat32 || indexFormat == kMeshIndexFormat16)
    {
        const uint32_t size = indexFormat == kMeshIndexFormat32 ? 4 : 2;
        indices.resize_filled(size_t(m_Triangles.m_NumItems) * size, 0);
        if (size == 4)
            m_Triangles.UnpackInts(reinterpret_cast<uint32_t*>(indices.data()));
        else
            m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(indices.data()));
    }
    else
    {
        // An unknown format only skips the indices; the vertices are still rebuilt and the result
        // is still true.
        LogUnknownIndexFormat(indexFormat, __LINE__);
    }

    ChannelFormatTable formats = kDefaultChannelFormats;
    uint32_t mask = 0;
    if (m_Vertices.m_NumItems)
        mask |= 1u << kShaderChannelPosition;
    if (m_Normals.m_NumItems)
        mask |= 1u << kShaderChannelNormal;
    if (m_Tangents.m_NumItems)
        mask |= 1u << kShaderChannelTangent;
    uint32_t uvDimensions[8] = {};
    if (m_UVInfo != 0)
    {
        for (int32_t uv = 0; uv < 8; ++uv)
        {
            const uint32_t info = (m_UVInfo >> (4 * uv)) & 0xFu;
            if (!(info & 4u))
                continue;
            uvDimensions[uv] = (info & 3u) + 1;
            mask |= 1u << (kShaderChannelTexCoord0 + uv);
            formats.channels[kShaderChannelTexCoord0 + uv] = {kChannelFormatFloat32, uint8_t(uvDimensions[uv])};
        }
    }
    else if (m_UV.m_NumItems)
    {
        // With no UV info the layout follows from the item count: two floats per vertex in set 0,
        // and a second such set if there are exactly four per vertex. For 100 vertices, 200 items
        // mean one set and 400 mean two.
        uvDimensions[0] = 2;
        mask |= 1u << kShaderChannelTexCoord0;
        if (m_UV.m_NumItems == 4 * n)
        {
            uvDimensions[1] = 2;
            mask |= 1u << kShaderChannelTexCoord1;
        }
    }
    // Start and range bound the packed colours, so values outside 0 to 1 are detected without
    // unpacking. A start of 0 with a range of 2.5 selects float colours, while a range of 1 keeps
    // the default format.
    const bool floatColors = m_FloatColors.m_NumItems && (m_FloatColors.m_Start < 0 || m_FloatColors.m_Start + m_FloatColors.m_Range > 1);
    if (m_FloatColors.m_NumItems)
    {
        mask |= 1u << kShaderChannelColor;
        if (floatColors)
            formats.channels[kShaderChannelColor] = {kChannelFormatFloat32, 4};
    }
    if (m_Weights.m_NumItems)
        mask |= (1u << kShaderChannelBlendWeights) | (1u << kShaderChannelBlendIndices);
    // Channels kept from before would keep their old formats.
    mesh.ResizeVertices(0, 0);
    mesh.ResizeVertices(n, mask, formats, mask);
    VertexData& data = mesh.GetSharedMeshData()->GetVertexData();

    dynamic_array<float> floats(kMemTempAlloc);
    // One scratch buffer at four floats per vertex, the widest channel, serves positions, UVs,
    // normals, tangents and colours in turn; each must be written to the mesh before the next is
    // unpacked.
    floats.resize_uninitialized(size_t(n) * 4);
    if (n)
    {
        m_Vertices.UnpackFloats(floats.data(), 3, 12, 0, int32_t(n));
        WriteFloatChannel(data, kShaderChannelPosition, floats.data(), 3, n);
    }
    uint32_t uvOffset = 0;
    for (int32_t uv = 0; uv < 8 && n; ++uv)
    {
        const uint32_t dimension = uvDimensions[uv];
        // Checked again here because records without UV info were not measured against the item
        // count above. A set that does not fit is skipped and stays unwritten.
        if (!dimension || uvOffset + n * dimension > m_UV.m_NumItems)
            continue;
        m_UV.UnpackFloats(floats.data(), dimension, dimension * 4, uvOffset, int32_t(n));
        WriteFloatChannel(data, kShaderChannelTexCoord0 + uv, floats.data(), dimension, n);
        uvOffset += n * dimension;
    }

    auto unpackWithSigns = [&](const PackedFloatVector& xy, const PackedIntVector& signs, int32_t channel, uint32_t dimension) {
        dynamic_array<float> pairs(kMemTempAlloc);
        pairs.resize_uninitialized(size_t(n) * 2);
        xy.UnpackFloats(pairs.data(), 2, 8, 0, int32_t(n));
        dynamic_array<uint32_t> bits(kMemTempAlloc);
        bits.resize_uninitialized(signs.m_NumItems);
        signs.UnpackInts(bits.data());
        for (uint32_t v = 0; v < n; ++v)
        {
            float* const out = floats.data() + size_t(v) * dimension;
            out[0] = pairs[size_t(v) * 2];
            out[1] = pairs[size_t(v) * 2 + 1];
            // The factor dimension - 2 is the number of signs per vertex: 1 for normals, 2 for
            // tangents, whose w sign sits right after the z sign. IsValid has made sure that many
            // signs exist.
            CompleteUnitVector(out[0], out[1], out[2], bits[size_t(v) * (dimension - 2)] != 0);
            if (dimension == 4)
                out[3] = bits[size_t(v) * 2 + 1] ? 1.0f : -1.0f;
        }
        WriteFloatChannel(data, channel, floats.data(), dimension, n);
    };
    if (m_Normals.m_NumItems && n)
        unpackWithSigns(m_Normals, m_NormalSigns, kShaderChannelNormal, 3);
    if (m_Tangents.m_NumItems && n)
        unpackWithSigns(m_Tangents, m_TangentSigns, kShaderChannelTangent, 4);

    if (m_FloatColors.m_NumItems && n)
    {
        m_FloatColors.UnpackFloats(floats.data(), 4, 16, 0, int32_t(n));
        const StridedChannel target = data.GetChannelPointer(kShaderChannelColor);
        for (uint32_t v = 0; target.pointer && v < n; ++v)
        {
            uint8_t* const out = target.pointer + size_t(v) * target.stride;
            if (floatColors)
            {
                std::memcpy(out, floats.data() + size_t(v) * 4, 16);
                continue;
            }
            // Writes exactly four bytes per vertex, which relies on the default colour format
            // being four 8-bit values. Adding 0.5 rounds to nearest: 0.5 becomes 128.
            for (int k = 0; k < 4; ++k)
                out[k] = uint8_t(std::clamp(floats[size_t(v) * 4 + k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }

    if (m_Weights.m_NumItems)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        weights.resize_uninitialized(m_Weights.m_NumItems);
        bones.resize_uninitialized(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        // Zero-filled so that vertices the weight list does not reach end up with no influence
        // instead of random memory.
        skin.resize_filled(n, BoneWeights4{});
        uint32_t vertex = 0, influence = 0, sum = 0, bone = 0;
        // Bones are consumed in step with the weights; once they run out, bone 0 is used.
        auto nextBone = [&]() { return bone < bones.size() ? int32_t(bones[bone++]) : 0; };
        for (size_t i = 0; i < weights.size() && vertex < n; ++i)
        {
            BoneWeights4& w = skin[vertex];
            w.weight[influence] = float(weights[i]) / 31.0f;
            w.boneIndex[influence] = nextBone();
            sum += weights[i];
            ++influence;
            // A total of 31 ends the vertex after one, two or three weights, and the unused slots
            // stay zero. Testing this first also keeps 31 - sum below from wrapping.
            if (sum >= 31)
            {
                vertex++;
                influence = sum = 0;
            }
            else if (influence == 3)
            {
                // Three weights short of 31 imply a fourth influence: 12, 9, 6 add up to 27, so it
                // gets 4 / 31 and takes the next bone without using up a weight item.
                w.weight[3] = float(31 - sum) / 31.0f;
                w.boneIndex[3] = nextBone();
                vertex++;
                influence = sum = 0;
            }
        }
        mesh.SetBoneWeightsUnchecked(skin.data(), n);
    }
    return true;
}

// Stored data follows the order of these calls, so moving, adding or removing one changes the
// format of the record.
template <class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

template void CompressedMesh::Transfer(BinaryWriteTransfer&);
template void CompressedMesh::Transfer(BinaryReadTransfer&);
template void CompressedMesh::Transfer(PPtrRemapTransfer&);
template void CompressedMesh::Transfer(TypeTreeBuildTransfer&);
template void CompressedMesh::Transfer(SafeBinaryRead&);
