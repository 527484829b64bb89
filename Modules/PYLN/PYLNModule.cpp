// The PYLN module's entry: its start-up and shutdown only move its flag.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gPYLNModuleFlag;
ModuleDescriptor gPYLNDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_PYLN()
{
    gPYLNDescriptor = {nullptr, 0};
    return &gPYLNDescriptor;
}

void PYLNModuleStartup()
{
    gPYLNModuleFlag.BeginStartup();
}

void PYLNModuleShutdown()
{
    gPYLNModuleFlag.BeginShutdown();
}
