/*
 * Holds a mesh's vertex, index and skin data and hands out its bone weights as fixed records of
 * one, two or four influences, or as packed variable words. GetBoneWeights tries its sources in
 * order: a filled cache, the variable words, the vertex stream itself when its layout already
 * matches, and last a conversion of the skin channels. One- and two-influence requests that get as
 * far as the conversion are cut down from the four-influence result, so they can fill that cache
 * too.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include <algorithm>
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Mesh/SharedMeshData";
}

SharedMeshData::SharedMeshData(MemLabelId label)
    : ThreadSharedObject(label), m_IndexBuffer(label), m_SubMeshes(label), m_BindPoses(label), m_BoneWeights1(label), m_BoneWeights2(label),
      m_BoneWeights4(label)
{
    m_VertexData.SetOwnerLabel(label);
}

// The base is built from the label alone, so the source's reference count is not taken over. The
// device buffer pointers are copied as pointers, so both payloads name the same buffers.
SharedMeshData::SharedMeshData(MemLabelId label, const SharedMeshData& source)
    : ThreadSharedObject(label), m_GPUIndexBuffer(source.m_GPUIndexBuffer), m_GPUVertexBuffer(source.m_GPUVertexBuffer),
      m_VertexData(source.m_VertexData), m_IndexBuffer(source.m_IndexBuffer), m_SubMeshes(source.m_SubMeshes),
      m_BindPoses(source.m_BindPoses), m_BoneWeights1(source.m_BoneWeights1), m_BoneWeights2(source.m_BoneWeights2),
      m_BoneWeights4(source.m_BoneWeights4), m_VariableBoneCountWeights(source.m_VariableBoneCountWeights),
      m_IndexFormat(source.m_IndexFormat)
{
}

SharedMeshData::~SharedMeshData() = default;

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    return NewThreadShared<SharedMeshData>(label, kSourceFile, __LINE__);
}

SharedMeshData* SharedMeshData::CreateCopy(MemLabelId label, const SharedMeshData& source)
{
    return NewThreadShared<SharedMeshData>(label, kSourceFile, __LINE__, source);
}

// The blend indices decide, not the weights: a mesh with an index channel alone counts as skinned,
// and the four-influence conversion then gives its first bone full weight.
bool SharedMeshData::HasBoneWeights() const
{
    return m_VertexData.HasChannel(kShaderChannelBlendIndices) || !m_VariableBoneCountWeights.empty();
}

namespace
{
// The stream holding the blend indices holds exactly the skin channels in
// the n-influence record form: weights Float32 x n at offset 0, indices UInt32 x n.
bool SkinStreamMatches(const VertexData& data, uint32_t n, uint32_t streamChannels)
{
    const ChannelInfo& indices = data.GetChannel(kShaderChannelBlendIndices);
    const ChannelInfo& weights = data.GetChannel(kShaderChannelBlendWeights);
    // Comparing the whole channel mask rejects a stream that also carries, say, positions, since
    // its vertices could not be read as bare skin records.
    if (data.GetStream(indices.stream & 3).channelMask != streamChannels)
        return false;
    if (indices.format != kChannelFormatUInt32 || indices.GetDimension() != n)
        return false;
    if (!(streamChannels & (1u << kShaderChannelBlendWeights)))
        return indices.offset == 0;
    return weights.stream == indices.stream && weights.offset == 0 && weights.format == kChannelFormatFloat32 && weights.GetDimension() == n;
}

BoneWeights2 FirstTwoInfluences(const BoneWeights4& weights)
{
    BoneWeights2 two{};
    // Dropping influences three and four loses their share, so the remaining two are scaled to add
    // up to one: 0.5, 0.3, 0.1, 0.1 has a sum of 0.8 here and gives 0.625 and 0.375. A zero sum
    // leaves both weights at zero instead of dividing by it.
    const float sum = weights.weight[0] + weights.weight[1];
    for (int i = 0; i < 2; ++i)
    {
        two.weight[i] = sum != 0.0f ? weights.weight[i] / sum : 0.0f;
        two.boneIndex[i] = weights.boneIndex[i];
    }
    return two;
}
} // namespace

const void* SharedMeshData::GetBoneWeights(int32_t bonesPerVertex, uint64_t* byteSize)
{
    const uint64_t count = m_VertexData.GetVertexCount();
    // Cleared first so that the null returns below report a size of zero.
    if (byteSize)
        *byteSize = 0;
    if (bonesPerVertex == 255)
    {
        if (m_VariableBoneCountWeights.empty())
            return nullptr;
        if (byteSize)
            *byteSize = m_VariableBoneCountWeights.m_Data.size() * 4;
        return m_VariableBoneCountWeights.m_Data.data();
    }
    if (!HasBoneWeights())
        return nullptr;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        SubmitLogEntry(MakeLogEntry("Unknown bonesPerVertex in GetBoneWeights()", kLogModeError, kSourceFile, __LINE__));
        return nullptr;
    }
    // Record sizes in bytes: 100 vertices with two influences give 1600. The size is set before
    // the source is chosen, so it holds for cached, streamed and converted results alike.
    if (byteSize)
        *byteSize = count * (bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16 : 4);
    // A filled cache is returned without comparing it to the vertex data, so an edit of the
    // weights has to empty it first.
    if (bonesPerVertex == 1 && !m_BoneWeights1.empty())
        return m_BoneWeights1.data();
    if (bonesPerVertex == 2 && !m_BoneWeights2.empty())
        return m_BoneWeights2.data();
    if (bonesPerVertex == 4 && !m_BoneWeights4.empty())
        return m_BoneWeights4.data();
    if (!m_VariableBoneCountWeights.empty())
        return FillBoneWeightsFromVariable(bonesPerVertex);

    constexpr uint32_t kSkin = (1u << kShaderChannelBlendWeights) | (1u << kShaderChannelBlendIndices);
    const StridedChannel stream = m_VertexData.GetChannelPointer(kShaderChannelBlendIndices);
    const uint8_t* streamStart = stream.pointer ? stream.pointer - m_VertexData.GetChannel(kShaderChannelBlendIndices).offset : nullptr;
    if (bonesPerVertex == 1)
    {
        if (streamStart && SkinStreamMatches(m_VertexData, 1, 1u << kShaderChannelBlendIndices))
            return streamStart;
        // No size pointer goes into this inner call, so the size written above for one-influence
        // records stays. The first stored influence is taken, whatever its weight.
        const BoneWeights4* four = static_cast<const BoneWeights4*>(GetBoneWeights(4));
        m_BoneWeights1.resize_uninitialized(count);
        for (uint64_t v = 0; v < count; ++v)
            m_BoneWeights1[v] = four ? four[v].boneIndex[0] : 0;
        return m_BoneWeights1.data();
    }
    if (bonesPerVertex == 2)
    {
        if (streamStart && SkinStreamMatches(m_VertexData, 2, kSkin))
            return streamStart;
        const BoneWeights4* four = static_cast<const BoneWeights4*>(GetBoneWeights(4));
        m_BoneWeights2.resize_uninitialized(count);
        for (uint64_t v = 0; v < count; ++v)
            m_BoneWeights2[v] = four ? FirstTwoInfluences(four[v]) : BoneWeights2{};
        return m_BoneWeights2.data();
    }
    if (streamStart && SkinStreamMatches(m_VertexData, 4, kSkin))
        return streamStart;
    // The skin channels converted into the record form.
    m_BoneWeights4.resize_filled(count, BoneWeights4{});
    VertexChannelsInfo records;
    records.channels[kShaderChannelBlendWeights] = {0, 0, kChannelFormatFloat32, 4};
    records.channels[kShaderChannelBlendIndices] = {0, 16, kChannelFormatUInt32, 4};
    const StreamInfo recordStreams[kMaxVertexStreams] = {{kSkin, 0, uint32_t(sizeof(BoneWeights4))}, {}, {}, {}};
    StreamInfo streams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streams[s] = m_VertexData.GetStream(s);
    // The mask leaves out a skin channel the mesh does not have; its fields keep the zeros of the
    // fill above.
    ConvertVertexData(uint32_t(count), kSkin & m_VertexData.GetChannelMask(), streams, m_VertexData.GetChannels().channels,
                      m_VertexData.GetDataPointer(), recordStreams, records.channels, reinterpret_cast<uint8_t*>(m_BoneWeights4.data()));
    // With no weight channel the first bone takes the whole vertex; left at zero, the weights
    // would blend to nothing.
    if (!m_VertexData.HasChannel(kShaderChannelBlendWeights))
        for (BoneWeights4& weights : m_BoneWeights4)
            weights.weight[0] = 1.0f;
    return m_BoneWeights4.data();
}

namespace
{
// The first taken influences, each weight over their sum.
template <class Record>
inline void FillLeadingInfluences(Record& record, const uint32_t* influences, uint32_t taken)
{
    // An influence word keeps the weight in its high 16 bits and the bone index in its low 16. Two
    // words with weights 49152 and 16384 sum to 65536 and become 0.75 and 0.25. At most four
    // 16-bit values are added, so the sum cannot overflow.
    uint32_t sum = 0;
    for (uint32_t w = 0; w < taken; ++w)
        sum += influences[w] >> 16;
    for (uint32_t w = 0; w < taken; ++w)
    {
        record.weight[w] = sum ? float(influences[w] >> 16) / float(sum) : 0.0f;
        record.boneIndex[w] = int32_t(influences[w] & 0xFFFF);
    }
}

// Up to N leading influences of each vertex, each weight over the sum of
// the taken ones; slots past a vertex's influences stay zero. The start
// words are checked against the array, never trusted.
template <uint32_t N, class Record>
void ConvertVariableBoneWeights(const dynamic_array<uint32_t>& words, uint64_t count, Record* out)
{
    // The array opens with start positions, followed by the influence words they point at; a
    // vertex ends where the next one starts. With the words 3, 5, 6, a, b, c vertex 0 owns a and
    // b, and vertex 1 owns c.
    const uint32_t size = uint32_t(words.size());
    const uint32_t* data = words.data();
    // Vertices whose start words all lie in the array take the short path.
    const uint64_t described = size == 0 ? 0 : std::min<uint64_t>(count, size - 1);
    for (uint64_t v = 0; v < count; ++v)
    {
        Record record{};
        uint32_t first = 0, end = 0;
        if (v < described)
        {
            // Clamping the end to the array and then the start to the end keeps the difference
            // from wrapping below zero: a start of 9 and an end of 12 in 6 words both become 6, an
            // empty range.
            end = std::min(data[v + 1], size);
            first = std::min(data[v], end);
        }
        const uint32_t* influences = data + first;
        // The common case with its constant count unrolls.
        if (end - first >= N)
            FillLeadingInfluences(record, influences, N);
        else
            FillLeadingInfluences(record, influences, end - first);
        out[v] = record;
    }
}
} // namespace

const void* SharedMeshData::FillBoneWeightsFromVariable(int32_t bonesPerVertex)
{
    const uint64_t count = m_VertexData.GetVertexCount();
    const dynamic_array<uint32_t>& words = m_VariableBoneCountWeights.m_Data;
    if (bonesPerVertex == 1)
    {
        const uint32_t size = uint32_t(words.size());
        m_BoneWeights1.resize_filled(count, 0);
        for (uint64_t v = 0; v < count; ++v)
        {
            // When v + 1 lies past the array the end becomes 0, which pulls the start to 0 as well
            // and leaves the vertex on bone 0 from the fill above.
            const uint32_t end = std::min<uint32_t>(v + 1 < size ? words[v + 1] : 0, size);
            const uint32_t first = std::min<uint32_t>(v < size ? words[v] : 0, end);
            if (first < end)
                m_BoneWeights1[v] = int32_t(words[first] & 0xFFFF);
        }
        return m_BoneWeights1.data();
    }
    if (bonesPerVertex == 2)
    {
        m_BoneWeights2.resize_uninitialized(count);
        ConvertVariableBoneWeights<2>(words, count, m_BoneWeights2.data());
        return m_BoneWeights2.data();
    }
    m_BoneWeights4.resize_uninitialized(count);
    ConvertVariableBoneWeights<4>(words, count, m_BoneWeights4.data());
    return m_BoneWeights4.data();
}

void SharedMeshData::ClearBoneWeightCaches()
{
    m_BoneWeights1.clear_dealloc();
    m_BoneWeights2.clear_dealloc();
}
