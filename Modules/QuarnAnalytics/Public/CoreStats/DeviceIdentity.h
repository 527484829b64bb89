#pragma once
// The platform's answers about the device and the application that the
// analytics device information reports. The module sits below the platform
// layer, so the platform installs its table of queries at start-up; any
// query it leaves null (and every query before it installs one) answers the
// neutral value: empty text, 0 or false. Main thread.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

namespace QuarnEngine
{
namespace Analytics
{
struct AnalyticsDeviceQueries
{
    // "%s %s" of the system's name and version.
    core::string (*osVersionText)();
    // The bundle's short version, else its build version, else the player's.
    core::string (*applicationVersion)();
    core::string (*bundleIdentifier)();
    int32_t (*installMode)();
    // Whether a loaded image's path contains "ARKit".
    bool (*hasARKitPlugin)();
    core::string (*deviceModel)();
    core::string (*deviceName)();
    // "UNKNOWN" when the platform names none.
    core::string (*processorArchitecture)();
    uint32_t (*processorCount)();
    uint32_t (*physicalMemoryMB)();
    // The system language number (42 when unknown).
    int32_t (*systemLanguage)();
    bool (*gyroAvailable)();
    bool (*multiTouchEnabled)();
    bool (*touchPressureSupported)();
    bool (*iPhoneModel)();
    // The vendor identifier (the header's "deviceid").
    core::string (*vendorIdentifier)();
};

// Null restores the neutral answers.
void SetAnalyticsDeviceQueries(const AnalyticsDeviceQueries* queries);
const AnalyticsDeviceQueries* GetAnalyticsDeviceQueries();

core::string GetOSVersionText();
core::string GetApplicationVersionText();
core::string GetBundleIdentifierText();
int32_t GetInstallMode();
// 1 "store", 2 "dev_release", 3 "adhoc", 4 "enterprise", 5 "editor", else "".
const char* GetInstallModeName(int32_t installMode);
// No store installs this build: always empty.
const char* GetInstallStoreName();
bool HasARKitPlugin();
core::string GetDeviceModelText();
core::string GetDeviceNameText();
core::string GetProcessorArchitectureName();
uint32_t GetDeviceProcessorCount();
uint32_t GetDevicePhysicalMemoryMB();
int32_t GetDeviceSystemLanguage();
bool IsGyroAvailable();
bool IsMultiTouchEnabled();
bool IsTouchPressureSupported();
bool IsIPhoneModel();
core::string GetVendorIdentifierText();
} // namespace Analytics
} // namespace QuarnEngine
