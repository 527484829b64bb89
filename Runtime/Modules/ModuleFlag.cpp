#include "Runtime/Modules/ModuleFlag.h"

namespace
{
// Constant-initialised, so flags of any unit can link themselves during program load.
constinit ModuleFlag* gModuleFlags = nullptr;
}

ModuleFlag::ModuleFlag() : m_Next(gModuleFlags)
{
    gModuleFlags = this;
}

bool ModuleFlag::BeginStartup()
{
    return ModuleBeginStartup(m_Initialized);
}

bool ModuleFlag::BeginShutdown()
{
    return ModuleBeginShutdown(m_Initialized);
}

bool ModuleBeginStartup(bool& initialized)
{
    if (initialized)
        return false;
    initialized = true;
    return true;
}

bool ModuleBeginShutdown(bool& initialized)
{
    if (!initialized)
        return false;
    initialized = false;
    return true;
}

void ResetModuleFlagsForTests()
{
    for (ModuleFlag* flag = gModuleFlags; flag; flag = flag->m_Next)
        flag->m_Initialized = false;
}
