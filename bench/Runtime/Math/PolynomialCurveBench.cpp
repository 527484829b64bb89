// A 6-key curve sampled for 100,000 particles at scattered ages: the integrated
// polynomial form, four lanes at a time, against evaluating the keyed curve
// itself (cache and key search) at the same times. The polynomial does more
// work per sample (the integral) and still has to win.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/PolynomialCurve.h"

namespace
{
constexpr int kPolynomialKeyCount = 6;
constexpr int kPolynomialSampleCount = 100000;

AnimationCurve MakePolynomialCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < kPolynomialKeyCount; ++i)
    {
        const float t = static_cast<float>(i) / (kPolynomialKeyCount - 1);
        Keyframe key(t, std::sin(t * 5.0f));
        key.inSlope = key.outSlope = 5.0f * std::cos(t * 5.0f);
        curve.AddKey(key);
    }
    return curve;
}

std::vector<float> MakeSampleTimes()
{
    std::vector<float> times(kPolynomialSampleCount);
    uint32_t state = 12345u;
    for (float& t : times)
    {
        state = state * 1664525u + 1013904223u;
        t = static_cast<float>(state >> 8) / 16777216.0f;
    }
    return times;
}

void BM_PolynomialIntegratedFourLanes(benchmark::State& state)
{
    PolynomialCurve poly;
    poly.BuildCurve(MakePolynomialCurve(), 1.0f);
    poly.Integrate();
    const std::vector<float> times = MakeSampleTimes();
    std::vector<float> out(kPolynomialSampleCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kPolynomialSampleCount; i += 4)
            poly.EvaluateIntegrated(&times[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPolynomialSampleCount);
}
BENCHMARK(BM_PolynomialIntegratedFourLanes);

void BM_KeyedCurveEvaluate(benchmark::State& state)
{
    const AnimationCurve curve = MakePolynomialCurve();
    const std::vector<float> times = MakeSampleTimes();
    std::vector<float> out(kPolynomialSampleCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kPolynomialSampleCount; ++i)
            out[i] = curve.Evaluate(times[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPolynomialSampleCount);
}
BENCHMARK(BM_KeyedCurveEvaluate);
} // namespace
