// One million small writes (four bytes each) into a NetworkBuffer, and the
// four million single-byte reads back, against std::vector<uint8_t> append
// and indexed reads of the same bytes, in one run. The goal: at most twice
// the vector's time.
#include <benchmark/benchmark.h>
#include <vector>
#include "managed/networking/NetworkingTypes.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace NetworkBufferBench
{
namespace
{
namespace Net = QuarnEngine::Networking;
constexpr uint32_t kWrites = 1000000;

void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gNetworkBufferBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

void BM_NetworkBufferWritesAndReads(benchmark::State& state)
{
    if (!EnsureKavexTestDomain())
    {
        state.SkipWithError("no scripting domain");
        return;
    }
    for (auto _ : state)
    {
        Net::NetworkBuffer* buffer = Net::NetworkBuffer::New();
        for (uint32_t i = 0; i < kWrites; ++i)
            buffer->PutBytes4(uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24));
        Net::NetworkBuffer* reader = Net::NetworkBuffer::New(buffer->m_Bytes);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kWrites * 4; ++i)
            sum += reader->TakeByte();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NetworkBufferWritesAndReads)->Unit(benchmark::kMillisecond);

void BM_VectorAppendAndIndexedReads(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < kWrites; ++i)
        {
            bytes.push_back(uint8_t(i));
            bytes.push_back(uint8_t(i >> 8));
            bytes.push_back(uint8_t(i >> 16));
            bytes.push_back(uint8_t(i >> 24));
        }
        benchmark::DoNotOptimize(bytes.data());
        uint32_t sum = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            sum += bytes[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VectorAppendAndIndexedReads)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace NetworkBufferBench
