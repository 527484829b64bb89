/*
 * Checks the process-wide set of callback lists: that a log listener receives its arguments
 * unchanged, and that each list is reachable at a fixed index. Both tests register on the shared
 * object and end with ResetForTests, which empties the lists, including those with engine
 * listeners.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct Seen
{
    const LogEntry* entry = nullptr;
    LogType logType = LogType::Debug;
    bool isMainThread = false;
};

void Handler(void* userData, const LogEntry& entry, LogType logType, bool isMainThread)
{
    Seen* seen = static_cast<Seen*>(userData);
    seen->entry = &entry;
    seen->logType = logType;
    seen->isMainThread = isMainThread;
}

TEST(GlobalCallbacksTest, LogEntryWrittenReceivesEntryTypeAndThreadFlag)
{
    Seen seen;
    GlobalCallbacks::Get().logEntryWritten.Register(&Handler, &seen);
    // The severity and thread flag passed below differ from the defaults in Seen, so a handler
    // that never ran cannot pass the checks.
    const LogEntry entry = MakeLogEntry("message", kLogModeError, "Runtime/Misc/GlobalCallbacksTests", __LINE__);
    GlobalCallbacks::Get().logEntryWritten.Invoke(entry, LogType::Log, true);
    // Comparing addresses shows that the listener gets the caller's entry and not a copy.
    EXPECT_EQ(seen.entry, &entry);
    EXPECT_EQ(seen.logType, LogType::Log);
    EXPECT_TRUE(seen.isMainThread);

    // The registered user data points to a local, so the listener has to be removed before this
    // test returns.
    GlobalCallbacks::ResetForTests();
    EXPECT_EQ(GlobalCallbacks::Get().logEntryWritten.GetCount(), 0u);
}

void Plain() {}
void WithScene(RuntimeScene*) {}
void WithRenderers(BaseRenderer**, int32_t, const RendererCallbackContext&) {}
void WithEvent(int32_t) {}

TEST(GlobalCallbacksTest, ListsSitAtTheirIndicesAndResetEmptiesEveryOne)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Engine code listens to some lists already (the scene manager, the
    // serialization caches): each registration adds one to what was there.
    uint32_t before[GlobalCallbacks::kListCount];
    for (uint32_t i = 0; i < GlobalCallbacks::kListCount; ++i)
        before[i] = callbacks.GetList(i)->GetCount();
    callbacks.didLoadScene.Register(&Plain);
    callbacks.sceneUnloaded.Register(&WithScene);
    callbacks.clearSerializationCaches.Register(&Plain);
    callbacks.prepareRenderNodes[5].Register(&WithRenderers);
    callbacks.prepareRenderNodes[15].Register(&WithRenderers);
    callbacks.gfxDeviceEvent.Register(&WithEvent);
    // The prepareRenderNodes lists start at 49, so elements 5 and 15 sit at 54 and 64. List 55 is
    // checked afterwards to show that a neighbour is untouched.
    const uint32_t registered[] = {0, 3, 28, 49 + 5, 49 + 15, 72};
    for (uint32_t index : registered)
        EXPECT_EQ(callbacks.GetList(index)->GetCount(), before[index] + 1) << index;
    EXPECT_EQ(callbacks.GetList(49 + 6)->GetCount(), before[49 + 6]);
    // kListCount is the first index out of range and gives null.
    EXPECT_EQ(callbacks.GetList(GlobalCallbacks::kListCount), nullptr);

    GlobalCallbacks::ResetForTests();
    for (uint32_t i = 0; i < GlobalCallbacks::kListCount; ++i)
        EXPECT_EQ(callbacks.GetList(i)->GetCount(), 0u) << i;
}
} // namespace
