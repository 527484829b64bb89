#include "Modules/XR/Subsystems/Camera/XRCameraSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRCameraKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRCameraSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRCameraPrototype()
{
    return XRNew<XRCameraSubsystemDescriptor>(__FILE__, __LINE__);
}
