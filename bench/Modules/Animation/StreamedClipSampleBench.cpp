// A streamed clip of 200 float curves (16 keys each over 2 s) sampled at 60
// increasing times from a fresh cache, against the same curves as plain key
// arrays evaluated with a binary search and a Hermite segment per curve and
// time. The goals: the streamed playback at most 1.0 times the key arrays,
// and its cached forward path at most 0.5 times.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "Modules/Animation/kinora/ClipBuilders.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
// Plays one set of curves in two ways at the same sample times. StreamedBenchData fills an
// editable curve and a PlainKey list from a single key loop, so both sides hold equal keys, then
// writes the curves into a streamed clip. Both benchmarks get that data through
// GetStreamedBenchData, which builds it once. One resets the cache and walks the times through
// SampleClip; the other calls EvaluatePlain for each curve and time.
constexpr uint32_t kStreamedBenchCurves = 200;
constexpr int kStreamedBenchKeys = 16;
constexpr int kStreamedBenchTimes = 60;

struct PlainKey
{
    float time, value, inSlope, outSlope;
};

struct StreamedBenchData
{
    kinora::memory::ChainedAllocator allocator{1 << 20, kMemAnimation};
    kinora::memory::HeapAllocator heap{kMemAnimation};
    kinora::Clip* clip = nullptr;
    kinora::StreamedClipCache* cache = nullptr;
    kinora::CurveOutput* output = nullptr;
    std::vector<std::vector<PlainKey>> plain;
    std::vector<float> plainOut;
    float times[kStreamedBenchTimes];

    StreamedBenchData()
    {
        clip = kinora::CreateClip(allocator);
        kinora::StreamedClipBuilder builder(kStreamedBenchCurves, uint64_t(kStreamedBenchCurves) * (kStreamedBenchKeys + 1));
        plain.resize(kStreamedBenchCurves);
        for (uint32_t c = 0; c < kStreamedBenchCurves; ++c)
        {
            AnimationCurveTpl<float> curve;
            // Keys lie 0.125 s apart, shifted by up to 0.045 s per curve: curve 5, key 3 falls at
            // (3 + 0.05) * 0.125 = 0.38125 s. The last keys lie between 1.875 s and 1.92 s, so the
            // final two sample times, about 1.933 s and 1.967 s, are past the end of each curve.
            for (int k = 0; k < kStreamedBenchKeys; ++k)
            {
                // Key times differ per curve so that frames hold few keys.
                const float time = (float(k) + 0.01f * float(c % 37)) * (2.0f / kStreamedBenchKeys);
                KeyframeTpl<float> key(time, float((k * 7 + int(c)) % 11));
                key.inSlope = key.outSlope = float((k + int(c)) % 5) - 2.0f;
                curve.GetKeysForEditing().push_back(key);
                plain[c].push_back(PlainKey{key.time, key.value, key.inSlope, key.outSlope});
            }
            curve.InvalidateCache();
            builder.AddFloatCurve(curve, c);
        }
        // Written after the last curve is added and before the cache and output are created, since
        // both are made from the finished clip.
        builder.Write(clip->m_StreamedClip, allocator);
        cache = kinora::CreateStreamedClipCache(*clip, heap);
        output = kinora::CreateCurveOutput(*clip, heap);
        plainOut.resize(kStreamedBenchCurves);
        for (int i = 0; i < kStreamedBenchTimes; ++i)
            times[i] = 2.0f * float(i) / float(kStreamedBenchTimes);
    }
};

StreamedBenchData& GetStreamedBenchData()
{
    static StreamedBenchData data;
    return data;
}

// Needs at least one key, sorted by time. Times outside the keys hold the first or last value.
float EvaluatePlain(const std::vector<PlainKey>& keys, float time)
{
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    // The two early returns leave a time strictly inside the keys, so next is neither begin nor
    // end, next - 1 is valid and dt is above zero.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const PlainKey& k) { return t < k.time; });
    const PlainKey& a = *(next - 1);
    const PlainKey& b = *next;
    const float dt = b.time - a.time;
    const float t = (time - a.time) / dt;
    const float t2 = t * t, t3 = t2 * t;
    // Slopes are per second, hence the factor dt. Halfway (t = 0.5) the weights are 0.5, 0.125 *
    // dt, 0.5 and -0.125 * dt.
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * a.value + (t3 - 2.0f * t2 + t) * dt * a.outSlope + (-2.0f * t3 + 3.0f * t2) * b.value +
           (t3 - t2) * dt * b.inSlope;
}

void BM_StreamedClipSample200x60(benchmark::State& state)
{
    StreamedBenchData& data = GetStreamedBenchData();
    for (auto _ : state)
    {
        // The times start again at 0 in each pass, so the cache must not keep its place from the
        // end of the last one.
        kinora::ResetStreamedClipCache(*data.cache);
        for (float time : data.times)
        {
            kinora::SampleClip(*data.clip, time, *data.cache, *data.output);
            benchmark::DoNotOptimize(data.output->m_Values);
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_StreamedClipSample200x60);

void BM_PlainKeyArraysSample200x60(benchmark::State& state)
{
    StreamedBenchData& data = GetStreamedBenchData();
    for (auto _ : state)
    {
        for (float time : data.times)
        {
            for (uint32_t c = 0; c < kStreamedBenchCurves; ++c)
                data.plainOut[c] = EvaluatePlain(data.plain[c], time);
            benchmark::DoNotOptimize(data.plainOut.data());
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_PlainKeyArraysSample200x60);
} // namespace
