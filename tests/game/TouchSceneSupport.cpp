/*
 * Builds a small scene for tests, runs a chosen part of the player loop over it on a hand-driven
 * clock, and feeds it touches, mouse and keys. SetUp creates the managers, the view and the screen
 * on which the input and frame methods work, and TearDown takes them apart again. Touch hands its
 * change to the platform's touch table at once, but scripts see it through Frame, which publishes
 * the table, advances both clocks and runs the loop. The raycaster registered at the end answers
 * UI raycasts from a static list which tests fill.
 */
#include "tests/game/TouchSceneSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include <string_view>
#include "game/GameController.h"
#include "game/TouchHub.h"
#include "managed/imgui/GUILayout.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/ui/events/UIEventTypes.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace TouchSceneTests
{
namespace
{
constexpr int32_t kTouchScreenWidth = 1000;
constexpr int32_t kTouchScreenHeight = 800;

// Kept at file scope because the time source is a plain function without arguments and so has
// nowhere else to read its value from.
double gTouchSceneNow = 0.0;
double TouchSceneNow()
{
    return gTouchSceneNow;
}

// Systems that stay in the loop; SetUp nulls the others. The entries are compared with the
// registered names as whole strings, so a misspelt one drops its system without any message. No
// fixed-update system is listed.
constexpr std::string_view kTouchSceneSystems[] = {
    "Initialization/PlayerUpdateTime",
    "EarlyUpdate/ScriptRunDelayedStartupFrame",
    "Update/ScriptRunBehaviourUpdate",
    "Update/ScriptRunDelayedDynamicFrameRate",
    "PreLateUpdate/ScriptRunBehaviourLateUpdate",
};

bool IsTouchSceneSystem(std::string_view name)
{
    for (std::string_view kept : kTouchSceneSystems)
    {
        if (kept == name)
            return true;
    }
    return false;
}

// Makes and registers a new script object on each call, even for a class used before. Init takes
// the name, the namespace and the image in the reverse of this function's order.
KavexScript* TouchSceneScript(KavexManager& manager, const char* image, const char* nameSpace, const char* name)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(name), core::string(nameSpace), core::string(image));
    script->AwakeFromLoad(0);
    RegisterScript(manager.GetScriptList(), script);
    return script;
}
} // namespace

TouchSceneTest::TouchSceneTest() = default;
TouchSceneTest::~TouchSceneTest() = default;

void TouchSceneTest::SetUp()
{
    // A failed ASSERT returns from SetUp, so without a script domain none of the scene below is
    // built.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    // The value and the source are set before the reset, so a time read during it is this scene's
    // 10 seconds and not what an earlier test left.
    gTouchSceneNow = 10.0;
    SetTimeSinceStartupSource(&TouchSceneNow);
    ResetTimeManagerForTests();
    m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                           {"QuarnEngine.CoreModule.dll", 2},
                                           {QuarnEngine::UI::kUIImage, 0},
                                           {QuarnEngine::kInputLegacyModuleImage, 2},
                                           {QuarnEngine::kIMGUIModuleImage, 2},
                                           {QuarnEngine::kPhysicsModuleImage, 2},
                                           {QuarnEngine::kPhysics2DModuleImage, 2},
                                           {Game::kGameImage, 0}});
    SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>());
    m_Input = NewRegisteredObject<InputManager>();
    SetManagerAtIndex(kManagerInputManager, m_Input);
    // The hub reads touches and the mouse apart: no mouse is made from touches.
    m_Input->SetSimulateMouseWithTouches(false);
    CreateScreenManager();
    GetScreenManager().SetResolution(kTouchScreenWidth, kTouchScreenHeight);
    GetScreenManager().SetDPI(0.0f);
    ResetTouchInputForTests(true);
    // The fixture owns this view. The touch layer gets only the pointer, so TearDown detaches it
    // there before the delete.
    m_View = new ShellView();
    m_View->SetBounds(kTouchScreenWidth, kTouchScreenHeight);
    ShellSetTouchView(m_View);
    SetIsWorldPlaying(true);
    // Rigid bodies of the scripts' objects get their library bodies in the default 2D scene.
    CreatePhysicsManager2D();
    GetPhysicsManager2DPtr()->RegisterSystems();

    // The table is refilled in full before it is pruned, since the pruning below writes into the
    // shared table and would otherwise build on what an earlier test left there.
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
    {
        // Only the update pointer is cleared, so the indices of the other systems do not shift.
        if (!IsTouchSceneSystem(GetPlayerLoopSystemName(i)))
            GetPlayerLoopSystemTable().updates[i] = nullptr;
    }
}

void TouchSceneTest::TearDown()
{
    // The map holds plain pointers, each with the reference from its creation, so they must be
    // released before the map forgets them.
    for (auto& [id, touch] : m_Touches)
        touch->Release();
    m_Touches.clear();
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    SetIsWorldPlaying(false);
    ResetTouchInputForTests(true);
    // Detached first, so that the touch layer is never left with a pointer to a deleted view.
    ShellSetTouchView(nullptr);
    delete m_View;
    m_View = nullptr;
    DestroyScreenManager();
    SetManagerAtIndex(kManagerInputManager, nullptr);
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    GetPhysicsManager2DPtr()->UnregisterSystems();
    DestroyPhysicsManager2D();
    // The hub's class-wide lists and events outlive scenes (and the objects of
    // a test end without their disable message): each test starts from none.
    for (Game::FingerEvent* event : {Game::TouchHub::OnFingerDown(), Game::TouchHub::OnFingerSet(), Game::TouchHub::OnFingerUp(),
                                     Game::TouchHub::OnFingerTap(), Game::TouchHub::OnFingerSwipe(), Game::TouchHub::OnGesture()})
        event->handlers->Clear();
    Game::TouchHub::Instances()->Clear();
    Game::TouchHub::Fingers()->Clear();
    Game::TouchHub::InactiveFingers()->Clear();
    Game::TouchSelectable::Instances()->Clear();
    ObjectModelTest::TearDown();
    SetTimeSinceStartupSource(nullptr);
    ResetTimeManagerForTests();
}

// Activation comes last. A caller that passes false can add its components first and then activate
// the object with all of them in place.
GameObject* TouchSceneTest::NewObject(const char* name, bool active)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->SetName(name);
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    if (active)
        gameObject->Activate();
    return gameObject;
}

QuarnEngine::GameObject* TouchSceneTest::Managed(GameObject* gameObject)
{
    return static_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(gameObject));
}

// The instance is fetched after the script is set, because the script decides its class. It comes
// back untyped, and the caller's cast must fit className, as nothing here checks it.
void* TouchSceneTest::AddScript(GameObject& gameObject, const char* image, const char* nameSpace, const char* className)
{
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject.AddComponentInternal(behaviour);
    behaviour->SetScript(TouchSceneScript(*m_Manager, image, nameSpace, className));
    return behaviour->GetInstance();
}

// The object takes the class's name and stays inactive until the script is attached. With active
// false, the caller activates it later through nativeObject.
void* TouchSceneTest::AddGameScript(const char* className, GameObject** nativeObject, bool active)
{
    GameObject* gameObject = NewObject(className, false);
    void* instance = AddScript(*gameObject, Game::kGameImage, "Game", className);
    if (nativeObject)
        *nativeObject = gameObject;
    if (active)
        gameObject->Activate();
    return instance;
}

// Any phase but began needs an earlier began for the same finger, as only that creates the touch.
// The y axis is flipped against the screen height: 100 from the bottom becomes 700 from the top.
void TouchSceneTest::Touch(int32_t fingerId, int32_t phase, float x, float y)
{
    // The kit's points have their origin at the top left.
    const ShellPoint location{x, kTouchScreenHeight - y};
    // A reference into the map, so the assignment below stores the new touch there. An unknown
    // finger starts as null.
    ShellTouch*& touch = m_Touches[fingerId];
    if (phase == kShellTouchBegan)
    {
        // An ended touch stays in the map until the next began of its finger or TearDown, which is
        // why it is released here.
        if (touch)
            touch->Release();
        touch = ShellTouch::Create(m_View, location, m_TouchClock);
    }
    else
        touch->Update(phase, location, m_TouchClock);
    ShellTouchSet changed;
    changed.Add(touch);
    ShellEvent event;
    for (auto& [id, live] : m_Touches)
    {
        // Finished touches still in the map are left out, except the one changing now. If finger 0
        // ends, its own event still lists it, but a later event for finger 1 does not.
        if (live == touch || (live->GetPhase() != kShellTouchEnded && live->GetPhase() != kShellTouchCancelled))
            event.GetAllTouches().Add(live);
    }
    HandleTouches(changed, event.GetAllTouches());
}

void TouchSceneTest::SetMouse(float x, float y, bool leftButton)
{
    // Remembered because Frame sends the position to the input manager again each time.
    m_MousePosition = QuarnEngine::Vector2(x, y);
    m_Input->SetMousePosition(Vector2f(x, y));
    SetKey(323, leftButton); // "mouse 0"
}

void TouchSceneTest::SetKey(int32_t key, bool down)
{
    m_Input->SetKeyState(key, down);
}

void TouchSceneTest::Frame(double seconds)
{
    // Input and time are brought up to date before the loop, so the scripts of this frame see
    // both. EndFrame comes after it, once they have read the frame's input.
    PublishTouches();
    m_Input->SetMousePosition(Vector2f(m_MousePosition.x, m_MousePosition.y));
    // Both clocks move by the same step but start apart: after one default frame they read 0.02
    // and 10.02.
    m_TouchClock += seconds;
    gTouchSceneNow += seconds;
    PlayerLoop();
    m_Input->EndFrame();
}

void TouchSceneTest::Frames(int32_t count, double seconds)
{
    for (int32_t i = 0; i < count; ++i)
        Frame(seconds);
}

void TouchSceneTest::SetDpi(float dpi)
{
    GetScreenManager().SetDPI(dpi);
}

void TouchSceneTest::SetTimeScale(float scale)
{
    GetTimeManager().SetTimeScale(scale);
}

Game::Finger* ActiveFinger(int32_t index)
{
    return Game::TouchHub::FindFinger(index);
}

int32_t ActiveFingerCount()
{
    return Game::TouchHub::Fingers()->m_Size;
}
} // namespace TouchSceneTests

namespace TouchSceneTests
{
void InjectedRaycaster::Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results)
{
    LastPointer() = eventData;
    LastPosition() = eventData->get_position();
    for (QuarnEngine::GameObject* hit : Hits())
    {
        QuarnEngine::UI::RaycastResult result{};
        result.m_GameObject = hit;
        result.module = this;
        // The list's length before the add, so two hits in an empty list get 0 and 1, and the
        // count goes on from results already present.
        result.index = float(results->m_Size);
        results->Add(result);
    }
}

std::vector<QuarnEngine::GameObject*>& InjectedRaycaster::Hits()
{
    // Shared by all raycasters and kept between tests, so a test that uses it should clear it
    // first.
    static std::vector<QuarnEngine::GameObject*> hits;
    return hits;
}

QuarnEngine::UI::PointerEventData*& InjectedRaycaster::LastPointer()
{
    // Keeps the record of the last raycast until the next one, even past the end of a test, so
    // read it only after a raycast in the same test.
    static QuarnEngine::UI::PointerEventData* pointer = nullptr;
    return pointer;
}

QuarnEngine::Vector2& InjectedRaycaster::LastPosition()
{
    static QuarnEngine::Vector2 position(0.0f, 0.0f);
    return position;
}
} // namespace TouchSceneTests

// AddScript looks the class up by these strings, so its arguments have to match them.
KX_CLASS(Game::kGameImage, "GameTests", "InjectedRaycaster", TouchSceneTests::InjectedRaycaster, QuarnEngine::UI::BaseRaycaster)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
