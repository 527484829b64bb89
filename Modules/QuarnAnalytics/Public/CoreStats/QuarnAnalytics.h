#pragma once
// The analytics core service the engine creates: AnalyticsCoreStats adds
// the set of enabled services and the interface other modules call;
// QuarnAnalytics adds the "analytics" section of the remote configuration
// with the custom events' limits, and the operations scripts call.
#include <set>
#include "Modules/QuarnAnalytics/Public/CoreStats/BaseQuarnAnalytics.h"
#include "Modules/QuarnAnalytics/CoreStats/DeviceInfoSnapshot.h"
#include "Modules/QuarnAnalytics/RemoteSettings/PersistentValues.h"
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Misc/AdvertisingIdCache.h"
#include "Runtime/Modules/ModuleInterfaces.h"

class JSONRead;
class JSONWrite;

namespace QuarnEngine
{
namespace Analytics
{
class UserCustomEvent;

// The advertising-id answer under the service's own name.
class IAdsIdListener : public AdvertisingIdListener
{
public:
    virtual void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                                 const core::string& errorText) = 0;

protected:
    ~IAdsIdListener() override = default;

private:
    void OnAdvertisingIdReceived(const core::string& identifier, bool trackingEnabled,
                                 const core::string& errorText) final
    {
        OnAdsIdReceived(identifier, trackingEnabled, errorText);
    }
};

class AnalyticsCoreStats : public BaseQuarnAnalytics, private IAdsIdListener, public IAnalytics
{
public:
    AnalyticsCoreStats();
    ~AnalyticsCoreStats() override;
    // What destruction does, while the whole object is still alive: the
    // callbacks go, a running service reports its stop, and the dispatcher
    // service stops its job thread, so that no cloud job calls into an
    // object whose derived parts are being destroyed. Whoever destroys the
    // service calls it first; again it does nothing.
    void Shutdown();

    uint32_t QueueEvent(BaseAnalyticsEvent& event, bool deliverNow, uint32_t ownVersion = 0) override;
    bool IsAnyServiceEnabled() const override { return !m_EnabledServices.empty(); }

    // IAnalytics. Parameters as the JSON text of one object.
    void SendApiUsage(const core::string& apiName) override;
    uint32_t SendEventWithParams(const core::string& name, const char* parameters, uint32_t version,
                                 const core::string& prefix) override;
    uint32_t SendEventWithParamsV1(const core::string& name, const char* parameters) override;
    bool RegisterEventLimits(const core::string& name, uint32_t maxPerHour, uint32_t maxParameters,
                             const core::string& vendorKey, uint32_t version, const core::string& prefix) override;

    // The writer-based forms: the writer's current node holds the parameters.
    uint32_t SendEventWithParams(const core::string& name, JSONWrite& parameters, uint32_t version,
                                 const core::string& prefix);
    SubmitResult RegisterEventLimitsResult(const core::string& name, uint32_t maxPerHour, uint32_t maxParameters,
                                           const core::string& vendorKey, uint32_t version, const core::string& prefix);

    // Adding a present name and removing an absent one change nothing.
    void SetServiceEnabled(const core::string& name, bool enabled);
    bool IsServiceEnabled(const core::string& name) const { return m_EnabledServices.count(name) != 0; }
    size_t GetEnabledServiceCount() const { return m_EnabledServices.size(); }
    // "deviceStats": allowed, the remote "enabled" and the project's connect switch.
    void UpdateDeviceStatsService();

    // The values as JSON: the file "values" in the service folder when the
    // application has a persistent data folder, else the preference
    // "quarn.analytics_values".
    void SaveAnalyticsValues();
    void LoadAnalyticsValues();
    PersistentValues& GetPersistentValues() { return m_Values; }
    // The session service's previous session id; 0 without a session service.
    uint64_t GetPreviousSessionId() const;
    // "appUpdate" on a changed engine or application, "deviceInfo" on a
    // changed device, "xrDeviceInfo" with a VR device.
    void CheckDeviceInfoChanges(bool installed);

    bool IsTrackingLimited() const { return m_TrackingLimited; }
    // The global "prefs" listener, registered with the callbacks.
    RemoteSettings& GetPrefsListener() { return m_PrefsListener; }
    void RegisterCallbacks() override;
    void UnregisterCallbacks() override;

protected:
    void OnPrepare() override;
    // Asks for the advertising id first, unless tracking is limited.
    void OnRun() override;
    // With the project's ads switch on, in an interactive session, for a new
    // session: the platform's advertising id, answered through OnAdsIdReceived.
    void RequestAdsIdIfNeeded();
    // A known id (no error) goes out as the advertising form of "deviceInfo".
    void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                         const core::string& errorText) override;
    void TakeHandedOverRecords() override;
    void StoreConfigEtag(const core::string& eTag) override { m_Values.configEtag = eTag; }
    // A changed tracking limit renews the header's "deviceid" and the producer's header.
    void UpdateTrackingLimit(bool wasLimited);
    // "appStart" (and "appInstall" on the installation's first run) for a
    // new session, else "appResume"; then the device check and the values.
    void SendSessionEvents() override;
    bool ReportsAppVersionChanges() const override { return true; }

    bool m_DeviceStatsAllowed = true;
    bool m_CallbacksRegistered = false;
    bool m_TrackingLimited = false;
    bool m_ValuesLoaded = false;
    PersistentValues m_Values;
    DeviceInfoSnapshot m_DeviceSnapshot;
    RemoteSettings m_PrefsListener;
    std::set<core::string> m_EnabledServices;
};

class QuarnAnalytics : public AnalyticsCoreStats
{
public:
    QuarnAnalytics();
    ~QuarnAnalytics() override;

    // 1 without connect settings or with analytics switched off in them, 2
    // with the "analytics" section's "enabled" false, else 0.
    SubmitResult CheckAnalyticsEnabled() const;
    SubmitResult SendCustomEventName(const core::string& name);
    SubmitResult SendCustomEvent(UserCustomEvent* event);
    SubmitResult Transaction(const core::string& productId, double amount, const core::string& currency,
                             const core::string& receiptData, const core::string& signature, bool iapService);
    // "analytics": constructed, the section's "enabled" and the project's analytics switch.
    void UpdateAnalyticsService();

    // The "analytics" section's listener; the service entry follows at the next preparation.
    void ReadAnalyticsSection(JSONRead& reader);
    AnalyticsConfigValue& GetAnalyticsConfig() { return m_AnalyticsConfig; }
    void RegisterCallbacks() override;
    void UnregisterCallbacks() override;

protected:
    void OnPrepare() override;
    void TakeHandedOverRecords() override;

private:
    static void AnalyticsSectionListener(void* service, const core::string& section, JSONRead& reader,
                                         bool fromServer, bool present);

    SubmitResult SubmitCustomEvent(UserCustomEvent& event);
    SubmitResult CheckCustomEventLimit(UserCustomEvent& event);

    bool m_Constructed = false;
    bool m_AnalyticsCallbacksRegistered = false;
    RemoteSettingsStore* m_StoreReference = nullptr;
    AnalyticsConfigValue m_AnalyticsConfig;
    // Cloud job thread only, then handed over like the "connect" record.
    AnalyticsConfigValue m_CloudAnalyticsConfig;
    bool m_HasHandedOverAnalytics = false;
    AnalyticsConfigValue m_HandedOverAnalytics;
    LimitStates m_CustomLimitStates;
    LimitState m_SharedCustomLimitState;
};

// The singleton: created once by the module's start-up, destroyed at its clean-up.
void CreateQuarnAnalytics();
void DestroyQuarnAnalytics();
QuarnAnalytics* GetQuarnAnalytics();
} // namespace Analytics
} // namespace QuarnEngine
