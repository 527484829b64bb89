/*
 * Keeps the texture and renderer records of mip streaming in flat arrays addressed by index, and
 * hands out blocks of texture entries to renderers. Freed texture records and small entry blocks
 * are chained into free lists that live inside the freed storage itself, so reuse needs no further
 * memory. Larger blocks are only counted as freed, and their space comes back when a compacting
 * copy is made. Callers go through MakeUnique before a change, so a holder of another reference
 * keeps reading the old arrays.
 */
#include "Runtime/Streaming/TextureStreamingData.h"
#include <algorithm>
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Grows the array for a request by the streaming growth rule.
template <class T>
void GrowStreamingDataArray(dynamic_array<T>& array, uint64_t request)
{
    if (array.capacity() < request)
        array.reserve(StreamingArrayCapacity(request, array.capacity()), true);
}
} // namespace

// With a capacity of 100, a request for 150 gives 200, while a request for 250 gives exactly 250.
// Any request below 100 gives 100.
uint64_t StreamingArrayCapacity(uint64_t request, uint64_t capacity)
{
    if (request < 100)
        return 100;
    if (request >= capacity / 2 && request < capacity * 2)
        return capacity * 2;
    return request;
}

void ComputeStreamingMipMemory(int32_t width, int32_t height, int32_t format, int64_t (&mipMemory)[kStreamingMipMemoryLevels])
{
    const int32_t uncrunched = GetUncrunchedTextureFormat(format);
    int64_t total = 0;
    // Runs from the smallest level up, so the running total at each step is already the size of
    // that level and all smaller ones.
    for (int32_t level = kStreamingMipMemoryLevels - 1; level >= 0; --level)
    {
        // A shift can take the shorter side to zero: level 5 of a 256 × 16 texture is 8 × 1, since
        // 16 >> 5 is 0.
        const int32_t levelWidth = std::max(1, width >> level);
        const int32_t levelHeight = std::max(1, height >> level);
        total += int64_t(GetImageByteSize(levelWidth, levelHeight, uncrunched));
        mipMemory[level] = total;
    }
}

TextureStreamingData* TextureStreamingData::Create(MemLabelId label)
{
    return NewThreadShared<TextureStreamingData>(label, __FILE__, __LINE__);
}

TextureStreamingData::TextureStreamingData(MemLabelId label)
    : ThreadSharedObject(label), m_Textures(label), m_Renderers(label), m_Entries(label), m_ValidFlags(label)
{
    std::fill(std::begin(m_FreeBlockHeads), std::end(m_FreeBlockHeads), -1);
}

TextureStreamingData::TextureStreamingData(MemLabelId label, const TextureStreamingData& source, bool compact)
    : ThreadSharedObject(label), m_Textures(source.m_Textures), m_Renderers(source.m_Renderers), m_Entries(label),
      m_ValidFlags(source.m_ValidFlags), m_FirstFreeTexture(source.m_FirstFreeTexture), m_LiveTextureCount(source.m_LiveTextureCount),
      m_FreeTextureCount(source.m_FreeTextureCount)
{
    std::fill(std::begin(m_FreeBlockHeads), std::end(m_FreeBlockHeads), -1);
    // A plain copy keeps the entry layout, so the free list heads stay valid and must come along
    // with the entries they point into.
    if (!compact)
    {
        m_Entries = source.m_Entries;
        std::copy(std::begin(source.m_FreeBlockHeads), std::end(source.m_FreeBlockHeads), m_FreeBlockHeads);
        m_UsedEntryCount = source.m_UsedEntryCount;
        m_FreedEntryCount = source.m_FreedEntryCount;
        return;
    }
    // Packing walks the renderers and appends each live block, rewriting entryStart to its new
    // place. Released blocks are not copied, which is why the freed count stays 0 and the list
    // heads stay -1.
    m_Entries.reserve(source.m_UsedEntryCount, true);
    for (RendererStreamingRecord& record : m_Renderers)
    {
        const uint32_t count = record.GetEntryCount();
        if (count == 0 || record.entryStart < 0)
        {
            record.entryStart = -1;
            continue;
        }
        const RendererTextureEntry* from = source.m_Entries.data() + record.entryStart;
        record.entryStart = int32_t(m_Entries.size());
        m_Entries.insert(m_Entries.end(), from, count);
    }
    m_UsedEntryCount = m_Entries.size();
}

TextureStreamingData* TextureStreamingData::MakeUnique()
{
    // A count of 1 means the caller is the sole holder. Otherwise the clone must be made before
    // Release, since this object is its source; the caller must use the returned pointer from then
    // on.
    if (GetRefCount() == 1)
        return this;
    TextureStreamingData* clone = NewThreadShared<TextureStreamingData>(kMemTextureStreaming, __FILE__, __LINE__, *this, false);
    Release();
    return clone;
}

TextureStreamingData* TextureStreamingData::CompactClone() const
{
    return NewThreadShared<TextureStreamingData>(kMemTextureStreaming, __FILE__, __LINE__, *this, true);
}

bool TextureStreamingData::NeedsCompaction(float fraction) const
{
    // The empty check avoids dividing by zero. With 15 of 100 entries freed, a fraction of 0.1 is
    // exceeded.
    return !m_Entries.empty() && double(m_FreedEntryCount) / double(m_Entries.size()) > fraction;
}

int32_t TextureStreamingData::AddTexture(int32_t width, int32_t height, int32_t format, uint8_t forcedMip, int32_t priority,
                                         uint8_t initialMip)
{
    GrowStreamingDataArray(m_Textures, m_Textures.size() + 1);
    GrowStreamingDataArray(m_ValidFlags, m_ValidFlags.size() + 1);
    int32_t index = m_FirstFreeTexture;
    if (index >= 0)
    {
        // The link to the next free record has to be read before ComputeStreamingMipMemory
        // overwrites it below.
        m_FirstFreeTexture = int32_t(m_Textures[index].mipMemory[0]);
        --m_FreeTextureCount;
    }
    else
    {
        index = int32_t(m_Textures.size());
        m_Textures.resize_uninitialized(m_Textures.size() + 1);
        m_ValidFlags.push_back(0);
    }
    TextureStreamingRecord& record = m_Textures[index];
    record.texelCount = float(width) * float(height);
    record.forcedMip = forcedMip;
    record.priority = int8_t(std::clamp(priority, -128, 127));
    // Requested and loaded start equal, so the new record has no load in flight. Its valid flag
    // stays 0 until UpdateValidFlags runs.
    record.requestedBits = initialMip & kStreamingMipMask;
    record.loadedBits = initialMip & kStreamingMipMask;
    ComputeStreamingMipMemory(width, height, format, record.mipMemory);
    ++m_LiveTextureCount;
    return index;
}

void TextureStreamingData::RemoveTexture(int32_t index)
{
    if (index < 0 || index >= GetTextureCount() || !m_Textures[index].IsValid())
        return;
    TextureStreamingRecord& record = m_Textures[index];
    record.texelCount = -1.0f;
    record.mipMemory[0] = m_FirstFreeTexture;
    m_FirstFreeTexture = index;
    m_ValidFlags[index] = 0;
    --m_LiveTextureCount;
    ++m_FreeTextureCount;
}

int32_t TextureStreamingData::AddRenderer()
{
    GrowStreamingDataArray(m_Renderers, m_Renderers.size() + 1);
    RendererStreamingRecord record;
    record.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    record.areaScale = 1.0f;
    record.entryStart = -1;
    record.entryWord = 0;
    m_Renderers.push_back(record);
    return int32_t(m_Renderers.size()) - 1;
}

// The last renderer takes over this index, so whoever holds the old last index must be given the
// new one. Its entry block does not move.
void TextureStreamingData::RemoveRenderer(int32_t index)
{
    if (index < 0 || index >= GetRendererCount())
        return;
    ReleaseRendererEntries(index);
    m_Renderers[index] = m_Renderers.back();
    m_Renderers.pop_back();
}

void TextureStreamingData::ReleaseRendererEntries(int32_t rendererIndex)
{
    RendererStreamingRecord& record = m_Renderers[rendererIndex];
    const uint32_t count = record.GetEntryCount();
    if (count != 0 && record.entryStart >= 0)
    {
        if (count < uint32_t(kStreamingEntryBlockClasses))
        {
            // The first entry of the block stores the start of the next free block of the same
            // size; a block of 3 goes on list 3.
            m_Entries[record.entryStart].textureIndex = m_FreeBlockHeads[count];
            m_FreeBlockHeads[count] = record.entryStart;
        }
        m_FreedEntryCount += count;
        m_UsedEntryCount -= count;
    }
    record.entryStart = -1;
    // Clears the count alone; the rebuild and enabled bits survive.
    record.entryWord &= ~RendererStreamingRecord::kCountMask;
}

int32_t TextureStreamingData::TakeEntryBlock(uint32_t count)
{
    // Reuse is by exact size, so a block is never split or joined. Without a match the block is
    // appended to the end of the storage.
    if (count < uint32_t(kStreamingEntryBlockClasses) && m_FreeBlockHeads[count] >= 0)
    {
        const int32_t start = m_FreeBlockHeads[count];
        m_FreeBlockHeads[count] = m_Entries[start].textureIndex;
        m_FreedEntryCount -= count;
        return start;
    }
    const uint64_t start = m_Entries.size();
    GrowStreamingDataArray(m_Entries, start + count);
    m_Entries.resize_uninitialized(start + count);
    return int32_t(start);
}

// The returned pointer holds until the entry array next grows, and source must not point into that
// array, which may move before the copy. Without a source the block holds leftover or
// uninitialized entries that the caller has to fill.
RendererTextureEntry* TextureStreamingData::AllocateRendererEntries(int32_t rendererIndex, uint32_t count, const RendererTextureEntry* source)
{
    RendererStreamingRecord& record = m_Renderers[rendererIndex];
    // Keeps the count within its 30 bits so it cannot spill into the two flag bits.
    count = std::min(count, RendererStreamingRecord::kCountMask);
    record.entryWord = (record.entryWord & ~RendererStreamingRecord::kCountMask) | count;
    if (count == 0)
    {
        record.entryStart = -1;
        return nullptr;
    }
    record.entryStart = TakeEntryBlock(count);
    m_UsedEntryCount += count;
    RendererTextureEntry* entries = m_Entries.data() + record.entryStart;
    if (source)
        std::copy(source, source + count, entries);
    return entries;
}

void TextureStreamingData::UpdateValidFlags()
{
    for (int32_t i = 0; i < GetTextureCount(); ++i)
        m_ValidFlags[i] = m_Textures[i].IsValid() ? 1 : 0;
}
