// The Game Center module's start and stop hooks and the delivery of queued
// results to their script callbacks, through a recording scripting seam.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Scripting/ScriptingInvoker.h"

namespace GameCenterModuleTests
{
constexpr const char* kDeliverySystem = "PostLateUpdate/ExecuteGameCenterCallbacks";

class RecordingInvoker final : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t, ScriptingExceptionPtr*) override
    {
        invokedTargets.push_back(invocation.GetTarget());
        freedBeforeCall.push_back(freed.size());
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr) override {}
    void AttachThread(int32_t) override {}
    int64_t NewGCHandle(ScriptingObjectPtr, bool) override { return nextHandle++; }
    void FreeGCHandle(int64_t handle) override { freed.push_back(handle); }
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override { return nullptr; }

    std::vector<ScriptingObjectPtr> invokedTargets;
    std::vector<size_t> freedBeforeCall;
    std::vector<int64_t> freed;
    int64_t nextHandle = 7;
};

void DoNothing() {}

struct ScopedInvoker
{
    explicit ScopedInvoker(ScriptingInvoker& invoker) { SetScriptingInvoker(&invoker); }
    ~ScopedInvoker() { ResetScriptingInvoker(); }
};

TEST(GameCenterModule, StartRegistersTheDeliveryOnceAndStopLeavesIt)
{
    GameCenterModuleShutdown();
    RegisterPlayerLoopSystem(kDeliverySystem, nullptr);
    GameCenterModuleStartup();
    const PlayerLoopSystemCallback delivery = FindPlayerLoopSystem(kDeliverySystem);
    ASSERT_NE(delivery, nullptr);

    RegisterPlayerLoopSystem(kDeliverySystem, &DoNothing);
    GameCenterModuleStartup();
    EXPECT_EQ(FindPlayerLoopSystem(kDeliverySystem), &DoNothing) << "a second start changes nothing";

    GameCenterModuleShutdown();
    EXPECT_EQ(FindPlayerLoopSystem(kDeliverySystem), &DoNothing) << "stop leaves the entry";
    GameCenterModuleStartup();
    EXPECT_EQ(FindPlayerLoopSystem(kDeliverySystem), delivery) << "a start after a stop registers again";
}

TEST(GameCenterModule, EachDeliveryHandsTheOldestResultToItsCallbackAndReleasesItsHandle)
{
    RecordingInvoker invoker;
    ScopedInvoker scoped(invoker);
    GameCenterModuleShutdown();
    GameCenterModuleStartup();
    const PlayerLoopSystemCallback delivery = FindPlayerLoopSystem(kDeliverySystem);
    ASSERT_NE(delivery, nullptr);

    const auto target = [](uintptr_t value) { return reinterpret_cast<ScriptingObjectPtr>(value); };
    const ScriptingMethodPtr method = reinterpret_cast<ScriptingMethodPtr>(uintptr_t(0x40));
    for (uintptr_t value : {0x100u, 0x200u})
    {
        GameCenterResult result;
        result.callback = ScriptingInvocation(target(value), method);
        result.callbackHandle.AcquireStrong(target(value));
        GameCenterQueueResult(result);
    }
    ASSERT_EQ(GetGameCenterQueuedResultCount(), 2u);

    delivery();
    EXPECT_EQ(invoker.invokedTargets, (std::vector<ScriptingObjectPtr>{target(0x100)}));
    EXPECT_EQ(invoker.freed, (std::vector<int64_t>{7}));
    EXPECT_EQ(invoker.freedBeforeCall, (std::vector<size_t>{0})) << "released after the call";
    EXPECT_EQ(GetGameCenterQueuedResultCount(), 1u);

    delivery();
    delivery();
    EXPECT_EQ(invoker.invokedTargets, (std::vector<ScriptingObjectPtr>{target(0x100), target(0x200)}));
    EXPECT_EQ(invoker.freed, (std::vector<int64_t>{7, 8}));
    EXPECT_EQ(GetGameCenterQueuedResultCount(), 0u) << "an empty queue stays as it is";
}
} // namespace GameCenterModuleTests
