// Conversions and bilinear scaling against their baselines in one run:
// Blitter::Remap of 1024² ARGB32 → RGBA32 and RGB24 → RGBA32 against memcpy
// of the same destination bytes (goal: each ≥ 1/3 of its throughput), and a
// bilinear 1024² → 512² RGBA32 blit against stb_image_resize's triangle filter
// on the same image (goal: at most 1.5× its time).
#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Compares format conversion with memcpy and bilinear halving with a library resize. Both
// conversions go through RemapBenchmark(), which differs between them only in the source format.
// Their rates and that of memcpy count destination bytes, so they can be divided directly, whereas
// the two shrink benchmarks are compared by time.
constexpr int32_t kConvertSide = 1024;
constexpr size_t kDestinationBytes = size_t(kConvertSide) * kConvertSide * 4;

std::vector<uint8_t> MakeConvertSource(size_t bytes)
{
    std::vector<uint8_t> pixels(bytes);
    // Fixed arithmetic gives the same bytes in every run. The shifted term adds one per 2048
    // bytes, so the pattern does not simply repeat every 256: byte 2048 is 0 + 1 = 1.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 151 + (i >> 11));
    return pixels;
}

void BM_DestinationMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source = MakeConvertSource(kDestinationBytes), destination(kDestinationBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), kDestinationBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDestinationBytes));
}
BENCHMARK(BM_DestinationMemcpy);

void RemapBenchmark(benchmark::State& state, int32_t sourceFormat)
{
    // The source pitch and size follow from the format: RGB24 has 3 bytes a pixel, so 3072 a row
    // and 3,145,728 in all, against 4,194,304 for ARGB32.
    const int32_t sourcePixelBytes = int32_t(GetBytesPerPixel(sourceFormat));
    std::vector<uint8_t> source = MakeConvertSource(size_t(kConvertSide) * kConvertSide * sourcePixelBytes);
    std::vector<uint8_t> destination(kDestinationBytes);
    const ImageReference from(kConvertSide, kConvertSide, kConvertSide * sourcePixelBytes, sourceFormat, source.data());
    const ImageReference to(kConvertSide, kConvertSide, kConvertSide * 4, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        Blitter::Remap(from, to);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // Counting the source instead would make RGB24 look a quarter slower than ARGB32 at equal time
    // per image.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDestinationBytes));
}

void BM_RemapARGB32ToRGBA32(benchmark::State& state)
{
    RemapBenchmark(state, kTexFormatARGB32);
}
BENCHMARK(BM_RemapARGB32ToRGBA32);

void BM_RemapRGB24ToRGBA32(benchmark::State& state)
{
    RemapBenchmark(state, kTexFormatRGB24);
}
BENCHMARK(BM_RemapRGB24ToRGBA32);

void BM_BilinearShrinkStbTriangle(benchmark::State& state)
{
    // Halving both sides leaves a quarter of the pixels, so 4,194,304 / 4 = 1,048,576 bytes hold
    // the 512 x 512 result.
    std::vector<uint8_t> source = MakeConvertSource(kDestinationBytes), destination(kDestinationBytes / 4);
    const int32_t half = kConvertSide / 2;
    for (auto _ : state)
    {
        // With alpha at index 3 and flags 0, stb weights the colours by alpha while filtering and
        // divides it out afterwards, and that work is part of the baseline's time.
        stbir_resize(source.data(), kConvertSide, kConvertSide, kConvertSide * 4, destination.data(), half, half,
                     half * 4, STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                     STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_BilinearShrinkStbTriangle)->Unit(benchmark::kMillisecond);

void BM_BilinearShrinkBlit(benchmark::State& state)
{
    std::vector<uint8_t> source = MakeConvertSource(kDestinationBytes), destination(kDestinationBytes / 4);
    const int32_t half = kConvertSide / 2;
    const ImageReference from(kConvertSide, kConvertSide, kConvertSide * 4, kTexFormatRGBA32, source.data());
    // The reference is const, yet the blit writes through it to the destination pixels; const
    // covers the description of the image, not its bytes.
    const ImageReference to(half, half, half * 4, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        Blitter::Blit(from, to, kScaleBilinear);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_BilinearShrinkBlit)->Unit(benchmark::kMillisecond);
} // namespace
