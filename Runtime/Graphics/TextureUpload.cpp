/*
 * Turns one texture's pixel data into a device upload, either in a single synchronous call or as a
 * texture made on a job with a later data update. Both paths first fill a prepared record, which
 * points at the pixels to send and owns any decompression buffer. The synchronous path releases
 * that buffer right after the device call. The job path frees its record at once or leaves it to
 * the caller, who then begins, applies and ends the update in that order.
 */
#include "Runtime/Graphics/TextureUpload.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/UploadMipSkipping.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ARGB32: opaque, mid grey-blue, so that a missing texture shows.
const uint8_t kPlaceholderPixel[4] = {255, 128, 128, 255};

} // namespace

// For data that is not Crunch the record points straight into params.data, so the source bytes
// must outlive the record.
bool PrepareTextureUpload(const TextureUploadParams& params, PreparedTextureUpload& out)
{
    // Cleared before the first early return, so a failed preparation leaves no stale pointer for a
    // later release.
    out.temporary[0] = nullptr;
    out.temporary[1] = nullptr;
    const uint8_t* data = params.data;
    uint64_t size = params.dataSize;
    int32_t format = params.format;
    uint32_t flags = params.uploadFlags;
    if (IsCrunchedTextureFormat(format) || (flags & kUploadFlagCrunched))
    {
        if (!data)
            return false;
        uint8_t* expanded = DecompressCrunch(data, size, format, params.mipCount, params.width, params.height, 1, kMemTempAlloc, 0);
        if (!expanded)
        {
            const core::string message = Format("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", params.width,
                                                params.height, params.format, params.mipCount);
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Graphics/TextureUpload.cpp", __LINE__));
            return false;
        }
        // The record owns the expanded pixels from here on, and out.data will point into them, so
        // the record must live until the device has read them.
        out.temporary[1] = expanded;
        data = expanded;
        flags &= ~kUploadFlagUpload;
    }
    out.data = data;
    out.width = params.width;
    out.height = params.height;
    out.mipCount = params.mipCount;
    out.format = format;
    out.uploadFlags = flags;
    out.skippedMips = 0;
    out.dataSize = size;

    uint64_t offset = 0;
    int32_t skipped = 0;
    int32_t width = params.width;
    int32_t height = params.height;
    // At least one level is kept: with 5 mips and a request to skip 9, the request becomes 4. A
    // mip count of 0 gives 0 rather than -1.
    const int32_t requested = std::min(params.mipsToSkip, std::max(params.mipCount - 1, 0));
    // The offset test also protects the unsigned subtraction below, which would wrap to a huge
    // size if the offset lay past the end.
    if (SkipMipsForUpload(requested, format, params.mipCount, offset, width, height, skipped, params.padded) && offset <= size)
    {
        out.data = data + offset;
        out.dataSize = size - offset;
        out.width = width;
        out.height = height;
        // out.mipCount stays the full count and callers subtract this: 10 mips with 2 skipped are
        // uploaded as 8.
        out.skippedMips = skipped;
        return true;
    }
    // Nothing that remains fits the device.
    out.data = kPlaceholderPixel;
    // Still a success, so the caller uploads the placeholder. A decompressed buffer stays in the
    // record and is freed with it.
    out.dataSize = sizeof(kPlaceholderPixel);
    out.width = 1;
    out.height = 1;
    out.mipCount = 1;
    out.format = kTexFormatARGB32;
    out.skippedMips = 0;
    return true;
}

void ReleasePreparedTextureUpload(PreparedTextureUpload& prepared)
{
    // Iterates by reference so that the record's own pointers become null and a second release has
    // no old buffer to free.
    for (uint8_t*& buffer : prepared.temporary)
    {
        FreeMemory(buffer, kMemTempAlloc);
        buffer = nullptr;
    }
}

namespace
{
// The sRGB entry when the colour space is 1 and there is one, else the linear one.
GraphicsFormat UploadFormat(const TextureUploadParams& params, const PreparedTextureUpload& prepared)
{
    // Column value 0 means that the format has no such entry, which is why it selects the linear
    // column below.
    const uint32_t sRGB = params.colorSpace == 1 ? GetGraphicsFormatColumn(prepared.format, true) : 0;
    return GraphicsFormat(sRGB != 0 ? sRGB : GetGraphicsFormatColumn(prepared.format, false));
}

// Undoes the placement new of CreateDeviceTexture2DOnJob, so the memory label must match the one
// used there. The caller's pointer is nulled too.
void FreePreparedRecord(PreparedTextureUpload*& record)
{
    if (!record)
        return;
    ReleasePreparedTextureUpload(*record);
    record->~PreparedTextureUpload();
    FreeMemory(record, kMemGfxDevice);
    record = nullptr;
}
} // namespace

bool UploadTexture2DPixels(GfxDevice& device, const TextureUploadParams& params)
{
    PreparedTextureUpload prepared;
    if (!PrepareTextureUpload(params, prepared))
        return false;
    // The decompressed pixels are freed straight after this call, so the device must be done with
    // the pointer when it returns.
    device.UploadTexture2D(params.textureID, 2, prepared.data, size_t(prepared.dataSize), prepared.width, prepared.height,
                           UploadFormat(params, prepared), prepared.mipCount - prepared.skippedMips, prepared.uploadFlags);
    ReleasePreparedTextureUpload(prepared);
    return true;
}

void* CreateDeviceTexture2DOnJob(GfxDevice& device, const TextureUploadParams& params, PreparedTextureUpload*& record)
{
    void* memory = AllocateMemory(sizeof(PreparedTextureUpload), alignof(PreparedTextureUpload), kMemGfxDevice, 0,
                                  "Runtime/Graphics/TextureUpload.cpp", __LINE__);
    record = new (memory) PreparedTextureUpload();
    if (!PrepareTextureUpload(params, *record))
    {
        record->~PreparedTextureUpload();
        FreeMemory(record, kMemGfxDevice);
        record = nullptr;
        return nullptr;
    }
    // The lightmap format sits from bit 8 up, clear of the upload flags in bits 0 to 3: format 2
    // adds 0x200.
    void* texture = device.CreateAsyncTextureUploadDesc(params.textureID, 2, record->data, record->width, record->height,
                                                        UploadFormat(params, *record), record->mipCount - record->skippedMips,
                                                        record->uploadFlags | uint32_t(params.lightmapFormat) << 8);
    // Without a texture the record goes even when keepPreparedData is set, so a record handed back
    // implies a texture to update.
    if (!texture || !params.keepPreparedData)
        FreePreparedRecord(record);
    return texture;
}

bool BeginDeviceTextureUpdate(GfxDevice& device, void* deviceTexture, void*& update)
{
    update = nullptr;
    return deviceTexture && device.CreateAsyncTexture(deviceTexture, &update);
}

void ApplyDeviceTextureUpdate(GfxDevice& device, void* deviceTexture, void* update)
{
    if (deviceTexture)
        device.UploadAsyncTextureData(deviceTexture, update);
}

void EndDeviceTextureUpdate(GfxDevice& device, PreparedTextureUpload*& record, void* deviceTexture, void* update)
{
    // The device's update handle is released before the pixels it was made for. The record is
    // freed even when there is no texture.
    if (deviceTexture)
        device.ReleaseAsyncTextureHandle(update);
    FreePreparedRecord(record);
}
