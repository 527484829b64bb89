// The GameCenter module's entry. Its start-up connects the queue of finished
// requests to the player loop, which delivers them to scripts on the main
// thread; its shutdown only clears the started flag.
#include "Modules/GameCenter/GameCenterResultQueue.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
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
    if (!gGameCenterModuleFlag.BeginStartup())
        return;
    RegisterPlayerLoopSystem("PostLateUpdate/ExecuteGameCenterCallbacks", &ExecuteGameCenterCallbacks);
}

void GameCenterModuleShutdown()
{
    gGameCenterModuleFlag.BeginShutdown();
}
