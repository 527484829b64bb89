// The PerformanceReporting module's entry. Its start-up creates the performance-reporting manager once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gPerformanceReportingModuleFlag;
ModuleDescriptor gPerformanceReportingDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_PerformanceReporting()
{
    gPerformanceReportingDescriptor = {nullptr, 0};
    return &gPerformanceReportingDescriptor;
}

void PerformanceReportingModuleStartup()
{
    gPerformanceReportingModuleFlag.BeginStartup();
}

void PerformanceReportingModuleShutdown()
{
    gPerformanceReportingModuleFlag.BeginShutdown();
}
