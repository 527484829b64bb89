// ASTC 6 × 6 decoding of a 1024² image through the decompression entry point
// against the codec library's own astcenc_decompress_image on the same
// blocks, in one run (goal: ≥ 0.9× its throughput).
#include <benchmark/benchmark.h>
// The shared codec library exports its functions with C linkage.
#define ASTCENC_DYNAMIC_LIBRARY
#include <astcenc.h>
#include <cstdlib>
#include <vector>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"

namespace
{
// Measures how fast ASTC blocks become RGBA8 pixels by two routes. AstcBenchBlocks() paints and
// compresses one picture on first use and hands the same blocks to both benchmarks. The library
// benchmark keeps one decoding context for its whole run, while the entry point is called with no
// context, so any setup it does counts in its time.
constexpr int32_t kAstcBenchSide = 1024;
constexpr unsigned kAstcBenchBlock = 6;
const astcenc_swizzle kAstcBenchSwizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

astcenc_context* MakeAstcBenchContext(unsigned flags)
{
    astcenc_config config{};
    astcenc_context* context = nullptr;
    // The last argument of the alloc call allows a single thread, which is why the calls below
    // pass thread index 0. A failure aborts, since no benchmark could go on without a context.
    if (astcenc_config_init(ASTCENC_PRF_LDR, kAstcBenchBlock, kAstcBenchBlock, 1, ASTCENC_PRE_FASTEST, flags, &config) !=
            ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        std::abort();
    return context;
}

// A picture with gradients and detail, compressed once by the codec itself.
const std::vector<uint8_t>& AstcBenchBlocks()
{
    static const std::vector<uint8_t> blocks = [] {
        std::vector<uint8_t> pixels(size_t(kAstcBenchSide) * kAstcBenchSide * 4);
        for (int32_t y = 0; y < kAstcBenchSide; ++y)
            for (int32_t x = 0; x < kAstcBenchSide; ++x)
            {
                uint8_t* p = &pixels[(size_t(y) * kAstcBenchSide + x) * 4];
                // The divisors make the gradients span the full byte range: 1023 / 4 = 255 here,
                // and for alpha 255 - 2046 / 8 = 0 in the last corner.
                p[0] = uint8_t(x / 4);
                p[1] = uint8_t(y / 4);
                p[2] = uint8_t((x * 7 + y * 13) ^ (x * y));
                p[3] = uint8_t(255 - (x + y) / 8);
            }
        // Rounds up so the partial blocks at the edges are counted: (1024 + 5) / 6 = 171 per side,
        // and at 16 bytes a block 171 * 171 * 16 = 467,856 bytes.
        const size_t blocksPerSide = (kAstcBenchSide + kAstcBenchBlock - 1) / kAstcBenchBlock;
        std::vector<uint8_t> out(blocksPerSide * blocksPerSide * 16);
        // Compressing needs a context without the decompress-only flag, so this one is separate
        // from the decoder's.
        astcenc_context* context = MakeAstcBenchContext(0);
        void* slices[1] = {pixels.data()};
        astcenc_image image{unsigned(kAstcBenchSide), unsigned(kAstcBenchSide), 1, ASTCENC_TYPE_U8, slices};
        if (astcenc_compress_image(context, &image, &kAstcBenchSwizzle, out.data(), out.size(), 0) != ASTCENC_SUCCESS)
            std::abort();
        astcenc_context_free(context);
        return out;
    }();
    return blocks;
}

void BM_AstcDecodeCodecLibrary(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBenchBlocks();
    std::vector<uint8_t> pixels(size_t(kAstcBenchSide) * kAstcBenchSide * 4);
    astcenc_context* context = MakeAstcBenchContext(ASTCENC_FLG_DECOMPRESS_ONLY);
    void* slices[1] = {pixels.data()};
    astcenc_image image{unsigned(kAstcBenchSide), unsigned(kAstcBenchSide), 1, ASTCENC_TYPE_U8, slices};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &kAstcBenchSwizzle, 0);
        // The codec requires a reset before a context decodes another image, so it belongs to the
        // cost of each iteration.
        astcenc_decompress_reset(context);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    astcenc_context_free(context);
    // Counts the decoded pixels, not the smaller compressed input; the other benchmark does too.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_AstcDecodeCodecLibrary)->Unit(benchmark::kMillisecond);

void BM_AstcDecodeEntryPoint(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBenchBlocks();
    std::vector<uint8_t> pixels(size_t(kAstcBenchSide) * kAstcBenchSide * 4);
    for (auto _ : state)
    {
        DecodeCompressedTextureData(kTexFormatASTC_6x6, kTexFormatRGBA32, kAstcBenchSide, kAstcBenchSide, blocks.data(),
                                    blocks.size(), kAstcBenchSide, kAstcBenchSide, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_AstcDecodeEntryPoint)->Unit(benchmark::kMillisecond);
} // namespace
