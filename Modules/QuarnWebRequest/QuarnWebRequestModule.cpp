// The QuarnWebRequest module's entry. Its start-up marks the web-request manager active and installs its hook once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gQuarnWebRequestModuleFlag;
ModuleDescriptor gQuarnWebRequestDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_QuarnWebRequest()
{
    gQuarnWebRequestDescriptor = {nullptr, 0};
    return &gQuarnWebRequestDescriptor;
}

void QuarnWebRequestModuleStartup()
{
    gQuarnWebRequestModuleFlag.BeginStartup();
}

void QuarnWebRequestModuleShutdown()
{
    gQuarnWebRequestModuleFlag.BeginShutdown();
}
