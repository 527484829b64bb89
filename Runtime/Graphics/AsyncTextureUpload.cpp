#include "Runtime/Graphics/AsyncTextureUpload.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/AsyncTextureUpload.cpp";

void FreeRequest(TextureUploadInstruction* request)
{
    request->~TextureUploadInstruction();
    FreeMemory(request, kMemGfxDevice);
}

JobFence AsyncTextureReadCallback(bool success, AsyncUploadParams* params)
{
    TextureUploadInstruction* request = static_cast<TextureUploadInstruction*>(params->userData);
    request->data = params->buffer;
    if (request->waitingTexture)
        request->waitingTexture->OnAsyncUploadComplete();
    if (!success)
    {
        const core::string message = Format("async texture load: failed to load %s from %s\n", request->name.c_str(), request->path.c_str());
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
        FreeRequest(request);
    }
    return JobFence();
}

int32_t AsyncTextureUploadCallback(GfxDevice& device, AsyncUploadParams* params)
{
    TextureUploadInstruction* request = static_cast<TextureUploadInstruction*>(params->userData);
    TextureUploadParams upload;
    upload.textureID = request->textureID;
    upload.data = params->buffer;
    upload.dataSize = params->readSize;
    upload.width = request->width;
    upload.height = request->height;
    upload.mipCount = request->GetPackedMipCount();
    upload.format = request->format;
    upload.forcedFallbackFormat = int32_t(request->forcedFallbackFormat);
    upload.uploadFlags = kUploadFlagUpload;
    upload.lightmapFormat = request->GetPackedLightmapFormat();
    upload.colorSpace = request->flags & kUploadFlagColorSpaceMask;
    upload.downscaleFallback = (request->flags & kUploadFlagDownscaleFallback) != 0;
    UploadTexture2DPixels(device, upload);
    FreeRequest(request);
    return kAsyncUploadFinished;
}
} // namespace

AsyncUploadHandle BeginAsyncTextureUpload(Texture& texture, int32_t mipsToSkip, bool notifyWhenRead)
{
    void* memory = AllocateMemory(sizeof(TextureUploadInstruction), alignof(TextureUploadInstruction), kMemGfxDevice, 0, kSourceFile, __LINE__);
    TextureUploadInstruction* request = new (memory) TextureUploadInstruction();
    texture.FillAsyncUploadRequest(*request, mipsToSkip, notifyWhenRead);
    // The read data, one pixel of padding, rounded up to 4.
    const uint64_t readSize = request->imageSize * uint64_t(request->imageCount);
    const uint64_t padding = IsCompressedTextureFormat(request->format) ? 0 : GetBytesPerPixel(request->format);
    const uint64_t total = (readSize + padding + 3) & ~uint64_t(3);
    if (readSize > UINT32_MAX || total > UINT32_MAX)
    {
        if (request->waitingTexture)
            request->waitingTexture->OnAsyncUploadComplete();
        FreeRequest(request);
        return AsyncUploadHandle();
    }
    request->totalSize = uint32_t(total);
    const AsyncUploadCallbacks callbacks{&AsyncTextureReadCallback, &AsyncTextureUploadCallback, request};
    return GetAsyncUploadManager().QueueUpload(request->path.c_str(), request->fileOffset, uint32_t(readSize), uint32_t(total - readSize),
                                               callbacks);
}
