/*
 * Forwards the enabled query of the VR settings to the current device.
 */
#include "Modules/VR/ScriptBindings/VRBindings.h"
#include "Runtime/Modules/ModuleInterfaces.h"

bool VRBindings::XRSettings_Get_Enabled()
{
    const IVRDevice* device = GetIVRDevice();
    return device && device->GetEnabled();
}
