// Reading a stored 1024² RGBA32 Texture2D with the binary reader against
// memcpy of its 4 MiB of pixels, in one run (goal: at least 0.8× memcpy's
// throughput).
#include <benchmark/benchmark.h>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"

namespace
{
// Serializes one patterned texture into memory, then times reading it back beside a plain copy of
// the pixel bytes from that same stored block. The stored bytes are produced once, on first use,
// and shared by both benchmarks, which must start the object model beforehand because a texture
// object is created to write them.
constexpr int32_t kReadSide = 1024;
constexpr size_t kPixelBytes = size_t(kReadSide) * kReadSide * 4;

// The texture as a serialized file stores it.
const dynamic_array<uint8_t>& StoredTexture()
{
    static const dynamic_array<uint8_t> bytes = [] {
        dynamic_array<uint8_t> out(kMemDefault);
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        texture->InitializeStorage(kReadSide, kReadSide, kTexFormatRGBA32, 0, 1, 1);
        SharedTextureData& data = const_cast<SharedTextureData&>(*texture->GetPixelData());
        // Multiplying by 131 runs through all 256 byte values before repeating, and i >> 12 adds
        // one for each 4096-byte row, so neighbouring rows differ.
        for (size_t i = 0; i < kPixelBytes; ++i)
            data.data[i] = uint8_t(i * 131 + (i >> 12));
        BinaryWriteTransfer writer(0, out);
        texture->VirtualTransfer(writer);
        writer.CompleteWriting();
        DestroySingleObject(texture);
        return out;
    }();
    return bytes;
}

void BM_Texture2DPixelsMemcpy(benchmark::State& state)
{
    if (!StartGraphicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    const dynamic_array<uint8_t>& stored = StoredTexture();
    dynamic_array<uint8_t> destination(kMemTexture);
    destination.resize_uninitialized(kPixelBytes);
    // Found by counting back from the end, with 12 bytes taken to follow the pixels. If the
    // texture's serialized tail changes length, this offset must change too.
    const uint8_t* pixels = stored.data() + stored.size() - kPixelBytes - 12;
    for (auto _ : state)
    {
        std::memcpy(destination.data(), pixels, kPixelBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}
BENCHMARK(BM_Texture2DPixelsMemcpy);

void BM_Texture2DBinaryRead(benchmark::State& state)
{
    if (!StartGraphicsBenchObjectModel())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    const dynamic_array<uint8_t>& stored = StoredTexture();
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    for (auto _ : state)
    {
        // A new reader each round starts again at the first stored byte, while the texture object
        // is reused.
        BinaryReadTransfer reader(0, stored.data(), stored.size());
        texture->VirtualTransfer(reader);
        benchmark::DoNotOptimize(texture->GetPixelData());
        benchmark::ClobberMemory();
    }
    // Checks the last byte against the fill pattern outside the timed loop. For i = 4,194,303 the
    // product contributes 125 and the row term 255, which wraps to 124, so a buffer left at zero
    // would not pass.
    if (!texture->GetPixelData() || texture->GetPixelData()->data[kPixelBytes - 1] != uint8_t((kPixelBytes - 1) * 131 + ((kPixelBytes - 1) >> 12)))
        state.SkipWithError("the pixels did not read back");
    DestroySingleObject(texture);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixelBytes));
}
BENCHMARK(BM_Texture2DBinaryRead);
} // namespace
