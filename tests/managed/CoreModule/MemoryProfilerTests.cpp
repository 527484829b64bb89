// The memory profiler's metadata block and snapshot hand-off, and the
// assertion checks: the exact bytes of the block, one call per finished
// snapshot, and a failed check that throws silently or logs an assertion.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace MemoryProfilerTests
{
inline constexpr char kProfilerTestsImage[] = "MemoryProfilerTests.dll";

// The handler receives the managed object itself through this type, so the fields must keep the
// managed class's order; otherwise FillMetadata would write content into another field.
struct ProfilerMetadata : KavexObject
{
    KavexString* content;
    KavexString* platform;
    KavexObject* screenshot;
};

// Global because the handlers are static methods with no object to record into. SetUp zeroes it,
// so each test counts only its own calls.
int32_t gFinishedCalls = 0;
bool gFinishedResult = false;

// What a script stores in the profiler's handlers.
struct ProfilerListener : KavexObject
{
    // Sets content alone; platform and screenshot stay as the profiler passed them, so the block
    // also shows how unset fields are written.
    static void FillMetadata(ProfilerMetadata* metadata) { metadata->content = KavexStringNew("ab"); }
    static void IgnoreMetadata(ProfilerMetadata*) {}
    static void Finished(KavexString*, bool result)
    {
        ++gFinishedCalls;
        gFinishedResult = result;
    }
};
} // namespace MemoryProfilerTests

KX_CLASS(MemoryProfilerTests::kProfilerTestsImage, "MemoryProfilerTests", "ProfilerListener", MemoryProfilerTests::ProfilerListener,
         KavexObject)
    kx.StaticMethod<&Self::FillMetadata>("FillMetadata");
    kx.StaticMethod<&Self::IgnoreMetadata>("IgnoreMetadata");
    kx.StaticMethod<&Self::Finished>("Finished");
KX_END()

namespace MemoryProfilerTests
{
// The handlers and throwOnFailure are static fields of managed classes and outlive a test. The
// tests change them in place through their addresses.
class MemoryProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        KavexImage* core = KavexFindImage("QuarnEngine.CoreModule.dll");
        m_Profiler = KavexClassFromName(core, "QuarnEngine.Profiling.Memory.Experimental", "MemoryProfiler");
        m_Checks = KavexClassFromName(core, "QuarnEngine.Assertions", "AssertionChecks");
        ASSERT_NE(m_Profiler, nullptr);
        ASSERT_NE(m_Checks, nullptr);
        gFinishedCalls = 0;
    }
    // Puts the static fields back to no handlers and to throwing. The next test depends on it: one
    // expects an empty block without a handler, another asserts that throwing is the starting
    // state.
    void TearDown() override
    {
        *Handler("metadataRequestHandler") = nullptr;
        *Handler("snapshotFinishedHandler") = nullptr;
        *static_cast<bool*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(m_Checks, "throwOnFailure"))) = true;
    }
    // Returns the address of the field and not its value, so the same call serves to install, read
    // and clear a handler.
    KavexObject** Handler(const char* field)
    {
        return static_cast<KavexObject**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(m_Profiler, field)));
    }
    // Finds the listener's method by name and stores a delegate to it. The delegate gets a null
    // target because the listener's methods are static.
    void SetHandler(const char* field, const char* delegateClass, const char* method)
    {
        KavexClass* klass =
            KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine.Profiling.Memory.Experimental", delegateClass);
        ASSERT_NE(klass, nullptr);
        KavexMethod* target = nullptr;
        void* iterator = nullptr;
        while (KavexMethod* candidate = KavexClassGetMethods(gKavexClassSlot<ProfilerListener>, &iterator))
        {
            if (strcmp(KavexMethodGetName(candidate), method) == 0)
                target = candidate;
        }
        *Handler(field) = CorlibDelegateCreate(klass, nullptr, target);
    }
    // Runs PrepareMetadata and copies the bytes into a string, so that a whole block can be
    // compared at once. A null array becomes "(null)", which keeps it apart from an empty block.
    std::string Metadata()
    {
        const ManagedCallResult result = CallManaged(ManagedMethod(m_Profiler, "PrepareMetadata", 0), nullptr);
        EXPECT_EQ(result.exception, "");
        auto* block = static_cast<KavexArrayOf<uint8_t>*>(static_cast<KavexArray*>(static_cast<void*>(result.value)));
        // The explicit length matters: the block is full of zero bytes, and a string built from
        // the pointer alone would stop at the first.
        return block ? std::string(reinterpret_cast<const char*>(block->Data()), block->Length()) : std::string("(null)");
    }

    KavexClass* m_Profiler = nullptr;
    KavexClass* m_Checks = nullptr;
};

TEST_F(MemoryProfilerTest, TheMetadataBlockIsExactlyItsFields)
{
    EXPECT_EQ(Metadata(), "") << "no handler: an empty block";

    SetHandler("metadataRequestHandler", "MetadataRequestCallback", "FillMetadata");
    const std::string block = Metadata();
    // The first four bytes are the length of "ab" in characters, 2 and not 4, lowest byte first.
    // Two bytes for each character follow. The last eight are zero: four for the empty platform
    // and four for the absent screenshot, 16 bytes in all.
    const char expected[] = {2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block, std::string(expected, sizeof(expected)));

    // Both strings left null count as empty.
    SetHandler("metadataRequestHandler", "MetadataRequestCallback", "IgnoreMetadata");
    // With no text and no screenshot only the three four-byte zeros remain, which makes 12 bytes.
    // This differs from the empty block given when there is no handler.
    EXPECT_EQ(Metadata(), std::string(12, '\0'));
}

TEST_F(MemoryProfilerTest, AFinishedSnapshotReachesItsHandlerOnce)
{
    SetHandler("snapshotFinishedHandler", "SnapshotFinishedCallback", "Finished");
    KavexMethod* finalize = ManagedMethod(m_Profiler, "FinalizeSnapshot", 2);
    bool result = true;
    // The second call finds the handler already cleared. It must neither throw nor reach the
    // listener, so the count stays at 1.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CallManaged(finalize, nullptr, {KavexStringNew("/tmp/snap"), &result}).exception, "");
    EXPECT_EQ(gFinishedCalls, 1);
    EXPECT_TRUE(gFinishedResult);
    // The count alone shows one delivery; this shows that the field itself was emptied, so a later
    // snapshot needs a new handler.
    EXPECT_EQ(*Handler("snapshotFinishedHandler"), nullptr);
}

TEST_F(MemoryProfilerTest, AFailedCheckThrowsWithoutLoggingOrLogsAnAssertion)
{
    bool* throwOnFailure = static_cast<bool*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(m_Checks, "throwOnFailure")));
    ASSERT_TRUE(*throwOnFailure) << "checks throw unless told otherwise";
    KavexMethod* fail = ManagedMethod(m_Checks, "Fail", 2);
    {
        // The inner block ends this capture before the second one starts, so the two counts stay
        // separate.
        ScopedLogCapture capture;
        const ManagedCallResult thrown = CallManaged(fail, nullptr, {KavexStringNew("broken"), KavexStringNew("mine")});
        EXPECT_EQ(thrown.exception, "AssertionFailureException");
        EXPECT_EQ(capture.Count(), 0u);
    }
    int32_t one = 1, two = 2;
    EXPECT_EQ(CallManaged(ManagedMethod(m_Checks, "AreEqual", 2), nullptr, {&one, &one}).exception, "");
    // 1 against 2 takes the same throwing path as Fail, while the equal pair before it returns
    // quietly.
    EXPECT_EQ(CallManaged(ManagedMethod(m_Checks, "AreEqual", 2), nullptr, {&one, &two}).exception, "AssertionFailureException");

    *throwOnFailure = false;
    ScopedLogCapture capture;
    EXPECT_EQ(CallManaged(fail, nullptr, {KavexStringNew("broken"), KavexStringNew("mine")}).exception, "");
    // Fatal on failure, because the next lines read entry 0 and need it to exist.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).logType, ::LogType::Assert);
    // The caller's own message, passed second, comes first in the log, followed by a line break
    // and the failure text. Only the start is compared, so more text may follow.
    EXPECT_EQ(capture.Entry(0).message.rfind("mine\nbroken", 0), 0u) << capture.Entry(0).message;
}
} // namespace MemoryProfilerTests
