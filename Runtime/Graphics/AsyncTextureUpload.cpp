/*
 * Carries a texture load from the queued file read to the finished device texture.
 * BeginAsyncTextureUpload takes a record from the free list, lets the texture fill it, measures
 * the ring memory and queues the read with two callbacks. The read callback lays out the buffer
 * and schedules the preparation and creation jobs; the upload callback, called until it returns
 * finished, steps the job-side updates and then publishes or uploads. The record goes back to the
 * list after a refused size, a failed read or the finish, and nothing may touch it after that.
 */
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include <algorithm>
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include "Runtime/Graphics/AsyncTextureJobs.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/ConcurrentFreeList.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/AsyncTextureUpload.cpp";
constexpr int32_t kRequestRecordCount = 32;
// The sizes are cast to uint32_t for QueueUpload, so a larger request would be cut short without
// notice.
constexpr uint64_t kMaxRingRequest = UINT32_MAX;
constexpr int32_t kShadowSamplingNone = 2;

using RequestFreeList = ConcurrentFreeList<TextureUploadInstruction>;
RequestFreeList* gRequests = nullptr;
std::atomic<int32_t> gLiveRequests{0};
std::atomic<bool> gCreationOnJobs{true};
std::atomic<bool> gJobsInline{false};

void CreateRequestFreeList(void*)
{
    void* memory = AllocateMemory(sizeof(RequestFreeList), alignof(RequestFreeList), kMemGfxDevice, 0, kSourceFile, __LINE__);
    gRequests = new (memory) RequestFreeList(kRequestRecordCount, kMemGfxDevice);
}

void DestroyRequestFreeList(void*)
{
    if (!gRequests)
        return;
    gRequests->~RequestFreeList();
    FreeMemory(gRequests, kMemGfxDevice);
    gRequests = nullptr;
}

void LogUploadError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

uint64_t PixelPadding(int32_t format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

bool IsCube(const TextureUploadInstruction& request)
{
    return request.GetPackedDimension() == kTexDimCube;
}

// One cube face's chain once the device's rule has dropped the skipped mips.
uint64_t ReducedFaceChainSize(const TextureUploadInstruction& request)
{
    uint64_t offset = 0;
    int32_t width = request.width, height = request.height, skipped = 0;
    const int32_t mipCount = request.GetPackedMipCount();
    // The same call as in RepackCubemapFacesJob, whose bounds check fails the request if the
    // memory reserved from this size is too small for the chains it computes. The reduced width
    // and height stay in locals; the request keeps its full size until the job runs.
    SkipMipsForUpload(request.mipsToSkip, request.format, mipCount, offset, width, height, skipped, false);
    return GetMipChainByteSize(width, height, request.format, std::max(mipCount - skipped, 1));
}

TextureSettings SettingsOf(const TextureUploadInstruction& request)
{
    TextureSettings settings;
    settings.anisoLevel = int32_t((request.packed >> kUploadPackedAnisoShift) & 0x3F);
    settings.filterMode = int32_t((request.packed >> kUploadPackedFilterShift) & 0x7);
    settings.wrapU = int32_t((request.packed >> kUploadPackedWrapUShift) & 0x3);
    settings.wrapV = int32_t((request.packed >> kUploadPackedWrapVShift) & 0x3);
    settings.wrapW = int32_t((request.packed >> kUploadPackedWrapWShift) & 0x3);
    settings.mipBias = request.mipBias;
    settings.RestrictFilterToFormat(request.format);
    return settings;
}

void ApplySettings(GfxDevice& device, const TextureUploadInstruction& request, const TextureSettings& settings, TextureID id, int32_t dimension,
                   int32_t width, int32_t height, int32_t mipCount)
{
    settings.Apply(device, id, dimension, mipCount > 1, request.flags & kUploadFlagColorSpaceMask, kShadowSamplingNone,
                   !IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height));
}

GraphicsFormat DeviceFormat(const TextureUploadInstruction& request)
{
    return GraphicsFormat(GetGraphicsFormat(request.format, (request.flags & kUploadFlagColorSpaceMask) == 1));
}

// The 3D, array and cube-array uploads: nothing on a device without them.
bool UploadLayered(GfxDevice& device, const TextureUploadInstruction& request, const TextureSettings& settings, int32_t dimension)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = dimension == kTexDim3D ? caps.has3DTexture : dimension == kTexDim2DArray ? caps.hasTextureArrays : caps.hasCubeArrayTextures;
    // Returning true counts a missing capability as done, so FinishAsyncTextureUpload logs no
    // upload error for it.
    if (!supported)
        return true;
    const uint8_t* data = request.decodedData ? request.decodedData : request.data;
    const size_t size = size_t(request.imageSize * uint64_t(std::max(request.imageCount, 1)));
    const int32_t mips = request.GetPackedMipCount();
    if (dimension == kTexDim3D)
        device.UploadTexture3D(request.textureID, data, size, request.width, request.height, request.depth, DeviceFormat(request), mips, 0);
    else if (dimension == kTexDim2DArray)
        device.UploadTexture2DArray(request.textureID, data, size, request.width, request.height, request.depth, DeviceFormat(request), mips, 0);
    else
        device.UploadTextureCubeArray(request.textureID, data, size, request.width, request.depth, DeviceFormat(request), mips, 0);
    ApplySettings(device, request, settings, request.textureID, dimension, request.width, request.height, mips);
    return true;
}

// The textures made on jobs go to the device under the texture's own ids.
bool PublishCreatedTextures(GfxDevice& device, TextureUploadInstruction& request, const TextureSettings& settings)
{
    TextureUploadParams descriptions[2];
    const int32_t count = GetTextureUploadParamsList(request, descriptions);
    bool created = true;
    TextureID* ids[2] = {&request.textureID, &request.secondaryTextureID};
    for (int32_t i = 0; i < count; ++i)
    {
        // Creation failed on the job for this entry. The other texture is still published, and the
        // false result makes FinishAsyncTextureUpload log the error.
        if (!request.createdTextures[i])
        {
            created = false;
            continue;
        }
        device.FinishAsyncTextureUpload(request.createdTextures[i]);
        request.createdTextures[i] = nullptr;
        TextureID& id = *ids[i];
        // With a swap id the new texture moves from the id it was made under to that one, and the
        // first id is freed. The reference writes the change into the request, so the settings
        // here and the name set later reach the final id; descriptions[i].textureID still holds
        // the freed one.
        if (request.swapTextureIDs[i] != 0 && request.swapTextureIDs[i] != id)
        {
            device.RebindTexture(kTexDim2D, id, request.swapTextureIDs[i]);
            device.FreeTextureID(id);
            id = request.swapTextureIDs[i];
        }
        ApplySettings(device, request, settings, id, kTexDim2D, descriptions[i].width, descriptions[i].height, descriptions[i].mipCount);
    }
    return created;
}

bool UploadByDimension(GfxDevice& device, TextureUploadInstruction& request, const TextureSettings& settings)
{
    const int32_t dimension = request.GetPackedDimension();
    switch (dimension)
    {
        case kTexDim2D:
        {
            TextureUploadParams descriptions[2];
            const int32_t count = GetTextureUploadParamsList(request, descriptions);
            bool uploaded = true;
            for (int32_t i = 0; i < count; ++i)
            {
                device.DeleteTexture(descriptions[i].textureID);
                // The upload stands to the left of &&, so the second texture is uploaded even when
                // the first has failed.
                uploaded = UploadTexture2DPixels(device, descriptions[i]) && uploaded;
                ApplySettings(device, request, settings, descriptions[i].textureID, kTexDim2D, descriptions[i].width, descriptions[i].height,
                              descriptions[i].mipCount);
            }
            return uploaded;
        }
        case kTexDimCube:
        {
            device.DeleteTexture(request.textureID);
            const uint8_t* data = request.decodedData ? request.decodedData : request.data;
            const int32_t mips = request.GetPackedMipCount();
            device.UploadTextureCube(request.textureID, data, size_t(request.faceSize * 6), request.width, DeviceFormat(request), mips, 0);
            ApplySettings(device, request, settings, request.textureID, kTexDimCube, request.width, request.height, mips);
            return true;
        }
        case kTexDim3D:
        case kTexDim2DArray:
        case kTexDimCubeArray:
            return UploadLayered(device, request, settings, dimension);
        default:
            return false;
    }
}

void FinishAsyncTextureUpload(GfxDevice& device, TextureUploadInstruction& request, const TextureSettings& settings)
{
    // Preparation has said why it failed: nothing reaches the device.
    if (!request.preparationFailed)
    {
        const bool succeeded = (request.flags & kUploadFlagCreateOnJob) ? PublishCreatedTextures(device, request, settings)
                                                                        : UploadByDimension(device, request, settings);
        if (!succeeded)
            LogUploadError("AsyncResourceUpload failed.", __LINE__);
        if (!request.name.empty())
            device.SetTextureName(request.textureID, request.name.c_str());
    }
    // Runs after a failed preparation or upload too, otherwise the record would be lost to the
    // free list. The caller's reference is dead from here on.
    ReleaseTextureUploadInstruction(&request);
}

// The job-created textures' data updates, one description per call: 2 while
// an update is not done, 1 while descriptions remain, 0 at the end.
int32_t StepJobCreatedUpdates(GfxDevice& device, TextureUploadInstruction& request)
{
    TextureUploadParams descriptions[2];
    const int32_t count = GetTextureUploadParamsList(request, descriptions);
    // With two textures, the first call begins update 0 and schedules its fill, and calls return
    // "next update" while the fence is open. Then update 0 is ended, uploadStep becomes 1 and the
    // result is "call again". Update 1 goes the same way, and with uploadStep at 2 the result is
    // "finished".
    while (request.uploadStep < count)
    {
        const int32_t i = request.uploadStep;
        if (!request.updateRecords[i])
        {
            void* update = nullptr;
            // False passes over this texture's step. True with a null update keeps the step, and
            // the same texture is tried again at the next update.
            if (!BeginDeviceTextureUpdate(device, request.createdTextures[i], update))
            {
                ++request.uploadStep;
                continue;
            }
            if (!update)
                return kAsyncUploadCallNextUpdate;
            request.updateRecords[i] = update;
            request.updateFences[i] = ScheduleTextureJob(&UpdateTextureDataJob, &request, JobFence());
        }
        if (!IsFenceDone(request.updateFences[i]))
            return kAsyncUploadCallNextUpdate;
        SyncFence(request.updateFences[i]);
        EndDeviceTextureUpdate(device, request.pendingUpdates[i], request.createdTextures[i], request.updateRecords[i]);
        request.updateRecords[i] = nullptr;
        ++request.uploadStep;
        if (request.uploadStep < count)
            return kAsyncUploadCallAgain;
    }
    return kAsyncUploadFinished;
}
} // namespace

static StaticInitCleanupEntry gAsyncTextureUploadStaticInit(&CreateRequestFreeList, &DestroyRequestFreeList, 0);

TextureUploadInstruction* AcquireTextureUploadInstruction()
{
    if (!gRequests)
        CreateRequestFreeList(nullptr);
    TextureUploadInstruction* request = gRequests->Allocate();
    if (!request)
        return nullptr;
    // A recycled record keeps what it held: it starts over.
    *request = TextureUploadInstruction();
    gLiveRequests.fetch_add(1, std::memory_order_relaxed);
    return request;
}

// Accepts null. Only the decoded copy is freed, under the label DoDeCruncherJob allocated it with;
// the data pointer leads into the upload manager's buffer and is not the record's to free. Jobs
// given this record must be done first, as the list may hand it out again at once.
void ReleaseTextureUploadInstruction(TextureUploadInstruction* request)
{
    if (!request)
        return;
    if (request->decodedData)
        FreeMemory(request->decodedData, kMemTempJobAlloc);
    request->decodedData = nullptr;
    gLiveRequests.fetch_sub(1, std::memory_order_relaxed);
    gRequests->Free(request);
}

int32_t GetLiveTextureUploadInstructionCount()
{
    return gLiveRequests.load(std::memory_order_relaxed);
}

bool IsTextureCreationOnJobsEnabled()
{
    return gCreationOnJobs.load(std::memory_order_relaxed);
}

void SetTextureCreationOnJobsEnabled(bool enabled)
{
    gCreationOnJobs.store(enabled, std::memory_order_relaxed);
}

void SetTextureJobsRunInlineForTests(bool inlineJobs)
{
    gJobsInline.store(inlineJobs, std::memory_order_relaxed);
}

JobFence ScheduleTextureJob(JobFunc job, void* request, const JobFence& dependsOn)
{
    if (gJobsInline.load(std::memory_order_relaxed) || GetJobQueueThreadCount() == 0)
    {
        // The dependency may be a job put on a worker before the inline switch was turned on, so
        // it has to finish before this one runs here.
        WaitForFence(dependsOn);
        job(request);
        return JobFence();
    }
    JobFence fence;
    ScheduleJobDepends(fence, job, request, dependsOn, kJobScheduleReleaseNow);
    return fence;
}

// Measures the ring memory of one request. A 4x4 image at 3 bytes a pixel reads 48 bytes; 3 of
// padding make 51, rounded up to 52, so extraSize is 4. A cube with 84-byte faces at 4 bytes a
// pixel, reduced to 20 each, needs 504 + 4 + 120 = 628, which is just where RepackCubemapFacesJob
// stops writing.
bool ComputeAsyncTextureUploadSizes(const TextureUploadInstruction& request, AsyncTextureUploadSizes& sizes)
{
    // Once imageSize fits in 32 bits this product cannot wrap in 64, which is why the check below
    // tests imageSize by itself as well as readSize.
    const uint64_t readSize = request.imageSize * uint64_t(std::max(request.imageCount, 0));
    uint64_t total = readSize + PixelPadding(request.format);
    if (request.flags & kUploadFlagConvertOnCpu)
    {
        for (const TextureDataView* view : {&request.uncompressedView, &request.convertedView})
            total += view->imageSize * uint64_t(std::max(view->imageCount, 0)) + PixelPadding(view->format);
    }
    else if (IsCube(request) && request.mipsToSkip != 0)
    {
        total += 6 * ReducedFaceChainSize(request);
    }
    total = (total + 3) & ~uint64_t(3);
    // Sizes of a stored shape: a 64-bit product can pass what the ring holds.
    if (request.imageSize > kMaxRingRequest || readSize > kMaxRingRequest || total > kMaxRingRequest)
        return false;
    sizes.readSize = readSize;
    sizes.extraSize = total - readSize;
    return true;
}

AsyncUploadHandle BeginAsyncTextureUpload(Texture& texture, int32_t mipsToSkip, bool notifyWhenRead)
{
    TextureUploadInstruction* request = AcquireTextureUploadInstruction();
    if (!request)
        return AsyncUploadHandle();
    texture.FillAsyncUploadRequest(*request, mipsToSkip, notifyWhenRead);
    AsyncTextureUploadSizes sizes;
    if (!ComputeAsyncTextureUploadSizes(*request, sizes))
    {
        // No read is queued for a refused request, so its read callback will not come and a
        // waiting texture has to be told here.
        if (request->waitingTexture)
            request->waitingTexture->OnAsyncUploadComplete();
        ReleaseTextureUploadInstruction(request);
        return AsyncUploadHandle();
    }
    // From here the record belongs to the callbacks. The casts below keep the full values because
    // ComputeAsyncTextureUploadSizes has held the sum of both sizes within 32 bits.
    const AsyncUploadCallbacks callbacks{&AsyncTextureReadCallback, &AsyncTextureUploadCallback, request};
    return GetAsyncUploadManager().QueueUpload(request->path.c_str(), request->fileOffset, uint32_t(sizes.readSize), uint32_t(sizes.extraSize),
                                               callbacks);
}

JobFence AsyncTextureReadCallback(bool success, AsyncUploadParams* params)
{
    TextureUploadInstruction& request = *static_cast<TextureUploadInstruction*>(params->userData);
    AsyncTextureUploadSizes sizes;
    // Gives the sizes the read was queued with, provided the request's image fields have not
    // changed since. Their sum becomes totalSize, the bound RepackCubemapFacesJob checks against.
    ComputeAsyncTextureUploadSizes(request, sizes);
    request.totalSize = uint32_t(sizes.readSize + sizes.extraSize);
    request.data = params->buffer;
    // Comes before the success test, so a failed read does not leave the texture waiting. It marks
    // the end of the read, not of the upload.
    if (request.waitingTexture)
        request.waitingTexture->OnAsyncUploadComplete();
    if (!success)
    {
        LogUploadError(Format("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str()).c_str(), __LINE__);
        // The message above takes its names from the record, so the release follows it.
        // AsyncTextureUploadCallback must not run on these params afterwards.
        ReleaseTextureUploadInstruction(&request);
        return JobFence();
    }
    if (request.flags & kUploadFlagConvertOnCpu)
    {
        // The buffer holds the read data, the uncompressed view and the converted view, each
        // followed by its pixel padding, as ComputeAsyncTextureUploadSizes added them up. With 64
        // bytes read, 4 bytes a pixel and an uncompressed view of 256 bytes, the views start at 68
        // and at 68 + 256 + 4 = 328.
        request.uncompressedView.data = request.data + sizes.readSize + PixelPadding(request.format);
        const TextureDataView& uncompressed = request.uncompressedView;
        request.convertedView.data =
            uncompressed.data + uncompressed.imageSize * uint64_t(std::max(uncompressed.imageCount, 0)) + PixelPadding(uncompressed.format);
    }
    // At most one preparation job. Crunched bytes are decoded before any
    // cube repack, which takes them for plain mip chains.
    JobFunc preparation = nullptr;
    if (request.flags & kUploadFlagConvertOnCpu)
        preparation = &ConvertTextureDataJob;
    else if (IsCrunchedTextureFormat(request.format))
        preparation = &DoDeCruncherJob;
    else if (IsCube(request) && request.mipsToSkip != 0)
        preparation = &RepackCubemapFacesJob;
    JobFence fence = preparation ? ScheduleTextureJob(preparation, &request, JobFence()) : JobFence();
    // Creation waits on the preparation because it uploads what that job writes. The returned
    // fence stands for the last job of the chain and has to be done before
    // AsyncTextureUploadCallback uses the request.
    if (request.flags & kUploadFlagCreateOnJob)
        fence = ScheduleTextureJob(&AsyncCreateTexturesJob, &request, fence);
    return fence;
}

int32_t AsyncTextureUploadCallback(GfxDevice& device, AsyncUploadParams* params)
{
    TextureUploadInstruction& request = *static_cast<TextureUploadInstruction*>(params->userData);
    // Taken from the request after the jobs have run: a Crunch decode may have changed the format,
    // and the filter is restricted by it.
    const TextureSettings settings = SettingsOf(request);
    const bool jobUpdates = (request.flags & kUploadFlagCreateOnJob) && (request.flags & kUploadFlagUpdateOnJob);
    // Passes the step's code back until the updates are finished; the textures can be published
    // only then. A failed preparation left no textures to fill and goes straight to the finish,
    // which just releases the record.
    if (jobUpdates && !request.preparationFailed)
    {
        const int32_t step = StepJobCreatedUpdates(device, request);
        if (step != kAsyncUploadFinished)
            return step;
    }
    FinishAsyncTextureUpload(device, request, settings);
    return kAsyncUploadFinished;
}
