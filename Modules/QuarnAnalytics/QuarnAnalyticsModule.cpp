// The QuarnAnalytics module's entry. Its start-up first registers the
// remote-settings reader of script fields (kind 13), then creates the
// analytics session service, then the analytics core service. Its shutdown
// undoes them in reverse: the core service, the session service, the reader.
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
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
    QuarnEngine::Analytics::CreateQuarnAnalytics();
}

void QuarnAnalyticsModuleShutdown()
{
    if (!gQuarnAnalyticsModuleFlag.BeginShutdown())
        return;
    QuarnEngine::Analytics::DestroyQuarnAnalytics();
    DestroyAnalyticsSessionService();
    UnregisterRemoteSettingsRead();
}
