// XR statistics: registration and indices, the frame stamping of queued
// values, auto-reset, a full queue, the service's restart, the interface
// table and the frame lists, and writers on other threads against EndFrame.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Modules/XR/Stats/XRStats.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Drives the statistics service through direct calls and through its plug-in table, then checks
// what reads back. A value goes from SetStatFloat into a queue, stamped with the calling thread's
// frame number, and TryGetStat shows it once EndFrame has closed the frame of that number. A test
// therefore registers a handle, defines a statistic, writes to its index and ends enough frames,
// in that order. The service is shared by the whole process, so the fixture shuts it down around
// each test to make indices and frame numbers start from 0.
int gHandleA = 0, gHandleB = 0;
// The handles act as opaque keys: two non-null addresses that differ from one another, with
// nothing read through them here.
QuarnSubsystemHandle const kA = &gHandleA;
QuarnSubsystemHandle const kB = &gHandleB;

class XRStatsTest : public testing::Test
{
protected:
    // Shutting down before the test as well keeps indices left by other code in the process from
    // shifting the exact numbers expected below.
    void SetUp() override { XRStats::Shutdown(); }
    void TearDown() override { XRStats::Shutdown(); }
    // A failed lookup is reported with the statistic's name and the test goes on, because a fatal
    // ASSERT cannot be used in a function that returns a value.
    static float Read(QuarnSubsystemHandle handle, const char* name)
    {
        float value = -1.0f;
        EXPECT_TRUE(GetXRStats().TryGetStat(handle, name, &value)) << name;
        return value;
    }
};

TEST_F(XRStatsTest, IndicesAreGlobalPerNameAndHandleAndInvalidDefinitionsWarn)
{
    XRStats& stats = GetXRStats();
    ScopedLogCapture log;
    EXPECT_EQ(stats.SetStatFloat(0, 1.0f), 2); // nothing registered yet
    EXPECT_EQ(stats.SetStatFloat(kXRStatInvalidIndex, 1.0f), 2);
    // A definition needs its handle registered first; until then the call logs and hands back the
    // invalid index.
    EXPECT_EQ(stats.RegisterStatDefinition(kA, "gpuLastFrameTime", 0), kXRStatInvalidIndex);
    EXPECT_EQ(log.CountContaining("XRStats::RegisterStatDefinition failed. Subsystem handle was invalid"), 1u);

    EXPECT_EQ(stats.RegisterStatsSubsystem(kA), 0);
    EXPECT_EQ(stats.RegisterStatsSubsystem(kB), 0);
    EXPECT_EQ(stats.RegisterStatDefinition(kA, "gpuLastFrameTime", 0), 0u);
    // Name and handle together form the key: repeating the pair gives index 0 again, while the
    // same name under kB takes the next index, 1.
    EXPECT_EQ(stats.RegisterStatDefinition(kA, "gpuLastFrameTime", 0), 0u);
    EXPECT_EQ(stats.RegisterStatDefinition(kB, "gpuLastFrameTime", 0), 1u);
    // The longest name that fits: 127 characters and the terminator make 128 bytes.
    EXPECT_EQ(stats.RegisterStatDefinition(kA, std::string(127, 'x').c_str(), 0), 2u);
    // 128 bytes without a terminator among them, and null.
    const std::string tooLong(128, 'y');
    EXPECT_EQ(stats.RegisterStatDefinition(kA, tooLong.c_str(), 0), kXRStatInvalidIndex);
    EXPECT_EQ(stats.RegisterStatDefinition(kA, nullptr, 0), kXRStatInvalidIndex);
    EXPECT_EQ(log.CountContaining("XRStats::RegisterStatDefinition Failed. The name was invalid."), 2u);
    // Index 2 is the highest given out so far, since the two refused names used up none; the next
    // new definition gets 3.
    EXPECT_EQ(stats.SetStatFloat(2, 1.0f), 0);
    EXPECT_EQ(stats.SetStatFloat(3, 1.0f), 2); // above the highest index

    float value = 0;
    EXPECT_FALSE(stats.TryGetStat(kA, "gpuLastFrameTime", &value)); // no frame has ended
    EXPECT_FALSE(stats.TryGetStat(kA, "droppedFrameCount", &value));
    // The address of a local stands in for a handle that was never registered.
    EXPECT_EQ(stats.UnregisterStatsSubsystem(&value), 2);
    // One of two handles leaves, so the service and its index counter live on for kB. From here
    // the service is fetched anew for each call, because the reference taken at the top belongs to
    // the one that ends with the last handle.
    EXPECT_EQ(stats.UnregisterStatsSubsystem(kA), 0);
    EXPECT_EQ(GetXRStats().RegisterStatDefinition(kB, "droppedFrameCount", 0), 3u); // still the same service
    EXPECT_EQ(GetXRStats().UnregisterStatsSubsystem(kB), 0);
    // The last handle gone: a new service counts from 0 again.
    EXPECT_EQ(GetXRStats().RegisterStatsSubsystem(kA), 0);
    EXPECT_EQ(GetXRStats().RegisterStatDefinition(kA, "framePresentCount", 0), 0u);
}

TEST_F(XRStatsTest, ValuesReadAfterTheirFrameEndsAndAutoResetStatisticsFallBackToZero)
{
    XRStats& stats = GetXRStats();
    stats.RegisterStatsSubsystem(kA);
    const uint32_t gpu = stats.RegisterStatDefinition(kA, "gpuLastFrameTime", 0);
    const uint32_t dropped = stats.RegisterStatDefinition(kA, "droppedFrameCount", kXRStatAutoReset);
    const uint32_t presented = stats.RegisterStatDefinition(kA, "framePresentCount", 0);

    // Frame by frame: the first EndFrame closes frame 0 and takes 11 and 2, the second closes
    // frame 1 and takes 7, and the third closes frame 2, for which nothing was stamped.
    EXPECT_EQ(stats.SetStatFloat(gpu, 11.0f), 0); // frame 0
    EXPECT_EQ(stats.SetStatFloat(dropped, 2.0f), 0);
    XRStats::IncrementThreadFrame();
    EXPECT_EQ(stats.SetStatFloat(presented, 7.0f), 0); // stamped frame 1
    stats.EndFrame();
    EXPECT_EQ(Read(kA, "gpuLastFrameTime"), 11.0f);
    EXPECT_EQ(Read(kA, "droppedFrameCount"), 2.0f);
    EXPECT_EQ(Read(kA, "framePresentCount"), 0.0f); // one frame later

    stats.EndFrame();
    EXPECT_EQ(Read(kA, "framePresentCount"), 7.0f);
    EXPECT_EQ(Read(kA, "droppedFrameCount"), 0.0f); // no value in frame 1
    // Without the auto-reset flag a statistic keeps its last value through a frame that brought
    // none.
    EXPECT_EQ(Read(kA, "gpuLastFrameTime"), 11.0f);

    // The thread is still at frame 1 while frame 2 closes: the value is stale.
    EXPECT_EQ(stats.SetStatFloat(gpu, 99.0f), 0);
    stats.EndFrame();
    EXPECT_EQ(Read(kA, "gpuLastFrameTime"), 11.0f);
    EXPECT_EQ(stats.GetFrameCount(), 3u);
}

TEST_F(XRStatsTest, AFullQueueWarnsAndLosesTheValue)
{
    XRStats& stats = GetXRStats();
    stats.RegisterStatsSubsystem(kA);
    const uint32_t index = stats.RegisterStatDefinition(kA, "gpuLastFrameTime", 0);
    ScopedLogCapture log;
    int32_t result = 0;
    int pushed = 0;
    // The second condition stops the loop if the queue never refuses: pushed would then end one
    // above the capacity with result still 0, and both checks below would fail.
    while ((result = stats.SetStatFloat(index, static_cast<float>(pushed))) == 0 && pushed <= int(XRStatsQueue::kCapacity))
        ++pushed;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pushed, int(XRStatsQueue::kCapacity)) << "every slot of the ring holds a value";
    EXPECT_EQ(log.CountContaining("XRStats::SetStatFloat failed. Stats queue full! Stats for this frame will be lost."), 1u);
    stats.EndFrame();
    // All the values carry frame 0, so one EndFrame takes them in order and the last, equal to
    // pushed - 1, stays.
    EXPECT_EQ(Read(kA, "gpuLastFrameTime"), static_cast<float>(pushed - 1)); // the last one that fitted
    EXPECT_EQ(stats.SetStatFloat(index, 1.0f), 0); // drained: room again
}

TEST_F(XRStatsTest, TheTableAndTheFrameListsDriveTheService)
{
    const IQuarnXRStats* table = GetXRStatsInterface();
    RegisterXRStatsInterface();
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    // The registry must hand out the very same table, so the pointers are compared and not the
    // entries.
    EXPECT_EQ(registry->FindInterface(&kXRStatsGUID), table);

    EXPECT_EQ(table->RegisterStatsSubsystem(kA), 0);
    const uint32_t gpu = table->RegisterStatDefinition(kA, "gpuLastFrameTime", 0);
    EXPECT_EQ(gpu, 0u);
    // The main thread's frame moves with list 0, the render thread's with list 4
    // (on this thread when no graphics device exists), EndFrame runs on list 5.
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdate.Invoke();
    EXPECT_EQ(XRStats::GetThreadFrame(), 1);
    lists.frameStarted.Invoke();
    EXPECT_EQ(XRStats::GetThreadFrame(), 2);
    table->IncrementStatFrame();
    EXPECT_EQ(XRStats::GetThreadFrame(), 3);
    EXPECT_EQ(table->SetStatFloat(gpu, 4.0f), 0);
    // The value was stamped frame 3, so it takes four EndFrame calls, closing frames 0, 1, 2 and
    // 3, before it can be read.
    for (int frame = 0; frame < 4; ++frame)
        lists.frameComplete.Invoke();
    EXPECT_EQ(Read(kA, "gpuLastFrameTime"), 4.0f);
    EXPECT_EQ(table->UnregisterStatsSubsystem(kB), 2);
    EXPECT_EQ(table->UnregisterStatsSubsystem(kA), 0);
    EXPECT_EQ(XRStats::GetThreadFrame(), 0); // the shutdown resets the frame numbers
}

TEST_F(XRStatsTest, WritersOnFourThreadsAgainstEndFrameLoseNothingTheQueueTook)
{
    XRStats& stats = GetXRStats();
    stats.RegisterStatsSubsystem(kA);
    const std::string names[4] = {"w0", "w1", "w2", "w3"};
    uint32_t indices[4];
    for (int i = 0; i < 4; ++i)
        indices[i] = stats.RegisterStatDefinition(kA, names[i].c_str(), 0);
    // Every writer stamps frame 0 and the main thread closes frame 0 only at
    // the end, so each writer's last accepted value is what reads back.
    std::atomic<int> lastAccepted[4] = {-1, -1, -1, -1};
    // Holds the writers back until all four exist, so that their pushes really overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            while (!go.load())
                std::this_thread::yield();
            // A refused write leaves lastAccepted alone, so it names the last value that entered
            // the queue and not the last one tried.
            for (int i = 0; i < 200; ++i)
                if (GetXRStats().SetStatFloat(indices[w], static_cast<float>(i)) == 0)
                    lastAccepted[w].store(i);
        });
    go.store(true);
    // Joining before EndFrame guarantees that no push is still under way when frame 0 is drained.
    for (std::thread& writer : writers)
        writer.join();
    stats.EndFrame();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(Read(kA, names[w].c_str()), static_cast<float>(lastAccepted[w].load())) << w;
}

TEST_F(XRStatsTest, EndFrameDrainsWhileOtherThreadsPush)
{
    XRStats& stats = GetXRStats();
    stats.RegisterStatsSubsystem(kA);
    const uint32_t index = stats.RegisterStatDefinition(kA, "gpuLastFrameTime", kXRStatAutoReset);
    std::atomic<int> running{4};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&] {
            for (int frame = 0; frame < 5; ++frame)
            {
                // The result is ignored on purpose: a full queue is allowed here, as the test is
                // about pushing and draining at the same time.
                for (int i = 0; i < 20; ++i)
                    GetXRStats().SetStatFloat(index, 1.0f);
                XRStats::IncrementThreadFrame();
            }
            running.fetch_sub(1);
        });
    int frames = 0;
    // Runs on until the writers are done, and for at least five frames, so that each of their
    // stamps 0 to 4 is closed at least once.
    while (running.load() > 0 || frames < 5)
    {
        stats.EndFrame();
        ++frames;
    }
    for (std::thread& writer : writers)
        writer.join();
    float value = -1;
    EXPECT_TRUE(stats.TryGetStat(kA, "gpuLastFrameTime", &value));
    // Which frame closed last depends on timing: 1 if it had a value, 0 if auto-reset cleared it.
    // Anything else would be a damaged value.
    EXPECT_TRUE(value == 0.0f || value == 1.0f);
}
} // namespace
