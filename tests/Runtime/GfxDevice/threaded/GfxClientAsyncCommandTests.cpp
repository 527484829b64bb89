// Asynchronous device commands behind the client: the jobs run on the
// calling thread after the dependency, against the client with a render
// thread (what they draw is recorded in order) and the real device without
// one; each scratch is told that device and lets go of its per-run state,
// and the argument dies where its last reference goes: on the render thread,
// which drops it in stream order, when there is one. The job split is the
// real device's.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace GfxClientAsyncCommandTests
{
// Where the argument was destroyed, and what it was when the jobs read it.
class AsyncTestArg : public GfxDeviceAsyncCommand::Arg
{
public:
    AsyncTestArg(MemLabelId label, std::thread::id* destroyedOn) : Arg(label), m_DestroyedOn(destroyedOn) {}
    ~AsyncTestArg() override
    {
        alive = false;
        *m_DestroyedOn = std::this_thread::get_id();
    }
    std::atomic<bool> alive{true};

private:
    std::thread::id* m_DestroyedOn;
};

// What one job saw: the thread, the device, whether the argument was alive and the dependency done.
struct AsyncTestRun
{
    std::thread::id thread;
    GfxDevice* device = nullptr;
    GfxDevice* current = nullptr;
    bool argAlive = false;
    bool dependencyDone = false;
    int order = 0;
};

std::atomic<bool> gDependencyDone{false};
std::mutex gRunsMutex;
std::vector<int> gRunOrder;

class AsyncTestScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    AsyncTestScratch(MemLabelId label, int order) : ArgScratch(label) { run.order = order; }
    void ReleaseAfterJob() override
    {
        ++releasedAfterJob;
        device = nullptr;
    }
    AsyncTestRun run;
    int releasedAfterJob = 0;
};

void RunAsyncTestJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* arg)
{
    AsyncTestScratch& mine = *static_cast<AsyncTestScratch*>(scratch);
    mine.run.thread = std::this_thread::get_id();
    mine.run.device = scratch->device;
    mine.run.current = &GetGfxDevice();
    mine.run.argAlive = static_cast<AsyncTestArg*>(arg)->alive;
    mine.run.dependencyDone = gDependencyDone;
    std::lock_guard<std::mutex> lock(gRunsMutex);
    gRunOrder.push_back(mine.run.order);
}

void FinishAsyncTestDependency(void*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gDependencyDone = true;
}

TEST(GfxClientAsyncCommand, JobsRunAfterTheDependencyAndTheArgumentDiesWhereItsLastReferenceGoes)
{
    const struct
    {
        const char* what;
        GfxThreadingMode mode;
        bool threaded;
    } cases[] = {
        {"render thread", kGfxThreadingModeThreaded, true},
        {"no render thread", kGfxThreadingModeNonThreaded, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GfxClientTestRun run(c.mode);
        ASSERT_TRUE(run.started);
        GfxDeviceClient& client = *run.client;
        GfxDevice* const previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&client);
        gDependencyDone = false;
        gRunOrder.clear();
        std::thread::id destroyedOn;
        auto* arg = NewThreadShared<AsyncTestArg>(kMemGfxDevice, __FILE__, __LINE__, &destroyedOn);
        AsyncTestScratch* scratches[3] = {};
        for (int i = 0; i < 3; ++i)
            scratches[i] = NewThreadShared<AsyncTestScratch>(kMemGfxDevice, __FILE__, __LINE__, i);
        // Kept by the test to read after the jobs.
        for (AsyncTestScratch* scratch : scratches)
            scratch->Retain();
        JobFence dependency;
        ScheduleJob(dependency, &FinishAsyncTestDependency, nullptr);
        GfxDeviceAsyncCommand::ArgScratch* handed[3] = {scratches[0], scratches[1], scratches[2]};
        client.ExecuteAsync(3, &RunAsyncTestJob, handed, arg, dependency);
        // The caller lets go at once, as a render loop does.
        for (AsyncTestScratch* scratch : scratches)
            scratch->Release();
        client.ReleaseAsyncCommandArg(arg);
        client.FinishRendering();
        SyncFence(dependency);

        EXPECT_EQ(gRunOrder, (std::vector<int>{0, 1, 2}));
        const std::thread::id caller = std::this_thread::get_id();
        for (AsyncTestScratch* scratch : scratches)
        {
            EXPECT_EQ(scratch->run.device, c.threaded ? static_cast<GfxDevice*>(&client) : &run.real) << scratch->run.order;
            EXPECT_EQ(scratch->run.current, &client) << scratch->run.order;
            EXPECT_EQ(scratch->run.thread, caller) << scratch->run.order;
            EXPECT_TRUE(scratch->run.argAlive) << scratch->run.order;
            EXPECT_TRUE(scratch->run.dependencyDone) << scratch->run.order;
            EXPECT_EQ(scratch->releasedAfterJob, 1) << scratch->run.order;
            EXPECT_EQ(scratch->GetRefCount(), 1) << "only the test's reference is left";
            scratch->Release();
        }
        EXPECT_EQ(destroyedOn != caller, c.threaded) << "destroyed where its last reference went";
        EXPECT_NE(destroyedOn, std::thread::id()) << "destroyed";
        SetGfxDevice(previous);
    }
}

TEST(GfxClientAsyncCommand, ADisplayListRecordsWhatTheJobsDrawAndLetsTheArgumentGoAtOnce)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        GfxClientTestRun run(mode);
        ASSERT_TRUE(run.started);
        GfxDeviceClient& client = *run.client;
        GfxDevice* const previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&client);
        gRunOrder.clear();
        std::thread::id destroyedOn;
        auto* arg = NewThreadShared<AsyncTestArg>(kMemGfxDevice, __FILE__, __LINE__, &destroyedOn);
        auto* scratch = NewThreadShared<AsyncTestScratch>(kMemGfxDevice, __FILE__, __LINE__, 4);
        GfxDeviceAsyncCommand::ArgScratch* handed[1] = {scratch};
        JobFence none;
        ASSERT_TRUE(client.BeginThreadedRecording());
        client.ExecuteAsync(1, &RunAsyncTestJob, handed, arg, none);
        EXPECT_EQ(gRunOrder, (std::vector<int>{4})) << "run once, while recording";
        scratch->Release();
        client.ReleaseAsyncCommandArg(arg);
        // A replay of the list must not release the argument again.
        EXPECT_EQ(destroyedOn, std::this_thread::get_id()) << "let go at once";
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndThreadedRecording(&list));
        ASSERT_NE(list, nullptr);
        list->Call(nullptr);
        client.FinishRendering();
        EXPECT_EQ(gRunOrder, (std::vector<int>{4})) << "a replay runs no job";
        list->Release();
        SetGfxDevice(previous);
    }
}

TEST(GfxClientAsyncCommand, TheJobSplitIsTheRealDevices)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    JobFence none;
    for (const int32_t count : {1, 2, 7})
    {
        run.real.SetAsyncJobCount(count);
        EXPECT_EQ(run.client->GetAsyncJobCount(1000, none), count);
    }
    EXPECT_EQ(run.client->GetMinItemsPerAsyncJob(none), run.real.GetMinItemsPerAsyncJob(none));
}

} // namespace GfxClientAsyncCommandTests
