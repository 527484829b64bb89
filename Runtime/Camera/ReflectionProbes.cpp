#include "Runtime/Camera/ReflectionProbes.h"
#include <atomic>
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "artifacts/iOS/codegenerator/CoreScriptingClasses.h"

namespace
{
ReflectionProbes gReflectionProbes;
std::atomic<bool> gReflectionSystemInstanceDirty{false};
ProfilerMarker gReflectionProbesUpdateMarker(kProfilerCategoryRender, "ReflectionProbes.Update");
} // namespace

bool ReflectionProbes::BuiltinUpdate()
{
    ProfilerAutoSample sample(gReflectionProbesUpdateMarker);
    // Without probes there is nothing to re-render, cull or advance.
    return false;
}

ReflectionProbes& GetReflectionProbes()
{
    return gReflectionProbes;
}

void SetReflectionSystemInstanceDirty()
{
    gReflectionSystemInstanceDirty.store(true, std::memory_order_release);
}

bool IsReflectionSystemInstanceDirty()
{
    return gReflectionSystemInstanceDirty.load(std::memory_order_acquire);
}

void ClearReflectionSystemInstanceDirty()
{
    gReflectionSystemInstanceDirty.store(false, std::memory_order_release);
}

bool InstallBuiltinRuntimeReflectionSystem()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New ||
        !core->ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system)
        return false;
    ScriptingObjectPtr builtin = CoreScriptingInvokers::BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New();
    if (!builtin)
        return false;
    CoreScriptingInvokers::ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system(builtin);
    return true;
}

bool TickRuntimeReflectionSystem()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance)
        return false;
    ScriptingObjectPtr wrapper =
        CoreScriptingInvokers::ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
    if (!wrapper)
        return false;
    bool result = false;
    CoreScriptingInvokers::ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(
        &wrapper, &result);
    return result;
}
