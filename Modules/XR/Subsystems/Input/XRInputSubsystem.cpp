#include "Modules/XR/Subsystems/Input/XRInputSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRInputKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRInputSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRInputPrototype()
{
    return XRNew<XRInputSubsystemDescriptor>(__FILE__, __LINE__);
}
