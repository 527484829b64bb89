#include "PlatformDependent/iPhonePlayer/BundleInfo.h"
#include <mutex>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Platform/Shell/ShellBundle.h"
#include "PlatformDependent/iPhonePlayer/BundleTextFile.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kBundleInfoSource[] = "PlatformDependent/iPhonePlayer/BundleInfo";

// The bundle of the Linux player as built, for a bundle without Info.json.
constexpr const char* kBuildBundleIdentifier = "com.quarn.player";
constexpr const char* kBuildVersion = "1";

bool ReadKey(const JSONValue& object, const char* key, core::string& out)
{
    const JSONValue::ConstMemberIterator member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString())
        return false;
    out.assign(member->value.GetString(), member->value.GetStringLength());
    return true;
}

// The last bundle read and what its Info.json held: the source is asked once
// per field, and the texts it hands out live here.
struct MainBundleInfo
{
    std::mutex mutex;
    core::string bundlePath;
    bool read = false;
    bool found = false;
    BundleInfoValues values;
};

MainBundleInfo& GetMainBundleInfo()
{
    static MainBundleInfo info;
    return info;
}

void LoadMainBundleInfo(MainBundleInfo& info, const char* bundle)
{
    info.read = true;
    info.bundlePath = bundle;
    info.found = false;
    info.values = BundleInfoValues();
    if (!bundle[0])
        return;
    const core::string path = Format("%s/Info.json", bundle);
    core::string text(kMemUtility);
    core::string error(kMemUtility);
    const BundleTextFileRead read = ReadBundleTextFile(path.c_str(), kBundleInfoMaxFileSize, text, error);
    if (read == BundleTextFileRead::kMissing)
        return;
    if (read == BundleTextFileRead::kRead && ReadBundleInfoText(text.c_str(), info.values, error))
    {
        info.found = true;
        return;
    }
    const core::string message = Format("The bundle's information file '%s' cannot be read (%s); the build's values stand in.",
                                        path.c_str(), error.c_str());
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeAssetError, kBundleInfoSource, __LINE__));
}
} // namespace

bool ReadBundleInfoText(const char* text, BundleInfoValues& values, core::string& error)
{
    values = BundleInfoValues();
    const JSONRead json(text ? text : "", 0);
    const JSONValue* root = json.GetCurrentNode();
    if (json.HasParseError())
    {
        error = Format("%s at byte %zu", json.GetParseErrorText(), json.GetParseErrorOffset());
        return false;
    }
    if (!root || !root->IsObject())
    {
        error = "it does not hold a JSON object";
        return false;
    }
    values.hasBundleIdentifier = ReadKey(*root, "CFBundleIdentifier", values.bundleIdentifier);
    values.hasBuildVersion = ReadKey(*root, "CFBundleVersion", values.buildVersion);
    values.hasShortVersion = ReadKey(*root, "CFBundleShortVersionString", values.shortVersion);
    return true;
}

ApplicationBundleValues ReadMainBundleInfo()
{
    MainBundleInfo& info = GetMainBundleInfo();
    std::lock_guard<std::mutex> lock(info.mutex);
    const char* bundle = ShellMainBundlePath();
    if (!bundle)
        bundle = "";
    if (!info.read || !info.bundlePath.equals(bundle))
        LoadMainBundleInfo(info, bundle);
    if (!info.found)
        return ApplicationBundleValues{kBuildBundleIdentifier, kBuildVersion, nullptr, nullptr, kInstallModeStore};
    const BundleInfoValues& values = info.values;
    const bool hasIdentifier = values.hasBundleIdentifier && !values.bundleIdentifier.empty();
    return ApplicationBundleValues{hasIdentifier ? values.bundleIdentifier.c_str() : kBuildBundleIdentifier,
                                   values.hasBuildVersion ? values.buildVersion.c_str() : nullptr,
                                   values.hasShortVersion ? values.shortVersion.c_str() : nullptr, nullptr, kInstallModeStore};
}

void ResetMainBundleInfoForTests()
{
    MainBundleInfo& info = GetMainBundleInfo();
    std::lock_guard<std::mutex> lock(info.mutex);
    info.read = false;
}
