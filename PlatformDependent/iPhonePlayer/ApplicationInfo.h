#pragma once
// The platform readers of the application's identity. Each fills its field of the
// application information cache on first use and returns a copy. The values
// come from the main bundle's Info.json (BundleInfo.h); tests may install
// another source.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

enum ApplicationInstallMode : int32_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloperBuild = 2,
    kInstallModeAdhoc = 3,
    kInstallModeEnterprise = 4,
};

core::string GetApplicationBundleIdentifier();
core::string GetApplicationBuildVersion();
// The short version string, else the build version, else the player setting
// "bundleVersion", else (before the settings are loaded) the player's version text.
core::string GetApplicationShortVersion();
// The installer's name for store installs, else empty.
core::string GetApplicationInstallerName();
int32_t GetApplicationInstallMode();

// What the application bundle holds; null texts read as absent.
struct ApplicationBundleValues
{
    const char* bundleIdentifier;
    const char* buildVersion;
    const char* shortVersion;
    const char* installerName;
    int32_t installMode;
};
using ApplicationBundleSource = ApplicationBundleValues (*)();
// Null, like the reset, restores the main bundle's Info.json.
void SetApplicationBundleSource(ApplicationBundleSource source);
void ResetApplicationBundleSource();
// The player settings' bundleVersion ("1.0" without settings), the last
// fallback of the short version.
core::string GetPlayerVersionText();
