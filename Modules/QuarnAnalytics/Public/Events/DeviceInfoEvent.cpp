/*
 * Gathers and writes the two events that describe the hardware, "deviceInfo" and "xrDeviceInfo". A
 * full DeviceInfoEvent first reads just the values its hash is made of; FillDetails collects the
 * rest and has to run before Serialize for those details to appear. The advertising form carries
 * only an id and a tracking switch, so FillDetails and Serialize both branch on it early.
 * XRDeviceInfoEvent does all its reading in the constructor and later leaves out empty texts and
 * lists and values that stand for "not set".
 */
#include "Modules/QuarnAnalytics/Public/Events/DeviceInfoEvent.h"
#include <cstdio>
#include <xxhash.h>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceInfoFlags.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLevel.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/SystemLanguageCode.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/QuarnVersion.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// An empty list leaves no field at all rather than an empty array.
void WriteDeviceTexts(JSONWrite& writer, const dynamic_array<core::string>& texts, const char* name)
{
    if (texts.empty())
        return;
    JSONValue* parent = writer.BeginField(name, 0);
    writer.SetCurrentArray(static_cast<rapidjson::SizeType>(texts.size()));
    for (const core::string& text : texts)
    {
        // The list is const and the writer wants a string it may modify, so each text is copied
        // first.
        core::string copy = text;
        writer.TransferString(copy, "data");
    }
    writer.EndField(parent);
}

void WriteDevicePoints(JSONWrite& writer, XRDeviceInfoEvent::Points& points, const char* name)
{
    if (points.empty())
        return;
    JSONValue* parent = writer.BeginField(name, 0);
    writer.SetCurrentArray(static_cast<rapidjson::SizeType>(points.size()));
    for (Vector3f& point : points)
        writer.TransferVector3f(point, "data");
    writer.EndField(parent);
}

core::string ResolutionText(int32_t width, int32_t height)
{
    // Two numbers of at most ten digits, " x " and the terminator need 24 characters, so 32 are
    // enough. 1920 and 1080 give "1920 x 1080".
    char text[32];
    std::snprintf(text, sizeof(text), "%u x %u", static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return core::string(text);
}

// An exact comparison: one component other than zero, as in (0, 0, 0.5), makes the vector count as
// set.
bool IsZeroVector(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Folds "no device" and "device not active" into null, so that the caller needs a single test.
IVRDevice* GetActiveVRDeviceForInfo()
{
    IVRDevice* device = GetIVRDevice();
    return device && device->GetActive() ? device : nullptr;
}
} // namespace

// The parts are joined in this fixed order without separators: OS "A", application "1.0", engine
// "2", no debug build and no VR device give "A1.020". Another order, seed or part changes the hash
// of a device that has itself not changed.
uint32_t DeviceInfoEvent::ComputeHash(const core::string& osVersion, const core::string& appVersion, const core::string& engineVersion,
                                      bool debugBuild, const core::string& vrName, const core::string& vrModel)
{
    core::string text(kMemTempAlloc);
    text += osVersion;
    text += appVersion;
    text += engineVersion;
    text += debugBuild ? '1' : '0';
    text += vrName;
    text += vrModel;
    return XXH32(text.c_str(), text.size(), kHashSeed);
}

DeviceInfoEvent::DeviceInfoEvent() : BaseAnalyticsEvent("deviceInfo", 0)
{
    m_OSVersion = GetOSVersionText();
    m_AppVersion = GetApplicationVersionText();
    m_EngineVersion = GetQuarnVersionText();
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the build counts as not a debug build.
    m_DebugBuild = settings && settings->IsDebugBuild();
    // With no active device both texts stay empty, so switching a VR device on or off also alters
    // the hash.
    if (IVRDevice* device = GetActiveVRDeviceForInfo())
    {
        m_VRName = device->GetDeviceName();
        m_VRModel = device->GetDeviceModel();
    }
    m_ARPluginLoaded = HasARKitPlugin();
    // Has to follow the assignments above, since it reads six of the members they set. The AR
    // plugin is not among them, so loading it leaves the hash as it was.
    m_Hash = ComputeHash(m_OSVersion, m_AppVersion, m_EngineVersion, m_DebugBuild, m_VRName, m_VRModel);
}

// A null id becomes an empty text. No device value is read and no hash is computed, and Serialize
// leaves before it would write them.
DeviceInfoEvent::DeviceInfoEvent(const char* advertisingId, bool trackingEnabled)
    : BaseAnalyticsEvent("deviceInfo", 0), m_AdvertisingOnly(true), m_AdvertisingId(advertisingId ? advertisingId : ""),
      m_AdsTracking(trackingEnabled)
{
}

void DeviceInfoEvent::FillDetails()
{
    // The advertising form never writes these details, so the device is not queried for them.
    if (m_AdvertisingOnly)
        return;
    // Without build settings the two lists stay as they were; while empty, they are left out of
    // the JSON.
    if (const BuildSettings* settings = GetBuildSettingsPtr())
    {
        m_VRDevices = settings->GetEnabledVRDevices();
        m_BuildTags = settings->GetBuildTags();
        m_AppBuildVersion = settings->GetVersion();
    }
    m_Model = GetDeviceModelText();
    m_DeviceName = GetDeviceNameText();
    m_Cpu = GetProcessorArchitectureName();
    m_CpuCount = GetDeviceProcessorCount();
    m_CpuFreq = 0;
    m_Ram = GetDevicePhysicalMemoryMB();

    const GraphicsCaps& caps = GetGraphicsCaps();
    // The sign is tested before the cast, because a negative size has no meaning in the unsigned
    // member; it is reported as 0.
    m_Vram = caps.videoMemoryMB > 0 ? static_cast<uint32_t>(caps.videoMemoryMB) : 0;
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        // Two sizes are reported: the display's current resolution and the screen manager's own
        // width and height. They can differ, for example "1920 x 1080" and "1280 x 720".
        const ScreenResolution display = screen->GetCurrentResolution();
        m_Screen = ResolutionText(display.width, display.height);
        m_AppResolution = ResolutionText(screen->GetWidth(), screen->GetHeight());
        // The cast cuts the fraction, so 326.7 becomes 326; zero or less is reported as 0.
        m_Dpi = screen->GetDPI() > 0.0f ? static_cast<uint32_t>(screen->GetDPI()) : 0;
    }
    else
    {
        // Both texts keep their usual form, "0 x 0", when there is no screen manager.
        m_Screen = ResolutionText(0, 0);
        m_AppResolution = ResolutionText(0, 0);
        m_Dpi = 0;
    }
    m_Lang = SystemLanguageToCode(GetDeviceSystemLanguage());
    m_Sensors = GetSensorFlags();
    m_Flags = GetDeviceFlags(caps);
    m_AppName = GetBundleIdentifierText();
    const int32_t installMode = GetInstallMode();
    m_InstallMode = GetInstallModeName(installMode);
    m_InstallStore = GetInstallStoreName();

    // OpenGL ES names no numeric device or vendor id.
    m_GfxDeviceId = 0;
    m_GfxVendorId = 0;
    m_GfxName = caps.rendererString;
    m_GfxVendor = caps.vendorString;
    m_GfxVersion = GetGraphicsVersionText(caps);
    m_GfxDriver = caps.driverVersionString;
    // The capabilities give an index, which is then mapped to a shader level; the level is what
    // gets sent, not the index.
    m_GfxShader = static_cast<uint32_t>(GetShaderLevelForIndex(ComputeShaderLevelIndex(caps.shaderCaps)));
    // The device is touched only after the check that it exists; without one the value is 0.
    m_GfxApi = IsGfxDeviceCreated() ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0;
    m_GfxTex = GetTextureFormatFlags(caps);
    m_GfxRt = GetRenderTargetFlags(caps);
    // The engine state is read at this moment, so the mask describes the engine as it is when the
    // details are filled in.
    m_GfxFlags = GetGraphicsFeatureFlags(caps, GetCurrentGraphicsFeatureState());
    m_MaxTextureSize = caps.maxTextureSize;
    m_CopyTextureSupport = static_cast<uint32_t>(caps.copyTextureSupport);
    m_MaxCubemapSize = caps.maxCubeMapSize;
    m_RenderTargetCount = caps.maxMRTs;
}

void DeviceInfoEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    // The advertising form ends after its two members, so anything both forms should carry has to
    // be written above this test.
    if (m_AdvertisingOnly)
    {
        writer.TransferString(m_AdvertisingId, "adsid");
        writer.TransferBool(m_AdsTracking, "ads_tracking");
        return;
    }
    writer.TransferString(m_OSVersion, "os_ver");
    writer.TransferString(m_AppVersion, "app_ver");
    writer.TransferBool(m_DebugBuild, "debug_build");
    WriteStringIfNotEmpty(writer, m_VRName, "vr_device_name");
    WriteStringIfNotEmpty(writer, m_VRModel, "vr_device_model");
    WriteDeviceTexts(writer, m_VRDevices, "vr_devices");
    WriteDeviceTexts(writer, m_BuildTags, "build_tags");
    // Written only when true, unlike "debug_build", which is written in either case.
    if (m_ARPluginLoaded)
        writer.TransferBool(m_ARPluginLoaded, "ar_plugin_loaded");
    // The engine version has no member of its own in this event; it shows only through the hash.
    writer.TransferUInt32(m_Hash, "device_info_hash");
    // The members from here down are filled in by FillDetails and written without a test, so an
    // empty text or a zero still appears under its key.
    writer.TransferString(m_Model, "model");
    writer.TransferString(m_DeviceName, "device_name");
    writer.TransferString(m_Cpu, "cpu");
    writer.TransferUInt32(m_CpuCount, "cpu_count");
    writer.TransferUInt32(m_CpuFreq, "cpu_freq");
    writer.TransferUInt32(m_Ram, "ram");
    writer.TransferUInt32(m_Vram, "vram");
    writer.TransferString(m_Screen, "screen");
    writer.TransferString(m_AppResolution, "app_resolution");
    writer.TransferUInt32(m_Dpi, "dpi");
    writer.TransferString(m_Lang, "lang");
    writer.TransferUInt32(m_Sensors, "sensors");
    writer.TransferUInt32(m_Flags, "flags");
    writer.TransferString(m_AppName, "app_name");
    writer.TransferString(m_InstallMode, "app_install_mode");
    writer.TransferString(m_InstallStore, "app_install_store");
    writer.TransferString(m_AppBuildVersion, "app_build_ver");
    writer.TransferInt32(m_GfxDeviceId, "gfx_device_id");
    writer.TransferInt32(m_GfxVendorId, "gfx_device_vendor_id");
    writer.TransferString(m_GfxName, "gfx_name");
    writer.TransferString(m_GfxVendor, "gfx_vendor");
    writer.TransferString(m_GfxVersion, "gfx_ver");
    writer.TransferString(m_GfxDriver, "gfx_driver");
    writer.TransferUInt32(m_GfxShader, "gfx_shader");
    writer.TransferUInt32(m_GfxApi, "gfx_api");
    writer.TransferUInt32(m_GfxTex, "gfx_tex");
    writer.TransferUInt32(m_GfxRt, "gfx_rt");
    writer.TransferUInt32(m_GfxFlags, "gfx_flags");
    writer.TransferInt32(m_MaxTextureSize, "max_texture_size");
    writer.TransferUInt32(m_CopyTextureSupport, "copy_texture_support");
    writer.TransferInt32(m_MaxCubemapSize, "max_cubemap_size");
    writer.TransferInt32(m_RenderTargetCount, "render_target_count");
}

// The two geometry lists are given the VR memory label here, before the device adds points to
// them.
XRDeviceInfoEvent::XRDeviceInfoEvent()
    : BaseAnalyticsEvent("xrDeviceInfo", 0), m_PlayAreaGeometry(kMemVR), m_TrackedAreaGeometry(kMemVR)
{
    const IVRDevice* device = GetIVRDevice();
    // Without a device the members keep their initial values, and the event can still be
    // serialized.
    if (!device)
        return;
    const bool active = device->GetActive();
    // Identity, refresh rate, eye distance and stereo mode are asked only of an active device; the
    // areas and view settings below are read from an inactive one too.
    if (active)
    {
        m_Name = device->GetDeviceName();
        m_Model = device->GetDeviceModel();
        m_RefreshRate = device->GetRefreshRate();
        m_UserIpd = device->GetUserEyeDistance();
        m_StereoRenderingMode = device->GetStereoRenderingMode();
    }
    m_PlayAreaDimension = device->GetPlayAreaDimensions();
    m_TrackedAreaDimension = device->GetTrackedAreaDimensions();
    // The device receives the list's address to fill in. If the list stays empty, Serialize leaves
    // its field out.
    device->GetPlayAreaGeometry(&m_PlayAreaGeometry);
    device->GetTrackedAreaGeometry(&m_TrackedAreaGeometry);
    m_RenderScale = device->GetRenderScale();
    m_AspectRatio = device->GetAspectRatio();
    m_FieldOfView = device->GetFieldOfView();
    m_MirrorMode = device->GetMirrorMode();
}

void XRDeviceInfoEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    WriteStringIfNotEmpty(writer, m_Name, "xr_device_name");
    WriteStringIfNotEmpty(writer, m_Model, "xr_device_model");
    // Here 0 stands for "not set", as it does for the render scale, the field of view and the eye
    // distance below.
    if (m_RefreshRate != 0.0f)
        writer.TransferFloat(m_RefreshRate, "vr_refresh_rate");
    if (!IsZeroVector(m_PlayAreaDimension))
        writer.TransferVector3f(m_PlayAreaDimension, "vr_play_area_dimension");
    if (!IsZeroVector(m_TrackedAreaDimension))
        writer.TransferVector3f(m_TrackedAreaDimension, "vr_tracked_area_dimension");
    WriteDevicePoints(writer, m_PlayAreaGeometry, "vr_play_area_geometry");
    WriteDevicePoints(writer, m_TrackedAreaGeometry, "vr_tracked_area_geometry");
    if (m_RenderScale != 0.0f)
        writer.TransferFloat(m_RenderScale, "vr_render_scale");
    // This test differs from its neighbours: an aspect ratio of 0 is written and only a negative
    // one is left out.
    if (m_AspectRatio >= 0.0f)
        writer.TransferFloat(m_AspectRatio, "vr_aspectratio");
    if (m_FieldOfView != 0.0f)
        writer.TransferFloat(m_FieldOfView, "vr_field_of_view");
    if (m_UserIpd != 0.0f)
        writer.TransferFloat(m_UserIpd, "vr_user_device_ipd");
    // For the two modes -1 means "not set", because 0 is a value that has to be sent.
    if (m_MirrorMode != -1)
        writer.TransferInt32(m_MirrorMode, "vr_device_mirror_mode");
    if (m_StereoRenderingMode != -1)
        writer.TransferInt32(m_StereoRenderingMode, "stereo_rendering_mode");
}
} // namespace Analytics
} // namespace QuarnEngine
