// The render manager's camera lists (depth order, the off-screen list,
// deferred changes, the current camera, the scripting list) and its camera
// loops run against recording render calls.
#include <string>
#include <vector>
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace RenderManagerTests
{
// What the loops asked for, in order: "cull <name> <flags>", "render <name> <flags>", ...
std::vector<std::string> gCalls;
// Run from the named camera's render, as its scripts would from OnPreRender.
const char* gActingCamera = nullptr;
// Tested for null before gActingCamera is read, so the name may stay null as long as no action is
// set. Being a plain function pointer, it takes only lambdas without captures.
void (*gAction)() = nullptr;

std::string NameOf(Camera& camera)
{
    return camera.GetName();
}

CameraRenderCalls RecordingCalls()
{
    CameraRenderCalls calls;
    calls.beginRendererScene = [] { gCalls.push_back("begin scene"); };
    calls.endRendererScene = [] { gCalls.push_back("end scene"); };
    calls.cull = [](Camera& camera, CullResults&, int32_t flags) {
        gCalls.push_back("cull " + NameOf(camera) + " " + std::to_string(flags));
    };
    calls.render = [](Camera& camera, CullResults&, int32_t flags) {
        gCalls.push_back("render " + NameOf(camera) + " " + std::to_string(flags));
        // The call is recorded first, so whatever the action sets off comes after the camera's own
        // render entry.
        if (gAction && NameOf(camera) == gActingCamera)
            gAction();
    };
    calls.renderStereoEyes = [](Camera& camera, int32_t flags) {
        gCalls.push_back("stereo " + NameOf(camera) + " " + std::to_string(flags));
    };
    calls.reflectionProbeTick = [] { gCalls.push_back("reflection tick"); };
    return calls;
}

class RenderManagerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // These globals outlive a test; an action left from an earlier one would run in the next
        // test's render.
        gCalls.clear();
        gActingCamera = nullptr;
        gAction = nullptr;
        const CameraRenderCalls calls = RecordingCalls();
        SetCameraRenderCalls(&calls);
    }
    static std::vector<int32_t> Ids(std::initializer_list<Camera*> cameras)
    {
        std::vector<int32_t> ids;
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        return ids;
    }
    static std::vector<int32_t> Onscreen()
    {
        // Copied into a vector, so the result can be compared with Ids() and does not change with
        // later changes to the lists.
        const RenderManager::CameraIDList& list = GetRenderManager().GetOnscreenCameras();
        return std::vector<int32_t>(list.begin(), list.end());
    }
    static std::vector<int32_t> Offscreen()
    {
        const RenderManager::CameraIDList& list = GetRenderManager().GetOffscreenCameras();
        return std::vector<int32_t>(list.begin(), list.end());
    }
    static std::vector<std::string> Renders()
    {
        std::vector<std::string> renders;
        for (const std::string& call : gCalls)
        {
            // Prefix tests that keep mono and stereo renders and drop the cull and scene entries,
            // for tests that only ask which cameras were drawn.
            if (call.rfind("render ", 0) == 0 || call.rfind("stereo ", 0) == 0)
                renders.push_back(call);
        }
        return renders;
    }
};

// Equal depths keep the order of adding: first and second both have depth 0 and stand between -1
// and 2.
TEST_F(RenderManagerTest, CamerasAreSortedByDepthInInsertionOrderAndListedOnce)
{
    Camera* first = MakeCamera(0.0f);
    Camera* back = MakeCamera(-1.0f);
    Camera* second = MakeCamera(0.0f);
    Camera* front = MakeCamera(2.0f);
    EXPECT_EQ(Onscreen(), Ids({back, first, second, front}));
    // Adding a listed camera again takes it out and inserts it behind its equals, so first moves
    // from before second to after it, and the list still has four entries.
    GetRenderManager().AddCamera(*first);
    EXPECT_EQ(Onscreen(), Ids({back, second, first, front})) << "added again: once, after the cameras of its depth";

    // A changed depth takes effect when the camera is loaded again, unless the load keeps the sorting.
    first->SetDepth(-5.0f);
    first->AwakeFromLoad(kCameraAwakeKeepsSorting);
    EXPECT_EQ(Onscreen(), Ids({back, second, first, front}));
    // Without the flag the stored depth of -5 is applied, which puts the camera ahead of back at
    // -1.
    first->AwakeFromLoad(0);
    EXPECT_EQ(Onscreen(), Ids({first, back, second, front}));
    EXPECT_EQ(GetRenderManager().GetAllCamerasCount(), 4u);
}

TEST_F(RenderManagerTest, ATargetTextureMovesTheCameraOffscreenAndBack)
{
    Camera* camera = MakeCamera();
    Camera* other = MakeCamera(1.0f);
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    // The one colour surface is null, so it is the texture that moves the camera to the other
    // list.
    RenderSurfaceBase* colors[1] = {nullptr};
    camera->SetTargetBuffers(texture, 1, colors, nullptr, nullptr);
    EXPECT_EQ(Onscreen(), Ids({other}));
    EXPECT_EQ(Offscreen(), Ids({camera}));
    EXPECT_EQ(camera->GetTargetTexture(), texture);

    // Clearing the texture inserts the camera by depth again: 0 comes before the other camera's 1.
    camera->SetTargetBuffers(nullptr, 1, colors, nullptr, nullptr);
    EXPECT_EQ(Onscreen(), Ids({camera, other}));
    EXPECT_TRUE(Offscreen().empty());
}

TEST_F(RenderManagerTest, TargetBuffersKeepEightSurfacesAndTheSameArgumentsChangeNothing)
{
    RenderSurfaceBase surfaces[9];
    RenderSurfaceBase* colors[9];
    for (int32_t i = 0; i < 9; ++i)
        colors[i] = &surfaces[i];
    RenderSurfaceBase depth;
    Camera* a = MakeCamera();
    Camera* b = MakeCamera();
    // Nine surfaces are passed and eight are kept, so indices 0 to 7 are valid afterwards.
    a->SetTargetBuffers(nullptr, 9, colors, &depth, nullptr);
    EXPECT_EQ(a->GetTargetColorBufferCount(), 8);
    EXPECT_EQ(a->GetTargetColorBuffer(7), &surfaces[7]);
    EXPECT_EQ(a->GetTargetDepthBuffer(), &depth);
    EXPECT_TRUE(a->HasExplicitTargetBuffers());
    // New buffers re-insert a camera behind those of its depth; the same ones leave it in place.
    EXPECT_EQ(Onscreen(), Ids({b, a}));
    // Both cameras have depth 0, so the order shows who was inserted last: b has just changed its
    // buffers and now stands behind a.
    b->SetTargetBuffers(nullptr, 2, colors, &depth, nullptr);
    EXPECT_EQ(Onscreen(), Ids({a, b}));
    // The count compared is the one that was kept. Eight surfaces equal what remained of the nine,
    // so this is no change and a stays in front.
    a->SetTargetBuffers(nullptr, 8, colors, &depth, nullptr);
    EXPECT_EQ(Onscreen(), Ids({a, b}));
    a->SetTargetBuffers(nullptr, 8, colors, nullptr, nullptr);
    EXPECT_EQ(Onscreen(), Ids({b, a})) << "another depth surface is a change";
}

// The off-screen loop runs first here, and its reflection tick follows the end of its scene. The
// loop for display 0 makes no tick. Each camera's cull and render lie inside its own begin and end
// of the scene.
TEST_F(RenderManagerTest, TheLoopsCullAndRenderEachCameraAndTheOffscreenOnesTickReflections)
{
    Camera* screen = MakeCamera(0.0f, true, "Screen");
    Camera* target = MakeCamera(0.0f, true, "Target");
    RenderSurfaceBase* colors[1] = {nullptr};
    target->SetTargetBuffers(NewRegisteredObject<RenderTexture>(), 1, colors, nullptr, nullptr);
    RenderManager& manager = GetRenderManager();
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    const std::vector<std::string> expected = {
        "begin scene", "cull Target 0", "render Target 4", "end scene", "reflection tick",
        "begin scene", "cull Screen 0", "render Screen 4", "end scene",
    };
    EXPECT_EQ(gCalls, expected);
    // The current camera stays set after the loop, while the stack state, which belongs to the
    // loop, is gone.
    EXPECT_EQ(manager.GetCurrentCamera(), screen);
    EXPECT_EQ(manager.GetCurrentCameraState(), nullptr);
    EXPECT_FALSE(manager.IsRenderingCameras());

    gCalls.clear();
    manager.RenderCameras(1);
    EXPECT_TRUE(gCalls.empty()) << "only display 0 has cameras";
}

// Cameras with the same viewport share a stack and a differing one starts the next. First and
// Second form a stack of two, and Side is alone in its own, so it is the last of its stack without
// being in the first.
TEST_F(RenderManagerTest, EachStackRendersWithItsOwnStateCurrent)
{
    Camera* first = MakeCamera(0.0f, true, "First");
    Camera* second = MakeCamera(1.0f, true, "Second");
    Camera* side = MakeCamera(2.0f, true, "Side");
    // Half the width is enough to end the stack; the target and the display are unchanged.
    side->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    (void)first;
    (void)second;
    // Only render is set. The loop has to cope with the other callbacks being empty, and gCalls
    // holds nothing but the lines made here.
    CameraRenderCalls calls;
    calls.render = [](Camera& camera, CullResults&, int32_t) {
        const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
        if (!state)
        {
            gCalls.push_back(NameOf(camera) + " without a stack");
            return;
        }
        gCalls.push_back(NameOf(camera) + " of " + std::to_string(state->GetStack().cameraCount) + (state->IsFirstStack() ? " first" : "") +
                         (state->IsCurrentCameraLast() ? " last" : ""));
    };
    SetCameraRenderCalls(&calls);
    GetRenderManager().RenderCameras(0);
    const std::vector<std::string> expected = {"First of 2 first", "Second of 2 first last", "Side of 1 last"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraState(), nullptr);
}

// Writes into the same list as the render calls, so one comparison shows whether the scene work
// falls between the marker's begin and end.
void RecordMarker(const ProfilerMarker* marker, uint16_t eventKind, uint16_t, const void*, void*)
{
    gCalls.push_back(std::string(eventKind == kProfilerEventBegin ? "begin " : "end ") + marker->GetName());
}

TEST_F(RenderManagerTest, EachCameraRendersInsideItsMarkerWithItsVelocityUpdatedAfterCulling)
{
    Camera* camera = MakeCamera(0.0f, true, "Moving");
    // Moves the camera to y = 2 while its stored last position still has y = 0. That difference
    // lets the callbacks tell whether the velocity update has run.
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    CameraRenderCalls calls = RecordingCalls();
    // Culling still sees the last position; rendering sees it updated.
    calls.cull = [](Camera& culled, CullResults&, int32_t) {
        gCalls.push_back(culled.GetState().m_LastPosition.y == 0.0f ? "cull before velocity" : "cull after velocity");
    };
    calls.render = [](Camera& rendered, CullResults&, int32_t flags) {
        gCalls.push_back(std::string(rendered.GetState().m_LastPosition.y == 2.0f ? "render after velocity " : "render before velocity ") +
                         std::to_string(flags));
    };
    SetCameraRenderCalls(&calls);

    // A profiler manager may already exist; the test creates one only if it is missing and later
    // destroys only the one it made.
    const bool ownManager = GetProfilerManager() == nullptr;
    if (ownManager)
        CreateProfilerManager();
    ProfilerMarker* marker = GetProfilerManager()->FindMarker("Camera.Render");
    ASSERT_NE(marker, nullptr);
    // Lives on the stack and is registered with the manager, so it has to be removed again before
    // the test returns.
    ProfilerEventCallbackNode node;
    node.callback = &RecordMarker;
    GetProfilerManager()->AddEventCallback(*marker, node);
    GetRenderManager().RenderCameras(0);
    GetProfilerManager()->RemoveEventCallback(*marker, node);
    if (ownManager)
        DestroyProfilerManager();
    const std::vector<std::string> expected = {"begin Camera.Render", "begin scene", "cull before velocity", "render after velocity 4",
                                               "end scene", "end Camera.Render"};
    EXPECT_EQ(gCalls, expected);
}

TEST_F(RenderManagerTest, ChangesDuringALoopWaitForItsEnd)
{
    // Static because the action below is a lambda without captures and could not reach ordinary
    // locals.
    static Camera* gLater;
    static Camera* gDormant;
    Camera* first = MakeCamera(0.0f, true, "First");
    gLater = MakeCamera(1.0f, true, "Later");
    gDormant = MakeCamera(2.0f, true, "Dormant");
    // Disabled before the loop starts, so it is not in the camera list when the action enables it
    // again.
    gDormant->SetEnabled(false);
    gActingCamera = "First";
    // Runs inside First's render, in the middle of the loop. Later has not been drawn yet at that
    // point, and the list must not change under the loop.
    gAction = [] {
        gLater->SetEnabled(false);
        gDormant->SetEnabled(true);
        EXPECT_TRUE(GetRenderManager().IsRenderingCameras());
    };
    RenderManager& manager = GetRenderManager();
    manager.RenderCameras(0);
    EXPECT_EQ(Renders(), std::vector<std::string>({"render First 4"})) << "Later is skipped, Dormant waits for the next frame";
    // The held-back changes are applied once the loop has ended: Later is out of the list and
    // Dormant is in it.
    EXPECT_EQ(Onscreen(), Ids({first, gDormant}));

    // The second frame runs without the action, so it shows just the effect of the changes already
    // made.
    gAction = nullptr;
    gCalls.clear();
    manager.RenderCameras(0);
    EXPECT_EQ(Renders(), std::vector<std::string>({"render First 4", "render Dormant 4"}));
}

TEST_F(RenderManagerTest, StereoCamerasRenderTheirEyesOnlyWhenTheDeviceRenders)
{
    FakeVRDevice device;
    // Starts with a device that does not render, and the camera is then skipped altogether instead
    // of falling back to a mono render.
    device.renders = false;
    SetIVRDevice(&device);
    Camera* camera = MakeCamera(0.0f, true, "Eyes");
    // Without stereo on the camera the test would go through the mono path and prove nothing.
    ASSERT_TRUE(camera->GetStereoEnabled());
    RenderManager& manager = GetRenderManager();
    manager.RenderCameras(0);
    EXPECT_TRUE(Renders().empty());
    device.renders = true;
    manager.RenderCameras(0);
    EXPECT_EQ(Renders(), std::vector<std::string>({"stereo Eyes 4"}));
    // The loop leaves culling to the stereo callback, so its own cull is not called for this
    // camera.
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "cull Eyes 0"), 0);
    EXPECT_EQ(manager.GetCurrentCamera(), camera) << "current before the stereo test";
}

TEST_F(RenderManagerTest, TheCurrentCameraFallsBackToTheFirstOnscreenOne)
{
    Camera* a = MakeCamera(0.0f);
    Camera* b = MakeCamera(1.0f);
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(b);
    // Disabling takes the camera out of the lists, so the manager may no longer return it as
    // current and gives the on-screen camera with the lowest depth.
    b->SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), a);
    a->SetEnabled(false);
    // With no on-screen camera left there is nothing to fall back to, and callers get null.
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
}

TEST_F(RenderManagerTest, TheScriptingListWritesNullForCamerasThatAreGone)
{
    Camera* kept = MakeCamera(0.0f);
    // Made by hand and not through MakeCamera, because this test destroys the camera itself.
    Camera* gone = NewRegisteredObject<Camera>();
    gone->SetDepth(1.0f);
    RenderManager& manager = GetRenderManager();
    manager.AddCamera(*gone);
    DestroySingleObject(gone);
    // The list holds instance ids, so the destroyed camera still counts. This is why the count and
    // the array can include a camera that no longer exists.
    ASSERT_EQ(manager.GetAllCamerasCount(), 2u);
    // The second entry starts as null as well, so the returned count of 2 is what shows that the
    // missing camera was handled as an entry and not left out.
    Camera* out[3] = {nullptr, nullptr, kept};
    EXPECT_EQ(manager.GetAllCameras(out, 3), 2u);
    EXPECT_EQ(out[0], kept);
    EXPECT_EQ(out[1], nullptr);
    // The return value is the number of entries written, which the size passed in limits even when
    // the list is longer.
    EXPECT_EQ(manager.GetAllCameras(out, 1), 1u) << "bounded by the array";
}

TEST_F(RenderManagerTest, PreviousMatricesRollOnlyWhileACameraWantsMotionVectors)
{
    Camera* camera = MakeCamera();
    RenderManager& manager = GetRenderManager();
    const struct
    {
        // A mask of depth texture modes. Two bits without the motion vector one still give false,
        // so the answer does not come from the mask merely being non-zero.
        int32_t mode;
        bool needs;
    } cases[] = {{0, false}, {kDepthTextureDepth | kDepthTextureDepthNormals, false}, {kDepthTextureMotionVectors, true}};
    for (const auto& c : cases)
    {
        camera->SetDepthTextureMode(c.mode);
        EXPECT_EQ(manager.AnyCameraNeedsMotionVectors(), c.needs) << c.mode;
    }
    Matrix4x4f current = Matrix4x4f::identity;
    // A single element set to 5 is enough to tell this matrix from the camera's previous one.
    current.Get(0, 3) = 5.0f;
    camera->SetCurrentWorldToClip(current);
    EXPECT_NE(camera->GetPreviousWorldToClip().Get(0, 3), 5.0f);
    // Setting the current matrix leaves the previous one alone; the roll copies it over. Both
    // checks are needed, as a setter that wrote both matrices would pass the second one by itself.
    manager.RollPreviousWorldToClip();
    EXPECT_EQ(camera->GetPreviousWorldToClip().Get(0, 3), 5.0f);
    camera->SetEnabled(false);
    // The camera still has the motion vector mode set; disabling it is enough to stop the request.
    EXPECT_FALSE(manager.AnyCameraNeedsMotionVectors());
}
} // namespace RenderManagerTests
