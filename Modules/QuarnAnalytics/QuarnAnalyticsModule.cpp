// The QuarnAnalytics module's entry. Its start-up first registers the
// remote-settings reader of script fields (kind 13), then creates the
// analytics session service; the core statistics start after it once the
// module's own code is in the build. Its shutdown destroys the session
// service and removes the reader last.
#include "Modules/QuarnAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/RemoteSettingsRead.h"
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
    if (!gQuarnAnalyticsModuleFlag.BeginStartup())
        return;
    RegisterRemoteSettingsRead();
    CreateAnalyticsSessionService();
}

void QuarnAnalyticsModuleShutdown()
{
    if (!gQuarnAnalyticsModuleFlag.BeginShutdown())
        return;
    DestroyAnalyticsSessionService();
    UnregisterRemoteSettingsRead();
}
