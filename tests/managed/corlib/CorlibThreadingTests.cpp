// Threading: managed thread ids, the manual-reset event across threads, and
// the base synchronization context as the current one.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "managed/corlib/CorlibThreading.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace CorlibThreadingTests
{
// Checks managed threading against real std::thread threads, mixing managed calls through
// ScriptingInvocation with the native Corlib functions behind the same features. State belonging
// to one thread, such as its id and current context, is read on the test's thread and again on a
// second one. Each helper thread is joined before its result is checked.
class CorlibThreadingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(CorlibThreadingTest, ThreadIdsAreStablePerThreadAndDistinct)
{
    const int32_t main = CorlibCurrentManagedThreadId();
    EXPECT_GT(main, 0);
    EXPECT_EQ(CorlibCurrentManagedThreadId(), main);
    ScriptingInvocation current(gKavexClassSlot<System::Threading::Thread>, "get_CurrentThread");
    ScriptingObjectPtr thread = current.InvokeChecked();
    ASSERT_NE(thread, nullptr);
    // The second call must return the same object, not merely an equal one.
    EXPECT_EQ(current.InvokeChecked(), thread);
    EXPECT_EQ(ScriptingInvocation(thread, "get_ManagedThreadId").InvokeInt(), main);
    int32_t other = 0;
    // The test's thread is still alive while the other one asks, so the two ids cannot be one id
    // used again.
    std::thread([&other] { other = CorlibCurrentManagedThreadId(); }).join();
    EXPECT_GT(other, 0);
    EXPECT_NE(other, main);
}

TEST_F(CorlibThreadingTest, ManualResetEventReleasesWaitersUntilReset)
{
    System::Threading::ManualResetEvent* event = CorlibManualResetEventNew(false);
    std::atomic<bool> woke{false};
    std::thread waiter([event, &woke] {
        CorlibManualResetEventWait(event);
        woke = true;
    });
    // Gives the waiter time to block. If it is slow to start, woke is still false, so a loaded
    // machine cannot fail the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    EXPECT_TRUE(ScriptingInvocation(event, "Set").InvokeBool());
    // Should Set not release the waiter, the test hangs here instead of failing.
    waiter.join();
    EXPECT_TRUE(woke);
    CorlibManualResetEventWait(event); // stays signalled
    EXPECT_TRUE(ScriptingInvocation(event, "Reset").InvokeBool());
    ScriptingInvocation(event, "Dispose").InvokeChecked();
    // Dispose clears the native pointer, and a later Set then raises ObjectDisposedException.
    EXPECT_EQ(event->m_NativePtr, nullptr);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation(event, "Set").Invoke(&exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ObjectDisposedException");
    ScriptingInvocation(event, "Dispose").InvokeChecked(); // twice is harmless

    System::Threading::ManualResetEvent* signalled = CorlibManualResetEventNew(true);
    // Must return at once, as nobody calls Set on this event.
    CorlibManualResetEventWait(signalled);
    CorlibManualResetEventDispose(signalled);
}

TEST_F(CorlibThreadingTest, TheCurrentContextIsPerThread)
{
    KavexClass* contextClass = gKavexClassSlot<System::Threading::SynchronizationContext>;
    auto* context = static_cast<System::Threading::SynchronizationContext*>(KavexObjectNew(contextClass));
    ScriptingInvocation set(contextClass, "SetSynchronizationContext");
    set.Arguments().AddObject(context);
    set.InvokeChecked();
    EXPECT_EQ(ScriptingInvocation(contextClass, "get_Current").InvokeChecked(), context);
    // Starts as a non-null value, so the null checked below must have been written by the other
    // thread.
    System::Threading::SynchronizationContext* seen = context;
    std::thread([&seen] { seen = CorlibGetSynchronizationContext(); }).join();
    EXPECT_EQ(seen, nullptr);
    // Also keeps the context from staying current for later tests on this thread.
    CorlibSetSynchronizationContext(nullptr);
    EXPECT_EQ(CorlibGetSynchronizationContext(), nullptr);
}
} // namespace CorlibThreadingTests
