#pragma once
// "QuarnEngine.QuarnAnalyticsModule.dll": the scripts' face of the analytics
// service. Analytics sends custom events (through CustomEventData, which owns
// one native event) and transactions; AnalyticsSessionInfo and RemoteSettings
// carry the engine's session and remote-settings notices as static events;
// RemoteConfigSettings releases its native listener.
//
// The C++ types live in QuarnEngine::AnalyticsModule: the engine's analytics
// code already uses QuarnEngine::Analytics (and a ContinuousEvent namespace
// inside it) for types of the same names. The managed names are the ones the
// class registrations give.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibTypes.h"

inline constexpr const char kQuarnAnalyticsModuleImage[] = "QuarnEngine.QuarnAnalyticsModule.dll";

namespace QuarnEngine::AnalyticsModule
{
// What the Analytics methods return (an Int32 for scripts).
enum AnalyticsResult : int32_t
{
    kResultOk = 0,
    kResultUnavailable = 1,
    kResultDisabled = 2,
    kResultTooManyParameters = 3,
    kResultTooLarge = 4,
    kResultRateLimited = 5,
    kResultInvalidArgument = 6,
};

// QuarnEngine.Analytics.AnalyticsSessionState.
enum AnalyticsSessionState : int32_t
{
    kStateStopped = 0,
    kStateStarted = 1,
    kStatePaused = 2,
    kStateResumed = 3,
};

// (AnalyticsSessionState state, long sessionId, long sessionElapsedTime, bool sessionChanged).
struct SessionStateChangedHandler : System::MulticastDelegate
{
    void Invoke(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged);
};

struct AnalyticsSessionInfo : KavexObject
{
    static void add_sessionStateChanged(SessionStateChangedHandler* handler);
    static void remove_sessionStateChanged(SessionStateChangedHandler* handler);
    // The engine's notice of a session change: the handlers get the four values.
    static void CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime,
                                        bool sessionChanged);
};

// Updated and BeforeFetchFromServer: no arguments.
struct RemoteSettingsUpdatedHandler : System::MulticastDelegate
{
    void Invoke();
};
// Completed: (bool wasUpdatedFromServer, bool settingsChanged, int serverResponse).
struct RemoteSettingsCompletedHandler : System::MulticastDelegate
{
    void Invoke(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse);
};

// QuarnEngine.RemoteSettings: the engine's "prefs" settings notices.
struct RemoteSettings : KavexObject
{
    static void add_Updated(RemoteSettingsUpdatedHandler* handler);
    static void remove_Updated(RemoteSettingsUpdatedHandler* handler);
    static void add_BeforeFetchFromServer(RemoteSettingsUpdatedHandler* handler);
    static void remove_BeforeFetchFromServer(RemoteSettingsUpdatedHandler* handler);
    static void add_Completed(RemoteSettingsCompletedHandler* handler);
    static void remove_Completed(RemoteSettingsCompletedHandler* handler);
    // Called by the engine; the flag is not passed on.
    static void RemoteSettingsUpdated(bool wasLastUpdatedFromServer);
    static void RemoteSettingsBeforeFetchFromServer();
    static void RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse);
};

// RemoteConfigSettings.Updated: (bool wasUpdatedFromServer).
struct RemoteConfigSettingsUpdatedHandler : System::MulticastDelegate
{
    void Invoke(bool wasUpdatedFromServer);
};

// QuarnEngine.RemoteConfigSettings: the native listener, released once.
struct RemoteConfigSettings : KavexObject
{
    intptr_t m_Ptr;
    RemoteConfigSettingsUpdatedHandler* Updated;

    void add_Updated(RemoteConfigSettingsUpdatedHandler* handler);
    void remove_Updated(RemoteConfigSettingsUpdatedHandler* handler);
    void Finalize();
    void Destroy();
    // Called by the engine: a null target raises NullReferenceException.
    static void RemoteConfigSettingsUpdated(RemoteConfigSettings* target, bool wasUpdatedFromServer);
};

// Named by the engine's class table; no members in this module.
struct RemoteConfigSettingsHelper : KavexObject {};
enum RemoteConfigSettingsHelperTag : int32_t
{
};
struct ContinuousEvent : KavexObject {};

// QuarnEngine.Analytics.CustomEventData: one native custom event, owned from
// construction until Destroy (Dispose or the finalizer).
struct CustomEventData : KavexObject
{
    intptr_t m_Ptr;

    void ctor(KavexString* name);
    void Dispose();
    void Finalize();
    void Destroy();
    // False for a null or repeated key; a released event raises
    // ArgumentNullException for "_quarn_self".
    bool AddString(KavexString* key, KavexString* value);
    bool AddInt32(KavexString* key, int32_t value);
    bool AddUInt32(KavexString* key, uint32_t value);
    bool AddInt64(KavexString* key, int64_t value);
    bool AddUInt64(KavexString* key, uint64_t value);
    bool AddBool(KavexString* key, bool value);
    bool AddDouble(KavexString* key, double value);
    // Every entry by its value's run-time type; a type with no rule raises
    // ArgumentException. Repeated keys are ignored; true.
    bool AddDictionary(System::Collections::Generic::Dictionary<KavexString*, KavexObject*>* eventData);
};

// QuarnEngine.Analytics.Analytics.
struct Analytics : KavexObject
{
    static bool IsInitialized();
    // An empty name raises ArgumentException; 1 without the service; a null
    // dictionary sends the name alone.
    static int32_t CustomEvent(KavexString* customEventName,
                               System::Collections::Generic::Dictionary<KavexString*, KavexObject*>* eventData);
    // An empty product id or currency raises ArgumentException (also without
    // the service); 1 without the service; null receipt texts become "".
    static int32_t Transaction(KavexString* productId, double amount, KavexString* currency,
                               KavexString* receiptPurchaseData, KavexString* signature, bool usingIAPService);
};
} // namespace QuarnEngine::AnalyticsModule
