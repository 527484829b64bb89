/*
 * Answers the application's identity from a cache whose fields are filled on first request by the
 * Fill functions here. Those read the bundle through a replaceable source, turning null texts into
 * empty ones. A source installed after a field was filled does not alter that field, so install it
 * before the first query.
 */
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include <atomic>
#include "PlatformDependent/iPhonePlayer/BundleInfo.h"
#include "Runtime/Misc/ApplicationInfoCache.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// The player settings' default version, for a player without its settings.
constexpr const char* kPlayerVersionText = "1.0";

// Holds a function at all times: null is swapped for ReadMainBundleInfo before storing, which lets
// ReadBundle call it unchecked.
std::atomic<ApplicationBundleSource> gBundleValuesSource{&ReadMainBundleInfo};

ApplicationBundleValues ReadBundle()
{
    return gBundleValuesSource.load(std::memory_order_acquire)();
}

core::string Text(const char* text)
{
    return core::string(text ? text : "", kMemString);
}

core::string FillBundleIdentifier()
{
    return Text(ReadBundle().bundleIdentifier);
}

core::string FillBuildVersion()
{
    return Text(ReadBundle().buildVersion);
}

core::string FillShortVersion()
{
    // One read serves both tests, so the two versions come from the same answer of the source.
    // With a null short version and build version "42" the result is "42".
    const ApplicationBundleValues values = ReadBundle();
    if (values.shortVersion && *values.shortVersion)
        return Text(values.shortVersion);
    if (values.buildVersion && *values.buildVersion)
        return Text(values.buildVersion);
    return GetPlayerVersionText();
}

int32_t FillInstallMode()
{
    return ReadBundle().installMode;
}

core::string FillInstallerName()
{
    // Takes the mode through the cache, so asking for the installer name may fill the install mode
    // as well.
    if (GetApplicationInstallMode() != kInstallModeStore)
        return Text(nullptr);
    return Text(ReadBundle().installerName);
}
} // namespace

core::string GetApplicationBundleIdentifier()
{
    return GetApplicationInfoCache().GetOrFill(ApplicationInfoCache::kBundleIdentifier, &FillBundleIdentifier);
}

core::string GetApplicationBuildVersion()
{
    return GetApplicationInfoCache().GetOrFill(ApplicationInfoCache::kBuildVersion, &FillBuildVersion);
}

core::string GetApplicationShortVersion()
{
    return GetApplicationInfoCache().GetOrFill(ApplicationInfoCache::kShortVersion, &FillShortVersion);
}

core::string GetApplicationInstallerName()
{
    return GetApplicationInfoCache().GetOrFill(ApplicationInfoCache::kInstallerName, &FillInstallerName);
}

int32_t GetApplicationInstallMode()
{
    return GetApplicationInfoCache().GetOrFillInstallMode(&FillInstallMode);
}

void SetApplicationBundleSource(ApplicationBundleSource source)
{
    gBundleValuesSource.store(source ? source : &ReadMainBundleInfo, std::memory_order_release);
}

void ResetApplicationBundleSource()
{
    gBundleValuesSource.store(&ReadMainBundleInfo, std::memory_order_release);
}

core::string GetPlayerVersionText()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // An empty bundleVersion counts as unset and also gives the built-in text.
    return settings && !settings->m_BundleVersion.empty() ? settings->m_BundleVersion : Text(kPlayerVersionText);
}
