// The VR device's rendering over a test definition: eye textures, stereo
// matrices, one frame's events, pauses, eye viewports, culling, the graphics
// device's events, the mirror, eye surfaces and compositor layers.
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
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Modules/VR/VRModuleTestFixture.h"

using namespace VRModuleTests;

// Checks both ways of failing to get eye textures: a size over the limit is retried at half the
// scale, while a failed surface creation leaves the device inactive.
TEST_F(VRModuleEyeTextureTest, EyeTexturesHalveTheRenderScaleUntilTheyFitOrFail)
{
    SetBuild({"test"});
    RegisterTestDefinition();
    gLayouts = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(800, 600);
    // The caps are global, so the limit is put back at the end for later tests.
    const int32_t savedMaximum = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 800;
    {
        VRDevice device(FindVRDeviceDefinition("test"));
        ASSERT_TRUE(device.Initialize(false));
        // Half the screen width, the full height: 400 x 600 an eye.
        EXPECT_EQ(device.GetPluginRecord().eyeTextures.width, 0u);
        // With 400 x 600 an eye at scale 1, scale 4 asks for 1600 x 2400. Scale 2 gives 800 x
        // 1200, whose height is still over 800. Scale 1 fits.
        device.SetRenderScale(4.0f);
        ScopedLogCapture capture;
        // Enabling the device makes the textures; after Initialize the width was still 0.
        device.SetEnabled(true);
        EXPECT_EQ(device.GetPluginRecord().eyeTextures.width, 400u);
        EXPECT_EQ(device.GetPluginRecord().eyeTextures.height, 600u);
        // Gathers just the errors, so exactly two of them show that the halving stopped as soon as
        // the size fitted.
        std::vector<std::string> errors;
        for (size_t i = 0; i < capture.Count(); ++i)
            if (capture.Entry(i).logType == LogType::Error)
                errors.push_back(capture.Entry(i).message);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("at render scale 4.00 exceeds max texture size 800 on one or both dimensions. Reducing render scale to 2.00"),
                  std::string::npos);
        EXPECT_NE(errors[1].find("at render scale 2.00 exceeds max texture size 800 on one or both dimensions. Reducing render scale to 1.00"),
                  std::string::npos);
        // The reduced scale is stored in the device and replaces the 4 that was asked for.
        EXPECT_FLOAT_EQ(device.GetRenderScale(), 1.0f);
        EXPECT_TRUE(device.GetActive());
        // Shut down inside the block, so that the second device starts without the first one's
        // textures.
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
        // The message gives the size for both eyes together: 800 is twice the 400 of one eye. The
        // scale remains 1.00, as the size itself was acceptable.
        for (size_t i = 0; i < capture.Count(); ++i)
            failureLogged |= capture.Entry(i).message == "Failure creating VR textures of size (800, 600) for requested render scale 1.00.";
        EXPECT_TRUE(failureLogged);
        EXPECT_FALSE(device.GetActive());
        device.Shutdown();
    }
    GetGraphicsCaps().maxTextureSize = savedMaximum;
    DestroyScreenManager();
}


namespace
{
// Gives a projection for eye 1 and declines the others, so one device can show both the plug-in's
// matrix and the computed fallback. Each element holds its own index, which makes it easy to
// recognise.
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
    // The size is written straight into the record. The matrices need just the proportions, so no
    // textures have to be made.
    record.eyeTextures.width = 300;
    record.eyeTextures.height = 100;
    Camera* camera = NewRegisteredObject<Camera>();
    const float separation = camera->GetStereoSeparation(), n = camera->GetNear(), f = camera->GetFar();
    // Tangent of half the vertical field of view, with degrees turned into radians. Times the near
    // distance it gives the top edge of the frustum.
    const float t = std::tan(camera->GetFov() * 0.5f * 3.1415927f / 180.0f);

    // Eye 2 is the centre view, identical to the camera's own, and serves as the reference for the
    // two eyes.
    const float centre = device.GetStereoViewMatrix(*camera, 2).Get(0, 3);
    EXPECT_FLOAT_EQ(centre, camera->GetWorldToCameraMatrix().Get(0, 3));
    // A view matrix moves the world opposite to the eye. The left eye sits to the left, so its x
    // translation grows by half the separation, and the right eye's shrinks by as much.
    EXPECT_FLOAT_EQ(device.GetStereoViewMatrix(*camera, 0).Get(0, 3), centre + separation * 0.5f);
    EXPECT_FLOAT_EQ(device.GetStereoViewMatrix(*camera, 1).Get(0, 3), centre - separation * 0.5f);
    // The flag swaps the sign of the offset, so the left eye now gets what the right eye had.
    record.reverseEyeOffset = 1;
    EXPECT_FLOAT_EQ(device.GetStereoViewMatrix(*camera, 0).Get(0, 3), centre - separation * 0.5f);

    // Side by side in one target: half of 300 over 100 gives the aspect 1.5.
    FrustumExtents mono = ExtractFrustumExtents(device.GetStereoProjectionMatrix(*camera, 2));
    EXPECT_NEAR(mono.top, n * t, 1e-5f);
    EXPECT_NEAR(mono.right, 1.5f * n * t, 1e-5f);
    EXPECT_NEAR(mono.zFar, f, f * 1e-3f) << "far, within the precision of the matrix";
    // Half the separation, taken at the convergence distance and scaled down to the near plane by
    // similar triangles. Both side edges move by this amount, so the frustum is skewed but keeps
    // its width.
    const float shift = n * 0.5f * separation / camera->GetState().m_StereoConvergence;
    FrustumExtents left = ExtractFrustumExtents(device.GetStereoProjectionMatrix(*camera, 0));
    EXPECT_NEAR(left.left, -1.5f * n * t + shift, 1e-5f);
    EXPECT_NEAR(left.right, 1.5f * n * t + shift, 1e-5f);

    record.getProjection = &TestProjection;
    // Element 5 holding 5 proves that the plug-in's matrix was taken unchanged.
    EXPECT_FLOAT_EQ(device.GetStereoProjectionMatrix(*camera, 1).m_Data[5], 5.0f);
    device.SetProjectionZoom(2.0f);
    // Eye 2 is declined by the callback and so is still computed. The zoom divides the half angle,
    // not its tangent: at a 60 degree field the top goes from tan 30 = 0.577 to tan 15 = 0.268
    // times near, and not to 0.289.
    FrustumExtents zoomed = ExtractFrustumExtents(device.GetStereoProjectionMatrix(*camera, 2));
    EXPECT_NEAR(zoomed.top, std::tan(std::atan(t) / 2.0f) * n, 1e-5f);
    DestroySingleObject(camera);
}


// One frame over the frame lists and the eye brackets: the plug-in's events
// in order, the first eye's pair once, and the frame index one further.
TEST_F(VRModuleTest, OneFrameSendsTheDeviceEventsInOrderAndAdvancesTheFrameIndex)
{
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    // Drops what loading the device recorded, leaving the events of this one frame.
    gEvents.clear();
    const uint32_t frame = device->GetPluginRecord().frameIndex;
    // List 2 brings event 0, and FixedUpdate adds event 1 before the frame is begun through list
    // 4.
    m_XR.lists[2].Invoke();
    device->FixedUpdate();
    m_XR.lists[4].Invoke();
    for (int32_t eye : {0, 1})
    {
        // The eye brackets work without a camera. IsRenderingEye holds between the two calls and
        // is false again after the last EndEye.
        device->BeginEye(nullptr, eye, 0);
        EXPECT_TRUE(device->IsRenderingEye());
        device->EndEye(nullptr, eye);
    }
    EXPECT_FALSE(device->IsRenderingEye());
    m_XR.lists[5].Invoke();
    m_XR.lists[6].Invoke();
    // The second eye adds nothing to this list: a frame with one eye yields the same events 3, 6,
    // 4 and 5.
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
    // The same list that was silent a moment ago now sends event 0, although the device is still
    // inactive.
    device->GetPluginRecord().updateWhenInactive = 1;
    m_XR.lists[2].Invoke();
    EXPECT_EQ(gEvents, std::vector<std::string>{"event 0"});
}

namespace
{
// The device's wish, read by the callback whenever it is asked, so a test can change it between
// calls.
bool gDeviceWantsPause = false;
bool TestWantsPause()
{
    return gDeviceWantsPause;
}
int gPauseSleeps = 0;
// Takes the place of the real sleep, so the test does not wait. It checks the length of the pause
// and counts the calls.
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
    // The arguments are the present state and the requested one: 0 is running, 1 a pause and 2 a
    // focus pause. As long as the device wants nothing, both directions pass.
    EXPECT_TRUE(device->FilterPauseChange(0, 1));
    EXPECT_TRUE(device->FilterPauseChange(1, 0));

    // The device pauses the player itself (the request passes through the
    // filter) and waits the fallback 0.1 s without a wait entry.
    gDeviceWantsPause = true;
    gPauseSleeps = 0;
    device->GetPluginRecord().wantsPause = &TestWantsPause;
    // Installed just around this one request and removed right after it, so the real sleep is back
    // for other code.
    VRDevice::SetPauseSleepForTests(&CountPauseSleep);
    // Asks the device for its wish, pauses the player and sleeps once per call.
    device->HandleDevicePauseRequest();
    VRDevice::SetPauseSleepForTests(nullptr);
    EXPECT_EQ(gPauseSleeps, 1);
    EXPECT_FALSE(device->FilterPauseChange(1, 0)) << "the device still holds its pause";
    EXPECT_TRUE(device->FilterPauseChange(1, 2));

    device->GetPluginRecord().ownsPause = 1;
    EXPECT_TRUE(device->FilterPauseChange(1, 2)) << "a focus pause over a pause passes even when owned";
    // Going from the focus pause back to a plain pause is a change by the application, which the
    // owning device refuses.
    EXPECT_FALSE(device->FilterPauseChange(2, 1));
    // Withdraws the callback and resets the global, so neither the device nor a later test meets a
    // leftover pause wish.
    device->GetPluginRecord().wantsPause = nullptr;
    gDeviceWantsPause = false;
}

TEST_F(VRModuleQuitTest, EyeViewportsSplitOneTargetSideBySideUnlessTheModeTakesTheWholeWidth)
{
    // Declared before the device, which is built from its address, so it outlives the device.
    VRDeviceDefinition definition = NamedTestDefinition();
    VRDevice device(&definition);
    Camera* camera = NewRegisteredObject<Camera>();
    const Rectf full(0.0f, 0.0f, 1.0f, 1.0f);
    Rectf out;
    // Without an active device there is no eye viewport, and the caller has to use its own.
    EXPECT_FALSE(device.GetEyeViewport(*camera, 1, full, out)) << "inactive";
    definition.isPresent = &TestPresent;
    device.SetEnabled(true);
    ASSERT_TRUE(device.GetActive());
    struct Case
    {
        int32_t eye, mode;
        float x, width;
    };
    // In mode 0 each eye takes half of the target: eye 1 starts at 0.5 with width 0.5. In mode 1
    // the same eye gets x 0 and width 1.
    for (const Case& c : {Case{0, 0, 0.0f, 0.5f}, Case{1, 0, 0.5f, 0.5f}, Case{1, 1, 0.0f, 1.0f}})
    {
        // The mode is given here and not to GetEyeViewport, so the device has to remember it for
        // as long as the eye is open.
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
// Stands in for the plug-in's culling matrices. It stores the separation it receives as the view's
// x translation, so the test sees which distance the device passed on, and puts a recognisable 3
// in the projection.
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
    // The distance behind the eyes at which a frustum is half a separation wide on either side.
    // The half angle itself is multiplied by the aspect before the tangent is taken, so this is
    // not the usual horizontal field of view.
    const float d = separation * 0.5f / std::tan(camera->GetFov() * 0.5f * camera->GetAspect() * 3.1415927f / 180.0f);
    Matrix4x4f view, projection;
    float measured = 0.0f;
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    EXPECT_FLOAT_EQ(measured, separation);
    const Matrix4x4f centre = device.GetStereoViewMatrix(*camera, 2);
    // The expected view differs from the centre one in its last column, which moves by d along the
    // view's third column.
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_NEAR(view.Get(row, 3), centre.Get(row, 3) - centre.Get(row, 2) * d, 1e-5f) << row;
    // The offset counts d on each of the three axes, so its length is the square root of 3 times
    // d. The near plane moves out by that length to make up for setting the view back.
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
    // The child keeps its own local values, so its lossy scale is the parent's 2, 3 and 0.5.
    transform->SetParent(parent, Transform::kLocalPositionStays);
    device.GetStereoCullingMatrices(*child, &view, &projection, &measured);
    const Matrix4x4f childCentre = device.GetStereoViewMatrix(*child, 2);
    const float scaled[3] = {2.0f * d, 3.0f * d, 0.5f * d};
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_NEAR(view.Get(row, 3), childCentre.Get(row, 3) - childCentre.Get(row, 2) * scaled[row], 1e-5f) << row;
    // The length of the scaled offset: the square root of 4 + 9 + 0.25, about 3.64 times d.
    const float scaledDistance = std::sqrt(scaled[0] * scaled[0] + scaled[1] * scaled[1] + scaled[2] * scaled[2]);
    EXPECT_NEAR(ExtractFrustumExtents(projection).zNear, child->GetNear() + scaledDistance, 1e-4f);

    // Once the entry is set, its values appear in both results in place of the computed ones.
    device.GetPluginRecord().getCullingMatrices = &TestCullingMatrices;
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    EXPECT_FLOAT_EQ(view.m_Data[12], separation);
    EXPECT_FLOAT_EQ(projection.m_Data[0], 3.0f);

    // A device that tracks eye poses culls with the measured eye distance,
    // which the plug-in is given too.
    ASSERT_TRUE(device.Initialize(false));
    // The device has not been enabled, so without this flag Update would not reach the callback
    // that supplies the eye nodes.
    device.GetPluginRecord().updateWhenInactive = 1;
    device.GetPluginRecord().updateNodeStates = &FillEyeNodes;
    device.GetPluginRecord().tracksEyePoses = 1;
    device.Update();
    // Guards the test itself: if the camera's separation were also 0.07, the checks below could
    // not tell the two sources apart.
    ASSERT_NE(separation, 0.07f);
    device.GetStereoCullingMatrices(*camera, &view, &projection, &measured);
    EXPECT_NEAR(measured, 0.07f, 1e-6f);
    // The callback wrote the separation it was given, so the plug-in too received the tracked
    // 0.07.
    EXPECT_NEAR(view.m_Data[12], 0.07f, 1e-6f);
    // Without the entry the device computes the matrices again, now with 0.07 in the formula for
    // the setback.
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
// Records render-thread events in the same list as the plug-in's others, so that their relative
// order can be checked. A missing native-rendering table adds a suffix, which makes the exact
// comparison fail.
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
    // Created before the device is loaded and, as the first local, destroyed after the rest.
    ScopedNullGfxDevice gfx;
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    device->GetPluginRecord().onRenderThreadEvent = &RecordGfxEvent;
    // Sets the mark that the first of the two frames uses up.
    device->MarkFirstFrame();
    for (int frame = 0; frame < 2; ++frame)
    {
        gEvents.clear();
        m_XR.lists[2].Invoke();
        m_XR.lists[4].Invoke();
        // One eye is enough, as a second adds no plug-in events.
        device->BeginEye(nullptr, 0, 0);
        device->EndEye(nullptr, 0);
        m_XR.lists[5].Invoke();
        m_XR.lists[6].Invoke();
        std::vector<std::string> expected = {"event 0", "gfx 0",   "event 3", "event 6", "event 4", "event 5", "gfx 7",
                                             "gfx 8",   "gfx 1",   "gfx 2",   "event 8", "gfx 3",   "event 9"};
        // In the first frame event 10 comes straight after event 0 and before the graphics
        // device's own event 0. The second frame must not contain it.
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
    // Makes the null device report itself as lost without disturbing its other functions.
    gfx.Device().SetValidState(false);
    gEvents.clear();
    {
        ScopedLogCapture capture;
        // The argument says whether the change concerns a focus pause. If so, the state of the
        // graphics device is not reported.
        device->OnPauseChanged(true);
        EXPECT_EQ(capture.Count(), 0u) << "a focus pause logs nothing";
        device->OnPauseChanged(false);
        ASSERT_EQ(capture.CountContaining("Could not recreate VR window because GfxDevice is in an invalid state (device lost)"), 1u);
        // The entry carries neither the error nor the warning bits, so a lost device is a plain
        // message here.
        EXPECT_EQ(capture.Entries()[0].mode & (kLogModeError | kLogModeWarningWithFileLine), 0);
    }
    // The device is valid again before the checks and the teardown.
    gfx.Device().SetValidState(true);
    // Both calls send the same pair, so the lost device suppresses nothing.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"event 17", "gfx 6", "event 17", "gfx 6"}));
}

TEST_F(VRModuleEyeTextureTest, TheMirrorShowsBothEyesSideBySideAndAnEyeCaptureHasTheAskedSize)
{
    gLayouts = 1;
    CreateScreenManager();
    GetScreenManager().SetResolution(800, 600);
    ScopedBuiltinShaders shaders;
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    // Ending a capture that was not begun gives null and is not an error.
    EXPECT_EQ(device->EndEyeImageCapture(), nullptr) << "no capture begun";
    device->BeginFrame();
    ASSERT_NE(device->GetEyeTextureForEye(1), nullptr);

    device->GetPluginRecord().mirrorMode = 3;
    // Switched on after the setup, so the log starts with the mirror's calls.
    m_Gfx.Device().SetLogging(true);
    ScopedLogCapture capture;
    device->MirrorToGameView();
    std::vector<std::string> viewports;
    std::vector<float> cornerXs;
    for (const auto& call : m_Gfx.Device().GetLoggedCalls())
    {
        const std::string line = call.line.c_str();
        if (line.find("SetViewport") == 0)
            viewports.push_back(line);
        // The trailing space keeps other calls with a longer name out. The number parsed is the
        // first one after it, the corner's x, and parsing stops at the next space.
        if (line.find("ImmediateVertex ") == 0)
            cornerXs.push_back(std::stof(line.substr(std::strlen("ImmediateVertex "))));
    }
    // Each eye's blit: the back buffer made active (the whole screen), the eye's quad over its half.
    EXPECT_EQ(viewports, (std::vector<std::string>{"SetViewport 0 0 800 600", "SetViewport 0 0 800 600"}));
    // Two quads of four corners: the left eye spans x from 0 to 0.5 and the right eye from 0.5 to
    // 1.
    EXPECT_EQ(cornerXs, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f}));

    // The capture is begun and ended without a camera rendering in between, so the image shows the
    // cleared eye texture.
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
    // The stereo targets need the render buffer pool, which is set up here and cleaned up once the
    // last device is gone.
    RenderBufferManager::InitializeClass();
    // A device whose shaders read render textures' depth: the copies are drawn.
    GetGraphicsCaps().hasRenderToDepthTexture = true;
    ScopedBuiltinShaders shaders;
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    struct Case
    {
        uint32_t flags;
        bool color;
        size_t depthCopies;
    };
    // With bit 4 set there are two depth copies, one for each eye, whether or not colour is
    // resolved too. Without it there are none, and the case that asks for colour shows that
    // resolving colour adds no draw of this sort.
    for (const Case& c : {Case{1u << 4, true, 2}, Case{1u << 4, false, 2}, Case{0, true, 0}})
    {
        // The flags have to be set before the device is loaded, so each case loads a new one and
        // destroys it at the end.
        gEyeTextureFlags = c.flags;
        VRDevice* device = LoadActiveTestDevice();
        ASSERT_NE(device, nullptr);
        device->BeginFrame();
        {
            // Lives in an inner block, so the targets are gone before the VR module is destroyed.
            StereoRenderTexture targets;
            RenderTextureDesc desc;
            desc.width = desc.height = 16;
            desc.xrUsage = 1;
            targets.Allocate(desc);
            // Removes the calls made while allocating, so just those of the resolve are counted.
            m_Gfx.Device().ClearLog();
            m_Gfx.Device().SetLogging(true);
            device->ResolveStereoTargets(targets, c.color);
            m_Gfx.Device().SetLogging(false);
            // Each copy's draw, with the viewport it covers.
            std::vector<std::string> copies;
            // Keeps the last viewport seen in the log. A draw is paired with the viewport in force
            // at that moment, which shows the area it covers.
            std::string viewport;
            for (const auto& call : m_Gfx.Device().GetLoggedCalls())
            {
                if (call.line.find("SetViewport") == 0)
                    viewport = call.line.c_str();
                if (call.line.find("DrawBuffers") == 0)
                    copies.push_back(viewport);
            }
            ASSERT_EQ(copies.size(), c.depthCopies) << c.flags << " " << c.color;
            for (const std::string& copy : copies)
                EXPECT_EQ(copy, "SetViewport 0 0 16 16") << "the whole 16 x 16 eye";
        }
        // Destroys the module and its definitions, so the next case can register and load from the
        // beginning.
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
// -1 means that the callback has not been asked; otherwise this is the eye it was asked for.
int32_t gOcclusionEye = -1;
// Hands out the mesh through pointers to the caller's variables. The arrays are static because the
// caller reads them after this returns. Vertices are x, y pairs, and the two triangles share the
// edge between corners 1 and 2.
void TestOcclusionMesh(int32_t eye, void* vertices, void* indices, void* count)
{
    static const float kVertices[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    static const int32_t kIndices[] = {0, 1, 2, 1, 3, 2};
    gOcclusionEye = eye;
    *static_cast<const float**>(vertices) = kVertices;
    *static_cast<const int32_t**>(indices) = kIndices;
    *static_cast<int32_t*>(count) = gOcclusionIndices;
}
// Shows in the same way whether the plug-in was told that the mesh is about to be drawn, and for
// which eye.
int32_t gBeforeOcclusionEye = -1;
void TestBeforeOcclusion(int32_t eye)
{
    gBeforeOcclusionEye = eye;
}
// Null graphics device that also keeps the x and y of each immediate vertex, so a test can compare
// the points themselves. Depth is not kept.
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
    // Installs the recording device for the length of the test. It is declared after that device
    // and is therefore destroyed first, so the previous device is current again before the
    // recording one goes. The shaders come later still and are released while it is installed.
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
    // Outside an eye bracket nothing is drawn, and the plug-in is not even told beforehand.
    device->DrawOcclusionMesh(&whole);
    EXPECT_TRUE(recording.points.empty()) << "outside an eye";
    EXPECT_EQ(gBeforeOcclusionEye, -1);

    device->BeginEye(nullptr, 1, 0);
    // The indices 0, 1, 2, 1, 3, 2 written out as points, one for each index and not one for each
    // vertex.
    const std::vector<std::pair<float, float>> square = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    // Scaled by 2 about the centre 0.5: 0 becomes 0.5 - 0.5 * 2 = -0.5, and 1 becomes 1.5.
    const std::vector<std::pair<float, float>> doubled = {{-0.5f, -0.5f}, {1.5f, -0.5f}, {-0.5f, 1.5f},
                                                          {1.5f, -0.5f}, {1.5f, 1.5f}, {-0.5f, 1.5f}};
    struct Case
    {
        int32_t indices;
        float scale;
        std::vector<std::pair<float, float>> points;
    };
    // The last case has no indices and must draw nothing, without failing.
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
    // The mesh is full again, so the empty result below can come from the switch alone.
    gOcclusionIndices = 6;
    device->SetOcclusionMeshEnabled(false);
    recording.points.clear();
    device->DrawOcclusionMesh(&whole);
    EXPECT_TRUE(recording.points.empty()) << "switched off";
    device->EndEye(nullptr, 1);
    // Destroys the VR device while the recording device and the shaders still exist.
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
    // This setting decides between the two reactions to a device's pause wish: with it the
    // textures are released, and the player goes on running.
    settings->m_RunInBackground = true;
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    device->GetPluginRecord().wantsPause = &TestWantsPause;
    device->BeginFrame();
    ASSERT_NE(device->GetEyeTextureForEye(0), nullptr);
    ASSERT_TRUE(device->GetEyeTexturesWanted());
    // Kept for comparison, as neither the wish nor its end may alter it.
    const int32_t pause = GetPlayerPause();

    gDeviceWantsPause = true;
    // Gives up the whole texture manager, not just its textures, so callers must expect null
    // during the pause.
    device->HandleDevicePauseRequest();
    EXPECT_FALSE(device->GetEyeTexturesWanted());
    EXPECT_EQ(device->GetEyeTextureManager(), nullptr) << "released";
    EXPECT_EQ(GetPlayerPause(), pause);
    // The request may be handled again while the wish lasts. Only a change of the wish has an
    // effect.
    device->HandleDevicePauseRequest();
    EXPECT_EQ(device->GetEyeTextureManager(), nullptr) << "a held wish changes nothing";

    gDeviceWantsPause = false;
    device->HandleDevicePauseRequest();
    EXPECT_TRUE(device->GetEyeTexturesWanted());
    ASSERT_NE(device->GetEyeTextureManager(), nullptr);
    // The manager is back already, and a frame is begun before the textures are asked for.
    device->BeginFrame();
    EXPECT_NE(device->GetEyeTextureForEye(0), nullptr) << "made again";
    EXPECT_EQ(GetPlayerPause(), pause);

    VRModule::Destroy();
    // The slot is cleared before the settings object is destroyed, so the context does not hold a
    // dead pointer.
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    DestroySingleObject(settings);
    DestroyScreenManager();
}

namespace
{
// What one call of the callback received. The descriptor's values are copied, as its pointer is
// not kept after the call.
struct EyeSurfaceCall
{
    uint32_t eye, set;
    uint64_t a, b;
    const void* textures;
    uint32_t width;
    uint8_t kind;
};
std::vector<EyeSurfaceCall> gEyeSurfaceCalls;
// Stands in for the plug-in's entry that makes a resource for an eye surface. It returns a
// recognisable 77, so the test can see that the result is passed through.
uint64_t RecordEyeSurfaceResource(uint32_t eye, uint32_t set, uint64_t a, void* textures, const void* descriptor, uint64_t b)
{
    // Mirrors the layout in which the descriptor arrives: three 32-bit values at offsets 0, 4 and
    // 8, then the bytes for format at 12 and kind at 13. It has to change together with the
    // device's own descriptor.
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
    // Set before loading, so that the device offers textures which can be rendered into directly.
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
    // The device recognises the surface by its texture ID. Nothing else in it says that it belongs
    // to the right eye.
    surface.textureID = right->GetTextureID();
    surface.width = 64;
    gEyeSurfaceCalls.clear();
    bool direct = false;

    device->GetPluginRecord().createEyeSurfaceResource = nullptr;
    // A refused request returns 0, and the checks below show that it also leaves the flag and the
    // set's surface as they were.
    EXPECT_EQ(device->CreateEyeSurfaceResource(3, &surface, &direct, 4), 0u) << "no callback";
    device->GetPluginRecord().createEyeSurfaceResource = &RecordEyeSurfaceResource;
    EXPECT_EQ(device->CreateEyeSurfaceResource(3, nullptr, &direct, 4), 0u) << "no surface";
    EXPECT_TRUE(gEyeSurfaceCalls.empty());
    EXPECT_FALSE(direct);
    EXPECT_EQ(manager->GetDeviceSets()[0].nativeColor[1], nullptr);

    EXPECT_EQ(device->CreateEyeSurfaceResource(3, &surface, &direct, 4), 77u);
    EXPECT_TRUE(direct);
    // The surface itself is noted in the set as the right eye's colour surface, so the set now
    // points to this local variable.
    EXPECT_EQ(manager->GetDeviceSets()[0].nativeColor[1], &surface);
    ASSERT_EQ(gEyeSurfaceCalls.size(), 1u);
    const EyeSurfaceCall& call = gEyeSurfaceCalls[0];
    // Eye 1 and set 0 were found from the texture, while 3 and 4 are the caller's own values
    // passed through in their order.
    EXPECT_EQ(call.eye, 1u);
    EXPECT_EQ(call.set, 0u);
    EXPECT_EQ(call.a, 3u);
    EXPECT_EQ(call.b, 4u);
    // The plug-in gets the address of the set as its textures argument, so the start of that
    // structure is part of the interface.
    EXPECT_EQ(call.textures, static_cast<const void*>(&manager->GetDeviceSets()[0]));
    EXPECT_EQ(call.width, 64u);
    EXPECT_EQ(call.kind, 2) << "a colour surface";
    device->GetPluginRecord().createEyeSurfaceResource = nullptr;
    DestroyScreenManager();
}

// A source with sides 2 to 1 is fitted into a square target. Mode 0 fills the target and crops the
// source: half its width remains, starting at (1 - 0.5) / 2 = 0.25. Mode 1 keeps the whole source
// and shrinks the destination by the same numbers on the other axis. The upright source swaps the
// axes.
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
        // Runs the same four comparisons for the source and the destination, on fresh output
        // rectangles for each case.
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
    // Set before loading, because the device takes its layer limit from the plug-in.
    gLayerCount = 2;
    VRDevice* device = LoadActiveTestDevice();
    ASSERT_NE(device, nullptr);
    int32_t limits[2] = {};
    device->GetLayerLimits(limits);
    EXPECT_EQ(limits[0], 2);
    EXPECT_EQ(limits[1], 8);
    const XRCompositorLayerRequestEntry entry{16, 16, 1, 0};
    // Points to the entry above, which therefore has to exist while RegisterLayers runs.
    const XRCompositorLayerRegistration request{&entry, 1};
    // Being active is not enough: the window stays closed until the first update.
    EXPECT_FALSE(device->IsLayerRegistrationOpen());
    m_XR.lists[2].Invoke();
    ASSERT_TRUE(device->IsLayerRegistrationOpen());
    ASSERT_TRUE(device->RegisterLayers(&request, 1));
    for (int frame = 1; frame <= 2; ++frame)
    {
        // List 4 begins the frame and closes the window, so the set of layers cannot change
        // between here and the submission.
        m_XR.lists[4].Invoke();
        EXPECT_FALSE(device->IsLayerRegistrationOpen());
        m_XR.lists[5].Invoke();
        m_XR.lists[6].Invoke();
        // One submission for each frame. The second frame still submits one layer without
        // registering again, so a registration lasts beyond its frame.
        EXPECT_EQ(gLayerSubmissions, frame);
        EXPECT_EQ(gLastSubmittedCount, 1);
        // The next update reopens the window. Leaving it unused does not drop the registered
        // layer.
        m_XR.lists[2].Invoke();
    }
}
