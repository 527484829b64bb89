/*
 * Turns the bytes of a finished texture read into what the device takes. The preparation jobs work
 * on the request's own memory: they convert pixels, repack cube faces or decode Crunch data, and
 * the last two also rewrite its size, mip count and data pointers to match. Texture creation then
 * reads the same request through GetTextureUploadParamsList, which the finishing step calls too,
 * so both see the same descriptions in the same order. No lock guards the request, so the order of
 * the jobs has to come from their fences.
 */
#include "Runtime/Graphics/AsyncTextureJobs.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/AsyncTextureJobs.cpp";
constexpr int32_t kPackedLightmapPadded = 6;
constexpr int32_t kCubeFaces = 6;

TextureUploadInstruction& RequestOf(void* data)
{
    return *static_cast<TextureUploadInstruction*>(data);
}

// The gap between the read data and the repacked faces: 4 bytes for a format of 4 bytes a pixel,
// none for a block format. PixelPadding in AsyncTextureUpload.cpp reserves the same gap, so the
// two have to change together.
uint64_t RepackPixelPadding(int32_t format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

// The images of a block of ring memory, seen as texture data (not owned).
void ViewOver(SharedTextureData& view, uint8_t* data, uint64_t imageSize, int32_t width, int32_t height, int32_t imageCount, int32_t format,
              int32_t mipCount)
{
    const uint64_t bytes = imageSize * uint64_t(std::max(imageCount, 0));
    // Size and capacity both equal the image bytes, so the array covers the images exactly; a
    // negative count gives an empty one. The ring memory has to outlive the view.
    view.data = dynamic_array<uint8_t>(data, bytes, bytes, kMemTempJobAlloc);
    view.width = width;
    view.height = height;
    view.format = format;
    view.imageSize = imageSize;
    view.imageCount = imageCount;
    view.mipCount = mipCount;
}

void ViewOver(SharedTextureData& view, const TextureDataView& data)
{
    ViewOver(view, data.data, data.imageSize, data.width, data.height, data.imageCount, data.format, data.mipCount);
}

void Describe(TextureUploadParams& params, const TextureUploadInstruction& request, TextureID id, const uint8_t* data, uint64_t size,
              int32_t width, int32_t height, int32_t mipCount, int32_t format)
{
    params.textureID = id;
    params.data = data;
    params.dataSize = size;
    params.width = width;
    params.height = height;
    params.mipCount = mipCount;
    params.format = format;
    params.forcedFallbackFormat = int32_t(request.forcedFallbackFormat);
    params.uploadFlags = 0;
    params.lightmapFormat = request.GetPackedLightmapFormat();
    params.colorSpace = request.flags & kUploadFlagColorSpaceMask;
    params.mipsToSkip = 0;
    params.padded = request.convertedView.width < request.width || request.convertedView.height < request.height;
    params.downscaleFallback = (request.flags & kUploadFlagDownscaleFallback) != 0;
    params.keepPreparedData = (request.flags & kUploadFlagUpdateOnJob) != 0;
}

void Describe(TextureUploadParams& params, const TextureUploadInstruction& request, TextureID id, const TextureDataView& view)
{
    Describe(params, request, id, view.data, view.imageSize * uint64_t(std::max(view.imageCount, 0)), view.width, view.height, view.mipCount,
             view.format);
}
} // namespace

int32_t GetTextureUploadParamsList(const TextureUploadInstruction& request, TextureUploadParams (&out)[2])
{
    const bool secondary = (request.flags & kUploadFlagHasSecondary) != 0;
    // After a CPU conversion the main texture takes the uncompressed view and the second copy the
    // converted one. With the padded lightmap format the converted view is the main texture and no
    // second is described, even if the flag asks for it.
    if (request.flags & kUploadFlagConvertOnCpu)
    {
        if (request.GetPackedLightmapFormat() == kPackedLightmapPadded)
        {
            Describe(out[0], request, request.textureID, request.convertedView);
            return 1;
        }
        Describe(out[0], request, request.textureID, request.uncompressedView);
        if (!secondary)
            return 1;
        Describe(out[1], request, request.secondaryTextureID, request.convertedView);
        return 2;
    }
    const uint8_t* data = request.decodedData ? request.decodedData : request.data;
    const uint64_t size = request.imageSize * uint64_t(std::max(request.imageCount, 1));
    const int32_t mips = request.GetPackedMipCount();
    Describe(out[0], request, request.textureID, data, size, request.width, request.height, mips, request.format);
    if (!secondary)
        return 1;
    Describe(out[1], request, request.secondaryTextureID, data, size, request.width, request.height, mips, request.format);
    return 2;
}

void ConvertTextureDataJob(void* data)
{
    TextureUploadInstruction& request = RequestOf(data);
    SharedTextureData source(kMemTempJobAlloc);
    ViewOver(source, request.data, request.imageSize, request.width, request.height, request.imageCount, request.format,
             request.GetPackedMipCount());
    SharedTextureData uncompressed(kMemTempJobAlloc);
    SharedTextureData converted(kMemTempJobAlloc);
    ViewOver(uncompressed, request.uncompressedView);
    ViewOver(converted, request.convertedView);
    // The padded lightmap format uploads the converted view alone, so filling the other would be
    // wasted work. The test has to agree with GetTextureUploadParamsList, or a view left unfilled
    // here would be uploaded.
    const bool fillUncompressed = request.GetPackedLightmapFormat() != kPackedLightmapPadded;
    for (int32_t image = 0; image < request.imageCount; ++image)
    {
        for (int32_t mip = 0; mip < converted.mipCount; ++mip)
        {
            if (fillUncompressed)
                source.CopyImageTo(uncompressed, image, mip, false, true);
            source.CopyImageTo(converted, image, mip, true, false);
        }
    }
}

// Keeps the small end of every face's mip chain. A 4x4 face at 4 bytes a pixel with 3 mips is 64 +
// 16 + 4 = 84 bytes; with one mip dropped the kept chain is 16 + 4 = 20 bytes, copied from offset
// 84 - 20 = 64. The request is then rewritten to describe the 2x2 faces.
void RepackCubemapFacesJob(void* data)
{
    TextureUploadInstruction& request = RequestOf(data);
    uint64_t offset = 0;
    int32_t width = request.width, height = request.height, skipped = 0;
    const int32_t mipCount = request.GetPackedMipCount();
    SkipMipsForUpload(request.mipsToSkip, request.format, mipCount, offset, width, height, skipped, false);
    const int32_t keptMips = std::max(mipCount - skipped, 1);
    const uint64_t chain = GetMipChainByteSize(width, height, request.format, keptMips);
    // The faces are stored one after another, each with its full chain; the
    // kept levels are each face's last bytes.
    const uint8_t* source = request.decodedData ? request.decodedData : request.data;
    uint8_t* repacked = request.data + request.imageSize * uint64_t(std::max(request.imageCount, 0)) + RepackPixelPadding(request.format);
    // The first test also keeps the unsigned faceSize - chain below from wrapping. The second
    // needs totalSize, which AsyncTextureReadCallback sets before it schedules the job.
    if (chain > request.faceSize || repacked + kCubeFaces * chain > request.data + request.totalSize)
    {
        SubmitLogEntry(MakeLogEntry("RepackCubemapFacesJob: the faces do not hold their mip chains.", kLogModeError, kSourceFile, __LINE__));
        request.preparationFailed = true;
        return;
    }
    for (int32_t face = 0; face < kCubeFaces; ++face)
        std::memmove(repacked + uint64_t(face) * chain, source + uint64_t(face) * request.faceSize + (request.faceSize - chain), size_t(chain));
    if (request.decodedData)
        FreeMemory(request.decodedData, kMemTempJobAlloc);
    request.decodedData = nullptr;
    request.data = repacked;
    request.width = width;
    request.height = height;
    request.SetPackedMipCount(keptMips);
    // The six faces become one image, so imageSize times imageCount still gives the whole upload.
    // faceSize moves along with it because the cube upload sends faceSize * 6 bytes.
    request.imageSize = kCubeFaces * chain;
    request.imageCount = 1;
    request.faceSize = chain;
}

void DoDeCruncherJob(void* data)
{
    TextureUploadInstruction& request = RequestOf(data);
    const bool convert = (request.flags & kUploadFlagConvertOnCpu) != 0;
    const bool padded = request.GetPackedLightmapFormat() == kPackedLightmapPadded || (request.flags & kUploadFlagHasSecondary) != 0;
    const bool smaller = request.width < request.convertedView.width || request.height < request.convertedView.height;
    const int32_t mipCount = request.GetPackedMipCount();
    const int32_t dropped = GetFirstUploadMip(request.mipsToSkip + (convert && padded && smaller ? 1 : 0), mipCount, request.width, request.height, false);
    const bool cube = request.GetPackedDimension() == kTexDimCube;
    // Size and format go in as stored and come back for the decoded data; as locals they leave the
    // request untouched when decoding fails.
    uint64_t size = request.imageSize * uint64_t(std::max(request.imageCount, 1));
    int32_t format = request.format;
    uint8_t* decoded = DecompressCrunch(request.data, size, format, mipCount, request.width, request.height, cube ? kCubeFaces : 1,
                                        kMemTempJobAlloc, dropped);
    // The device would read crunched bytes as blocks: no upload at all.
    if (!decoded)
    {
        SubmitLogEntry(MakeLogEntry("DoDeCruncherJob failed.", kLogModeError, kSourceFile, __LINE__));
        request.preparationFailed = true;
        return;
    }
    // The data pointer still leads to the crunched bytes in the ring. Later steps prefer
    // decodedData while it is set, and ReleaseTextureUploadInstruction frees it under the label
    // used here.
    request.decodedData = decoded;
    request.imageSize = size;
    request.imageCount = 1;
    request.format = format;
    if (cube)
        request.faceSize = size / kCubeFaces;
    // The decoder has left out the top levels, so the sizes have to shrink with them: 1024x256
    // with 2 dropped becomes 256x64, and 10 mips become 8. A side stops at 1 instead of reaching
    // 0.
    if (dropped > 0)
    {
        request.width = std::max(request.width >> dropped, 1);
        request.height = std::max(request.height >> dropped, 1);
        request.dataWidth = std::max(request.dataWidth >> dropped, 1);
        request.dataHeight = std::max(request.dataHeight >> dropped, 1);
        request.SetPackedMipCount(mipCount - dropped);
    }
}

void AsyncCreateTexturesJob(void* data)
{
    TextureUploadInstruction& request = RequestOf(data);
    // The preparation this job waits on may have failed and left bytes the device cannot use;
    // createdTextures is then left as it was.
    if (request.preparationFailed)
        return;
    TextureUploadParams descriptions[2];
    const int32_t count = GetTextureUploadParamsList(request, descriptions);
    GfxDevice& device = GetRealGfxDevice();
    bool created = true;
    for (int32_t i = 0; i < count; ++i)
    {
        request.createdTextures[i] = CreateDeviceTexture2DOnJob(device, descriptions[i], request.pendingUpdates[i]);
        created = created && request.createdTextures[i];
    }
    if (!created)
        SubmitLogEntry(MakeLogEntry("AsyncResourceUpload failed.", kLogModeError, kSourceFile, __LINE__));
}

void UpdateTextureDataJob(void* data)
{
    TextureUploadInstruction& request = RequestOf(data);
    // StepJobCreatedUpdates moves uploadStep on only once this job's fence is done, so the index
    // holds still while the job reads it.
    const int32_t i = request.uploadStep;
    ApplyDeviceTextureUpdate(GetRealGfxDevice(), request.createdTextures[i], request.updateRecords[i]);
}
