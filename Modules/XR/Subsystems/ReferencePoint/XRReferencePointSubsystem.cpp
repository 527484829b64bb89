#include "Modules/XR/Subsystems/ReferencePoint/XRReferencePointSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRReferencePointKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRReferencePointSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRReferencePointPrototype()
{
    return XRNew<XRReferencePointSubsystemDescriptor>(__FILE__, __LINE__);
}
