// The transport's start and stop: its state around start and clean-up, a
// second start keeping the first configuration, the error scripts get before
// start, the pause notice, the packet statistics, the network thread of each
// reactor model, the buses and allocators the start makes, and the script
// delegates (never called without a configuration, called with their
// arguments on another thread, their exceptions logged).
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetworkThread.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "managed/corlib/CorlibTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"
#include "tests/Modules/PYLN/PYLNTestWait.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace PYLNManagerTests
{
// All four script classes below are registered under this one image name.
inline constexpr const char kPYLNTestsImage[] = "PYLNManagerTests.dll";

// The recorders are atomics because the delegates may run on a thread other than the one that
// checks them. Each id starts at -1, which no test passes to a delegate, so -1 means "not called".
std::atomic<int32_t> gEventHost{-1};
std::atomic<int32_t> gEventCalls{0};
std::atomic<int32_t> gReadyHost{-1};
std::atomic<int32_t> gReadyConnection{-1};

// Script object handed to the manager as the network event delegate. It counts its calls as well
// as keeping the host id, so a test can tell one call from two with the same id.
struct EventCallback : KavexObject
{
    void Invoke(int32_t hostId)
    {
        gEventHost = hostId;
        ++gEventCalls;
    }
};

// Keeps the two arguments apart, so a call that swapped host and connection would show: the test
// passes 5 and 6.
struct ReadyCallback : KavexObject
{
    void Invoke(int32_t hostId, int32_t connectionId)
    {
        gReadyHost = hostId;
        gReadyConnection = connectionId;
    }
};

struct ThrowingCallback : KavexObject
{
    void Invoke(int32_t)
    {
        // The text "delegate failed" is what the exception test later searches for in the log, so
        // the two must stay the same.
        KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "delegate failed"));
    }
};

// A script that asks the transport for its packet size.
struct TransportUser : KavexObject
{
    // Goes through Get(), not GetInstance(). Without a transport GetInstance() returns null, while
    // this call has to end in a script exception.
    static int32_t MaxPacketSize() { return PYLNManager::Get().GetLibraryManager().GetMaxPacketSize(); }
};
} // namespace PYLNManagerTests

// The registrations stand outside the namespace, so they name the types in full. Tests then reach
// a class through gKavexClassSlot of its type and find a method by the name registered here.
KX_CLASS(PYLNManagerTests::kPYLNTestsImage, "PYLNTests", "EventCallback", PYLNManagerTests::EventCallback, KavexObject)
    KX_METHOD(Invoke)
KX_END()

KX_CLASS(PYLNManagerTests::kPYLNTestsImage, "PYLNTests", "ReadyCallback", PYLNManagerTests::ReadyCallback, KavexObject)
    KX_METHOD(Invoke)
KX_END()

KX_CLASS(PYLNManagerTests::kPYLNTestsImage, "PYLNTests", "ThrowingCallback", PYLNManagerTests::ThrowingCallback, KavexObject)
    KX_METHOD(Invoke)
KX_END()

KX_CLASS(PYLNManagerTests::kPYLNTestsImage, "PYLNTests", "TransportUser", PYLNManagerTests::TransportUser, KavexObject)
    KX_STATIC(MaxPacketSize)
KX_END()

namespace PYLNManagerTests
{
// The transport is one per process and is reached through static functions, so whatever one test
// leaves running would be seen by the next. Clean-up therefore runs on both sides of each test.
class PYLNManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops a leftover transport before the recorders are reset. In the other order, its
        // callbacks could still write to them after the reset.
        PYLNManager::Cleanup();
        gEventHost = -1;
        gEventCalls = 0;
        gReadyHost = -1;
        gReadyConnection = -1;
    }
    void TearDown() override { PYLNManager::Cleanup(); }

    static KavexObject* New(KavexClass* klass) { return KavexObjectNew(klass); }
    // Needs a started transport: GetInstance() is null otherwise and is dereferenced here
    // unchecked.
    static PYLNNetLibraryManager& Library() { return PYLNManager::GetInstance()->GetLibraryManager(); }
};

TEST_F(PYLNManagerTest, StartsOnceAndStopsOnCleanup)
{
    EXPECT_FALSE(PYLNManager::IsStarted());
    EXPECT_EQ(PYLNManager::GetInstance(), nullptr);
    GlobalConfig first;
    first.m_MaxPacketSize = 1000;
    PYLNManager::InitializeClassWithConfig(&first);
    EXPECT_TRUE(PYLNManager::IsStarted());
    PYLNManager* instance = PYLNManager::GetInstance();
    // The transport object has to sit on a 64-byte boundary, so the low six bits of its address
    // are zero.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(instance) % 64, 0u);
    GlobalConfig second;
    second.m_MaxPacketSize = 3000;
    PYLNManager::InitializeClassWithConfig(&second);
    // A start without configuration must not fall back to defaults either. The default packet size
    // is 2000, so the 1000 read below rules out both later starts.
    PYLNManager::InitializeClass();
    EXPECT_EQ(PYLNManager::GetInstance(), instance) << "a second start keeps the first transport";
    EXPECT_EQ(Library().GetMaxPacketSize(), 1000);
    PYLNManager::Cleanup();
    EXPECT_FALSE(PYLNManager::IsStarted());
    // Clean-up without a transport does nothing, which SetUp and TearDown rely on.
    PYLNManager::Cleanup();
    EXPECT_FALSE(PYLNManager::IsStarted());
}

TEST_F(PYLNManagerTest, ScriptsCallingBeforeStartOrAfterCleanupGetTheNotStartedError)
{
    // The script domain has to exist before methods are looked up or script objects made.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    KavexMethod* method = FindKavexMethod(gKavexClassSlot<TransportUser>, "MaxPacketSize");
    ASSERT_NE(method, nullptr);
    const char kNotStarted[] = "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";
    // The exception comes back inside the result instead of passing through the test, so its type
    // and text can be compared.
    ManagedCallResult before = CallManaged(method, nullptr);
    EXPECT_EQ(before.exception, "NullReferenceException");
    EXPECT_EQ(before.message, kNotStarted);
    PYLNManager::InitializeClass();
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(method, nullptr)), 2000);
    PYLNManager::Cleanup();
    // The same method object fails again, so the error follows the present state and not whether a
    // start ever happened.
    ManagedCallResult after = CallManaged(method, nullptr);
    EXPECT_EQ(after.exception, "NullReferenceException");
    EXPECT_EQ(after.message, kNotStarted);
}

// A network thread the system refuses leaves the transport unstarted, said
// once: scripts get the not-started error, and a later start succeeds.
TEST_F(PYLNManagerTest, AStartWhoseNetworkThreadTheSystemRefusesLeavesTheTransportUnstarted)
{
    ScopedLogCapture log;
    {
        // The refusal lasts only to the end of this block, so the second start below gets its
        // thread.
        ScopedThreadCreationRefusal refusal;
        PYLNManager::InitializeClass();
    }
    EXPECT_FALSE(PYLNManager::IsStarted());
    EXPECT_EQ(PYLNManager::GetInstance(), nullptr);
    // Asserted, not just expected, because the next line reads entry 0. One entry also means the
    // failed start reports the refusal a single time.
    ASSERT_EQ(log.Count(), 1u);
    // The number is built from EAGAIN because its value differs between platforms.
    EXPECT_EQ(log.Entry(0).message, "The network transport cannot start: the system refused a thread (error " + std::to_string(EAGAIN) + ")");
    PYLNManager::InitializeClass();
    EXPECT_TRUE(PYLNManager::IsStarted());
    EXPECT_TRUE(Library().GetNetworkThread()->IsStarted());
}

TEST_F(PYLNManagerTest, PausingLogsThatTheNetworkKeepsWorking)
{
    // The callback list belongs to the process and outlives the transport, so it can be invoked
    // before start and after clean-up.
    CallbackArray<bool>& pauseChanged = GlobalCallbacks::Get().playerPauseChanged;
    {
        ScopedLogCapture log;
        pauseChanged.Invoke(true);
        EXPECT_EQ(log.Count(), 0u) << "nothing before start";
    }
    PYLNManager::InitializeClass();
    // Opened after the start, so that only what the pause handler writes is counted.
    ScopedLogCapture log;
    pauseChanged.Invoke(true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Network layer will still work after application suspends");
    EXPECT_EQ(log.Entry(0).mode, 0x4) << "a plain log message";
    pauseChanged.Invoke(false);
    EXPECT_EQ(log.Count(), 1u) << "resuming logs nothing";
    EXPECT_TRUE(Library().GetNetworkThread()->IsStarted()) << "the network keeps running while paused";
    PYLNManager::Cleanup();
    pauseChanged.Invoke(true);
    // The count stays at the one entry from the first pause. A handler still registered after
    // clean-up would make it two.
    EXPECT_EQ(log.Count(), 1u) << "the handler leaves with the transport";
}

TEST_F(PYLNManagerTest, PacketStatisticsKeepIdsUpTo254)
{
    PYLNManager::InitializeClass();
    PYLNManager& manager = *PYLNManager::GetInstance();
    manager.SetPacketStat(0, 0, 5, 100);
    manager.SetPacketStat(1, 254, 7, 100);
    // These three writes fall outside the table and are dropped: id 255 is one past the last kept
    // id, -1 lies below the first, and a first argument of 2 is beyond 0 and 1.
    manager.SetPacketStat(0, 255, 9, 100);
    manager.SetPacketStat(0, -1, 9, 100);
    manager.SetPacketStat(2, 3, 9, 100);
    EXPECT_EQ(manager.GetPacketStat(0, 0), 5);
    EXPECT_EQ(manager.GetPacketStat(1, 254), 7);
    // Id 0 was written only with first argument 0, so a zero here shows that the two sets are
    // separate.
    EXPECT_EQ(manager.GetPacketStat(1, 0), 0);
    // Id 3 was written only with first argument 2. Reading zero from both sets shows that the
    // write landed in neither.
    EXPECT_EQ(manager.GetPacketStat(0, 3), 0);
    EXPECT_EQ(manager.GetPacketStat(1, 3), 0);
}

TEST_F(PYLNManagerTest, StartMakesTheBusesAllocatorsAndAnIdleNetworkThread)
{
    GlobalConfig config;
    // The two capacities differ so that a mix-up between the received and the sent bus would show.
    config.m_ReactorMaximumReceivedMessages = 64;
    config.m_ReactorMaximumSentMessages = 32;
    PYLNManager::InitializeClassWithConfig(&config);
    PYLNNetLibraryManager& library = Library();
    EXPECT_STREQ(library.GetReceivedMessagesBus().GetName(), "ReceivedMessagesBus");
    EXPECT_EQ(library.GetReceivedMessagesBus().GetCapacity(), 64u);
    EXPECT_STREQ(library.GetSentMessagesBus().GetName(), "SentMessagesBus");
    EXPECT_EQ(library.GetSentMessagesBus().GetCapacity(), 32u);
    EXPECT_STREQ(library.GetSentPacketBus().GetName(), "SentPacketBus");
    // The configuration leaves the maximum packet size at its default of 2000. The same figure
    // goes into the fragment block size below: 2000 * 128 + 176 = 256176 bytes.
    EXPECT_EQ(library.GetSentPacketBus().GetDataSize(), 2000u);
    EXPECT_STREQ(library.GetFragmentAllocator().GetName(), "Received fragmented message allocator");
    EXPECT_EQ(library.GetFragmentAllocator().GetBlockSize(), 2000 * 128 + 176);
    EXPECT_EQ(library.GetFragmentAllocator().GetMaxBlockCount(), 32);
    EXPECT_STREQ(library.GetWorkerEventsAllocator().GetName(), "Worker events allocator");
    EXPECT_EQ(library.GetWorkerEventsAllocator().GetBlockSize(), 32 * 56);
    EXPECT_EQ(library.GetWorkerEventsAllocator().GetMaxBlockCount(), 16);

    PYLNNetworkThread* thread = library.GetNetworkThread();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(PYLNWaitUntil([&] { return thread->GetIdleWaitCount() == 1; })) << "with no hosts the thread sleeps on its semaphore";
    // Gives a thread that polls time to show itself. The idle count must still be 1 afterwards, so
    // the thread is in its first wait and has made no pass or tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(thread->GetIdleWaitCount(), 1u);
    EXPECT_EQ(thread->GetPassCount(), 0u);
    EXPECT_EQ(thread->GetTickCount(), 0u);
}

TEST_F(PYLNManagerTest, ReactorModelTwoStartsNoThread)
{
    GlobalConfig config;
    config.m_ReactorModel = 2;
    PYLNManager::InitializeClassWithConfig(&config);
    EXPECT_TRUE(PYLNManager::IsStarted());
    // The library has no thread object in this model, so code that asks for one must allow for
    // null. Clean-up has to cope with that too.
    EXPECT_EQ(Library().GetNetworkThread(), nullptr);
    PYLNManager::Cleanup();
    EXPECT_FALSE(PYLNManager::IsStarted());
}

TEST_F(PYLNManagerTest, DelegatesAreCalledOnlyThroughAConfiguredStart)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    // The delegates are set before the start in both halves of this test.
    PYLNManager::SetNetworkEventAvailableCallback(New(gKavexClassSlot<EventCallback>));
    PYLNManager::SetConnectionReadyForSendCallback(New(gKavexClassSlot<ReadyCallback>));
    PYLNManager::InitializeClass();
    const GlobalConfig& defaults = Library().GetConfig();
    // The callback of an unconfigured start can still be called directly. It just leaves the
    // recorders as they were.
    defaults.m_NetworkEventAvailableCallback(3);
    defaults.m_ConnectionReadyForSendCallback(3, 4);
    EXPECT_EQ(gEventCalls.load(), 0) << "a start without configuration never calls the delegates";
    EXPECT_EQ(gReadyHost.load(), -1);
    PYLNManager::Cleanup();

    // New delegate objects are set again, so this half does not depend on whether clean-up keeps
    // the earlier ones.
    PYLNManager::SetNetworkEventAvailableCallback(New(gKavexClassSlot<EventCallback>));
    PYLNManager::SetConnectionReadyForSendCallback(New(gKavexClassSlot<ReadyCallback>));
    GlobalConfig config;
    PYLNManager::InitializeClassWithConfig(&config);
    const GlobalConfig& used = Library().GetConfig();
    // A plain std::thread plays the network thread. The test does nothing to prepare it for script
    // calls, so the callbacks must manage that themselves.
    std::thread network([&] {
        used.m_NetworkEventAvailableCallback(3);
        used.m_ConnectionReadyForSendCallback(5, 6);
    });
    network.join();
    EXPECT_EQ(gEventCalls.load(), 1);
    EXPECT_EQ(gEventHost.load(), 3);
    EXPECT_EQ(gReadyHost.load(), 5);
    EXPECT_EQ(gReadyConnection.load(), 6);
}

TEST_F(PYLNManagerTest, ADelegatesExceptionIsLoggedAndGoesNoFurther)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    PYLNManager::SetNetworkEventAvailableCallback(New(gKavexClassSlot<ThrowingCallback>));
    GlobalConfig config;
    PYLNManager::InitializeClassWithConfig(&config);
    ScopedLogCapture log;
    // A plain bool is enough, because it is read only after the join.
    bool returned = false;
    std::thread network([&] {
        Library().GetConfig().m_NetworkEventAvailableCallback(1);
        // Reached only if the callback returns normally. An exception leaving the thread function
        // would end the whole process through std::terminate.
        returned = true;
    });
    network.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(log.CountContaining("delegate failed"), 1u);
}
} // namespace PYLNManagerTests
