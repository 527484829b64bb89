#include "Modules/XR/Subsystems/Session/XRSessionSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRSessionKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRSessionSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRSessionPrototype()
{
    return XRNew<XRSessionSubsystemDescriptor>(__FILE__, __LINE__);
}
