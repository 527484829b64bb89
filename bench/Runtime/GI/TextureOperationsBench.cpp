// Two dilation passes over a 1024 x 1024 RGBA8 image with a quarter of its
// texels covered, against a naive loop that bounds-checks every neighbour
// (the goal: at least 1.5 times as fast).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/GI/TextureOperations.h"

namespace TextureOperationsBench
{
constexpr int32_t kSize = 1024;

const std::vector<uint8_t>& Image()
{
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> texels(size_t(kSize) * kSize * 4, 0);
        uint32_t x = 12345;
        for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
        {
            x = x * 1664525u + 1013904223u;
            // The top four bits run from 0 to 15, so a value below 4 picks about a quarter of the
            // texels. Setting the lowest bit keeps alpha at 1 or more, so a picked texel counts as
            // covered; the others stay all zero.
            if ((x >> 28) < 4)
                for (int c = 0; c < 4; ++c)
                    texels[i * 4 + c] = uint8_t((x >> (c * 6)) | 1);
        }
        return texels;
    }();
    return image;
}

// One pass grows the covered area by one texel. It reads src and writes out, so the two must be
// different buffers; otherwise texels filled earlier in the pass would spread further. Texels with
// no covered neighbour are not written, so out has to be cleared beforehand.
void NaivePass(const uint8_t* src, uint8_t* out, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* own = src + (size_t(y) * width + x) * 4;
            uint8_t* o = out + (size_t(y) * width + x) * 4;
            if (own[3] != 0)
            {
                std::memcpy(o, own, 4);
                continue;
            }
            float sum[3] = {0, 0, 0}, alpha = 0;
            int covered = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const uint8_t* t = src + (size_t(ny) * width + nx) * 4;
                    if (t[3] == 0)
                        continue;
                    const float a = t[3] / 255.0f;
                    ++covered;
                    alpha += a;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += t[c] / 255.0f * a;
                }
            if (covered == 0)
                continue;
            // The colour is weighted by alpha, and alpha is a plain mean over the covered
            // neighbours. Reds 200 and 100 with alphas 255 and 51 give weights 1 and 0.2: red is
            // 220 / 1.2, cut to 183, and alpha is 1.2 / 2 of 255, or 153. covered is at least 1
            // here, so neither division is by zero.
            for (int c = 0; c < 3; ++c)
                o[c] = uint8_t(sum[c] / alpha * 255.0f);
            o[3] = uint8_t(alpha / covered * 255.0f);
        }
}

void BM_DilateTwoPasses(benchmark::State& state)
{
    std::vector<uint8_t> out(Image().size());
    for (auto _ : state)
    {
        ApplyTextureOperationsRGBA8({kSize, kSize, Image().data()}, 0, 2, out.data(), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_NaiveDilateTwoPassesBaseline(benchmark::State& state)
{
    std::vector<uint8_t> out(Image().size());
    for (auto _ : state)
    {
        // Allocating and filling both work buffers is part of the baseline's time.
        std::vector<uint8_t> a(Image()), b(Image().size(), 0);
        NaivePass(a.data(), b.data(), kSize, kSize);
        // The first pass's source becomes the second pass's target, cleared so that texels the
        // pass does not write read as zero.
        std::fill(a.begin(), a.end(), 0);
        NaivePass(b.data(), a.data(), kSize, kSize);
        std::memcpy(out.data(), a.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_DilateTwoPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveDilateTwoPassesBaseline)->Unit(benchmark::kMillisecond);
}
