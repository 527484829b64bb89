// The event records and the base behaviour's two queries.
#include <gtest/gtest.h>
#include "managed/ui/events/UIEventTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Event records built and read directly, with no event system behind them, and a behaviour asked
// for its state while its object is inactive, active and destroyed.
class EventDataTest : public UITest
{
};

TEST_F(EventDataTest, PointerPressKeepsTheReleasedObjectAsLastPress)
{
    // KavexObjectNew only allocates the record, so the constructor is called by hand; the defaults
    // checked below are read after it.
    auto* data = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    data->ctor(nullptr);
    EXPECT_EQ(data->get_pointerId(), -1);
    EXPECT_TRUE(data->useDragThreshold);
    EXPECT_EQ(data->button, UI::kInputButtonLeft);
    ASSERT_NE(data->hovered, nullptr);
    EXPECT_EQ(data->hovered->m_Size, 0);

    QuarnEngine::GameObject* a = Managed(NewObject("A"));
    QuarnEngine::GameObject* b = Managed(NewObject("B"));
    data->set_pointerPress(a);
    data->set_pointerPress(b);
    // Setting b a second time is the point of the sequence a, b, b: a setter that moved the old
    // value over on each call would leave b, not a, in lastPress.
    data->set_pointerPress(b);
    EXPECT_EQ(data->lastPress, a) << "the same value keeps lastPress";
    data->set_pointerPress(nullptr);
    EXPECT_EQ(data->lastPress, b);
    EXPECT_EQ(data->get_pointerPress(), nullptr);
}

TEST_F(EventDataTest, ClearingAResultKeepsItsDisplayAndPointsTheNormalUp)
{
    UI::RaycastResult result{};
    EXPECT_FALSE(result.get_isValid());
    // The fields get non-zero values first, so that a Clear that does nothing would show.
    result.distance = 4.0f;
    result.sortingOrder = 3;
    result.displayIndex = 2;
    result.Clear();
    EXPECT_EQ(result.distance, 0.0f);
    EXPECT_EQ(result.sortingOrder, 0);
    EXPECT_EQ(result.displayIndex, 2);
    EXPECT_EQ(result.worldNormal.x, 0.0f);
    EXPECT_EQ(result.worldNormal.y, 1.0f);
    EXPECT_EQ(result.worldNormal.z, 0.0f);
}

TEST_F(EventDataTest, ABehaviourOnAnInactiveObjectIsNotActiveAndADestroyedOneReportsIt)
{
    ::GameObject* inactive = NewObject("Inactive", nullptr, false);
    auto* raycaster = AddScript<FixedHitRaycaster>(*inactive, kUITestsImage, "UITests", "FixedHitRaycaster");
    EXPECT_FALSE(raycaster->IsActive());
    EXPECT_FALSE(raycaster->IsDestroyed());
    inactive->SetSelfActive(true);
    EXPECT_TRUE(raycaster->IsActive());
    // The managed raycaster outlives its native object, so both queries below must answer without
    // one.
    DestroyObjectUnchecked(inactive, 0);
    EXPECT_TRUE(raycaster->IsDestroyed());
    EXPECT_FALSE(raycaster->IsActive());
}
} // namespace UITests
