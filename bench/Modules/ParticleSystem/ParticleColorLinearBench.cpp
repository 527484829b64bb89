// 1 M particle colours from sRGB to linear: the particle conversion against
// its baseline in the same run, std::pow per channel with the same clamp and
// rounding. The goal is at least 3 times the baseline's speed.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleColorLinear.h"

namespace
{
constexpr size_t kParticleBenchColors = 1000000;

std::vector<uint32_t> MakeParticleBenchColors()
{
    std::vector<uint32_t> colors(kParticleBenchColors);
    uint32_t state = 12345u;
    for (uint32_t& color : colors)
    {
        state = state * 1664525u + 1013904223u;
        color = state;
    }
    return colors;
}

void PowToLinear(uint32_t* colors, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        uint8_t rgba[4];
        std::memcpy(rgba, &colors[i], 4);
        for (int channel = 0; channel < 3; ++channel)
        {
            const float c = rgba[channel] * (1.0f / 255.0f);
            const float linear = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
            rgba[channel] = static_cast<uint8_t>(std::clamp(linear, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        std::memcpy(&colors[i], rgba, 4);
    }
}

// Each pass converts a fresh copy of the same colours.
template <void (*Convert)(uint32_t*, size_t)>
void RunParticleColorBench(benchmark::State& state)
{
    const std::vector<uint32_t> source = MakeParticleBenchColors();
    std::vector<uint32_t> colors(source.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        colors = source;
        state.ResumeTiming();
        Convert(colors.data(), colors.size());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticleBenchColors));
}

void BM_ParticleColorsToLinear(benchmark::State& state)
{
    RunParticleColorBench<&ConvertParticleColorsToLinear>(state);
}

void BM_ParticleColorsToLinearBaselineStdPow(benchmark::State& state)
{
    RunParticleColorBench<&PowToLinear>(state);
}
} // namespace

BENCHMARK(BM_ParticleColorsToLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleColorsToLinearBaselineStdPow)->Unit(benchmark::kMillisecond);
