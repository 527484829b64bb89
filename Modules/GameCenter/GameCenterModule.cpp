// The GameCenter module's entry. Its start-up installs the hook that delivers queued social-platform callbacks once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gGameCenterModuleFlag;
ModuleDescriptor gGameCenterDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_GameCenter()
{
    gGameCenterDescriptor = {nullptr, 0};
    return &gGameCenterDescriptor;
}

void GameCenterModuleStartup()
{
    gGameCenterModuleFlag.BeginStartup();
}

void GameCenterModuleShutdown()
{
    gGameCenterModuleFlag.BeginShutdown();
}
