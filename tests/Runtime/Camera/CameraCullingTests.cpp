// A camera's culling road over test renderers: request flags, "OnPreCull"
// and what scripts do in it, recursion, layer distances, planes, the
// shadow-culling record, the rendering path and the camera loop's culling.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraCullingTests
{
// The tests cull real cameras over a small world of test renderers and read the outcome from
// CullResults. To act in the middle of a cull they put a CullProbe on a game object; the message
// system finds its handlers through this type record, and they run the action a test has stored.
// That is how a script that culls again, disables the camera or changes the current one is
// imitated. The render manager, the camera render calls and the graphics caps are global, so the
// fixture or the test puts them back.
Type gCullProbeType;

// Runs the test's action when its game object gets "OnPreCull" or "OnBecameVisible".
class CullProbe : public Component
{
public:
    CullProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gCullProbeType; }
    const Type* GetType() const override { return &gCullProbeType; }
    std::function<void()> onPreCull;
    std::function<void()> onBecameVisible;
    // Counts the messages received, whether or not an action is set.
    int preCullCount = 0;
};

void RunPreCull(Object* receiver, int32_t, MessageData&)
{
    // The cast holds because this handler is registered for gCullProbeType alone. The count goes
    // up before the action runs, so a message sent again from inside the action would show as 2.
    CullProbe& probe = *static_cast<CullProbe*>(receiver);
    ++probe.preCullCount;
    if (probe.onPreCull)
        probe.onPreCull();
}

void RunBecameVisible(Object* receiver, int32_t, MessageData&)
{
    CullProbe& probe = *static_cast<CullProbe*>(receiver);
    if (probe.onBecameVisible)
        probe.onBecameVisible();
}

void RegisterCullProbeHandlers()
{
    // Runs as the class initializer given in RegisterTestClasses, so the handlers belong to the
    // type and every probe object shares them.
    GetMessageHandler().RegisterMessageCallback(&gCullProbeType, kOnPreCull, &RunPreCull, nullptr);
    GetMessageHandler().RegisterMessageCallback(&gCullProbeType, kOnBecameVisible, &RunBecameVisible, nullptr);
}

bool Near(float a, float b)
{
    // The tolerance grows with the expected value b once that passes 1: for 1005 it is about
    // 1.005, while for 0.5 it stays at 0.001. The arguments are therefore not interchangeable; the
    // expected one goes second.
    return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(b));
}

class CameraCullingTest : public RendererWorldTest
{
protected:
    void RegisterTestClasses() override
    {
        // The base class registers its own test types first, and the probe is added after them.
        RendererWorldTest::RegisterTestClasses();
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gCullProbeType, Component::GetClassType(), "CullProbe", "", 5491, sizeof(CullProbe), false);
        // The factory lets NewRegisteredObject produce a probe, and the initializer connects its
        // messages. Both must be in the description before it is registered.
        desc.init.factory = &ProduceObjectOfClass<CullProbe>;
        desc.initializeClass = &RegisterCullProbeHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        ResetRenderManagerForTests();
        // Null brings back the built-in calls; the test of the camera loop relies on finding
        // CullCameraInLoop there.
        SetCameraRenderCalls(nullptr);
    }
    void TearDown() override
    {
        // Render functions installed by a test are dropped before the world goes away, and the
        // render manager is reset only after the base class has torn the world down.
        SetCameraRenderCalls(nullptr);
        RendererWorldTest::TearDown();
        ResetRenderManagerForTests();
    }

    // A camera at z = 5 looking along +z, with a probe on its game object.
    Camera* MakeCamera(const char* name = "Camera")
    {
        Transform* transform = Make(name);
        transform->SetPosition(Vector3f(0, 0, 5));
        Camera* camera = NewRegisteredObject<Camera>();
        transform->GetGameObject().AddComponentInternal(camera);
        // Overwritten by each call, so m_Probe belongs to the camera made last. A test with two
        // cameras has to keep the first probe itself.
        m_Probe = NewRegisteredObject<CullProbe>();
        transform->GetGameObject().AddComponentInternal(m_Probe);
        return camera;
    }
    // A unit test renderer at a world position, on a layer.
    TestRenderer* MakeRendererAt(const Vector3f& position, int32_t layer = 0)
    {
        TestRenderer* renderer = MakeTestRenderer();
        renderer->GetGameObject().SetLayer(layer);
        renderer->GetGameObject().GetTransformPtr()->SetPosition(position);
        // The extents are half sizes, so the box reaches 0.5 to each side of the position. The
        // layer distance test depends on that margin.
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        return renderer;
    }
    // Gives tests write access to the camera's state without going through its setters.
    static CameraState& StateOf(Camera& camera) { return const_cast<CameraState&>(camera.GetState()); }
    static bool IsVisible(const CullResults& results, const BaseRenderer* renderer)
    {
        // The visible lists hold indices into the nodes of the renderer list with the same number,
        // so both have to be read with the same list index. The renderer is then matched by
        // address.
        for (int32_t list = 0; list < kFixedRendererListCount; ++list)
            for (uint32_t i = 0; i < results.sceneCullingOutput.visible[list].size; ++i)
                if (results.rendererLists[list].nodes[results.sceneCullingOutput.visible[list].indices[i]].renderer == renderer)
                    return true;
        return false;
    }

    CullProbe* m_Probe = nullptr;
};

TEST_F(CameraCullingTest, RequestFlagsOfTheLoopAndOfStandaloneCulls)
{
    struct
    {
        bool occlusion;
        bool standalone;
        int32_t extra;
        // The result is a sum of bits: 12 is present in every cull, occlusion adds 2, a standalone
        // cull adds 1 and the extra flags are added as passed. So 12 + 2 + 1 = 15 in the last row
        // and 12 + 16 = 28 in the third.
        int32_t flags;
    } const cases[] = {
        {false, false, 0, 12}, {true, false, 0, 14}, {false, false, 16, 28}, {false, true, 0, 13}, {true, true, 0, 15},
    };
    Camera* camera = MakeCamera();
    // Static because a lambda that is turned into a plain function pointer can't capture a local.
    // It is set to zero by hand since it outlives one run of the test.
    static int gPreCullCallbacks;
    gPreCullCallbacks = 0;
    void (*countPreCull)(Camera&) = [](Camera&) { ++gPreCullCallbacks; };
    GlobalCallbacks::Get().cameraPreCull.Register(countPreCull);
    for (const auto& c : cases)
    {
        StateOf(*camera).m_OcclusionCulling = c.occlusion;
        CullResults results;
        if (c.standalone)
            camera->StandaloneCull(nullptr, "", results);
        else
            camera->Cull(results, c.extra);
        EXPECT_TRUE(results.valid);
        EXPECT_EQ(results.cullFlags, c.flags) << c.occlusion << c.standalone << c.extra;
        EXPECT_EQ(results.sceneCullParameters.cullLights, true);
        // Bit 16 of the extra flags alone decides whether the cull is a stereo one.
        EXPECT_EQ(results.sceneCullParameters.stereo, (c.extra & 16) != 0);
        // No occlusion data exists: the flag never turns occlusion culling on.
        EXPECT_FALSE(results.sceneCullParameters.useOcclusionCulling);
    }
    // One message and one global callback for each of the five cases, standalone or not.
    EXPECT_EQ(m_Probe->preCullCount, 5);
    EXPECT_EQ(gPreCullCallbacks, 5);
    // The callback is removed through the same pointer it was registered with, which is why the
    // pointer was kept in a variable.
    GlobalCallbacks::Get().cameraPreCull.Unregister(countPreCull);
}

TEST_F(CameraCullingTest, CullingFindsMovedRenderersWhereTheyAreNow)
{
    Camera* camera = MakeCamera();
    // The camera stands at z = 5 and looks along +z, so z = 20 is in view and z = -20 is behind
    // it.
    TestRenderer* ahead = MakeRendererAt(Vector3f(0, 0, 20));
    TestRenderer* behind = MakeRendererAt(Vector3f(0, 0, -20));
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_TRUE(IsVisible(results, ahead));
        EXPECT_FALSE(IsVisible(results, behind));
    }
    // Becoming visible is reported to the renderer once, and the one that was culled hears
    // nothing.
    EXPECT_EQ(ahead->messages, std::vector<std::string>({"OnBecameVisible"}));
    EXPECT_TRUE(behind->messages.empty());

    // Moved since: the culling brings the bounds up to date first.
    behind->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(3, 0, 30));
    // The two swap sides without any update being asked for, so culling with the old bounds would
    // give the first answer again.
    ahead->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, -30));
    CullResults results;
    camera->Cull(results);
    EXPECT_TRUE(IsVisible(results, behind));
    EXPECT_FALSE(IsVisible(results, ahead));
}

TEST_F(CameraCullingTest, RecursiveCullingLogsAndLeavesTheInnerResultsInvalid)
{
    Camera* camera = MakeCamera();
    TestRenderer* renderer = MakeRendererAt(Vector3f(0, 0, 20));
    CullProbe* probe = NewRegisteredObject<CullProbe>();
    renderer->GetGameObject().AddComponentInternal(probe);
    CullResults inner;
    // The message arrives while the outer cull is still running, so this is a second cull of a
    // camera that is already culling. The inner results must stay invalid without spoiling the
    // outer ones.
    probe->onBecameVisible = [&] { camera->Cull(inner); };
    ScopedLogCapture capture;
    CullResults outer;
    camera->Cull(outer);
    EXPECT_TRUE(outer.valid);
    EXPECT_FALSE(inner.valid);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Recursive culling with the same camera is not possible for camera with name 'Camera'.");
    EXPECT_EQ(capture.Entry(0).instanceID, camera->GetInstanceID());
    // The culling mark must be cleared at the end, or each later cull of this camera would be
    // refused as recursive.
    EXPECT_FALSE(camera->IsCulling());
}

TEST_F(CameraCullingTest, CullingTheSameCameraFromItsOnPreCullLogsOnceAndTheOuterCullGoesOn)
{
    Camera* camera = MakeCamera();
    MakeRendererAt(Vector3f(0, 0, 20));
    CullResults inner;
    // Here the second cull comes earlier than in the previous test, from the camera's own message.
    m_Probe->onPreCull = [&] { camera->Cull(inner); };
    ScopedLogCapture capture;
    CullResults outer;
    camera->Cull(outer);
    EXPECT_TRUE(outer.valid);
    EXPECT_FALSE(inner.valid);
    // The refusal has to come before the message is sent again; otherwise the action would keep
    // calling itself.
    EXPECT_EQ(m_Probe->preCullCount, 1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Recursive culling with the same camera is not possible for camera with name 'Camera'.");
    EXPECT_FALSE(camera->IsCulling());
}

TEST_F(CameraCullingTest, ACameraDisabledByItsOnPreCullIsCulledOnlyStandalone)
{
    Camera* camera = MakeCamera();
    MakeRendererAt(Vector3f(0, 0, 20));
    // The camera is enabled when the cull begins and disabled by the time the message returns, so
    // the state has to be looked at again after the message.
    m_Probe->onPreCull = [camera] { camera->SetEnabled(false); };
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_FALSE(results.valid);
        EXPECT_FALSE(camera->IsCulling());
    }
    // The action has just disabled the camera, so it is enabled again before each further step.
    // The standalone cull goes through the same action and still gives valid results.
    camera->SetEnabled(true);
    {
        CullResults results;
        camera->StandaloneCull(nullptr, "", results);
        EXPECT_TRUE(results.valid);
    }

    // The camera loop culls through the installed culling and then skips it.
    camera->SetEnabled(true);
    static int gRenders;
    gRenders = 0;
    // A copy of the current calls in which only render is replaced. The loop therefore still uses
    // the real culling, which the next line makes sure of.
    CameraRenderCalls calls = GetCameraRenderCalls();
    ASSERT_EQ(calls.cull, &CullCameraInLoop);
    calls.render = [](Camera&, CullResults&, int32_t) { ++gRenders; };
    SetCameraRenderCalls(&calls);
    // The two culls above have already been counted, so the loop is measured by the difference.
    const int before = m_Probe->preCullCount;
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(m_Probe->preCullCount, before + 1);
    // Nothing is rendered, although the cull was started and the message sent: the loop drops a
    // camera whose cull ended invalid.
    EXPECT_EQ(gRenders, 0);

    // Left enabled, the same loop culls and renders it with valid results.
    m_Probe->onPreCull = nullptr;
    camera->SetEnabled(true);
    static bool gValid;
    gValid = false;
    calls.render = [](Camera&, CullResults& results, int32_t) { gValid = results.valid; };
    SetCameraRenderCalls(&calls);
    GetRenderManager().RenderCameras(0);
    EXPECT_TRUE(gValid);
}

TEST_F(CameraCullingTest, TheCurrentCameraChangedByOnPreCullIsPutBack)
{
    Camera* camera = MakeCamera();
    // Saved because making the second camera replaces m_Probe with its own probe.
    CullProbe* probe = m_Probe;
    Camera* other = MakeCamera("Other");
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(camera);
    probe->onPreCull = [&] { manager.SetCurrentCamera(other); };
    CullResults results;
    camera->Cull(results);
    // The cull restores the camera that was current when it began, whatever the message did to the
    // setting.
    EXPECT_EQ(manager.GetCurrentCamera(), camera);
    EXPECT_TRUE(results.valid);
}

TEST_F(CameraCullingTest, LayerDistances)
{
    Camera* camera = MakeCamera();
    CameraState& state = StateOf(*camera);
    {
        SceneCullingParameters parameters;
        camera->CalculateCullingParameters(parameters);
        EXPECT_EQ(parameters.layerCullMode, kLayerCullPlanar);
        for (float distance : parameters.layerCullDistances)
            EXPECT_TRUE(Near(distance, 5.0f + 1000.0f)); // base dot(forward, position) 5, plus the far plane
    }

    // 50 on layer 3: 50 units in front of the camera along its forward axis.
    state.m_LayerCullDistances[3] = 50.0f;
    // With the limit at 5 + 50 = 55 along the axis, this box spans 53.5 to 54.5 and is kept. The
    // next spans 56.5 to 57.5 and is dropped, while its twin on layer 0 only has the far plane to
    // respect.
    TestRenderer* within = MakeRendererAt(Vector3f(0, 0, 5 + 49), 3);
    TestRenderer* beyond = MakeRendererAt(Vector3f(0, 0, 5 + 52), 3);
    TestRenderer* otherLayer = MakeRendererAt(Vector3f(0, 0, 5 + 52), 0);
    // Twenty units to the side but only 49.2 along the axis, so planar culling keeps it. Measured
    // from the camera it is sqrt(400 + 49.2 * 49.2), about 53.1 away, and is dropped in the
    // spherical pass.
    TestRenderer* aside = MakeRendererAt(Vector3f(20, 0, 5 + 49.2f), 3);
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_TRUE(Near(results.sceneCullParameters.layerCullDistances[3], 55.0f));
        EXPECT_TRUE(IsVisible(results, within));
        EXPECT_FALSE(IsVisible(results, beyond));
        EXPECT_TRUE(IsVisible(results, otherLayer));
        EXPECT_TRUE(IsVisible(results, aside)); // planar: the distance is along the axis
    }

    // Spherical: the distances as stored, mode 2, measured from the camera.
    state.m_LayerCullSpherical = true;
    CullResults results;
    camera->Cull(results);
    EXPECT_EQ(results.sceneCullParameters.layerCullMode, kLayerCullSpherical);
    EXPECT_EQ(results.sceneCullParameters.layerCullDistances[3], 50.0f);
    // No base or far plane is added in this mode. The 0 of a layer that was never set means no
    // limit, as the visible renderer on layer 0 confirms.
    EXPECT_EQ(results.sceneCullParameters.layerCullDistances[0], 0.0f);
    EXPECT_TRUE(IsVisible(results, within));
    EXPECT_FALSE(IsVisible(results, aside));
    EXPECT_TRUE(IsVisible(results, otherLayer));
}

TEST_F(CameraCullingTest, NearAndFarComeFromTheTransformUnlessTheViewIsExplicit)
{
    Camera* camera = MakeCamera();
    camera->SetNear(0.5f);
    camera->SetFar(100.0f);
    Plane extracted[kFrustumPlaneCount];
    SceneCullingParameters implicitView;
    camera->CalculateCullingParameters(implicitView);
    ExtractProjectionPlanes(camera->GetCullingMatrix(), extracted);
    EXPECT_EQ(implicitView.cullingPlaneCount, 6);
    const Plane& nearPlane = implicitView.cullingPlanes[kFrustumPlaneNear];
    const Plane& farPlane = implicitView.cullingPlanes[kFrustumPlaneFar];
    // A plane is normal · p + distance = 0. The near plane lies at z = 5 + 0.5 and faces +z, which
    // gives a distance of -5.5; the far plane lies at z = 105 and faces back, which gives 105.
    EXPECT_TRUE(Near(nearPlane.m_Normal.z, 1.0f) && Near(nearPlane.m_Distance, -5.0f - 0.5f));
    EXPECT_TRUE(Near(farPlane.m_Normal.z, -1.0f) && Near(farPlane.m_Distance, 5.0f + 100.0f));
    // The four side planes are still those of the culling matrix; only near and far are replaced
    // by the transform's.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(implicitView.cullingPlanes[i].m_Distance, extracted[i].m_Distance) << i;

    // An explicit view: the planes are the culling matrix's own.
    Matrix4x4f view;
    // The view maps z to 7 - z, so it looks along +z from z = 7 while the transform stays at 5.
    // Planes taken from the transform would thus differ from the matrix's.
    view.SetScale(Vector3f(1, 1, -1));
    view.Get(2, 3) = 7.0f;
    camera->SetWorldToCameraMatrix(view);
    SceneCullingParameters explicitView;
    camera->CalculateCullingParameters(explicitView);
    ExtractProjectionPlanes(camera->GetCullingMatrix(), extracted);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        EXPECT_EQ(explicitView.cullingPlanes[i].m_Normal.z, extracted[i].m_Normal.z) << i;
        EXPECT_EQ(explicitView.cullingPlanes[i].m_Distance, extracted[i].m_Distance) << i;
    }
    // The base distance is the far plane's minus the far value.
    EXPECT_TRUE(Near(explicitView.layerCullDistances[0], extracted[kFrustumPlaneFar].m_Distance));
    camera->ResetWorldToCameraMatrix();
}

TEST_F(CameraCullingTest, ViewValuesOfTheParameters)
{
    Camera* camera = MakeCamera();
    camera->SetCullingMask(0x0f);
    SceneCullingParameters parameters;
    camera->CalculateCullingParameters(parameters);
    EXPECT_EQ(parameters.cullingMask, 0x0fu);
    // Only the highest of the 64 bits is set.
    EXPECT_EQ(parameters.sceneMask, 0x8000000000000000ull);
    EXPECT_TRUE(Near(parameters.position.z, 5.0f));
    EXPECT_TRUE(Near(parameters.lodParameters.fieldOfView, 60.0f));
    EXPECT_FALSE(parameters.lodParameters.isOrthographic);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float height;
        // The float height is cut towards zero, NaN becomes 0, and values outside the int32 range
        // stop at its ends. A plain cast of the last three would be undefined in C++.
        int32_t pixels;
    } heights[] = {{480.7f, 480}, {nan, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}};
    for (const auto& h : heights)
    {
        camera->SetPixelRect(Rectf(0, 0, 100, h.height));
        camera->CalculateCullingParameters(parameters);
        EXPECT_EQ(parameters.lodParameters.cameraPixelHeight, h.pixels) << h.height;
    }
}

TEST_F(CameraCullingTest, TheShadowRecordComesFromTheShadowCullingSetUp)
{
    Camera* camera = MakeCamera();
    for (const float far : {1000.0f, 80.0f})
    {
        camera->SetFar(far);
        CullResults results;
        camera->Cull(results);
        ASSERT_NE(results.shadowRecord, nullptr);
        ShadowCullData expected;
        // The expected record is built by the same set-up function with the distance worked out
        // here: min(1000, 150) = 150 and min(80, 150) = 80.
        SetupShadowCullData(*camera, nullptr, 0, 1, std::min(far, 150.0f), expected);
        EXPECT_EQ(results.shadowRecord->shadowDistance, expected.shadowDistance);
        EXPECT_EQ(results.shadowRecord->shadowCullRadius, expected.shadowCullRadius);
        EXPECT_EQ(results.shadowRecord->shadowCullCenter.z, expected.shadowCullCenter.z);
        EXPECT_TRUE(results.shadowRecord->useSphereCulling);
    }
    // Without light culling asked for, no record.
    CameraCullingParameters request;
    request.camera = camera;
    CullResults results;
    // The last argument leaves out light culling; the results are still valid, only without a
    // shadow record.
    camera->CustomCull(request, results, false);
    EXPECT_TRUE(results.valid);
    EXPECT_EQ(results.shadowRecord, nullptr);
}

TEST_F(CameraCullingTest, RenderingPath)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    SetManagerAtIndex(kManagerGraphicsSettings, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The loop rewrites the global caps for each case, so the whole structure is copied here and
    // put back at the end.
    const GraphicsCaps saved = caps;
    Camera* camera = MakeCamera();
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    oblique.Get(2, 1) = 0.25f;
    struct
    {
        // A stored -1 takes the tier's path instead. Path 2 needs deferred lighting and path 3
        // deferred shading, and without that support they become 1. An orthographic or oblique
        // camera also turns 3 into 1. For example, {-1, 3} without support first becomes 3 and
        // then 1.
        int32_t stored, tier;
        bool lighting, shading, orthographic, obliqueProjection;
        int32_t used;
    } const cases[] = {
        {0, 1, false, false, false, false, 0},  {1, 3, true, true, false, false, 1},  {2, 1, false, true, false, false, 1},
        {2, 1, true, false, false, false, 2},   {3, 1, true, false, false, false, 1}, {3, 1, false, true, false, false, 3},
        {3, 1, true, true, true, false, 1},     {3, 1, true, true, false, true, 1},   {-1, 3, false, false, false, false, 1},
        {-1, 3, false, true, false, false, 3},  {-1, 0, true, true, false, false, 0},
    };
    for (const auto& c : cases)
    {
        camera->SetRenderingPath(c.stored);
        // The path is written to the tier that is active now, as a stored -1 is resolved through
        // that tier.
        settings->GetTierSettings(caps.activeTier).renderingPath = c.tier;
        caps.hasDeferredLighting = c.lighting;
        caps.hasDeferredShading = c.shading;
        camera->SetOrthographic(c.orthographic);
        // Both branches are needed: a matrix set by hand stays on the camera, so without the reset
        // the oblique case would also force 1 on the cases after it.
        if (c.obliqueProjection)
            camera->SetProjectionMatrix(oblique);
        else
            camera->ResetProjectionMatrix();
        EXPECT_EQ(camera->GetRenderingPath(), c.used) << c.stored << " " << c.tier << " " << c.lighting << c.shading << c.orthographic
                                                      << c.obliqueProjection;
    }
    caps = saved;
    // The settings manager is global too, so its slot is emptied for the next test.
    SetManagerAtIndex(kManagerGraphicsSettings, nullptr);
}
} // namespace CameraCullingTests
