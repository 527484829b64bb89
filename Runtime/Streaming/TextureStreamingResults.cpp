/*
 * Keeps the arrays a streaming job's results live in: one entry per texture for each slice of
 * renderers, plus a result and a sort position per texture and a separately sized load list. The
 * number of slices follows from the renderer count and the renderers per frame, and is recomputed
 * whenever either is set. Growth leaves spare capacity, which IsSparse measures and CompactClone
 * sheds by copying into tightly reserved arrays.
 */
#include "Runtime/Streaming/TextureStreamingResults.h"
#include <algorithm>
#include <cfloat>
#include "Runtime/Streaming/TextureStreamingData.h"

namespace
{
template <class T>
void ResizeStreamingResultArray(dynamic_array<T>& array, uint64_t count, const T& fill)
{
    // Shrinking never gives memory back here, so capacity can stay far above the size.
    if (array.capacity() < count)
        array.reserve(StreamingArrayCapacity(count, array.capacity()), true);
    array.resize_filled(count, fill);
}

template <class T>
void CopyStreamingResultArrayTight(dynamic_array<T>& destination, const dynamic_array<T>& source)
{
    // The destination must be empty, because the insert appends; the exact reserve is what makes
    // the copy tight.
    destination.reserve(source.size(), true);
    destination.insert(destination.end(), source.data(), source.size());
}
} // namespace

TextureStreamingResults* TextureStreamingResults::Create(MemLabelId label)
{
    return NewThreadShared<TextureStreamingResults>(label, __FILE__, __LINE__);
}

TextureStreamingResults::TextureStreamingResults(MemLabelId label)
    : ThreadSharedObject(label), m_Slices(label), m_SortOrder(label), m_Results(label), m_LoadList(label)
{
}

// Counts and mip limits are copied, but the arrays allocate under the label passed in, not the
// source's.
TextureStreamingResults::TextureStreamingResults(MemLabelId label, const TextureStreamingResults& source)
    : ThreadSharedObject(label), m_MaxMip(source.m_MaxMip), m_MinMip(source.m_MinMip), m_Slices(label), m_SortOrder(label),
      m_Results(label), m_LoadList(label), m_RendererCount(source.m_RendererCount), m_RenderersPerFrame(source.m_RenderersPerFrame),
      m_SliceCount(source.m_SliceCount), m_LoadListCount(source.m_LoadListCount)
{
    m_Slices.reserve(source.m_Slices.size(), true);
    for (const dynamic_array<StreamingSliceEntry>& slice : source.m_Slices)
    {
        dynamic_array<StreamingSliceEntry>& copy = m_Slices.emplace_back(label);
        CopyStreamingResultArrayTight(copy, slice);
    }
    CopyStreamingResultArrayTight(m_SortOrder, source.m_SortOrder);
    CopyStreamingResultArrayTight(m_Results, source.m_Results);
    CopyStreamingResultArrayTight(m_LoadList, source.m_LoadList);
}

TextureStreamingResults* TextureStreamingResults::CompactClone() const
{
    return NewThreadShared<TextureStreamingResults>(kMemTextureStreaming, __FILE__, __LINE__, *this);
}

dynamic_array<StreamingSliceEntry> TextureStreamingResults::MakeSliceArray(int32_t textureCount) const
{
    dynamic_array<StreamingSliceEntry> slice(m_Results.get_memory_label());
    ResizeStreamingResultArray(slice, uint64_t(textureCount), StreamingSliceEntry{FLT_MAX, m_MaxMip});
    return slice;
}

void TextureStreamingResults::UpdateSliceCount()
{
    if (m_RenderersPerFrame <= 0)
        m_SliceCount = 1;
    else
        m_SliceCount = int32_t(std::max<int64_t>(1, (int64_t(m_RendererCount) + m_RenderersPerFrame - 1) / m_RenderersPerFrame));
    // Surplus slices go from the back; the remaining ones keep their contents.
    while (int32_t(m_Slices.size()) > m_SliceCount)
        m_Slices.pop_back();
    const int32_t textureCount = GetTextureCount();
    while (int32_t(m_Slices.size()) < m_SliceCount)
        m_Slices.push_back(MakeSliceArray(textureCount));
}

void TextureStreamingResults::Resize(int32_t textureCount, int32_t rendererCount)
{
    textureCount = std::max(textureCount, 0);
    m_RendererCount = std::max(rendererCount, 0);
    // Slices added here still get the old texture count, since the results are resized further
    // down; the loop that follows brings every slice to the new count.
    UpdateSliceCount();
    for (dynamic_array<StreamingSliceEntry>& slice : m_Slices)
        ResizeStreamingResultArray(slice, uint64_t(textureCount), StreamingSliceEntry{FLT_MAX, m_MaxMip});
    if (textureCount != GetTextureCount())
    {
        ResizeStreamingResultArray(m_Results, uint64_t(textureCount), TextureMipResult{FLT_MAX, m_MaxMip, m_MaxMip, 0});
        ResizeStreamingResultArray(m_SortOrder, uint64_t(textureCount), 0);
    }
}

void TextureStreamingResults::SetRenderersPerFrame(int32_t count)
{
    // Zero or a negative count is ignored and the previous value stays.
    if (count <= 0)
        return;
    m_RenderersPerFrame = count;
    UpdateSliceCount();
}

void TextureStreamingResults::SetLoadListCapacity(int32_t count)
{
    ResizeStreamingResultArray(m_LoadList, uint64_t(std::max(count, 0)), -1);
    // Shrinking the list clips the count: 5 loads with a capacity of 3 become 3. Growing leaves
    // the count alone.
    m_LoadListCount = std::min(m_LoadListCount, int32_t(m_LoadList.size()));
}

// Judges by the results array alone: 60 used of 100 leaves 0.4 unused, which is sparse for a
// fraction of 0.2. The early return avoids dividing by zero.
bool TextureStreamingResults::IsSparse(float fraction) const
{
    if (m_Results.capacity() == 0)
        return false;
    return 1.0 - double(m_Results.size()) / double(m_Results.capacity()) > fraction;
}

// Stores the mip as given, without clamping it to the mip limits, and leaves the slices untouched.
void TextureStreamingResults::SetAllMips(uint8_t mip)
{
    for (TextureMipResult& result : m_Results)
    {
        result.desiredMip = mip;
        result.budgetMip = mip;
    }
}
