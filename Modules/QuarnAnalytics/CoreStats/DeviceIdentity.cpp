#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
const AnalyticsDeviceQueries* gAnalyticsDeviceQueries = nullptr;

template <class Result, class... Args>
Result AskDevice(Result (*AnalyticsDeviceQueries::*query)(Args...), Result neutral)
{
    if (!gAnalyticsDeviceQueries || !(gAnalyticsDeviceQueries->*query))
        return neutral;
    return (gAnalyticsDeviceQueries->*query)();
}

core::string AskDeviceText(core::string (*AnalyticsDeviceQueries::*query)())
{
    return AskDevice(query, core::string());
}
} // namespace

void SetAnalyticsDeviceQueries(const AnalyticsDeviceQueries* queries)
{
    gAnalyticsDeviceQueries = queries;
}

const AnalyticsDeviceQueries* GetAnalyticsDeviceQueries()
{
    return gAnalyticsDeviceQueries;
}

core::string GetOSVersionText()
{
    return AskDeviceText(&AnalyticsDeviceQueries::osVersionText);
}

core::string GetApplicationVersionText()
{
    return AskDeviceText(&AnalyticsDeviceQueries::applicationVersion);
}

core::string GetBundleIdentifierText()
{
    return AskDeviceText(&AnalyticsDeviceQueries::bundleIdentifier);
}

int32_t GetInstallMode()
{
    return AskDevice(&AnalyticsDeviceQueries::installMode, 0);
}

const char* GetInstallModeName(int32_t installMode)
{
    static const char* const kNames[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor"};
    if (installMode < 0 || installMode >= static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])))
        return "";
    return kNames[installMode];
}

const char* GetInstallStoreName()
{
    return "";
}

bool HasARKitPlugin()
{
    return AskDevice(&AnalyticsDeviceQueries::hasARKitPlugin, false);
}

core::string GetDeviceModelText()
{
    return AskDeviceText(&AnalyticsDeviceQueries::deviceModel);
}

core::string GetDeviceNameText()
{
    return AskDeviceText(&AnalyticsDeviceQueries::deviceName);
}

core::string GetProcessorArchitectureName()
{
    const core::string name = AskDeviceText(&AnalyticsDeviceQueries::processorArchitecture);
    return name.empty() ? core::string("UNKNOWN") : name;
}

uint32_t GetDeviceProcessorCount()
{
    return AskDevice(&AnalyticsDeviceQueries::processorCount, 0u);
}

uint32_t GetDevicePhysicalMemoryMB()
{
    return AskDevice(&AnalyticsDeviceQueries::physicalMemoryMB, 0u);
}

int32_t GetDeviceSystemLanguage()
{
    return AskDevice(&AnalyticsDeviceQueries::systemLanguage, 42);
}

bool IsGyroAvailable()
{
    return AskDevice(&AnalyticsDeviceQueries::gyroAvailable, false);
}

bool IsMultiTouchEnabled()
{
    return AskDevice(&AnalyticsDeviceQueries::multiTouchEnabled, false);
}

bool IsTouchPressureSupported()
{
    return AskDevice(&AnalyticsDeviceQueries::touchPressureSupported, false);
}

bool IsIPhoneModel()
{
    return AskDevice(&AnalyticsDeviceQueries::iPhoneModel, false);
}

core::string GetVendorIdentifierText()
{
    return AskDeviceText(&AnalyticsDeviceQueries::vendorIdentifier);
}
} // namespace Analytics
} // namespace QuarnEngine
