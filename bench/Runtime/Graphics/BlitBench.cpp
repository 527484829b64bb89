// Image blits against their baselines in one run: a same-format, same-size
// 1024² RGBA32 blit against memcpy of the same rows (goal: ≥ 0.9× its
// throughput), and a 1024² → 512² RGBA32 filtered blit against a direct
// stb_image_resize call with the same parameters (goal: within 1.1×).
#include <benchmark/benchmark.h>
#include <stb/stb_image_resize.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Pairs each engine blit with a plain library routine doing the same job on the same generated
// pixels. The row copy pair reports bytes per second, and the shrink pair is compared by time per
// iteration. Buffers and image references are made before each loop, so only the copy or resize is
// timed.
constexpr int32_t kSide = 1024;
constexpr int32_t kRowBytes = kSide * 4;

std::vector<uint8_t> MakePixels(int32_t side)
{
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    // i >> 12 grows by one per 4096 bytes, which is one row at side 1024, so neighbouring rows
    // differ: byte 4096 is 0 + 1 = 1 where byte 0 is 0.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 131 + (i >> 12));
    return pixels;
}

void BM_RowCopyMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source = MakePixels(kSide), destination(source.size());
    for (auto _ : state)
    {
        // Copies row by row, not in one block of 4 MiB, to match the job of a blit that works with
        // a row pitch.
        for (int32_t y = 0; y < kSide; ++y)
            std::memcpy(destination.data() + size_t(y) * kRowBytes, source.data() + size_t(y) * kRowBytes, kRowBytes);
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the written pixels as read, so it cannot drop the copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_RowCopyMemcpy);

void BM_RowCopyBlit(benchmark::State& state)
{
    std::vector<uint8_t> source = MakePixels(kSide), destination(source.size());
    const ImageReference from(kSide, kSide, kRowBytes, kTexFormatRGBA32, source.data());
    ImageReference to(kSide, kSide, kRowBytes, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        to.BlitImage(from, kScaleNone);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_RowCopyBlit);

void BM_FilteredShrinkStb(benchmark::State& state)
{
    std::vector<uint8_t> source = MakePixels(kSide), destination(size_t(kSide / 2) * (kSide / 2) * 4);
    for (auto _ : state)
    {
        // The output pitch is 4096 / 2 = 2048 bytes, or 512 pixels of 4. There are 4 channels with
        // alpha at index 3, and the premultiplied flag keeps the filter from weighting colours by
        // alpha.
        stbir_resize(source.data(), kSide, kSide, kRowBytes, destination.data(), kSide / 2, kSide / 2, kRowBytes / 2,
                     STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                     STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_FilteredShrinkStb)->Unit(benchmark::kMillisecond);

void BM_FilteredShrinkBlit(benchmark::State& state)
{
    std::vector<uint8_t> source = MakePixels(kSide), destination(size_t(kSide / 2) * (kSide / 2) * 4);
    const ImageReference from(kSide, kSide, kRowBytes, kTexFormatRGBA32, source.data());
    // Size and pitch are halved together; halving only one would no longer describe the
    // 1,048,576-byte destination.
    ImageReference to(kSide / 2, kSide / 2, kRowBytes / 2, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        to.BlitImage(from, kScaleFiltered);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_FilteredShrinkBlit)->Unit(benchmark::kMillisecond);
} // namespace
