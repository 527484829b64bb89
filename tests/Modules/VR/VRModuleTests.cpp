// The VR device over a test definition and the VR module's device choice,
// loading, unloading and requests.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "Modules/VR/VRModule.h"
#include "Runtime/Modules/XRCompositorLayerRequests.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
std::vector<std::string> gEvents;

struct FakeXR : IXRForVR
{
    uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t kindMask) override
    {
        gEvents.push_back(std::string("xr create ") + namePattern);
        return kindMask & 0x3;
    }
    bool StartLegacyVRSubsystems() override { return true; }
    void StopLegacyVRSubsystems() override {}
    void DestroyLegacyVRSubsystems() override { gEvents.push_back("xr destroy"); }
    CallbackArray<>* GetFrameList(uint32_t index) override { return index < 7 ? &lists[index] : nullptr; }
    CallbackArray<> lists[7];
};

// The test plug-in: initialise fills the record as set below.
bool gInitializeResult = true;
float gRefreshRate = 72.9f;
uint8_t gCannotUnload = 0;
uint32_t gLayouts = 0;
uint32_t gEyeTextureFlags = 0;
uint32_t gSupportedModes = 0;
int32_t gUserPresence = 1;
bool gPresent = true;
int32_t gLayerCount = 0;
int32_t gLayerSubmissions = 0;
int32_t gLastSubmittedCount = 0;
void CountLayerSubmission(void* records, int32_t count)
{
    EXPECT_NE(records, nullptr);
    ++gLayerSubmissions;
    gLastSubmittedCount = count;
}

int32_t TestUserPresence()
{
    return gUserPresence;
}
void TestOnEvent(int32_t event, uint64_t)
{
    gEvents.push_back("event " + std::to_string(event));
}
bool TestInitialize(VRPluginDevice* device)
{
    if (!gInitializeResult)
        return false;
    std::strcpy(device->modelName, "Test HMD");
    device->refreshRate = gRefreshRate;
    device->cannotUnload = gCannotUnload;
    device->eyeTextures.layouts = gLayouts;
    device->eyeTextures.flags = gEyeTextureFlags;
    device->eyeTextures.supportedModes = gSupportedModes;
    device->eyeTextures.width = 0;
    device->eyeTextures.height = 0;
    device->onEvent = &TestOnEvent;
    device->userPresence = &TestUserPresence;
    device->compositorLayerCount = gLayerCount;
    device->texturesPerLayer = 1;
    device->submitLayers = &CountLayerSubmission;
    return true;
}
bool TestPresent()
{
    return gPresent;
}

std::vector<std::string> gLoaded;
void RecordLoaded(const char* name)
{
    gLoaded.emplace_back(name);
}

class VRModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEvents.clear();
        gLoaded.clear();
        gInitializeResult = true;
        gRefreshRate = 72.9f;
        gCannotUnload = 0;
        gLayouts = 0;
        gEyeTextureFlags = 0;
        gSupportedModes = 0;
        gUserPresence = 1;
        gPresent = true;
        gLayerCount = 0;
        gLayerSubmissions = 0;
        gLastSubmittedCount = 0;
        ClearVRDeviceDefinitions();
        SetXRForVR(&m_XR);
        VRModule::SetDeviceLoadedRecorderForTests(&RecordLoaded);
        SetTargetFrameRate(-1);
    }
    void TearDown() override
    {
        VRModule::Destroy();
        SetIVRDevice(nullptr);
        SetXRForVR(nullptr);
        VRModule::SetDeviceLoadedRecorderForTests(nullptr);
        ClearVRDeviceDefinitions();
        SetVRBuildDevicesForTests(nullptr);
        SetTargetFrameRate(-1);
    }
    void SetBuild(std::initializer_list<const char*> names)
    {
        m_Build.clear();
        for (const char* name : names)
            m_Build.push_back(core::string(name));
        SetVRBuildDevicesForTests(&m_Build);
    }
    void RegisterTestDefinition(const char* name = "test")
    {
        VRDeviceDefinition definition;
        std::memset(&definition, 0, sizeof(definition));
        std::strcpy(definition.name, name);
        definition.xrKindMask = 0x7;
        definition.initialize = &TestInitialize;
        definition.isPresent = &TestPresent;
        RegisterVRDeviceDefinition(&definition);
    }
    // The test device loaded and enabled through the module; null when it is not active.
    VRDevice* LoadActiveTestDevice()
    {
        SetBuild({"test"});
        RegisterTestDefinition();
        VRModule::Create();
        VRModule::Get()->LoadDevice(List({"test"}), true);
        VRDevice* device = GetLegacyVRDevice();
        return device && device->GetActive() ? device : nullptr;
    }
    static dynamic_array<core::string> List(std::initializer_list<const char*> names)
    {
        dynamic_array<core::string> list;
        for (const char* name : names)
            list.push_back(core::string(name));
        return list;
    }
    FakeXR m_XR;
    dynamic_array<core::string> m_Build;
};
} // namespace

TEST_F(VRModuleTest, EmptyBuildListRunsWithNoneAndNoDevice)
{
    SetBuild({});
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    module.CreateDeviceBeforeGraphics();
    EXPECT_EQ(GetIVRDevice(), nullptr);
    module.EnsureDeviceInitialized();
    module.Update();
    EXPECT_EQ(GetIVRDevice(), nullptr);
    EXPECT_EQ(module.GetLoadedDeviceName(), core::string("None"));
    EXPECT_TRUE(gLoaded.empty());
}

TEST_F(VRModuleTest, CardboardWithoutIntegrationExistsDuringGraphicsThenFallsBackToNone)
{
    SetBuild({"cardboard", "None"});
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    module.CreateDeviceBeforeGraphics();
    VRDevice* device = GetLegacyVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceName(), core::string("cardboard"));
    EXPECT_FALSE(module.IsDeviceInitialized());

    module.EnsureDeviceInitialized();
    module.Update();
    EXPECT_EQ(GetIVRDevice(), nullptr);
    EXPECT_EQ(module.GetLoadedDeviceName(), core::string("None"));
    EXPECT_TRUE(gLoaded.empty());
    // Two initialisations (the first device, then the reloaded one) failed, each destroying its subsystems.
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "xr destroy"), 4);
}

TEST_F(VRModuleTest, LoadingATestDeviceSetsTheFrameRateNotifiesOnceAndRestoresScales)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    SetTargetFrameRate(45);
    {
        ScopedConsoleCapture console;
        module.LoadDevice(List({"test"}), true);
        EXPECT_NE(console.Text().find("[VRDevice] Successfully created device test.\n"), std::string::npos);
    }
    VRDevice* device = GetLegacyVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->GetActive());
    EXPECT_EQ(GetTargetFrameRate(), 72);
    module.Update();
    module.Update();
    EXPECT_EQ(gLoaded, std::vector<std::string>{"test"});

    device->SetRenderScale(1.5f);
    device->SetRenderViewportScale(0.5f);
    module.UnloadDevice();
    EXPECT_EQ(GetTargetFrameRate(), 45);
    EXPECT_EQ(GetIVRDevice(), nullptr);

    module.LoadDevice(List({"test"}), true);
    ASSERT_NE(GetLegacyVRDevice(), nullptr);
    EXPECT_FLOAT_EQ(GetLegacyVRDevice()->GetRenderScale(), 1.5f);
    EXPECT_FLOAT_EQ(GetLegacyVRDevice()->GetRenderViewportScale(), 0.5f);
    // Another spelling finds the definition but not the saved scales.
    module.LoadDevice(List({"TEST"}), true);
    ASSERT_NE(GetLegacyVRDevice(), nullptr);
    EXPECT_FLOAT_EQ(GetLegacyVRDevice()->GetRenderScale(), 1.0f);
    EXPECT_FLOAT_EQ(GetLegacyVRDevice()->GetRenderViewportScale(), 1.0f);
}

TEST_F(VRModuleTest, AlreadyLoadedWarningLogsAndLoadingGoesOn)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    module.LoadDevice(List({"test"}), true);
    ScopedLogCapture capture;
    VRModule::RequestDeviceChange(List({"test"}), true, true);
    // No graphics device runs here: the request is dropped, not deferred.
    module.Update();
    EXPECT_FALSE(module.IsLoadRequested());
    VRModule::RequestDeviceChange(List({"test"}), true, true);
    module.LoadDevice(List({"test"}), true);
    std::vector<std::string> warnings;
    for (size_t i = 0; i < capture.Count(); ++i)
        if (capture.Entry(i).logType == LogType::Warning)
            warnings.push_back(capture.Entry(i).message);
    EXPECT_EQ(warnings, std::vector<std::string>{
        "Invalid request to load VR Device test that is already loaded. This might cause the device to unload on some device configurations."});
    EXPECT_NE(GetLegacyVRDevice(), nullptr);
}

TEST_F(VRModuleTest, DeviceThatCannotBeUnloadedRefusesChangeRequests)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    gCannotUnload = 1;
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    module.LoadDevice(List({"test"}), true);
    ScopedLogCapture capture;
    VRModule::RequestDeviceChange(List({"other"}), true, false);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "VRDevice test cannot be unloaded on this platform. Requested VRDevice other will not be loaded.");
    EXPECT_FALSE(module.IsLoadRequested());
    EXPECT_NE(GetLegacyVRDevice(), nullptr);
}

TEST_F(VRModuleTest, InitializeFailureDestroysSubsystemsAndSuccessHooksTheFrameLists)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    const VRDeviceDefinition* definition = FindVRDeviceDefinition("test");
    {
        gInitializeResult = false;
        VRDevice device(definition);
        EXPECT_FALSE(device.Initialize(true));
        EXPECT_EQ(gEvents, (std::vector<std::string>{"xr create test", "xr destroy"}));
        for (int list : {2, 3, 4, 5, 6})
            EXPECT_EQ(m_XR.lists[list].GetCount(), 0u) << list;
    }
    gInitializeResult = true;
    VRDevice device(definition);
    device.GetPluginRecord().renderScaleOffset = 0.0f;
    ASSERT_TRUE(device.Initialize(false));
    EXPECT_FLOAT_EQ(device.GetRenderScale(), 1.0f);
    EXPECT_TRUE(device.HasXRKinds(0x3));
    EXPECT_FALSE(device.HasXRKinds(0x4));
    for (int list : {2, 3, 4, 5, 6})
        EXPECT_EQ(m_XR.lists[list].GetCount(), 1u) << list;
    device.Shutdown();
    for (int list : {2, 3, 4, 5, 6})
        EXPECT_EQ(m_XR.lists[list].GetCount(), 0u) << list;
}

namespace
{
// Eye textures are render textures: the object model and the null graphics device.
class VRModuleEyeTextureTest : public VRModuleTest
{
protected:
    void SetUp() override
    {
        VRModuleTest::SetUp();
        StartObjectModelForTests(nullptr);
    }
    void TearDown() override
    {
        VRModuleTest::TearDown();
        StopObjectModelForTests();
    }
    ScopedNullGfxDevice m_Gfx;
};
} // namespace

TEST_F(VRModuleEyeTextureTest, EyeTexturesHalveTheRenderScaleUntilTheyFitOrFail)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    gLayouts = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(800, 600);
    const int32_t savedMaximum = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 800;
    {
        VRDevice device(FindVRDeviceDefinition("test"));
        ASSERT_TRUE(device.Initialize(false));
        // Half the screen width, the full height: 400 x 600 an eye.
        EXPECT_EQ(device.GetPluginRecord().eyeTextures.width, 0u);
        device.SetRenderScale(4.0f);
        ScopedLogCapture capture;
        device.SetEnabled(true);
        EXPECT_EQ(device.GetPluginRecord().eyeTextures.width, 400u);
        EXPECT_EQ(device.GetPluginRecord().eyeTextures.height, 600u);
        std::vector<std::string> errors;
        for (size_t i = 0; i < capture.Count(); ++i)
            if (capture.Entry(i).logType == LogType::Error)
                errors.push_back(capture.Entry(i).message);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("at render scale 4.00 exceeds max texture size 800 on one or both dimensions. Reducing render scale to 2.00"),
                  std::string::npos);
        EXPECT_NE(errors[1].find("at render scale 2.00 exceeds max texture size 800 on one or both dimensions. Reducing render scale to 1.00"),
                  std::string::npos);
        EXPECT_FLOAT_EQ(device.GetRenderScale(), 1.0f);
        EXPECT_TRUE(device.GetActive());
        device.Shutdown();
    }
    {
        // The size fits, the surfaces cannot be made.
        m_Gfx.Device().FailNthCreation(GfxNullObjectKind::kSurface, 1);
        VRDevice device(FindVRDeviceDefinition("test"));
        ASSERT_TRUE(device.Initialize(false));
        ScopedLogCapture capture;
        device.SetEnabled(true);
        bool failureLogged = false;
        for (size_t i = 0; i < capture.Count(); ++i)
            failureLogged |= capture.Entry(i).message == "Failure creating VR textures of size (800, 600) for requested render scale 1.00.";
        EXPECT_TRUE(failureLogged);
        EXPECT_FALSE(device.GetActive());
        device.Shutdown();
    }
    GetGraphicsCaps().maxTextureSize = savedMaximum;
    DestroyScreenManager();
}

TEST_F(VRModuleTest, EnablingInPortraitRequestsLandscapeAndDisablingRestoresIt)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    CreateScreenManager();
    ScreenManager& screen = GetScreenManager();
    VRDevice device(FindVRDeviceDefinition("test"));
    ASSERT_TRUE(device.Initialize(false));
    screen.SetScreenOrientation(1);
    screen.AskOrientation(1);
    device.SetEnabled(true);
    EXPECT_EQ(screen.GetRequestedOrientation(), 3);
    device.SetEnabled(false);
    EXPECT_EQ(screen.GetRequestedOrientation(), 1);

    screen.AskOrientation(4);
    screen.SetScreenOrientation(4);
    device.SetEnabled(true);
    EXPECT_EQ(screen.GetRequestedOrientation(), 4);
    device.Shutdown();
    DestroyScreenManager();
}

TEST_F(VRModuleTest, ScalesAndOperationsKeepTheirContracts)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    VRDevice device(FindVRDeviceDefinition("test"));
    EXPECT_TRUE(device.HasXRKinds(0));
    EXPECT_EQ(device.GetMirrorMode(), 1);
    EXPECT_FALSE(device.SetMirrorMode(5));
    EXPECT_FLOAT_EQ(device.GetStereoSeparation(), 0.064f);
    ASSERT_TRUE(device.Initialize(true));
    EXPECT_FALSE(device.SetMirrorMode(6));
    EXPECT_TRUE(device.SetMirrorMode(5));
    EXPECT_EQ(device.GetMirrorMode(), 5);

    struct Case
    {
        float value;
        float stored;
    };
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}})
    {
        device.SetRenderViewportScale(c.value);
        EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), c.stored) << c.value;
    }
    ScopedLogCapture capture;
    device.SetViewportScaleChangeAllowed(false);
    device.SetRenderViewportScale(0.75f);
    device.SetViewportScaleChangeAllowed(true);
    device.SetRenderViewportScaleSupported(false);
    device.SetRenderViewportScale(0.5f);
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Cannot change renderViewportScale while cameras are rendering!");
    EXPECT_EQ(capture.Entry(1).message, "RenderViewportScale is not supported on this rendering path");
    EXPECT_EQ(capture.Entry(2).message, "RenderViewportScale is not supported on this rendering path");
    EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), 1.0f);

    gEvents.clear();
    device.SetRenderScale(1.0f + 5e-7f);
    device.SetRenderScale(1.25f);
    EXPECT_EQ(gEvents, std::vector<std::string>{"event 13"});
    device.Shutdown();
}

namespace
{
struct RecordingAnalytics : IAnalytics
{
    uint32_t SendEventWithParamsV1(const core::string& name, const char* parameters) override
    {
        events.push_back(std::string(name.c_str()) + " " + parameters);
        return 1;
    }
    std::vector<std::string> events;
};

const void* gNativeTable = nullptr;
void RecordRenderThreadEvent(int32_t event, uint64_t argument, const void* table)
{
    gEvents.push_back("render thread " + std::to_string(event) + " " + std::to_string(argument));
    gNativeTable = table;
}
} // namespace

// What engine code reads through the interface comes from the device's own
// record and definition.
TEST_F(VRModuleTest, TheDeviceAnswersItsSlotsFromItsRecordAndDefinition)
{
    RecordingAnalytics analytics;
    SetIAnalytics(&analytics);
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    definition.initialize = &TestInitialize;
    definition.isPresent = &TestPresent;
    definition.capabilities[786 - 784] = true;
    VRDevice device(&definition);
    IVRDevice& vr = device;

    int32_t value = -1;
    EXPECT_FALSE(vr.GetActive());
    EXPECT_TRUE(vr.GetDefinitionFlag786());
    EXPECT_FALSE(vr.GetDefinitionFlag787());
    EXPECT_EQ(vr.CallDefinitionEntry848(1, 2), 0u);
    EXPECT_EQ(vr.CallPluginEntry440(), 2);
    EXPECT_EQ(vr.CreateWindowContext(7), nullptr);
    EXPECT_TRUE(vr.GetEyeTexturesWanted());
    EXPECT_TRUE(vr.GetMirrorToGameView());
    EXPECT_FALSE(vr.IsRenderingEye());

    ASSERT_TRUE(device.Initialize(true));
    ASSERT_TRUE(vr.GetActive());
    VRPluginDevice& record = device.GetPluginRecord();
    record.optionalValues[1] = {1, 42};
    EXPECT_FALSE(vr.TryGetPluginValue1(&value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(vr.TryGetPluginValue2(&value));
    EXPECT_EQ(value, 42);

    // Eye textures of 101 x 100 at render scale 1.5: sizes rounded half up.
    record.eyeTextures.width = 101;
    record.eyeTextures.height = 100;
    vr.SetRenderScale(1.5f);
    EXPECT_EQ(vr.GetEyeTextureWidth(), 152u);
    EXPECT_EQ(vr.GetEyeTextureHeight(), 150u);
    RenderTextureDesc desc;
    ASSERT_TRUE(vr.GetEyeTextureDescriptor(desc));
    const int32_t words[] = {desc.width, desc.height, desc.antiAliasing, desc.volumeDepth, desc.mipCount, desc.colorFormat,
                             int32_t(desc.depthFormat), int32_t(desc.dimension), desc.shadowSamplingMode, desc.xrUsage, int32_t(desc.flags)};
    EXPECT_EQ(std::vector<int32_t>(std::begin(words), std::end(words)), (std::vector<int32_t>{152, 150, 1, 1, -1, 8, 2, 2, 2, 0, 130}));

    // Viewports: the double-wide adjustment, the default rectangle, the eye aspect.
    const Rectf full(0.0f, 0.0f, 1.0f, 1.0f);
    Rectf adjusted;
    EXPECT_FALSE(vr.AdjustViewportForDoubleWide(1, 2, &full, &adjusted));
    ASSERT_TRUE(vr.AdjustViewportForDoubleWide(1, 1, &full, &adjusted));
    EXPECT_FLOAT_EQ(adjusted.x, 0.5f);
    EXPECT_FLOAT_EQ(adjusted.width, 0.5f);
    vr.SetRenderViewportScale(0.5f);
    const Rectf viewport = vr.GetViewportRect(false);
    EXPECT_FLOAT_EQ(viewport.width, 0.5f);
    EXPECT_TRUE(vr.IsDefaultViewport());
    EXPECT_FLOAT_EQ(vr.GetEyeAspectRatio(&full, 0, 0), 152.0f / 150.0f);
    record.suppliesAspectRatio = 1;
    record.aspectRatio = 1.25f;
    EXPECT_FLOAT_EQ(vr.GetEyeAspectRatio(&full, 0, 0), 1.25f);

    // Events: a camera notification, the mirror switch, a render-thread event with its native table.
    gEvents.clear();
    record.onRenderThreadEvent = &RecordRenderThreadEvent;
    vr.NotifyCamera(nullptr, 9);
    vr.SetMirrorToGameView(false);
    vr.SetMirrorToGameView(false);
    vr.HandleRenderThreadEvent(4, 77);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"event 7", "event 14", "render thread 4 77"}));
    EXPECT_NE(gNativeTable, nullptr);
    EXPECT_EQ(analytics.events, std::vector<std::string>{"deviceStatus {\"vr_device_mirror_mode\":false}"});

    vr.SetProjectionZoom(0.5f);
    EXPECT_FLOAT_EQ(vr.GetProjectionZoom(), 1.0f);
    vr.SetOcclusionMaskScale(0.2f);
    EXPECT_FLOAT_EQ(vr.GetOcclusionMaskScale(), 1.0f);
    device.Shutdown();
    SetIAnalytics(nullptr);
}

int32_t gNodeFills = 0;
void FillEyeNodes(void* records, int32_t)
{
    ++gNodeFills;
    VRNodeState* nodes = static_cast<VRNodeState*>(records);
    nodes[0].nodeType = 0;
    nodes[0].position = Vector3f(-0.035f, 0, 0);
    nodes[1].nodeType = 1;
    nodes[1].position = Vector3f(0.035f, 0, 0);
}

TEST_F(VRModuleTest, TheDeviceKeepsItsInputFromInitializeToShutdown)
{
    gNodeFills = 0;
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    definition.initialize = &TestInitialize;
    definition.isPresent = &TestPresent;
    VRDevice device(&definition);
    IVRDevice& vr = device;
    EXPECT_FALSE(vr.HasInput());
    EXPECT_EQ(vr.GetUserEyeDistance(), 0.0f);
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_TRUE(vr.HasInput());
    VRPluginDevice& record = device.GetPluginRecord();
    record.updateNodeStates = &FillEyeNodes;
    EXPECT_FLOAT_EQ(vr.GetStereoSeparation(), 0.064f);
    vr.Update();
    vr.BeginFrame();
    EXPECT_EQ(gNodeFills, 2);
    EXPECT_EQ(device.GetInput()->GetUpdateCount(), 2u);
    EXPECT_FLOAT_EQ(vr.GetNodeLocalPosition(1).x, 0.035f);
    EXPECT_NEAR(vr.GetUserEyeDistance(), 0.07f, 1e-6f);
    record.tracksEyePoses = 1;
    EXPECT_NEAR(vr.GetStereoSeparation(), 0.07f, 1e-6f);
    device.StopIfActive(); // rendering stops: the records are unused again
    EXPECT_EQ(vr.GetNodeLocalPosition(1).x, 0.0f);
    device.Shutdown();
    EXPECT_FALSE(vr.HasInput());
}

TEST_F(VRModuleTest, UserPresenceReportsEachChangeAfterTheFirstAnswer)
{
    RecordingAnalytics analytics;
    SetIAnalytics(&analytics);
    SetBuild({"test"});
    RegisterTestDefinition();
    VRDevice device(FindVRDeviceDefinition("test"));
    ASSERT_TRUE(device.Initialize(false));
    device.UpdatePresence();
    EXPECT_TRUE(analytics.events.empty());
    gUserPresence = 0;
    device.UpdatePresence();
    device.UpdatePresence();
    gUserPresence = 1;
    device.UpdatePresence();
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"deviceStatus {\"vr_user_presence\":0}", "deviceStatus {\"vr_user_presence\":1}"}));
    device.Shutdown();
    SetIAnalytics(nullptr);
}

namespace
{
struct FakeAudio : IAudio
{
    bool SetOutputDevice(const GUID* guid) override
    {
        calls.push_back(guid ? (guid->data[0] == 7 ? "known" : "unknown") : "default");
        return !guid || guid->data[0] == 7;
    }
    bool IsAudioDisabled() override { return disabled; }
    std::vector<std::string> calls;
    bool disabled = false;
};

uint8_t gOutputId[16];
const uint8_t* TestAudioOutputId()
{
    return gOutputId;
}
} // namespace

TEST_F(VRModuleTest, AudioOutputFollowsTheDeviceFallsBackWithAWarningAndIsRestoredAtShutdown)
{
    SetBuild({"test"});
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    definition.initialize = &TestInitialize;
    definition.audioOutputId = &TestAudioOutputId;
    RegisterVRDeviceDefinition(&definition);
    FakeAudio audio;
    SetIAudio(&audio);

    std::memset(gOutputId, 0, sizeof(gOutputId));
    gOutputId[0] = 9; // no driver has it
    {
        VRDevice device(FindVRDeviceDefinition("test"));
        ScopedLogCapture capture;
        ASSERT_TRUE(device.Initialize(false));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "XR: Error setting active audio output driver.  Falling back to default.");
        gOutputId[0] = 7;
        device.ApplyAudioDrivers();
        device.Shutdown();
    }
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"unknown", "known", "default"}));

    audio.calls.clear();
    audio.disabled = true;
    {
        VRDevice device(FindVRDeviceDefinition("test"));
        ASSERT_TRUE(device.Initialize(false));
        device.ApplyAudioDrivers();
        device.Shutdown();
    }
    // Disabled audio is never switched; shutdown still asks for the default driver.
    EXPECT_EQ(audio.calls, std::vector<std::string>{"default"});
    SetIAudio(nullptr);
}

namespace
{
bool TestWantsQuit()
{
    return true;
}
bool TestInitializeAskingToQuit(VRPluginDevice* device)
{
    device->wantsQuit = &TestWantsQuit;
    return true;
}

// A definition with only its name, for a device made directly.
VRDeviceDefinition NamedTestDefinition()
{
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    return definition;
}

class VRModuleQuitTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        ClearVRDeviceDefinitions();
    }
    void TearDown() override
    {
        VRModule::Destroy();
        SetIVRDevice(nullptr);
        ClearVRDeviceDefinitions();
        SetVRBuildDevicesForTests(nullptr);
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }
    InputManager* m_Input = nullptr;
};
} // namespace

TEST_F(VRModuleQuitTest, ADeviceAskingToQuitSetsTheQuitRequestInTheNextUpdate)
{
    dynamic_array<core::string> build;
    build.push_back(core::string("test"));
    SetVRBuildDevicesForTests(&build);
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    definition.initialize = &TestInitializeAskingToQuit;
    RegisterVRDeviceDefinition(&definition);
    VRModule::Create();
    VRModule::Get()->LoadDevice(build, true);
    ASSERT_NE(GetLegacyVRDevice(), nullptr);
    EXPECT_FALSE(m_Input->ShouldQuit());
    VRModule::Get()->Update();
    EXPECT_TRUE(m_Input->ShouldQuit());
}

namespace
{
bool TestProjection(int32_t eye, float* matrix, float, float)
{
    if (eye != 1)
        return false;
    for (int32_t i = 0; i < 16; ++i)
        matrix[i] = float(i);
    return true;
}
} // namespace

// Without tracked eye poses: the camera's view moved half the separation per
// eye, an off-axis frustum per eye, the plug-in's own projection where it
// gives one, and the zoom narrowing the frustum.
TEST_F(VRModuleQuitTest, StereoMatricesFollowTheCameraTheSeparationAndTheZoom)
{
    VRDeviceDefinition definition = NamedTestDefinition();
    VRDevice device(&definition);
    VRPluginDevice& record = device.GetPluginRecord();
    record.eyeTextures.width = 300;
    record.eyeTextures.height = 100;
    Camera* camera = NewRegisteredObject<Camera>();
    const float separation = camera->GetStereoSeparation(), n = camera->GetNear(), f = camera->GetFar();
    const float t = std::tan(camera->GetFov() * 0.5f * 3.1415927f / 180.0f);

    const float centre = device.GetStereoViewMatrix(*camera, 2).Get(0, 3);
    EXPECT_FLOAT_EQ(centre, camera->GetWorldToCameraMatrix().Get(0, 3));
    EXPECT_FLOAT_EQ(device.GetStereoViewMatrix(*camera, 0).Get(0, 3), centre + separation * 0.5f);
    EXPECT_FLOAT_EQ(device.GetStereoViewMatrix(*camera, 1).Get(0, 3), centre - separation * 0.5f);
    record.reverseEyeOffset = 1;
    EXPECT_FLOAT_EQ(device.GetStereoViewMatrix(*camera, 0).Get(0, 3), centre - separation * 0.5f);

    // Side by side in one target: half of 300 over 100 gives the aspect 1.5.
    FrustumExtents mono = ExtractFrustumExtents(device.GetStereoProjectionMatrix(*camera, 2));
    EXPECT_NEAR(mono.top, n * t, 1e-5f);
    EXPECT_NEAR(mono.right, 1.5f * n * t, 1e-5f);
    EXPECT_NEAR(mono.zFar, f, f * 1e-3f) << "far, within the precision of the matrix";
    const float shift = n * 0.5f * separation / camera->GetState().m_StereoConvergence;
    FrustumExtents left = ExtractFrustumExtents(device.GetStereoProjectionMatrix(*camera, 0));
    EXPECT_NEAR(left.left, -1.5f * n * t + shift, 1e-5f);
    EXPECT_NEAR(left.right, 1.5f * n * t + shift, 1e-5f);

    record.getProjection = &TestProjection;
    EXPECT_FLOAT_EQ(device.GetStereoProjectionMatrix(*camera, 1).m_Data[5], 5.0f);
    device.SetProjectionZoom(2.0f);
    FrustumExtents zoomed = ExtractFrustumExtents(device.GetStereoProjectionMatrix(*camera, 2));
    EXPECT_NEAR(zoomed.top, std::tan(std::atan(t) / 2.0f) * n, 1e-5f);
    DestroySingleObject(camera);
}

TEST(VRDeviceNames, StereoModesAndLayoutsHaveLogNamesAndOthersAreUnknown)
{
    EXPECT_STREQ(GetStereoRenderingModeName(0), "multi-pass");
    EXPECT_STREQ(GetStereoRenderingModeName(3), "multiview");
    EXPECT_STREQ(GetStereoRenderingModeName(7), "unknown");
    EXPECT_STREQ(GetEyeTextureLayoutName(2), "double wide");
    EXPECT_STREQ(GetEyeTextureLayoutName(4), "texture array");
    EXPECT_STREQ(GetEyeTextureLayoutName(3), "unknown");
}

TEST_F(VRModuleTest, ADevicePluginLibraryRegistersItsDefinitionAndItsDeviceLoads)
{
    SetBuild({"plugdevice"});
    RegisterVRPluginInterface();
    const std::filesystem::path library(QUARN_VR_TEST_DEVICE_PLUGIN);
    SetPluginFolderForTests(library.parent_path().c_str());
    void* handle = LoadPluginLibrary(library.filename().c_str(), true);
    SetPluginFolderForTests(nullptr);
    ASSERT_NE(handle, nullptr);
    auto load = reinterpret_cast<int32_t (*)(PluginInterfaceRegistry*)>(FindPluginSymbol(handle, "QuarnVRTestPluginLoad"));
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load(GetPluginInterfaces()), 1);
    const VRDeviceDefinition* definition = FindVRDeviceDefinition("PlugDevice");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(ReadVRName(definition->secondName), core::string("PlugDevice"));

    VRModule::Create();
    VRModule::Get()->LoadDevice(List({"plugdevice"}), true);
    VRDevice* device = GetLegacyVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceModel(), core::string("Plug Viewer"));
    EXPECT_EQ(GetTargetFrameRate(), 90);
}

// One frame over the frame lists and the eye brackets: the plug-in's events
// in order, the first eye's pair once, and the frame index one further.
TEST_F(VRModuleTest, OneFrameSendsTheDeviceEventsInOrderAndAdvancesTheFrameIndex)
{
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    gEvents.clear();
    const uint32_t frame = device->GetPluginRecord().frameIndex;
    m_XR.lists[2].Invoke();
    device->FixedUpdate();
    m_XR.lists[4].Invoke();
    for (int32_t eye : {0, 1})
    {
        device->BeginEye(nullptr, eye, 0);
        EXPECT_TRUE(device->IsRenderingEye());
        device->EndEye(nullptr, eye);
    }
    EXPECT_FALSE(device->IsRenderingEye());
    m_XR.lists[5].Invoke();
    m_XR.lists[6].Invoke();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"event 0", "event 1", "event 3", "event 6", "event 4", "event 5", "event 8",
                                                 "event 9"}));
    EXPECT_EQ(device->GetPluginRecord().frameIndex, frame + 1);

    // Inactive, only the update event remains, and only with byte 186.
    device->SetEnabled(false);
    ASSERT_FALSE(device->GetActive());
    gEvents.clear();
    for (int list : {2, 4, 5, 6})
        m_XR.lists[list].Invoke();
    device->FixedUpdate();
    EXPECT_TRUE(gEvents.empty());
    device->GetPluginRecord().updateWhenInactive = 1;
    m_XR.lists[2].Invoke();
    EXPECT_EQ(gEvents, std::vector<std::string>{"event 0"});
}

namespace
{
bool gDeviceWantsPause = false;
bool TestWantsPause()
{
    return gDeviceWantsPause;
}
int gPauseSleeps = 0;
void CountPauseSleep(double seconds)
{
    EXPECT_DOUBLE_EQ(seconds, 0.1);
    ++gPauseSleeps;
}
} // namespace

// Neither side lifts a pause the other holds; a focus pause over a pause
// always passes; a device that owns the pause refuses the application.
TEST_F(VRModuleTest, FilterPauseChangeArbitratesBetweenTheApplicationAndTheDevice)
{
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->FilterPauseChange(0, 1));
    EXPECT_TRUE(device->FilterPauseChange(1, 0));

    // The device pauses the player itself (the request passes through the
    // filter) and waits the fallback 0.1 s without a wait entry.
    gDeviceWantsPause = true;
    gPauseSleeps = 0;
    device->GetPluginRecord().wantsPause = &TestWantsPause;
    VRDevice::SetPauseSleepForTests(&CountPauseSleep);
    device->HandleDevicePauseRequest();
    VRDevice::SetPauseSleepForTests(nullptr);
    EXPECT_EQ(gPauseSleeps, 1);
    EXPECT_FALSE(device->FilterPauseChange(1, 0)) << "the device still holds its pause";
    EXPECT_TRUE(device->FilterPauseChange(1, 2));

    device->GetPluginRecord().ownsPause = 1;
    EXPECT_TRUE(device->FilterPauseChange(1, 2)) << "a focus pause over a pause passes even when owned";
    EXPECT_FALSE(device->FilterPauseChange(2, 1));
    device->GetPluginRecord().wantsPause = nullptr;
    gDeviceWantsPause = false;
}

TEST_F(VRModuleQuitTest, EyeViewportsSplitOneTargetSideBySideUnlessTheModeTakesTheWholeWidth)
{
    VRDeviceDefinition definition = NamedTestDefinition();
    VRDevice device(&definition);
    Camera* camera = NewRegisteredObject<Camera>();
    const Rectf full(0.0f, 0.0f, 1.0f, 1.0f);
    Rectf out;
    EXPECT_FALSE(device.GetEyeViewport(*camera, 1, full, out)) << "inactive";
    definition.isPresent = &TestPresent;
    device.SetEnabled(true);
    ASSERT_TRUE(device.GetActive());
    struct Case
    {
        int32_t eye, mode;
        float x, width;
    };
    for (const Case& c : {Case{0, 0, 0.0f, 0.5f}, Case{1, 0, 0.5f, 0.5f}, Case{1, 1, 0.0f, 1.0f}})
    {
        device.BeginEye(camera, c.eye, c.mode);
        ASSERT_TRUE(device.GetEyeViewport(*camera, c.eye, full, out));
        EXPECT_FLOAT_EQ(out.x, c.x) << c.eye << " " << c.mode;
        EXPECT_FLOAT_EQ(out.width, c.width) << c.eye << " " << c.mode;
        device.EndEye(camera, c.eye);
    }
    device.SetEnabled(false);
    DestroySingleObject(camera);
}

namespace
{
bool TestCullingMatrices(float* view, float* projection, float separation)
{
    view[12] = separation;
    projection[0] = 3.0f;
    return true;
}
} // namespace

// One frustum from behind the eyes covers both, set back by the camera's
// separation or the measured eye distance; the plug-in's culling matrices win
// when it gives them.
TEST_F(VRModuleQuitTest, CullingMatricesMoveTheCentreViewBackByTheEyeDistanceAndTheParentsScaleUnlessThePluginGivesThem)
{
    VRDeviceDefinition definition = NamedTestDefinition();
    VRDevice device(&definition);
    device.GetPluginRecord().eyeTextures.width = 200;
    device.GetPluginRecord().eyeTextures.height = 100;
    Camera* camera = NewRegisteredObject<Camera>();
    const float separation = camera->GetStereoSeparation();
    const float d = separation * 0.5f / std::tan(camera->GetFov() * 0.5f * camera->GetAspect() * 3.1415927f / 180.0f);
    Matrix4x4f view, projection;
    float measured = 0.0f;
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    EXPECT_FLOAT_EQ(measured, separation);
    const Matrix4x4f centre = device.GetStereoViewMatrix(*camera, 2);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_NEAR(view.Get(row, 3), centre.Get(row, 3) - centre.Get(row, 2) * d, 1e-5f) << row;
    const float distance = std::sqrt(3.0f) * d;
    EXPECT_NEAR(ExtractFrustumExtents(projection).zNear, camera->GetNear() + distance, 1e-4f);

    // Under a parent, the offset takes the parent's lossy scale axis by axis.
    Transform* parent = NewRegisteredObject<Transform>();
    NewRegisteredObject<GameObject>()->AddComponentInternal(parent);
    parent->SetLocalScale(Vector3f(2.0f, 3.0f, 0.5f));
    GameObject* object = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    object->AddComponentInternal(transform);
    Camera* child = NewRegisteredObject<Camera>();
    object->AddComponentInternal(child);
    transform->SetParent(parent, Transform::kLocalPositionStays);
    device.GetStereoCullingMatrices(*child, &view, &projection, &measured);
    const Matrix4x4f childCentre = device.GetStereoViewMatrix(*child, 2);
    const float scaled[3] = {2.0f * d, 3.0f * d, 0.5f * d};
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_NEAR(view.Get(row, 3), childCentre.Get(row, 3) - childCentre.Get(row, 2) * scaled[row], 1e-5f) << row;
    const float scaledDistance = std::sqrt(scaled[0] * scaled[0] + scaled[1] * scaled[1] + scaled[2] * scaled[2]);
    EXPECT_NEAR(ExtractFrustumExtents(projection).zNear, child->GetNear() + scaledDistance, 1e-4f);

    device.GetPluginRecord().getCullingMatrices = &TestCullingMatrices;
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    EXPECT_FLOAT_EQ(view.m_Data[12], separation);
    EXPECT_FLOAT_EQ(projection.m_Data[0], 3.0f);

    // A device that tracks eye poses culls with the measured eye distance,
    // which the plug-in is given too.
    ASSERT_TRUE(device.Initialize(false));
    device.GetPluginRecord().updateWhenInactive = 1;
    device.GetPluginRecord().updateNodeStates = &FillEyeNodes;
    device.GetPluginRecord().tracksEyePoses = 1;
    device.Update();
    ASSERT_NE(separation, 0.07f);
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    EXPECT_NEAR(measured, 0.07f, 1e-6f);
    EXPECT_NEAR(view.m_Data[12], 0.07f, 1e-6f);
    device.GetPluginRecord().getCullingMatrices = nullptr;
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    const float tracked = 0.07f * 0.5f / std::tan(camera->GetFov() * 0.5f * camera->GetAspect() * 3.1415927f / 180.0f);
    const Matrix4x4f trackedCentre = device.GetStereoViewMatrix(*camera, 2);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_NEAR(view.Get(row, 3), trackedCentre.Get(row, 3) - trackedCentre.Get(row, 2) * tracked, 1e-5f) << row;
    device.Shutdown();
    DestroySingleObject(camera);
}

namespace
{
void RecordGfxEvent(int32_t event, uint64_t, const void* table)
{
    gEvents.push_back("gfx " + std::to_string(event) + (table ? "" : " without table"));
}
} // namespace

// With a graphics device the device's own VR events reach the plug-in's
// render-thread entry, with the native-rendering table, between the
// plug-in's events; the first-frame mark sends event 10 once.
TEST_F(VRModuleTest, GraphicsDeviceEventsInterleaveWithTheDeviceEventsOfAFrame)
{
    ScopedNullGfxDevice gfx;
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    device->GetPluginRecord().onRenderThreadEvent = &RecordGfxEvent;
    device->MarkFirstFrame();
    for (int frame = 0; frame < 2; ++frame)
    {
        gEvents.clear();
        m_XR.lists[2].Invoke();
        m_XR.lists[4].Invoke();
        device->BeginEye(nullptr, 0, 0);
        device->EndEye(nullptr, 0);
        m_XR.lists[5].Invoke();
        m_XR.lists[6].Invoke();
        std::vector<std::string> expected = {"event 0", "gfx 0",   "event 3", "event 6", "event 4", "event 5", "gfx 7",
                                             "gfx 8",   "gfx 1",   "gfx 2",   "event 8", "gfx 3",   "event 9"};
        if (frame == 0)
            expected.insert(expected.begin() + 1, "gfx 10");
        EXPECT_EQ(gEvents, expected) << frame;
    }
}

// Resuming from a pause (not a focus pause) on a lost graphics device logs
// the plain entry and still tells the plug-in and the graphics device.
TEST_F(VRModuleTest, ResumingOnALostGraphicsDeviceLogsAndStillSendsThePauseEvents)
{
    ScopedNullGfxDevice gfx;
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    device->GetPluginRecord().onRenderThreadEvent = &RecordGfxEvent;
    gfx.Device().SetValidState(false);
    gEvents.clear();
    {
        ScopedLogCapture capture;
        device->OnPauseChanged(true);
        EXPECT_EQ(capture.Count(), 0u) << "a focus pause logs nothing";
        device->OnPauseChanged(false);
        ASSERT_EQ(capture.CountContaining("Could not recreate VR window because GfxDevice is in an invalid state (device lost)"), 1u);
        EXPECT_EQ(capture.Entries()[0].mode & (kLogModeError | kLogModeWarningWithFileLine), 0);
    }
    gfx.Device().SetValidState(true);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"event 17", "gfx 6", "event 17", "gfx 6"}));
}

TEST_F(VRModuleEyeTextureTest, TheMirrorShowsBothEyesSideBySideAndAnEyeCaptureHasTheAskedSize)
{
    gLayouts = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(800, 600);
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->EndEyeImageCapture(), nullptr) << "no capture begun";
    device->BeginFrame();
    ASSERT_NE(device->GetEyeTextureForEye(1), nullptr);

    device->GetPluginRecord().mirrorMode = 3;
    m_Gfx.Device().SetLogging(true);
    ScopedLogCapture capture;
    device->MirrorToGameView();
    std::vector<std::string> viewports;
    for (const auto& call : m_Gfx.Device().GetLoggedCalls())
        if (call.line.find("SetViewport") == 0)
            viewports.emplace_back(call.line.c_str());
    // Each eye's blit: the back buffer made active (the whole screen), then the eye's half.
    EXPECT_EQ(viewports, (std::vector<std::string>{"SetViewport 0 0 800 600", "SetViewport 0 0 400 600", "SetViewport 0 0 800 600",
                                                   "SetViewport 400 0 400 600"}));

    device->BeginEyeImageCapture(16, 8, 1);
    Image* image = device->EndEyeImageCapture();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 8);
    // The eye textures are cleared to transparent black.
    EXPECT_EQ(image->GetPixels()[0] | image->GetPixels()[3], 0);
    EXPECT_EQ(device->EndEyeImageCapture(), nullptr) << "one image per capture";
    DestroyScreenManager();
}

TEST_F(VRModuleEyeTextureTest, ResolvingTheStereoTargetsCopiesTheirDepthOnlyWhenTheDeviceWantsIt)
{
    gLayouts = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(32, 16);
    RenderBufferManager::InitializeClass();
    struct Case
    {
        uint32_t flags;
        bool color;
        size_t depthCopies;
    };
    for (const Case& c : {Case{1u << 4, true, 2}, Case{1u << 4, false, 2}, Case{0, true, 0}})
    {
        gEyeTextureFlags = c.flags;
        VRDevice* device = LoadActiveTestDevice();
        ASSERT_NE(device, nullptr);
        device->BeginFrame();
        {
            StereoRenderTexture targets;
            RenderTextureDesc desc;
            desc.width = desc.height = 16;
            desc.xrUsage = 1;
            targets.Allocate(desc);
            m_Gfx.Device().ClearLog();
            m_Gfx.Device().SetLogging(true);
            device->ResolveStereoTargets(targets, c.color);
            m_Gfx.Device().SetLogging(false);
            std::vector<std::string> copies;
            for (const auto& call : m_Gfx.Device().GetLoggedCalls())
                if (call.line.find("BlitDepthSurface") == 0)
                    copies.emplace_back(call.line.c_str());
            ASSERT_EQ(copies.size(), c.depthCopies) << c.flags << " " << c.color;
            for (const std::string& copy : copies)
                EXPECT_NE(copy.find(" 0 0 0 16 16 "), std::string::npos) << "the whole 16 x 16 eye: " << copy;
        }
        VRModule::Destroy();
        ClearVRDeviceDefinitions();
    }
    RenderBufferManager::CleanupClass();
    DestroyScreenManager();
}

namespace
{
// A unit square of two triangles, of which the plug-in hands out gOcclusionIndices indices.
int32_t gOcclusionIndices = 6;
int32_t gOcclusionEye = -1;
void TestOcclusionMesh(int32_t eye, void* vertices, void* indices, void* count)
{
    static const float kVertices[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    static const int32_t kIndices[] = {0, 1, 2, 1, 3, 2};
    gOcclusionEye = eye;
    *static_cast<const float**>(vertices) = kVertices;
    *static_cast<const int32_t**>(indices) = kIndices;
    *static_cast<int32_t*>(count) = gOcclusionIndices;
}
int32_t gBeforeOcclusionEye = -1;
void TestBeforeOcclusion(int32_t eye)
{
    gBeforeOcclusionEye = eye;
}
class ImmediateRecordingDevice : public GfxDeviceNull
{
public:
    void ImmediateVertex(float x, float y, float z) override
    {
        points.emplace_back(x, y);
        GfxDeviceNull::ImmediateVertex(x, y, z);
    }
    std::vector<std::pair<float, float>> points;
};
} // namespace

TEST_F(VRModuleEyeTextureTest, TheOcclusionMeshDrawsThePluginsTrianglesScaledAboutTheCentreOnlyInsideAnEye)
{
    // The clear shader's programs are made on the recording device: they go before it.
    ImmediateRecordingDevice recording;
    struct Installed
    {
        Installed(GfxDevice& device, GfxDevice& previous) : m_Previous(previous) { SetGfxDevice(&device); }
        ~Installed() { SetGfxDevice(&m_Previous); }
        GfxDevice& m_Previous;
    } installed(recording, m_Gfx.Device());
    ScopedBuiltinShaders shaders({{68, "Internal-Clear"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    gOcclusionIndices = 6;
    gOcclusionEye = gBeforeOcclusionEye = -1;
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    device->GetPluginRecord().getOcclusionMesh = &TestOcclusionMesh;
    device->GetPluginRecord().beforeOcclusionMesh = &TestBeforeOcclusion;
    const Rectf whole(0, 0, 1, 1);
    device->DrawOcclusionMesh(&whole);
    EXPECT_TRUE(recording.points.empty()) << "outside an eye";
    EXPECT_EQ(gBeforeOcclusionEye, -1);

    device->BeginEye(nullptr, 1, 0);
    const std::vector<std::pair<float, float>> square = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<std::pair<float, float>> doubled = {{-0.5f, -0.5f}, {1.5f, -0.5f}, {-0.5f, 1.5f},
                                                          {1.5f, -0.5f}, {1.5f, 1.5f}, {-0.5f, 1.5f}};
    struct Case
    {
        int32_t indices;
        float scale;
        std::vector<std::pair<float, float>> points;
    };
    for (const Case& c : {Case{6, 1.0f, square}, Case{6, 2.0f, doubled}, Case{0, 1.0f, {}}})
    {
        recording.points.clear();
        gOcclusionIndices = c.indices;
        device->SetOcclusionMaskScale(c.scale);
        device->DrawOcclusionMesh(&whole);
        EXPECT_EQ(recording.points, c.points) << c.indices << " " << c.scale;
        EXPECT_EQ(gOcclusionEye, 1);
        EXPECT_EQ(gBeforeOcclusionEye, 1);
    }
    gOcclusionIndices = 6;
    device->SetOcclusionMeshEnabled(false);
    recording.points.clear();
    device->DrawOcclusionMesh(&whole);
    EXPECT_TRUE(recording.points.empty()) << "switched off";
    device->EndEye(nullptr, 1);
    VRModule::Destroy();
}

// Running in the background, the device's pause wish releases the eye
// textures and its end makes them again, the player's pause untouched.
TEST_F(VRModuleEyeTextureTest, InTheBackgroundADevicePauseReleasesTheEyeTexturesAndItsEndRemakesThem)
{
    gLayouts = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(800, 600);
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    settings->m_RunInBackground = true;
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    device->GetPluginRecord().wantsPause = &TestWantsPause;
    device->BeginFrame();
    ASSERT_NE(device->GetEyeTextureForEye(0), nullptr);
    ASSERT_TRUE(device->GetEyeTexturesWanted());
    const int32_t pause = GetPlayerPause();

    gDeviceWantsPause = true;
    device->HandleDevicePauseRequest();
    EXPECT_FALSE(device->GetEyeTexturesWanted());
    EXPECT_EQ(device->GetEyeTextureManager(), nullptr) << "released";
    EXPECT_EQ(GetPlayerPause(), pause);
    device->HandleDevicePauseRequest();
    EXPECT_EQ(device->GetEyeTextureManager(), nullptr) << "a held wish changes nothing";

    gDeviceWantsPause = false;
    device->HandleDevicePauseRequest();
    EXPECT_TRUE(device->GetEyeTexturesWanted());
    ASSERT_NE(device->GetEyeTextureManager(), nullptr);
    device->BeginFrame();
    EXPECT_NE(device->GetEyeTextureForEye(0), nullptr) << "made again";
    EXPECT_EQ(GetPlayerPause(), pause);

    VRModule::Destroy();
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    DestroySingleObject(settings);
    DestroyScreenManager();
}

namespace
{
struct EyeSurfaceCall
{
    uint32_t eye, set;
    uint64_t a, b;
    const void* textures;
    uint32_t width;
    uint8_t kind;
};
std::vector<EyeSurfaceCall> gEyeSurfaceCalls;
uint64_t RecordEyeSurfaceResource(uint32_t eye, uint32_t set, uint64_t a, void* textures, const void* descriptor, uint64_t b)
{
    struct Descriptor
    {
        uint32_t width, height, samples;
        uint8_t format, kind;
    };
    const Descriptor& d = *static_cast<const Descriptor*>(descriptor);
    gEyeSurfaceCalls.push_back({eye, set, a, b, textures, d.width, d.kind});
    return 77;
}
} // namespace

TEST_F(VRModuleEyeTextureTest, EyeSurfaceResourcesNeedTheCallbackAndASurfaceOfADeviceEyeTexture)
{
    // Per-eye device textures, rendered into directly.
    gLayouts = 1;
    gSupportedModes = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(800, 600);
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    const VREyeTextureManager* manager = device->GetEyeTextureManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetDeviceSets().size(), 1u);
    const RenderTexture* right = manager->GetDeviceSets()[0].textures[1];
    ASSERT_NE(right, nullptr);
    RenderSurfaceBase surface;
    surface.textureID = right->GetTextureID();
    surface.width = 64;
    gEyeSurfaceCalls.clear();
    bool direct = false;

    device->GetPluginRecord().createEyeSurfaceResource = nullptr;
    EXPECT_EQ(device->CreateEyeSurfaceResource(3, &surface, &direct, 4), 0u) << "no callback";
    device->GetPluginRecord().createEyeSurfaceResource = &RecordEyeSurfaceResource;
    EXPECT_EQ(device->CreateEyeSurfaceResource(3, nullptr, &direct, 4), 0u) << "no surface";
    EXPECT_TRUE(gEyeSurfaceCalls.empty());
    EXPECT_FALSE(direct);
    EXPECT_EQ(manager->GetDeviceSets()[0].nativeColor[1], nullptr);

    EXPECT_EQ(device->CreateEyeSurfaceResource(3, &surface, &direct, 4), 77u);
    EXPECT_TRUE(direct);
    EXPECT_EQ(manager->GetDeviceSets()[0].nativeColor[1], &surface);
    ASSERT_EQ(gEyeSurfaceCalls.size(), 1u);
    const EyeSurfaceCall& call = gEyeSurfaceCalls[0];
    EXPECT_EQ(call.eye, 1u);
    EXPECT_EQ(call.set, 0u);
    EXPECT_EQ(call.a, 3u);
    EXPECT_EQ(call.b, 4u);
    EXPECT_EQ(call.textures, static_cast<const void*>(&manager->GetDeviceSets()[0]));
    EXPECT_EQ(call.width, 64u);
    EXPECT_EQ(call.kind, 2) << "a colour surface";
    device->GetPluginRecord().createEyeSurfaceResource = nullptr;
    DestroyScreenManager();
}

TEST(VRMirrorRects, FittingCropsTheSourceOrShrinksTheDestinationAboutTheCentres)
{
    struct Case
    {
        Vector2f sourceSize;
        int32_t mode;
        Rectf source, destination;
    };
    const Case cases[] = {
        {Vector2f(200, 100), 0, Rectf(0.25f, 0, 0.5f, 1), Rectf(0, 0, 1, 1)},
        {Vector2f(200, 100), 1, Rectf(0, 0, 1, 1), Rectf(0, 0.25f, 1, 0.5f)},
        {Vector2f(100, 200), 0, Rectf(0, 0.25f, 1, 0.5f), Rectf(0, 0, 1, 1)},
        {Vector2f(100, 200), 1, Rectf(0, 0, 1, 1), Rectf(0.25f, 0, 0.5f, 1)},
    };
    for (const Case& c : cases)
    {
        Rectf source, destination;
        ComputeFitRects(c.sourceSize, Rectf(0, 0, 1, 1), Vector2f(100, 100), Rectf(0, 0, 1, 1), c.mode, source, destination);
        for (const auto& [got, want] : {std::pair{source, c.source}, std::pair{destination, c.destination}})
        {
            EXPECT_FLOAT_EQ(got.x, want.x) << c.sourceSize.x << " mode " << c.mode;
            EXPECT_FLOAT_EQ(got.y, want.y) << c.sourceSize.x << " mode " << c.mode;
            EXPECT_FLOAT_EQ(got.width, want.width) << c.sourceSize.x << " mode " << c.mode;
            EXPECT_FLOAT_EQ(got.height, want.height) << c.sourceSize.x << " mode " << c.mode;
        }
    }
}

// Layers register between the device's Update and its BeginFrame, and every
// frame's end hands the registered ones to the plug-in.
TEST_F(VRModuleEyeTextureTest, CompositorLayersRegisterInTheirWindowAndAreSubmittedEachFrame)
{
    gLayerCount = 2;
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    int32_t limits[2] = {};
    device->GetLayerLimits(limits);
    EXPECT_EQ(limits[0], 2);
    EXPECT_EQ(limits[1], 8);
    const XRCompositorLayerRequestEntry entry{16, 16, 1, 0};
    const XRCompositorLayerRegistration request{&entry, 1};
    EXPECT_FALSE(device->IsLayerRegistrationOpen());
    m_XR.lists[2].Invoke();
    ASSERT_TRUE(device->IsLayerRegistrationOpen());
    ASSERT_TRUE(device->RegisterLayers(&request, 1));
    for (int frame = 1; frame <= 2; ++frame)
    {
        m_XR.lists[4].Invoke();
        EXPECT_FALSE(device->IsLayerRegistrationOpen());
        m_XR.lists[5].Invoke();
        m_XR.lists[6].Invoke();
        EXPECT_EQ(gLayerSubmissions, frame);
        EXPECT_EQ(gLastSubmittedCount, 1);
        m_XR.lists[2].Invoke();
    }
}
