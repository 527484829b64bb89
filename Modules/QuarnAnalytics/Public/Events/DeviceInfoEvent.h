#pragma once
// "deviceInfo": the device, the application build and the graphics hardware.
// The full event gathers only its identity values (and their hash) when it
// is built; the expensive rest waits for FillDetails, which runs only when
// the event will be sent. A second form carries just the advertising id.
// "xrDeviceInfo": the attached VR device's properties. Main thread.
#include <cstdint>
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace QuarnEngine
{
namespace Analytics
{
class DeviceInfoEvent : public BaseAnalyticsEvent
{
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kHashSeed = 0x8F37154B;

    // The full event: identity values and "device_info_hash".
    DeviceInfoEvent();
    // The advertising form: "adsid" and "ads_tracking" only; hash 0.
    DeviceInfoEvent(const char* advertisingId, bool trackingEnabled);

    // Rows 6, 7 and 10 onwards from the platform and engine services.
    void FillDetails();
    void Serialize(JSONWrite& writer) override;

    const core::string& GetOSVersion() const { return m_OSVersion; }
    const core::string& GetAppVersion() const { return m_AppVersion; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }
    bool IsDebugBuild() const { return m_DebugBuild; }
    uint32_t GetHash() const { return m_Hash; }
    const dynamic_array<core::string>& GetEnabledVRDevices() const { return m_VRDevices; }

    // XXH32 with the event's seed over the concatenated identity texts.
    static uint32_t ComputeHash(const core::string& osVersion, const core::string& appVersion, const core::string& engineVersion,
                                bool debugBuild, const core::string& vrName, const core::string& vrModel);

private:
    bool m_AdvertisingOnly = false;
    core::string m_AdvertisingId;
    bool m_AdsTracking = false;

    core::string m_OSVersion;
    core::string m_AppVersion;
    core::string m_EngineVersion;
    bool m_DebugBuild = false;
    core::string m_VRName;
    core::string m_VRModel;
    dynamic_array<core::string> m_VRDevices;
    dynamic_array<core::string> m_BuildTags;
    bool m_ARPluginLoaded = false;
    uint32_t m_Hash = 0;

    core::string m_Model;
    core::string m_DeviceName;
    core::string m_Cpu;
    uint32_t m_CpuCount = 0;
    uint32_t m_CpuFreq = 0;
    uint32_t m_Ram = 0;
    uint32_t m_Vram = 0;
    core::string m_Screen;
    core::string m_AppResolution;
    uint32_t m_Dpi = 0;
    core::string m_Lang;
    uint32_t m_Sensors = 0;
    uint32_t m_Flags = 0;
    core::string m_AppName;
    core::string m_InstallMode;
    core::string m_InstallStore;
    core::string m_AppBuildVersion;
    int32_t m_GfxDeviceId = 0;
    int32_t m_GfxVendorId = 0;
    core::string m_GfxName;
    core::string m_GfxVendor;
    core::string m_GfxVersion;
    core::string m_GfxDriver;
    uint32_t m_GfxShader = 0;
    uint32_t m_GfxApi = 0;
    uint32_t m_GfxTex = 0;
    uint32_t m_GfxRt = 0;
    uint32_t m_GfxFlags = 0;
    int32_t m_MaxTextureSize = 0;
    uint32_t m_CopyTextureSupport = 0;
    int32_t m_MaxCubemapSize = 0;
    int32_t m_RenderTargetCount = 0;
};

class XRDeviceInfoEvent : public BaseAnalyticsEvent
{
public:
    static constexpr uint32_t kVersion = 2;
    using Points = dynamic_array<Vector3f, alignof(Vector3f)>;

    // Asks the VR device (when there is one) for every value.
    XRDeviceInfoEvent();
    void Serialize(JSONWrite& writer) override;

private:
    core::string m_Name;
    core::string m_Model;
    float m_RefreshRate = 0.0f;
    Vector3f m_PlayAreaDimension = Vector3f::zero;
    Vector3f m_TrackedAreaDimension = Vector3f::zero;
    Points m_PlayAreaGeometry;
    Points m_TrackedAreaGeometry;
    float m_RenderScale = 0.0f;
    float m_AspectRatio = -1.0f;
    float m_FieldOfView = 0.0f;
    float m_UserIpd = 0.0f;
    int32_t m_MirrorMode = -1;
    int32_t m_StereoRenderingMode = -1;
};
} // namespace Analytics
} // namespace QuarnEngine
