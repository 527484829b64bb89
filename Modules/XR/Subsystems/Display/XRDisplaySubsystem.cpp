#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRDisplayKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRDisplaySubsystemGUID);
}

XRSubsystemDescriptor* CreateXRDisplayPrototype()
{
    return XRNew<XRDisplaySubsystemDescriptor>(__FILE__, __LINE__);
}
