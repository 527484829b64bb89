// Ring-buffer throughput with the writer and the reader on two threads, against a
// single-thread memcpy of the same bytes in the same run. The ratio to watch is
// BM_StreamTwoThreads/4096/<ring> bytes per second over BM_MemcpyBaseline/4096.
#include <benchmark/benchmark.h>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// 16 MiB. Chunk sizes must divide it evenly, since the copy loop doesn't shorten its last chunk:
// 4096-byte chunks give 4096 copies, 64-byte chunks 262,144.
constexpr size_t kBytesPerIteration = 16 << 20;

void BM_MemcpyBaseline(benchmark::State& state)
{
    const size_t chunk = static_cast<size_t>(state.range(0));
    std::vector<char> source(kBytesPerIteration, 1);
    std::vector<char> target(kBytesPerIteration, 0);
    for (auto _ : state)
    {
        for (size_t offset = 0; offset < kBytesPerIteration; offset += chunk)
            std::memcpy(target.data() + offset, source.data() + offset, chunk);
        // Makes the compiler treat the copied bytes as observed, so the copies can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
}

void BM_StreamTwoThreads(benchmark::State& state)
{
    const uint32_t chunk = static_cast<uint32_t>(state.range(0));
    const size_t count = kBytesPerIteration / chunk;
    std::vector<char> source(kBytesPerIteration, 1);
    std::vector<char> target(kBytesPerIteration, 0);
    for (auto _ : state)
    {
        // A new stream and a new reader thread are made for each iteration, so their setup and
        // teardown count in the measured time. Both rings are far smaller than the 16 MiB sent, so
        // the reader must already be running while the writer fills the ring.
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, static_cast<uint32_t>(state.range(1)), kMemDefault);
        std::thread reader([&] {
            for (size_t i = 0; i < count; ++i)
                stream.ReadStreamingData(target.data() + i * chunk, chunk);
        });
        for (size_t i = 0; i < count; ++i)
            stream.WriteStreamingData(source.data() + i * chunk, chunk);
        // Must come before the join: the reader returns only after it has received all count
        // chunks, including the last ones written.
        stream.WriteSubmitData();
        reader.join();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
}
} // namespace

BENCHMARK(BM_MemcpyBaseline)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);
// Runs the four combinations of chunk size (first argument) and ring size (second). Real time is
// used because the calling thread's CPU time would leave out the reader thread.
BENCHMARK(BM_StreamTwoThreads)->ArgsProduct({{64, 4096}, {65536, 1 << 20}})->UseRealTime()->Unit(benchmark::kMillisecond);
