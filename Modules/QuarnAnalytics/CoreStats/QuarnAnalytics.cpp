#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Modules/QuarnAnalytics/Public/Events/DeviceInfoEvent.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Utilities/CommandLine.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
QuarnAnalytics* gQuarnAnalytics = nullptr;

// The members of a JSON object text into the writer's current node; other
// text (null, empty, malformed, no object) adds nothing.
void CopyParameterText(const char* parameters, JSONWrite& writer)
{
    if (parameters == nullptr || parameters[0] == '\0')
        return;
    JSONRead reader(parameters, 0);
    const JSONValue* root = reader.HasParseError() ? nullptr : reader.GetCurrentNode();
    if (root == nullptr || !root->IsObject())
        return;
    for (auto it = root->MemberBegin(); it != root->MemberEnd(); ++it)
        CopyJSONValue(writer, it->name.GetString(), it->value);
}
} // namespace

AnalyticsCoreStats::AnalyticsCoreStats()
{
    m_EventPrefix = "analytics";
    m_EventVersion = 1;
    m_DeviceStatsAllowed = true;
    m_PrefsListener.Init("prefs", &RaiseRemoteSettingsUpdated, nullptr);
    UpdateDeviceStatsService();
}

AnalyticsCoreStats::~AnalyticsCoreStats()
{
    Shutdown();
}

void AnalyticsCoreStats::Shutdown()
{
    UnregisterCallbacks();
    // A running service still reports its last stretch and its stop.
    StopService();
    m_DispatcherService.Shutdown();
}

namespace
{
constexpr const char* kUpdateSystem = "EarlyUpdate/AnalyticsCoreStatsUpdate";

void AnalyticsUpdateSystem()
{
    if (QuarnAnalytics* service = GetQuarnAnalytics())
        service->AnalyticsUpdate();
}
} // namespace

void AnalyticsCoreStats::RegisterCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks::Get().analyticsSessionStateChanged.Register(&OnSessionStateChangedCallback, this);
    m_PrefsListener.Register(m_Store);
    RegisterPlayerLoopSystem(kUpdateSystem, &AnalyticsUpdateSystem);
}

void AnalyticsCoreStats::UnregisterCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks::Get().analyticsSessionStateChanged.Unregister(&OnSessionStateChangedCallback, this);
    m_PrefsListener.Unregister();
    RegisterPlayerLoopSystem(kUpdateSystem, nullptr);
}

void AnalyticsCoreStats::OnPrepare()
{
    UpdateDeviceStatsService();
    m_CommonHeader.deviceId = m_TrackingLimited ? core::string("unknown") : GetVendorIdentifierText();
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr)
    {
        uint8_t guid[16];
        std::memcpy(guid, build->GetBuildGUID().data, sizeof(guid));
        m_CommonHeader.buildGuid = UuidToHexString(guid);
    }
    else
    {
        m_CommonHeader.buildGuid.clear();
    }
    BaseQuarnAnalytics::OnPrepare();
}

void AnalyticsCoreStats::OnRun()
{
    if (!m_TrackingLimited)
        RequestAdsIdIfNeeded();
    BaseQuarnAnalytics::OnRun();
}

void AnalyticsCoreStats::RequestAdsIdIfNeeded()
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    if (settings == nullptr || !settings->GetAdsSettings().GetEnabled() || !IsInteractiveSession() || !m_NewSession)
        return;
    // The answer may come at once, on this thread; it only queues an event.
    GetAdvertisingIdCache().Request(this);
}

void AnalyticsCoreStats::OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                                         const core::string& errorText)
{
    if (!errorText.empty() || advertisingId.empty())
        return;
    DeviceInfoEvent event(advertisingId.c_str(), trackingEnabled);
    QueueEvent(event, false, DeviceInfoEvent::kVersion);
}

void AnalyticsCoreStats::TakeHandedOverRecords()
{
    BaseQuarnAnalytics::TakeHandedOverRecords();
    const bool wasLimited = m_TrackingLimited;
    m_TrackingLimited = m_ConnectConfig.limitUserTracking;
    UpdateTrackingLimit(wasLimited);
}

void AnalyticsCoreStats::UpdateTrackingLimit(bool wasLimited)
{
    if (m_TrackingLimited == wasLimited || !m_DispatcherService.IsInitialized())
        return;
    m_CommonHeader.deviceId = m_TrackingLimited ? core::string("unknown") : GetVendorIdentifierText();
    core::string header;
    CommonHeaderToJson(m_CommonHeader, header);
    m_DispatcherService.SetSessionHeader(header);
}

uint32_t AnalyticsCoreStats::QueueEvent(BaseAnalyticsEvent& event, bool deliverNow, uint32_t ownVersion)
{
    if (!IsAnyServiceEnabled() || !IsServiceEnabledFlag())
        return 0;
    return BaseQuarnAnalytics::QueueEvent(event, deliverNow, ownVersion);
}

void AnalyticsCoreStats::SetServiceEnabled(const core::string& name, bool enabled)
{
    if (enabled)
        m_EnabledServices.insert(name);
    else
        m_EnabledServices.erase(name);
}

void AnalyticsCoreStats::UpdateDeviceStatsService()
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    SetServiceEnabled("deviceStats",
                      m_DeviceStatsAllowed && IsServiceEnabledFlag() && settings != nullptr && settings->m_Enabled);
}

namespace
{
constexpr const char* kValuesFile = "values";
constexpr const char* kValuesPreference = "quarn.analytics_values";
} // namespace

void AnalyticsCoreStats::SaveAnalyticsValues()
{
    const core::string text = PersistentValuesToText(m_Values);
    if (m_FileStorage)
        m_DispatcherService.WriteFile(core::string(kValuesFile), text.c_str(), text.size());
    else
        PlayerPrefs::SetString(kValuesPreference, text);
}

void AnalyticsCoreStats::LoadAnalyticsValues()
{
    core::string text;
    if (m_FileStorage)
    {
        if (!m_DispatcherService.ReadFile(core::string(kValuesFile), text))
            return;
    }
    else
    {
        text = PlayerPrefs::GetString(kValuesPreference, core::string());
    }
    ReadPersistentValuesFromText(m_Values, text);
}

uint64_t AnalyticsCoreStats::GetPreviousSessionId() const
{
    AnalyticsSessionService* session = GetAnalyticsSessionService();
    return session != nullptr ? session->GetPreviousSessionId() : 0;
}

void AnalyticsCoreStats::SendSessionEvents()
{
    if (!m_ValuesLoaded)
    {
        m_ValuesLoaded = true;
        LoadAnalyticsValues();
    }
    const bool installed = m_Values.appInstalled;
    if (m_NewSession)
    {
        BaseAnalyticsEventWithParam start("appStart", kDispatchEventCloseContainer);
        start.AddParam("previous_sessionid", GetPreviousSessionId());
        QueueCoreEvent(start);
        if (!installed)
        {
            SendVersionEvent("appInstall", core::string(GetQuarnVersionText()), GetApplicationVersionText());
            m_Values.appInstalled = true;
        }
    }
    else
    {
        SendNamedEvent("appResume");
    }
    CheckDeviceInfoChanges(installed);
    SaveAnalyticsValues();
}

void AnalyticsCoreStats::CheckDeviceInfoChanges(bool installed)
{
    DeviceInfoEvent device;
    const uint32_t hash = CheckDeviceInfoChanged(m_DeviceSnapshot, device, m_Values.appInfoHash, ReportsAppVersionChanges());
    if (hash == m_Values.appInfoHash)
        return;
    m_Values.appInfoHash = hash;
    const core::string engineVersion(GetQuarnVersionText());
    const core::string appVersion = GetApplicationVersionText();
    bool updateSent = false;
    if (installed)
    {
        const bool engineChanged = engineVersion != m_Values.engineVersion;
        const bool appChanged = appVersion != m_Values.appVersion && ReportsAppVersionChanges();
        if (engineChanged || appChanged)
        {
            SendVersionEvent("appUpdate", engineChanged ? engineVersion : core::string(),
                             appChanged ? appVersion : core::string());
            updateSent = true;
        }
    }
    QueueCoreEvent(device, DeviceInfoEvent::kVersion);
    if (!installed || updateSent)
    {
        m_Values.engineVersion = engineVersion;
        m_Values.appVersion = appVersion;
    }
    if (!device.GetEnabledVRDevices().empty())
    {
        XRDeviceInfoEvent xr;
        QueueCoreEvent(xr, XRDeviceInfoEvent::kVersion);
    }
}

uint32_t AnalyticsCoreStats::SendEventWithParams(const core::string& name, JSONWrite& parameters, uint32_t version,
                                                 const core::string& prefix)
{
    if (!IsAnyServiceEnabled() || !IsServiceEnabledFlag())
        return 0;
    BaseAnalyticsEventWithParam event(parameters);
    event.SetName(name.c_str());
    return SendEvent(event, prefix.empty() ? m_EventPrefix : prefix.c_str(), version, false, false);
}

uint32_t AnalyticsCoreStats::SendEventWithParams(const core::string& name, const char* parameters, uint32_t version,
                                                 const core::string& prefix)
{
    JSONWrite writer;
    CopyParameterText(parameters, writer);
    return SendEventWithParams(name, writer, version, prefix);
}

uint32_t AnalyticsCoreStats::SendEventWithParamsV1(const core::string& name, const char* parameters)
{
    return SendEventWithParams(name, parameters, 1, core::string());
}

void AnalyticsCoreStats::SendApiUsage(const core::string& apiName)
{
    JSONWrite writer;
    core::string api = apiName;
    writer.TransferString(api, "api_name");
    SendEventWithParams(core::string("apiUsage"), writer, 1, core::string());
}

SubmitResult AnalyticsCoreStats::RegisterEventLimitsResult(const core::string& name, uint32_t maxPerHour,
                                                           uint32_t maxParameters, const core::string& vendorKey,
                                                           uint32_t version, const core::string& prefix)
{
    if (!IsAnyServiceEnabled() || !IsServiceEnabledFlag())
        return kResultDisabled;
    return RegisterLimits(name, maxPerHour, maxParameters, vendorKey, version, prefix.c_str());
}

bool AnalyticsCoreStats::RegisterEventLimits(const core::string& name, uint32_t maxPerHour, uint32_t maxParameters,
                                             const core::string& vendorKey, uint32_t version,
                                             const core::string& prefix)
{
    return RegisterEventLimitsResult(name, maxPerHour, maxParameters, vendorKey, version, prefix) == kResultOk;
}

QuarnAnalytics::QuarnAnalytics()
{
    m_EventPrefix = "analytics";
    m_Constructed = true;
    UpdateAnalyticsService();
    SetIAnalytics(this);
}

QuarnAnalytics::~QuarnAnalytics()
{
    UnregisterCallbacks();
    SetIAnalytics(nullptr);
}

void QuarnAnalytics::RegisterCallbacks()
{
    AnalyticsCoreStats::RegisterCallbacks();
    if (m_AnalyticsCallbacksRegistered)
        return;
    m_AnalyticsCallbacksRegistered = true;
    m_Store->AddRef();
    m_StoreReference = m_Store;
    m_ScheduleFlag = true;
    m_Store->RegisterSectionListener(core::string("analytics"), &AnalyticsSectionListener, this);
}

void QuarnAnalytics::UnregisterCallbacks()
{
    if (m_AnalyticsCallbacksRegistered)
    {
        m_AnalyticsCallbacksRegistered = false;
        m_StoreReference->UnregisterSectionListener(core::string("analytics"), &AnalyticsSectionListener, this);
        m_StoreReference->Release();
        m_StoreReference = nullptr;
    }
    AnalyticsCoreStats::UnregisterCallbacks();
}

void QuarnAnalytics::AnalyticsSectionListener(void* service, const core::string& /*section*/, JSONRead& reader,
                                              bool /*fromServer*/, bool present)
{
    if (!present)
        return;
    QuarnAnalytics& self = *static_cast<QuarnAnalytics*>(service);
    ReadAnalyticsConfigValue(reader, self.m_CloudAnalyticsConfig, "analytics");
    std::lock_guard<std::mutex> lock(self.m_HandOverMutex);
    self.m_HandedOverAnalytics = self.m_CloudAnalyticsConfig;
    self.m_HasHandedOverAnalytics = true;
}

void QuarnAnalytics::TakeHandedOverRecords()
{
    AnalyticsCoreStats::TakeHandedOverRecords();
    std::lock_guard<std::mutex> lock(m_HandOverMutex);
    if (!m_HasHandedOverAnalytics)
        return;
    m_AnalyticsConfig = m_HandedOverAnalytics;
    m_HasHandedOverAnalytics = false;
}

void QuarnAnalytics::OnPrepare()
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    m_StartupFlag = settings != nullptr && settings->GetAnalyticsSettings().m_InitializeOnStartup;
    UpdateAnalyticsService();
    AnalyticsCoreStats::OnPrepare();
}

void QuarnAnalytics::UpdateAnalyticsService()
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    SetServiceEnabled("analytics", m_Constructed && m_AnalyticsConfig.enabled && settings != nullptr &&
                                       settings->GetAnalyticsSettings().GetEnabled());
}

SubmitResult QuarnAnalytics::CheckAnalyticsEnabled() const
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    if (settings == nullptr || !settings->GetAnalyticsSettings().GetEnabled())
        return kResultUnavailable;
    if (!m_AnalyticsConfig.enabled)
        return kResultDisabled;
    return kResultOk;
}

void QuarnAnalytics::ReadAnalyticsSection(JSONRead& reader)
{
    ReadAnalyticsConfigValue(reader, m_AnalyticsConfig, "analytics");
}

SubmitResult QuarnAnalytics::SendCustomEventName(const core::string& name)
{
    SubmitResult result = CheckAnalyticsEnabled();
    if (result != kResultOk)
        return result;
    UserCustomEvent event(name.c_str());
    return SubmitCustomEvent(event);
}

SubmitResult QuarnAnalytics::SendCustomEvent(UserCustomEvent* event)
{
    if (event == nullptr)
        return kResultInvalidArgument;
    return SubmitCustomEvent(*event);
}

SubmitResult QuarnAnalytics::SubmitCustomEvent(UserCustomEvent& event)
{
    SubmitResult result = CheckAnalyticsEnabled();
    if (result == kResultOk)
        result = CheckCustomEventLimit(event);
    if (result != kResultOk)
        return result;
    SendEvent(event, m_EventPrefix, m_EventVersion, false, true);
    return kResultOk;
}

SubmitResult QuarnAnalytics::CheckCustomEventLimit(UserCustomEvent& event)
{
    const AnalyticsEventsConfig& events = m_AnalyticsConfig.events;
    auto own = events.customLimits.find(event.GetCustomName());
    const bool hasOwn = own != events.customLimits.end();
    const LimitEventConfig& limit = hasOwn ? own->second : events.customEvent;
    LimitState& state = hasOwn ? m_CustomLimitStates[event.GetCustomName()] : m_SharedCustomLimitState;
    if (!limit.enabled)
        return kResultDisabled;
    if (event.GetCustomNameLength() > limit.limits)
        return kResultTooLarge;
    if (event.GetParamCount() > limit.maxNumOfItems)
        return kResultTooManyParameters;
    if (event.GetParamSize() > limit.maxTotalItemsSize)
        return kResultTooLarge;
    const core::string name = hasOwn ? event.GetCustomName() : core::string();
    if (!CheckRateWindow(limit.maxEventPerHour, state, name, true))
        return kResultRateLimited;
    return kResultOk;
}

SubmitResult QuarnAnalytics::Transaction(const core::string& productId, double amount, const core::string& currency,
                                         const core::string& receiptData, const core::string& signature,
                                         bool iapService)
{
    SubmitResult result = CheckAnalyticsEnabled();
    if (result != kResultOk)
        return result;
    if (productId.empty() || currency.empty())
        return kResultInvalidArgument;
    TransactionEvent event;
    event.productId = productId;
    event.amount = amount;
    event.currency = currency;
    event.transactionId = GenerateSessionId();
    event.iapService = iapService ? 1 : 0;
    event.receipt.data = receiptData;
    event.receipt.signature = signature;
    SendEvent(event, m_EventPrefix, m_EventVersion, false, false);
    return kResultOk;
}

void CreateQuarnAnalytics()
{
    if (gQuarnAnalytics != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(QuarnAnalytics), alignof(QuarnAnalytics), kMemDefault, 0,
                                  "Modules/QuarnAnalytics/CoreStats/QuarnAnalytics", __LINE__);
    gQuarnAnalytics = new (memory) QuarnAnalytics();
    gQuarnAnalytics->RegisterCallbacks();
}

void DestroyQuarnAnalytics()
{
    if (gQuarnAnalytics == nullptr)
        return;
    QuarnAnalytics* service = gQuarnAnalytics;
    service->Shutdown();
    gQuarnAnalytics = nullptr;
    service->~QuarnAnalytics();
    FreeMemory(service, kMemDefault);
}

QuarnAnalytics* GetQuarnAnalytics()
{
    return gQuarnAnalytics;
}
} // namespace Analytics
} // namespace QuarnEngine
