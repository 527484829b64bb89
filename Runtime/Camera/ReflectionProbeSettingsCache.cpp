/*
 * Holds one managed settings object behind a strong GC handle and asks the scripting side for
 * another only when a dirty flag is set. Marking sets the flag; the next read refreshes through
 * the installed getter, stores or clears the handle and drops the flag. The apply path asks the
 * getter directly and passes its answer on, leaving cache and flag as they are. The functions
 * share one state and take no lock.
 */
#include "Runtime/Camera/ReflectionProbeSettingsCache.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct ManagedProbeSettingsState
{
    ManagedProbeSettingsMethods methods;
    ScriptingGCHandle cached;
    // Starts true, so the first read asks the scripting side.
    bool dirty = true;
};
RuntimeStatic<ManagedProbeSettingsState> gManagedProbeSettings(kMemRenderer, "Camera", "ManagedProbeSettings");

ScriptingObjectPtr AskForProbeSettings(const ManagedProbeSettingsState& state)
{
    if (!state.methods.getSettings)
        return nullptr;
    return ScriptingInvocation(state.methods.getSettings).InvokeChecked();
}
} // namespace

void SetManagedProbeSettingsMethods(const ManagedProbeSettingsMethods& methods)
{
    gManagedProbeSettings->methods = methods;
}

void RefreshManagedProbeSettings()
{
    ManagedProbeSettingsState& state = *gManagedProbeSettings;
    ScriptingObjectPtr const settings = AskForProbeSettings(state);
    if (settings)
        state.cached.AcquireStrong(settings);
    else
        state.cached.ReleaseAndClear();
    // Dropped after a null answer too, so the getter is not asked again on each read until the
    // cache is marked dirty.
    state.dirty = false;
}

void InvokeManagedProbeCallback()
{
    ManagedProbeSettingsState& state = *gManagedProbeSettings;
    if (!state.methods.applySettings)
        return;
    ScriptingObjectPtr const settings = AskForProbeSettings(state);
    ScriptingInvocation apply(state.methods.applySettings);
    apply.Arguments().AddObject(settings);
    apply.InvokeChecked();
}

void MarkManagedProbeSettingsDirty()
{
    gManagedProbeSettings->dirty = true;
}

bool IsManagedProbeSettingsDirty()
{
    return gManagedProbeSettings->dirty;
}

ScriptingObjectPtr GetManagedProbeSettings()
{
    if (gManagedProbeSettings->dirty)
        RefreshManagedProbeSettings();
    return gManagedProbeSettings->cached.GetCachedTarget();
}

bool QueryManagedProbeSettings(ScriptingObjectPtr settings)
{
    const ManagedProbeSettingsState& state = *gManagedProbeSettings;
    if (!settings || !state.methods.querySettings)
        return false;
    bool answer = false;
    ScriptingInvocation query(state.methods.querySettings);
    query.Arguments().AddObject(settings);
    query.Arguments().AddOutArgument(&answer);
    ScriptingExceptionPtr exception = nullptr;
    query.InvokeChecked(&exception);
    // An exception discards whatever the method wrote to answer before it threw.
    return exception ? false : answer;
}

void ResetManagedProbeSettings()
{
    gManagedProbeSettings->cached.ReleaseAndClear();
    gManagedProbeSettings->dirty = true;
}
