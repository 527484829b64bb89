// The managed probe-settings cache through a fake scripting invoker: null and
// stale at start, one refresh while stale, the callback and the query, and
// managed exceptions logged instead of escaping.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/ReflectionProbeSettingsCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"

namespace ReflectionProbeSettingsCacheTests
{
// Turns a small number into a method pointer that serves as an identity: the fake compares it or
// casts it back to a number, and does not dereference it.
ScriptingMethodPtr MethodNumber(uintptr_t n)
{
    return reinterpret_cast<ScriptingMethodPtr>(n);
}

// Plays the managed side with three methods: 1 returns the settings object, 2 receives it, and 3
// answers a query about it. Their numbers follow the order in which SetUp hands them to the cache.
class ProbeSettingsInvoker : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t, ScriptingExceptionPtr* exception) override
    {
        // Noted before the throw check, so a call that throws is counted too.
        calls.push_back(reinterpret_cast<uintptr_t>(invocation.GetMethod()));
        // The default of 0 matches none of the methods 1 to 3, so nothing throws until a test
        // picks one. A throwing call reports through the exception pointer and returns before it
        // writes an answer.
        if (throwFrom == reinterpret_cast<uintptr_t>(invocation.GetMethod()))
        {
            *exception = reinterpret_cast<ScriptingExceptionPtr>(0x40);
            return nullptr;
        }
        if (invocation.GetMethod() == MethodNumber(3))
        {
            // Argument 0 is the object itself, while argument 1 is the address of a bool that
            // receives the answer.
            lastQueried = static_cast<ScriptingObjectPtr>(invocation.Arguments().GetArgument(0));
            *reinterpret_cast<bool*>(invocation.Arguments().GetArgument(1)) = answer;
        }
        if (invocation.GetMethod() == MethodNumber(2))
            lastApplied = static_cast<ScriptingObjectPtr>(invocation.Arguments().GetArgument(0));
        return invocation.GetMethod() == MethodNumber(1) ? settings : nullptr;
    }
    void LogException(ScriptingExceptionPtr) override { ++logged; }
    void AttachThread(int32_t) override {}
    int64_t NewGCHandle(ScriptingObjectPtr, bool) override { return ++handles; }
    void FreeGCHandle(int64_t) override { ++freed; }
    // Gives back the current settings for any handle, so a matching pointer alone does not prove
    // that the cache was refreshed; the recorded calls do.
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override { return settings; }

    std::vector<uintptr_t> calls;
    uintptr_t throwFrom = 0;
    ScriptingObjectPtr settings = reinterpret_cast<ScriptingObjectPtr>(0x1000);
    ScriptingObjectPtr lastApplied = nullptr;
    ScriptingObjectPtr lastQueried = nullptr;
    bool answer = true;
    int logged = 0;
    int64_t handles = 0;
    int freed = 0;
};

class ReflectionProbeSettingsCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScriptingInvoker(&m_Invoker);
        ResetManagedProbeSettings();
        SetManagedProbeSettingsMethods({MethodNumber(1), MethodNumber(2), MethodNumber(3)});
    }
    void TearDown() override
    {
        // The cache is emptied while the fake is still installed, and the fake is removed last,
        // before m_Invoker is destroyed with the fixture.
        ResetManagedProbeSettings();
        SetManagedProbeSettingsMethods({});
        ResetScriptingInvoker();
    }
    ProbeSettingsInvoker m_Invoker;
};

TEST_F(ReflectionProbeSettingsCacheTest, StartsStaleRefreshesOnceAndAgainWhenMarked)
{
    EXPECT_TRUE(IsManagedProbeSettingsDirty());
    EXPECT_EQ(GetManagedProbeSettings(), m_Invoker.settings);
    EXPECT_EQ(GetManagedProbeSettings(), m_Invoker.settings);
    EXPECT_EQ(m_Invoker.calls, (std::vector<uintptr_t>{1})) << "refreshed once";
    EXPECT_FALSE(IsManagedProbeSettingsDirty());

    m_Invoker.settings = reinterpret_cast<ScriptingObjectPtr>(0x2000);
    // The new object makes no difference by itself; the mark is what leads to the second call
    // counted below.
    MarkManagedProbeSettingsDirty();
    EXPECT_EQ(GetManagedProbeSettings(), m_Invoker.settings);
    EXPECT_EQ(m_Invoker.calls.size(), 2u);
}

TEST_F(ReflectionProbeSettingsCacheTest, TheCallbackAsksThenHandsOverAndTheQueryAnswers)
{
    // The cache is still stale here, so the callback first fetches the settings through method 1
    // and then passes them to method 2.
    InvokeManagedProbeCallback();
    EXPECT_EQ(m_Invoker.calls, (std::vector<uintptr_t>{1, 2}));
    EXPECT_EQ(m_Invoker.lastApplied, m_Invoker.settings);
    EXPECT_TRUE(QueryManagedProbeSettings(m_Invoker.settings));
    EXPECT_EQ(m_Invoker.lastQueried, m_Invoker.settings);
    m_Invoker.answer = false;
    EXPECT_FALSE(QueryManagedProbeSettings(m_Invoker.settings));
    const size_t calls = m_Invoker.calls.size();
    EXPECT_FALSE(QueryManagedProbeSettings(nullptr)) << "no object, no call";
    EXPECT_EQ(m_Invoker.calls.size(), calls);
}

TEST_F(ReflectionProbeSettingsCacheTest, ManagedExceptionsAreLoggedAndLeaveNothingCached)
{
    // Each step moves the throw to another method, and the log count rises by exactly one each
    // time. A failed fetch yields null, and a failed query yields false although the fake's answer
    // is set to true.
    m_Invoker.throwFrom = 1;
    EXPECT_EQ(GetManagedProbeSettings(), nullptr);
    EXPECT_EQ(m_Invoker.logged, 1);
    m_Invoker.throwFrom = 3;
    EXPECT_FALSE(QueryManagedProbeSettings(m_Invoker.settings));
    EXPECT_EQ(m_Invoker.logged, 2);
    m_Invoker.throwFrom = 2;
    InvokeManagedProbeCallback();
    EXPECT_EQ(m_Invoker.logged, 3);
}

TEST_F(ReflectionProbeSettingsCacheTest, WithoutMethodsNothingIsCalled)
{
    // SetUp left the cache stale with methods in place; taking the methods away must stop all
    // three entry points before they reach the invoker.
    SetManagedProbeSettingsMethods({});
    EXPECT_EQ(GetManagedProbeSettings(), nullptr);
    InvokeManagedProbeCallback();
    EXPECT_FALSE(QueryManagedProbeSettings(m_Invoker.settings));
    EXPECT_TRUE(m_Invoker.calls.empty());
}
} // namespace ReflectionProbeSettingsCacheTests
