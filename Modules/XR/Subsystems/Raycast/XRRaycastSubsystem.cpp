#include "Modules/XR/Subsystems/Raycast/XRRaycastSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRRaycastKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRRaycastSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRRaycastPrototype()
{
    return XRNew<XRRaycastSubsystemDescriptor>(__FILE__, __LINE__);
}
