#include "PlatformDependent/iPhonePlayer/BundleInfo.h"
#include <cstring>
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

// -1 when the key is absent or not a boolean.
int ReadBoolKey(const JSONValue& object, const char* key)
{
    const JSONValue::ConstMemberIterator member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsBool())
        return -1;
    return member->value.GetBool() ? 1 : 0;
}

// The interface orientations by their names in the key's list.
constexpr const char* kInterfaceOrientationNames[] = {
    "UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown", "UIInterfaceOrientationLandscapeRight",
    "UIInterfaceOrientationLandscapeLeft"};

void ReadInterfaceKeys(const JSONValue& object, BundleInterfaceKeys& keys)
{
    keys.statusBarHidden = ReadBoolKey(object, "UIStatusBarHidden");
    keys.viewControllerBasedStatusBarAppearance = ReadBoolKey(object, "UIViewControllerBasedStatusBarAppearance");
    core::string style(kMemUtility);
    keys.statusBarLightContent = ReadKey(object, "UIStatusBarStyle", style) && style == "UIStatusBarStyleLightContent";
    keys.hasLaunchStoryboardName = ReadKey(object, "UILaunchStoryboardName", keys.launchStoryboardName);
    const JSONValue::ConstMemberIterator indicator = object.FindMember("Quarn_LoadingActivityIndicatorStyle");
    if (indicator != object.MemberEnd() && indicator->value.IsInt())
        keys.loadingActivityIndicatorStyle = indicator->value.GetInt();
    const JSONValue::ConstMemberIterator orientations = object.FindMember("UISupportedInterfaceOrientations");
    if (orientations == object.MemberEnd() || !orientations->value.IsArray())
        return;
    for (const JSONValue& name : orientations->value.GetArray())
    {
        for (uint32_t i = 0; name.IsString() && i < 4; ++i)
        {
            if (std::strcmp(name.GetString(), kInterfaceOrientationNames[i]) == 0)
                keys.supportedInterfaceOrientations |= 1u << (i + 1);
        }
    }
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
// Reads the main bundle's file unless it is the one read last; the mutex is held.
void LoadCurrentBundleInfo(MainBundleInfo& info)
{
    const char* bundle = ShellMainBundlePath();
    if (!bundle)
        bundle = "";
    if (!info.read || !info.bundlePath.equals(bundle))
        LoadMainBundleInfo(info, bundle);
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
    ReadInterfaceKeys(*root, values.interfaceKeys);
    return true;
}

ApplicationBundleValues ReadMainBundleInfo()
{
    MainBundleInfo& info = GetMainBundleInfo();
    std::lock_guard<std::mutex> lock(info.mutex);
    LoadCurrentBundleInfo(info);
    if (!info.found)
        return ApplicationBundleValues{kBuildBundleIdentifier, kBuildVersion, nullptr, nullptr, kInstallModeStore};
    const BundleInfoValues& values = info.values;
    const bool hasIdentifier = values.hasBundleIdentifier && !values.bundleIdentifier.empty();
    return ApplicationBundleValues{hasIdentifier ? values.bundleIdentifier.c_str() : kBuildBundleIdentifier,
                                   values.hasBuildVersion ? values.buildVersion.c_str() : nullptr,
                                   values.hasShortVersion ? values.shortVersion.c_str() : nullptr, nullptr, kInstallModeStore};
}

BundleInterfaceKeys ReadMainBundleInterfaceKeys()
{
    MainBundleInfo& info = GetMainBundleInfo();
    std::lock_guard<std::mutex> lock(info.mutex);
    LoadCurrentBundleInfo(info);
    return info.found ? info.values.interfaceKeys : BundleInterfaceKeys();
}

void ResetMainBundleInfoForTests()
{
    MainBundleInfo& info = GetMainBundleInfo();
    std::lock_guard<std::mutex> lock(info.mutex);
    info.read = false;
}
