#include "Modules/XR/Subsystems/Meshing/XRMeshingSubsystem.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
int32_t NotSupported()
{
    return kXRNotSupported;
}

// The mesh provider's registration and data slots come first; RegisterLifecycleProvider is the last slot.
struct XRMeshingInterface
{
    int32_t (*slots[5])();
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
};

void FillMeshingInterface(void* memory)
{
    XRMeshingInterface& table = *static_cast<XRMeshingInterface*>(memory);
    for (auto& slot : table.slots)
        slot = &NotSupported;
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
}
} // namespace

void XRMeshingKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRMeshingSubsystemGUID, sizeof(XRMeshingInterface), &FillMeshingInterface);
}

XRSubsystemDescriptor* CreateXRMeshingPrototype()
{
    return XRNew<MeshSubsystemDescriptor>(__FILE__, __LINE__);
}
