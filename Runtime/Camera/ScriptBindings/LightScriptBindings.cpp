/*
 * The light members resolve the script object through one helper and forward to a single getter or
 * setter of the native Light, so the check for a missing object sits in one place. The finaliser
 * goes another way: it reads the native pointer from the object's own field, logs, clears the
 * field and destroys the group last.
 */
#include "Runtime/Camera/ScriptBindings/LightScriptBindings.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The holder is a temporary that ends with this call; the reference handed back is to the native
// light itself.
Light& LightOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Light>(self).GetReference();
}
} // namespace

int32_t LightScriptBindings::get_type(ScriptingObjectPtr self)
{
    return LightOf(self).GetLightType();
}

void LightScriptBindings::get_color_Injected(ScriptingObjectPtr self, ColorRGBAf& result)
{
    result = LightOf(self).GetColor();
}

float LightScriptBindings::get_intensity(ScriptingObjectPtr self)
{
    return LightOf(self).GetIntensity();
}

void LightScriptBindings::set_intensity(ScriptingObjectPtr self, float value)
{
    LightOf(self).SetIntensity(value);
}

float LightScriptBindings::get_bounceIntensity(ScriptingObjectPtr self)
{
    return LightOf(self).GetBounceIntensity();
}

float LightScriptBindings::get_range(ScriptingObjectPtr self)
{
    return LightOf(self).GetRange();
}

void LightScriptBindings::set_range(ScriptingObjectPtr self, float value)
{
    LightOf(self).SetRange(value);
}

float LightScriptBindings::get_spotAngle(ScriptingObjectPtr self)
{
    return LightOf(self).GetSpotAngle();
}

int32_t LightScriptBindings::get_shadows(ScriptingObjectPtr self)
{
    return LightOf(self).GetShadows();
}

void LightScriptBindings::CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    // This raises for an already cleared pointer, so a second run stops here before anything is
    // logged or destroyed.
    CullingGroup& group = Scripting::GetNativePtrSelf<CullingGroup>(self);
    SubmitLogEntry(MakeLogEntry(
        "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.",
        kLogModeError, "Runtime/Camera/CullingGroup", __LINE__));
    // Finalisers run on the main thread here, so freeing now is safe; the
    // cleared pointer keeps a second finalisation from freeing it again.
    *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + Scripting::kNativePtrOffset) = nullptr;
    // The reference was taken before the field was cleared, so it still names the group.
    DestroyCullingGroup(&group);
}
