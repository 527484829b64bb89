// "deviceInfo" and "xrDeviceInfo" over a table of fake device answers, a
// fake graphics capability record and a fake VR device: the identity hash,
// the member order of a filled event, the advertising form, the change
// check, and the VR members under their conditions.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Modules/QuarnAnalytics/CoreStats/DeviceInfoSnapshot.h"
#include "Modules/QuarnAnalytics/Public/Events/DeviceInfoEvent.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Modules/ModuleInterfaces.h"

using namespace QuarnEngine::Analytics;

namespace
{
const char* gDeviceInfoOSVersion = "Linux 6.1.0";

const AnalyticsDeviceQueries kDeviceInfoFakeDevice = {
    [] { return core::string(gDeviceInfoOSVersion); },
    [] { return core::string("1.2"); },
    [] { return core::string("com.quarn.plants"); },
    [] { return int32_t{1}; },
    [] { return false; },
    [] { return core::string("x86_64"); },
    [] { return core::string("bench-host"); },
    [] { return core::string(); },
    [] { return 8u; },
    [] { return 16384u; },
    [] { return int32_t{10}; },
    [] { return false; },
    [] { return true; },
    [] { return false; },
    [] { return false; },
    [] { return core::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); },
};

class DeviceInfoEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDeviceInfoOSVersion = "Linux 6.1.0";
        SetAnalyticsDeviceQueries(&kDeviceInfoFakeDevice);
        ResetGraphicsCapsForTests();
    }
    void TearDown() override
    {
        SetAnalyticsDeviceQueries(m_Previous);
        SetIVRDevice(nullptr);
        ResetGraphicsCapsForTests();
    }

    const AnalyticsDeviceQueries* m_Previous = GetAnalyticsDeviceQueries();
};

core::string DeviceInfoText(BaseAnalyticsEvent& event, uint32_t version)
{
    core::string out;
    event.SetTimestamps(7, 0);
    WriteEventJson(event, out, version, "analytics");
    return out;
}

// The event's text read back with the engine's reader.
struct DeviceInfoMessage
{
    explicit DeviceInfoMessage(BaseAnalyticsEvent& event, uint32_t version = DeviceInfoEvent::kVersion)
        : text(DeviceInfoText(event, version)), reader(text.c_str(), 0)
    {
    }
    const JSONValue& operator[](const char* name) const { return (*reader.GetCurrentNode())[name]; }

    core::string text;
    JSONRead reader;
};

std::vector<std::string> DeviceInfoKeys(const JSONValue& object)
{
    std::vector<std::string> keys;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        keys.emplace_back(it->name.GetString());
    return keys;
}

class DeviceInfoFakeVRDevice : public IVRDevice
{
public:
    void BeforeSceneLoad() override {}
    bool GetActive() const override { return active; }
    core::string GetDeviceName() const override { return "Quest 2"; }
    core::string GetDeviceModel() const override { return "Oculus"; }
    float GetRefreshRate() const override { return 90.0f; }
    float GetFieldOfView() const override { return 100.0f; }
    Vector3f GetPlayAreaDimensions() const override { return Vector3f(2.0f, 0.0f, 3.0f); }
    Vector3f GetTrackedAreaDimensions() const override { return Vector3f::zero; }
    bool GetPlayAreaGeometry(VRBoundaryPoints* points) const override
    {
        points->push_back(Vector3f(1.0f, 0.0f, 1.5f));
        points->push_back(Vector3f(-1.0f, 0.0f, -1.5f));
        return true;
    }
    float GetRenderScale() const override { return 1.5f; }
    float GetAspectRatio() const override { return 0.0f; }
    float GetUserEyeDistance() const override { return 0.0625f; }
    int32_t GetMirrorMode() const override { return 2; }
    int32_t GetStereoRenderingMode() const override { return 1; }

    bool active = true;
};

TEST_F(DeviceInfoEventTest, HashIsXXH32OfTheConcatenatedIdentity)
{
    EXPECT_EQ(DeviceInfoEvent::ComputeHash("Linux 6.1.0", "1.2", "2026.1.0f1", true, "Quest 2", "Oculus"), 3989883097u);

    DeviceInfoEvent event;
    EXPECT_EQ(event.GetHash(), 1359058336u) << "\"Linux 6.1.0\" \"1.2\" \"2026.1.0f1\" \"0\", no VR device";
    DeviceInfoFakeVRDevice device;
    SetIVRDevice(&device);
    DeviceInfoEvent withDevice;
    EXPECT_EQ(withDevice.GetHash(), DeviceInfoEvent::ComputeHash("Linux 6.1.0", "1.2", "2026.1.0f1", false, "Quest 2", "Oculus"));
}

TEST_F(DeviceInfoEventTest, BuiltEventHoldsOnlyItsIdentityUntilFilled)
{
    DeviceInfoEvent event;
    const DeviceInfoMessage built(event);
    const JSONValue& msg = built["msg"];
    EXPECT_EQ(std::string(built["type"].GetString()), "analytics.deviceInfo.v2");
    EXPECT_EQ(std::string(msg["os_ver"].GetString()), "Linux 6.1.0");
    EXPECT_EQ(std::string(msg["model"].GetString()), "");
    EXPECT_EQ(msg["cpu_count"].GetUint(), 0u);

    GraphicsCaps& caps = GetGraphicsCaps();
    SetGraphicsCapsRendererString(caps, "llvmpipe");
    std::snprintf(caps.apiVersionString, sizeof(caps.apiVersionString), "OpenGL ES 3.2 Mesa 23.1");
    std::snprintf(caps.driverVersionString, sizeof(caps.driverVersionString), "Mesa 23.1");
    event.FillDetails();
    const DeviceInfoMessage filled(event);
    const JSONValue& details = filled["msg"];
    const std::vector<std::string> expected = {
        "ts", "os_ver", "app_ver", "debug_build", "device_info_hash", "model", "device_name", "cpu", "cpu_count", "cpu_freq",
        "ram", "vram", "screen", "app_resolution", "dpi", "lang", "sensors", "flags", "app_name", "app_install_mode",
        "app_install_store", "app_build_ver", "gfx_device_id", "gfx_device_vendor_id", "gfx_name", "gfx_vendor", "gfx_ver",
        "gfx_driver", "gfx_shader", "gfx_api", "gfx_tex", "gfx_rt", "gfx_flags", "max_texture_size", "copy_texture_support",
        "max_cubemap_size", "render_target_count"};
    EXPECT_EQ(DeviceInfoKeys(details), expected) << "no VR device, no build settings, no AR kit: rows 4-8 left out";
    EXPECT_EQ(std::string(details["model"].GetString()), "x86_64");
    EXPECT_EQ(std::string(details["device_name"].GetString()), "bench-host");
    EXPECT_EQ(std::string(details["cpu"].GetString()), "UNKNOWN");
    EXPECT_EQ(details["cpu_count"].GetUint(), 8u);
    EXPECT_EQ(details["ram"].GetUint(), 16384u);
    EXPECT_EQ(details["vram"].GetUint(), 512u);
    EXPECT_EQ(std::string(details["lang"].GetString()), "en");
    EXPECT_EQ(details["sensors"].GetUint(), 0x96u) << "bits 1, 2, 7 and multiple touch (4)";
    EXPECT_EQ(std::string(details["app_name"].GetString()), "com.quarn.plants");
    EXPECT_EQ(std::string(details["app_install_mode"].GetString()), "store");
    EXPECT_EQ(std::string(details["app_install_store"].GetString()), "");
    EXPECT_EQ(std::string(details["gfx_name"].GetString()), "llvmpipe");
    EXPECT_EQ(std::string(details["gfx_ver"].GetString()), "OpenGL ES 3.2");
    EXPECT_EQ(std::string(details["gfx_driver"].GetString()), "Mesa 23.1");
    EXPECT_EQ(details["gfx_api"].GetUint(), 0u) << "no device created";
    EXPECT_EQ(details["max_texture_size"].GetInt(), 256);
    EXPECT_EQ(details["device_info_hash"].GetUint(), event.GetHash());
}

TEST_F(DeviceInfoEventTest, AdvertisingFormWritesOnlyTheIdentifierAndTracking)
{
    DeviceInfoEvent event("ad-1234", true);
    event.FillDetails();
    const DeviceInfoMessage document(event);
    EXPECT_EQ(DeviceInfoKeys(document["msg"]), (std::vector<std::string>{"ts", "adsid", "ads_tracking"}));
    EXPECT_EQ(std::string(document["msg"]["adsid"].GetString()), "ad-1234");
    EXPECT_TRUE(document["msg"]["ads_tracking"].GetBool());
    EXPECT_EQ(event.GetHash(), 0u);
}

TEST_F(DeviceInfoEventTest, ChangeCheckFillsOnlyWhenTheIdentityAndTheStoredHashDiffer)
{
    DeviceInfoSnapshot snapshot;
    // First run: nothing stored yet.
    DeviceInfoEvent first;
    const uint32_t stored = CheckDeviceInfoChanged(snapshot, first, 0, false);
    EXPECT_EQ(stored, first.GetHash());
    EXPECT_EQ(std::string(DeviceInfoMessage(first)["msg"]["model"].GetString()), "x86_64") << "filled";

    // Second run: a fresh snapshot, the same values: the stored hash, nothing filled.
    DeviceInfoSnapshot nextRun;
    DeviceInfoEvent same;
    EXPECT_EQ(CheckDeviceInfoChanged(nextRun, same, stored, false), stored);
    EXPECT_EQ(std::string(DeviceInfoMessage(same)["msg"]["model"].GetString()), "");
    // Within a run, nothing compared differs: the stored hash even when it is another.
    DeviceInfoEvent again;
    EXPECT_EQ(CheckDeviceInfoChanged(nextRun, again, 5, false), 5u);

    gDeviceInfoOSVersion = "Linux 6.2.0";
    DeviceInfoEvent upgraded;
    const uint32_t replaced = CheckDeviceInfoChanged(nextRun, upgraded, stored, false);
    EXPECT_NE(replaced, stored);
    EXPECT_EQ(replaced, upgraded.GetHash());
    EXPECT_EQ(nextRun.osVersion, core::string("Linux 6.2.0"));

    // The application version counts only when asked.
    DeviceInfoSnapshot oldApp = nextRun;
    oldApp.appVersion = "1.1";
    DeviceInfoSnapshot copy = oldApp;
    DeviceInfoEvent appOnly;
    EXPECT_EQ(CheckDeviceInfoChanged(oldApp, appOnly, 9, false), 9u);
    EXPECT_EQ(oldApp.appVersion, core::string("1.2")) << "copied even when it does not count";
    DeviceInfoEvent appCounts;
    EXPECT_EQ(CheckDeviceInfoChanged(copy, appCounts, 9, true), appCounts.GetHash());
}

TEST_F(DeviceInfoEventTest, XRMembersFollowTheDeviceAndItsConditions)
{
    XRDeviceInfoEvent none;
    const DeviceInfoMessage bare(none);
    EXPECT_EQ(std::string(bare["type"].GetString()), "analytics.xrDeviceInfo.v2");
    EXPECT_EQ(DeviceInfoKeys(bare["msg"]), std::vector<std::string>{"ts"}) << "no aspect ratio, mirror or stereo mode";

    DeviceInfoFakeVRDevice device;
    SetIVRDevice(&device);
    XRDeviceInfoEvent active;
    const DeviceInfoMessage full(active);
    const JSONValue& msg = full["msg"];
    EXPECT_EQ(DeviceInfoKeys(msg), (std::vector<std::string>{"ts", "xr_device_name", "xr_device_model", "vr_refresh_rate",
                                                    "vr_play_area_dimension", "vr_play_area_geometry", "vr_render_scale",
                                                    "vr_aspectratio", "vr_field_of_view", "vr_user_device_ipd",
                                                    "vr_device_mirror_mode", "stereo_rendering_mode"}));
    EXPECT_EQ(msg["vr_play_area_dimension"]["z"].GetFloat(), 3.0f);
    ASSERT_EQ(msg["vr_play_area_geometry"].Size(), 2u);
    EXPECT_EQ(msg["vr_play_area_geometry"][1]["x"].GetFloat(), -1.0f);
    EXPECT_EQ(msg["vr_aspectratio"].GetFloat(), 0.0f) << "0 or more is written";

    device.active = false;
    XRDeviceInfoEvent inactive;
    const DeviceInfoMessage idle(inactive);
    EXPECT_EQ(DeviceInfoKeys(idle["msg"]), (std::vector<std::string>{"ts", "vr_play_area_dimension", "vr_play_area_geometry",
                                                            "vr_render_scale", "vr_aspectratio", "vr_field_of_view",
                                                            "vr_device_mirror_mode"}))
        << "name, model, refresh rate, eye distance and stereo mode only while active";
}
} // namespace
