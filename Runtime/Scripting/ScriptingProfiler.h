#pragma once
// The collector's profiler hook: one record created at root-domain creation
// and freed at its shutdown. The runtime's GC events of kind 6 and 9 begin
// and end the "GC.Collect" marker; the runtime's hooks are empty, so none arrives.
#include <cstdint>

class ProfilerMarker;

namespace ScriptingProfiler
{
constexpr int32_t kGCEventCollectBegin = 6;
constexpr int32_t kGCEventCollectEnd = 9;

// Once: allocates the record and installs the runtime's hooks.
void Initialize();
void Cleanup();
bool IsInitialized();
// What the runtime's GC-event hook calls.
void OnGCEvent(void* userData, int32_t event);
// "GC.Collect" (category 17, flags 8), around each collection the runtime reports.
ProfilerMarker& GetGCCollectMarker();
} // namespace ScriptingProfiler
