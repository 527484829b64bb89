// CRC-32 throughput against zlib's crc32 over the same 1 MiB buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <vector>
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/CityHash.h"

namespace
{
constexpr size_t kBufferSize = 1 << 20;

// Filled once by the lambda on first use and then only read, so all the benchmarks hash the same
// bytes.
const std::vector<unsigned char>& Buffer()
{
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> bytes(kBufferSize);
        uint32_t x = 1;
        for (unsigned char& byte : bytes)
        {
            // A linear congruential generator whose unsigned overflow wraps modulo 2^32. Starting
            // from x = 1, the first value is 1015568748 and its top byte 60. The top byte is taken
            // because the low bits of such a generator repeat after short periods.
            x = x * 1664525u + 1013904223u;
            byte = static_cast<unsigned char>(x >> 24);
        }
        return bytes;
    }();
    return buffer;
}

void BM_Crc32Update(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = Buffer();
    for (auto _ : state)
    {
        // The update works in place on crc over a begin and end pointer. The value is started anew
        // each time so that iterations don't build on each other.
        uint32_t crc = Crc32Init();
        Crc32Update(crc, bytes.data(), bytes.data() + bytes.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_Crc32UpdateWithTable(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = Buffer();
    // This variant takes a length instead of an end pointer and returns the new value, so it is
    // chained between init and finish in one expression.
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Finish(Crc32UpdateWithTable(Crc32Init(), bytes.data(), bytes.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = Buffer();
    // zlib takes the length as a uInt; 1 MiB fits without loss. The 0 is the starting value for a
    // new checksum.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_SpookyHash128(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = Buffer();
    for (auto _ : state)
    {
        // Both variables are seeds on entry and the two halves of the hash on return, so they are
        // set back to zero for each iteration; otherwise one result would seed the next.
        uint64_t a = 0, b = 0;
        SpookyHash::Hash128(bytes.data(), bytes.size(), &a, &b);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_CityHash64(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = Buffer();
    // Returns its 64-bit hash by value and takes no seed, so there is no state to reset between
    // iterations.
    for (auto _ : state)
        benchmark::DoNotOptimize(CityHash64(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}
}

BENCHMARK(BM_ZlibCrc32);
BENCHMARK(BM_Crc32Update);
BENCHMARK(BM_Crc32UpdateWithTable);
BENCHMARK(BM_SpookyHash128);
BENCHMARK(BM_CityHash64);
