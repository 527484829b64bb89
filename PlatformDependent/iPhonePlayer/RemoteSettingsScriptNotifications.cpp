// The managed events of the remote settings (RemoteSettings'
// before-fetch, update-completed and updated statics), raised through the
// analytics module's generated class table, which the module itself cannot
// include. Only while the domain has the managed module, as the session
// notices do.
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "PlatformDependent/iPhonePlayer/AnalyticsScriptNotifications.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
using QuarnEngine::Analytics::RemoteSettingsManagedEvents;

void RaiseBeforeFetch()
{
    if (GetLoadedQuarnAnalyticsScriptingClasses())
        QuarnAnalyticsScriptingInvokers::RemoteSettings_RemoteSettingsBeforeFetchFromServer();
}

void RaiseUpdateCompleted(bool fromServer, bool changed, int32_t status)
{
    if (GetLoadedQuarnAnalyticsScriptingClasses())
        QuarnAnalyticsScriptingInvokers::RemoteSettings_RemoteSettingsUpdateCompleted(fromServer, changed, status);
}

void RaiseUpdated(bool fromServer)
{
    if (GetLoadedQuarnAnalyticsScriptingClasses())
        QuarnAnalyticsScriptingInvokers::RemoteSettings_RemoteSettingsUpdated(fromServer);
}

const RemoteSettingsManagedEvents kManagedEvents = {&RaiseBeforeFetch, &RaiseUpdateCompleted, &RaiseUpdated};

void InstallRemoteSettingsScriptNotifications(void*)
{
    QuarnEngine::Analytics::SetRemoteSettingsManagedEvents(&kManagedEvents);
}

void RemoveRemoteSettingsScriptNotifications(void*)
{
    if (QuarnEngine::Analytics::GetRemoteSettingsManagedEvents() == &kManagedEvents)
        QuarnEngine::Analytics::SetRemoteSettingsManagedEvents(nullptr);
}
} // namespace

static StaticInitCleanupEntry gRemoteSettingsScriptNotificationsStaticInit(&InstallRemoteSettingsScriptNotifications,
                                                                          &RemoveRemoteSettingsScriptNotifications, 0);
