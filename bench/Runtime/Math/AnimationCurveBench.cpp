// A 16-key Hermite float curve evaluated at 100,000 increasing times across
// its range: the cached evaluation against the uncached segment search and
// Hermite evaluation on the same times.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/AnimationCurve.h"

namespace
{
constexpr int kKeyCount = 16;
constexpr int kSampleCount = 100000;

// Keys lie 0.25 apart from 0 to 3.75 with values sin(0.7 * i). Equal in and out slopes give each
// key a single tangent, so the curve has no corners.
AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe key(static_cast<float>(i) * 0.25f, std::sin(static_cast<float>(i) * 0.7f));
        key.inSlope = std::cos(static_cast<float>(i) * 0.7f);
        key.outSlope = key.inSlope;
        curve.AddKey(key);
    }
    return curve;
}

// Spreads the samples evenly from the first key towards the last: the step is 3.75 / 100,000 =
// 0.0000375, or about 6,667 samples in a row per segment. The end time itself is not reached.
std::vector<float> MakeTimes(const AnimationCurve& curve)
{
    const auto range = curve.GetRange();
    std::vector<float> times(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        times[i] = range.first + (range.second - range.first) * static_cast<float>(i) / kSampleCount;
    return times;
}

void BM_CurveEvaluateCached(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve();
    const std::vector<float> times = MakeTimes(curve);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += curve.Evaluate(t);
        // Using the sum keeps the compiler from removing the evaluations.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSampleCount);
}
BENCHMARK(BM_CurveEvaluateCached);

void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    // The curve and times are rebuilt by the same functions, so both benchmarks see identical
    // input.
    const AnimationCurve curve = MakeCurve();
    const std::vector<float> times = MakeTimes(curve);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += curve.EvaluateWithoutCache(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSampleCount);
}
BENCHMARK(BM_CurveEvaluateWithoutCache);
} // namespace
