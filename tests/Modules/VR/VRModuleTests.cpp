// The VR module's device choice, loading, unloading and requests, and what the
// device answers through the module's interfaces (slots, input, presence, audio, quit).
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
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Modules/VR/VRModuleTestFixture.h"

using namespace VRModuleTests;

TEST_F(VRModuleTest, EmptyBuildListRunsWithNoneAndNoDevice)
{
    SetBuild({});
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    // The three steps run in the order of a start: the device's creation before graphics, its
    // initialisation, then the first update. With an empty list none of them may produce a device.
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
    // The test registers no definition for this name, so the device that appears below comes from
    // the module itself.
    SetBuild({"cardboard", "None"});
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    module.CreateDeviceBeforeGraphics();
    VRDevice* device = GetLegacyVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceName(), core::string("cardboard"));
    // The device object exists at this point but has not been initialised; that happens only in
    // EnsureDeviceInitialized.
    EXPECT_FALSE(module.IsDeviceInitialized());

    module.EnsureDeviceInitialized();
    // By the end of this update the device is gone, the module reports None, and the recorder has
    // not been called, because no device was ever loaded successfully.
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
    // A value that is neither the default of -1 nor the device's own rate, so the restore after
    // unloading can be told apart from a reset.
    SetTargetFrameRate(45);
    {
        ScopedConsoleCapture console;
        module.LoadDevice(List({"test"}), true);
        EXPECT_NE(console.Text().find("[VRDevice] Successfully created device test.\n"), std::string::npos);
    }
    VRDevice* device = GetLegacyVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->GetActive());
    // The plug-in's 72.9 is cut to 72, not rounded to 73.
    EXPECT_EQ(GetTargetFrameRate(), 72);
    // Updated twice to show that the recorder hears of the device once, not once per update.
    module.Update();
    module.Update();
    EXPECT_EQ(gLoaded, std::vector<std::string>{"test"});

    // Both scales differ from their default of 1, so finding them on the next device proves that
    // they were saved at unload and not merely left at the default.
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
    // The definition is found without regard to case, while the saved scales are looked up by the
    // exact spelling, so this device starts at 1.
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
    // Starts after the first load, so that load's own messages stay out of the count.
    ScopedLogCapture capture;
    VRModule::RequestDeviceChange(List({"test"}), true, true);
    // No graphics device runs here: the request is dropped, not deferred.
    module.Update();
    // A dropped request must not stay pending, or a later update would still act on it.
    EXPECT_FALSE(module.IsLoadRequested());
    VRModule::RequestDeviceChange(List({"test"}), true, true);
    module.LoadDevice(List({"test"}), true);
    std::vector<std::string> warnings;
    for (size_t i = 0; i < capture.Count(); ++i)
        if (capture.Entry(i).logType == LogType::Warning)
            warnings.push_back(capture.Entry(i).message);
    // The two requests and the direct load give exactly one warning between them. Messages of
    // other types are left out by the filter above.
    EXPECT_EQ(warnings, std::vector<std::string>{
        "Invalid request to load VR Device test that is already loaded. This might cause the device to unload on some device configurations."});
    // The warning does not stop the load: a device is still there afterwards.
    EXPECT_NE(GetLegacyVRDevice(), nullptr);
}

TEST_F(VRModuleTest, DeviceThatCannotBeUnloadedRefusesChangeRequests)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    // Set before loading, because the value reaches the device's record only when the plug-in
    // initialises it.
    gCannotUnload = 1;
    VRModule::Create();
    VRModule& module = *VRModule::Get();
    module.LoadDevice(List({"test"}), true);
    ScopedLogCapture capture;
    VRModule::RequestDeviceChange(List({"other"}), true, false);
    // The refusal is logged by the request itself, before any update runs. The message names both
    // the device that stays and the one that was asked for.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "VRDevice test cannot be unloaded on this platform. Requested VRDevice other will not be loaded.");
    // Nothing is left pending, so a later update does not unload the device after all.
    EXPECT_FALSE(module.IsLoadRequested());
    EXPECT_NE(GetLegacyVRDevice(), nullptr);
}

TEST_F(VRModuleTest, InitializeFailureDestroysSubsystemsAndSuccessHooksTheFrameLists)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    const VRDeviceDefinition* definition = FindVRDeviceDefinition("test");
    {
        // The first device lives in its own block, so it is gone before the second one hooks the
        // same lists.
        gInitializeResult = false;
        VRDevice device(definition);
        EXPECT_FALSE(device.Initialize(true));
        EXPECT_EQ(gEvents, (std::vector<std::string>{"xr create test", "xr destroy"}));
        // Initialisation that fails must leave no callback behind, since the list would then hold
        // an entry for a device that never started.
        for (int list : {2, 3, 4, 5, 6})
            EXPECT_EQ(m_XR.lists[list].GetCount(), 0u) << list;
    }
    gInitializeResult = true;
    VRDevice device(definition);
    // The test plug-in does not write this field, so the zero set here is what initialisation
    // sees; the render scale must still come out as 1.
    device.GetPluginRecord().renderScaleOffset = 0.0f;
    ASSERT_TRUE(device.Initialize(false));
    EXPECT_FLOAT_EQ(device.GetRenderScale(), 1.0f);
    // The definition asks for 0x7 and the fake grants 0x7 & 0x3 = 0x3. The device must go by what
    // was granted, so 0x4 is absent.
    EXPECT_TRUE(device.HasXRKinds(0x3));
    EXPECT_FALSE(device.HasXRKinds(0x4));
    for (int list : {2, 3, 4, 5, 6})
        EXPECT_EQ(m_XR.lists[list].GetCount(), 1u) << list;
    // Shutdown takes each callback out again. The lists belong to the fixture and outlive this
    // local device.
    device.Shutdown();
    for (int list : {2, 3, 4, 5, 6})
        EXPECT_EQ(m_XR.lists[list].GetCount(), 0u) << list;
}


TEST_F(VRModuleTest, EnablingInPortraitRequestsLandscapeAndDisablingRestoresIt)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    CreateScreenManager();
    ScreenManager& screen = GetScreenManager();
    VRDevice device(FindVRDeviceDefinition("test"));
    ASSERT_TRUE(device.Initialize(false));
    // Both the current and the requested orientation are set to 1, so the change to 3 can only
    // come from enabling the device, and the return to 1 from disabling it.
    screen.SetScreenOrientation(1);
    screen.AskOrientation(1);
    device.SetEnabled(true);
    EXPECT_EQ(screen.GetRequestedOrientation(), 3);
    device.SetEnabled(false);
    EXPECT_EQ(screen.GetRequestedOrientation(), 1);

    // Starting from orientation 4, enabling must leave the request alone instead of forcing it to
    // 3.
    screen.AskOrientation(4);
    screen.SetScreenOrientation(4);
    device.SetEnabled(true);
    EXPECT_EQ(screen.GetRequestedOrientation(), 4);
    // The device is shut down while the screen manager still exists.
    device.Shutdown();
    DestroyScreenManager();
}

TEST_F(VRModuleTest, ScalesAndOperationsKeepTheirContracts)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    VRDevice device(FindVRDeviceDefinition("test"));
    // An empty mask asks for nothing, so it holds even before the device has been initialised.
    EXPECT_TRUE(device.HasXRKinds(0));
    EXPECT_EQ(device.GetMirrorMode(), 1);
    // Mode 5 is refused here only because the device is not initialised: the same call succeeds
    // further down. Mode 6 is refused even then.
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
    // The scale is clamped to the range 0 to 1: 1.5 becomes 1, -0.2 becomes 0, and 0.25 passes
    // unchanged.
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}})
    {
        device.SetRenderViewportScale(c.value);
        EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), c.stored) << c.value;
    }
    ScopedLogCapture capture;
    // The first refusal is for timing. Once changes are allowed again, withdrawing support and
    // then asking for 0.5 add two messages of the other kind.
    device.SetViewportScaleChangeAllowed(false);
    device.SetRenderViewportScale(0.75f);
    device.SetViewportScaleChangeAllowed(true);
    device.SetRenderViewportScaleSupported(false);
    device.SetRenderViewportScale(0.5f);
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Cannot change renderViewportScale while cameras are rendering!");
    EXPECT_EQ(capture.Entry(1).message, "RenderViewportScale is not supported on this rendering path");
    EXPECT_EQ(capture.Entry(2).message, "RenderViewportScale is not supported on this rendering path");
    // The scale of 0.25 stored by the loop does not survive the loss of support; it goes back to
    // 1.
    EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), 1.0f);

    gEvents.clear();
    // Too small a difference to count as a change, although it is a distinct float value. Only the
    // step to 1.25 notifies the plug-in, so one event is expected from two calls.
    device.SetRenderScale(1.0f + 5e-7f);
    device.SetRenderScale(1.25f);
    EXPECT_EQ(gEvents, std::vector<std::string>{"event 13"});
    device.Shutdown();
}

namespace
{
// Joins the event's name and its parameters with a space, so a test can compare both as one
// string.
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
// Logs into the same list as the plug-in's events, which lets a test check their order together.
// The table's address is kept apart, since its value differs between runs.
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
    // The recorder is a local of this test, so the pointer is cleared again at the end, after the
    // device has been shut down.
    SetIAnalytics(&analytics);
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    definition.initialize = &TestInitialize;
    definition.isPresent = &TestPresent;
    // The array's first entry stands for 784, so this sets index 2. Flag 787 would be index 3 and
    // stays false.
    definition.capabilities[786 - 784] = true;
    VRDevice device(&definition);
    // The calls go through the interface type, as engine code makes them.
    IVRDevice& vr = device;

    // Starts at -1 so that the failed read below shows that it writes 0 and does not leave the
    // variable alone.
    int32_t value = -1;
    // These answers are taken before initialisation, so they must hold for a device whose plug-in
    // has not yet filled the record.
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
    // Only the second entry is marked as present, so value 1 fails while value 2 returns 42.
    record.optionalValues[1] = {1, 42};
    EXPECT_FALSE(vr.TryGetPluginValue1(&value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(vr.TryGetPluginValue2(&value));
    EXPECT_EQ(value, 42);

    // Eye textures of 101 x 100 at render scale 1.5: sizes rounded half up.
    record.eyeTextures.width = 101;
    record.eyeTextures.height = 100;
    // The width is 101 x 1.5 = 151.5, which becomes 152; the height is 100 x 1.5 = 150 exactly.
    vr.SetRenderScale(1.5f);
    EXPECT_EQ(vr.GetEyeTextureWidth(), 152u);
    EXPECT_EQ(vr.GetEyeTextureHeight(), 150u);
    RenderTextureDesc desc;
    ASSERT_TRUE(vr.GetEyeTextureDescriptor(desc));
    // Gathering the fields into one list lets a single comparison cover the descriptor and print
    // all of it on failure.
    const int32_t words[] = {desc.width, desc.height, desc.antiAliasing, desc.volumeDepth, desc.mipCount, desc.colorFormat,
                             int32_t(desc.depthFormat), int32_t(desc.dimension), desc.shadowSamplingMode, desc.xrUsage, int32_t(desc.flags)};
    EXPECT_EQ(std::vector<int32_t>(std::begin(words), std::end(words)), (std::vector<int32_t>{152, 150, 1, 1, -1, 8, 2, 2, 2, 0, 130}));

    // Viewports: the double-wide adjustment, the default rectangle, the eye aspect.
    const Rectf full(0.0f, 0.0f, 1.0f, 1.0f);
    Rectf adjusted;
    // With 2 as the second argument there is nothing to adjust and the call returns false. With 1
    // the full rectangle becomes its right half, x from 0.5 to 1.
    EXPECT_FALSE(vr.AdjustViewportForDoubleWide(1, 2, &full, &adjusted));
    ASSERT_TRUE(vr.AdjustViewportForDoubleWide(1, 1, &full, &adjusted));
    EXPECT_FLOAT_EQ(adjusted.x, 0.5f);
    EXPECT_FLOAT_EQ(adjusted.width, 0.5f);
    vr.SetRenderViewportScale(0.5f);
    const Rectf viewport = vr.GetViewportRect(false);
    EXPECT_FLOAT_EQ(viewport.width, 0.5f);
    EXPECT_TRUE(vr.IsDefaultViewport());
    // The ratio comes from the rounded, scaled size, 152 / 150, and not from the record's 101 /
    // 100. The viewport scale of 0.5 does not alter it.
    EXPECT_FLOAT_EQ(vr.GetEyeAspectRatio(&full, 0, 0), 152.0f / 150.0f);
    // Once the plug-in says that it supplies a ratio, its value replaces the computed one.
    record.suppliesAspectRatio = 1;
    record.aspectRatio = 1.25f;
    EXPECT_FLOAT_EQ(vr.GetEyeAspectRatio(&full, 0, 0), 1.25f);

    // Events: a camera notification, the mirror switch, a render-thread event with its native table.
    gEvents.clear();
    record.onRenderThreadEvent = &RecordRenderThreadEvent;
    vr.NotifyCamera(nullptr, 9);
    // Called twice with the same value: only the first is a change, so one event 14 and one
    // analytics entry are expected.
    vr.SetMirrorToGameView(false);
    vr.SetMirrorToGameView(false);
    vr.HandleRenderThreadEvent(4, 77);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"event 7", "event 14", "render thread 4 77"}));
    EXPECT_NE(gNativeTable, nullptr);
    EXPECT_EQ(analytics.events, std::vector<std::string>{"deviceStatus {\"vr_device_mirror_mode\":false}"});

    // The 0.5 set here and the 0.2 set below both read back as 1, so a caller cannot assume that
    // this device keeps the value it was given.
    vr.SetProjectionZoom(0.5f);
    EXPECT_FLOAT_EQ(vr.GetProjectionZoom(), 1.0f);
    vr.SetOcclusionMaskScale(0.2f);
    EXPECT_FLOAT_EQ(vr.GetOcclusionMaskScale(), 1.0f);
    device.Shutdown();
    SetIAnalytics(nullptr);
}

TEST_F(VRModuleTest, TheDeviceKeepsItsInputFromInitializeToShutdown)
{
    // The counter is global and the fixture does not reset it.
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
    // Assigned after initialisation, because the test plug-in leaves this callback unset.
    record.updateNodeStates = &FillEyeNodes;
    // No eye poses are tracked yet, so the default of 0.064 applies.
    EXPECT_FLOAT_EQ(vr.GetStereoSeparation(), 0.064f);
    // Update and BeginFrame each refresh the nodes once, which gives the count of two.
    vr.Update();
    vr.BeginFrame();
    EXPECT_EQ(gNodeFills, 2);
    EXPECT_EQ(device.GetInput()->GetUpdateCount(), 2u);
    EXPECT_FLOAT_EQ(vr.GetNodeLocalPosition(1).x, 0.035f);
    // The distance between the two nodes: 0.035 - (-0.035) = 0.07.
    EXPECT_NEAR(vr.GetUserEyeDistance(), 0.07f, 1e-6f);
    // From here the separation follows the measured distance, 0.07, in place of the default.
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
    // The first answer only sets the state to compare with, so it reports nothing.
    device.UpdatePresence();
    EXPECT_TRUE(analytics.events.empty());
    gUserPresence = 0;
    // The second of these two updates sees the same 0 again and must stay silent.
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
// Accepts an identifier whose first byte is 7 and refuses others; null stands for the default
// driver and succeeds. Each call is recorded, refused or not.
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

// Global, so a test can change the identifier while a device is alive.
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
    // The fake is a local, so the pointer is taken back at the end of the test.
    SetIAudio(&audio);

    std::memset(gOutputId, 0, sizeof(gOutputId));
    gOutputId[0] = 9; // no driver has it
    {
        VRDevice device(FindVRDeviceDefinition("test"));
        ScopedLogCapture capture;
        // Initialisation tries the identifier starting with 9, is refused and logs the warning.
        ASSERT_TRUE(device.Initialize(false));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "XR: Error setting active audio output driver.  Falling back to default.");
        // The identifier is read again when the drivers are applied, so the changed first byte is
        // enough for the second attempt to succeed.
        gOutputId[0] = 7;
        device.ApplyAudioDrivers();
        device.Shutdown();
    }
    // One entry for each step: initialisation, the second attempt, shutdown. The fallback after
    // the refusal makes no call of its own, or a default would stand between the first two.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"unknown", "known", "default"}));

    // Emptied so that the second half sees only the calls made while audio is disabled.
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


TEST_F(VRModuleQuitTest, ADeviceAskingToQuitSetsTheQuitRequestInTheNextUpdate)
{
    // This fixture has no helper for the build list, so the test makes its own and also passes it
    // as the list of devices to load.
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
    // Loading alone does not raise the request; the device's wish is asked for during the update.
    EXPECT_FALSE(m_Input->ShouldQuit());
    VRModule::Get()->Update();
    EXPECT_TRUE(m_Input->ShouldQuit());
}


TEST(VRDeviceNames, StereoModesAndLayoutsHaveLogNamesAndOthersAreUnknown)
{
    EXPECT_STREQ(GetStereoRenderingModeName(0), "multi-pass");
    EXPECT_STREQ(GetStereoRenderingModeName(3), "multiview");
    // The number 3 names a stereo mode here but no layout further down, so the two sets of values
    // must not be mixed.
    EXPECT_STREQ(GetStereoRenderingModeName(7), "unknown");
    EXPECT_STREQ(GetEyeTextureLayoutName(2), "double wide");
    EXPECT_STREQ(GetEyeTextureLayoutName(4), "texture array");
    EXPECT_STREQ(GetEyeTextureLayoutName(3), "unknown");
}

TEST_F(VRModuleTest, ADevicePluginLibraryRegistersItsDefinitionAndItsDeviceLoads)
{
    SetBuild({"plugdevice"});
    // The interfaces must be registered before the library's load function receives the registry,
    // since the library registers its definition through it.
    RegisterVRPluginInterface();
    const std::filesystem::path library(QUARN_VR_TEST_DEVICE_PLUGIN);
    // The folder is overridden only for the load itself and put back before the first assertion,
    // which could otherwise leave the test with the override still set.
    SetPluginFolderForTests(library.parent_path().c_str());
    void* handle = LoadPluginLibrary(library.filename().c_str(), true);
    SetPluginFolderForTests(nullptr);
    ASSERT_NE(handle, nullptr);
    // The cast is unchecked, so this signature has to match the function that the library exports.
    auto load = reinterpret_cast<int32_t (*)(PluginInterfaceRegistry*)>(FindPluginSymbol(handle, "QuarnVRTestPluginLoad"));
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load(GetPluginInterfaces()), 1);
    // The build list spells the name in lower case and this lookup does not; both must reach the
    // same definition.
    const VRDeviceDefinition* definition = FindVRDeviceDefinition("PlugDevice");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(ReadVRName(definition->secondName), core::string("PlugDevice"));

    VRModule::Create();
    VRModule::Get()->LoadDevice(List({"plugdevice"}), true);
    VRDevice* device = GetLegacyVRDevice();
    ASSERT_NE(device, nullptr);
    // The model and the frame rate of 90 are the library's own; neither is set by this test.
    EXPECT_EQ(device->GetDeviceModel(), core::string("Plug Viewer"));
    EXPECT_EQ(GetTargetFrameRate(), 90);
}
