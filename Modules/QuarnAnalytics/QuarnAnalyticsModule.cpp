// The QuarnAnalytics module's entry. Its start-up starts the analytics session and core statistics once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gQuarnAnalyticsModuleFlag;
ModuleDescriptor gQuarnAnalyticsDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_QuarnAnalytics()
{
    gQuarnAnalyticsDescriptor = {nullptr, 0};
    return &gQuarnAnalyticsDescriptor;
}

void QuarnAnalyticsModuleStartup()
{
    gQuarnAnalyticsModuleFlag.BeginStartup();
}

void QuarnAnalyticsModuleShutdown()
{
    gQuarnAnalyticsModuleFlag.BeginShutdown();
}
