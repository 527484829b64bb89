// Touch selection: the selector by UI raycast with its search, reselect and
// limit rules, the selectable's finger and hidden state, and the behaviours
// that react to selection, with the three colour components.
#include <string>
#include <vector>
#include "game/GameController.h"
#include "game/SelectableBehaviours.h"
#include "game/TouchSelector.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/ui/core/UICoreTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/SimulationStep.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/TouchSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace TouchSceneTests
{
// Records what its selectable raises: "select:<finger index or ->",
// "up:<index>", "deselect".
struct SelectionRecorder : Game::SelectableBehaviour
{
    // Each callback appends to one static log shared by all recorders, so the order of events is
    // kept across objects too. The registration at the end of the file binds them to the selection
    // messages.
    void RecordSelect(Game::Finger* finger) { Log().push_back("select:" + Index(finger)); }
    void RecordSelectUp(Game::Finger* finger) { Log().push_back("up:" + Index(finger)); }
    void RecordDeselect() { Log().push_back("deselect"); }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    // A selection made without a finger is logged with a dash, as in "select:-".
    static std::string Index(Game::Finger* finger) { return finger ? std::to_string(finger->Index) : "-"; }
};

namespace
{
using Game::TouchHub;
using Game::TouchSelectable;
using Game::TouchSelector;

class TouchSelectionTest : public TouchSceneTest
{
protected:
    // The physics test creates a TestBoxCollider2D, so its class has to be known before the scene
    // is used.
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        // Goes first, since Add and AddScript need the script manager and the images it starts.
        TouchSceneTest::SetUp();
        Add<Game::TouchHub>("TouchHub");
        GameObject* eventSystem = NewObject("EventSystem", false);
        AddScript(*eventSystem, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "EventSystem");
        eventSystem->Activate();
        AddScript(*NewObject("Raycaster"), Game::kGameImage, "GameTests", "InjectedRaycaster");
        // Both lists are static and would otherwise carry hits and events over from the test
        // before.
        InjectedRaycaster::Hits().clear();
        SelectionRecorder::Log().clear();
        m_Selector = Add<TouchSelector>("TouchSelector");
        // With this mode a tap is answered by the injected hits, so most tests need neither camera
        // nor colliders.
        m_Selector->SelectUsing = TouchSelector::kGuiRaycast;
    }
    void TearDown() override
    {
        // The hits point at objects of this scene, so they are dropped before the base ends those
        // objects.
        InjectedRaycaster::Hits().clear();
        TouchSceneTest::TearDown();
    }
    // An object with a selectable and a recorder, optionally under a parent.
    TouchSelectable* Selectable(const char* name, GameObject** object = nullptr, GameObject* parent = nullptr)
    {
        // Built inactive, so that parent, selectable and recorder are all in place when the object
        // is enabled. A recorder that is enabled without a selectable logs an error message.
        GameObject* made = NewObject(name, false);
        if (parent)
            made->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        auto* selectable = static_cast<TouchSelectable*>(AddScript(*made, Game::kGameImage, "Game", "TouchSelectable"));
        AddScript(*made, Game::kGameImage, "GameTests", "SelectionRecorder");
        made->Activate();
        if (object)
            *object = made;
        return selectable;
    }
    // A tap of the finger on what the raycaster answers (nothing for null).
    void TapOn(GameObject* hit, Game::Finger* finger)
    {
        // The new hit replaces the old ones, so each tap is answered by one object or by none.
        InjectedRaycaster::Hits().clear();
        if (hit)
            InjectedRaycaster::Hits().push_back(Managed(hit));
        // Both paths select at once, without a Frame. The fixed point (10, 10) has no effect on
        // the result, because the injected raycaster answers the same hits for any position.
        if (finger)
            m_Selector->SelectCurrentPoint(finger);
        else
            m_Selector->SelectScreenPosition(nullptr, Game::Vector2(10.0f, 10.0f));
    }
    int32_t SelectedCount() { return m_Selector->CurrentSelectables->m_Size; }
    // The list runs from the oldest selection to the newest, and i has to be below
    // SelectedCount().
    TouchSelectable* SelectedAt(int32_t i) { return static_cast<TouchSelectable*>((*m_Selector->CurrentSelectables->m_Items)[i]); }

    TouchSelector* m_Selector = nullptr;
};

TEST_F(TouchSelectionTest, SearchModesLookOnTheHitObjectItsParentsOrItsChildren)
{
    struct Case
    {
        int32_t mode;
        const char* hit; // "parent" or "child"
        bool found;
    };
    // The selectable is on the parent, so a hit on the child finds it only by looking upwards. The
    // child itself has none, and neither has anything below it.
    const Case cases[] = {
        {TouchSelector::kSearchSelf, "child", false},
        {TouchSelector::kSearchParents, "child", true},
        {TouchSelector::kSearchChildren, "child", false},
        {TouchSelector::kSearchChildren, "parent", false},
        {TouchSelector::kSearchSelf, "parent", false},
    };
    // The selectable sits on the parent; then on a child under a bare object.
    GameObject* parent = nullptr;
    TouchSelectable* onParent = Selectable("Parent", &parent);
    GameObject* child = NewObject("Child");
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    for (const Case& c : cases)
    {
        m_Selector->SearchMode = c.mode;
        // Clears what the row before selected, so the count belongs to this row's tap alone.
        m_Selector->DeselectAll();
        // Only the "child" rows hit this hierarchy. The others tap a new object outside it that
        // has no selectable, so no mode can find one.
        TapOn(std::string(c.hit) == "child" ? child : NewObject("Elsewhere"), Game::Finger::New(0));
        EXPECT_EQ(SelectedCount(), c.found ? 1 : 0) << c.mode << c.hit;
        EXPECT_EQ(onParent->IsSelected(), c.found) << c.mode << c.hit;
    }
    // A second hierarchy turned the other way round: the hit object has no selectable, but its
    // child does.
    GameObject* bare = NewObject("Bare");
    TouchSelectable* underBare = Selectable("Under", nullptr, bare);
    m_Selector->SearchMode = TouchSelector::kSearchChildren;
    TapOn(bare, Game::Finger::New(1));
    EXPECT_TRUE(underBare->IsSelected()) << "mode 2 finds the child's selectable";
}

TEST_F(TouchSelectionTest, ReselectModesDecideWhatASecondTapDoes)
{
    struct Case
    {
        int32_t mode;
        std::vector<std::string> events;
        bool selected;
    };
    // The events cover a tap by finger 0 and then one by finger 1. When the second tap deselects,
    // "up:0" names the finger that made the selection, not the one tapping now. With
    // kDeselectAndSelect the old selection is closed in full before "select:1" opens the new one.
    const Case cases[] = {
        {TouchSelector::kKeepSelected, {"select:0"}, true},
        {TouchSelector::kToggle, {"select:0", "up:0", "deselect"}, false},
        {TouchSelector::kDeselectAndSelect, {"select:0", "up:0", "deselect", "select:1"}, true},
        {TouchSelector::kSelectAgain, {"select:0", "select:1"}, true},
    };
    for (const Case& c : cases)
    {
        GameObject* object = nullptr;
        TouchSelectable* selectable = Selectable("Reselected", &object);
        m_Selector->ReselectMode = c.mode;
        // The log is shared, and the DeselectAll at the end of the previous row wrote to it too,
        // so it is emptied before the taps.
        SelectionRecorder::Log().clear();
        TapOn(object, Game::Finger::New(0));
        TapOn(object, Game::Finger::New(1));
        EXPECT_EQ(SelectionRecorder::Log(), c.events) << c.mode;
        EXPECT_EQ(static_cast<bool>(selectable->IsSelectedRaw), c.selected) << c.mode;
        EXPECT_EQ(SelectedCount(), c.selected ? 1 : 0) << c.mode;
        m_Selector->DeselectAll();
    }
}

// Taps three objects in turn under each limit. With limit 1 every tap pushes out the one before,
// which leaves the third. With limit 2 the third tap pushes out only the first, which leaves the
// second and third.
TEST_F(TouchSelectionTest, TheLimitDeselectsTheOldestFirst)
{
    GameObject* objects[3];
    TouchSelectable* selectables[3];
    for (int32_t i = 0; i < 3; ++i)
        selectables[i] = Selectable("Limited", &objects[i]);
    for (int32_t limit : {1, 2})
    {
        // Drops the selection of the previous pass before the limit changes, so that each pass
        // starts from an empty list.
        m_Selector->DeselectAll();
        m_Selector->MaxSelectables = limit;
        for (int32_t i = 0; i < 3; ++i)
            TapOn(objects[i], Game::Finger::New(i));
        // Has to stop the test on failure, because the next line indexes the list by this count.
        ASSERT_EQ(SelectedCount(), limit);
        EXPECT_EQ(SelectedAt(limit - 1), selectables[2]);
        EXPECT_FALSE(selectables[0]->IsSelected()) << limit;
        EXPECT_EQ(selectables[1]->IsSelected(), limit == 2);
        EXPECT_TRUE(selectables[2]->IsSelected());
    }
}

TEST_F(TouchSelectionTest, EmptySpaceDeselectsOnlyWithAutoDeselect)
{
    GameObject* object = nullptr;
    TouchSelectable* selectable = Selectable("Kept", &object);
    // Tapped without a finger, which is why the log below shows a dash and no "up" event.
    TapOn(object, nullptr);
    TapOn(nullptr, nullptr);
    EXPECT_TRUE(selectable->IsSelected()) << "AutoDeselect off";
    m_Selector->AutoDeselect = KavexBoolean::From(true);
    // A hit on an object without a selectable counts as empty space, just like no hit at all.
    TapOn(NewObject("NoSelectable"), nullptr);
    EXPECT_FALSE(selectable->IsSelected());
    EXPECT_EQ(SelectedCount(), 0);
    // Checked before the loop below, which selects and deselects again and so adds to the log.
    EXPECT_EQ(SelectionRecorder::Log(), (std::vector<std::string>{"select:-", "deselect"})) << "no finger: no OnSelectUp";

    // Without a camera the physics modes find nothing, which deselects.
    for (int32_t mode : {TouchSelector::kRaycast3D, TouchSelector::kOverlap2D})
    {
        // The pass before left a physics mode set, and without a camera that could not select the
        // object again. AutoDeselect is still on from above, so the miss that follows clears the
        // selection.
        m_Selector->SelectUsing = TouchSelector::kGuiRaycast;
        TapOn(object, nullptr);
        ASSERT_TRUE(selectable->IsSelected());
        m_Selector->SelectUsing = mode;
        m_Selector->SelectCurrentPoint(Game::Finger::New(0));
        EXPECT_FALSE(selectable->IsSelected()) << mode;
    }
}

TEST_F(TouchSelectionTest, DeselectOnUpActsInTheSelectorsNextStep)
{
    // The rule depends on the state of the selecting finger, so this test uses a real touch
    // instead of a finger made by hand.
    m_Selector->DeselectOnUp = KavexBoolean::From(true);
    GameObject* object = nullptr;
    TouchSelectable* selectable = Selectable("Held", &object);
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    // The hub has finger 0 only after a frame has published the touch. Without it ActiveFinger
    // would give null, and TapOn would select without a finger.
    Frame();
    TapOn(object, ActiveFinger(0));
    // A frame with the finger still down must change nothing.
    Frame();
    EXPECT_TRUE(selectable->IsSelected()) << "held";
    Touch(0, kShellTouchEnded, 100.0f, 100.0f);
    // The release is published and acted on within this one frame. The finger's "up" is logged
    // before "deselect".
    Frame();
    EXPECT_FALSE(selectable->IsSelected());
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(SelectionRecorder::Log(), (std::vector<std::string>{"select:0", "up:0", "deselect"}));
    // The selecting finger is checked one frame after the release, not in the frame that carries
    // it.
    Frame();
    EXPECT_EQ(selectable->SelectingFinger, nullptr) << "the released finger is forgotten";
}

TEST_F(TouchSelectionTest, HideWhileHeldShowsTheSelectionOnceTheFingerIsLifted)
{
    GameObject* object = nullptr;
    TouchSelectable* selectable = Selectable("Hidden", &object);
    // Splits the two states: IsSelectedRaw is the stored flag, while IsSelected also reports false
    // as long as the selecting finger is held.
    selectable->HideWhileHeld = KavexBoolean::From(true);
    Touch(0, kShellTouchBegan, 100.0f, 100.0f);
    Frame();
    TapOn(object, ActiveFinger(0));
    Frame();
    EXPECT_FALSE(selectable->IsSelected()) << "finger still down";
    EXPECT_TRUE(static_cast<bool>(selectable->IsSelectedRaw));
    Touch(0, kShellTouchEnded, 100.0f, 100.0f);
    // The first frame carries the release; the second lets the selectable forget its finger, after
    // which IsSelected shows the stored flag.
    Frames(2);
    EXPECT_TRUE(selectable->IsSelected());

    // A held-hidden selection without a finger blocks another held-hidden one.
    GameObject* other = nullptr;
    // The first selectable is still selected at this point and has no finger any more, which is
    // the state the next tap runs into.
    TouchSelectable* second = Selectable("Second", &other);
    second->HideWhileHeld = KavexBoolean::From(true);
    TapOn(other, nullptr);
    EXPECT_FALSE(static_cast<bool>(second->IsSelectedRaw));
}

TEST_F(TouchSelectionTest, SelectListMakesTheListTheSelection)
{
    GameObject* objects[3];
    TouchSelectable* selectables[3];
    for (int32_t i = 0; i < 3; ++i)
        selectables[i] = Selectable("Listed", &objects[i]);
    // Selects an object that is not in the list below, to show that SelectList drops what the list
    // does not name.
    TapOn(objects[0], nullptr);
    Game::TouchObjectList* list = Game::NewTouchObjectList(2);
    // The order matters for the check below: added as 1 and 2, they end up selected as 2 and 1.
    list->Add(selectables[1]);
    list->Add(selectables[2]);
    m_Selector->SelectList(nullptr, list);
    EXPECT_FALSE(selectables[0]->IsSelected());
    // Stops the test on failure, since the next line reads the first entry.
    ASSERT_EQ(SelectedCount(), 2);
    EXPECT_EQ(SelectedAt(0), selectables[2]) << "the list is walked from the last";

    m_Selector->AutoDeselect = KavexBoolean::From(true);
    // The argument is only the capacity, so this list has no entries. With AutoDeselect on, that
    // clears the selection.
    m_Selector->SelectList(nullptr, Game::NewTouchObjectList(1));
    EXPECT_EQ(SelectedCount(), 0) << "an empty list with AutoDeselect";
    EXPECT_FALSE(selectables[1]->IsSelected());
}

TEST_F(TouchSelectionTest, DisablingASelectableDeselectsItButKeepsItListed)
{
    GameObject* object = nullptr;
    TouchSelectable* selectable = Selectable("Disabled", &object);
    // Counts the enabled selectables. The exact value 1 relies on TearDown emptying this static
    // list after each test.
    EXPECT_EQ(Game::TouchSelectable::Instances()->m_Size, 1);
    TapOn(object, nullptr);
    // Disabling clears the selectable's own flag and takes it out of Instances, but the selector's
    // list is not told. A count of 1 therefore does not prove that the entry is still selected.
    object->SetSelfActive(false);
    EXPECT_FALSE(static_cast<bool>(selectable->IsSelectedRaw));
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_EQ(Game::TouchSelectable::Instances()->m_Size, 0);
    // Calls the selector directly, without a raycast, so the refusal can only come from the
    // selection step itself.
    m_Selector->Select(nullptr, selectable);
    EXPECT_FALSE(static_cast<bool>(selectable->IsSelectedRaw)) << "an inactive selectable is not selected";
}

TEST_F(TouchSelectionTest, ABehaviourWithoutSelectableLogsOnEnableAndDisable)
{
    // Opened before the object is activated, because the first of the two messages comes during
    // enabling.
    ScopedLogCapture capture;
    GameObject* object = NewObject("Lonely", false);
    // The recorder is the only script here, without a selectable beside it or above it. Enabling
    // and disabling log once each, which gives 2, and both messages name the object.
    AddScript(*object, Game::kGameImage, "GameTests", "SelectionRecorder");
    object->Activate();
    object->SetSelfActive(false);
    EXPECT_EQ(capture.CountContaining("needs a TouchSelectable"), 2u);
    EXPECT_EQ(capture.CountContaining("(Lonely)"), 2u);
}

TEST_F(TouchSelectionTest, ColourComponentsShowTheSelection)
{
    GameObject* object = NewObject("Coloured", false);
    auto* selectable = static_cast<TouchSelectable*>(AddScript(*object, Game::kGameImage, "Game", "TouchSelectable"));
    auto* graphic = static_cast<QuarnEngine::UI::Graphic*>(AddScript(*object, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Image"));
    // A grey that differs from white, so the check can tell a colour read from the graphic from a
    // plain white default.
    graphic->m_Color = QuarnEngine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    auto* graphicColor =
        static_cast<Game::SelectableGraphicColor*>(AddScript(*object, Game::kGameImage, "Game", "SelectableGraphicColor"));
    // Set while the object is inactive, because the component reads the graphic's colour when it
    // starts.
    graphicColor->AutoGetDefaultColor = KavexBoolean::From(true);
    SpriteRenderer* sprite = NewRegisteredObject<SpriteRenderer>();
    object->AddComponentInternal(sprite);
    // This component keeps its own default colour, so deselecting gives the sprite white, whatever
    // colour it had before.
    AddScript(*object, Game::kGameImage, "Game", "SelectableSpriteColor");
    object->Activate();
    // Runs the delayed start-up, in which the default colour is taken. A Select before it would
    // come before that reading.
    Frame();
    EXPECT_EQ(graphicColor->DefaultColor, QuarnEngine::Color(0.5f, 0.5f, 0.5f, 1.0f)) << "taken at start";

    selectable->Select();
    EXPECT_EQ(graphic->get_color(), QuarnEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(sprite->GetColor().g, 1.0f);
    EXPECT_EQ(sprite->GetColor().r, 0.0f);
    selectable->Deselect();
    EXPECT_EQ(graphic->get_color(), QuarnEngine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(sprite->GetColor().r, 1.0f) << "the sprite's default stays white";
}
TEST_F(TouchSelectionTest, PhysicsModesFindTheColliderUnderTheFinger)
{
    GameObject* cameraObject = NewObject("Camera");
    ::Camera* camera = NewRegisteredObject<::Camera>();
    camera->SetFov(90.0f);
    cameraObject->AddComponentInternal(camera);
    // A managed reference stored into a managed object's field goes through the write barrier, so
    // that the garbage collector learns of it.
    KavexGCWriteBarrier(&m_Selector->Camera, static_cast<QuarnEngine::Camera*>(Scripting::ScriptingWrapperFor(camera)));
    // Needed because the hit collider's own object has no selectable; the search has to climb to
    // its parent.
    m_Selector->SearchMode = TouchSelector::kSearchParents;
    // The colliders sit on children of the selectables' objects.
    GameObject* body = nullptr;
    TouchSelectable* bodySelectable = Selectable("Body", &body);
    GameObject* boxObject = NewObject("Box", false);
    boxObject->GetTransformPtr()->SetParent(body->GetTransformPtr());
    BoxCollider* box = NewRegisteredObject<BoxCollider>();
    boxObject->AddComponentInternal(box);
    boxObject->Activate();
    GameObject* flat = nullptr;
    TouchSelectable* flatSelectable = Selectable("Flat", &flat);
    GameObject* areaObject = NewObject("Area", false);
    areaObject->GetTransformPtr()->SetParent(flat->GetTransformPtr());
    TestBoxCollider2D* area = NewRegisteredObject<TestBoxCollider2D>();
    // Reaches 1 unit to each side of its object, so it covers the origin, where the camera stands.
    area->size = Vector2f(2.0f, 2.0f);
    areaObject->AddComponentInternal(area);
    areaObject->Activate();

    boxObject->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, -5.0f));
    // No physics step runs in this test, so a moved transform reaches the colliders only through
    // this call. Without the second one below, the ray would still meet the box at depth -5.
    SyncPhysicsTransforms();

    m_Selector->SelectUsing = TouchSelector::kRaycast3D;
    // The centre of the 1000 x 800 screen, so the ray runs straight along the camera's axis, where
    // the box is placed.
    m_Selector->SelectScreenPosition(nullptr, Game::Vector2(500.0f, 400.0f));
    EXPECT_FALSE(bodySelectable->IsSelected()) << "the box stands behind the camera";
    boxObject->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, 5.0f));
    SyncPhysicsTransforms();
    m_Selector->SelectScreenPosition(nullptr, Game::Vector2(500.0f, 400.0f));
    EXPECT_TRUE(bodySelectable->IsSelected());
    // A mask with the bit of layer 4 alone. The box is still under the point, so only the mask can
    // cause the miss, and AutoDeselect turns that miss into a deselection.
    m_Selector->LayerMask = 1 << 4;
    m_Selector->AutoDeselect = KavexBoolean::From(true);
    m_Selector->SelectScreenPosition(nullptr, Game::Vector2(500.0f, 400.0f));
    EXPECT_FALSE(bodySelectable->IsSelected()) << "the collider's layer is not in the mask";

    // The mask is put back first, as the narrow one would also hide the flat collider from the
    // overlap query.
    m_Selector->LayerMask = TouchHub::kDefaultGuiLayers;
    m_Selector->SelectUsing = TouchSelector::kOverlap2D;
    m_Selector->SelectScreenPosition(nullptr, Game::Vector2(500.0f, 400.0f));
    EXPECT_TRUE(flatSelectable->IsSelected()) << "the point at depth 0 is the camera's own position";
}

TEST_F(TouchSelectionTest, MaterialColourRecoloursItsOwnCopiesOfTheMaterials)
{
    // Used by two renderers, so the test can tell a change to one renderer's copy from a change to
    // the material itself.
    Material* shared = NewRegisteredObject<Material>();
    auto renderOn = [&](GameObject* object) {
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        // The slot has to exist before a material can be put into slot 0.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(shared->GetInstanceID(), 0);
        object->AddComponentInternal(renderer);
        return renderer;
    };
    GameObject* object = NewObject("Recoloured", false);
    auto* selectable = static_cast<TouchSelectable*>(AddScript(*object, Game::kGameImage, "Game", "TouchSelectable"));
    // Added before the colour component and before activation, so the renderer is there when that
    // component looks for materials.
    MeshRenderer* own = renderOn(object);
    AddScript(*object, Game::kGameImage, "Game", "SelectableMaterialColor");
    GameObject* bystander = NewObject("Bystander");
    MeshRenderer* other = renderOn(bystander);
    object->Activate();
    Frame();
    // Stops the test here if no copy was made, as the colour checks below compare the copy with
    // the shared material.
    ASSERT_NE(own->ResolveMaterial(0), shared) << "CloneMaterials gives the renderer its own copy";
    EXPECT_EQ(other->ResolveMaterial(0), shared);

    auto colorOf = [](Material* material) {
        return static_cast<QuarnEngine::Material*>(Scripting::ScriptingWrapperFor(material))->get_color();
    };
    // Read before the selection, so the last check compares the shared material with its own
    // earlier colour and needs no fixed value.
    const QuarnEngine::Color before = colorOf(shared);
    selectable->Select();
    EXPECT_EQ(colorOf(own->ResolveMaterial(0)), QuarnEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(colorOf(shared), before) << "the shared material is untouched";
}
} // namespace
} // namespace TouchSceneTests

using TouchSceneTests::SelectionRecorder;

// The strings bind the recorder's methods to the messages a selectable raises. Renaming a C++
// method is harmless, but a changed string would leave that event out of the log.
KX_CLASS(Game::kGameImage, "GameTests", "SelectionRecorder", SelectionRecorder, Game::SelectableBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::RecordSelect>("OnSelect");
    kx.Method<&Self::RecordSelectUp>("OnSelectUp");
    kx.Method<&Self::RecordDeselect>("OnDeselect");
KX_END()
