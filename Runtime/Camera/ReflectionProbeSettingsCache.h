#pragma once
// The reflection-probe module's cache of the scripting side's probe settings
// object: held through a strong GC handle, refreshed when the scripting side
// marks it stale. The managed methods are installed at module start-up;
// escaping managed exceptions are logged. Main thread only.
#include "Runtime/Core/ScriptingTypes.h"

struct ManagedProbeSettingsMethods
{
    // () -> the current settings object.
    ScriptingMethodPtr getSettings = nullptr;
    // (settings object) -> nothing.
    ScriptingMethodPtr applySettings = nullptr;
    // (settings object, bool* answer) -> nothing.
    ScriptingMethodPtr querySettings = nullptr;
};

// Null methods (the default) make every call a no-op.
void SetManagedProbeSettingsMethods(const ManagedProbeSettingsMethods& methods);
void RefreshManagedProbeSettings();
// Asks for an object and hands it to the apply method.
void InvokeManagedProbeCallback();
void MarkManagedProbeSettingsDirty();
bool IsManagedProbeSettingsDirty();
// Refreshes when stale, then the cached object (null until one was had).
ScriptingObjectPtr GetManagedProbeSettings();
// False without an object, a method, or after an exception.
bool QueryManagedProbeSettings(ScriptingObjectPtr settings);
// Drops the cached object and marks the cache stale (start-up state).
void ResetManagedProbeSettings();
