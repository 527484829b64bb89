#pragma once
// A back end's vertex input layout object for one set of vertex channels,
// the per-device cache that makes one per distinct layout, and the small
// most-recently-used blocks in front of the device.
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/Serialize/LabelledAllocator.h"

class GfxDevice;

class VertexDeclaration
{
public:
    // Bit s set when a present channel reads stream s.
    explicit VertexDeclaration(const VertexChannelsInfo& channels);
    virtual ~VertexDeclaration();

    uint32_t GetStreamMask() const { return m_StreamMask; }

private:
    uint32_t m_StreamMask = 0;
};

uint32_t ComputeVertexStreamMask(const VertexChannelsInfo& channels);

// Orders layouts by their 56 bytes as seven 64-bit words, the last word first.
struct VertexChannelsInfoLess
{
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
};

// Makes each layout's declaration once (CreateVertexDeclaration of the back
// end) and hands the same object out afterwards; a null result is kept too.
// In the threading modes that use the device from several threads (2-5) a
// double cache answers known layouts without a lock; otherwise an ordered map.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    // Forgets every declaration without destroying it.
    void Clear();
    bool IsShared() const { return m_Shared; }

    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    VertexDeclaration* FindOrCreate(const VertexChannelsInfo& channels);

    using Map = std::map<VertexChannelsInfo, VertexDeclaration*, VertexChannelsInfoLess,
                         LabelledAllocator<std::pair<const VertexChannelsInfo, VertexDeclaration*>>>;
    Map m_Map;
    bool m_Shared;
    GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*> m_DoubleCache;
};

// Four layouts most recently asked for, most recent first; a miss asks the
// device and replaces the least recently used. Used by one thread only.
class VertexDeclarationRecentCache
{
public:
    static constexpr int32_t kSlotCount = 4;
    static constexpr uint8_t kUnusedSlot = 0xFF;

    VertexDeclaration* Get(GfxDevice& device, const VertexChannelsInfo& channels);

private:
    VertexDeclaration* m_Values[kSlotCount] = {};
    VertexChannelsInfo m_Keys[kSlotCount] = {};
    uint8_t m_Order[kSlotCount] = {kUnusedSlot, kUnusedSlot, kUnusedSlot, kUnusedSlot};
};
