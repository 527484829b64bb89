// Script-defined jobs: recovery slots, the abort hook of compiled code, the
// script-method path through a fake invoker, and the reflection registry.
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ManagedJobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Stands in for the runtime behind ExecuteJobWithRecovery: it counts calls and keeps the target,
// method and arguments of the last one, so a test can inspect them after the executor has
// returned. The fields are plain, unsynchronised members, so a test that runs a job on another
// thread must join it before reading them.
class FakeInvoker : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t, ScriptingExceptionPtr* exception) override
    {
        ++invokes;
        target = invocation.GetTarget();
        method = invocation.GetMethod();
        arguments = invocation.Arguments();
        // The slot value has to be sampled inside the call, because the executor has cleared it to
        // 0 again by the time it returns.
        slotValueDuringCall = GetCurrentJobRecoverySlotValue();
        // The value is just a non-null marker: LogException ignores its parameter, so the fake
        // never dereferences it.
        if (throwOnInvoke)
            *exception = reinterpret_cast<ScriptingExceptionPtr>(0x1234);
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr) override { ++loggedExceptions; }
    void AttachThread(int32_t value) override { attachedWith = value; ++attaches; }
    int64_t NewGCHandle(ScriptingObjectPtr, bool) override { return -1; }
    void FreeGCHandle(int64_t handle) override { freedHandles.push_back(handle); }
    // Multiplying by 16 gives every handle a predictable fake address: handle 3 resolves to 48,
    // which the script-method test compares with the recorded target.
    ScriptingObjectPtr GetGCHandleTarget(int64_t handle) override { return reinterpret_cast<ScriptingObjectPtr>(handle * 16); }

    int invokes = 0;
    int loggedExceptions = 0;
    int attaches = 0;
    int32_t attachedWith = 0;
    bool throwOnInvoke = false;
    uint32_t slotValueDuringCall = 0;
    ScriptingObjectPtr target = nullptr;
    ScriptingMethodPtr method = nullptr;
    ScriptingArguments arguments;
    std::vector<int64_t> freedHandles;
};

class ManagedJobsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetScriptingInvoker(&m_Invoker); }
    // The invoker and the compiled-code switch are set through free functions and outlive the
    // fixture, so both are put back here; otherwise a test that turned compiled code off would
    // change the path later tests take.
    void TearDown() override
    {
        ResetScriptingInvoker();
        SetCompiledJobCodeEnabled(true);
        for (JobReflectionData* data : m_Owned)
        {
            // The destructor is run by hand and the memory then goes back under its own label, so
            // the order matters: the object must be destroyed while its storage still exists.
            data->~JobReflectionData();
            FreeMemory(data, kMemNativeArray);
        }
    }

    // Passing own as false keeps the data out of m_Owned, so TearDown does not destroy it. The
    // registry test does this for data it hands to RegisterJobReflectionData.
    JobReflectionData* MakeReflection(uint32_t safety = 0, uint32_t indirections = 0, bool own = true)
    {
        JobReflectionData* const data = CreateJobReflectionData(safety, indirections);
        if (own)
            m_Owned.push_back(data);
        return data;
    }

    FakeInvoker m_Invoker;
    std::vector<JobReflectionData*> m_Owned;
};

struct EntryObservation
{
    uint32_t slotValue = 0;
    int tempMemDepth = 0;
    void* data0 = nullptr;
    void* argumentA = nullptr;
    int32_t index = 0;
    bool reachedAfterAbort = false;
};
// Entries are stored as untyped function pointers and cannot capture a test's locals, so what they
// see travels through this global. It has no lock, which limits it to tests that run one job at a
// time, and a test must reset it before use.
EntryObservation gEntry;

// The single-item entry shape: one data pointer, then the two caller arguments, a further pointer
// and the index. Entries are cast to void pointers when installed, so the compiler cannot catch a
// parameter list that differs from what the executor calls.
void ThrowingEntry(void* data0, void* argumentA, void*, void*, int32_t index)
{
    gEntry.slotValue = GetCurrentJobRecoverySlotValue();
    gEntry.tempMemDepth = ManagedTempMemScope::GetDepth();
    gEntry.data0 = data0;
    gEntry.argumentA = argumentA;
    gEntry.index = index;
    // Control leaves the entry inside this call and resumes in the executor. Whatever the test
    // wants to observe must therefore be recorded above it, and the assignment below stays
    // unexecuted.
    TarnelAbortHook("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    gEntry.reachedAfterAbort = true;
}

// The same abort without recording anything, for several threads at once.
void AbortingEntry(void*, void*, void*, void*, int32_t)
{
    TarnelAbortHook("IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

// With two items the entry takes a second data pointer ahead of the other arguments, so the
// executor has to pick the call shape by item count.
void TwoItemEntry(void* data0, void* data1, void*, void*, void*, int32_t)
{
    int32_t* const a = static_cast<int32_t*>(data0);
    int32_t* const b = static_cast<int32_t*>(data1);
    // Index 5 is byte offset 20, the result field of the test's Data struct, and a[0] is its value
    // field. With 5 in the first item and 7 in the second, the sum stored is 12.
    a[5] = a[0] + b[0];
}
}

TEST_F(ManagedJobsTest, AbortHookLogsAndReturnsToTheExecutor)
{
    ScopedLogCapture capture;
    gEntry = EntryObservation();
    JobReflectionData* const reflection = MakeReflection();
    // The entry index must equal the third argument of ExecuteJobWithRecovery below, which selects
    // the entry to run.
    reflection->compiledEntries[1] = reinterpret_cast<void*>(&ThrowingEntry);
    int32_t data[4] = {0, 0, 0, 0};
    const ManagedJobItem item{data, reflection};
    int argumentA = 0;
    ExecuteJobWithRecovery(&item, 1, 1, &argumentA, nullptr);

    EXPECT_FALSE(gEntry.reachedAfterAbort);
    EXPECT_EQ(gEntry.slotValue & kJobSlotCompiledCode, kJobSlotCompiledCode);
    // The entry runs inside one temporary-memory scope. The depth of 0 checked after the call
    // shows that an abort leaves that scope too, although the entry never returned normally.
    EXPECT_EQ(gEntry.tempMemDepth, 1);
    EXPECT_EQ(gEntry.data0, data);
    EXPECT_EQ(gEntry.argumentA, &argumentA);
    // This call supplies no index, and the entry receives -1 in its place.
    EXPECT_EQ(gEntry.index, -1);
    EXPECT_EQ(GetCurrentJobRecoverySlotValue(), 0u);
    EXPECT_EQ(ManagedTempMemScope::GetDepth(), 0);
    EXPECT_EQ(CountFreeJobRecoverySlots(), kJobRecoverySlotCount);
    ASSERT_EQ(capture.Count(), 1u);
    const CapturedLogEntry entry = capture.Entry(0);
    EXPECT_EQ(entry.message,
              "IndexOutOfRangeException: Index was outside the bounds of the array.\nThis Exception was thrown from a job "
              "compiled with Tarnel, which has limited exception support. Turn off tarnel (Jobs -> Enable Tarnel Compiler) "
              "to inspect full exceptions & stacktraces.");
    // The abort is logged without a source position: an empty file name and line -1.
    EXPECT_EQ(entry.file, "");
    EXPECT_EQ(entry.line, -1);
    EXPECT_NE(entry.mode & kLogModeException, 0);
}

TEST_F(ManagedJobsTest, AbortOnManyThreadsFreesEverySlot)
{
    ScopedLogCapture capture;
    JobReflectionData* const reflection = MakeReflection();
    reflection->compiledEntries[0] = reinterpret_cast<void*>(&AbortingEntry);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The reflection data is shared by the four threads, while each thread has its own data
        // and item. That is why the entry used here writes nothing.
        threads.emplace_back([reflection] {
            int32_t data[4] = {};
            const ManagedJobItem item{data, reflection};
            for (int i = 0; i < 200; ++i)
                ExecuteJobWithRecovery(&item, 1, 0, nullptr, nullptr);
        });
    }
    // The free-slot count is meaningful only once no job is running, so the threads are joined
    // before it is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CountFreeJobRecoverySlots(), kJobRecoverySlotCount);
    // Four threads times 200 runs makes 800 aborts, with one log entry for each.
    EXPECT_EQ(capture.Count(), 800u);
}

TEST_F(ManagedJobsTest, SafetySlotsAndIndirectionsArePreparedBeforeTheEntry)
{
    JobReflectionData* const first = MakeReflection(1, 1);
    // These byte offsets must match the Data struct below: the slot field lies at 4 and the
    // indirect field at 8.
    first->safetySlotOffsets[0] = 4;
    first->indirectionOffsets[0] = 8;
    first->compiledEntries[0] = reinterpret_cast<void*>(&TwoItemEntry);
    JobReflectionData* const second = MakeReflection();
    // The layout is part of the test. The 12 copied bytes land on offsets 8 to 19, covering
    // indirect and tail, and stop just before result at offset 20, which the entry writes.
    struct alignas(8) Data
    {
        int32_t value;
        int32_t slot;
        uint64_t indirect;
        int32_t tail;
        int32_t result;
    };
    const unsigned char twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Data a{5, 0, reinterpret_cast<uint64_t>(twelve) | 1, 0, 0};
    int32_t b[4] = {7, 0, 0, 0};
    // Only the first item's reflection has a compiled entry, so the pair runs through the entry of
    // item 0.
    const ManagedJobItem items[2] = {{&a, first}, {b, second}};
    ExecuteJobWithRecovery(items, 2, 0, nullptr, nullptr);
    // The field starts at 0, so a value from 1 up to the slot count shows that the executor wrote
    // a one-based slot number into it.
    EXPECT_GE(a.slot, 1);
    EXPECT_LE(a.slot, kJobRecoverySlotCount);
    EXPECT_EQ(memcmp(&a.indirect, twelve, 12), 0) << "12 bytes copied over the tagged pointer";
    EXPECT_EQ(a.result, 12) << "the two-item entry saw both data items";
}

TEST_F(ManagedJobsTest, ScriptMethodPathGoesThroughTheInvoker)
{
    JobReflectionData* const reflection = MakeReflection();
    // Kind 0 makes the target come from the GC handle, so the fake is asked to resolve handle 3.
    reflection->methods[2].kind = 0;
    reflection->methods[2].handle.m_Handle = 3;
    reflection->scriptMethods[2] = reinterpret_cast<ScriptingMethodPtr>(0x40);
    reflection->threadAttachValue = 9;
    // A compiled entry is installed on purpose. With compiled code switched off it must be passed
    // over; had it run, the invoke count would stay 0.
    reflection->compiledEntries[2] = reinterpret_cast<void*>(&ThrowingEntry);
    SetCompiledJobCodeEnabled(false);
    m_Invoker.throwOnInvoke = true;
    int32_t data[2] = {};
    const ManagedJobItem item{data, reflection};
    int argumentB = 0;
    // The job runs on a second thread because attaching is expected only off the main thread. The
    // join makes the fake's fields readable from the test.
    std::thread runner([&] { ExecuteJobWithRecovery(&item, 1, 2, nullptr, &argumentB); });
    runner.join();

    EXPECT_EQ(m_Invoker.invokes, 1);
    EXPECT_EQ(m_Invoker.loggedExceptions, 1);
    EXPECT_EQ(m_Invoker.target, reinterpret_cast<ScriptingObjectPtr>(3 * 16));
    EXPECT_EQ(m_Invoker.method, reinterpret_cast<ScriptingMethodPtr>(0x40));
    EXPECT_EQ(m_Invoker.slotValueDuringCall & kJobSlotScriptMethod, kJobSlotScriptMethod);
    EXPECT_EQ(m_Invoker.attaches, 1) << "attached off the main thread";
    // The executor's scope enters on construction (value 0); its Enter with
    // the reflection's value then finds it entered.
    EXPECT_EQ(m_Invoker.attachedWith, 0);
    // The copy the fake kept points at its own value slots.
    const ScriptingArguments& arguments = m_Invoker.arguments;
    // For these value kinds GetArgument returns the address of the stored value, so the pointer
    // has to be read through it.
    const auto pointerAt = [&arguments](int index) { return *static_cast<const intptr_t*>(arguments.GetArgument(index)); };
    // The order is data, argumentA, argumentB, a struct, then the index. The null argumentA shows
    // up as 0, and the index is again -1.
    ASSERT_EQ(arguments.GetCount(), 5);
    EXPECT_EQ(arguments.GetKind(0), ScriptingArguments::kPointer);
    EXPECT_EQ(pointerAt(0), reinterpret_cast<intptr_t>(data));
    EXPECT_EQ(pointerAt(1), 0);
    EXPECT_EQ(pointerAt(2), reinterpret_cast<intptr_t>(&argumentB));
    EXPECT_EQ(arguments.GetKind(3), ScriptingArguments::kStruct);
    EXPECT_EQ(arguments.GetKind(4), ScriptingArguments::kInt);
    EXPECT_EQ(*static_cast<const int32_t*>(arguments.GetArgument(4)), -1);
    EXPECT_EQ(CountFreeJobRecoverySlots(), kJobRecoverySlotCount);

    // The handle still holds 3, so a target of 0x80 rather than 48 shows that the direct-object
    // kind bypasses handle resolution.
    reflection->methods[2].kind = JobMethodEntry::kDirectObject;
    reflection->methods[2].directObject = reinterpret_cast<ScriptingObjectPtr>(0x80);
    ExecuteJobWithRecovery(&item, 1, 2, nullptr, nullptr);
    EXPECT_EQ(m_Invoker.target, reinterpret_cast<ScriptingObjectPtr>(0x80));
    EXPECT_EQ(m_Invoker.attaches, 1) << "the main thread is not attached";
}

TEST_F(ManagedJobsTest, RegistryEmptiesBeforeDomainUnload)
{
    JobReflectionData* const data = MakeReflection(2, 0, false);
    data->methods[0].handle.m_Handle = 11;
    // Entry 1 keeps its default handle. The expected list holds just 11 and 12, so that entry must
    // not reach FreeGCHandle, and the handles are freed in entry order.
    data->methods[2].handle.m_Handle = 12;
    RegisterJobReflectionData(data);
    ASSERT_EQ(GetRegisteredJobReflectionDataCount(), 1u);
    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    EXPECT_EQ(GetRegisteredJobReflectionDataCount(), 0u);
    EXPECT_EQ(m_Invoker.freedHandles, (std::vector<int64_t>{11, 12}));
}
