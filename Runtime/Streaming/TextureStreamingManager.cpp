/*
 * Drives mip streaming once per frame: it waits for the previous job, copies its target mips,
 * issues the loads it listed and starts the next job on the following slice of renderers. Textures
 * are kept in two lists, streaming ones in step with the records of the shared data and the rest
 * as plain byte totals. The job works on the same data and results objects through its own
 * references, so SyncJob has to come before the results are read or changed, and changes to the
 * data go through WritableData. When streaming is off, the textures are led back to the master mip
 * limit instead.
 */
#include "Runtime/Streaming/TextureStreamingManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
TextureStreamingManager* gTextureStreamingManager = nullptr;

const QualityLevel& StreamingQualityLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings ? settings->GetCurrent() : GetFallbackQualityLevel();
}

bool DeviceSupportsMipStreaming()
{
    return GetGraphicsCaps().hasMipStreaming;
}

// Mips are stored in 7 bits, so -1 becomes 0 and 200 becomes 127 instead of wrapping.
uint8_t StreamingMipValue(int32_t mip)
{
    return uint8_t(std::clamp<int32_t>(mip, 0, kStreamingMipMask));
}

// The stored format wins; the texture's own format serves only while the stored one is unset.
int32_t StreamingTextureFormat(const Texture2D& texture)
{
    const int32_t stored = texture.GetStoredFormat();
    return stored == kTextureFormatUnset ? texture.GetTextureFormat() : stored;
}

// The device memory of a texture that does not stream: every level of every image.
uint64_t NonStreamingTextureBytes(const Texture2D& texture)
{
    const uint64_t chain = GetMipChainByteSize(texture.GetDataWidth(), texture.GetDataHeight(),
                                               GetUncrunchedTextureFormat(StreamingTextureFormat(texture)), texture.GetStoredMipCount());
    // An image count of 0 is still charged as one image.
    return chain * uint64_t(std::max(texture.GetImageCount(), 1));
}

void CollectStreamingCameras(const RenderManager::CameraIDList& cameras, dynamic_array<StreamingCameraParams>& out)
{
    for (int32_t id : cameras)
    {
        // An ID that no longer resolves to a loaded object, or names something other than a
        // camera, is skipped.
        Object* object = ResolveLoadedObject(id);
        if (object && object->Is<Camera>())
            out.push_back(MakeStreamingCameraParams(*static_cast<Camera*>(object)));
    }
}
} // namespace

bool TextureMipLoader::RequestMip(Texture2D& texture, int32_t mip)
{
    return texture.RestartAsyncUpload(mip);
}

bool TextureMipLoader::IsLoadDone(const Texture2D& texture)
{
    return texture.IsAsyncUploadDone();
}

TextureStreamingManager* GetTextureStreamingManager()
{
    return gTextureStreamingManager;
}

void CreateTextureStreamingManager()
{
    if (gTextureStreamingManager)
        return;
    // The memory is taken by label and the object built in place, so
    // DestroyTextureStreamingManager has to run the destructor itself and free with the same
    // label.
    void* memory = AllocateMemory(sizeof(TextureStreamingManager), alignof(TextureStreamingManager), kMemTextureStreaming, 0, __FILE__, __LINE__);
    gTextureStreamingManager = new (memory) TextureStreamingManager(kMemTextureStreaming);
}

void DestroyTextureStreamingManager()
{
    if (!gTextureStreamingManager)
        return;
    gTextureStreamingManager->~TextureStreamingManager();
    FreeMemory(gTextureStreamingManager, kMemTextureStreaming);
    gTextureStreamingManager = nullptr;
}

TextureStreamingManager::TextureStreamingManager(MemLabelId label)
    : m_ExtraCameras(label), m_TargetMips(label), m_NonStreamingTextures(label), m_NonStreamingSizes(label),
      m_StreamingTextures(label), m_Renderers(label), m_Lightmaps(label), m_GatheredEntries(label)
{
    m_Data = TextureStreamingData::Create(label);
    m_Results = TextureStreamingResults::Create(label);
    m_JobData.cameras = dynamic_array<StreamingCameraParams>(label);
}

TextureStreamingManager::~TextureStreamingManager()
{
    // The job reads and writes m_JobData, which is a member, so it must have ended before anything
    // here goes away.
    SyncJob();
    // This list has null slots where textures were removed; the non-streaming list is kept dense
    // and needs no check.
    for (Texture2D* texture : m_StreamingTextures)
        if (texture)
            texture->SetStreamingIndex(-1);
    for (Texture2D* texture : m_NonStreamingTextures)
        texture->SetStreamingIndex(-1);
    for (Renderer* renderer : m_Renderers)
        renderer->SetStreamingIndex(-1);
    m_Data->Release();
    m_Results->Release();
}

bool TextureStreamingManager::IsStreamingTexture(const Texture2D& texture)
{
    // A single-mip texture has nothing to drop, and one without a stream path has no separate data
    // to load mips from.
    return texture.GetStreamingMipmaps() && texture.GetStoredMipCount() > 1 && !texture.GetStreamData().path.empty();
}

bool TextureStreamingManager::IsStreamingActive() const
{
    // A budget of 0 counts as switched off, even while m_Active is set.
    return DeviceSupportsMipStreaming() && m_Active && m_MemoryBudget != 0;
}

int32_t TextureStreamingManager::GetMaxLevelReduction() const
{
    // Taking the larger value keeps the limit from falling below the global texture quality: a
    // reduction of 2 with a quality of 3 gives 3.
    return std::max(StreamingQualityLevel().streamingMipmapsMaxLevelReduction, Texture::GetTextureQuality());
}

uint8_t TextureStreamingManager::GetMasterMipLimit() const
{
    return StreamingMipValue(Texture::GetTextureQuality());
}

// May replace m_Data with a clone while the job still holds the old one. Record references taken
// from m_Data earlier then point into the old object, so fetch them again after this call.
TextureStreamingData& TextureStreamingManager::WritableData()
{
    m_Data = m_Data->MakeUnique();
    return *m_Data;
}

void TextureStreamingManager::SyncJob()
{
    if (!m_JobPending)
        return;
    // A job that ran inline left the fence without a group, so there is nothing to wait for, but
    // its figures still have to be copied below.
    if (m_JobFence.NamesGroup())
        SyncFence(m_JobFence);
    m_JobFence = JobFence();
    m_JobPending = false;
    m_Figures = m_JobData.figures;
}

void TextureStreamingManager::SetMipLoader(TextureMipLoader* loader)
{
    m_Loader = loader ? loader : &m_DefaultLoader;
}

void TextureStreamingManager::SetLightmaps(const StreamingLightmap* lightmaps, uint32_t count)
{
    m_Lightmaps.clear();
    if (lightmaps && count)
        m_Lightmaps.insert(m_Lightmaps.end(), lightmaps, count);
}

// ---- Settings ----

void TextureStreamingManager::SetActive(bool active)
{
    if (active == m_Active)
        return;
    // Set before RebuildSets, which reads it to choose between gathering the objects and emptying
    // the results.
    m_Active = active;
    RebuildSets();
    if (m_Active)
    {
        m_Populated = true;
        return;
    }
    // The target mips go to the master limit at once, while m_ResetPending makes later updates
    // issue the actual loads.
    ResetResults();
    m_ResetPending = true;
    m_Dirty = true;
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    // The product converts to an unsigned integer only when it is a positive finite value in range.
    const double bytes = double(megabytes) * 1048576.0;
    // Stays 0 for negative and NaN input, as both fail the test below; 512 megabytes gives
    // 536870912. The upper bound is 2^64 - 2048, the largest double below 2^64.
    uint64_t budget = 0;
    if (bytes > 0.0)
        budget = bytes >= 18446744073709549568.0 ? UINT64_MAX : uint64_t(bytes);
    if (budget == m_MemoryBudget)
        return;
    m_MemoryBudget = budget;
    m_Dirty = true;
    if (budget == 0)
    {
        ResetResults();
        m_ResetPending = true;
    }
}

void TextureStreamingManager::SetRenderersPerFrame(int32_t count)
{
    // Ignored while inactive. Otherwise Update hands the new count to the results, once the job
    // has ended.
    if (DeviceSupportsMipStreaming() && m_Active)
        m_RenderersPerFrame = count;
}

void TextureStreamingManager::RebuildSets()
{
    if (DeviceSupportsMipStreaming() && m_Active)
    {
        // Textures are gathered only the first time, since AddTexture registers later ones itself.
        // m_Populated is still false during the loop, so these records start at mip 0.
        if (!m_Populated)
        {
            dynamic_array<Object*> textures(kMemTempAlloc);
            Object::FindObjectsOfType(Texture2D::GetClassType(), textures);
            for (Object* object : textures)
                AddTextureRecord(*static_cast<Texture2D*>(object));
            m_Populated = true;
        }
        dynamic_array<Object*> renderers(kMemTempAlloc);
        Object::FindObjectsOfType(Renderer::GetClassType(), renderers);
        for (Object* object : renderers)
        {
            Renderer& renderer = *static_cast<Renderer*>(object);
            if (renderer.GetSceneHandle() != -1)
                AddRenderer(renderer);
        }
        return;
    }
    // The running job writes into the results, so it must finish before they are emptied.
    SyncJob();
    m_Results->Resize(0, 0);
}

void TextureStreamingManager::ResetResults()
{
    SyncJob();
    const uint8_t mip = GetMasterMipLimit();
    m_Results->SetAllMips(mip);
    for (StreamingTargetMips& target : m_TargetMips)
        target = StreamingTargetMips{mip, mip};
}

// ---- Textures ----

bool TextureStreamingManager::AddTextureRecord(Texture2D& texture)
{
    // Both lists share the one index field on the texture, so an index counts only when the slot
    // it names points back at this texture. A stale index leads to a new registration.
    const int32_t index = texture.GetStreamingIndex();
    if (index >= 0 && ((index < int32_t(m_StreamingTextures.size()) && m_StreamingTextures[index] == &texture) ||
                       (index < int32_t(m_NonStreamingTextures.size()) && m_NonStreamingTextures[index] == &texture)))
        return false;
    if (IsStreamingTexture(texture))
    {
        // A texture that turns up while streaming runs starts at the highest allowed mip; with a
        // maximum reduction of 2 its record begins at 2.
        const uint8_t initialMip = (m_Populated && IsStreamingActive()) ? StreamingMipValue(GetMaxLevelReduction()) : 0;
        const int32_t record = WritableData().AddTexture(texture.GetDataWidth(), texture.GetDataHeight(), StreamingTextureFormat(texture),
                                                         kStreamingNoForcedMip, texture.GetStreamingMipmapsPriority(), initialMip);
        texture.SetStreamingIndex(record);
        // The slot number must equal the record index. A new record extends the list, while a
        // reused one fills the null slot its predecessor left.
        if (record == int32_t(m_StreamingTextures.size()))
            m_StreamingTextures.push_back(&texture);
        else
            m_StreamingTextures[record] = &texture;
        ++m_StreamingTextureCount;
    }
    else
    {
        const uint64_t bytes = NonStreamingTextureBytes(texture);
        texture.SetStreamingIndex(int32_t(m_NonStreamingTextures.size()));
        m_NonStreamingTextures.push_back(&texture);
        // The size is stored so that removal subtracts the amount added here, even if the texture
        // has changed since.
        m_NonStreamingSizes.push_back(bytes);
        m_NonStreamingMemory += bytes;
    }
    m_Dirty = true;
    return true;
}

void TextureStreamingManager::AddTexture(Texture2D& texture)
{
    // Before the first gathering this does nothing; RebuildSets will find the texture then.
    if (m_Populated)
        AddTextureRecord(texture);
}

void TextureStreamingManager::RemoveTexture(Texture2D& texture)
{
    const int32_t index = texture.GetStreamingIndex();
    if (index < 0)
        return;
    if (index < int32_t(m_StreamingTextures.size()) && m_StreamingTextures[index] == &texture)
    {
        WritableData().RemoveTexture(index);
        // The slot is emptied, not closed up, because moving other textures would break their
        // match with the record indices.
        m_StreamingTextures[index] = nullptr;
        --m_StreamingTextureCount;
    }
    else if (index < int32_t(m_NonStreamingTextures.size()) && m_NonStreamingTextures[index] == &texture)
    {
        // The minimum keeps the unsigned total from wrapping below zero.
        m_NonStreamingMemory -= std::min(m_NonStreamingMemory, m_NonStreamingSizes[index]);
        Texture2D* moved = m_NonStreamingTextures.back();
        m_NonStreamingTextures[index] = moved;
        m_NonStreamingSizes[index] = m_NonStreamingSizes.back();
        m_NonStreamingTextures.pop_back();
        m_NonStreamingSizes.pop_back();
        // When the removed texture was itself the last one, there is no other texture to renumber.
        if (moved != &texture)
            moved->SetStreamingIndex(index);
    }
    texture.SetStreamingIndex(-1);
    m_Dirty = true;
}

int32_t TextureStreamingManager::GetLoadedMipLevel(const Texture2D& texture) const
{
    const int32_t index = texture.GetStreamingIndex();
    // A texture without a streaming record of its own reports mip 0, the full size.
    if (index < 0 || index >= int32_t(m_StreamingTextures.size()) || m_StreamingTextures[index] != &texture)
        return 0;
    return m_Data->GetTexture(index).GetLoadedMip();
}

// ---- Frame ----

void TextureStreamingManager::Update()
{
    if (!m_Populated)
        return;
    SyncJob();
    // Finished loads are settled before new ones are issued, as each one frees a place under the
    // request limit.
    if (m_PendingLoads != 0)
        UpdateLoadedMips();
    if (IsStreamingActive())
    {
        const dynamic_array<TextureMipResult>& results = m_Results->GetResults();
        m_TargetMips.resize_uninitialized(results.size());
        for (uint64_t i = 0; i < results.size(); ++i)
            m_TargetMips[i] = StreamingTargetMips{results[i].desiredMip, results[i].budgetMip};
        m_LoadListCount = m_Results->GetLoadListCount();
        // Done before the slice counter is checked below, because that check relies on the slice
        // count of the current results.
        if (m_RenderersPerFrame != m_Results->GetRenderersPerFrame())
            m_Results->SetRenderersPerFrame(m_RenderersPerFrame);
        IssueMipLoads();
        CompactDataIfNeeded(0.1f);
        if (m_Results->IsSparse(0.1f))
        {
            // The job has dropped its reference by now, so swapping in the tight copy leaves no
            // reader on the old results.
            TextureStreamingResults* tight = m_Results->CompactClone();
            m_Results->Release();
            m_Results = tight;
        }
        // The counter wraps here, so with three slices the frames visit 0, 1, 2 and then 0 again.
        // It also covers a slice count that has shrunk.
        if (m_SliceCounter >= m_Results->GetSliceCount())
            m_SliceCounter = 0;
        UpdateRendererSlice(m_SliceCounter);
        const uint8_t minMip = GetMasterMipLimit();
        const uint8_t maxMip = StreamingMipValue(GetMaxLevelReduction());
        if (PrepareJob(m_SliceCounter, m_MemoryBudget, m_NonStreamingMemory, minMip, maxMip))
        {
            // Set for the inline run as well, since SyncJob copies the figures only when a job is
            // marked pending.
            m_JobPending = true;
            if (m_RunJobInline || !GetJobQueue())
                StreamingMipJob(&m_JobData);
            else
                ScheduleJob(m_JobFence, &StreamingMipJobFunc, &m_JobData);
        }
        ++m_SliceCounter;
    }
    else
    {
        if (m_ResetPending)
        {
            IssueResetLoads();
            // Loads are limited per frame and take time, so the reset stays pending until each
            // valid record reports the target as loaded.
            m_ResetPending = AnyTextureAwayFromTarget(GetMasterMipLimit());
        }
        if (m_Dirty)
        {
            RecomputeInactiveFigures();
            m_Dirty = false;
        }
    }
    // Extra cameras count for one update, so they have to be added again for each frame.
    m_ExtraCameras.clear();
}

bool TextureStreamingManager::PrepareJob(int32_t slice, uint64_t budget, uint64_t nonStreamingMemory, uint8_t minMip, uint8_t maxMip)
{
    if (m_Data->GetLiveTextureCount() == 0 || m_Data->GetRendererCount() == 0)
        return false;
    // The maximum is raised to the minimum when it lies below it, so the range is never empty: 3
    // and 2 become 3 to 3.
    m_Results->SetMipRange(minMip, std::max(minMip, maxMip));
    m_Results->Resize(m_Data->GetTextureCount(), m_Data->GetRendererCount());
    m_Results->SetLoadListCapacity(StreamingQualityLevel().streamingMipmapsMaxFileIORequests);

    // Checked after Resize, which may change the number of slices; a slice out of range falls back
    // to 0.
    m_JobData.slice = slice < m_Results->GetSliceCount() ? slice : 0;
    m_JobData.memoryBudget = budget;
    m_JobData.nonStreamingMemory = nonStreamingMemory;
    m_JobData.minMip = minMip;
    m_JobData.maxMip = std::max(minMip, maxMip);
    m_JobData.forceReduce = false;
    m_JobData.figures = StreamingMemoryFigures();
    m_JobData.cameras.clear();
    m_JobData.cameras.insert(m_JobData.cameras.end(), m_ExtraCameras.data(), m_ExtraCameras.size());
    if (StreamingQualityLevel().streamingMipmapsAddAllCameras)
    {
        const RenderManager& renderManager = GetRenderManager();
        CollectStreamingCameras(renderManager.GetOnscreenCameras(), m_JobData.cameras);
        CollectStreamingCameras(renderManager.GetOffscreenCameras(), m_JobData.cameras);
    }

    // Must come before Retain: with the job's reference already counted, WritableData would clone
    // the data and the job would keep flags that were not updated.
    WritableData().UpdateValidFlags();
    // These two references belong to the job, which releases them when it ends. On the early
    // return above none are taken.
    m_Data->Retain();
    m_Results->Retain();
    m_JobData.data = m_Data;
    m_JobData.results = m_Results;
    return true;
}

void TextureStreamingManager::UpdateLoadedMips()
{
    TextureStreamingData& data = WritableData();
    // Counted afresh instead of decremented, so textures removed with a load in flight drop out of
    // the total.
    int32_t stillPending = 0;
    const int32_t count = std::min<int32_t>(data.GetTextureCount(), int32_t(m_StreamingTextures.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        TextureStreamingRecord& record = data.GetTexture(i);
        Texture2D* texture = m_StreamingTextures[i];
        if (!texture || !record.IsValid() || !record.HasLoadInFlight())
            continue;
        if (m_Loader->IsLoadDone(*texture))
            record.SetLoadedMip(record.GetRequestedMip());
        else
            ++stillPending;
    }
    m_PendingLoads = stillPending;
}

bool TextureStreamingManager::RequestTextureMip(int32_t record, int32_t mip)
{
    Texture2D* texture = m_StreamingTextures[record];
    // The master limit is a floor on the mip number: a request for mip 0 under a limit of 1 asks
    // for mip 1.
    const uint8_t target = StreamingMipValue(std::max(mip, int32_t(GetMasterMipLimit())));
    // A refused request leaves the record untouched, so the texture does not appear to have a load
    // in flight and can be asked for again.
    if (!texture || !m_Loader->RequestMip(*texture, target))
        return false;
    WritableData().GetTexture(record).SetRequestedMip(target);
    ++m_PendingLoads;
    ++m_MipRequestCount;
    return true;
}

void TextureStreamingManager::IssueMipLoads()
{
    const int32_t maxRequests = StreamingQualityLevel().streamingMipmapsMaxFileIORequests;
    // With a limit of 8 and 5 loads pending, at most 3 entries of the list are tried. If the limit
    // has been lowered below the pending count, the result is 0.
    const int32_t allowed = std::clamp(maxRequests - m_PendingLoads, 0, m_Results->GetLoadListCount());
    const dynamic_array<int32_t>& list = m_Results->GetLoadList();
    const dynamic_array<TextureMipResult>& results = m_Results->GetResults();
    const int32_t listCount = std::min<int32_t>(allowed, int32_t(list.size()));
    for (int32_t k = 0; k < listCount; ++k)
    {
        const int32_t i = list[k];
        // The list comes from an earlier job, and textures may have been removed since, so each
        // index is checked against the present arrays.
        if (i < 0 || i >= m_Data->GetTextureCount() || i >= int32_t(results.size()) || i >= int32_t(m_StreamingTextures.size()))
            continue;
        // Fetched again on each pass, as RequestTextureMip goes through WritableData and may
        // replace m_Data.
        const TextureStreamingRecord& record = m_Data->GetTexture(i);
        if (!record.IsValid() || record.HasLoadInFlight() || results[i].budgetMip == record.GetLoadedMip())
            continue;
        RequestTextureMip(i, results[i].budgetMip);
    }
}

void TextureStreamingManager::IssueResetLoads()
{
    const int32_t maxRequests = StreamingQualityLevel().streamingMipmapsMaxFileIORequests;
    int32_t allowed = std::max(maxRequests - m_PendingLoads, 0);
    const uint8_t target = GetMasterMipLimit();
    const int32_t count = std::min<int32_t>(m_Data->GetTextureCount(), int32_t(m_StreamingTextures.size()));
    // The sort order fits only when the results cover the same number of records. Otherwise, as
    // after SetActive(false) has emptied them, the records are taken by index.
    const bool sorted = m_Results->GetTextureCount() == m_Data->GetTextureCount();
    const dynamic_array<int32_t>& order = m_Results->GetSortOrder();
    for (int32_t k = 0; k < count && allowed > 0; ++k)
    {
        const int32_t i = sorted ? order[k] : k;
        if (i < 0 || i >= count)
            continue;
        const TextureStreamingRecord& record = m_Data->GetTexture(i);
        // A texture already at the target, or on its way there, needs no request.
        if (!record.IsValid() || record.GetLoadedMip() == target || record.GetRequestedMip() == target)
            continue;
        // A refused request spends its place too, which bounds the attempts made in one frame.
        --allowed;
        RequestTextureMip(i, target);
    }
}

bool TextureStreamingManager::AnyTextureAwayFromTarget(uint8_t target) const
{
    for (int32_t i = 0; i < m_Data->GetTextureCount(); ++i)
    {
        const TextureStreamingRecord& record = m_Data->GetTexture(i);
        // Compares the loaded mip, not the requested one, so a load still under way counts as away
        // from the target.
        if (record.IsValid() && record.GetLoadedMip() != target)
            return true;
    }
    return false;
}

void TextureStreamingManager::CompactDataIfNeeded(float fraction)
{
    if (!m_Data->NeedsCompaction(fraction))
        return;
    // Only the entry starts inside the renderer records change, so texture and renderer indices
    // held elsewhere stay valid.
    TextureStreamingData* compact = m_Data->CompactClone();
    m_Data->Release();
    m_Data = compact;
}

void TextureStreamingManager::RecomputeInactiveFigures()
{
    int64_t full = 0;
    for (int32_t i = 0; i < m_Data->GetTextureCount(); ++i)
        if (m_Data->GetTexture(i).IsValid())
            full += m_Data->GetTexture(i).MipMemory(0);
    // Without streaming each texture is counted at full size, so desired, afterBudget and full
    // agree: 300 MB of streaming textures and 200 MB of others give 500 MB in all three.
    const uint64_t total = uint64_t(std::max<int64_t>(full, 0)) + m_NonStreamingMemory;
    m_Figures.nonStreaming = m_NonStreamingMemory;
    m_Figures.budget = m_MemoryBudget;
    m_Figures.desired = total;
    m_Figures.afterBudget = total;
    m_Figures.full = total;
}
