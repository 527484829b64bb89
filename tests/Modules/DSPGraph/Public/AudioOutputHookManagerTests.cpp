// The output hook manager's commands, the report and release of what a job
// leaks, the module's flush on its engine events and its shutdown, and the
// graph registry's report of graphs left alive.
#include <gtest/gtest.h>
#include <string>
#include "Modules/DSPGraph/Public/AudioOutputHookManager.h"
#include "Modules/DSPGraph/Public/DSPGraphFactory.h"
#include "Modules/DSPGraph/Public/DSPGraphModule.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/LogCapture.h"

namespace AudioOutputHookManagerTests
{
// The tests drive the output hook manager from queue to clean-up: a command is queued,
// ExecuteCommands carries it out, and disposal or a flush ends the job. Jobs are plain function
// tables whose callbacks count their calls in the two counters here, and the leaking job leaves
// one allocation behind for the manager to find. Captured log entries show what was reported, and
// an allocation watch shows that nothing remains. The module test repeats this through the
// engine's events and a shutdown, then starts the module again.
int gInitialized = 0;
int gDisposed = 0;
// The job keeps one block in its data and frees it at dispose; a second block it forgets.
void InitializeLeakingJob(void* data)
{
    ++gInitialized;
    *static_cast<void**>(data) = AudioOutputHookManager::AllocateForRunningJob(64);
    AudioOutputHookManager::AllocateForRunningJob(32);
}

// Frees the block whose address the job stored in its data. The forgotten one is left for the
// manager to report and release.
void DisposeTidyingJob(void* data)
{
    ++gDisposed;
    AudioOutputHookManager::FreeForRunningJob(*static_cast<void**>(data));
}

const AudioOutputJobFunctions kLeakingJob = {&InitializeLeakingJob, &DisposeTidyingJob};
// Has no callbacks, so its job passes through the manager without allocating and without touching
// the counters.
const AudioOutputJobFunctions kQuietJob = {nullptr, nullptr};

// Room for the one pointer the leaking job stores. Once a job has been added, the manager frees
// this block; if the add is refused, it stays with the test.
void* NewJobData()
{
    return AllocateMemory(16, 16, kMemAudio, 0, __FILE__, __LINE__);
}

class AudioOutputHookManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are shared by all tests in the program, so each test starts them from zero.
        gInitialized = 0;
        gDisposed = 0;
    }
    AudioOutputAddJobCommand AddCommand()
    {
        AudioOutputAddJobCommand command;
        command.job = m_Manager.AcquireHandle();
        command.data = NewJobData();
        command.functions = &kLeakingJob;
        return command;
    }
    AudioOutputHookManager m_Manager;
};

TEST_F(AudioOutputHookManagerTest, CommandsAddRemoveAndRemoveAllInQueueOrder)
{
    ScopedLogCapture capture;
    AudioOutputAddJobCommand first = AddCommand();
    AudioOutputAddJobCommand second = AddCommand();
    m_Manager.QueueCommand(kAudioOutputAddJob, &first);
    m_Manager.QueueCommand(kAudioOutputAddJob, &second);
    m_Manager.ExecuteCommands();
    EXPECT_EQ(m_Manager.GetJobCount(), 2u);
    EXPECT_EQ(gInitialized, 2);
    // Slots are given out in queue order, so the first command gets slot 0.
    EXPECT_EQ(first.job.handle->slotIndex, 0);
    EXPECT_EQ(second.job.handle->slotIndex, 1);

    // Removal sets the handle's slot to -1 and changes its version. The reference still holds the
    // old version, so it no longer matches and cannot reach a later job through the same handle.
    m_Manager.QueueCommand(kAudioOutputRemoveJob, &first.job);
    m_Manager.ExecuteCommands();
    EXPECT_EQ(m_Manager.GetJobCount(), 1u);
    EXPECT_EQ(first.job.handle->slotIndex, -1);
    EXPECT_NE(first.job.handle->version, first.job.version);
    // Removing a single job must not raise the signal that belongs to the remove-all command.
    EXPECT_FALSE(m_Manager.TryTakeRemoveAllDone());

    m_Manager.QueueCommand(kAudioOutputRemoveAllJobs, nullptr);
    m_Manager.ExecuteCommands();
    EXPECT_EQ(m_Manager.GetJobCount(), 0u);
    EXPECT_TRUE(m_Manager.TryTakeRemoveAllDone());
    m_Manager.DisposeFinishedJobs();
    // Both jobs are disposed by now: the one removed alone and the one removed with all the rest.
    EXPECT_EQ(gDisposed, 2);
}

TEST_F(AudioOutputHookManagerTest, InvalidHandlesAndUnknownKindsAreReported)
{
    ScopedLogCapture capture;
    AudioOutputAddJobCommand stale = AddCommand();
    // The handle moves on while the reference keeps the earlier version, which makes the add
    // command stale.
    ++stale.job.handle->version;
    // A current handle that was never added to the manager, so there is no job to remove.
    AudioOutputJobReference unknown = m_Manager.AcquireHandle();
    m_Manager.QueueCommand(kAudioOutputAddJob, &stale);
    m_Manager.QueueCommand(kAudioOutputRemoveJob, &unknown);
    m_Manager.QueueCommand(7, nullptr);
    m_Manager.ExecuteCommands();
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid handle passed to AudioOutputHookManager::AddJobInternal");
    EXPECT_EQ(capture.Entry(1).message, "Invalid handle passed to AudioOutputHookManager::RemoveJobInternal");
    EXPECT_EQ(capture.Entry(2).message, "Unknown job command 7");
    EXPECT_EQ(m_Manager.GetJobCount(), 0u);
    // The refused add did not take over the data, so the test frees it.
    FreeMemory(stale.data, kMemAudio);
}

TEST_F(AudioOutputHookManagerTest, AFlushDisposesOfEveryJobAndFreesWhatItLeaked)
{
    // The job table is the manager's own; it stays.
    AudioOutputAddJobCommand tableMaker = AddCommand();
    tableMaker.functions = &kQuietJob;
    m_Manager.QueueCommand(kAudioOutputAddJob, &tableMaker);
    m_Manager.Flush();
    // Starts after the first job has made the table, so the table's own block is outside the
    // count.
    LabelAllocationWatch watch(kMemAudio);
    {
        ScopedLogCapture capture;
        AudioOutputAddJobCommand command = AddCommand();
        m_Manager.QueueCommand(kAudioOutputAddJob, &command);
        m_Manager.ExecuteCommands();
        m_Manager.Flush();
        EXPECT_EQ(gDisposed, 1);
        EXPECT_EQ(m_Manager.GetJobCount(), 0u);
        ASSERT_EQ(capture.Count(), 1u);
        // One and not two: the job's dispose freed its 64-byte block, which leaves the 32-byte
        // one.
        EXPECT_EQ(capture.Entry(0).message, "1 leaked output job allocations");
    }
    // Zero means the flush released the leaked block and the job's data as well.
    EXPECT_EQ(watch.Blocks(), 0);
}

TEST(DSPGraphModule, FlushesOnItsThreeEventsAndShutdownFreesEverything)
{
    gInitialized = 0;
    gDisposed = 0;
    // Started with the engine's static initialisers.
    ASSERT_NE(GetAudioOutputHookManager(), nullptr);
    // The engine already started the module, so it is shut down first to begin the count from
    // nothing.
    DSPGraphModuleShutdown();
    ASSERT_EQ(GetAudioOutputHookManager(), nullptr);
    // Other modules this program started free their own blocks of the shared
    // allocator on clean-up: let them go first, so the count sees only this module's.
    GlobalCallbacks::Get().playerCleanup.Invoke();
    LabelAllocationWatch watch(kMemAudio);
    DSPGraphModuleStartup();
    AudioOutputHookManager* manager = GetAudioOutputHookManager();
    ASSERT_NE(manager, nullptr);
    // A second start must keep the existing manager instead of replacing it.
    DSPGraphModuleStartup();
    EXPECT_EQ(GetAudioOutputHookManager(), manager) << "made once";
    CallbackArray<>* events[] = {&GlobalCallbacks::Get().beforeDomainUnload, &GlobalCallbacks::Get().exitPlayMode, &GlobalCallbacks::Get().playerCleanup};
    for (CallbackArray<>* event : events)
    {
        ScopedLogCapture capture;
        AudioOutputAddJobCommand command{manager->AcquireHandle(), NewJobData(), &kLeakingJob};
        manager->QueueCommand(kAudioOutputAddJob, &command);
        manager->ExecuteCommands();
        // Taken before each event, so every event has to dispose exactly the one job added for it.
        const int disposed = gDisposed;
        event->Invoke();
        EXPECT_EQ(gDisposed, disposed + 1);
        EXPECT_EQ(manager->GetJobCount(), 0u);
    }
    {
        ScopedLogCapture capture;
        AudioOutputAddJobCommand command{manager->AcquireHandle(), NewJobData(), &kLeakingJob};
        manager->QueueCommand(kAudioOutputAddJob, &command);
        manager->ExecuteCommands();
        // Left alive on purpose, so that the shutdown has a graph to report.
        GetDSPGraphFactory().CreateGraph();
        DSPGraphModuleShutdown();
        EXPECT_EQ(GetAudioOutputHookManager(), nullptr);
        EXPECT_FALSE(DSPGraphFactoryExists());
        // One job for each of the three events and one for the shutdown.
        EXPECT_EQ(gDisposed, 4);
        ASSERT_EQ(capture.Count(), 2u);
        // The order of the entries is part of the check: the remaining graph is reported before
        // the manager's leaked allocation.
        EXPECT_EQ(capture.Entry(0).message, "One or more DSPGraph's still exists on shutdown, destroy all graphs before program shutdown");
        EXPECT_EQ(capture.Entry(1).message, "1 leaked output job allocations");
    }
    EXPECT_FALSE(GlobalCallbacks::Get().playerCleanup.IsRegistered(nullptr));
    EXPECT_EQ(watch.Blocks(), 0);
    // Puts the module back as the engine had started it, for tests that run later in the same
    // program.
    DSPGraphModuleStartup();
}

TEST(DSPGraphFactory, ShutdownIsQuietWithoutGraphs)
{
    ScopedLogCapture capture;
    DSPGraphFactory factory;
    // A graph that is destroyed before the shutdown leaves the registry with nothing to report.
    factory.DestroyGraph(factory.CreateGraph());
    factory.Shutdown();
    EXPECT_EQ(capture.Count(), 0u);
}
} // namespace AudioOutputHookManagerTests
