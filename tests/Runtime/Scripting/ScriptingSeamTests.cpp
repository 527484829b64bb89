// The scripting seams through an installed fake invoker: what reaches the
// invoker, and in which order.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Filled by Listen, which is a plain function pointer and can carry no state of its own. TearDown
// empties it for the next test.
std::vector<std::pair<std::string, const void*>> gRegistered;

void Listen(const char* name, const void* function)
{
    gRegistered.emplace_back(name, function);
}

// Records what reaches the invoker and answers with fixed fake pointers: 0x10 is the thrown
// exception, 0x20 an invocation result and 0x30 a handle's target. They are only compared and must
// never be dereferenced.
class CountingInvoker : public ScriptingInvoker
{
public:
    // When throwing is set, the caller must pass a place for the exception, as it is written
    // without a null check. The result is 0x20 even then, so a test can tell whether the caller
    // discards it.
    ScriptingObjectPtr Invoke(const ScriptingInvocation&, uint32_t flags, ScriptingExceptionPtr* exception) override
    {
        lastFlags = flags;
        if (throwing)
            *exception = reinterpret_cast<ScriptingExceptionPtr>(0x10);
        return reinterpret_cast<ScriptingObjectPtr>(0x20);
    }
    void LogException(ScriptingExceptionPtr) override { ++logged; }
    void AttachThread(int32_t) override { ++attaches; }
    int64_t NewGCHandle(ScriptingObjectPtr, bool weak) override
    {
        lastWeak = weak;
        // Handles count up from 100, so a test can name the ones it expects: the first acquisition
        // gets 100, the next 101.
        return nextHandle++;
    }
    void FreeGCHandle(int64_t handle) override { freed.push_back(handle); }
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override
    {
        ++targetReads;
        return reinterpret_cast<ScriptingObjectPtr>(0x30);
    }

    bool throwing = false;
    uint32_t lastFlags = 0;
    int logged = 0;
    int attaches = 0;
    int targetReads = 0;
    int64_t nextHandle = 100;
    bool lastWeak = false;
    std::vector<int64_t> freed;
};

class ScriptingSeamTest : public ::testing::Test
{
protected:
    // The invoker is a member of the fixture, so TearDown has to uninstall it before the fixture
    // is destroyed, or the global would point at a dead object.
    void SetUp() override { SetScriptingInvoker(&m_Invoker); }
    void TearDown() override
    {
        ResetScriptingInvoker();
        ResetInternalCallRegistrationListeners();
        gRegistered.clear();
    }
    CountingInvoker m_Invoker;
};
}

TEST_F(ScriptingSeamTest, RegisterInternalCallNotifiesEveryListener)
{
    // Only the address matters: it serves as a unique, non-null stand-alone token for the function
    // and is never called.
    static int function;
    AddInternalCallRegistrationListener(&Listen);
    RegisterInternalCall("QuarnEngine.Transform::GetParent", &function);
    ASSERT_EQ(gRegistered.size(), 1u);
    EXPECT_EQ(gRegistered[0].first, "QuarnEngine.Transform::GetParent");
    EXPECT_EQ(gRegistered[0].second, &function);
}

TEST_F(ScriptingSeamTest, GCHandleReleaseFreesOnlyRealHandles)
{
    ScriptingGCHandle handle;
    handle.m_Weakness = kGCHandleWeak;
    // The holder has a weakness but no handle number, so nothing may reach the invoker.
    handle.ReleaseAndClear();
    EXPECT_TRUE(m_Invoker.freed.empty());
    EXPECT_EQ(handle.m_Weakness, kGCHandleNone) << "an empty holder still loses its weakness";
    handle.m_Handle = 42;
    handle.m_Weakness = kGCHandleStrong;
    handle.ReleaseAndClear();
    EXPECT_EQ(m_Invoker.freed, (std::vector<int64_t>{42}));
    EXPECT_EQ(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(handle.m_Weakness, kGCHandleNone);
    // The answer for -1 has to come from GCHandleGetTarget itself, as the fake would have returned
    // 0x30, which it does for 7 below.
    EXPECT_EQ(Scripting::GCHandleGetTarget(int64_t(-1)), nullptr);
    EXPECT_EQ(Scripting::GCHandleGetTarget(int64_t(7)), reinterpret_cast<ScriptingObjectPtr>(0x30));
}

TEST_F(ScriptingSeamTest, GCHandleAcquireFreesTheHeldNumberFirst)
{
    ScriptingObjectPtr const object = reinterpret_cast<ScriptingObjectPtr>(0x50);
    ScriptingGCHandle handle;
    handle.AcquireStrong(object);
    EXPECT_EQ(handle.m_Handle, 100);
    EXPECT_EQ(handle.m_Object, object);
    EXPECT_EQ(handle.Resolve(), object);
    // Resolve answered from the cached m_Object. The handle keeps that object alive, so the cached
    // pointer cannot go stale.
    EXPECT_EQ(m_Invoker.targetReads, 0) << "a strong holder resolves without the runtime";

    // Reusing the holder gives back 100 and takes 101. A weak handle does not keep its object
    // alive, so no pointer is cached and Resolve has to ask the invoker.
    handle.AcquireWeak(object);
    EXPECT_EQ(m_Invoker.freed, (std::vector<int64_t>{100}));
    EXPECT_TRUE(m_Invoker.lastWeak);
    EXPECT_EQ(handle.m_Handle, 101);
    EXPECT_EQ(handle.m_Object, nullptr);
    EXPECT_EQ(handle.Resolve(), reinterpret_cast<ScriptingObjectPtr>(0x30));
    EXPECT_EQ(m_Invoker.targetReads, 1);

    // A null object frees 101 but requests no new handle, which is why the next acquisition gets
    // 102. The requested weakness is recorded all the same.
    handle.Acquire(nullptr, kGCHandleStrong);
    EXPECT_EQ(m_Invoker.freed, (std::vector<int64_t>{100, 101}));
    EXPECT_EQ(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(handle.m_Weakness, kGCHandleStrong);
    EXPECT_EQ(handle.Resolve(), nullptr);

    // Release keeps the number (the runtime ignores it from then on) but
    // drops the cached object, which nothing keeps alive any more.
    handle.AcquireStrong(object);
    handle.Release();
    EXPECT_EQ(handle.m_Handle, 102);
    EXPECT_EQ(handle.m_Weakness, kGCHandleStrong);
    EXPECT_EQ(handle.Resolve(), nullptr);

    // A runtime out of handles leaves the holder without one.
    m_Invoker.nextHandle = ScriptingGCHandle::kNoHandle;
    handle.AcquireStrong(object);
    EXPECT_EQ(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    // Without a handle nothing would keep the object alive, so the pointer must not be cached
    // either.
    EXPECT_EQ(handle.m_Object, nullptr);
}

TEST_F(ScriptingSeamTest, InvocationLogsThrownExceptionAndReturns)
{
    ScriptingInvocation invocation(reinterpret_cast<ScriptingMethodPtr>(0x1));
    EXPECT_TRUE(invocation.Arguments().AddInt(3));
    m_Invoker.throwing = true;
    ScriptingExceptionPtr exception = nullptr;
    // The fake returned 0x20 along with the exception, so the null seen here shows that
    // InvokeChecked drops the result of a throwing call.
    EXPECT_EQ(invocation.InvokeChecked(&exception, 5), nullptr);
    EXPECT_EQ(exception, reinterpret_cast<ScriptingExceptionPtr>(0x10));
    EXPECT_EQ(m_Invoker.logged, 1);
    EXPECT_EQ(m_Invoker.lastFlags, 5u);
}

TEST_F(ScriptingSeamTest, DefaultInvokerIsTheRuntimeAndRunsNoNullMethod)
{
    ResetScriptingInvoker();
    // Compares addresses, to prove that the reset took the fake out before the default invoker is
    // tried.
    EXPECT_NE(&GetScriptingInvoker(), static_cast<ScriptingInvoker*>(&m_Invoker));
    ScriptingInvocation invocation(ScriptingObjectPtr(nullptr), ScriptingMethodPtr(nullptr));
    // Preset to a non-null value, so the null check below shows that InvokeChecked clears the
    // exception and does not merely leave it alone.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(0x1);
    EXPECT_EQ(invocation.InvokeChecked(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // Numbers the runtime never gave out are ignored.
    EXPECT_EQ(Scripting::GCHandleGetTarget(int64_t(1) << 40), nullptr);
    ScriptingGCHandle foreign;
    foreign.m_Handle = 12345;
    // The number is made up, so freeing it must have no effect in the runtime, while the holder is
    // still emptied.
    foreign.ReleaseAndClear();
    EXPECT_EQ(foreign.m_Handle, ScriptingGCHandle::kNoHandle);
}

TEST_F(ScriptingSeamTest, ScopesNestPerThreadAndAttachOffTheMainThread)
{
    EXPECT_EQ(ManagedTempMemScope::GetDepth(), 0);
    {
        ManagedTempMemScope outer(true);
        // A scope built with false does not open, so the depth stays at 1.
        ManagedTempMemScope disabled(false);
        EXPECT_EQ(ManagedTempMemScope::GetDepth(), 1);
        ScriptingThreadAttachScope attach;
        // The constructor has already entered and raised the depth to 2. Entering again must not
        // open another scope.
        attach.Enter(1);
        EXPECT_EQ(ManagedTempMemScope::GetDepth(), 2);
        EXPECT_EQ(m_Invoker.attaches, 0) << "the main thread is never attached";
    }
    EXPECT_EQ(ManagedTempMemScope::GetDepth(), 0);
    std::thread other([] {
        ScriptingThreadAttachScope attach;
        attach.Enter(1);
        attach.Enter(1);
        attach.Leave();
        attach.Leave();
    });
    // The worker increments a plain int in the fake. Joining first makes the read of attaches
    // below well ordered.
    other.join();
    EXPECT_EQ(m_Invoker.attaches, 1) << "entering twice attaches once; leaving never detaches";
}
