#include "Modules/XR/Subsystems/Experience/XRExperienceSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

void XRExperienceKind::RegisterInterface()
{
    RegisterXRLifecycleOnlyInterface(kXRExperienceSubsystemGUID);
}

XRSubsystemDescriptor* CreateXRExperiencePrototype()
{
    return XRNew<XRExperienceSubsystemDescriptor>(__FILE__, __LINE__);
}
