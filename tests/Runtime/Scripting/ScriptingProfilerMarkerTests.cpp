// The collector's events on the "GC.Collect" marker.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/ScriptingProfiler.h"

namespace
{
// Appends the event kind to the vector that arrives as userData, so the test can compare both the
// order and the number of events.
void Record(const ProfilerMarker*, uint16_t eventKind, uint16_t, const void*, void* userData)
{
    static_cast<std::vector<uint16_t>*>(userData)->push_back(eventKind);
}

TEST(ScriptingProfilerMarker, CollectionEventsBeginAndEndTheMarker)
{
    ProfilerMarker& marker = ScriptingProfiler::GetGCCollectMarker();
    EXPECT_STREQ(marker.GetName(), "GC.Collect");
    EXPECT_EQ(marker.GetCategory(), 17);
    EXPECT_EQ(marker.GetFlags(), 8);

    // Another test may have left a manager running. This one creates a manager just when there is
    // none, and destroys just its own.
    const bool ownManager = GetProfilerManager() == nullptr;
    if (ownManager)
        CreateProfilerManager();
    ProfilerManager& manager = *GetProfilerManager();
    EXPECT_EQ(manager.FindMarker("GC.Collect"), &marker);
    std::vector<uint16_t> events;
    ProfilerEventCallbackNode node;
    node.callback = &Record;
    node.userData = &events;
    manager.AddEventCallback(marker, node);
    // Four events go in and two must come out: 7 and 0 leave no trace on the marker.
    for (const int32_t event : {ScriptingProfiler::kGCEventCollectBegin, 7, ScriptingProfiler::kGCEventCollectEnd, 0})
        ScriptingProfiler::OnGCEvent(nullptr, event);
    // The node and the vector are locals, so the callback is removed before they go out of scope.
    manager.RemoveEventCallback(marker, node);
    EXPECT_EQ(events, (std::vector<uint16_t>{kProfilerEventBegin, kProfilerEventEnd}));
    if (ownManager)
        DestroyProfilerManager();
}
} // namespace
