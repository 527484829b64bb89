#pragma once
// What mip streaming knows of its textures and renderers, shared between the
// main thread and the streaming job: one record per streaming texture (its
// size per mip, its priority, forced, requested and loaded mips), one record
// per renderer (bounds, area scale and a block of texture entries) and the
// entries themselves. The job holds a reference for its whole run; the main
// thread makes the data unique (cloning it while the job holds it) before any
// change, so the job's snapshot never changes under it.
#include <cstdint>
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

// Mip memory is tracked for levels 0 to 8; mips are 7-bit values.
constexpr int32_t kStreamingMipMemoryLevels = 9;
constexpr uint8_t kStreamingMipMask = 0x7f;
constexpr uint8_t kStreamingNoForcedMip = 255;
// Released entry blocks smaller than this are kept for reuse by size.
constexpr int32_t kStreamingEntryBlockClasses = 32;

struct TextureStreamingRecord
{
    // width × height; -1 marks a freed record.
    float texelCount;
    int8_t priority;
    // kStreamingNoForcedMip when none; a value below 128 replaces the computed mip.
    uint8_t forcedMip;
    // Bits 0-6 the mip last asked of the texture.
    uint8_t requestedBits;
    // Bits 0-6 the resident mip, bit 7 set while some renderer uses the texture.
    uint8_t loadedBits;
    // mipMemory[k]: bytes of levels k..8. 64 bits: one level of a large float
    // texture alone passes what 32 bits hold. While the record is free,
    // mipMemory[0] holds the index of the next free record.
    int64_t mipMemory[kStreamingMipMemoryLevels];

    bool IsValid() const { return texelCount >= 0.0f; }
    bool HasForcedMip() const { return forcedMip < 128; }
    uint8_t GetRequestedMip() const { return requestedBits & kStreamingMipMask; }
    void SetRequestedMip(uint8_t mip) { requestedBits = uint8_t((requestedBits & ~kStreamingMipMask) | (mip & kStreamingMipMask)); }
    uint8_t GetLoadedMip() const { return loadedBits & kStreamingMipMask; }
    void SetLoadedMip(uint8_t mip) { loadedBits = uint8_t((loadedBits & ~kStreamingMipMask) | (mip & kStreamingMipMask)); }
    bool IsReferenced() const { return (loadedBits & 0x80) != 0; }
    void SetReferenced(bool referenced) { loadedBits = uint8_t(referenced ? (loadedBits | 0x80) : (loadedBits & 0x7f)); }
    bool HasLoadInFlight() const { return GetRequestedMip() != GetLoadedMip(); }
    // Levels past 8 count nothing.
    int64_t MipMemory(int32_t mip) const { return mip >= 0 && mip < kStreamingMipMemoryLevels ? mipMemory[mip] : 0; }
};

struct RendererStreamingRecord
{
    static constexpr uint32_t kCountMask = 0x3fffffffu;
    static constexpr uint32_t kRebuildBit = 1u << 30;
    static constexpr uint32_t kEnabledBit = 1u << 31;

    AABB worldBounds;
    float areaScale;
    // -1 without entries.
    int32_t entryStart;
    // Bits 0-29 the entry count, bit 30 the rebuild mark, bit 31 enabled.
    uint32_t entryWord;

    uint32_t GetEntryCount() const { return entryWord & kCountMask; }
    bool NeedsRebuild() const { return (entryWord & kRebuildBit) != 0; }
    bool IsEnabled() const { return (entryWord & kEnabledBit) != 0; }
    void SetBit(uint32_t bit, bool value) { entryWord = value ? (entryWord | bit) : (entryWord & ~bit); }
};

struct RendererTextureEntry
{
    int32_t textureIndex;
    float uvDensity;
};

// The capacity an array of streaming records grows to for a request:
// at least 100, doubling for requests up to twice the capacity, else exact.
uint64_t StreamingArrayCapacity(uint64_t request, uint64_t capacity);

class TextureStreamingData : public ThreadSharedObject
{
public:
    static TextureStreamingData* Create(MemLabelId label);
    explicit TextureStreamingData(MemLabelId label);
    TextureStreamingData(MemLabelId label, const TextureStreamingData& source, bool compact);

    // This data when no one else holds it; else a clone, this reference released.
    TextureStreamingData* MakeUnique();
    // A copy whose renderer entries are packed and whose free block lists are empty.
    TextureStreamingData* CompactClone() const;
    // More than the fraction of the entry storage lies in released blocks.
    bool NeedsCompaction(float fraction) const;

    int32_t AddTexture(int32_t width, int32_t height, int32_t format, uint8_t forcedMip, int32_t priority, uint8_t initialMip);
    // Frees the record for reuse; a free or unknown index is left alone.
    void RemoveTexture(int32_t index);
    // A record without entries, not enabled.
    int32_t AddRenderer();
    // Releases its entries and moves the last record into its place.
    void RemoveRenderer(int32_t index);
    // The record's block goes back to the free lists; it keeps no entries.
    void ReleaseRendererEntries(int32_t rendererIndex);
    // A block of count entries for the record (released first by the caller),
    // filled from source when given. Count 0 leaves the record without entries.
    RendererTextureEntry* AllocateRendererEntries(int32_t rendererIndex, uint32_t count, const RendererTextureEntry* source = nullptr);
    // The valid flag of every texture record from its record.
    void UpdateValidFlags();

    int32_t GetTextureCount() const { return int32_t(m_Textures.size()); }
    int32_t GetLiveTextureCount() const { return m_LiveTextureCount; }
    int32_t GetFreeTextureCount() const { return m_FreeTextureCount; }
    int32_t GetRendererCount() const { return int32_t(m_Renderers.size()); }
    TextureStreamingRecord& GetTexture(int32_t index) { return m_Textures[index]; }
    const TextureStreamingRecord& GetTexture(int32_t index) const { return m_Textures[index]; }
    const TextureStreamingRecord* GetTextures() const { return m_Textures.data(); }
    RendererStreamingRecord& GetRenderer(int32_t index) { return m_Renderers[index]; }
    const RendererStreamingRecord& GetRenderer(int32_t index) const { return m_Renderers[index]; }
    const RendererTextureEntry* GetEntries(const RendererStreamingRecord& record) const
    {
        return record.entryStart < 0 ? nullptr : m_Entries.data() + record.entryStart;
    }
    const uint8_t* GetValidFlags() const { return m_ValidFlags.data(); }
    bool IsTextureValid(int32_t index) const { return index >= 0 && index < GetTextureCount() && m_ValidFlags[index] != 0; }
    uint64_t GetEntryStorageSize() const { return m_Entries.size(); }
    uint64_t GetEntryStorageCapacity() const { return m_Entries.capacity(); }
    uint64_t GetTextureCapacity() const { return m_Textures.capacity(); }
    uint64_t GetUsedEntryCount() const { return m_UsedEntryCount; }
    uint64_t GetFreedEntryCount() const { return m_FreedEntryCount; }

protected:
    ~TextureStreamingData() override = default;

private:
    int32_t TakeEntryBlock(uint32_t count);

    dynamic_array<TextureStreamingRecord> m_Textures;
    dynamic_array<RendererStreamingRecord> m_Renderers;
    dynamic_array<RendererTextureEntry> m_Entries;
    dynamic_array<uint8_t> m_ValidFlags;
    int32_t m_FirstFreeTexture = -1;
    int32_t m_LiveTextureCount = 0;
    int32_t m_FreeTextureCount = 0;
    int32_t m_FreeBlockHeads[kStreamingEntryBlockClasses];
    uint64_t m_UsedEntryCount = 0;
    uint64_t m_FreedEntryCount = 0;
};

// The per-level byte sizes of a texture's mip memory for a format (crunched
// formats count as their base codec).
void ComputeStreamingMipMemory(int32_t width, int32_t height, int32_t format, int64_t (&mipMemory)[kStreamingMipMemoryLevels]);
