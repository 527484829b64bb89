/*
 * Turns the runtime's collection events into one profiler marker. Initialize allocates a single
 * record and passes it to the runtime's hooks; OnGCEvent then begins or ends the shared marker,
 * without using the record. The record pointer doubles as the initialized flag.
 */
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/ScriptingProfiler";
constexpr uint16_t kGCCategory = 17;
constexpr uint16_t kGCMarkerFlags = 8;

struct ScriptingProfilerRecord
{
    int32_t label;
};

ScriptingProfilerRecord* gScriptingProfiler = nullptr;
ProfilerMarker gGCCollectMarker(kGCCategory, "GC.Collect", kGCMarkerFlags);
} // namespace

void ScriptingProfiler::Initialize()
{
    if (gScriptingProfiler)
        return;
    void* memory = AllocateMemory(sizeof(ScriptingProfilerRecord), alignof(ScriptingProfilerRecord), kMemProfiler, 0,
                                  kSourceFile, __LINE__);
    // After a failed allocation no hook is installed and the pointer stays null, so a later
    // Initialize tries again.
    if (!memory)
        return;
    gScriptingProfiler = new (memory) ScriptingProfilerRecord{kMemProfilerId};
    Scripting::ProfilerInstall(gScriptingProfiler);
    Scripting::ProfilerInstallGC(&OnGCEvent, gScriptingProfiler);
}

void ScriptingProfiler::Cleanup()
{
    if (!gScriptingProfiler)
        return;
    FreeMemory(gScriptingProfiler, kMemProfiler);
    // Null again, so Initialize can build a new record after a shutdown.
    gScriptingProfiler = nullptr;
}

bool ScriptingProfiler::IsInitialized()
{
    return gScriptingProfiler != nullptr;
}

void ScriptingProfiler::OnGCEvent(void*, int32_t event)
{
    // Events of other kinds pass without effect.
    if (event == kGCEventCollectBegin)
        ProfilerBegin(gGCCollectMarker);
    else if (event == kGCEventCollectEnd)
        ProfilerEnd(gGCCollectMarker);
}

ProfilerMarker& ScriptingProfiler::GetGCCollectMarker()
{
    return gGCCollectMarker;
}
