#pragma once
// What the streaming job produces and keeps across frames: per renderer
// slice the nearest use and smallest mip of every texture, per texture the
// merged desired mip and the mip the budget allows with its sort key, the
// priority order, and the bounded list of textures whose mip should change
// next. The job writes it; the main thread reads, resizes or replaces it only
// after waiting for the job.
#include <cstdint>
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

constexpr int32_t kDefaultStreamingRenderersPerFrame = 512;

struct StreamingSliceEntry
{
    // Squared distance of the nearest use (FLT_MAX when none was measured).
    float metric;
    uint8_t mip;
};

// A slice array holds no pointer into itself: the array of slices may move it bytewise.
template <>
struct IsTriviallyRelocatable<dynamic_array<StreamingSliceEntry>> : std::true_type
{
};

struct TextureMipResult
{
    // FLT_MAX when no use was measured or the mip is forced.
    float metric;
    uint8_t desiredMip;
    uint8_t budgetMip;
    uint32_t sortKey;
};

class TextureStreamingResults : public ThreadSharedObject
{
public:
    static TextureStreamingResults* Create(MemLabelId label);
    explicit TextureStreamingResults(MemLabelId label);
    TextureStreamingResults(MemLabelId label, const TextureStreamingResults& source);

    // The slice count from the renderer count, every slice array and (when
    // the count changed) the result and order arrays sized for the textures;
    // new entries start unmeasured at the maximum mip.
    void Resize(int32_t textureCount, int32_t rendererCount);
    // n > 0: the slice count follows, slices added unmeasured or dropped.
    void SetRenderersPerFrame(int32_t count);
    void SetLoadListCapacity(int32_t count);
    // More than the fraction of the result array's capacity is unused.
    bool IsSparse(float fraction) const;
    // A copy with tight arrays.
    TextureStreamingResults* CompactClone() const;

    uint8_t GetMaxMip() const { return m_MaxMip; }
    uint8_t GetMinMip() const { return m_MinMip; }
    void SetMipRange(uint8_t minMip, uint8_t maxMip)
    {
        m_MinMip = minMip;
        m_MaxMip = maxMip;
    }
    int32_t GetSliceCount() const { return m_SliceCount; }
    int32_t GetRenderersPerFrame() const { return m_RenderersPerFrame; }
    int32_t GetRendererCount() const { return m_RendererCount; }
    int32_t GetTextureCount() const { return int32_t(m_Results.size()); }
    uint64_t GetResultCapacity() const { return m_Results.capacity(); }
    dynamic_array<StreamingSliceEntry>& GetSlice(int32_t slice) { return m_Slices[slice]; }
    const dynamic_array<StreamingSliceEntry>& GetSlice(int32_t slice) const { return m_Slices[slice]; }
    dynamic_array<TextureMipResult>& GetResults() { return m_Results; }
    const dynamic_array<TextureMipResult>& GetResults() const { return m_Results; }
    dynamic_array<int32_t>& GetSortOrder() { return m_SortOrder; }
    const dynamic_array<int32_t>& GetSortOrder() const { return m_SortOrder; }
    dynamic_array<int32_t>& GetLoadList() { return m_LoadList; }
    const dynamic_array<int32_t>& GetLoadList() const { return m_LoadList; }
    int32_t GetLoadListCount() const { return m_LoadListCount; }
    void SetLoadListCount(int32_t count) { m_LoadListCount = count; }
    // Every result's mips set to the mip (the reset path).
    void SetAllMips(uint8_t mip);

protected:
    ~TextureStreamingResults() override = default;

private:
    void UpdateSliceCount();
    dynamic_array<StreamingSliceEntry> MakeSliceArray(int32_t textureCount) const;

    uint8_t m_MaxMip = 0;
    uint8_t m_MinMip = 0;
    dynamic_array<dynamic_array<StreamingSliceEntry>> m_Slices;
    dynamic_array<int32_t> m_SortOrder;
    dynamic_array<TextureMipResult> m_Results;
    dynamic_array<int32_t> m_LoadList;
    int32_t m_RendererCount = 0;
    int32_t m_RenderersPerFrame = kDefaultStreamingRenderersPerFrame;
    int32_t m_SliceCount = 1;
    int32_t m_LoadListCount = 0;
};
