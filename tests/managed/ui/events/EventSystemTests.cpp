// The current event system, the choice of its input module, the selection
// and the order of raycast results.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <utility>
#include "managed/ui/events/UIEventTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TagManagerData.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Builds event systems and scripted modules on native objects and drives them by hand through
// UpdateModules and Update. What the modules and handlers did is read back from UIEventLog, whose
// order is what most checks here are about.
class EventSystemTest : public UITest
{
protected:
    UI::EventSystem* AddEventSystem(::GameObject& gameObject)
    {
        return AddScript<UI::EventSystem>(gameObject, UI::kUIImage, "QuarnEngine.UI", "EventSystem");
    }
    ScriptedInputModule* AddModule(::GameObject& gameObject, const char* tag, bool supported, bool wantsToActivate)
    {
        auto* module = AddScript<ScriptedInputModule>(gameObject, kUITestsImage, "UITests", "ScriptedInputModule");
        // The tag is a managed string stored in a managed object, so the store goes through the
        // write barrier to let the collector know of the new reference.
        KavexGCWriteBarrier(&module->m_Tag, KavexStringNew(tag));
        // The two flags are set after the script has been added. A test that needs them in place
        // when the module is enabled must therefore add it to an inactive object.
        module->m_Supported = supported;
        module->m_WantsToActivate = wantsToActivate;
        return module;
    }
    static void SetActive(::GameObject* gameObject, bool active) { gameObject->SetSelfActive(active); }
};

TEST_F(EventSystemTest, TheFirstEnabledSystemIsCurrentUnlessAnotherIsMadeCurrent)
{
    // Holds only if earlier tests left no enabled system behind, since the current system is
    // shared static state.
    EXPECT_EQ(UI::EventSystem::get_current(), nullptr);
    ::GameObject* first = NewObject("A");
    UI::EventSystem* a = AddEventSystem(*first);
    ::GameObject* second = NewObject("B");
    UI::EventSystem* b = AddEventSystem(*second);
    EXPECT_EQ(UI::EventSystem::get_current(), a);
    UI::EventSystem::set_current(b);
    EXPECT_EQ(UI::EventSystem::get_current(), b);
    // Disabling B takes it off the list, and A, still enabled, becomes current again.
    SetActive(second, false);
    EXPECT_EQ(UI::EventSystem::get_current(), a);
}

TEST_F(EventSystemTest, OnlyTheCurrentSystemTicksAndTheFirstModuleThatWantsToActivateWinsAFrameLater)
{
    ::GameObject* owner = NewObject("Owner", nullptr, false);
    // The owner stays inactive while the system and its modules are added, so they are all enabled
    // together, with their flags already set.
    UI::EventSystem* system = AddEventSystem(*owner);
    ScriptedInputModule* first = AddModule(*owner, "first", true, false);
    AddModule(*owner, "second", true, true);
    AddModule(*owner, "third", true, true);
    SetActive(owner, true);
    // Collects the modules in the order they were added; the indices 0 to 2 used further down
    // depend on that order.
    system->UpdateModules();
    ::GameObject* otherOwner = NewObject("Other", nullptr, false);
    UI::EventSystem* other = AddEventSystem(*otherOwner);
    AddModule(*otherOwner, "other", true, true);
    SetActive(otherOwner, true);
    // The other system gets its modules too, so its silence below comes from not being current and
    // not from an empty list.
    other->UpdateModules();

    // Second and third both want to activate, and the earlier one wins. The frame that switches
    // the module does not process it; "process second" comes with the next Update.
    const std::vector<std::string> switchFrame{"tick first", "tick second", "tick third", "activate second"};
    const std::vector<std::string> nextFrame{"tick first", "tick second", "tick third", "process second"};
    other->Update();
    EXPECT_TRUE(UIEventLog().empty()) << "a system that is not current does nothing";
    system->Update();
    EXPECT_EQ(UIEventLog(), switchFrame);
    UIEventLog().clear();
    system->Update();
    EXPECT_EQ(UIEventLog(), nextFrame);

    // None wants to: the current one stays; none current: the first supported, unasked.
    UIEventLog().clear();
    // The list holds references typed as plain objects; the cast is valid because each module on
    // this owner was made by AddModule.
    for (int32_t i = 0; i < 3; ++i)
        reinterpret_cast<ScriptedInputModule*>((*system->m_SystemInputModules->m_Items)[i])->m_WantsToActivate = false;
    // With no module asking, second keeps its place and is processed as before.
    system->Update();
    ASSERT_FALSE(UIEventLog().empty());
    EXPECT_EQ(UIEventLog().back(), "process second");
    UIEventLog().clear();
    // Disabling the system deactivates its current module at once, without an Update.
    SetActive(owner, false);
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"deactivate second"}));
    SetActive(owner, true);
    EXPECT_EQ(UI::EventSystem::get_current(), other) << "enabled again, it is listed last";
    // Update does nothing on a system that is not current, so it has to be made current again
    // before the next step.
    UI::EventSystem::set_current(system);
    system->UpdateModules();
    UIEventLog().clear();
    // Now no module is current and none wants to activate, so the choice falls on the first
    // supported one in list order, which is "first".
    system->Update();
    ASSERT_FALSE(UIEventLog().empty());
    EXPECT_EQ(UIEventLog().back(), "activate first");
    EXPECT_EQ(system->get_currentInputModule(), first);

    // A switch between two modules deactivates the old one before it activates the new one.
    UIEventLog().clear();
    // Index 2 is "third". It is the only module that wants to activate now, so it replaces "first"
    // although that one comes earlier and is supported.
    reinterpret_cast<ScriptedInputModule*>((*system->m_SystemInputModules->m_Items)[2])->m_WantsToActivate = true;
    system->Update();
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"tick first", "tick second", "tick third", "deactivate first", "activate third"}));
}

TEST_F(EventSystemTest, SelectionSendsDeselectThenSelectOnceAndRefusesASelectionFromItsHandlers)
{
    ::GameObject* owner = NewObject("Owner");
    UI::EventSystem* system = AddEventSystem(*owner);
    ::GameObject* a = NewObject("A");
    LoggingHandler* aHandler = AddHandler(*a, "A");
    ::GameObject* b = NewObject("B");
    AddHandler(*b, "B");

    system->SetSelectedGameObject(Managed(a));
    // The second call with the same object must be silent; otherwise the log would hold "select A"
    // twice.
    system->SetSelectedGameObject(Managed(a));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"select A"})) << "re-selecting sends nothing";

    UIEventLog().clear();
    system->SetSelectedGameObject(Managed(b));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"deselect A", "select B"}));

    // A's select handler selects B and then throws: one error, the selection ends at A, the guard is clear.
    UIEventLog().clear();
    // Two faults at once: the handler calls back into the selection, and then leaves by an
    // exception. Both have to be dealt with in one SetSelectedGameObject call.
    aHandler->m_SelectFromHandler = Managed(b);
    aHandler->m_Throws = true;
    ScopedLogCapture log;
    system->SetSelectedGameObject(Managed(a));
    // No "deselect A" and no "select B" follow: the nested request was refused, not queued for
    // later.
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"deselect B", "select A"}));
    EXPECT_EQ(log.CountContaining("while already selecting"), 1u);
    EXPECT_EQ(log.CountContaining("handler failed"), 1u);
    EXPECT_EQ(system->get_currentSelectedGameObject(), Managed(a));
    // If the exception left the guard set, later selections would be refused like the nested one.
    EXPECT_FALSE(system->get_alreadySelecting());
}

// Adds raycasters with fixed hits and a filled TagManager to the event-system fixture. Some tests
// call the comparer on results built by Hit, others run the whole RaycastAll and look at the order
// of its list. A negative result of the comparer puts the left result first.
class RaycastOrderTest : public EventSystemTest
{
protected:
    FixedHitRaycaster* AddRaycaster(const char* name, ::GameObject* parent = nullptr)
    {
        ::GameObject* gameObject = NewObject(name, parent);
        return AddScript<FixedHitRaycaster>(*gameObject, kUITestsImage, "UITests", "FixedHitRaycaster");
    }
    // Arguments that are left out get the same value on both sides of a comparison, so a case
    // falls through those keys to the one it is about.
    static UI::RaycastResult Hit(UI::BaseRaycaster* module, float distance, float index, int32_t depth = 0, int32_t order = 0,
                                 int32_t layerID = 0)
    {
        UI::RaycastResult result{};
        result.module = module;
        result.distance = distance;
        result.index = index;
        result.depth = depth;
        result.sortingOrder = order;
        result.sortingLayer = layerID;
        return result;
    }
    // Sorting layers "Back" (id 7), "Default" (id 0) and "Front" (id 9), in
    // that order: values -1, 0 and 1.
    void UseSortingLayers()
    {
        TagManagerData data;
        data.Int(0);
        // The count 32 is followed by exactly that many names. The data is read back in sequence,
        // so a wrong count would shift everything after it.
        data.Int(32);
        for (int32_t layer = 0; layer < 32; ++layer)
            data.String("");
        data.Int(3);
        // A layer's value comes from its place relative to "Default", not from its id. Default
        // stands at position 1, so Back gets 0 - 1 = -1 and Front gets 2 - 1 = 1.
        for (const auto& [name, id] : {std::pair{"Back", 7}, std::pair{"Default", 0}, std::pair{"Front", 9}})
        {
            data.String(name);
            data.Int(id);
        }
        TagManager* tags = NewRegisteredObject<TagManager>();
        tags->Reset();
        SetManagerAtIndex(kManagerTagManager, tags);
        data.ReadInto(*tags);
        // Proves that the data was read as intended before a comparison relies on it.
        ASSERT_EQ(tags->GetSortingLayerValueFromUniqueID(7), -1);
    }
    void TearDown() override
    {
        // The manager slot is shared by all tests, so it is emptied before the base teardown;
        // otherwise a later test could meet this test's TagManager. It also runs for tests that
        // did not fill the slot.
        SetManagerAtIndex(kManagerTagManager, nullptr);
        EventSystemTest::TearDown();
    }
};

TEST_F(RaycastOrderTest, TheComparerTriesItsKeysInOrder)
{
    UseSortingLayers();
    UI::BaseRaycaster* one = AddRaycaster("One");
    // Despite its name this raycaster is not below "One": its parent is a separate Holder without
    // a raycaster, so its root is itself.
    UI::BaseRaycaster* oneChild = AddRaycaster("OneChild", NewObject("Holder"));
    UI::BaseRaycaster* two = AddRaycaster("Two");
    // Hit takes distance, index, depth, order and layer id. In the first row the left side is
    // worse in distance (9 against 1) and order (-5 against 5), but layer id 9 has the value 1 and
    // id 0 the value 0, so it still goes first. In the second row id 7 is the larger id but has
    // the value -1, so it goes last.
    const struct
    {
        const char* name;
        UI::RaycastResult lhs, rhs;
        int32_t expected;
    } cases[] = {
        {"front sorting layer first, whatever the order", Hit(one, 9, 1, 0, -5, 9), Hit(two, 1, 0, 0, 5, 0), -1},
        {"sorting layers by value, not by id", Hit(one, 1, 0, 0, 0, 7), Hit(two, 9, 1, 0, 0, 0), 1},
        {"an unknown sorting layer has the value 0", Hit(one, 1, 0, 0, 1, 77), Hit(two, 9, 1, 0, 0, 0), -1},
        {"one sorting layer: the sorting order", Hit(one, 1, 0, 0, 1, 9), Hit(one, 9, 1, 0, 2, 9), 1},
        {"greater sorting order first", Hit(one, 9, 1, 0, 2), Hit(two, 1, 0, 5, 1), -1},
        {"depth of one raycaster: greater first", Hit(one, 1, 0, 3), Hit(one, 1, 1, 4), 1},
        {"depth under different roots is not compared", Hit(one, 1, 0, 3), Hit(two, 1, 1, 4), -1},
        {"depth under different roots, distance decides", Hit(oneChild, 2, 0, 9), Hit(two, 1, 1, 0), 1},
        {"smaller distance first", Hit(one, 1, 5), Hit(one, 2, 0), -1},
        {"smaller index last", Hit(one, 1, 1), Hit(one, 1, 0), 1},
        {"NaN distance after numbers", Hit(one, NAN, 0), Hit(one, 1e30f, 1), 1},
        {"two NaN distances: index", Hit(one, NAN, 0), Hit(one, NAN, 1), -1},
    };
    // The NaN rows need care in the comparer: a plain less-than is false both ways for a NaN,
    // which would make it equal to every number and the order inconsistent.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::EventSystem::RaycastComparer(c.lhs, c.rhs), c.expected);
        // Swapping the sides must flip the sign, since a sort cannot give a dependable order
        // without that.
        EXPECT_EQ(UI::EventSystem::RaycastComparer(c.rhs, c.lhs), -c.expected);
    }
}

TEST_F(RaycastOrderTest, RaycastersOrderByCameraDepthWhenBothHaveCamerasThenByTheirPriorities)
{
    // Makes a raycaster with given priorities on an object of its own. A camera depth of NaN
    // stands for "no camera".
    auto prioritized = [this](const char* name, float cameraDepth, int32_t sortOrder, int32_t renderOrder) {
        ::GameObject* owner = NewObject(name);
        auto* raycaster = AddScript<PrioritizedRaycaster>(*owner, kUITestsImage, "UITests", "PrioritizedRaycaster");
        if (!std::isnan(cameraDepth))
        {
            auto* camera = NewRegisteredObject<::Camera>();
            owner->AddComponentInternal(camera);
            camera->SetDepth(cameraDepth);
            // The raycaster holds the managed wrapper of the native camera, not the camera itself,
            // and again stores it through the write barrier.
            KavexGCWriteBarrier(&raycaster->m_Camera, Scripting::ScriptingWrapperFor(camera));
        }
        raycaster->m_SortOrder = sortOrder;
        raycaster->m_RenderOrder = renderOrder;
        return raycaster;
    };
    UI::BaseRaycaster* deepCamera = prioritized("DeepCamera", 2.0f, 0, 0);
    // Its priorities of 9 beat the zeros of DeepCamera, so the first case can only come out as -1
    // if camera depth (2 against 1) is looked at before them.
    UI::BaseRaycaster* shallowCameraHighPriority = prioritized("ShallowCamera", 1.0f, 9, 9);
    UI::BaseRaycaster* noCameraSort5 = prioritized("NoCameraSort5", NAN, 5, 0);
    UI::BaseRaycaster* noCameraSort5Render3 = prioritized("NoCameraSort5Render3", NAN, 5, 3);
    // In the second row only one side has a camera, so depth is skipped and sort order 5 beats 0.
    // In the third both have sort order 5 and render order 3 beats 0. In the last both results
    // share a raycaster, and distance 1 beats 2.
    const struct
    {
        const char* name;
        UI::RaycastResult lhs, rhs;
        int32_t expected;
    } cases[] = {
        {"greater camera depth first, whatever the distance", Hit(deepCamera, 9, 1), Hit(shallowCameraHighPriority, 1, 0), -1},
        {"one camera missing: sort-order priority", Hit(deepCamera, 1, 0), Hit(noCameraSort5, 9, 1), 1},
        {"equal sort order: render-order priority", Hit(noCameraSort5, 1, 0), Hit(noCameraSort5Render3, 9, 1), 1},
        {"one raycaster: its priorities are not compared", Hit(noCameraSort5, 1, 0), Hit(noCameraSort5, 2, 1), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::EventSystem::RaycastComparer(c.lhs, c.rhs), c.expected);
        EXPECT_EQ(UI::EventSystem::RaycastComparer(c.rhs, c.lhs), -c.expected);
    }
}

TEST_F(RaycastOrderTest, TheRegistryHoldsEachEnabledRaycasterOnceAndTheRootIsTheTopMostOne)
{
    ::GameObject* top = NewObject("Top");
    // Raycasters are registered by being enabled: both are in the registry below without an
    // explicit call.
    UI::BaseRaycaster* topRaycaster = AddScript<FixedHitRaycaster>(*top, kUITestsImage, "UITests", "FixedHitRaycaster");
    ::GameObject* childObject = NewObject("Child", NewObject("Middle", top));
    UI::BaseRaycaster* child = AddScript<FixedHitRaycaster>(*childObject, kUITestsImage, "UITests", "FixedHitRaycaster");
    UI::ObjectList* registry = UI::RaycasterRegistry::GetRaycasters();
    EXPECT_EQ(registry->m_Size, 2);
    UI::RaycasterRegistry::AddRaycaster(child);
    EXPECT_EQ(registry->m_Size, 2) << "registered twice, listed once";
    // The second removal finds nothing to remove and must not take out the other raycaster
    // instead.
    UI::RaycasterRegistry::RemoveRaycasters(child);
    UI::RaycasterRegistry::RemoveRaycasters(child);
    EXPECT_EQ(registry->m_Size, 1) << "removing an unlisted one does nothing";

    // The search passes over Middle, which has no raycaster. It follows the parents and not the
    // registry, as the child has just been removed from there.
    EXPECT_EQ(child->get_rootRaycaster(), topRaycaster);
    // The parent-change message forgets the cached root.
    childObject->GetTransformPtr()->SetParent(nullptr, ::Transform::kWorldPositionStays);
    // Without a parent the child is its own top-most raycaster; a root kept from the earlier call
    // would still be topRaycaster.
    EXPECT_EQ(child->get_rootRaycaster(), child);
}

TEST_F(RaycastOrderTest, RaycastAllClearsTheListAndSortsNaNsLastTheSameWayEveryTime)
{
    ::GameObject* owner = NewObject("Owner");
    UI::EventSystem* system = AddEventSystem(*owner);
    // Two NaNs and an infinity are mixed in, so the order of NaNs among themselves and against the
    // largest possible distance is covered.
    const float distances[] = {3.0f, NAN, 1.0f, NAN, 2.0f, std::numeric_limits<float>::infinity()};
    for (float distance : distances)
        AddRaycaster("R")->m_HitDistance = distance;
    auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    data->ctor(system);
    auto* results = static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
    // A leftover result, to be cleared by RaycastAll; if it stayed, the first size would be 7 and
    // not 6.
    results->Add(UI::RaycastResult{});
    std::vector<float> firstOrder;
    for (int32_t run = 0; run < 3; ++run)
    {
        system->RaycastAll(data, results);
        ASSERT_EQ(results->m_Size, 6);
        std::vector<float> order;
        for (int32_t i = 0; i < results->m_Size; ++i)
            order.push_back((*results->m_Items)[i].index);
        if (run == 0)
            firstOrder = order;
        EXPECT_EQ(order, firstOrder);
    }
    // The numbers are positions in the distances array: 1.0 at 2, 2.0 at 4, 3.0 at 0, infinity at
    // 5, then the NaNs at 1 and 3, which fall back to their index.
    EXPECT_EQ(firstOrder, (std::vector<float>{2, 4, 0, 5, 1, 3}));
    // The three runs above are the warm-up, so the list and the sort's working storage already
    // have their size.
    const uint64_t before = KavexGCGetThreadAllocationCount();
    system->RaycastAll(data, results);
    EXPECT_EQ(KavexGCGetThreadAllocationCount() - before, 0u) << "four raycasters or more, after warm-up";
}

TEST_F(RaycastOrderTest, TheSortLeavesItsScratchArrayHoldingOnlyNullReferences)
{
    ::GameObject* owner = NewObject("Owner");
    UI::EventSystem* system = AddEventSystem(*owner);
    // Distances out of order, so the sort has to move elements.
    for (float distance : {3.0f, 1.0f, 2.0f})
        AddRaycaster("R")->m_HitDistance = distance;
    auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    data->ctor(system);
    auto* results = static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
    system->RaycastAll(data, results);
    ASSERT_EQ(results->m_Size, 3);

    // An object array to every walk over the statics' references.
    KavexField* field = KavexClassGetFieldFromName(gKavexClassSlot<UI::EventSystem>, "s_RaycastSortScratch");
    ASSERT_NE(field, nullptr);
    // The address is that of the static slot, which itself holds the array reference, hence the
    // double pointer and the dereference. The elements are viewed as object references because
    // that is how a walk over the heap would take them.
    auto* scratch = *static_cast<KavexArrayOf<KavexObject*>**>(KavexFieldGetStaticAddress(field));
    ASSERT_NE(scratch, nullptr) << "three results were sorted";
    // Checks the full length of the array, not just the three results sorted. An element that is
    // not null would be followed as an object reference, whatever bytes the sort had put there.
    for (uintptr_t i = 0; i < scratch->Length(); ++i)
        EXPECT_EQ((*scratch)[i], nullptr) << "element " << i;
}
} // namespace UITests
