// The CrashReporting module's entry: its start-up creates the crash reporter
// (the log ring and metadata a crash report carries), its shut-down destroys it.
#include "Modules/CrashReporting/CrashReporter.h"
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
    CrashReporter::Create();
}

void CrashReportingModuleShutdown()
{
    gCrashReportingModuleFlag.BeginShutdown();
    CrashReporter::Destroy();
}
