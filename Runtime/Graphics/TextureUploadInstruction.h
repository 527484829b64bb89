#pragma once
// One asynchronous texture upload request: what the texture fills in, what
// the upload manager reads into the ring, and where the device puts it.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Jobs/JobTypes.h"

class Texture;
struct PreparedTextureUpload;
using TextureID = uint32_t;

// One block of texture images with their mip chains, image after image.
struct TextureDataView
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
    int32_t mipCount = 0;
};

// Bits of TextureUploadInstruction::packed.
constexpr uint32_t kUploadPackedMipCountShift = 0;
constexpr uint32_t kUploadPackedAnisoShift = 8;
constexpr uint32_t kUploadPackedDimensionShift = 14;
constexpr uint32_t kUploadPackedLightmapShift = 18;
constexpr uint32_t kUploadPackedFilterShift = 22;
constexpr uint32_t kUploadPackedWrapUShift = 25;
constexpr uint32_t kUploadPackedWrapVShift = 27;
constexpr uint32_t kUploadPackedWrapWShift = 29;

// Bits of TextureUploadInstruction::flags.
constexpr uint8_t kUploadFlagColorSpaceMask = 0x3;
constexpr uint8_t kUploadFlagConvertOnCpu = 1 << 2;
constexpr uint8_t kUploadFlagHasSecondary = 1 << 3;
constexpr uint8_t kUploadFlagHasMips = 1 << 4;
constexpr uint8_t kUploadFlagDownscaleFallback = 1 << 5;
constexpr uint8_t kUploadFlagCreateOnJob = 1 << 6;
constexpr uint8_t kUploadFlagUpdateOnJob = 1 << 7;

struct TextureUploadInstruction
{
    TextureID textureID = 0;
    TextureID secondaryTextureID = 0;
    uint64_t imageSize = 0;
    uint64_t faceSize = 0;
    uint64_t sliceSize = 0;
    int32_t imageCount = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t dataWidth = 0;
    int32_t dataHeight = 0;
    float mipBias = 0.0f;
    int32_t format = 0;
    uint32_t forcedFallbackFormat = 0;
    uint32_t packed = 0;
    uint8_t flags = 0;
    TextureID swapTextureIDs[2] = {};
    uint8_t* data = nullptr;
    uint8_t* decodedData = nullptr;
    TextureDataView convertedView;
    TextureDataView uncompressedView;
    int32_t uploadStep = 0;
    void* createdTextures[2] = {};
    PreparedTextureUpload* pendingUpdates[2] = {};
    void* updateRecords[2] = {};
    // The jobs that apply those updates.
    JobFence updateFences[2];
    uint32_t fileOffset = 0;
    uint32_t totalSize = 0;
    int32_t mipsToSkip = 0;
    core::string path{kMemString};
    core::string name{kMemString};
    Texture* waitingTexture = nullptr;
    // A preparation job failed: the request completes without an upload.
    bool preparationFailed = false;

    int32_t GetPackedMipCount() const { return int32_t((packed >> kUploadPackedMipCountShift) & 0xFF); }
    int32_t GetPackedLightmapFormat() const { return int32_t((packed >> kUploadPackedLightmapShift) & 0xF); }
    int32_t GetPackedDimension() const { return int32_t((packed >> kUploadPackedDimensionShift) & 0xF); }
    void SetPackedMipCount(int32_t mipCount)
    {
        packed = (packed & ~(0xFFu << kUploadPackedMipCountShift)) | (uint32_t(mipCount) & 0xFF) << kUploadPackedMipCountShift;
    }
};
