// The upload manager against a reader that completes reads on the test's
// word and a clock the upload callbacks move: read order and head-of-line
// blocking, the read slots, the ring buffer's sizes and release, the time
// slices, handles and failed reads; then a stress run on the real reader.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace AsyncUploadManagerTests
{
// The buffer setting is given in these units: a ring configured with 1 has a capacity of exactly
// kMB bytes, 1048576.
constexpr uint32_t kMB = 1u << 20;

// Reads end when the test says so; files are names with sizes.
class FakeUploadReader : public AsyncUploadFileReader
{
public:
    // Knows one file. A false result for another path makes QueueUpload fail the request at once,
    // before a read reaches Request.
    bool GetFileSize(const char* path, uint64_t& size) override
    {
        if (std::string(path) != "data.resS")
            return false;
        size = m_FileSize;
        return true;
    }
    // Only records the command and runs no callback, so the read stays in flight, holding its slot
    // and its ring space, until the test calls Complete.
    void Request(AsyncReadCommand& command) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The offset is copied because the command's record goes back to a list after its upload
        // and is reused, while StartedOffsets still has to report the old reads.
        m_Started.push_back({&command, command.offset});
    }
    size_t StartedCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Started.size();
    }
    // The offsets of the reads started so far, in order.
    std::vector<uint64_t> StartedOffsets()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<uint64_t> offsets;
        for (const Started& started : m_Started)
            offsets.push_back(started.offset);
        return offsets;
    }
    // Ends the n-th started read (from 0).
    void Complete(size_t index, bool success = true)
    {
        // The index counts reads in the order they were started and must be below StartedCount().
        // The callback runs inside this call on the calling thread, so a test can check its
        // effects on the next line.
        AsyncReadCommand* command = nullptr;
        {
            // The lock covers only the lookup. The callback below runs without it, since a
            // callback that led to Request or StartedCount would otherwise lock a non-recursive
            // mutex twice.
            std::lock_guard<std::mutex> lock(m_Mutex);
            command = m_Started[index].command;
            // A null command marks the read as ended, which lets the assertion below catch a
            // second Complete for the same index.
            m_Started[index].command = nullptr;
        }
        ASSERT_NE(command, nullptr) << "read " << index << " ended twice";
        // The buffer is filled with the low byte of the offset, so a test can tell whose data it
        // got: offset 2000 gives 2000 - 7 * 256 = 208. A failed read leaves the buffer as it was.
        if (success && command->size)
            std::memset(command->buffer, int(command->offset & 0xFF), size_t(command->size));
        command->callback(command, success ? kReadStatusCompleted : kReadStatusFailed);
    }

    uint64_t m_FileSize = 64 * kMB;

private:
    struct Started
    {
        // Null once the read has ended.
        AsyncReadCommand* command;
        uint64_t offset;
    };
    std::mutex m_Mutex;
    std::vector<Started> m_Started;
};

// Time in nanoseconds, moved only by UploadProbe::Upload. It is shared by the tests and not set
// back between them, so only differences between two readings mean anything.
std::atomic<uint64_t> gFakeTicks{0};
uint64_t FakeClock()
{
    return gFakeTicks.load();
}

// What the callbacks saw, and what the upload callback answers.
struct UploadProbe
{
    // Returned by each upload call that finishAfter does not override.
    int32_t answer = kAsyncUploadFinished;
    // Finished from this call on (0: never).
    int32_t finishAfter = 0;
    // Nanoseconds each upload call takes on the fake clock.
    uint64_t callTicks = 0;
    int32_t uploads = 0;
    int32_t reads = 0;
    int32_t failedReads = 0;
    uint32_t readSize = 0;
    // Stays 0 when the read failed or was empty.
    uint8_t firstByte = 0;
    // Several probes may point at one vector, which then shows how their upload calls interleave.
    // Null records nothing.
    std::vector<int32_t>* order = nullptr;
    int32_t name = 0;

    // Counts successful and failed reads alike in reads, so a failed read raises both counters. It
    // starts no job and returns a default fence.
    static JobFence Read(bool success, AsyncUploadParams* params)
    {
        UploadProbe& probe = *static_cast<UploadProbe*>(params->userData);
        ++probe.reads;
        probe.failedReads += success ? 0 : 1;
        probe.readSize = params->readSize;
        if (success && params->readSize)
            probe.firstByte = params->buffer[0];
        return JobFence();
    }
    static int32_t Upload(GfxDevice&, AsyncUploadParams* params)
    {
        UploadProbe& probe = *static_cast<UploadProbe*>(params->userData);
        ++probe.uploads;
        // The clock moves before the answer is returned, so the cost of this call already counts
        // when the manager next checks its time slice.
        gFakeTicks += probe.callTicks;
        if (probe.order)
            probe.order->push_back(probe.name);
        // With finishAfter 3 and the answer kAsyncUploadCallAgain, calls 1 and 2 ask to be called
        // again and call 3 finishes.
        return probe.finishAfter && probe.uploads >= probe.finishAfter ? int32_t(kAsyncUploadFinished) : probe.answer;
    }
    // Hands out this probe's address as userData, so the probe must neither move nor go away while
    // its upload can still call back.
    AsyncUploadCallbacks Callbacks() { return AsyncUploadCallbacks{&Read, &Upload, this}; }
};

class AsyncUploadManagerTest : public GfxDeviceTest
{
protected:
    AsyncUploadHandle Queue(UploadProbe& probe, uint32_t offset, uint32_t size, uint32_t extra = 0)
    {
        return m_Manager.QueueUpload("data.resS", offset, size, extra, probe.Callbacks());
    }
    // A slice does more than run uploads: it gives the manager its settings and starts reads that
    // fit. The tests therefore call it once to start a read and again after Complete to upload it.
    void Slice(int32_t milliseconds, int32_t bufferMB = 4, bool persistent = true)
    {
        m_Manager.TimeSlicedUpload(device(), milliseconds, AsyncUploadSettings{bufferMB, persistent});
    }

    // Declared before the manager, which keeps using it, so that it is built first and destroyed
    // last.
    FakeUploadReader m_Reader;
    AsyncUploadManager m_Manager{m_Reader, &FakeClock};
};

// With a 1 MB ring, a takes 0.5 MB and b needs 0.75 MB, so b must wait. c needs only 0.1 MB and
// would fit beside a, but it may not overtake b.
TEST_F(AsyncUploadManagerTest, ReadsWaitForTheFirstSliceThenStartInOrderWithALargeRequestHoldingThoseBehind)
{
    UploadProbe a, b, c;
    const AsyncUploadHandle first = Queue(a, 0, kMB / 2);
    Queue(b, 1000, 3 * kMB / 4);
    Queue(c, 2000, kMB / 10);
    EXPECT_EQ(m_Reader.StartedCount(), 0u) << "no settings yet, no reads";
    // Requests whose read has not started count as pending too.
    EXPECT_EQ(m_Manager.GetPendingReadCount(), 3);

    Slice(2, 1);
    EXPECT_EQ(m_Reader.StartedOffsets(), (std::vector<uint64_t>{0})) << "b does not fit beside a, and c waits behind b";
    m_Reader.Complete(0);
    EXPECT_EQ(a.reads, 1);
    EXPECT_EQ(a.readSize, kMB / 2);
    // One slice does both steps: it uploads a, which frees the ring, and then starts b and c,
    // which need 0.85 MB together.
    Slice(2, 1);
    EXPECT_EQ(a.uploads, 1);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(first));
    EXPECT_EQ(m_Reader.StartedOffsets(), (std::vector<uint64_t>{0, 1000, 2000}));
    m_Reader.Complete(1);
    m_Reader.Complete(2);
    Slice(2, 1);
    EXPECT_EQ(b.uploads + c.uploads, 2);
    EXPECT_EQ(c.firstByte, 2000 & 0xFF);
    EXPECT_EQ(m_Manager.GetPendingReadCount(), 0);
}

TEST_F(AsyncUploadManagerTest, TheThirtyThirdReadStartsOnlyAfterOneOfThirtyTwoEnds)
{
    // Sized once up front, because the manager holds the address of each element.
    std::vector<UploadProbe> probes(33);
    for (uint32_t i = 0; i < 33; ++i)
        Queue(probes[i], i * 16, 16);
    Slice(2);
    EXPECT_EQ(m_Reader.StartedCount(), 32u);
    Slice(2);
    EXPECT_EQ(m_Reader.StartedCount(), 32u) << "every slot is taken";
    // Ends a read from the middle, showing that a free slot does not depend on the oldest read
    // ending first.
    m_Reader.Complete(5);
    Slice(2);
    ASSERT_EQ(m_Reader.StartedCount(), 33u);
    EXPECT_EQ(m_Reader.StartedOffsets().back(), 32u * 16);
    for (size_t i = 0; i < 33; ++i)
    {
        // Read 5 has already ended, and ending it again would fail the assertion in Complete.
        if (i != 5)
            m_Reader.Complete(i);
    }
    // The probes take no time on the fake clock, so a single slice is enough for all the remaining
    // uploads.
    Slice(2);
    for (const UploadProbe& probe : probes)
        EXPECT_EQ(probe.uploads, 1);
}

TEST_F(AsyncUploadManagerTest, ARequestAboveTheRingSizeStartsOnAnEmptyRingOfItsOwnSizeWhichIsThenReleased)
{
    UploadProbe small, large, next;
    Queue(small, 0, 1024);
    // Works out as 1572866 bytes. With the 6 extra bytes and the 8 added below that is 1572880,
    // already a multiple of 4.
    const uint32_t largeSize = kMB + kMB / 2 + 2;
    Queue(large, 4096, largeSize, 6);
    Slice(2, 1);
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), kMB);
    EXPECT_EQ(m_Reader.StartedCount(), 1u) << "the large one waits for an empty ring";
    m_Reader.Complete(0);
    // Uploading the small request empties the ring, and only then can it be replaced by a larger
    // one for the waiting request.
    Slice(2, 1);
    ASSERT_EQ(m_Reader.StartedCount(), 2u);
    // totalSize + 8, rounded up to whole words.
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), (largeSize + 6 + 8 + 3) & ~3u);
    m_Reader.Complete(1);
    Slice(2, 1);
    EXPECT_EQ(large.uploads, 1);
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), 0u) << "an enlarged ring goes once empty, persistent or not";

    Queue(next, 0, 512);
    Slice(2, 1);
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), kMB);
    m_Reader.Complete(2);
    Slice(2, 1);
    // A further slice with nothing left to do shows that the ring also survives idle updates.
    Slice(2, 1);
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), kMB) << "a persistent ring of the configured size stays";
    Slice(2, 1, false);
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), 0u) << "without persistence it goes";
}

TEST_F(AsyncUploadManagerTest, AZeroSliceRunsNoCallbackWhileSyncUploadStillCompletesInTwoMillisecondSlices)
{
    UploadProbe probe;
    probe.answer = kAsyncUploadCallAgain;
    // 1.5 ms, so one call fits in a 2 ms slice and the second runs past its end.
    probe.callTicks = 1500000;
    const AsyncUploadHandle handle = Queue(probe, 0, 64);
    // A slice of 0 still starts the read, which is why Complete(0) finds one.
    Slice(0);
    m_Reader.Complete(0);
    Slice(0);
    EXPECT_EQ(probe.uploads, 0);
    // 1.5 ms per call: the first 2 ms slice makes two calls, the next one the third, which finishes.
    probe.finishAfter = 3;
    m_Manager.SyncUpload(device(), handle, AsyncUploadSettings{4, true});
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle));
    EXPECT_EQ(probe.uploads, 3);
}

TEST_F(AsyncUploadManagerTest, CallAgainRepeatsUntilTheSliceIsUsedAndNextUpdateWaitsOncePerUpdateInOrder)
{
    UploadProbe again, first, second;
    std::vector<int32_t> order;
    again.answer = kAsyncUploadCallAgain;
    again.callTicks = 500000;
    // These two never answer finished, so each takes one turn in every later slice of this test.
    first.answer = second.answer = kAsyncUploadCallNextUpdate;
    first.order = second.order = &order;
    first.name = 1;
    second.name = 2;
    Queue(first, 0, 16);
    Queue(second, 16, 16);
    Slice(2);
    m_Reader.Complete(0);
    m_Reader.Complete(1);
    for (int update = 0; update < 3; ++update)
        Slice(2);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 1, 2, 1, 2}));

    Queue(again, 32, 16);
    // This slice starts the read of again, but it also gives first and second a turn, hence the
    // clear of order before the slice that is measured.
    Slice(2);
    m_Reader.Complete(2);
    order.clear();
    Slice(2);
    // 0, 0.5, 1.0, 1.5 ms are inside the 2 ms budget; the next-update ones had their turn first.
    EXPECT_EQ(again.uploads, 4);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2}));
}

TEST_F(AsyncUploadManagerTest, HandlesOfNoUploadFailedReadsAndRecycledCommandsReportDone)
{
    // A default handle names no upload, so code that waits on it does not hang.
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(AsyncUploadHandle()));
    UploadProbe failing;
    const AsyncUploadHandle failed = Queue(failing, 0, 256);
    EXPECT_TRUE(failed.HasUpload());
    Slice(2);
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(failed));
    // The failure settles the upload inside the read callback; the handle is done before another
    // slice runs.
    m_Reader.Complete(0, false);
    EXPECT_EQ(failing.reads, 1);
    EXPECT_EQ(failing.failedReads, 1);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(failed));
    Slice(2);
    EXPECT_EQ(failing.uploads, 0) << "a failed read never uploads";

    UploadProbe recycled;
    const AsyncUploadHandle again = Queue(recycled, 0, 256);
    // Both handles now hold the same command pointer. The version stored in the handle is what
    // keeps the old one done while the new one is pending.
    EXPECT_EQ(again.command, failed.command) << "the record came back to its list";
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(failed)) << "the old handle stays done";
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(again));
    Slice(2);
    m_Reader.Complete(1);
    Slice(2);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(again));
}

TEST_F(AsyncUploadManagerTest, ARangePastItsFileOrOfAMissingFileFailsAtOnceWithoutARing)
{
    m_Reader.m_FileSize = 1000;
    struct Case
    {
        const char* path;
        uint32_t offset, size;
    };
    // In turn: 900 + 101 is one byte past 1000; 0xFFFFFFF0 + 0x20 would wrap to 16 in 32 bits and
    // look valid; the file is unknown; and the last size plus the ring's 8 extra bytes would wrap
    // to 0.
    const Case cases[] = {{"data.resS", 900, 101}, {"data.resS", 0xFFFFFFF0u, 0x20}, {"missing.resS", 0, 4}, {"data.resS", 0, 0xFFFFFFF8u}};
    for (const Case& c : cases)
    {
        UploadProbe probe;
        const AsyncUploadHandle handle = m_Manager.QueueUpload(c.path, c.offset, c.size, 0, probe.Callbacks());
        EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle)) << c.path << " " << c.offset;
        // No slice has run yet, so the read callback was called from within QueueUpload.
        EXPECT_EQ(probe.failedReads, 1) << c.path << " " << c.offset;
        Slice(2);
        EXPECT_EQ(probe.uploads, 0);
    }
    EXPECT_EQ(m_Reader.StartedCount(), 0u);
    EXPECT_EQ(m_Manager.GetRingBufferCapacity(), 0u);
    UploadProbe last;
    Queue(last, 996, 4);
    Slice(2);
    EXPECT_EQ(m_Reader.StartedCount(), 1u) << "a range ending at the file's end reads";
    // The upload is carried to its end here because last goes out of scope before the fixture's
    // manager does.
    m_Reader.Complete(0);
    Slice(2);
}

TEST_F(AsyncUploadManagerTest, TheRenderThreadWorkersHooksReachTheGlobalManager)
{
    int32_t calls = 0;
    auto count = [](void* userData) { ++*static_cast<int32_t*>(userData); };
    ASSERT_TRUE(AsyncUploadManager::RegisterWaitCallback(count, &calls));
    AsyncUploadManager::RunWaitCallbacks();
    // Takes the same function and userData pair that was registered; the second run then leaves
    // calls at 1.
    AsyncUploadManager::UnregisterWaitCallback(count, &calls);
    AsyncUploadManager::RunWaitCallbacks();
    EXPECT_EQ(calls, 1);
    // The signal is shared by the whole process, so anything left by earlier work is drained first
    // to start from a known state.
    while (AsyncUploadManager::TryTakeUploadProgress())
    {
    }
    AsyncUploadManager::SignalUploadProgress();
    AsyncUploadManager::SignalUploadProgress();
    EXPECT_TRUE(AsyncUploadManager::TryTakeUploadProgress());
    EXPECT_FALSE(AsyncUploadManager::TryTakeUploadProgress()) << "the event banks one wake-up";
}

// Four threads queue, the reader thread reads a real file, a render thread
// runs slices: every upload finishes once and every record comes back.
TEST_F(AsyncUploadManagerTest, StressWithTheRealReaderFourQueueingThreadsAndARenderThread)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/quarn-upload-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/data.resS";
    {
        // The inner block closes the file, and so flushes it, before a read can open it.
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 64 * 1024; ++i)
            file.put(char(i & 0xFF));
    }
    // The reader must exist before the manager below is built on it, and must outlive it.
    CreateAsyncReadManager();
    {
        AsyncUploadManager manager(GetEngineUploadFileReader(), nullptr);
        constexpr int kThreads = 4;
        constexpr int kPerThread = 150;
        std::atomic<int32_t> uploads[kThreads * kPerThread];
        // Before C++20 a default-constructed atomic holds no defined value, so each counter is set
        // explicitly.
        for (std::atomic<int32_t>& count : uploads)
            count = 0;
        std::atomic<int32_t> wrongBytes{0};
        struct Job
        {
            std::atomic<int32_t>* uploads;
            std::atomic<int32_t>* wrongBytes;
            uint32_t offset;
        };
        // Full size from the start: the threads write separate elements and pass their addresses
        // as userData, which a growing vector would invalidate.
        std::vector<Job> jobs(kThreads * kPerThread);
        auto read = [](bool success, AsyncUploadParams* params) {
            Job& job = *static_cast<Job*>(params->userData);
            // The file holds i & 0xFF at position i, so the first byte follows from the offset:
            // 291 gives 35. A failed read is counted as wrong too, without touching its buffer.
            if (!success || params->buffer[0] != uint8_t(job.offset & 0xFF))
                ++*job.wrongBytes;
            return JobFence();
        };
        auto upload = [](GfxDevice&, AsyncUploadParams* params) {
            ++*static_cast<Job*>(params->userData)->uploads;
            return int32_t(kAsyncUploadFinished);
        };
        std::vector<AsyncUploadHandle> handles(jobs.size());
        std::atomic<bool> queued{false};
        std::thread render([&] {
            // queued is tested first. Until it is true the handles are still being written by
            // other threads and must not be read, and the untouched ones, being default handles,
            // would already report done.
            while (!queued.load() || manager.GetPendingReadCount() > 0 || !std::all_of(handles.begin(), handles.end(), [](const AsyncUploadHandle& h) {
                       return AsyncUploadManager::IsUploadDone(h);
                   }))
            {
                // The 600 requests read 1132800 bytes in total, more than this 1 MB ring holds, so
                // its space has to be reused during the run.
                manager.TimeSlicedUpload(device(), 2, AsyncUploadSettings{1, true});
                ThreadYield();
            }
        });
        std::vector<std::thread> queueing;
        for (int t = 0; t < kThreads; ++t)
        {
            // t is captured by value because the loop changes it while the threads run.
            queueing.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const size_t index = size_t(t * kPerThread + i);
                    // The largest offset is 599 * 97 = 58103 and the largest read 2800 bytes, so
                    // each range ends inside the 65536-byte file.
                    jobs[index] = Job{&uploads[index], &wrongBytes, uint32_t(index * 97 % 60000)};
                    handles[index] = manager.QueueUpload(path.c_str(), jobs[index].offset, 1000 + uint32_t(i % 7) * 300, uint32_t(i % 3) * 8,
                                                         AsyncUploadCallbacks{read, upload, &jobs[index]});
                }
            });
        }
        for (std::thread& thread : queueing)
            thread.join();
        // Set only after the joins, so a render thread that sees true also sees all the finished
        // handles.
        queued = true;
        render.join();
        for (const std::atomic<int32_t>& count : uploads)
            EXPECT_EQ(count.load(), 1);
        EXPECT_EQ(wrongBytes.load(), 0);
        EXPECT_EQ(manager.GetPendingReadCount(), 0);
    }
    // The manager was destroyed at the end of the block above, so nothing uses the reader any
    // more.
    DestroyAsyncReadManager();
    std::filesystem::remove_all(folder);
}
} // namespace AsyncUploadManagerTests
