/*
 * Registers a log handler with a user-data pointer, invokes the handler list by hand and checks
 * what reached the handler; ResetForTests then has to empty the list.
 */
#include <gtest/gtest.h>
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct Seen
{
    const LogEntry* entry = nullptr;
    // Differs from the type the test sends, so a handler that never ran fails the check.
    LogType logType = LogType::Debug;
    bool isMainThread = false;
};

void Handler(void* userData, const LogEntry& entry, LogType logType, bool isMainThread)
{
    Seen* seen = static_cast<Seen*>(userData);
    // Keeps the address, so the test can tell the same entry from a copy.
    seen->entry = &entry;
    seen->logType = logType;
    seen->isMainThread = isMainThread;
}

TEST(GlobalCallbacksTest, LogHandlersReceiveEntryTypeAndThreadFlag)
{
    Seen seen;
    GlobalCallbacks::Get().logHandlers.Register(&Handler, &seen);
    const LogEntry entry = MakeLogEntry("message", kLogModeError, "Runtime/Misc/GlobalCallbacksTests", __LINE__);
    GlobalCallbacks::Get().logHandlers.Invoke(entry, LogType::Log, true);
    EXPECT_EQ(seen.entry, &entry);
    EXPECT_EQ(seen.logType, LogType::Log);
    EXPECT_TRUE(seen.isMainThread);

    GlobalCallbacks::ResetForTests();
    EXPECT_EQ(GlobalCallbacks::Get().logHandlers.GetCount(), 0u);
}
}
