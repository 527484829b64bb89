#pragma once
// The bundle's "Info.json": one JSON object with the information-property
// keys the player reads ("CFBundleIdentifier", "CFBundleVersion",
// "CFBundleShortVersionString" and the interface's keys below); other members
// are ignored.
#include <cstddef>
#include <cstdint>
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"

// Larger files are refused: the file holds a handful of texts.
inline constexpr size_t kBundleInfoMaxFileSize = 256 * 1024;

// The interface's keys; a key of the wrong type counts as absent.
struct BundleInterfaceKeys
{
    // "UIStatusBarHidden": -1 absent, else 0 or 1.
    int statusBarHidden = -1;
    // "UIStatusBarStyle" is "UIStatusBarStyleLightContent".
    bool statusBarLightContent = false;
    // "Quarn_LoadingActivityIndicatorStyle": -1 absent.
    int loadingActivityIndicatorStyle = -1;
    // "UIViewControllerBasedStatusBarAppearance": -1 absent, else 0 or 1.
    int viewControllerBasedStatusBarAppearance = -1;
    // "UISupportedInterfaceOrientations" as a mask of 1 << interface
    // orientation (unknown names are skipped); 0 when absent.
    uint32_t supportedInterfaceOrientations = 0;
    // "UILaunchStoryboardName": the splash screen's storyboard.
    bool hasLaunchStoryboardName = false;
    core::string launchStoryboardName;
};

struct BundleInfoValues
{
    core::string bundleIdentifier;
    core::string buildVersion;
    core::string shortVersion;
    // A key whose value is not a string counts as absent.
    bool hasBundleIdentifier = false;
    bool hasBuildVersion = false;
    bool hasShortVersion = false;
    BundleInterfaceKeys interfaceKeys;
};

// Reads the NUL-terminated text; false, with every key absent and the reason
// in `error`, when it is not a JSON object.
bool ReadBundleInfoText(const char* text, BundleInfoValues& values, core::string& error);

// The application-information source of the main bundle: its Info.json's
// values, with the build's identifier when the file lacks one, and the build
// constants when the bundle has no Info.json (a malformed one is logged and
// counts as none). Installs without a provisioning profile are store
// installs; the store's name is empty, Linux having no such store.
ApplicationBundleValues ReadMainBundleInfo();
// The interface's keys of the main bundle's Info.json; all absent without one.
BundleInterfaceKeys ReadMainBundleInterfaceKeys();
// Forgets the Info.json read, so the next request reads it again (tests).
void ResetMainBundleInfoForTests();
