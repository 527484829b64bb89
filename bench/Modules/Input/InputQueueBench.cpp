// Main-thread queueing of 60-byte touch records against the least any queue
// must do per record: one atomic id and one copy into preallocated memory.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include <vector>
#include "Modules/Input/InputBackend.h"

namespace
{
// A batch is 4096 records of 60 bytes, so the baseline's buffer holds 245,760 bytes.
constexpr int32_t kInputBenchRecordsPerBatch = 4096;
constexpr uint32_t kInputBenchRecordSize = 60;

// Builds the one record both benchmarks reuse: a header at the front of a zero-filled 60-byte
// buffer.
std::vector<uint8_t> MakeTouchRecord()
{
    std::vector<uint8_t> record(kInputBenchRecordSize, 0);
    // The values are positional, so they must keep to the field order of InputEventHeader.
    InputEventHeader header{kInputEventState, uint16_t(kInputBenchRecordSize), 3, 1.5, 0};
    std::memcpy(record.data(), &header, sizeof(header));
    return record;
}

void BM_InputBaselineIdAndCopy(benchmark::State& state)
{
    std::vector<uint8_t> record = MakeTouchRecord();
    // Allocated before the timed loop, so the baseline pays for no allocation.
    std::vector<uint8_t> buffer(size_t(kInputBenchRecordsPerBatch) * kInputBenchRecordSize);
    std::atomic<int64_t> nextId{1};
    for (auto _ : state)
    {
        uint8_t* out = buffer.data();
        for (int32_t i = 0; i < kInputBenchRecordsPerBatch; ++i)
        {
            // fetch_add returns the value before the addition, so the first id is 1. It is patched
            // into bytes 16 to 19 of the record before the copy, which gives every copy its own
            // id.
            const uint32_t id = uint32_t(nextId.fetch_add(1));
            std::memcpy(record.data() + 16, &id, 4);
            std::memcpy(out, record.data(), kInputBenchRecordSize);
            out += kInputBenchRecordSize;
        }
        // Without these two calls the compiler could drop the copies, as nothing reads the buffer.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInputBenchRecordsPerBatch);
}
BENCHMARK(BM_InputBaselineIdAndCopy);

void BM_InputQueueMainThreadTouchRecords(benchmark::State& state)
{
    std::vector<uint8_t> record = MakeTouchRecord();
    // Points into the record, which must therefore outlive the loop; the same 60 bytes are queued
    // 4096 times a batch.
    auto* event = reinterpret_cast<InputEventHeader*>(record.data());
    ResetInputBackendForTests();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kInputBenchRecordsPerBatch; ++i)
            QueueInputEvent(event);
        benchmark::ClobberMemory();
        // A consuming update leaves the grown buffer for the next frame.
        DiscardInputMainThreadEventsForTests();
    }
    state.SetItemsProcessed(state.iterations() * kInputBenchRecordsPerBatch);
    ResetInputBackendForTests();
}
BENCHMARK(BM_InputQueueMainThreadTouchRecords);
} // namespace
