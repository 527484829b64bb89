#include "Runtime/Misc/QuarnConnectSettings.h"
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/File/ApplicationDataFolders.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace
{
Type gQuarnConnectSettingsType;
constexpr uint32_t kDefaultLogBufferSize = 10;
constexpr uint64_t kMaxProjectIdLength = 128;
// A legacy "values" file is a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxLegacyValuesSize = 1u << 20;

bool IsProjectIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// True with the whole file in text when it opens for reading; an empty file
// opens and gives empty text.
bool ReadWholeFile(const core::string& path, core::string& text)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileRead))
        return false;
    const uint64_t size = file.Size();
    text.clear();
    if (size == 0 || size > kMaxLegacyValuesSize)
        return true;
    text.resize(size);
    uint64_t read = 0;
    if (!file.Read(size, text.data(), &read) || read != size)
        text.clear();
    return true;
}
} // namespace

void BaseConnectSettings::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
}

void BaseConnectSettings::ChangeEnabled(bool enabled)
{
    m_Enabled = enabled;
}

void CrashReportingSettings::Reset()
{
    m_Enabled = false;
    m_LogBufferSize = kDefaultLogBufferSize;
}

template <class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Align();
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    transfer.Transfer(m_LogBufferSize, "m_LogBufferSize");
    transfer.Align();
}

void QuarnPurchasingSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
}

void QuarnPurchasingSettings::SetEnabled(bool enabled)
{
    BaseConnectSettings::SetEnabled(enabled);
    if (!m_Enabled || !m_Owner)
        return;
    QuarnAnalyticsSettings& analytics = m_Owner->GetAnalyticsSettings();
    if (!analytics.GetEnabled())
        analytics.SetEnabled(true);
}

template <class TransferFunction>
void QuarnPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

void QuarnAnalyticsSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
    m_InitializeOnStartup = true;
}

void QuarnAnalyticsSettings::SetEnabled(bool enabled)
{
    BaseConnectSettings::SetEnabled(enabled);
    if (m_Enabled || !m_Owner)
        return;
    QuarnPurchasingSettings& purchasing = m_Owner->GetPurchasingSettings();
    if (purchasing.GetEnabled())
        purchasing.SetEnabled(false);
}

template <class TransferFunction>
void QuarnAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Align();
}

void QuarnAdsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_GameId.clear();
}

template <class TransferFunction>
void QuarnAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_GameId, "m_GameId");
    transfer.Align();
}

void PerformanceReportingSettings::Reset()
{
    m_Enabled = false;
}

template <class TransferFunction>
void PerformanceReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

QuarnConnectSettings::QuarnConnectSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CrashReportingSettings(label)
    , m_AdsSettings(label)
    , m_Blocks(label)
    , m_EventOldUrl(label)
    , m_EventUrl(label)
    , m_ConfigUrl(label)
{
    BaseConnectSettings* const blocks[] = {&m_CrashReportingSettings, &m_PurchasingSettings, &m_AnalyticsSettings, &m_AdsSettings,
                                           &m_PerformanceReportingSettings};
    m_Blocks.reserve(5);
    for (BaseConnectSettings* block : blocks)
    {
        m_Blocks.push_back(block);
        block->SetOwner(this);
    }
}

QuarnConnectSettings::~QuarnConnectSettings()
{
    for (BaseConnectSettings* block : m_Blocks)
        block->OnOwnerDestroyed();
}

QUARN_IMPLEMENT_CLASS(QuarnConnectSettings, GlobalGameManager, kPersistentTypeID, .isSealed = true)

void QuarnConnectSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* block : m_Blocks)
        block->Reset();
}

template <class TransferFunction>
void QuarnConnectSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_EventOldUrl, "m_EventOldUrl");
    transfer.Align();
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Align();
    transfer.Transfer(m_ConfigUrl, "m_ConfigUrl");
    transfer.Align();
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_PurchasingSettings, "QuarnPurchasingSettings");
    transfer.Transfer(m_AnalyticsSettings, "QuarnAnalyticsSettings");
    transfer.Transfer(m_AdsSettings, "QuarnAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

void QuarnConnectSettings::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void QuarnConnectSettings::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

void QuarnConnectSettings::VirtualTransfer(PPtrRemapTransfer&)
{
    // The record holds no object references.
}

void QuarnConnectSettings::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void QuarnConnectSettings::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

QuarnConnectSettings* GetConnectSettingsPtr()
{
    return static_cast<QuarnConnectSettings*>(GetManagerPtrFromIndex(kManagerQuarnConnectSettings));
}

QuarnConnectSettings& GetConnectSettings()
{
    return *GetConnectSettingsPtr();
}

CrashReportingSettings& GetCrashReportingSettings()
{
    return GetConnectSettings().GetCrashReportingSettings();
}

QuarnPurchasingSettings& GetPurchasingSettings()
{
    return GetConnectSettings().GetPurchasingSettings();
}

QuarnAnalyticsSettings& GetAnalyticsSettings()
{
    return GetConnectSettings().GetAnalyticsSettings();
}

QuarnAdsSettings& GetAdsSettings()
{
    return GetConnectSettings().GetAdsSettings();
}

PerformanceReportingSettings& GetPerformanceReportingSettings()
{
    return GetConnectSettings().GetPerformanceReportingSettings();
}

bool IsUsableProjectId(const char* projectId, uint64_t length)
{
    if (!projectId || length == 0 || length > kMaxProjectIdLength)
        return false;
    if ((length == 1 && projectId[0] == '.') || (length == 2 && projectId[0] == '.' && projectId[1] == '.'))
        return false;
    for (uint64_t i = 0; i < length; ++i)
    {
        if (!IsProjectIdCharacter(projectId[i]))
            return false;
    }
    return true;
}

bool IsUsableProjectId(const core::string& projectId)
{
    return IsUsableProjectId(projectId.c_str(), projectId.size());
}

core::string ExtractLegacyCloudUserId(const char* text, uint64_t length)
{
    static const char kKey[] = "\"userid\":\"";
    constexpr uint64_t kKeyLength = sizeof(kKey) - 1;
    if (!text || length < kKeyLength)
        return core::string(kMemTempAlloc);
    for (uint64_t start = 0; start + kKeyLength <= length; ++start)
    {
        if (memcmp(text + start, kKey, kKeyLength) != 0)
            continue;
        const char* const first = text + start + kKeyLength;
        const char* const end = text + length;
        const void* const quote = memchr(first, '"', static_cast<size_t>(end - first));
        if (!quote)
            return core::string(kMemTempAlloc);
        return core::string(first, static_cast<const char*>(quote), kMemTempAlloc);
    }
    return core::string(kMemTempAlloc);
}

core::string ReadLegacyCloudUserId(const core::string& folder, const core::string& projectId)
{
    if (folder.empty() || !IsUsableProjectId(projectId))
        return core::string(kMemTempAlloc);
    static const char* const kFolderFormats[] = {"%s/Quarn/%s/Analytics", "%s/Quarn/%s/Cloud/Analytics"};
    core::string text(kMemTempAlloc);
    for (const char* format : kFolderFormats)
    {
        const core::string serviceFolder = Format(format, folder.c_str(), projectId.c_str());
        if (ReadWholeFile(AppendPathName(serviceFolder, "values"), text))
            return ExtractLegacyCloudUserId(text.c_str(), text.size());
    }
    return core::string(kMemTempAlloc);
}

core::string ReadLegacyCloudUserId()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return core::string(kMemTempAlloc);
    return ReadLegacyCloudUserId(GetPersistentDataPathApplicationSpecific(), settings->GetCloudProjectId());
}
