// The render road of one camera on the null device, recorded per case: what
// its scripts, the callback lists and the camera events see in the camera
// loop and in standalone renders, a camera that renders itself or becomes
// invalid from its own "OnPreRender", and the device state a standalone
// render puts back.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CameraRender.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraRenderRoadTests
{
// Everything the road did, in order: script messages by name, "render list",
// "event N", "render loop", "GUI layer", "OnRenderObject".
std::vector<std::string> gRoad;
// Run by the probe when the message arrives (once each, then cleared).
std::function<void()> gOnPreRender;

// A behaviour on the camera's game object that records the camera's script messages.
class RoadProbe : public Behaviour
{
public:
    RoadProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &s_Type; }
    const Type* GetType() const override { return &s_Type; }
    // Must run before a probe is created. The class initialiser routes three messages to Record; a
    // further message has to be added both to this list and to the one in Record, which turns the
    // ID back into a name.
    static void RegisterClass()
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&s_Type, Behaviour::GetClassType(), "RoadProbe", "", 5481, sizeof(RoadProbe), false);
        desc.init.factory = &ProduceObjectOfClass<RoadProbe>;
        desc.initializeClass = [] {
            for (const MessageIdentifier* message : {&kOnPreCull, &kOnPreRender, &kOnPostRender})
                GetMessageHandler().RegisterMessageCallback(&s_Type, *message, &Record, nullptr);
        };
        RegisterRuntimeType(desc);
    }

protected:
    // The probe joins no manager, so what it records comes from messages alone.
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    // Writes the message's name first and runs the pending action afterwards, so whatever the
    // action causes appears in the road behind "OnPreRender".
    static void Record(Object*, int32_t messageID, MessageData&)
    {
        for (const MessageIdentifier* message : {&kOnPreCull, &kOnPreRender, &kOnPostRender})
        {
            if (message->GetMessageID() == messageID)
                gRoad.emplace_back(message->GetName());
        }
        if (messageID == kOnPreRender.GetMessageID() && gOnPreRender)
        {
            // Taken out before it is called, because the action may start another render of the
            // same camera; a second "OnPreRender" must not run it again.
            std::function<void()> action = std::move(gOnPreRender);
            // A moved-from std::function has an unspecified state, so it is emptied explicitly.
            gOnPreRender = nullptr;
            action();
        }
    }
    static Type s_Type;
};
Type RoadProbe::s_Type;

void RecordRenderList(Camera&)
{
    gRoad.emplace_back("render list");
}

void RecordPreCullList(Camera&)
{
    gRoad.emplace_back("pre-cull list");
}

// Calls of other kinds are ignored and leave no entry in the road.
void RecordRenderLoopCall(const RenderLoopCall& call)
{
    if (call.kind == RenderLoopCall::kDoRenderLoop)
        gRoad.emplace_back("render loop");
    else if (call.kind == RenderLoopCall::kGUILayer)
        gRoad.emplace_back("GUI layer");
}

void RecordRenderObject(Behaviour&)
{
    gRoad.emplace_back("OnRenderObject");
}

// Hooks the recorders into the script messages, the callback lists, the camera events, the render
// loop and the render-object call. They all append to the one global list, which is what lets a
// test compare the order between them. The camera "Eye" carries both a probe and a GUI layer.
class CameraRenderRoadTest : public CameraRenderTest
{
protected:
    // Registers the probe's type, which SetUp needs when it creates the probe for the camera.
    void RegisterTestClasses() override { RoadProbe::RegisterClass(); }
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // Both globals outlive a single test, so each test starts by emptying them.
        gRoad.clear();
        gOnPreRender = nullptr;
        CreateShaderPassContext();
        GetGraphicsCaps().hasDepthTexture = true;
        SetCameraEventListener([](const Camera&, int32_t event) { gRoad.push_back("event " + std::to_string(event)); });
        SetRenderLoopListener(&RecordRenderLoopCall);
        GlobalCallbacks::Get().cameraPreRender.Register(&RecordRenderList);
        GlobalCallbacks::Get().cameraPreCull.Register(&RecordPreCullList);
        RenderManager::SetRenderObjectCall(&RecordRenderObject);
        m_Camera = MakeCamera(0.0f, true, "Eye");
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
        GameObject& go = m_Camera->GetGameObject();
        go.AddComponentInternal(NewRegisteredObject<RoadProbe>());
        m_Layer = NewRegisteredObject<GUILayer>();
        go.AddComponentInternal(m_Layer);
        // The GUI layer serves as the node's behaviour; RecordRenderObject ignores its argument,
        // so which behaviour it is makes no difference to the road.
        m_RenderObjectNode.m_Behaviour = m_Layer;
        GetRenderManager().AddOnRenderObject(m_RenderObjectNode);
    }
    void TearDown() override
    {
        // A pending action may have captured this fixture and must not outlive it.
        gOnPreRender = nullptr;
        // The node is a member of the fixture, so it has to leave the manager's list before the
        // fixture is destroyed.
        RenderManager::RemoveOnRenderObject(m_RenderObjectNode);
        // Unregistering uses the same function pointers as SetUp did, which is why these recorders
        // are plain functions and not lambdas.
        GlobalCallbacks::Get().cameraPreRender.Unregister(&RecordRenderList);
        GlobalCallbacks::Get().cameraPreCull.Unregister(&RecordPreCullList);
        SetRenderLoopListener(nullptr);
        CameraRenderTest::TearDown();
        ForgetBuiltinErrorShaderForTests();
        // The shader pass context goes last, so it still exists during the base fixture's
        // teardown.
        DestroyShaderPassContext();
    }
    // Renders through the manager's camera loop, in contrast to StandaloneRender, which the tests
    // call on the camera directly.
    static void RenderFrame() { GetRenderManager().RenderCameras(0); }
    static std::vector<std::string> Road() { return gRoad; }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    BehaviourListNode m_RenderObjectNode;
};

TEST_F(CameraRenderRoadTest, ALoopRenderShowsScriptsListsEventsAndTheGUILayerInOrder)
{
    // The depth texture and the skybox add events of their own: 0 and 1, and 14 and 15, are absent
    // from the next test's standalone road, which sets up neither.
    m_Camera->SetDepthTextureMode(kDepthTextureDepth);
    SetSceneSkyboxMaterial(Material::CreateMaterial(CreateRuntimeShader("Sky", 1), 0));
    RenderFrame();
    // The render loop draws the opaque objects (events 10 and 11), the skybox
    // (14 and 15) and the opaque image effects (12 and 13) before the
    // transparent ones (16 and 17).
    const std::vector<std::string> expected = {
        "OnPreCull", "pre-cull list", "render list", "OnPreRender",    "event 0",  "event 1",  "render loop", "event 10",
        "event 11",  "event 14",      "event 15",    "event 12",       "event 13", "event 16", "event 17",    "OnPostRender",
        "event 23",  "event 24",      "OnRenderObject", "event 18",    "event 19", "GUI layer", "event 20"};
    // The whole list is compared, so an extra, missing or swapped step fails the test.
    EXPECT_EQ(Road(), expected);
    EXPECT_FALSE(m_Camera->IsRendering());
    EXPECT_EQ(m_Camera->GetRenderLoop().context, nullptr) << "the frame's resources went with the render";
}

TEST_F(CameraRenderRoadTest, AStandaloneRenderWithAReplacementShaderTellsNoScriptOfItsRenderAndDrawsNoGUILayer)
{
    struct Case
    {
        bool replacement;
        std::vector<std::string> road;
    };
    Shader* replacement = CreateRuntimeShader("Replacement", 1);
    // With a replacement shader the camera still sends "OnPreCull" and runs both lists, but
    // "OnPreRender", "OnPostRender", events 23 and 24, "OnRenderObject" and the GUI layer drop
    // out.
    const Case cases[] = {
        {false,
         {"OnPreCull", "pre-cull list", "render list", "OnPreRender", "render loop", "event 10", "event 11", "event 12", "event 13", "event 16",
          "event 17", "OnPostRender", "event 23", "event 24", "OnRenderObject", "event 18", "event 19", "GUI layer", "event 20"}},
        // No flares and object callbacks either: the replacement pass draws the scene alone.
        {true,
         {"OnPreCull", "pre-cull list", "render list", "render loop", "event 10", "event 11", "event 12", "event 13", "event 16", "event 17",
          "event 18", "event 19", "event 20"}},
    };
    for (const Case& c : cases)
    {
        // Both rows share one camera and one road, so the first row's entries are removed before
        // the second render.
        gRoad.clear();
        m_Camera->StandaloneRender(0, c.replacement ? replacement : nullptr, core::string("RenderType"));
        EXPECT_EQ(Road(), c.road) << "replacement " << c.replacement;
        EXPECT_FALSE(m_Camera->IsStandaloneRendering());
    }
}

TEST_F(CameraRenderRoadTest, ADisabledCameraStillRendersStandaloneButNotInTheLoop)
{
    // Disabling takes the camera out of the loop, so the frame leaves the road empty; the direct
    // call that follows does not depend on the loop.
    m_Camera->SetEnabled(false);
    RenderFrame();
    EXPECT_TRUE(Road().empty());
    m_Camera->StandaloneRender(0, nullptr, core::string());
    EXPECT_EQ(std::count(gRoad.begin(), gRoad.end(), "render loop"), 1);
    EXPECT_EQ(std::count(gRoad.begin(), gRoad.end(), "GUI layer"), 1) << "render flag 0x1 stands for the enabled state";
}

TEST_F(CameraRenderRoadTest, RenderingItselfFromOnPreRenderWarnsOncePerFrameAndTheOuterRenderGoesOn)
{
    // The second frame shows that the limit on the warning starts afresh with each frame and does
    // not silence it for good.
    for (int frame = 0; frame < 2; ++frame)
    {
        gRoad.clear();
        // Set again in each frame, because Record clears the action before running it.
        gOnPreRender = [this] { m_Camera->StandaloneRender(0, nullptr, core::string()); };
        ScopedLogCapture capture;
        RenderFrame();
        ASSERT_EQ(capture.Count(), 1u) << "frame " << frame;
        EXPECT_EQ(capture.Entry(0).message, "Attempting to render from camera 'Eye' that is currently being used to render. Create a copy "
                                            "of the camera (Camera.CopyFrom) if you wish to do this.");
        EXPECT_EQ(capture.Entry(0).instanceID, m_Camera->GetInstanceID());
        // The nested call is refused before it draws, so a single "render loop" entry remains.
        EXPECT_EQ(std::count(gRoad.begin(), gRoad.end(), "render loop"), 1) << "only the outer render draws";
        // The last step of a complete render, so the refused inner call did not cut the outer one
        // short.
        EXPECT_EQ(gRoad.back(), "event 20");
        EXPECT_FALSE(m_Camera->IsRendering());
    }
}

TEST_F(CameraRenderRoadTest, AViewportEmptiedInOnPreRenderAbandonsThatFrameOnly)
{
    // The viewport is valid when the frame starts and becomes empty in the middle of it, so the
    // camera has to check its validity again after the message.
    gOnPreRender = [this] { m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f)); };
    {
        ScopedLogCapture capture;
        RenderFrame();
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "After executing OnPreRender callback, Camera 'Eye' is no longer valid to use for rendering.");
    }
    // The road stops at "OnPreRender": no camera event, no drawing and no "OnPostRender" follow.
    const std::vector<std::string> abandoned = {"OnPreCull", "pre-cull list", "render list", "OnPreRender"};
    EXPECT_EQ(Road(), abandoned);
    EXPECT_FALSE(m_Camera->IsRendering());

    gRoad.clear();
    // The action has already cleared itself, so a restored viewport is all the next frame needs.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    RenderFrame();
    EXPECT_EQ(std::count(gRoad.begin(), gRoad.end(), "render loop"), 1) << "the next frame renders";
}

TEST_F(CameraRenderRoadTest, TheCameraCannotBeDestroyedFromItsOwnOnPreRender)
{
    // As a script's Destroy asks first.
    gOnPreRender = [this] {
        // The question itself logs the refusal and answers false during the message, so the
        // destroy call is not reached and m_Camera stays usable for the checks below.
        if (IsDestructionAllowedNow(m_Camera))
            DestroyObjectChecked(m_Camera, false);
    };
    ScopedLogCapture capture;
    RenderFrame();
    // At least one entry is required and the first is the refusal; later messages are allowed.
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Destroying object \"Eye\" is not allowed at this time.");
    EXPECT_EQ(gRoad.back(), "event 20") << "the render finished";
    // The protection is a hide flag that is set while the message runs, so it must be gone once
    // the render is over.
    EXPECT_EQ(m_Camera->GetHideFlags() & kHideFlagNotDestroyable, 0u) << "the protection ends with the message";
}

TEST_F(CameraRenderRoadTest, AStandaloneRenderPutsTheSavedStateBackAlsoWhenNoFrameCanBegin)
{
    const ShaderPropertyID depthID = PropertyIDFromName("_CameraDepthTexture");
    const ShaderPropertyID depthNormalsID = PropertyIDFromName("_CameraDepthNormalsTexture");
    // A second camera serves as the current one, so that putting it back can be told apart from
    // leaving m_Camera in place.
    Camera* other = MakeCamera(1.0f, true, "Other");
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    view.SetTranslate(Vector3f(-4.0f, 0.0f, 0.0f));
    projection.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    // Makes the render produce a depth texture of its own, so the saved texture property has
    // something to be restored from.
    m_Camera->SetDepthTextureMode(kDepthTextureDepth);
    for (const bool validDevice : {true, false})
    {
        GfxDevice& gfx = GetGfxDevice();
        // An open frame is closed first, so the standalone render has to begin one itself; with
        // the device in an invalid state that cannot succeed.
        if (gfx.IsInsideFrame())
            gfx.EndFrame();
        device().SetValidState(validDevice);
        GetRenderManager().SetCurrentCamera(other);
        // The numbers are arbitrary but all different, so neither a default nor a mixed-up field
        // would pass the checks after the render.
        gfx.SetViewport(RectInt(1, 2, 30, 40));
        gfx.SetScissorRect(RectInt(3, 4, 5, 6));
        gfx.SetSRGBWrite(true);
        gfx.SetViewMatrix(view);
        gfx.SetProjectionMatrix(projection);
        gfx.SetWorldMatrix(world); // last: a new view resets it
        // The values 77 and 78 are markers to look for after the render, one for each property.
        GetShaderPassContext()->properties.SetTexture(depthID, 77);
        GetShaderPassContext()->properties.SetTexture(depthNormalsID, 78);
        gRoad.clear();

        m_Camera->StandaloneRender(0, nullptr, core::string());

        // Without a valid device nothing is drawn, yet the restore checks that follow are the same
        // for both passes.
        EXPECT_EQ(std::count(gRoad.begin(), gRoad.end(), "render loop"), validDevice ? 1 : 0);
        EXPECT_EQ(GetRenderManager().GetCurrentCamera(), other);
        EXPECT_EQ(gfx.GetViewport(), RectInt(1, 2, 30, 40)) << "valid " << validDevice;
        EXPECT_TRUE(gfx.IsScissorEnabled());
        EXPECT_EQ(gfx.GetScissorRect(), RectInt(3, 4, 5, 6));
        EXPECT_TRUE(gfx.GetSRGBWrite());
        // A tolerance of 0 asks for the exact matrix: the state is put back, not rebuilt.
        EXPECT_TRUE(CompareApproximately(gfx.GetWorldMatrix(), world, 0.0f));
        EXPECT_TRUE(CompareApproximately(gfx.GetViewMatrix(), view, 0.0f)) << gfx.GetViewMatrix().m_Data[12];
        EXPECT_TRUE(CompareApproximately(gfx.GetProjectionMatrix(), projection, 0.0f));
        EXPECT_EQ(*GetShaderPassContext()->properties.FindTexture(depthID), 77);
        EXPECT_EQ(*GetShaderPassContext()->properties.FindTexture(depthNormalsID), 78);
        EXPECT_EQ(RenderTexture::GetActiveInstanceID(), 0);
        EXPECT_FALSE(m_Camera->IsStandaloneRendering());
    }
    // The device is made valid again for the teardown that follows.
    device().SetValidState(true);
}

void RecordMarkerEvent(const ProfilerMarker* marker, uint16_t kind, uint16_t, const void*, void*)
{
    // Any kind other than begin is written as "end".
    gRoad.push_back(std::string(kind == kProfilerEventBegin ? "begin " : "end ") + marker->GetName());
}

// The drawing step's halves are marked of their own only when a custom render
// calls them outside "Drawing"; the three custom markers are the render category's.
TEST_F(CameraRenderRoadTest, TheDrawingHalvesAreMarkedOnlyOutsideTheDrawingMarker)
{
    // A profiler manager may already exist; the test destroys it at the end only if it created it
    // here.
    const bool ownManager = GetProfilerManager() == nullptr;
    if (ownManager)
        CreateProfilerManager();
    ProfilerManager& profiler = *GetProfilerManager();
    std::vector<ProfilerMarker*> markers;
    // Sized in advance so that the nodes keep their addresses while they are registered; growing
    // the vector would move them.
    std::vector<ProfilerEventCallbackNode> nodes(4);
    for (const char* name : {"Drawing", "DrawingMultiCustomPre", "DrawingMultiCustom", "DrawingMultiCustomPost"})
    {
        ProfilerMarker* marker = profiler.FindMarker(name);
        ASSERT_NE(marker, nullptr) << name;
        EXPECT_EQ(marker->GetCategory(), kProfilerCategoryRender) << name;
        // markers.size() is the index of the marker being added, as push_back comes last. Node i
        // thus belongs to marker i, which the removal loop relies on.
        nodes[markers.size()].callback = &RecordMarkerEvent;
        profiler.AddEventCallback(*marker, nodes[markers.size()]);
        markers.push_back(marker);
    }
    RenderFrame();
    // Copied before the road is cleared for the custom calls, so the two parts can be checked
    // separately.
    const std::vector<std::string> loop(gRoad.begin(), gRoad.end());
    gRoad.clear();
    // Calls the two halves directly, without the "Drawing" marker of a normal render around them.
    m_Camera->DoRenderPreCustom(nullptr, 0, false);
    m_Camera->DoRenderPostCustom(0, false);
    const std::vector<std::string> custom = Road();
    // The callbacks are removed before the local nodes go out of scope and before the manager may
    // be destroyed.
    for (size_t i = 0; i < markers.size(); ++i)
        profiler.RemoveEventCallback(*markers[i], nodes[i]);
    if (ownManager)
        DestroyProfilerManager();

    EXPECT_EQ(std::count(loop.begin(), loop.end(), "begin Drawing"), 1);
    EXPECT_EQ(std::count_if(loop.begin(), loop.end(), [](const std::string& e) { return e.find("MultiCustom") != std::string::npos; }), 0);
    // "OnPostRender" lies between the begin and end of the second half, so scripts run inside that
    // marker. The plain "DrawingMultiCustom" marker does not appear for these two calls.
    const std::vector<std::string> expected = {"begin DrawingMultiCustomPre", "end DrawingMultiCustomPre", "begin DrawingMultiCustomPost",
                                               "OnPostRender", "end DrawingMultiCustomPost"};
    EXPECT_EQ(custom, expected);
}
} // namespace CameraRenderRoadTests
