// The analytics session service's notice to the scripts on every session
// state change, through the analytics module's generated class table (which
// the module itself cannot include).
#include "Modules/QuarnAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "artifacts/iOS/codegenerator/QuarnAnalyticsScriptingClasses.h"

namespace
{
// Only through a table the domain has already built: building it here would
// report every analytics class that no managed module of the build defines
// yet. An exception is logged by the invoker and does not stop the change.
void SendSessionStateChangedToScripts(int32_t state, int64_t sessionId, int64_t elapsed, bool sessionChanged)
{
    if (!gQuarnAnalyticsScriptingClasses)
        return;
    QuarnAnalyticsScriptingInvokers::AnalyticsSessionInfo_CallSessionStateChanged(ScriptingEnumValue{state}, sessionId, elapsed,
                                                                                   sessionChanged);
}

void InstallSessionScriptNotifications(void*)
{
    SetSessionStateManagedNotifier(&SendSessionStateChangedToScripts);
}

void RemoveSessionScriptNotifications(void*)
{
    if (GetSessionStateManagedNotifier() == &SendSessionStateChangedToScripts)
        SetSessionStateManagedNotifier(nullptr);
}
} // namespace

static StaticInitCleanupEntry gSessionScriptNotificationsStaticInit(&InstallSessionScriptNotifications,
                                                                    &RemoveSessionScriptNotifications, 0);
