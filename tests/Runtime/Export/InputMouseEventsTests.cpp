// The mouse messages of QuarnEngine.SendMouseEvents: the cameras' hit test
// under the emulated mouse (the physics cast is the test's own: each camera
// sees the object the test puts under it) and the messages a script
// component receives, from a finger's tap to its OnMouseDown.
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Math/GeometryTypes.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// Appends "<its game object's name> <message>" for each mouse message.
struct MouseProbe : QuarnEngine::KavexBehaviour
{
    void Record(const char* message);
    void OnMouseDown() { Record("OnMouseDown"); }
    void OnMouseDrag() { Record("OnMouseDrag"); }
    void OnMouseUpAsButton() { Record("OnMouseUpAsButton"); }
    void OnMouseUp() { Record("OnMouseUp"); }
    void OnMouseEnter() { Record("OnMouseEnter"); }
    void OnMouseOver() { Record("OnMouseOver"); }
    void OnMouseExit() { Record("OnMouseExit"); }
};
} // namespace ExportTests

// Registers the probe as a managed class, which lets MakeTarget attach it to a game object by the
// name MouseProbe.
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "MouseProbe", ExportTests::MouseProbe, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnMouseDown)
    KX_METHOD(OnMouseDrag)
    KX_METHOD(OnMouseUpAsButton)
    KX_METHOD(OnMouseUp)
    KX_METHOD(OnMouseEnter)
    KX_METHOD(OnMouseOver)
    KX_METHOD(OnMouseExit)
KX_END()

namespace ExportTests
{
namespace
{
// A null target is a valid entry and means that the camera's cast misses, just as having no entry
// does.
struct MouseRayTarget
{
    const Camera* camera;
    GameObject* target;
};
// What each camera's cast hits in the 3D and the 2D world (none: a miss),
// and what the casts were asked.
std::vector<MouseRayTarget> gMouseRayTargets;
std::vector<MouseRayTarget> gMouseRayTargets2D;
// One line per cast in the form world, camera name, distance, layer mask, such as "3D Eye 999"
// followed by the mask.
std::vector<std::string> gMouseRayCasts;

// Writes the log line before looking for a target, so misses are counted as well. The distance
// loses its fraction in the log, which keeps the expected text free of float formatting. The first
// entry for the camera decides, so a list should hold one entry per camera.
GameObject* CastMouseRay(const char* world, const std::vector<MouseRayTarget>& targets, const Camera& camera, float distance,
                         int32_t layerMask)
{
    gMouseRayCasts.push_back(std::string(world) + " " + camera.GetGameObject().GetName() + " " +
                             std::to_string(static_cast<int>(distance)) + " " + std::to_string(layerMask));
    for (const MouseRayTarget& entry : targets)
        if (entry.camera == &camera)
            return entry.target;
    return nullptr;
}

// The ray itself is ignored: what lies under the pointer is decided by the test's table and not by
// geometry.
GameObject* CastMouseRay3D(const Camera& camera, const Ray&, float distance, int32_t layerMask)
{
    return CastMouseRay("3D", gMouseRayTargets, camera, distance, layerMask);
}

GameObject* CastMouseRay2D(const Camera& camera, const Ray&, float distance, int32_t layerMask)
{
    return CastMouseRay("2D", gMouseRayTargets2D, camera, distance, layerMask);
}
} // namespace

// Adds to gExportCalls in the order in which the messages arrive. SendFrame empties that list
// after each frame, so the tests can compare whole frames, order included.
void MouseProbe::Record(const char* message)
{
    // The probe is the managed object; its game object is reached through the native component
    // that the wrapper points to.
    const auto* native = static_cast<const ::Component*>(Scripting::GetCachedPtrFromScriptingWrapper(this));
    gExportCalls.push_back(std::string(native->GetGameObject().GetName()) + " " + message);
}

// Plays the dispatch frame by frame with the casts replaced by table lookups. A test makes cameras
// and targets, aims one at the other, sets the pointer and the button, and compares what SendFrame
// returns. The button and pointer keep their state between frames until a test changes them.
class InputMouseEventsTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        ResetTouchInputForTests(true);
        ResetRenderManagerForTests();
        CreateScreenManager();
        // The pointer positions and viewport rectangles in the tests are worked out for a screen
        // of 200 by 100.
        GetScreenManager().SetResolution(200, 100);
        // Both worlds are hooked from the start, so with an empty table each cast is logged and
        // misses.
        SetMouseEventsRaycasts(&CastMouseRay3D, &CastMouseRay2D);
        gMouseRayTargets.clear();
        gMouseRayTargets2D.clear();
        gMouseRayCasts.clear();
    }
    void TearDown() override
    {
        // The hooks go first, so no later step can call into the tables. The screen and render
        // managers are taken down after the base teardown and so outlast whatever it does with the
        // cameras.
        ResetMouseEventsHookForTests();
        ResetTouchInputForTests(true);
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ExportTest::TearDown();
        DestroyScreenManager();
        ResetRenderManagerForTests();
        gMouseRayTargets.clear();
        gMouseRayTargets2D.clear();
        gMouseRayCasts.clear();
    }

    // The game object starts inactive and is switched on only once the camera is attached and has
    // its clear flags, so the camera never becomes active with other flags.
    Camera* MakeMouseCamera(const char* name, int32_t clearFlags = 1)
    {
        GameObject* go = MakeGameObject(name, false);
        Camera* camera = NewRegisteredObject<Camera>();
        go->AddComponentInternal(camera);
        camera->SetClearFlags(clearFlags);
        go->SetSelfActive(true);
        return camera;
    }

    GameObject* MakeTarget(const char* name)
    {
        GameObject* go = MakeGameObject(name);
        AddScript(*go, "MouseProbe");
        return go;
    }

    // Changes the camera's existing entry when there is one. Appending a second would have no
    // effect, because the lookup stops at the first match. Only the 3D table is handled; the 2D
    // one is filled by the test that needs it.
    static void Aim(const Camera* camera, GameObject* target)
    {
        for (MouseRayTarget& entry : gMouseRayTargets)
            if (entry.camera == camera)
            {
                entry.target = target;
                return;
            }
        gMouseRayTargets.push_back({camera, target});
    }

    // One frame of the dispatch; what the scripts received, then the frame ends.
    std::vector<std::string> SendFrame()
    {
        KavexClass* klass = KavexClassFromName(KavexFindImage(QuarnEngine::kInputLegacyModuleImage), "QuarnEngine", "SendMouseEvents");
        int32_t skipRenderTextureCameras = 1;
        const ManagedCallResult result = CallManaged(FindKavexMethod(klass, "DoSendMouseEvents"), nullptr, {&skipRenderTextureCameras});
        EXPECT_EQ(result.exception, "") << result.message;
        // Comes after the dispatch, which must still see the button change of this frame.
        // Afterwards a held button is no longer newly pressed, so the next frame drags instead of
        // sending another down.
        m_Input->EndFrame();
        std::vector<std::string> calls;
        // Swapping leaves the shared list empty, so the next frame's messages start from nothing.
        calls.swap(gExportCalls);
        return calls;
    }

    // Calls the managed method that tells the dispatch the mouse was already used, which makes the
    // next frame skip its casts.
    static void SetMouseMoved()
    {
        KavexClass* klass = KavexClassFromName(KavexFindImage(QuarnEngine::kInputLegacyModuleImage), "QuarnEngine", "SendMouseEvents");
        EXPECT_EQ(CallManaged(FindKavexMethod(klass, "SetMouseMoved"), nullptr).exception, "");
    }

    void Press(bool held) { m_Input->SetKeyState(kMouseButtonKeyBase, held); }

    InputManager* m_Input = nullptr;
};

using MouseMessages = std::vector<std::string>;

TEST_F(InputMouseEventsTest, AFingerTapSendsDownThenUpAsButtonAndUpToTheScriptUnderIt)
{
    Camera* camera = MakeMouseCamera("Eye");
    Aim(camera, MakeTarget("Lever"));
    ShellView view;
    // The view is half the screen's size in each direction, so the touch at (50, 25) lands on
    // pixel (100, 50), the middle of the screen.
    view.SetBounds(100.0, 50.0);
    ShellSetTouchView(&view);
    ShellTouch* touch = ShellTouch::Create(&view, {50.0, 25.0}, 1.0);
    {
        // Began and ended between two frames.
        ShellTouchSet touches;
        touches.Add(touch);
        HandleTouches(touches, touches);
        touch->Update(kShellTouchEnded, {50.0, 25.0}, 1.01);
        HandleTouches(touches, touches);
    }
    touch->Release();

    // Both touch events came in before this first publish, yet the press and the release are
    // spread over two published frames. Otherwise a quick tap would never show the button as down.
    PublishTouches();
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDown", "Lever OnMouseEnter", "Lever OnMouseOver"}));
    PublishTouches();
    // The release is still over the object that took the press, so the button message comes as
    // well, ahead of the plain up. The enter message is not repeated.
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseUpAsButton", "Lever OnMouseUp", "Lever OnMouseOver"}));
    // The pointer stays where the finger left it.
    PublishTouches();
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseOver"}));

    // Each camera casts both worlds once a frame from the screen's middle
    // (100, 50), over its clip range, on its culling and event masks.
    ASSERT_GE(gMouseRayCasts.size(), 2u);
    EXPECT_EQ(gMouseRayCasts[0], "3D Eye 999 " + std::to_string(static_cast<int32_t>(camera->GetCullingMask())));
    EXPECT_EQ(gMouseRayCasts[1], "2D Eye 999 " + std::to_string(static_cast<int32_t>(camera->GetCullingMask())));
    // Three frames with one camera and two worlds make 3 x 2 = 6 casts.
    EXPECT_EQ(gMouseRayCasts.size(), 6u);
    ShellSetTouchView(nullptr);
}

// The object that took the press keeps receiving drag messages until the release, wherever the
// pointer goes. The hover messages follow the pointer alone, so exit is sent once, in the first
// frame without a hit. OnMouseUpAsButton needs the pointer over the pressed object at the release,
// so here only OnMouseUp arrives.
TEST_F(InputMouseEventsTest, DraggingOffTheObjectExitsOnceAndTheReleaseIsNoButtonPress)
{
    Camera* camera = MakeMouseCamera("Eye");
    GameObject* lever = MakeTarget("Lever");
    m_Input->SetMousePosition(Vector2f(20.0f, 20.0f));
    Aim(camera, lever);
    Press(true);
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDown", "Lever OnMouseEnter", "Lever OnMouseOver"}));
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDrag", "Lever OnMouseOver"}));
    // Off the object: the miss of a camera with clear flags 1 clears the hit.
    Aim(camera, nullptr);
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDrag", "Lever OnMouseExit"}));
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDrag"}));
    Press(false);
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseUp"}));
    // With the button up and nothing under the pointer, a frame sends no messages at all.
    EXPECT_EQ(SendFrame(), MouseMessages{});
}

TEST_F(InputMouseEventsTest, WhenTheGUIUsedTheMouseNothingIsUnderThePointerThatFrame)
{
    Camera* camera = MakeMouseCamera("Eye");
    Aim(camera, MakeTarget("Lever"));
    m_Input->SetMousePosition(Vector2f(20.0f, 20.0f));
    Press(true);
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDown", "Lever OnMouseEnter", "Lever OnMouseOver"}));
    // Taken after the first frame, so that the comparison below covers only the frame with the
    // flag.
    const size_t casts = gMouseRayCasts.size();
    Press(false);
    SetMouseMoved();
    // Lever is still aimed at, but without a cast there is no hit: the release counts as being off
    // the object, so there is no OnMouseUpAsButton and the hover ends.
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseUp", "Lever OnMouseExit"}));
    EXPECT_EQ(gMouseRayCasts.size(), casts) << "no cast runs in that frame";
    // The flag lasts one frame.
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseEnter", "Lever OnMouseOver"}));
}

// Each turn of the loop starts and ends with First alone hovering Lever, so the four clear flags
// are tried from the same state. The cameras are tried in the order they were made, with Second
// after First.
TEST_F(InputMouseEventsTest, LaterCamerasWinAndAMissClearsOnlyThroughClearFlagsOneAndTwo)
{
    const struct
    {
        int32_t clearFlags;
        bool clears;
    } cases[] = {{1, true}, {2, true}, {3, false}, {4, false}};
    GameObject* lever = MakeTarget("Lever");
    GameObject* crate = MakeTarget("Crate");
    m_Input->SetMousePosition(Vector2f(20.0f, 20.0f));
    Camera* first = MakeMouseCamera("First");
    Aim(first, lever);
    // Brings the hover to Lever, the state the loop's first turn relies on.
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseEnter", "Lever OnMouseOver"}));
    for (const auto& c : cases)
    {
        // A second camera after the first that misses.
        Camera* second = MakeMouseCamera("Second", c.clearFlags);
        Aim(second, nullptr);
        // First has hit Lever by the time Second misses. Flags 1 and 2 throw that hit away, so
        // Lever is left; with 3 and 4 it stands and the hover goes on.
        EXPECT_EQ(SendFrame(), (MouseMessages{c.clears ? "Lever OnMouseExit" : "Lever OnMouseOver"})) << c.clearFlags;
        // Its hit wins over the first's.
        Aim(second, crate);
        // Only the last message is compared because the earlier ones depend on the row: Lever was
        // already left with flags 1 and 2, but gets its exit in this frame with 3 and 4.
        EXPECT_EQ(SendFrame().back(), "Crate OnMouseOver") << c.clearFlags;
        // The inactive camera no longer takes part, so First decides again and the next turn
        // begins with Lever hovered.
        second->GetGameObject().SetSelfActive(false);
        EXPECT_EQ(SendFrame(), (MouseMessages{"Crate OnMouseExit", "Lever OnMouseEnter", "Lever OnMouseOver"})) << c.clearFlags;
    }
}

// The 3D and the 2D hit each keep their own pressed and hovered object. A press therefore reaches
// one object in each world, and all messages of the 3D slot come before those of the 2D slot.
TEST_F(InputMouseEventsTest, TheTwoWorldsHitAndReleaseEachInTheirOwnSlot)
{
    Camera* camera = MakeMouseCamera("Eye");
    Aim(camera, MakeTarget("Lever"));
    gMouseRayTargets2D.push_back({camera, MakeTarget("Sprite")});
    m_Input->SetMousePosition(Vector2f(20.0f, 20.0f));
    Press(true);
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseDown", "Lever OnMouseEnter", "Lever OnMouseOver", "Sprite OnMouseDown",
                                          "Sprite OnMouseEnter", "Sprite OnMouseOver"}));
    // The 3D world no longer has the pointer on its object: the 2D press is still a button press.
    Aim(camera, nullptr);
    Press(false);
    // Lever lost the pointer and gets up and exit only. Sprite's slot is judged by itself, so its
    // release is still a button press.
    EXPECT_EQ(SendFrame(), (MouseMessages{"Lever OnMouseUp", "Lever OnMouseExit", "Sprite OnMouseUpAsButton", "Sprite OnMouseUp",
                                          "Sprite OnMouseOver"}));
}

TEST_F(InputMouseEventsTest, APointerOutsideACamerasRectangleCastsNothingForIt)
{
    Camera* left = MakeMouseCamera("Left");
    // The left half of a screen 200 wide covers x from 0 to 100, so 20 and 99 lie inside it and
    // 150 outside.
    left->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Aim(left, MakeTarget("Lever"));
    const struct
    {
        float x;
        bool hit;
    } pointers[] = {{20.0f, true}, {150.0f, false}, {99.0f, true}};
    for (const auto& pointer : pointers)
    {
        // Cleared for each pointer, so the count is that of a single frame: two casts inside, one
        // per world, and none outside.
        gMouseRayCasts.clear();
        m_Input->SetMousePosition(Vector2f(pointer.x, 50.0f));
        SendFrame();
        EXPECT_EQ(gMouseRayCasts.size(), pointer.hit ? 2u : 0u) << pointer.x;
    }
}
} // namespace ExportTests
