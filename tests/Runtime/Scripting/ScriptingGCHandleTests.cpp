// ScriptingGCHandle over the linked runtime's handles.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Scripting/ScriptingTestClasses.h"

namespace
{
// Looks the class up by name on each call, which needs the test domain to be running; SetUp makes
// sure of that before a test body starts.
ScriptingClassPtr RecorderClass()
{
    return Scripting::GetClassFromName(KavexFindImage(ScriptingTests::kImage), "ScriptingTests", "Recorder");
}

class ScriptingGCHandleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

// The object is reachable from nothing but the holder once this returns.
void AcquireGarbage(ScriptingGCHandle& holder, int32_t weakness)
{
    // The allocation happens on a thread of its own, so the test's stack holds no leftover copy of
    // the address that could keep the object alive. The holder is captured by reference and
    // outlives the call.
    MakeKavexGarbageOnOwnThread([&] { holder.Acquire(Scripting::NewObject(RecorderClass()), weakness); });
}
} // namespace

TEST_F(ScriptingGCHandleTest, StrongKeepsAndWeakObservesUntilCollected)
{
    ScriptingGCHandle strong;
    ScriptingGCHandle weak;
    AcquireGarbage(strong, kGCHandleStrong);
    AcquireGarbage(weak, kGCHandleWeak);
    ASSERT_NE(strong.m_Handle, ScriptingGCHandle::kNoHandle);
    ASSERT_NE(weak.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_NE(strong.m_Object, nullptr);
    // A weak holder keeps no direct pointer, as that would dangle after a collection; its target
    // is reached through Resolve.
    EXPECT_EQ(weak.m_Object, nullptr);
    // The handle is stored in 64 signed bits, but a live number stays within the range of an
    // unsigned 32-bit integer.
    EXPECT_GE(strong.m_Handle, 0);
    EXPECT_LE(strong.m_Handle, int64_t(UINT32_MAX));
    // Marks the object before the collection; reading 5 back afterwards shows that the same object
    // survived with its contents.
    static_cast<ScriptingTests::Recorder*>(strong.m_Object)->m_Calls = 5;
    // Must come before the collection: a stale copy of the address on this stack could keep the
    // weakly held object alive and fail the next check.
    ScrubKavexTestStack();
    Scripting::GarbageCollect(0);
    EXPECT_EQ(weak.Resolve(), nullptr) << "collected: a weak holder resolves to null";
    ASSERT_EQ(strong.Resolve(), strong.m_Object);
    EXPECT_EQ(Scripting::GCHandleGetTarget(strong.m_Handle), strong.m_Object);
    EXPECT_EQ(static_cast<ScriptingTests::Recorder*>(strong.Resolve())->m_Calls, 5);
    strong.ReleaseAndClear();
    weak.ReleaseAndClear();
}

TEST_F(ScriptingGCHandleTest, ReacquiringAndReleasingNeverLeakOrFreeTwice)
{
    ScriptingObjectPtr const first = Scripting::NewObject(RecorderClass());
    ScriptingObjectPtr const second = Scripting::NewObject(RecorderClass());
    // Later counts are compared with this baseline, since the domain may already hold other
    // handles.
    const int32_t before = KavexGCHandleGetLiveCount();
    ScriptingGCHandle holder;
    holder.AcquireStrong(first);
    holder.AcquireStrong(second);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), before + 1) << "the first handle was freed, not leaked";
    EXPECT_EQ(holder.Resolve(), second);

    // A released number stays in the holder; the later clear finds it freed
    // and must not free the slot's next owner.
    const int64_t released = holder.m_Handle;
    holder.Release();
    EXPECT_EQ(KavexGCHandleGetLiveCount(), before);
    EXPECT_EQ(holder.Resolve(), nullptr);
    // Taken right after the release, this handle may reuse the freed slot, so a second free by the
    // holder would show up as a lost handle here.
    ScriptingGCHandle other;
    other.AcquireWeak(first);
    holder.ReleaseAndClear();
    // The one handle above the baseline is the weak one in other.
    EXPECT_EQ(KavexGCHandleGetLiveCount(), before + 1);
    EXPECT_EQ(other.Resolve(), first);
    EXPECT_EQ(Scripting::GCHandleGetTarget(released), nullptr) << "a stale number resolves to nothing";

    // Acquiring over a released holder does not free its stale number again.
    holder.AcquireWeak(second);
    holder.Release();
    holder.AcquireStrong(second);
    EXPECT_EQ(other.Resolve(), first);
    // Two live handles: the weak one in other and the holder's new strong one.
    EXPECT_EQ(KavexGCHandleGetLiveCount(), before + 2);
    holder.ReleaseAndClear();
    other.ReleaseAndClear();
    EXPECT_EQ(KavexGCHandleGetLiveCount(), before);
}
