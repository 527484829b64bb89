// The proxy registry's walks and the work of one proxy, on a local registry.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"
#include "tests/Runtime/Scripting/ScriptingTestClasses.h"

namespace
{
// Checks the proxy registry by having numbered callbacks append to gWalk, then checks how a single
// proxy is resolved and released. The registry tests fill a local registry and run its initialize
// and cleanup walks, clearing gWalk first because it is shared. The proxy tests need the test
// domain, and follow the class pointer, the array handle and the field entries from unresolved to
// resolved and back.
std::vector<std::string> gWalk;

// Each N makes a separate function, so the recorded text tells which registry entry was called.
template <int N>
void Init()
{
    gWalk.push_back("init" + std::to_string(N));
}

template <int N>
void Cleanup()
{
    gWalk.push_back("cleanup" + std::to_string(N));
}
} // namespace

TEST(ScriptingManagedProxyRegistry, BothWalksGoInIndexOrderAndSkipNullCallbacks)
{
    gWalk.clear();
    ScriptingManagedProxyRegistry registry;
    registry.Add("a", &Init<0>, &Cleanup<0>);
    registry.Add("b", nullptr, &Cleanup<1>);
    registry.Add("c", &Init<2>, nullptr);
    registry.Add("a", &Init<0>, &Cleanup<0>); // duplicates are kept
    InitializeScriptingManagedProxies(&registry);
    CleanupScriptingManagedProxies(&registry);
    // Entry b has no init and c no cleanup, which leaves three calls per walk. Cleanup runs
    // forwards too, not in reverse, and the repeated "a" is called again in both.
    EXPECT_EQ(gWalk, (std::vector<std::string>{"init0", "init2", "init0", "cleanup0", "cleanup1", "cleanup0"}));
    EXPECT_EQ(registry.GetCount(), 4u);
    EXPECT_STREQ(registry.GetEntry(2).name, "c");
}

TEST(ScriptingManagedProxyRegistry, EmptyRegistryWalksReturnAtOnceAndAddGrowsPastTheReserve)
{
    gWalk.clear();
    ScriptingManagedProxyRegistry registry;
    InitializeScriptingManagedProxies(&registry);
    CleanupScriptingManagedProxies(&registry);
    InitializeScriptingManagedProxies(nullptr);
    EXPECT_TRUE(gWalk.empty());
    // Three times the initial capacity forces growth; the final count shows that no entry was lost
    // on the way.
    for (uint32_t i = 0; i < ScriptingManagedProxyRegistry::kInitialCapacity * 3; ++i)
        registry.Add("x", nullptr, &Cleanup<9>);
    CleanupScriptingManagedProxies(&registry);
    EXPECT_EQ(gWalk.size(), ScriptingManagedProxyRegistry::kInitialCapacity * 3);
}

TEST(ScriptingManagedProxyRegistry, CreatedAtStartUp)
{
    EXPECT_NE(GetScriptingManagedProxyRegistry(), nullptr);
}

TEST(ScriptingManagedProxy, ResolvesHoldsAndReleases)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ScriptingClassPtr klass = nullptr;
    ScriptingGCHandle handle;
    // Unresolved state: offset -1 and no field, with only the name filled in.
    ScriptingManagedProxyField calls{-1, "Calls", nullptr};
    ScriptingManagedProxyField missing{-1, "Missing", nullptr};

    // Taken as a baseline, since other handles may be live already; only the difference of one
    // matters.
    const int32_t handles = KavexGCHandleGetLiveCount();
    InitializeScriptingManagedProxy(ScriptingTests::kImage, "ScriptingTests", "Recorder", 8, klass, handle);
    ASSERT_NE(klass, nullptr);
    ASSERT_NE(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles + 1);
    ScriptingArrayPtr const array = reinterpret_cast<ScriptingArrayPtr>(handle.Resolve());
    EXPECT_EQ(Scripting::GetScriptingArrayLength(array), 0u);

    InitializeScriptingManagedProxyField(klass, calls);
    InitializeScriptingManagedProxyField(klass, missing);
    // The entry is named "Calls", yet it resolves to the field m_Calls.
    EXPECT_EQ(calls.offset, Scripting::GetFieldOffset(Scripting::GetFieldFromName(klass, "m_Calls")));
    EXPECT_NE(calls.field, nullptr);
    EXPECT_EQ(missing.offset, -1);
    EXPECT_EQ(missing.field, nullptr);

    CleanupScriptingManagedProxy(klass, handle);
    CleanupScriptingManagedProxyField(calls);
    EXPECT_EQ(klass, nullptr);
    EXPECT_EQ(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(handle.m_Weakness, kGCHandleNone);
    EXPECT_EQ(calls.offset, -1);
    // Cleanup resets the offset but keeps the name.
    EXPECT_STREQ(calls.name, "Calls");
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);
}

TEST(ScriptingManagedProxy, MissingTypeStaysUnresolvedWithoutAMessage)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ScopedLogCapture log;
    ScriptingClassPtr klass = nullptr;
    ScriptingGCHandle handle;
    InitializeScriptingManagedProxy("QuarnEngine.NoSuchModule.dll", "QuarnEngine", "Nothing", 8, klass, handle);
    EXPECT_EQ(klass, nullptr);
    EXPECT_EQ(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    // Cleaning up a proxy that never resolved has no handle to free and must leave it at
    // kNoHandle.
    CleanupScriptingManagedProxy(klass, handle);
    EXPECT_EQ(handle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(log.Count(), 0u);
}
