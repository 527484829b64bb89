// The TLS module's entry: its start-up hands the scripting runtime the table
// of TLS functions (empty until the TLS layer joins the build); shutdown only
// clears the flag. Registered twice (ahead of the list and in it), it works once.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingTLS_Kavex.h"

namespace
{
ModuleFlag gTLSModuleFlag;
constinit const ScriptingTLSCallbacks kTLSCallbacks = {};
ModuleDescriptor gTLSDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_TLS()
{
    gTLSDescriptor = {nullptr, 0};
    return &gTLSDescriptor;
}

void TLSModuleStartup()
{
    if (!gTLSModuleFlag.BeginStartup())
        return;
    Scripting::SetTLSCallbacks(&kTLSCallbacks);
}

void TLSModuleShutdown()
{
    gTLSModuleFlag.BeginShutdown();
}
