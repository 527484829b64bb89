#include "Modules/XR/Subsystems/Depth/XRDepthSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRDepthKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRDepthSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRDepthPrototype()
{
    return XRNew<XRDepthSubsystemDescriptor>(__FILE__, __LINE__);
}
