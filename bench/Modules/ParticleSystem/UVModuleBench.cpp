// The texture-sheet module's update of 100,000 particles in lifetime mode
// with an optimized frame-over-time curve, against a loop that tests the
// settings for each particle and calls AnimationCurve::Evaluate, in the same
// run: the goal is at least three times the loop's speed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr size_t kSheetBenchParticles = 100000;

struct SheetBenchParticles
{
    SheetBenchParticles() : p(kMemParticles)
    {
        p.Resize(kSheetBenchParticles);
        uint32_t state = 4242u;
        for (size_t i = 0; i < kSheetBenchParticles; ++i)
        {
            state = state * 1664525u + 1013904223u;
            p.agePercent[i] = float(state >> 8) * (100.0f / 16777216.0f);
            p.randomSeed[i] = state;
            p.invStartLifetime[i] = 0.5f;
        }
    }
    ParticleSystemParticles p;
};

// A 4 x 4 sheet run once over the life by a three-key curve with an optimized form.
void SetSheet(UVModule& uv)
{
    uv.SetEnabled(true);
    uv.tilesX = uv.tilesY = 4;
    uv.frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.6f, 0.8f), Keyframe(1.0f, 1.0f)};
    uv.frameOverTime.GetMaxCurve().curve.Assign(keys, keys + 3);
    uv.frameOverTime.Rebuild();
}

void BM_UVModuleLifetimeUpdateOf100000(benchmark::State& state)
{
    SheetBenchParticles particles;
    UVModule uv(kMemParticles);
    SetSheet(uv);
    if (!uv.frameOverTime.IsOptimized())
    {
        state.SkipWithError("the curve has no optimized form");
        return;
    }
    std::vector<float> out(kSheetBenchParticles + 4);
    for (auto _ : state)
    {
        uv.Update(particles.p, out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSheetBenchParticles));
}
BENCHMARK(BM_UVModuleLifetimeUpdateOf100000);

void BM_SheetSettingsLoopBaselineOf100000(benchmark::State& state)
{
    SheetBenchParticles particles;
    UVModule uv(kMemParticles);
    SetSheet(uv);
    ParticleSystemParticles& p = particles.p;
    std::vector<float> out(kSheetBenchParticles + 4);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kSheetBenchParticles; ++i)
        {
            // The settings tested per particle, as a plain loop would.
            float start = 0.0f;
            if (uv.startFrame.GetState() == kMinMaxCurveScalar)
                start = uv.startFrame.GetScalar();
            float frame = uv.frameOverTime.GetScalar();
            if (uv.frameOverTime.GetState() == kMinMaxCurveCurve)
                frame *= uv.frameOverTime.GetMaxCurve().curve.Evaluate(p.agePercent[i] * 0.01f);
            const float x = start + (uv.timeMode == kUVTimeLifetime ? uv.cycles : 1.0f) * frame;
            float position = x - std::floor(x);
            if (uv.mode == 0 && uv.animationType == 1)
                position = position / float(uv.tilesY);
            out[i] = position;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSheetBenchParticles));
}
BENCHMARK(BM_SheetSettingsLoopBaselineOf100000);
} // namespace
