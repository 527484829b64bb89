// The CrashReporting module's entry. Its start-up creates the crash reporter once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gCrashReportingModuleFlag;
ModuleDescriptor gCrashReportingDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_CrashReporting()
{
    gCrashReportingDescriptor = {nullptr, 0};
    return &gCrashReportingDescriptor;
}

void CrashReportingModuleStartup()
{
    gCrashReportingModuleFlag.BeginStartup();
}

void CrashReportingModuleShutdown()
{
    gCrashReportingModuleFlag.BeginShutdown();
}
