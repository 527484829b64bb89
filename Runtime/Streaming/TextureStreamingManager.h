#pragma once
// The main-thread side of mip streaming: it registers every streaming 2D
// texture and every scene renderer, follows the quality settings, and each
// frame refreshes one slice of renderers, starts one streaming job and asks
// textures for the mips the previous job's load list names. The job's
// results are read one frame later, after the next update waited for it.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Streaming/StreamingMipJob.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingResults.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class Renderer;
class Texture2D;

// How the manager reaches a texture's loads; the default restarts the
// texture's asynchronous upload. Tests install a recording one.
class TextureMipLoader
{
public:
    virtual ~TextureMipLoader() = default;
    // Starts loading from the mip; false when the texture refuses.
    virtual bool RequestMip(Texture2D& texture, int32_t mip);
    virtual bool IsLoadDone(const Texture2D& texture);
};

struct StreamingTargetMips
{
    uint8_t desiredMip;
    uint8_t budgetMip;
};

// The two lightmap textures of one lightmap, by instance id (0 none).
struct StreamingLightmap
{
    int32_t colorTextureID = 0;
    int32_t directionalTextureID = 0;
};

class TextureStreamingManager
{
public:
    explicit TextureStreamingManager(MemLabelId label);
    ~TextureStreamingManager();
    TextureStreamingManager(const TextureStreamingManager&) = delete;
    TextureStreamingManager& operator=(const TextureStreamingManager&) = delete;

    // Called when quality settings are applied.
    void SetActive(bool active);
    // MB × 1048576 bytes; a negative or NaN value gives 0.
    void SetMemoryBudget(float megabytes);
    // Only while the device supports mip streaming and streaming is on.
    void SetRenderersPerFrame(int32_t count);

    // The device supports mip streaming, streaming is on and the budget is not 0.
    bool IsStreamingActive() const;
    // max(streamingMipmapsMaxLevelReduction, master texture limit).
    int32_t GetMaxLevelReduction() const;
    // A texture with m_StreamingMipmaps, more than one mip and stream data.
    static bool IsStreamingTexture(const Texture2D& texture);

    // From Texture2D: AddTexture acts once the sets are populated.
    void AddTexture(Texture2D& texture);
    void RemoveTexture(Texture2D& texture);
    // The loaded mip of the texture's record, 0 for a texture without one.
    int32_t GetLoadedMipLevel(const Texture2D& texture) const;
    // From renderers entering and leaving the renderer scene.
    void AddRenderer(Renderer& renderer);
    void RemoveRenderer(Renderer& renderer);
    // A material of a renderer changed a texture: its entries are rebuilt at its next slice.
    void OnMaterialTextureChanged(const Material& material);
    // The scene's lightmaps, installed by the lightmap settings' holder.
    void SetLightmaps(const StreamingLightmap* lightmaps, uint32_t count);

    // Once per frame ("EarlyUpdate/UpdateTextureStreamingManager").
    void Update();
    // Waits for the running job (the reset and stop paths, tests).
    void SyncJob();

    // Cameras added for this frame only; emptied at the end of every update.
    dynamic_array<StreamingCameraParams>& GetExtraCameras() { return m_ExtraCameras; }
    // Null restores the default loader.
    void SetMipLoader(TextureMipLoader* loader);
    // Without a job queue the job runs inline; tests may ask for it with one.
    void SetRunJobInline(bool inlineJob) { m_RunJobInline = inlineJob; }

    // State for reporting and tests.
    const StreamingMemoryFigures& GetMemoryFigures() const { return m_Figures; }
    uint64_t GetMipRequestCount() const { return m_MipRequestCount; }
    uint64_t GetMemoryBudget() const { return m_MemoryBudget; }
    uint64_t GetNonStreamingMemory() const { return m_NonStreamingMemory; }
    int32_t GetNonStreamingTextureCount() const { return int32_t(m_NonStreamingTextures.size()); }
    int32_t GetStreamingTextureCount() const { return m_StreamingTextureCount; }
    int32_t GetRendererCount() const { return int32_t(m_Renderers.size()); }
    Renderer* GetRenderer(int32_t index) const { return m_Renderers[index]; }
    const dynamic_array<StreamingTargetMips>& GetTargetMips() const { return m_TargetMips; }
    int32_t GetLoadListCount() const { return m_LoadListCount; }
    int32_t GetPendingLoads() const { return m_PendingLoads; }
    int32_t GetSliceCounter() const { return m_SliceCounter; }
    int32_t GetRenderersPerFrame() const { return m_RenderersPerFrame; }
    bool IsActive() const { return m_Active; }
    bool IsPopulated() const { return m_Populated; }
    bool IsResetPending() const { return m_ResetPending; }
    const TextureStreamingData& GetData() const { return *m_Data; }
    TextureStreamingResults& GetResults() { return *m_Results; }
    const StreamingMipJobData& GetJobData() const { return m_JobData; }

    // Builds the job's inputs; false (no job) without textures or renderers.
    bool PrepareJob(int32_t slice, uint64_t budget, uint64_t nonStreamingMemory, uint8_t minMip, uint8_t maxMip);

private:
    TextureStreamingData& WritableData();
    bool AddTextureRecord(Texture2D& texture);
    void RebuildSets();
    void ResetResults();
    void UpdateLoadedMips();
    void IssueMipLoads();
    void IssueResetLoads();
    bool RequestTextureMip(int32_t record, int32_t mip);
    void UpdateRendererSlice(int32_t slice);
    void UpdateStreamingRendererFlags(int32_t record, bool force);
    void RebuildRendererEntries(int32_t record);
    void AddRendererTextureEntry(int32_t textureInstanceID, float uvMetric, float tilingX, float tilingY);
    void CompactDataIfNeeded(float fraction);
    void RecomputeInactiveFigures();
    bool AnyTextureAwayFromTarget(uint8_t target) const;
    uint8_t GetMasterMipLimit() const;

    dynamic_array<StreamingCameraParams> m_ExtraCameras;
    uint64_t m_MemoryBudget = 0;
    TextureStreamingData* m_Data = nullptr;
    TextureStreamingResults* m_Results = nullptr;
    dynamic_array<StreamingTargetMips> m_TargetMips;
    int32_t m_LoadListCount = 0;
    dynamic_array<Texture2D*> m_NonStreamingTextures;
    // The bytes each non-streaming texture was counted with, subtracted as counted.
    dynamic_array<uint64_t> m_NonStreamingSizes;
    uint64_t m_NonStreamingMemory = 0;
    bool m_Dirty = false;
    StreamingMemoryFigures m_Figures;
    uint64_t m_MipRequestCount = 0;
    int32_t m_StreamingTextureCount = 0;
    dynamic_array<Texture2D*> m_StreamingTextures;
    dynamic_array<Renderer*> m_Renderers;
    StreamingMipJobData m_JobData;
    JobFence m_JobFence;
    bool m_JobPending = false;
    int32_t m_SliceCounter = 0;
    int32_t m_RenderersPerFrame = kDefaultStreamingRenderersPerFrame;
    int32_t m_PendingLoads = 0;
    bool m_ResetPending = false;
    bool m_Active = false;
    bool m_Populated = false;
    bool m_RunJobInline = false;
    TextureMipLoader m_DefaultLoader;
    TextureMipLoader* m_Loader = &m_DefaultLoader;
    dynamic_array<StreamingLightmap> m_Lightmaps;
    // The entries of the renderer being rebuilt.
    dynamic_array<RendererTextureEntry> m_GatheredEntries;
};

// The one manager; null before the texture module starts and after it stops.
TextureStreamingManager* GetTextureStreamingManager();
void CreateTextureStreamingManager();
void DestroyTextureStreamingManager();
