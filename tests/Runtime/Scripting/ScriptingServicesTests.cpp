// The small services of the domain set-up: the profiler record, the log
// stack-trace provider, the serialization traits caches.
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptStackTraceProvider.h"
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Scripting/TransferFunctionScriptingTraits.h"

namespace
{
TEST(ScriptingProfilerTest, OneRecordFromInitializeToCleanup)
{
    ScriptingProfiler::Cleanup();
    EXPECT_FALSE(ScriptingProfiler::IsInitialized());
    ScriptingProfiler::Initialize();
    ScriptingProfiler::Initialize();
    EXPECT_TRUE(ScriptingProfiler::IsInitialized());
    // Collection events of the runtime pair up on the marker; others are ignored.
    ScriptingProfiler::OnGCEvent(nullptr, ScriptingProfiler::kGCEventCollectBegin);
    ScriptingProfiler::OnGCEvent(nullptr, 7);
    ScriptingProfiler::OnGCEvent(nullptr, ScriptingProfiler::kGCEventCollectEnd);
    ScriptingProfiler::Cleanup();
    ScriptingProfiler::Cleanup();
    EXPECT_FALSE(ScriptingProfiler::IsInitialized());
}

TEST(ScriptStackTraceProviderTest, OnAThreadWithoutManagedThreadItReturnsAtOnce)
{
    core::string stripped("stripped");
    core::string full("full");
    core::string file("File.cs");
    int32_t line = 12;
    // A thread of its own: never attached to the scripting domain.
    std::thread worker([&] { ProvideScriptStackTrace("message", stripped, full, file, line, 5, 0, 0); });
    worker.join();
    EXPECT_EQ(stripped, core::string("stripped"));
    EXPECT_EQ(full, core::string("full"));
    EXPECT_EQ(file, core::string("File.cs"));
    EXPECT_EQ(line, 12);
    InitializeTransferFunctionScriptingTraitsCaches();
}
} // namespace
