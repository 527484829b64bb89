// Finalizers: queued by the collector, run only when the main thread asks,
// after the object's weak handles read null; a throwing one is logged and the
// others still run.
#include <gtest/gtest.h>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace FinalizerTests
{
// The counters are global because a finalizer has only its own object to work with. SetUp resets
// them before each test.
int gFinalized = 0;
int gWeakStillAlive = 0;
int gThrown = 0;
int gSuppressedFinalized = 0;

// Checks its own weak handle while it is finalized. The handle has to read null by then, so
// gWeakStillAlive counts the violations.
struct Finalizable : KavexObject
{
    uint32_t m_Weak;
    void Finalize()
    {
        ++gFinalized;
        if (KavexGCHandleGetTarget(m_Weak))
            ++gWeakStillAlive;
        // The object is the last to know its handle, so it frees it here.
        KavexGCHandleFree(m_Weak);
    }
};
// Declares no finalizer of its own, so its objects only count if the inherited one is found and
// run.
struct DerivedFinalizable : Finalizable {};
struct Suppressible : KavexObject
{
    bool m_Suppressed;
    // One increment on whichever counter the condition picks, so a suppressed object that is
    // finalized anyway is counted apart.
    void Finalize() { ++(m_Suppressed ? gSuppressedFinalized : gFinalized); }
};
struct Throwing : KavexObject
{
    void Finalize()
    {
        ++gThrown;
        CorlibRaise("InvalidOperationException", "the finalizer failed");
    }
};


KX_CLASS("FinalizerTests.dll", "FinalizerTests", "Finalizable", Finalizable, KavexObject)
    KX_FIELD(m_Weak)
    KX_METHOD(Finalize)
KX_END()

KX_CLASS("FinalizerTests.dll", "FinalizerTests", "DerivedFinalizable", DerivedFinalizable, Finalizable)
KX_END()

KX_CLASS("FinalizerTests.dll", "FinalizerTests", "Suppressible", Suppressible, KavexObject)
    KX_FIELD(m_Suppressed)
    KX_METHOD(Finalize)
KX_END()

KX_CLASS("FinalizerTests.dll", "FinalizerTests", "Throwing", Throwing, KavexObject)
    KX_METHOD(Finalize)
KX_END()

namespace
{
constexpr int kCount = 64;

// Kept out of line so that its object pointers live in a frame that is gone on return. In the
// caller's frame, a conservative stack scan could find them and keep the objects alive.
__attribute__((noinline)) void AllocateGarbage()
{
    for (int i = 0; i < kCount; ++i)
    {
        // Even indices make the base class and odd ones the derived class, 32 of each. Every
        // fourth round adds a throwing object, 16 in all.
        KavexClass* klass = i % 2 ? gKavexClassSlot<DerivedFinalizable> : gKavexClassSlot<Finalizable>;
        Finalizable* object = static_cast<Finalizable*>(KavexObjectNew(klass));
        object->m_Weak = KavexGCHandleNewWeak(object, false);
        if (i % 4 == 0)
            KavexObjectNew(gKavexClassSlot<Throwing>);
    }
}

// Every other object's finalizer suppressed through GC.SuppressFinalize.
__attribute__((noinline)) void AllocateSuppressedGarbage(KavexMethod* suppress)
{
    for (int i = 0; i < kCount; ++i)
    {
        Suppressible* object = static_cast<Suppressible*>(KavexObjectNew(gKavexClassSlot<Suppressible>));
        // Half of the objects stay unsuppressed, so the test can also see that finalizers ran at
        // all.
        object->m_Suppressed = i % 2 == 0;
        void* arguments[] = {object};
        KavexObject* exception = nullptr;
        if (object->m_Suppressed)
            KavexRuntimeInvoke(suppress, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr);
    }
}

class KavexFinalizers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Runs what earlier tests left queued. It has to come before the reset, or those
        // finalizers would be counted in this test.
        KavexRunPendingFinalizers();
        gFinalized = gWeakStillAlive = gThrown = gSuppressedFinalized = 0;
    }
};

TEST_F(KavexFinalizers, RunOnlyOnRequestAfterTheWeakHandlesCleared)
{
    ScopedLogCapture capture;
    AllocateGarbage();
    // Clears leftover stack contents before the collection, since a stale pointer there could keep
    // garbage alive.
    ScrubKavexTestStack();
    KavexGCCollect(0);
    KavexObjectNew(gKavexClassSlot<Finalizable>); // an allocation runs no finalizer either
    EXPECT_EQ(gFinalized, 0) << "the collector only queues finalizers";
    EXPECT_EQ(gThrown, 0);

    const int32_t ran = KavexRunPendingFinalizers();
    EXPECT_GT(gFinalized, 0) << "a conservative scan may keep a few, not all";
    // The returned number includes the finalizers that threw.
    EXPECT_EQ(ran, gFinalized + gThrown);
    EXPECT_EQ(gWeakStillAlive, 0) << "weak handles read null before the finalizer runs";
    EXPECT_GT(gThrown, 0);
    EXPECT_EQ(capture.Count(), size_t(gThrown)) << "each throwing finalizer is logged, the others still run";
    if (capture.Count() > 0)
    {
        EXPECT_NE(capture.Entry(0).message.find("the finalizer failed"), std::string::npos) << capture.Entry(0).message;
    }
    EXPECT_EQ(KavexRunPendingFinalizers(), 0) << "each finalizer runs once";
}

TEST_F(KavexFinalizers, ASuppressedFinalizerNeverRunsAndANullObjectIsRefused)
{
    KavexMethod* suppress = FindKavexMethod(KavexClassFromName(KavexGetCorlib(), "System", "GC"), "SuppressFinalize");
    ASSERT_NE(suppress, nullptr);
    AllocateSuppressedGarbage(suppress);
    ScrubKavexTestStack();
    KavexGCCollect(0);
    // Without this call the zero below would prove nothing, because the collection alone runs no
    // finalizer.
    KavexRunPendingFinalizers();
    EXPECT_GT(gFinalized, 0) << "a conservative scan may keep a few, not all";
    EXPECT_EQ(gSuppressedFinalized, 0);

    void* arguments[] = {nullptr};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(suppress, nullptr, arguments, &exception);
    // Stops the test here if nothing was raised, because the next line reads the exception's
    // class.
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ArgumentNullException");
}
} // namespace
} // namespace FinalizerTests
