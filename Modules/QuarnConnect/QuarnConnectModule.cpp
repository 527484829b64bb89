// The QuarnConnect module's entry: its start-up and shutdown only move its flag.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gQuarnConnectModuleFlag;
ModuleDescriptor gQuarnConnectDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_QuarnConnect()
{
    gQuarnConnectDescriptor = {nullptr, 0};
    return &gQuarnConnectDescriptor;
}

void QuarnConnectModuleStartup()
{
    gQuarnConnectModuleFlag.BeginStartup();
}

void QuarnConnectModuleShutdown()
{
    gQuarnConnectModuleFlag.BeginShutdown();
}
