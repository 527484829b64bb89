// UI components in a stored scene: a slider, a button wired to it, two event
// systems and two raycasters are written with the content builder's writers,
// loaded through the persistent manager, then clicked and raycast.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredScene.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Path IDs within the stored file, which must not repeat. Objects are ten apart because each one
// takes three IDs in a row: the slider's game object is 10, its transform 11 and its component 12.
// The scripts use 1 to 4, below the first object.
enum : int64_t
{
    kSliderScript = 1,
    kButtonScript,
    kEventSystemScript,
    kRaycasterScript,
    kSliderObject = 10,
    kButtonObject = 20,
    kFirstEventSystemObject = 30,
    kSecondEventSystemObject = 40,
    kNearRaycasterObject = 50,
    kFrontRaycasterObject = 60,
};
// Each object's transform and component follow it.
constexpr int64_t UISceneTransform(int64_t objectID) { return objectID + 1; }
constexpr int64_t UISceneComponent(int64_t objectID) { return objectID + 2; }
constexpr const char* kUISceneFile = "level0";

// Loads the stored scene the way the tests need it: one call reads the given objects and then
// brings them to life on the calling thread.
class UIScenePersistentManager : public PathNamePersistentManager
{
public:
    UIScenePersistentManager() : PathNamePersistentManager(kMemManager) {}
    // Every object read as a scene's are, then integrated (awoken and enabled).
    bool LoadScene(const std::vector<int64_t>& pathIDs, std::vector<int32_t>& instanceIDs)
    {
        // Sized to match the path IDs before the load, which writes through the raw pointer. Entry
        // i then belongs to pathIDs[i], and WriteAndLoad relies on that pairing.
        instanceIDs.assign(pathIDs.size(), 0);
        LoadProgress progress;
        // The call reports failure as true, so the result is turned round before it is returned.
        // Integration runs in either case.
        const bool failed = LoadFileCompletelyThreaded(kUISceneFile, pathIDs.data(), instanceIDs.data(),
                                                       static_cast<int64_t>(pathIDs.size()), kLoadWithIDBlock, &progress);
        IntegrateAllObjects();
        return !failed;
    }
};

// Every test gets its own freshly written and loaded scene. SetUp builds it in a new temporary
// folder, and the tests reach the loaded objects through their path IDs, which m_IDs maps to
// instance IDs.
class UISceneTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // A writable array and not a string literal, because mkdtemp replaces the six X characters
        // in place with the name it picked.
        char pattern[] = "/tmp/ui-scene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Manager = std::make_unique<UIScenePersistentManager>();
        // The global setting holds a plain pointer while m_Manager keeps the ownership, so the
        // manager has to outlive its registration.
        SetPersistentManager(m_Manager.get());
        // Runs last, since it needs both the folder and the manager. A failed ASSERT in it returns
        // only from that method, but gtest then skips the test body and still calls TearDown.
        WriteAndLoad();
    }
    void TearDown() override
    {
        // Disabled first, so the event systems and raycasters leave the package's lists.
        for (const auto& [pathID, instanceID] : m_IDs)
        {
            // The map also holds scripts, game objects and transforms. The cast gives null for
            // those, and for an object that no longer exists, so only live behaviours are
            // disabled.
            if (auto* behaviour = dynamic_cast<KavexBehaviour*>(Object::IDToPointer(instanceID)))
                behaviour->SetEnabled(false);
        }
        ObjectModelTest::TearDown();
        // Unregistered after the objects are torn down and before the manager is destroyed, so the
        // global pointer never refers to a dead manager.
        SetPersistentManager(nullptr);
        m_Manager.reset();
        std::filesystem::remove_all(m_Folder);
    }

    // Adds a game object with its transform and scripted component, then returns the managed
    // instance behind the component for the caller to fill in. What is written to that instance is
    // what the scene stores. T has to match the script's class, as the cast does not check it.
    template <class T>
    static T* StoredFields(StoredScene& scene, KavexScript& script, int64_t objectID)
    {
        scene.AddScriptedObject(objectID, UISceneTransform(objectID), UISceneComponent(objectID), script);
        KavexBehaviour* behaviour = scene.Get<KavexBehaviour>(UISceneComponent(objectID));
        // The script reference is emptied first, so SetScript starts from a behaviour without a
        // script.
        behaviour->GetScriptRef().ScriptInstanceIDForTransfer() = 0;
        behaviour->SetScript(&script);
        return reinterpret_cast<T*>(behaviour->GetInstance());
    }
    static KavexScript& UIScript(StoredScene& scene, int64_t pathID, const char* assembly, const char* nameSpace, const char* name)
    {
        KavexScript* script = scene.AddScript(pathID, assembly, nameSpace, name, 0);
        // This script is made in memory and not loaded, so its wake-up step is called by hand
        // before a component uses it.
        script->AwakeFromLoad(0);
        return *script;
    }

    // Builds the scene in memory, turns it into bytes, puts them in a file and loads that file
    // through the manager. The tests therefore see only what survived storing.
    void WriteAndLoad()
    {
        // Declared outside the block so that the bytes outlive the scene they came from, which is
        // destroyed before the load begins.
        std::vector<uint8_t> bytes;
        {
            StoredScene scene;
            KavexScript& sliderScript = UIScript(scene, kSliderScript, UI::kUIImage, "QuarnEngine.UI", "Slider");
            KavexScript& buttonScript = UIScript(scene, kButtonScript, UI::kUIImage, "QuarnEngine.UI", "Button");
            KavexScript& systemScript = UIScript(scene, kEventSystemScript, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
            KavexScript& raycasterScript = UIScript(scene, kRaycasterScript, kUITestsImage, "UITests", "FixedHitRaycaster");

            auto* slider = StoredFields<UI::Slider>(scene, sliderScript, kSliderObject);
            ASSERT_NE(slider, nullptr);
            // The fields are set directly, as stored data would hold them. A value of 0.25 under a
            // maximum of 0.5 loads as a normalized value of 0.5.
            slider->m_MaxValue = 0.5f;
            slider->m_Value = 0.25f;
            // The button sets the slider's value to 0.75: the slider clamps it.
            auto* button = StoredFields<UI::Button>(scene, buttonScript, kButtonObject);
            ASSERT_NE(button, nullptr);
            namespace Events = QuarnEngine::Events;
            auto* stored = static_cast<Events::StoredListener*>(KavexObjectNew(gKavexClassSlot<Events::StoredListener>));
            // The argument object is created and attached by hand, because the float argument is
            // written through it a few lines below.
            KavexGCWriteBarrier(&stored->m_Arguments, static_cast<Events::StoredArgument*>(KavexObjectNew(gKavexClassSlot<Events::StoredArgument>)));
            KavexGCWriteBarrier(&stored->m_Target, reinterpret_cast<QuarnEngine::Object*>(slider));
            // The listener is stored as a target, a method name and an argument mode. The float
            // mode goes with m_FloatArgument, so the three have to agree with the slider's
            // set_value.
            KavexGCWriteBarrier(&stored->m_MethodName, KavexStringNew("set_value"));
            stored->m_Mode = Events::kModeFloatArgument;
            stored->m_CallState = Events::kStatePlayerOnly;
            stored->m_Arguments->m_FloatArgument = 0.75f;
            button->get_onClick()->m_PersistentCalls->m_Calls->Add(stored);

            StoredFields<UI::EventSystem>(scene, systemScript, kFirstEventSystemObject);
            StoredFields<UI::EventSystem>(scene, systemScript, kSecondEventSystemObject);
            auto* nearRaycaster = StoredFields<FixedHitRaycaster>(scene, raycasterScript, kNearRaycasterObject);
            // Distance and sorting order disagree on purpose: this raycaster is nearer at 2, while
            // the other is at 9 but has sorting order 1. The raycast test can then tell which of
            // the two decides.
            nearRaycaster->m_HitDistance = 2.0f;
            auto* frontRaycaster = StoredFields<FixedHitRaycaster>(scene, raycasterScript, kFrontRaycasterObject);
            frontRaycaster->m_HitDistance = 9.0f;
            frontRaycaster->m_HitSortingOrder = 1;
            bytes = scene.Write();
        }
        const std::string path = m_Folder + "/" + kUISceneFile;
        // The stream is a temporary that ends with this statement, which flushes and closes the
        // file before the manager opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Lets the load ask for "level0" by name while the file itself lies in the temporary
        // folder.
        m_Manager->SetPathRemap(kUISceneFile, path.c_str());

        // The four scripts come first, then three IDs for each of the six objects (10, 11, 12, 20,
        // 21, 22 and so on), which makes 22 in all.
        std::vector<int64_t> pathIDs = {kSliderScript, kButtonScript, kEventSystemScript, kRaycasterScript};
        for (int64_t object : {kSliderObject, kButtonObject, kFirstEventSystemObject, kSecondEventSystemObject,
                               kNearRaycasterObject, kFrontRaycasterObject})
        {
            pathIDs.insert(pathIDs.end(), {object, UISceneTransform(object), UISceneComponent(object)});
        }
        ScopedLogCapture capture;
        std::vector<int32_t> ids;
        ASSERT_TRUE(m_Manager->LoadScene(pathIDs, ids));
        // A load can succeed and still log something, so an empty log is checked as well, and the
        // first message is shown if there is one.
        EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
        for (size_t i = 0; i < pathIDs.size(); ++i)
            m_IDs[pathIDs[i]] = ids[i];
    }

    // Looks the component up anew on each call by its instance ID. The result is null when that
    // object is not a KavexBehaviour.
    KavexBehaviour* Component(int64_t objectID)
    {
        return dynamic_cast<KavexBehaviour*>(Object::IDToPointer(m_IDs[UISceneComponent(objectID)]));
    }
    // The managed instance of an object's component, or null without a component. The cast is
    // unchecked, so T must be the class of the script stored for that object.
    template <class T>
    T* Managed(int64_t objectID)
    {
        KavexBehaviour* behaviour = Component(objectID);
        return behaviour ? reinterpret_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    // Uses the object's own ID without an offset, so this is the wrapper of the game object and
    // not of its component.
    ScriptingObjectPtr WrapperOfObject(int64_t objectID) { return Scripting::ScriptingWrapperFor(Object::IDToPointer(m_IDs[objectID])); }

    // The names of the component's stored fields after the host's own.
    std::vector<std::string> StoredFieldNames(int64_t objectID)
    {
        TypeTree tree(kMemTypeTree);
        EXPECT_TRUE(GenerateTypeTree(Component(objectID), 0, tree));
        std::vector<std::string> names;
        // Only the direct children of the root are visited, so the fields inside a nested value,
        // such as an event's calls, are not listed.
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
            names.emplace_back(field.Name());
        return names;
    }

    std::string m_Folder;
    std::unique_ptr<UIScenePersistentManager> m_Manager;
    std::map<int64_t, int32_t> m_IDs;
};

TEST_F(UISceneTest, ComponentsLoadUnderTheirStoredNamesAndTheClickRunsTheStoredListener)
{
    const std::vector<std::string> slider = StoredFieldNames(kSliderObject);
    // The list starts with fields that come before the slider's own, so only its last nine names
    // are compared. The size check keeps end() - 9 inside the vector.
    ASSERT_GE(slider.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(slider.end() - 9, slider.end()),
              (std::vector<std::string>{"m_TargetGraphic", "m_FillRect", "m_HandleRect", "m_Direction", "m_MinValue", "m_MaxValue",
                                        "m_WholeNumbers", "m_Value", "m_OnValueChanged"}));
    const std::vector<std::string> button = StoredFieldNames(kButtonObject);
    ASSERT_GE(button.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(button.end() - 2, button.end()), (std::vector<std::string>{"m_TargetGraphic", "m_OnClick"}));

    UI::Slider* loadedSlider = Managed<UI::Slider>(kSliderObject);
    UI::Button* loadedButton = Managed<UI::Button>(kButtonObject);
    ASSERT_NE(loadedSlider, nullptr);
    ASSERT_NE(loadedButton, nullptr);
    EXPECT_EQ(loadedSlider->get_maxValue(), 0.5f);
    EXPECT_EQ(loadedSlider->get_value(), 0.25f);
    EXPECT_EQ(loadedSlider->get_normalizedValue(), 0.5f);
    EXPECT_TRUE(loadedButton->IsActive());

    // A primary click, as the event system delivers it.
    auto* click = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    click->button = UI::kInputButtonLeft;
    loadedButton->OnPointerClick(click);
    EXPECT_EQ(loadedSlider->get_value(), 0.5f) << "the stored 0.75, clamped by the slider";

    // A button that is not interactable, or not enabled, does not click.
    loadedSlider->set_value(0.1f);
    loadedButton->set_interactable(false);
    loadedButton->OnPointerClick(click);
    // A click that got through would have moved the value to 0.5, so an unchanged 0.1 shows that
    // the listener did not run.
    EXPECT_EQ(loadedSlider->get_value(), 0.1f);
    loadedButton->set_interactable(true);
    // The button is made interactable again first, so being disabled is the only thing left that
    // can stop the next click.
    Component(kButtonObject)->SetEnabled(false);
    EXPECT_FALSE(loadedButton->IsActive());
    loadedButton->OnPointerClick(click);
    EXPECT_EQ(loadedSlider->get_value(), 0.1f);
    // Invoked directly, the event runs whatever the button's state.
    loadedButton->get_onClick()->Invoke();
    EXPECT_EQ(loadedSlider->get_value(), 0.5f);

    // Scripts fetch the components from their game objects by class, a base class included.
    auto* sliderObject = reinterpret_cast<QuarnEngine::GameObject*>(WrapperOfObject(kSliderObject));
    EXPECT_EQ(QuarnEngine::GetComponent<UI::Slider>(sliderObject), loadedSlider);
    EXPECT_EQ(QuarnEngine::GetComponent<UI::Selectable>(sliderObject), loadedSlider);
    EXPECT_EQ(QuarnEngine::GetComponent<UI::Button>(sliderObject), nullptr);
}

TEST_F(UISceneTest, TheFirstEnabledEventSystemIsCurrentUntilAnotherIsMadeCurrent)
{
    UI::EventSystem* first = Managed<UI::EventSystem>(kFirstEventSystemObject);
    UI::EventSystem* second = Managed<UI::EventSystem>(kSecondEventSystemObject);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    UI::EventSystem* current = UI::EventSystem::get_current();
    // Either system may have been enabled first during the load. The test accepts both and works
    // out the other one from the answer.
    ASSERT_TRUE(current == first || current == second);
    UI::EventSystem* other = current == first ? second : first;
    UI::EventSystem::set_current(other);
    EXPECT_EQ(UI::EventSystem::get_current(), other);
    UI::EventSystem::set_current(NewUI<UI::EventSystem>());
    EXPECT_EQ(UI::EventSystem::get_current(), other) << "an event system that is not enabled is not listed";
    // Disables the system held in other, which is the current one at this point. The one that was
    // current at the start then takes over again.
    Component(current == first ? kSecondEventSystemObject : kFirstEventSystemObject)->SetEnabled(false);
    EXPECT_EQ(UI::EventSystem::get_current(), current);
    Component(current == first ? kFirstEventSystemObject : kSecondEventSystemObject)->SetEnabled(false);
    EXPECT_EQ(UI::EventSystem::get_current(), nullptr);
}

TEST_F(UISceneTest, RaycastAllAsksEveryActiveRaycasterAndSortsFrontMostFirst)
{
    UI::EventSystem* system = UI::EventSystem::get_current();
    ASSERT_NE(system, nullptr);
    auto* pointer = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    pointer->ctor(system);
    EXPECT_EQ(pointer->get_pointerId(), -1);
    pointer->set_position(QuarnEngine::Vector2(120.0f, 40.0f));
    // Created through the helper that also runs the constructor, so the list is ready for Add on
    // the next line.
    auto* results = reinterpret_cast<UI::RaycastResultList*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<UI::RaycastResultList>));
    results->Add(UI::RaycastResult{}); // what a caller's reused list held before

    system->RaycastAll(pointer, results);
    // Two raycasters give two results. A count of 3 would mean that the entry added above had not
    // been cleared.
    ASSERT_EQ(results->get_Count(), 2);
    // The higher sorting order is in front though it is farther away.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(results->get_Item(0).get_gameObject()), WrapperOfObject(kFrontRaycasterObject));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(results->get_Item(1).get_gameObject()), WrapperOfObject(kNearRaycasterObject));
    EXPECT_EQ(results->get_Item(0).screenPosition.x, 120.0f);

    // A disabled raycaster leaves the registry; listed again while disabled,
    // it is skipped. An inactive game object disables its raycaster.
    Component(kFrontRaycasterObject)->SetEnabled(false);
    UI::RaycasterRegistry::AddRaycaster(Managed<FixedHitRaycaster>(kFrontRaycasterObject));
    // Disabling left one raycaster in the registry and the manual add makes it two, so the single
    // result below comes from skipping the disabled one and not from its absence.
    EXPECT_EQ(UI::RaycasterRegistry::GetRaycasters()->get_Count(), 2);
    system->RaycastAll(pointer, results);
    ASSERT_EQ(results->get_Count(), 1);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(results->get_Item(0).get_gameObject()), WrapperOfObject(kNearRaycasterObject));
    // Taken out by hand because it was added while already disabled, so no later disabling would
    // remove it. Without this the count below would be 1.
    UI::RaycasterRegistry::RemoveRaycasters(Managed<FixedHitRaycaster>(kFrontRaycasterObject));
    Component(kNearRaycasterObject)->GetGameObject().SetSelfActive(false);
    EXPECT_EQ(UI::RaycasterRegistry::GetRaycasters()->get_Count(), 0);
    system->RaycastAll(pointer, results);
    EXPECT_EQ(results->get_Count(), 0);

    // Used, then reset, the record is unused again.
    pointer->Use();
    EXPECT_TRUE(pointer->get_used());
    pointer->Reset();
    EXPECT_FALSE(pointer->get_used());
}

TEST_F(UISceneTest, RaycastResultsOrderBySortingOrderDepthOfOneRaycasterDistanceAndIndex)
{
    auto* one = Managed<FixedHitRaycaster>(kNearRaycasterObject);
    auto* two = Managed<FixedHitRaycaster>(kFrontRaycasterObject);
    struct Hit
    {
        FixedHitRaycaster* module;
        int32_t sortingOrder;
        int32_t depth;
        float distance;
        float index;
    };
    struct Case
    {
        const char* name;
        Hit lhs, rhs;
        // The expected comparison result: -1 puts lhs first, 1 puts rhs first and 0 means they are
        // equal.
        int32_t order;
    };
    // Several cases let a later rule point the other way. In the first, sorting order 1 beats 0
    // although the distances are 9 and 1. In the second, depth 4 beats 1 although the index
    // favours the left side. In the fourth, distance 2 beats 3 although its index is the higher
    // one.
    const Case cases[] = {
        {"greater sorting order first", {one, 1, 0, 9.0f, 0.0f}, {one, 0, 0, 1.0f, 1.0f}, -1},
        {"greater depth of one raycaster first", {one, 0, 1, 5.0f, 0.0f}, {one, 0, 4, 5.0f, 1.0f}, 1},
        {"depths of two raycasters do not compare", {one, 0, 1, 5.0f, 1.0f}, {two, 0, 4, 5.0f, 0.0f}, 1},
        {"nearer first", {one, 0, 0, 2.0f, 1.0f}, {two, 0, 0, 3.0f, 0.0f}, -1},
        {"earlier first", {two, 0, 0, 3.0f, 0.0f}, {one, 0, 0, 3.0f, 1.0f}, -1},
        {"the same hit", {one, 0, 0, 3.0f, 0.0f}, {one, 0, 0, 3.0f, 0.0f}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = [](const Hit& hit) {
            // Starts from a zeroed result, so the fields a case does not name are equal on both
            // sides and cannot affect the order.
            UI::RaycastResult r{};
            r.module = hit.module;
            r.sortingOrder = hit.sortingOrder;
            r.depth = hit.depth;
            r.distance = hit.distance;
            r.index = hit.index;
            return r;
        };
        EXPECT_EQ(UI::EventSystem::RaycastComparer(result(c.lhs), result(c.rhs)), c.order);
        // Swapping the sides must flip the sign, as a sort needs a consistent answer whichever way
        // it asks. The equal case stays 0.
        EXPECT_EQ(UI::EventSystem::RaycastComparer(result(c.rhs), result(c.lhs)), -c.order);
    }
}
} // namespace UITests
