// The device answers of the analytics device information on this platform,
// installed into the analytics module at static init: the system and the
// application as the platform layer knows them. No gyroscope, no touch
// pressure, never an iPhone model; multiple touch as the game view has it.
#include <cstring>
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/SystemLanguage.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
using QuarnEngine::Analytics::AnalyticsDeviceQueries;

core::string DeviceQueryText(const char* text)
{
    return core::string(text ? text : "", kMemString);
}

const AnalyticsDeviceQueries kPlatformDeviceQueries = {
    &systeminfo::GetOperatingSystemString,
    &GetApplicationShortVersion,
    &GetApplicationBundleIdentifier,
    &GetApplicationInstallMode,
    &systeminfo::IsARKitLoaded,
    [] { return DeviceQueryText(GetDeviceModel()); },
    [] { return DeviceQueryText(GetDeviceName()); },
    &systeminfo::GetProcessorType,
    &GetProcessorCount,
    &GetPhysicalMemoryMB,
    &systeminfo::GetSystemLanguage,
    &EngineIsGyroAvailable,
    &IsMultiTouchEnabled,
    &IsTouchPressureSupported,
    [] {
        const char* model = GetDeviceModel();
        return model && std::strncmp(model, "iPhone", 6) == 0;
    },
    [] { return DeviceQueryText(QueryVendorIdentifierCached()); },
};

void InstallDeviceQueries(void*)
{
    QuarnEngine::Analytics::SetAnalyticsDeviceQueries(&kPlatformDeviceQueries);
}

void RemoveDeviceQueries(void*)
{
    if (QuarnEngine::Analytics::GetAnalyticsDeviceQueries() == &kPlatformDeviceQueries)
        QuarnEngine::Analytics::SetAnalyticsDeviceQueries(nullptr);
}
} // namespace

static StaticInitCleanupEntry gAnalyticsDeviceQueriesStaticInit(&InstallDeviceQueries, &RemoveDeviceQueries, 0);
