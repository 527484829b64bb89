// Structural edits of a mesh: vertex count and channel set with the stream
// layout they call for, sub-mesh count, index format and size, clearing.
// Every edit makes the payload the mesh's own first.
#include <algorithm>
#include <bit>
#include <cstring>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace
{
constexpr uint32_t kSkinChannelBits = kShaderChannelsSkin;
constexpr uint32_t kBlendIndicesBit = 1u << kShaderChannelBlendIndices;
constexpr uint32_t kColorAndTexCoordBits = 0xFF8;
// Full weight for one influence word of bone 0.
constexpr uint32_t kFullWeightBone0 = 0xFFFF0000u;
} // namespace

// Picks the stream for each channel. Without skin or blend shapes the current order is kept;
// otherwise the channels that deformation rewrites get stream 0 to themselves, apart from the
// static ones.
ChannelOrder Mesh::ChooseStreamLayout(uint32_t channelMask) const
{
    const bool split = (channelMask & kBlendIndicesBit) || !m_SharedMeshData->GetVariableBoneCountWeights().empty() ||
                       !m_Shapes.channels.empty();
    if (!split)
        return GetVertexData().GetChannelOrder();
    // Skinning and blend shapes rewrite positions, normals and tangents only.
    const uint32_t otherStream = (channelMask & kColorAndTexCoordBits) ? 1 : 0;
    // Stream numbers stay contiguous. Positions with texture coordinates and blend indices give
    // streams 0, 1 and 2; without colours or texture coordinates otherStream falls back to 0 and
    // the skin channels take stream 1.
    const uint32_t skinStream = otherStream + 1;
    ChannelOrder order;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t stream = c <= kShaderChannelTangent ? 0 : c <= kShaderChannelTexCoord7 ? otherStream : skinStream;
        // The stream sits in the high four bits and the channel in the low four, so channel 4 in
        // stream 1 is stored as 0x14.
        order.entries[c] = uint8_t(stream << 4 | uint32_t(c));
    }
    return order;
}

// Applies a change already worked out by ResizeVertices. The payload must be the mesh's own by
// now, since this writes to it without unsharing.
void Mesh::ResizeVertexData(uint32_t count, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order, const ChannelFormatTable& formats)
{
    VertexData& data = m_SharedMeshData->GetVertexData();
    // Read before the resize, because the variable bone weights are adjusted from the old count to
    // the new one.
    const uint32_t oldCount = data.GetVertexCount();
    data.Resize(count, addMask, removeMask, order, formats);
    if (oldCount != count && !m_SharedMeshData->GetVariableBoneCountWeights().empty())
        ResizeVariableBoneWeights(oldCount, count);
    // Converted weights of the old vertices would be read past their end.
    m_SharedMeshData->GetBoneWeights4().clear_dealloc();
    m_DirtyFlags |= kMeshVerticesDirty;
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channelMask)
{
    ResizeVertices(count, channelMask, kDefaultChannelFormats, 0);
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channelMask, const ChannelFormatTable& formats, uint32_t formatMask)
{
    ResizeVertices(count, channelMask, formats, formatMask, ChooseStreamLayout(channelMask | formatMask));
}

// The mask names the whole set of channels wanted, not additions: a present channel missing from
// both channelMask and formatMask is removed. The other overloads and the add and remove helpers
// all end here.
void Mesh::ResizeVertices(uint32_t count, uint32_t channelMask, const ChannelFormatTable& formats, uint32_t formatMask,
                          const ChannelOrder& layout)
{
    const VertexData& data = GetVertexData();
    const uint32_t present = data.GetChannelMask();
    const uint32_t mask = (channelMask | formatMask) & kShaderChannelsAll;
    // Requested formats that a present channel already has change nothing.
    uint32_t changedFormats = 0;
    // Visits the set bits from the lowest up, as bits & (bits - 1) clears the lowest one: 0b1010
    // handles channel 1, then channel 3.
    for (uint32_t bits = formatMask & present; bits; bits &= bits - 1)
    {
        const int c = std::countr_zero(bits);
        const ChannelInfo& channel = data.GetChannel(c);
        if (channel.format != formats.channels[c].format || channel.GetDimension() != formats.channels[c].dimension)
            changedFormats |= 1u << c;
    }
    // A present channel whose format changes is passed as an added one too, which is how the new
    // format reaches the resize.
    const uint32_t addMask = (mask & ~present) | changedFormats;
    const uint32_t removeMask = present & ~mask;
    if (count == data.GetVertexCount() && addMask == 0 && removeMask == 0)
        return;
    // The references into the old payload have served their purpose here. Unsharing can give the
    // mesh another payload, so data is not used past this point.
    UnshareMeshData();
    ChannelFormatTable table = kDefaultChannelFormats;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (formatMask >> c & 1u)
            table.channels[c] = formats.channels[c];
    ResizeVertexData(count, addMask, removeMask, layout, table);
}

// Joining the present channels keeps them from being removed. The format mask is 0, so a channel
// that already exists keeps its format.
void Mesh::AddChannels(uint32_t channelMask)
{
    const uint32_t mask = GetAvailableChannels() | channelMask;
    ResizeVertices(GetVertexCount(), mask, kDefaultChannelFormats, 0, ChooseStreamLayout(mask));
}

void Mesh::AddChannels(uint32_t channelMask, const ChannelFormatTable& formats)
{
    const uint32_t mask = GetAvailableChannels() | channelMask;
    // channelMask doubles as the format mask, so a requested channel that exists in another format
    // is changed to the given one.
    ResizeVertices(GetVertexCount(), mask, formats, channelMask, ChooseStreamLayout(mask));
}

void Mesh::RemoveChannels(uint32_t channelMask)
{
    const uint32_t mask = GetAvailableChannels() & ~channelMask;
    ResizeVertices(GetVertexCount(), mask, kDefaultChannelFormats, 0, ChooseStreamLayout(mask));
}

// The array opens with one start word per vertex plus an end word, followed by the influences;
// start words are positions in this same array. Vertices with one and two influences read {3, 4,
// 6, a, b, c}. Cut to one vertex this becomes {2, 3, a}; grown to three it becomes {4, 5, 7, 8, a,
// b, c, kFullWeightBone0}.
void Mesh::ResizeVariableBoneWeights(uint32_t oldCount, uint32_t newCount)
{
    dynamic_array<uint32_t>& words = m_SharedMeshData->GetVariableBoneCountWeights().m_Data;
    // The start words name how many vertices the array describes.
    const uint32_t described = words.empty() ? 0 : std::min<uint32_t>(words[0] > 0 ? words[0] - 1 : 0, oldCount);
    // An empty array, or one too short for its own start words, is left as it is, because the code
    // below reads words[described].
    if (described + 1 > words.size())
        return;
    dynamic_array<uint32_t> resized(m_SharedMeshData->GetLabel());
    if (newCount < described)
    {
        // Cut the removed vertices' influences and their start words.
        const uint32_t end = std::min<uint32_t>(words[newCount], uint32_t(words.size()));
        // Clamping first to end keeps end - first from wrapping below zero when the start words
        // are inconsistent.
        const uint32_t first = std::min<uint32_t>(words[0], end);
        resized.resize_uninitialized(size_t(newCount) + 1 + (end - first));
        // Each removed vertex takes one start word away, which moves all influences down by one
        // place, so the start words that remain drop by the same amount.
        const uint32_t moved = described - newCount;
        for (uint32_t v = 0; v <= newCount; ++v)
            resized[v] = words[v] - moved;
        std::copy(words.begin() + first, words.begin() + end, resized.begin() + newCount + 1);
    }
    else
    {
        // Each added vertex gets one influence: bone 0 at full weight.
        const uint32_t added = newCount - described;
        const uint32_t end = std::min<uint32_t>(words[described], uint32_t(words.size()));
        const uint32_t first = std::min<uint32_t>(words[0], end);
        const uint32_t influences = end - first;
        resized.resize_uninitialized(size_t(newCount) + 1 + influences + added);
        for (uint32_t v = 0; v <= described; ++v)
            resized[v] = words[v] + added;
        // One influence per added vertex makes each new start word one higher than the last. The
        // first begins where the old influences end.
        for (uint32_t v = 1; v <= added; ++v)
            resized[described + v] = resized[described] + v;
        std::copy(words.begin() + first, words.begin() + end, resized.begin() + newCount + 1);
        std::fill(resized.begin() + newCount + 1 + influences, resized.end(), kFullWeightBone0);
    }
    words.swap(resized);
}

// Leaves one empty sub-mesh and no vertices or indices. With keepVertexLayout the channels and
// formats survive at zero vertices, ready for refilling.
void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    subMeshes.clear();
    subMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_SharedMeshData->GetIndexBuffer().clear_dealloc();
    VertexData& data = m_SharedMeshData->GetVertexData();
    // Taken before the vertex data is replaced, since MarkModified is told which channels the mesh
    // had.
    const uint32_t oldMask = data.GetChannelMask();
    if (data.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            data.Resize(0, 0, 0, data.GetChannelOrder(), data.GetChannelFormats());
        }
        else
        {
            VertexData empty;
            empty.SetOwnerLabel(data.GetOwnerLabel());
            // The old vertex data moves into the local and is destroyed with it, while the mesh
            // keeps an empty one under the same owner label.
            data.Swap(empty);
        }
        m_DirtyFlags |= kMeshVerticesDirty;
    }
    ClearSkinCache();
    MarkModified(oldMask, true);
}

void Mesh::SetSubMeshCount(int32_t count, bool recalculateBounds)
{
    // A negative count is treated as 0, which leaves no sub-mesh at all, whereas Clear leaves one.
    const uint32_t wanted = count < 0 ? 0u : uint32_t(count);
    if (wanted == uint32_t(GetSubMeshCount()))
        return;
    UnshareMeshData();
    dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    dynamic_array<uint8_t>& indices = m_SharedMeshData->GetIndexBuffer();
    if (wanted == 0)
    {
        indices.clear_dealloc();
        subMeshes.clear_dealloc();
        return;
    }
    if (wanted < subMeshes.size())
    {
        // The buffer is cut where the first removed sub-mesh starts, which relies on sub-meshes
        // lying in ascending order. With starts at bytes 0, 600 and 1200, a count of 1 keeps 600
        // bytes. The minimum stops a start past the end from growing the buffer.
        indices.resize_uninitialized(std::min<size_t>(subMeshes[wanted].firstByte, indices.size()));
        subMeshes.resize_uninitialized(wanted);
        return;
    }
    while (subMeshes.size() < wanted)
    {
        SubMesh added;
        // An added sub-mesh begins at the end of the present indices and covers none of them until
        // it is given a range.
        added.firstByte = uint32_t(indices.size());
        subMeshes.push_back(added);
    }
    if (recalculateBounds)
        RecalculateBounds();
}

// Indices are dropped rather than converted, because the old bytes mean nothing at another index
// size. The sub-meshes that pointed into them go as well.
void Mesh::SetIndexFormat(int32_t format)
{
    if (format == GetIndexFormat())
        return;
    UnshareMeshData();
    dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    subMeshes.clear();
    subMeshes.push_back(SubMesh());
    m_SharedMeshData->GetIndexBuffer().clear_dealloc();
    m_SharedMeshData->SetIndexFormat(format);
}

void Mesh::ResizeIndices(uint32_t count)
{
    const size_t bytes = size_t(count) * m_SharedMeshData->GetIndexSize();
    if (bytes == m_SharedMeshData->GetIndexBuffer().size())
        return;
    UnshareMeshData();
    // Added bytes are uninitialized, so the caller has to write them before they are read.
    // Sub-mesh ranges are not adjusted.
    m_SharedMeshData->GetIndexBuffer().resize_uninitialized(bytes);
}

void Mesh::SwapIndexByteOrder()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& indices = m_SharedMeshData->GetIndexBuffer();
    const size_t size = m_SharedMeshData->GetIndexSize();
    // Reverses the bytes of one index at a time: 34 12 becomes 12 34. The bound leaves an
    // incomplete index at the end untouched.
    for (size_t at = 0; at + size <= indices.size(); at += size)
        std::reverse(indices.begin() + at, indices.begin() + at + size);
}

void Mesh::SetBoneWeightsUnchecked(const BoneWeights4* weights, uint32_t count)
{
    // Both skin channels in their record form: one stream, stride 32.
    AddChannels(kSkinChannelBits, kDefaultChannelFormats);
    // AddChannels returns without unsharing when the channels already fit, so the payload must be
    // made the mesh's own here before the copy writes into it.
    UnshareMeshData();
    const StridedChannel stream = GetVertexData().GetChannelPointer(kShaderChannelBlendWeights);
    if (stream.pointer && count != 0)
        std::memcpy(stream.pointer, weights, size_t(std::min(count, GetVertexCount())) * sizeof(BoneWeights4));
    // The converted copy describes the old weights, as does the skin cache, so both are dropped
    // after the write.
    m_SharedMeshData->GetBoneWeights4().clear_dealloc();
    ClearSkinCache();
}
