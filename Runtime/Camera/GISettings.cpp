/*
 * Decides whether realtime global illumination and realtime environment lighting are on, by
 * combining the render pipeline's answer with the flags in the settings record.
 */
#include "Runtime/Camera/GISettings.h"
#include <cassert>
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
constexpr int32_t kLightmapBakeTypeRealtime = 4;

// Called only inside asserts, which vanish when NDEBUG is defined; the attribute prevents an
// unused-function warning then.
[[maybe_unused]] bool IsOnMainThreadForGI()
{
    return GetMainThreadID() == ThreadId() || IsMainThread();
}

// The pipeline's answer; false when no managed side answers.
bool PipelineSupportsRealtimeBakeType()
{
    assert(IsOnMainThreadForGI());
    bool supported = false;
    if (!GetScriptingManager())
        return false;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef)
        return false;
    // The managed side answers by writing through the address of the local, passed as an integer.
    // The address is valid only during this call, and the result stays false if nothing is
    // written.
    CoreScriptingInvokers::SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef(
        ScriptingEnumValue{kLightmapBakeTypeRealtime}, ScriptingPointerValue{reinterpret_cast<intptr_t>(&supported)});
    return supported;
}
} // namespace

GISettings& GetGISettings()
{
    assert(IsOnMainThreadForGI());
    return MakeCurrentLightmapSettingsDataPrivate().m_GISettings;
}

bool IsRealtimeGIEnabled(const GISettings& settings)
{
    const bool supported = PipelineSupportsRealtimeBakeType();
    return supported && settings.m_EnableRealtimeLightmaps;
}

bool IsRealtimeEnvironmentLightingEnabled(const GISettings& settings)
{
    const bool supported = PipelineSupportsRealtimeBakeType();
    // Environment mode 1 with baked lightmaps on gives false; switching baked lightmaps off gives
    // true.
    return supported && settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}
