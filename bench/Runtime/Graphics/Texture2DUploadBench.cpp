// Uploading a readable, block-aligned, power-of-two 1024² RGBA32 Texture2D
// against one memcpy of its 4 MiB, in one run (goal: the upload path copies no
// pixels). The null device, with its log off and its frame hash on (as the
// headless frame checks run it), folds every upload's bytes into that hash:
// its row is the path plus one hash of 4 MiB, and the row checks that the
// pixels reached the hash. The same upload to a device that only takes the
// pointer shows what the path itself costs (a small fraction of memcpy), and
// the hash alone what the null device adds.
#include <benchmark/benchmark.h>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"
// The hash inline: the bench links no xxhash of its own.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace
{
constexpr int32_t kTexture2DUploadSide = 1024;
constexpr size_t kUploadPixelBytes = size_t(kTexture2DUploadSide) * kTexture2DUploadSide * 4;

// Takes an upload's pointer and size and reads none of its bytes.
class PointerTakingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID, int32_t, const uint8_t* data, size_t size, int32_t, int32_t, GraphicsFormat, int32_t, uint32_t) override
    {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(size);
    }
};

// Uploads the texture every iteration; returns it, or null after an error.
Texture2D* UploadRepeatedly(benchmark::State& state, GfxDeviceNull& device)
{
    if (!StartGraphicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return nullptr;
    }
    device.SetLogging(false);
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->Reset();
    texture->InitializeStorage(kTexture2DUploadSide, kTexture2DUploadSide, kTexFormatRGBA32, 0, 1, 1);
    SharedTextureData& data = const_cast<SharedTextureData&>(*texture->GetPixelData());
    for (size_t i = 0; i < kUploadPixelBytes; ++i)
        data.data[i] = uint8_t(i * 131 + (i >> 12));
    for (auto _ : state)
    {
        texture->UploadPixelsToDevice(0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadPixelBytes));
    return texture;
}

void ReleaseUploaded(Texture2D* texture)
{
    DestroySingleObject(texture);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

// The frame hash of one frame that uploads the texture once.
uint64_t FrameHashOfOneUpload(GfxDeviceNull& device, Texture2D& texture)
{
    device.BeginFrame();
    texture.UploadPixelsToDevice(0);
    device.EndFrame();
    device.PresentFrame();
    return device.GetLastFrameHash();
}

void BM_Texture2DUploadMemcpy(benchmark::State& state)
{
    dynamic_array<uint8_t> source(kMemTexture);
    dynamic_array<uint8_t> destination(kMemTexture);
    source.resize_uninitialized(kUploadPixelBytes);
    std::memset(source.data(), 7, kUploadPixelBytes);
    destination.resize_uninitialized(kUploadPixelBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), kUploadPixelBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadPixelBytes));
}
BENCHMARK(BM_Texture2DUploadMemcpy);

void BM_Texture2DUploadPixelsToDevice(benchmark::State& state)
{
    GfxDeviceNull device;
    device.SetFrameHashing(true);
    Texture2D* texture = UploadRepeatedly(state, device);
    if (!texture)
        return;
    // One changed byte of the last pixel changes the frame's hash only if the
    // device read the whole upload.
    const uint64_t before = FrameHashOfOneUpload(device, *texture);
    SharedTextureData& data = const_cast<SharedTextureData&>(*texture->GetPixelData());
    data.data[kUploadPixelBytes - 1] ^= 1;
    const uint64_t after = FrameHashOfOneUpload(device, *texture);
    data.data[kUploadPixelBytes - 1] ^= 1;
    if (before == after)
        state.SkipWithError("the null device did not hash the upload's bytes");
    ReleaseUploaded(texture);
}
BENCHMARK(BM_Texture2DUploadPixelsToDevice);

void BM_Texture2DUploadPixelsToPointerTakingDevice(benchmark::State& state)
{
    PointerTakingDevice device;
    if (Texture2D* texture = UploadRepeatedly(state, device))
        ReleaseUploaded(texture);
}
BENCHMARK(BM_Texture2DUploadPixelsToPointerTakingDevice);

// What the null device adds per upload: one hash of the bytes.
void BM_Texture2DUploadNullDeviceHash(benchmark::State& state)
{
    dynamic_array<uint8_t> source(kMemTexture);
    source.resize_uninitialized(kUploadPixelBytes);
    std::memset(source.data(), 7, kUploadPixelBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH64(source.data(), kUploadPixelBytes, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadPixelBytes));
}
BENCHMARK(BM_Texture2DUploadNullDeviceHash);

} // namespace
