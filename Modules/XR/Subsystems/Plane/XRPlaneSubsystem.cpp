#include "Modules/XR/Subsystems/Plane/XRPlaneSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRPlaneKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRPlaneSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRPlanePrototype()
{
    return XRNew<XRPlaneSubsystemDescriptor>(__FILE__, __LINE__);
}
