// The analytics session service's notice to the scripts on every session
// state change, through the analytics module's generated class table (which
// the module itself cannot include).
#include "PlatformDependent/iPhonePlayer/AnalyticsScriptNotifications.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

QuarnAnalyticsScriptingClasses* GetLoadedQuarnAnalyticsScriptingClasses()
{
    if (gQuarnAnalyticsScriptingClasses)
        return gQuarnAnalyticsScriptingClasses;
    // A quiet lookup: without the module the table would report every class.
    if (!CommonScriptingClasses::GetClass("QuarnEngine.QuarnAnalyticsModule.dll", "QuarnEngine.Analytics", "AnalyticsSessionInfo"))
        return nullptr;
    return GetQuarnAnalyticsScriptingClasses();
}

namespace
{
// An exception is logged by the invoker and does not stop the change.
void SendSessionStateChangedToScripts(int32_t state, int64_t sessionId, int64_t elapsed, bool sessionChanged)
{
    if (!GetLoadedQuarnAnalyticsScriptingClasses())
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
