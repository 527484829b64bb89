#include "Modules/XR/Subsystems/Gesture/XRGestureSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRGestureKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRGestureSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRGesturePrototype()
{
    return XRNew<XRGestureSubsystemDescriptor>(__FILE__, __LINE__);
}
