// The PerformanceReporting module's entry: its start-up creates the
// performance-reporting manager, its clean-up destroys it.
#include "Modules/PerformanceReporting/PerformanceReportingManager.h"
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
    // Each call fills in the same values and returns the same address, which stays valid for the
    // life of the program.
    gPerformanceReportingDescriptor = {nullptr, 0};
    return &gPerformanceReportingDescriptor;
}

void PerformanceReportingModuleStartup()
{
    gPerformanceReportingModuleFlag.BeginStartup();
    // Create returns early when a manager already exists, so a repeated start-up makes no second
    // one.
    QuarnEngine::Analytics::PerformanceReportingManager::Create();
}

void PerformanceReportingModuleShutdown()
{
    gPerformanceReportingModuleFlag.BeginShutdown();
    // Without a manager this does nothing.
    QuarnEngine::Analytics::PerformanceReportingManager::Destroy();
}
