// The XR module's entry. Its start-up creates the XR subsystem manager and registers the XR subsystem descriptors once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gXRModuleFlag;
ModuleDescriptor gXRDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_XR()
{
    gXRDescriptor = {nullptr, 0};
    return &gXRDescriptor;
}

void XRModuleStartup()
{
    gXRModuleFlag.BeginStartup();
}

void XRModuleShutdown()
{
    gXRModuleFlag.BeginShutdown();
}
