// Freeing native memory by allocator kind and releasing the batched jobs, as
// scripts call them; and the boot-configuration wrapper.
#include <atomic>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/AudioExtensionInterface.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace
{
// The extern itself: scripts call these directly.
KavexMethod* ExternOf(KavexClass* klass, const char* name)
{
    // The iterator starts as null and is advanced by each call; a null method marks the end of the
    // class's list.
    void* iterator = nullptr;
    // The name alone is not enough: a managed method of the same name lacks the internal-call flag
    // and is passed over.
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
        if (strcmp(KavexMethodGetName(method), name) == 0 && (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
            return method;
    ADD_FAILURE() << "no extern " << name;
    return nullptr;
}

// Stands in for the audio service with an answer fixed at construction. It only notes the pointer
// and frees nothing, so a test may pass the address of a local.
class RecordingAudioExtension : public IAudioExtension
{
public:
    explicit RecordingAudioExtension(bool answer) : m_Answer(answer) {}
    bool FreeKernelMemory(void* memory) override
    {
        m_Freed = memory;
        return m_Answer;
    }
    void* m_Freed = nullptr;

private:
    bool m_Answer;
};

class JobsApiTest : public ExportTest
{
protected:
    void TearDown() override
    {
        // The extensions are locals of the test that registers them, so the pointer must not stay
        // registered for the next test, which may also count on there being no service.
        SetAudioExtensionInterface(nullptr);
        ExportTest::TearDown();
    }
    // Calls the extern with both arguments by address. For the memory this means the address of
    // the pointer variable, since the pointer itself is the value being passed.
    ManagedCallResult Free(void* memory, int32_t allocator)
    {
        KavexClass* unsafe = CoreModuleClass("UnsafeUtility", "Quarn.Collections.LowLevel.Unsafe");
        return CallManaged(ExternOf(unsafe, "Free"), nullptr, {&memory, &allocator});
    }
    static uint64_t BytesUsedUnder(MemLabelId label) { return GetMemoryManager()->GetAllocator(label)->GetUsedBytes(); }
};

TEST_F(JobsApiTest, FreeActsByAllocatorKind)
{
    // Allocator 3 frees a block of kMemTempJobAlloc and 4 one of kMemNativeArray. The other
    // numbers leave the block alone, including 2 and those outside the known kinds, and none of
    // them raises.
    const struct
    {
        int32_t allocator;
        MemLabelId label;
        bool freed;
    } cases[] = {
        {2, kMemTempJobAlloc, false}, {0, kMemNativeArray, false}, {7, kMemNativeArray, false},
        {-1, kMemNativeArray, false}, {3, kMemTempJobAlloc, true},  {4, kMemNativeArray, true},
    };
    for (const auto& c : cases)
    {
        void* memory = AllocateMemory(64, 16, c.label, 0, __FILE__, __LINE__);
        ASSERT_NE(memory, nullptr);
        // Read after the allocation, so a successful free must bring the count below it and an
        // ignored one must leave it equal.
        const uint64_t before = BytesUsedUnder(c.label);
        EXPECT_EQ(Free(memory, c.allocator).exception, "") << c.allocator;
        if (c.freed)
            EXPECT_LT(BytesUsedUnder(c.label), before) << c.allocator;
        else
            EXPECT_EQ(BytesUsedUnder(c.label), before) << c.allocator;
        // A block that the call left alone still belongs to the test. Freeing the others here
        // would free them twice.
        if (!c.freed)
            FreeMemory(memory, c.label);
    }
    // Null is the memory manager's to ignore.
    EXPECT_EQ(Free(nullptr, 4).exception, "");
}

TEST_F(JobsApiTest, AudioKernelMemoryGoesToTheServiceWhichMayRefuse)
{
    int block = 0;
    // No service is registered yet, and that raises the same exception as a refusal does below.
    const ManagedCallResult absent = Free(&block, 5);
    EXPECT_EQ(absent.exception, "InvalidOperationException");
    EXPECT_EQ(absent.message, "Invalid context for freeing audio kernel memory");

    RecordingAudioExtension refusing(false);
    SetAudioExtensionInterface(&refusing);
    const ManagedCallResult refused = Free(&block, 5);
    EXPECT_EQ(refused.exception, "InvalidOperationException");
    EXPECT_EQ(refused.message, "Invalid context for freeing audio kernel memory");
    // The message cannot tell a refusal from a missing service; the recorded pointer shows that
    // the service was really asked.
    EXPECT_EQ(refusing.m_Freed, &block);

    RecordingAudioExtension accepting(true);
    SetAudioExtensionInterface(&accepting);
    EXPECT_EQ(Free(&block, 5).exception, "");
    EXPECT_EQ(accepting.m_Freed, &block);
}

// The job's user data is the counter. It is atomic because the job may run on a worker while the
// test's thread goes on.
void CountJobRun(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

TEST_F(JobsApiTest, ScheduleBatchedJobsHandsTheGlobalBatchToTheWorkers)
{
    JobBatch* batch = GetGlobalJobBatch();
    ASSERT_NE(batch, nullptr);
    std::atomic<int> runs{0};
    JobFence fence;
    batch->ScheduleJob(fence, &CountJobRun, &runs);
    // Makes sure the job is still waiting in the batch; otherwise the check after the call would
    // hold without the call doing anything.
    ASSERT_TRUE(batch->HasPendingGroups());
    EXPECT_EQ(CallManaged(ExternOf(CoreModuleClass("JobHandle", "Quarn.Jobs"), "ScheduleBatchedJobs"), nullptr).exception, "");
    EXPECT_FALSE(batch->HasPendingGroups());
    // An empty batch means the job was handed over, not that it has finished. Waiting on the fence
    // is needed before the count is read, and before the local counter goes away.
    SyncFence(fence);
    EXPECT_EQ(runs.load(), 1);
    // Nothing pending: nothing happens.
    EXPECT_EQ(CallManaged(ExternOf(CoreModuleClass("JobHandle", "Quarn.Jobs"), "ScheduleBatchedJobs"), nullptr).exception, "");
}

TEST_F(JobsApiTest, TheBootConfigurationWrapperRefusesZero)
{
    KavexClass* wrapperClass = CoreModuleClass("BootConfigData");
    KavexMethod* wrap = ManagedMethod(wrapperClass, "WrapBootConfigData", 1);
    // The pointer argument is passed by address, so a null address value is a variable holding
    // null and not a null argument entry.
    void* none = nullptr;
    const ManagedCallResult refused = CallManaged(wrap, nullptr, {&none});
    EXPECT_EQ(refused.exception, "ArgumentException");
    EXPECT_EQ(refused.value, nullptr);

    // The wrapper only has to carry the address, so any non-null one will do for the check.
    int configuration = 0;
    void* native = &configuration;
    const ManagedCallResult wrapped = CallManaged(wrap, nullptr, {&native});
    ASSERT_EQ(wrapped.exception, "");
    ASSERT_NE(wrapped.value, nullptr);
    EXPECT_EQ(KavexObjectGetClass(wrapped.value), wrapperClass);
    // The field is read straight from the object's memory, at its offset from the start of the
    // object.
    const int32_t offset = KavexFieldGetOffset(KavexClassGetFieldFromName(wrapperClass, "m_NativePtr"));
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(wrapped.value) + offset), native);
}
} // namespace
