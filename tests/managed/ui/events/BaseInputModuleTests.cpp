// The input modules' shared steps: the input source, the move direction,
// hover along the hierarchy, the first hit and the cached records.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "tests/managed/ui/events/InputModuleTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
class BaseInputModuleTest : public InputModuleTest
{
protected:
    // Copies the managed hover list in its own order, so the tests can compare order as well as
    // content.
    static std::vector<QuarnEngine::GameObject*> Hovered(UI::PointerEventData* data)
    {
        std::vector<QuarnEngine::GameObject*> objects;
        for (int32_t i = 0; i < data->hovered->m_Size; ++i)
            objects.push_back(static_cast<QuarnEngine::GameObject*>((*data->hovered->m_Items)[i]));
        return objects;
    }
};

TEST_F(BaseInputModuleTest, MoveDirectionFollowsTheLargerAxisOutsideTheDeadZone)
{
    struct Case
    {
        float x, y;
        int32_t expected;
    };
    // The dead zone of 0.6 applies to the length of the vector: (0.5, 0.3) is about 0.58 long and
    // gives no move, while (0.5, 0.5) is about 0.71 long and counts although neither axis reaches
    // 0.6. Equal axes go to the vertical one, hence up and down for the two diagonal rows.
    const Case cases[] = {
        {0.5f, 0.3f, UI::kMoveNone}, {0.5f, 0.5f, UI::kMoveUp},   {-0.7f, 0.2f, UI::kMoveLeft},
        {0.3f, -0.7f, UI::kMoveDown}, {0.7f, 0.1f, UI::kMoveRight}, {-0.5f, -0.5f, UI::kMoveDown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::BaseInputModule::DetermineMoveDirection(c.x, c.y, 0.6f), c.expected) << c.x << ", " << c.y;
}

TEST_F(BaseInputModuleTest, HoverBetweenSiblingsSpareTheirParentAndNoTargetExitsAllInListOrder)
{
    ::GameObject* parent = NewLogged("P");
    ::GameObject* a = NewLogged("A", parent);
    ::GameObject* b = NewLogged("B", parent);
    UI::BaseInputModule* module = AddModule(*NewObject("Module"));
    UI::PointerEventData* pointer = NewPointer();

    // Enter runs from the target up through its ancestors, and each one joins the hover list.
    module->HandlePointerExitAndEnter(pointer, Managed(a));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"enter A", "enter P"}));

    UIEventLog().clear();
    module->HandlePointerExitAndEnter(pointer, Managed(a));
    EXPECT_TRUE(UIEventLog().empty()) << "the same target changes nothing";

    // P is the common root of A and B, so the exit stops below it and P gets neither an exit nor a
    // second enter. It keeps its place in the list, with B after it.
    module->HandlePointerExitAndEnter(pointer, Managed(b));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"exit A", "enter B"}));
    EXPECT_EQ(Hovered(pointer), (std::vector<QuarnEngine::GameObject*>{Managed(parent), Managed(b)}));
    EXPECT_EQ(pointer->pointerEnter, Managed(b));

    UIEventLog().clear();
    // Without a target there is no climb through the hierarchy; the hover list itself is worked
    // through from the front, so P exits before B.
    module->HandlePointerExitAndEnter(pointer, nullptr);
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"exit P", "exit B"}));
    EXPECT_TRUE(Hovered(pointer).empty());
    EXPECT_EQ(pointer->pointerEnter, nullptr);
}

TEST_F(BaseInputModuleTest, HoverAcrossUnrelatedHierarchiesExitsTheWholeOldChain)
{
    ::GameObject* top = NewLogged("T");
    ::GameObject* child = NewLogged("C", top);
    ::GameObject* other = NewLogged("O");
    UI::BaseInputModule* module = AddModule(*NewObject("Module"));
    UI::PointerEventData* pointer = NewPointer();

    module->HandlePointerExitAndEnter(pointer, Managed(child));
    UIEventLog().clear();
    EXPECT_EQ(UI::BaseInputModule::FindCommonRoot(Managed(child), Managed(other)), nullptr);
    // When one object is an ancestor of the other, it is itself the common root.
    EXPECT_EQ(UI::BaseInputModule::FindCommonRoot(Managed(child), Managed(top)), Managed(top));
    // With no common root, nothing stops the exit: it climbs from C to T before O is entered.
    module->HandlePointerExitAndEnter(pointer, Managed(other));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"exit C", "exit T", "enter O"}));
    EXPECT_EQ(Hovered(pointer), (std::vector<QuarnEngine::GameObject*>{Managed(other)}));
}

TEST_F(BaseInputModuleTest, FirstRaycastSkipsMissingObjectsAndIsAllZeroWhenNoneIsPresent)
{
    ::GameObject* hit = NewObject("Hit");
    auto* results = static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
    // The zeroed record has no object, which is what makes it count as missing; its distance of 1
    // tells it apart from the empty result.
    UI::RaycastResult missing{};
    missing.distance = 1.0f;
    results->Add(missing);
    EXPECT_EQ(UI::BaseInputModule::FindFirstRaycast(results).distance, 0.0f) << "none present: all zero";

    UI::RaycastResult present{};
    present.m_GameObject = Managed(hit);
    present.distance = 2.0f;
    // Now the usable record comes second, so the search has to pass over the first one.
    results->Add(present);
    const UI::RaycastResult first = UI::BaseInputModule::FindFirstRaycast(results);
    EXPECT_EQ(first.m_GameObject, Managed(hit));
    EXPECT_EQ(first.distance, 2.0f);
}

TEST_F(BaseInputModuleTest, AxisAndBaseRecordsAreOneObjectEachResetOnEveryRequest)
{
    UI::BaseInputModule* module = AddModule(*NewObject("Module"));
    UI::AxisEventData* axis = module->GetAxisEventData(1.0f, 0.0f, 0.6f);
    // Marks the record as used, so the next request has to clear that state.
    axis->Use();
    UI::AxisEventData* again = module->GetAxisEventData(0.0f, -1.0f, 0.6f);
    // The earlier pointer refers to the same object and now shows the new direction, so a caller
    // must not keep a record across requests.
    EXPECT_EQ(again, axis);
    EXPECT_FALSE(again->get_used());
    EXPECT_EQ(again->moveDir, UI::kMoveDown);
    EXPECT_EQ(again->moveVector.y, -1.0f);

    UI::BaseEventData* base = module->GetBaseEventData();
    base->Use();
    EXPECT_EQ(module->GetBaseEventData(), base);
    EXPECT_FALSE(base->get_used());
}

TEST_F(BaseInputModuleTest, InputIsTheOverrideElseAnExactBaseInputElseOneAdded)
{
    ::GameObject* owner = NewObject("Owner");
    // The subclass component sits on the module's own object, where a search that accepted
    // subclasses would find it.
    TableInput* derived = AddTableInput(*owner);
    derived->m_TouchCount = 3;
    UI::BaseInputModule* module = AddModule(*owner);

    UI::BaseInput* added = module->get_input();
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, derived) << "a subclass's component is not the default";
    EXPECT_EQ(KavexObjectGetClass(added), gKavexClassSlot<UI::BaseInput>);
    EXPECT_EQ(module->get_input(), added) << "cached";
    EXPECT_EQ(UI::InputSource::TouchCount(derived), 3) << "queries reach the subclass's override";

    // The override wins even though a default input has already been found and cached.
    module->set_inputOverride(derived);
    EXPECT_EQ(module->get_input(), derived);

    ::GameObject* second = NewObject("Second");
    // Here the subclass was added before the exact BaseInput, and the module still picks the exact
    // one.
    AddTableInput(*second);
    UI::BaseInput* exact = AddScript<UI::BaseInput>(*second, UI::kUIImage, "QuarnEngine.EventSystems", "BaseInput");
    EXPECT_EQ(AddModule(*second)->get_input(), exact);
}
} // namespace
} // namespace UITests

