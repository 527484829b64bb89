#pragma once
// The project-wide settings of the connected services: the analytics
// endpoints and switches, and one block each for crash reporting,
// purchasing, analytics, advertising and performance reporting. The global
// manager of slot 17, read from "globalgamemanagers"; the services only read
// it. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class QuarnConnectSettings;

// One service's block: its owner and its switch.
class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    virtual ~BaseConnectSettings() = default;
    BaseConnectSettings(const BaseConnectSettings&) = delete;
    BaseConnectSettings& operator=(const BaseConnectSettings&) = delete;

    virtual void SetOwner(QuarnConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() {}
    virtual void OnOwnerDestroyed() {}
    virtual void SetEnabled(bool enabled);
    virtual void ChangeEnabled(bool enabled);
    virtual void SetEnabledRaw(bool enabled) { m_Enabled = enabled; }

    bool GetEnabled() const { return m_Enabled; }
    QuarnConnectSettings* GetOwner() const { return m_Owner; }

    QuarnConnectSettings* m_Owner = nullptr;
    bool m_Enabled = false;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    explicit CrashReportingSettings(MemLabelId label) : m_EventUrl(label) {}
    // The URL is kept.
    void Reset() override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_EventUrl;
    uint32_t m_LogBufferSize = 10;
};

class QuarnPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "QuarnPurchasingSettings"; }
    void Reset() override;
    // Purchasing needs analytics: switching it on switches analytics on.
    void SetEnabled(bool enabled) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_TestMode = false;
};

class QuarnAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "QuarnAnalyticsSettings"; }
    void Reset() override;
    // Switching analytics off switches purchasing off.
    void SetEnabled(bool enabled) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_TestMode = false;
    bool m_InitializeOnStartup = true;
};

class QuarnAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "QuarnAdsSettings"; }
    explicit QuarnAdsSettings(MemLabelId label) : m_GameId(label) {}
    void Reset() override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    void Reset() override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class QuarnConnectSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 310;

    QuarnConnectSettings(MemLabelId label, ObjectCreationMode mode);
    ~QuarnConnectSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Switches off and test mode 0, then every block's own reset; the three
    // URLs stay.
    void Reset() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

    CrashReportingSettings& GetCrashReportingSettings() { return m_CrashReportingSettings; }
    QuarnPurchasingSettings& GetPurchasingSettings() { return m_PurchasingSettings; }
    QuarnAnalyticsSettings& GetAnalyticsSettings() { return m_AnalyticsSettings; }
    QuarnAdsSettings& GetAdsSettings() { return m_AdsSettings; }
    PerformanceReportingSettings& GetPerformanceReportingSettings() { return m_PerformanceReportingSettings; }
    // The five blocks: crash reporting, purchasing, analytics, ads, performance reporting.
    const dynamic_array<BaseConnectSettings*>& GetBlocks() const { return m_Blocks; }

    CrashReportingSettings m_CrashReportingSettings;
    QuarnPurchasingSettings m_PurchasingSettings;
    QuarnAnalyticsSettings m_AnalyticsSettings;
    QuarnAdsSettings m_AdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    dynamic_array<BaseConnectSettings*> m_Blocks;
    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_EventOldUrl;
    core::string m_EventUrl;
    core::string m_ConfigUrl;
    int32_t m_TestInitMode = 0;
};

// Null when the loaded project has none (every service then counts as off).
QuarnConnectSettings* GetConnectSettingsPtr();
// Only after GetConnectSettingsPtr answered non-null.
QuarnConnectSettings& GetConnectSettings();
CrashReportingSettings& GetCrashReportingSettings();
QuarnPurchasingSettings& GetPurchasingSettings();
QuarnAnalyticsSettings& GetAnalyticsSettings();
QuarnAdsSettings& GetAdsSettings();
PerformanceReportingSettings& GetPerformanceReportingSettings();

// A project id that may stand as one path component of the services'
// folders: non-empty, at most 128 bytes, not "." or "..", of letters,
// digits, '-', '_' and '.' only. Any other id would reach outside the
// service folder, or share or delete another project's files.
bool IsUsableProjectId(const char* projectId, uint64_t length);
bool IsUsableProjectId(const core::string& projectId);

// The user id that an earlier analytics version left in "values" under
// "<folder>/Quarn/<projectId>/Analytics" (else ".../Cloud/Analytics"): the
// text between "\"userid\":\"" and the next double quote, taken as it
// stands. Empty when the id is unusable (nothing is opened), or the folder,
// file, key or closing quote is missing.
core::string ReadLegacyCloudUserId(const core::string& folder, const core::string& projectId);
// The same for the application's data folder and the project's
// "cloudProjectId".
core::string ReadLegacyCloudUserId();
// The id as found in the text of a "values" file (empty when absent).
core::string ExtractLegacyCloudUserId(const char* text, uint64_t length);
