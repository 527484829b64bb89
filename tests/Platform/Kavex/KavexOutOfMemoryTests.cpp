// A managed request the collector cannot meet: managed code gets
// System.OutOfMemoryException raised, native code called from managed code
// gets null and the exception when it returns; memory comes back afterwards.
// Outside any invoke the request ends the run with the out-of-memory report.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexAllocationRefusal.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace KavexOutOfMemoryTests
{
struct Maker : KavexObject {};

// What the native function saw and whether the managed caller went on past it.
bool gNativeGotNull = false;
bool gCallerWentOn = false;

KavexString* NativeMakeText()
{
    KavexString* text = KavexStringNew("made natively");
    gNativeGotNull = text == nullptr;
    return text;
}

KavexString* MakeText()
{
    return KavexStringNew("made in managed code");
}

KavexString* MakeTextThroughNative()
{
    static const KavexInternalCallSite<KavexString*()> site(&gKavexClassSlot<Maker>, "NativeMakeText", 0);
    KavexString* text = site();
    gCallerWentOn = true;
    return text;
}

void RegisterCalls(void*)
{
    KavexAddInternalCall("KavexOutOfMemoryTests.Maker::NativeMakeText", reinterpret_cast<const void*>(&NativeMakeText));
}

void ResetCalls(void*) {}

KX_CLASS("KavexOutOfMemoryTests.dll", "KavexOutOfMemoryTests", "Maker", Maker, KavexObject)
    kx.StaticMethod<&MakeText>("MakeText");
    kx.StaticMethod<&MakeTextThroughNative>("MakeTextThroughNative");
    kx.StaticInternalCall<KavexString*()>("NativeMakeText");
KX_END()

static StaticInitCleanupEntry gRegisterCallsStaticInit(&RegisterCalls, &ResetCalls, 10);

namespace
{
class KavexOutOfMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        gNativeGotNull = false;
        gCallerWentOn = false;
    }

    // The method's result and its exception's class name ("" for none).
    static std::string Invoke(const char* name, KavexObject*& result)
    {
        KavexObject* exception = nullptr;
        result = KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Maker>, name), nullptr, nullptr, &exception);
        return exception ? KavexClassGetName(KavexObjectGetClass(exception)) : "";
    }
};

TEST_F(KavexOutOfMemory, ManagedCodeGetsTheExceptionWhereverTheRequestWasMade)
{
    struct Case
    {
        const char* method;
        bool throughNative;
    };
    for (const Case c : {Case{"MakeText", false}, Case{"MakeTextThroughNative", true}, Case{"NativeMakeText", true}})
    {
        gNativeGotNull = false;
        gCallerWentOn = false;
        KavexObject* result = nullptr;
        {
            ScopedKavexAllocationRefusal refusal;
            EXPECT_EQ(Invoke(c.method, result), "OutOfMemoryException") << c.method;
        }
        EXPECT_EQ(result, nullptr) << c.method;
        EXPECT_EQ(gNativeGotNull, c.throughNative) << c.method << ": native code is given null, not unwound";
        EXPECT_FALSE(gCallerWentOn) << c.method << ": the managed caller never sees the null";

        EXPECT_EQ(Invoke(c.method, result), "") << c.method << " once memory is back";
        EXPECT_NE(result, nullptr) << c.method;
    }
}

TEST_F(KavexOutOfMemory, OutsideManagedCodeARequestEndsTheRunWithTheReport)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the console's report, where the death test reads
            ScopedKavexAllocationRefusal refusal;
            KavexStringNew("text");
            _exit(0);
        },
        testing::ExitedWithCode(1),
        "Could not allocate memory: System out of memory!\nTrying to allocate: [0-9]+B with 16 alignment. MemoryLabel: GarbageCollector");
}
} // namespace
} // namespace KavexOutOfMemoryTests
