// Binary read of a 1M-float array field against memcpy of the same bytes
// from the same memory: once with the whole buffer as one block, once over
// the 256-byte blocks of a memory cache.
#include <benchmark/benchmark.h>
#include <cstring>
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"

namespace
{
constexpr uint64_t kCount = 1 << 20;

const dynamic_array<uint8_t>& StoredFloatArrayBytes()
{
    // Written once and shared by all three benchmarks. The result is a 4-byte element count
    // followed by 1,048,576 floats of 4 bytes, 4,194,308 bytes in all.
    static const dynamic_array<uint8_t> bytes = [] {
        dynamic_array<float> values(kMemTempAlloc);
        values.resize(kCount);
        for (uint64_t i = 0; i < kCount; ++i)
            values[i] = static_cast<float>(i) * 0.5f;
        dynamic_array<uint8_t> out(kMemDefault);
        BinaryWriteTransfer writer(0, out);
        writer.Transfer(values, "values");
        writer.CompleteWriting();
        return out;
    }();
    return bytes;
}

void BM_BinaryReadFloatArray(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredFloatArrayBytes();
    // Kept outside the loop, so that later iterations can read into storage the array already has.
    dynamic_array<float> values(kMemDefault);
    for (auto _ : state)
    {
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        reader.Transfer(values, "values");
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    // Counts the floats only, without the 4-byte element count, in the same way in all three
    // benchmarks, so their rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * sizeof(float)));
}

void BM_BinaryReadFloatArrayBlocks(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredFloatArrayBytes();
    MemoryCacheReader source(bytes);
    dynamic_array<float> values(kMemDefault);
    for (auto _ : state)
    {
        BinaryReadTransfer reader(0);
        // This reader is made without a buffer, so it must be given its source and the range from
        // 0 to the full size before the first Transfer; End closes the read in the same iteration.
        reader.GetCachedReader().InitRead(&source, 0, bytes.size());
        reader.Transfer(values, "values");
        reader.End();
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * sizeof(float)));
}

void BM_MemcpyFloatArray(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredFloatArrayBytes();
    dynamic_array<float> values(kMemDefault);
    // memcpy does not grow the array, so it needs its full size beforehand.
    values.resize(kCount);
    for (auto _ : state)
    {
        // The offset of 4 skips the stored element count, leaving exactly the float data that the
        // readers copy.
        memcpy(values.data(), bytes.data() + 4, kCount * sizeof(float));
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * sizeof(float)));
}

BENCHMARK(BM_MemcpyFloatArray);
BENCHMARK(BM_BinaryReadFloatArray);
BENCHMARK(BM_BinaryReadFloatArrayBlocks);
}
