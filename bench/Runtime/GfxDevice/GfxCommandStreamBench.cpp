// Graphics commands (an id and two u32 values) on their way to the render thread.
// Goals, each against its baseline in the same run:
//   BM_GfxCommandRing items/s >= BM_SpscQueueWords items/s (the same words through
//   a lock-free single-producer queue between two threads);
//   BM_GfxCommandRecording time <= 1.5 x BM_VectorAppendCommands time (the same bytes
//   appended to a std::vector on one thread).
#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
constexpr uint32_t kBenchCommands = 1000000;
constexpr uint32_t kBenchRingBytes = 8u << 20;
// The reader publishes its position in batches, as the worker does.
constexpr uint32_t kBenchReleaseEvery = 64;

void BM_SpscQueueWords(benchmark::State& state)
{
    boost::lockfree::spsc_queue<uint32_t> queue(kBenchRingBytes / sizeof(uint32_t));
    for (auto _ : state)
    {
        std::thread consumer([&] {
            uint64_t sum = 0;
            uint32_t word = 0;
            for (uint32_t remaining = kBenchCommands * 3; remaining > 0;)
            {
                if (queue.pop(word))
                {
                    sum += word;
                    --remaining;
                }
            }
            benchmark::DoNotOptimize(sum);
        });
        for (uint32_t i = 0; i < kBenchCommands; ++i)
        {
            const uint32_t words[3] = {uint32_t(kGfxCmd_SetStereoActiveEyeMask), i, i ^ 0x5a5a};
            for (uint32_t word : words)
                while (!queue.push(word))
                {
                }
        }
        consumer.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchCommands);
}

void BM_GfxCommandRing(benchmark::State& state)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kBenchRingBytes, kMemGfxThread);
    for (auto _ : state)
    {
        std::thread consumer([&] {
            GfxCommandReader reader(ring);
            uint64_t sum = 0;
            for (uint32_t i = 0; i < kBenchCommands; ++i)
            {
                sum += uint32_t(reader.ReadCommand());
                sum += reader.ReadValue<uint32_t>();
                sum += reader.ReadValue<uint32_t>();
                if (i % kBenchReleaseEvery == kBenchReleaseEvery - 1)
                    reader.Release();
            }
            reader.Release();
            benchmark::DoNotOptimize(sum);
        });
        GfxCommandWriter writer(ring);
        for (uint32_t i = 0; i < kBenchCommands; ++i)
        {
            writer.WriteCommand(kGfxCmd_SetStereoActiveEyeMask);
            writer.WriteValue(i);
            writer.WriteValue(i ^ 0x5a5a);
            if (i % kBenchReleaseEvery == kBenchReleaseEvery - 1)
                writer.Submit();
        }
        writer.Submit();
        consumer.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchCommands);
}

void BM_VectorAppendCommands(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        bytes.clear();
        bytes.shrink_to_fit();
        for (uint32_t i = 0; i < kBenchCommands; ++i)
        {
            const uint32_t words[3] = {uint32_t(kGfxCmd_SetStereoActiveEyeMask), i, i ^ 0x5a5a};
            const size_t at = bytes.size();
            bytes.resize(at + sizeof(words));
            std::memcpy(bytes.data() + at, words, sizeof(words));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchCommands);
}

void BM_GfxCommandRecording(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A fresh stream each round, so that growing is part of the cost as it is
        // for the vector.
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
        GfxCommandWriter writer(stream);
        for (uint32_t i = 0; i < kBenchCommands; ++i)
        {
            writer.WriteCommand(kGfxCmd_SetStereoActiveEyeMask);
            writer.WriteValue(i);
            writer.WriteValue(i ^ 0x5a5a);
        }
        benchmark::DoNotOptimize(stream.GetBuffer());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchCommands);
}
} // namespace

BENCHMARK(BM_SpscQueueWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GfxCommandRing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorAppendCommands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfxCommandRecording)->Unit(benchmark::kMillisecond);
