#include "Modules/XR/Subsystems/Example/XRExampleSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRExampleKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRExampleSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRExamplePrototype()
{
    return XRNew<XRExampleSubsystemDescriptor>(__FILE__, __LINE__);
}
