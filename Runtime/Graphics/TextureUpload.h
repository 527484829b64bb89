#pragma once
// Handing one texture's pixel data to the device: Crunch data decompressed on
// the fly, top mip levels skipped by the texture quality and the device's
// size limit, a 1×1 placeholder when nothing fits.
#include <cstddef>
#include <cstdint>

class GfxDevice;
using TextureID = uint32_t;

// Bits of TextureUploadParams::uploadFlags.
constexpr uint32_t kUploadFlagUpload = 1 << 0;
constexpr uint32_t kUploadFlagReadable = 1 << 1;
constexpr uint32_t kUploadFlagCrunched = 1 << 2;
constexpr uint32_t kUploadFlagCreation = 1 << 3;

struct TextureUploadParams
{
    TextureID textureID = 0;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    int32_t format = 0;
    int32_t forcedFallbackFormat = 4;
    uint32_t uploadFlags = 0;
    int32_t lightmapFormat = 0;
    int32_t colorSpace = 0;
    int32_t mipsToSkip = 0;
    bool padded = false;
    bool downscaleFallback = false;
    uint8_t reserved = 0;
    bool keepPreparedData = false;
};

// The record after preparation; the two buffers (the second holds
// decompressed Crunch data) belong to it until it is released.
struct PreparedTextureUpload
{
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 0;
    int32_t skippedMips = 0;
    uint64_t dataSize = 0;
    uint8_t* temporary[2] = {};
    int32_t format = 0;
    uint32_t uploadFlags = 0;
};

// False without Crunch data (silently) or when it cannot be decompressed (logged).
bool PrepareTextureUpload(const TextureUploadParams& params, PreparedTextureUpload& out);
void ReleasePreparedTextureUpload(PreparedTextureUpload& prepared);
// Prepares, uploads the 2D texture, releases; false only when preparation fails.
bool UploadTexture2DPixels(GfxDevice& device, const TextureUploadParams& params);

// Asynchronous creation on a job thread, for devices that create textures
// there: the device's texture object, or null when preparation fails or the
// device makes none. The prepared record stays with the caller only when the
// device keeps it for a later data update (params.keepPreparedData); else
// record is null.
void* CreateDeviceTexture2DOnJob(GfxDevice& device, const TextureUploadParams& params, PreparedTextureUpload*& record);
// The data update of a texture made on a job: begun (accepted, with the
// device's update record once it has one), applied on a job, ended (the kept
// record freed). Nothing for a null texture object.
bool BeginDeviceTextureUpdate(GfxDevice& device, void* deviceTexture, void*& update);
void ApplyDeviceTextureUpdate(GfxDevice& device, void* deviceTexture, void* update);
void EndDeviceTextureUpdate(GfxDevice& device, PreparedTextureUpload*& record, void* deviceTexture, void* update);
