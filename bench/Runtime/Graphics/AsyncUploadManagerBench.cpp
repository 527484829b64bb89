// 1,000 small uploads from queue to done through the upload manager, with a
// reader that completes each read at once, against the same hand-offs
// (queued, read, ready, uploaded, record returned) through a
// std::mutex-guarded std::deque with the same records, ring space and clock
// test per upload, in one run (goal: no slower). Single-threaded: threads
// waiting for each other would measure the scheduler, not the hand-offs.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>
#include "Runtime/Allocator/QueueAllocator.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
constexpr int32_t kUploads = 1000;
constexpr uint32_t kReadSize = 256;

// Reads end at once, on the caller's thread.
class ImmediateReader : public AsyncUploadFileReader
{
public:
    bool GetFileSize(const char*, uint64_t& size) override
    {
        size = uint64_t(1) << 30;
        return true;
    }
    void Request(AsyncReadCommand& command) override
    {
        static_cast<uint8_t*>(command.buffer)[0] = 1;
        command.callback(&command, kReadStatusCompleted);
    }
};

struct Counter
{
    std::atomic<int32_t> uploads{0};
};

JobFence ReadDone(bool, AsyncUploadParams*)
{
    return JobFence();
}

int32_t Uploaded(GfxDevice&, AsyncUploadParams* params)
{
    static_cast<Counter*>(params->userData)->uploads.fetch_add(1, std::memory_order_relaxed);
    return kAsyncUploadFinished;
}

void BM_AsyncUploadManagerQueueToDone(benchmark::State& state)
{
    GfxDeviceNull device;
    ImmediateReader reader;
    AsyncUploadManager manager(reader, nullptr);
    const AsyncUploadSettings settings{4, true};
    manager.TimeSlicedUpload(device, 0, settings);
    Counter counter;
    const AsyncUploadCallbacks callbacks{&ReadDone, &Uploaded, &counter};
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kUploads; ++i)
            manager.QueueUpload("data.resS", uint32_t(i) * kReadSize, kReadSize, 0, callbacks);
        manager.TimeSlicedUpload(device, 1000, settings);
    }
    if (counter.uploads.load() != int32_t(state.iterations()) * kUploads)
        state.SkipWithError("not every upload finished");
    state.SetItemsProcessed(int64_t(state.iterations()) * kUploads);
}
BENCHMARK(BM_AsyncUploadManagerQueueToDone);

// The same pipeline with every hand-off through one mutex and std::deque:
// records from a free list, ring space for each read, a clock test before
// each upload.
struct DequeRequest
{
    uint32_t offset;
    uint8_t* buffer;
    uint32_t version;
};

struct DequePipeline
{
    std::mutex mutex;
    std::deque<DequeRequest*> freeList, pending, ready;
    std::vector<DequeRequest> pool;
    QueueAllocator ring{4u << 20, kMemGfxDevice};
    std::atomic<int32_t> uploads{0};

    DequePipeline() : pool(kUploads)
    {
        for (DequeRequest& request : pool)
            freeList.push_back(&request);
    }
    // False when no record is free.
    bool Queue(uint32_t offset)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (freeList.empty())
            return false;
        DequeRequest* request = freeList.front();
        freeList.pop_front();
        request->offset = offset;
        pending.push_back(request);
        return true;
    }
    // Starts and ends every queued read.
    void Read()
    {
        for (;;)
        {
            DequeRequest* request = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (pending.empty())
                    return;
                request = pending.front();
                pending.pop_front();
                request->buffer = static_cast<uint8_t*>(ring.Allocate(kReadSize));
            }
            request->buffer[0] = 1;
            std::lock_guard<std::mutex> lock(mutex);
            ready.push_back(request);
        }
    }
    void Upload(uint64_t budgetTicks)
    {
        const uint64_t start = GetTimeTicks();
        while (GetTimeTicks() - start < budgetTicks)
        {
            DequeRequest* request = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (ready.empty())
                    return;
                request = ready.front();
                ready.pop_front();
            }
            uploads.fetch_add(request->buffer[0], std::memory_order_relaxed);
            std::lock_guard<std::mutex> lock(mutex);
            ring.Free(request->buffer);
            ++request->version;
            freeList.push_back(request);
        }
    }
};

void BM_MutexDequeQueueToDone(benchmark::State& state)
{
    DequePipeline pipeline;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kUploads; ++i)
            pipeline.Queue(uint32_t(i) * kReadSize);
        pipeline.Read();
        pipeline.Upload(uint64_t(1) << 40);
        benchmark::DoNotOptimize(pipeline.uploads.load());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUploads);
}
BENCHMARK(BM_MutexDequeQueueToDone);

} // namespace
