// The InputLegacy module's entry: its start-up installs the mouse-event hook;
// shutdown only clears the flag (the hook stays, as the module's code does).
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gInputLegacyModuleFlag;
ModuleDescriptor gInputLegacyDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_InputLegacy()
{
    gInputLegacyDescriptor = {nullptr, 0};
    return &gInputLegacyDescriptor;
}

void InputLegacyModuleStartup()
{
    if (!gInputLegacyModuleFlag.BeginStartup())
        return;
    SetMouseEventsHook(&SendMouseEventsIfUsed);
}

void InputLegacyModuleShutdown()
{
    gInputLegacyModuleFlag.BeginShutdown();
}
