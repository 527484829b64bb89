#pragma once
// The managed classes and methods that the engine code of the analytics module calls, one slot each
// in this order, resolved in "QuarnEngine.QuarnAnalyticsModule.dll" once per scripting domain. Read
// slots through GetQuarnAnalyticsScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_QUARN_ANALYTICS_SCRIPTING_CLASSES(X) \
    X(AnalyticsSessionInfo, Class, "QuarnEngine.Analytics", "AnalyticsSessionInfo", "") \
    X(AnalyticsSessionInfo_CallSessionStateChanged, Method, "QuarnEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged") \
    X(AnalyticsSessionState, Class, "QuarnEngine.Analytics", "AnalyticsSessionState", "") \
    X(ContinuousEvent, Class, "QuarnEngine.Analytics", "ContinuousEvent", "") \
    X(RemoteConfigSettings_RemoteConfigSettingsUpdated, Method, "QuarnEngine", "RemoteConfigSettings", "RemoteConfigSettingsUpdated") \
    X(RemoteConfigSettingsHelper_Tag, Class, "QuarnEngine", "RemoteConfigSettingsHelper/Tag", "") \
    X(RemoteSettings_RemoteSettingsBeforeFetchFromServer, Method, "QuarnEngine", "RemoteSettings", "RemoteSettingsBeforeFetchFromServer") \
    X(RemoteSettings_RemoteSettingsUpdateCompleted, Method, "QuarnEngine", "RemoteSettings", "RemoteSettingsUpdateCompleted") \
    X(RemoteSettings_RemoteSettingsUpdated, Method, "QuarnEngine", "RemoteSettings", "RemoteSettingsUpdated")

struct QuarnAnalyticsScriptingClasses
{
    QUARN_QUARN_ANALYTICS_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(QuarnAnalytics)

// Invokers: slot, target, result, parameters, arguments. Each takes a last
// exception out-parameter: given, the exception lands there unlogged; null,
// it is logged. A null slot makes no call and gives the empty result.
#define QUARN_QUARN_ANALYTICS_SCRIPTING_INVOKERS(X) \
    X(AnalyticsSessionInfo_CallSessionStateChanged, Static, None, (ScriptingEnumValue sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged), (sessionState, sessionId, sessionElapsedTime, sessionChanged)) \
    X(RemoteSettings_RemoteSettingsBeforeFetchFromServer, Static, None, (), ()) \
    X(RemoteSettings_RemoteSettingsUpdateCompleted, Static, None, (bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse), (wasUpdatedFromServer, settingsChanged, serverResponse)) \
    X(RemoteSettings_RemoteSettingsUpdated, Static, None, (bool wasUpdatedFromServer), (wasUpdatedFromServer))

namespace QuarnAnalyticsScriptingInvokers
{
QUARN_QUARN_ANALYTICS_SCRIPTING_INVOKERS(QUARN_DECLARE_SCRIPTING_INVOKER)
}
