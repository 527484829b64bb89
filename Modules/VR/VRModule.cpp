// The VR module's entry. Its start-up creates the VR module object once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gVRModuleFlag;
ModuleDescriptor gVRDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_VR()
{
    gVRDescriptor = {nullptr, 0};
    return &gVRDescriptor;
}

void VRModuleStartup()
{
    gVRModuleFlag.BeginStartup();
}

void VRModuleShutdown()
{
    gVRModuleFlag.BeginShutdown();
}
