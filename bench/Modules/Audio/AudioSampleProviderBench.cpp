// Queueing and consuming one second of 48 kHz stereo through a sample
// provider, in mixer-sized blocks, against memcpy of the same bytes in the
// same blocks: the goal is at least half memcpy's throughput.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioSampleProvider.h"

namespace
{
constexpr uint32_t kProviderBenchRate = 48000;
constexpr uint16_t kProviderBenchChannels = 2;
constexpr uint32_t kProviderBenchBlock = 1024;

void BM_SampleProviderQueueConsumeOneSecond(benchmark::State& state)
{
    const uint32_t id = AudioSampleProvider::Create(kProviderBenchChannels, kProviderBenchRate);
    AudioSampleProvider* provider = nullptr;
    AudioSampleProvider::Acquire(id, &provider);
    provider->SetPadAtStart(false);
    const std::vector<float> input(kProviderBenchBlock * kProviderBenchChannels, 0.25f);
    std::vector<float> output(input.size());
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kProviderBenchRate; done += kProviderBenchBlock)
        {
            provider->QueueSampleFrames(input.data(), kProviderBenchBlock);
            provider->ConsumeSampleFrames(output.data(), static_cast<uint32_t>(output.size()));
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kProviderBenchRate} * kProviderBenchChannels * sizeof(float));
    provider->Release();
    AudioSampleProvider::Remove(id);
}
BENCHMARK(BM_SampleProviderQueueConsumeOneSecond);

// The baseline: the same bytes copied in and out of a one-second buffer.
void BM_SampleProviderBaselineMemcpy(benchmark::State& state)
{
    const std::vector<float> input(kProviderBenchBlock * kProviderBenchChannels, 0.25f);
    std::vector<float> ring(kProviderBenchRate * kProviderBenchChannels);
    std::vector<float> output(input.size());
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kProviderBenchRate; done += kProviderBenchBlock)
        {
            const size_t at = (static_cast<size_t>(done) * kProviderBenchChannels) % (ring.size() - input.size());
            std::memcpy(ring.data() + at, input.data(), input.size() * sizeof(float));
            std::memcpy(output.data(), ring.data() + at, output.size() * sizeof(float));
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kProviderBenchRate} * kProviderBenchChannels * sizeof(float));
}
BENCHMARK(BM_SampleProviderBaselineMemcpy);
} // namespace
