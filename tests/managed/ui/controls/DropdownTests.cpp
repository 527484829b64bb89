// The dropdown: its value and caption, the list it shows (items, sorting,
// fade, flip), the blocker, choosing an item, the item's own events, and a
// template that cannot serve.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/ControlObjects.h"
#include "tests/managed/ui/controls/DefaultControlsTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using Factory = UI::DefaultControlFactory;

// Adds what an open list needs: a playing world, a delayed call manager to step the coroutines,
// and a canvas of known size. Tests move the fades along themselves through Frames.
class DropdownTest : public DefaultControlsTest
{
protected:
    void SetUp() override
    {
        DefaultControlsTest::SetUp();
        SetIsWorldPlaying(true);
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        NativeRectOf(ObjectOf(m_Canvas)).SetSizeDelta(Vector2f(800.0f, 600.0f));
    }
    void TearDown() override
    {
        // Pending coroutines are dropped while the objects built by the test still exist.
        m_Delayed->ClearAll();
        // Deactivated first, the renderers leave their canvases before the objects go.
        ObjectOf(m_Canvas).Deactivate(0);
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        SetIsWorldPlaying(false);
        DefaultControlsTest::TearDown();
    }
    // A factory dropdown at the position on the canvas with three options, value 1; its events log "dropdown N".
    UI::Dropdown* NewDropdown(Vector2f position = Vector2f(0.0f, 100.0f))
    {
        ::GameObject& root = Placed(Factory::CreateDropdown(UI::DefaultControlResources{}), m_Canvas);
        NativeRectOf(root).SetAnchoredPosition(position);
        auto* dropdown = QuarnEngine::GetComponent<UI::Dropdown>(Managed(&root));
        // The value is set silently and before the listener is added, so the setup puts no
        // "dropdown 1" into the log.
        dropdown->SetValueWithoutNotify(1);
        LogValues<int32_t>(dropdown->get_onValueChanged(), "dropdown", "OnInt");
        return dropdown;
    }
    // Frames of the clock with the coroutines stepped after each.
    void Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The clock moves first, so the coroutines stepped next see the new time.
            Frame();
            RunDelayedCallPass(kDelayedFramePass);
        }
    }
    static UI::DropdownListItem* Item(UI::Dropdown* dropdown, int32_t i)
    {
        return static_cast<UI::DropdownListItem*>(dropdown->m_Items->get_Item(i));
    }
    static float ListAlpha(UI::Dropdown* dropdown)
    {
        return QuarnEngine::GetComponent<QuarnEngine::CanvasGroup>(dropdown->m_ListInstance)->get_alpha();
    }

    DelayedCallManager* m_Delayed = nullptr;
};

TEST_F(DropdownTest, TheValueIsClampedNotifiesOnChangeOnlyAndTheCaptionFollows)
{
    // Every case starts from value 1 with three options. Setting 7 is clamped to the last index,
    // 2, and logs once; setting 1 changes nothing and stays silent; clearing takes the value from
    // 1 to 0 without a notification and empties the caption.
    const struct
    {
        const char* what;
        std::function<void(UI::Dropdown*)> act;
        int32_t value;
        const char* caption;
        std::vector<std::string> log;
    } cases[] = {
        {"7 with three options", [](UI::Dropdown* d) { d->set_value(7); }, 2, UI::kControlSampleOptions[2], {"dropdown 2"}},
        {"the current value", [](UI::Dropdown* d) { d->set_value(1); }, 1, UI::kControlSampleOptions[1], {}},
        {"without notifying", [](UI::Dropdown* d) { d->SetValueWithoutNotify(0); }, 0, UI::kControlSampleOptions[0], {}},
        {"clearing the options", [](UI::Dropdown* d) { d->ClearOptions(); }, 0, "", {}},
        {"no options", [](UI::Dropdown* d) { d->ClearOptions(); d->set_value(2); }, 0, "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::Dropdown* dropdown = NewDropdown();
        UIEventLog().clear();
        c.act(dropdown);
        EXPECT_EQ(dropdown->get_value(), c.value);
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(dropdown->get_captionText()->get_text()), c.caption);
        EXPECT_EQ(UIEventLog(), c.log);
    }
}

TEST_F(DropdownTest, ShowBuildsOneTogglePerOptionAboveABlockerAndFadesItIn)
{
    UI::Dropdown* dropdown = NewDropdown();
    dropdown->Show();
    ASSERT_NE(dropdown->m_ListInstance, nullptr);
    ASSERT_EQ(dropdown->m_Items->get_Count(), 3);
    // NewDropdown chose value 1, so the middle toggle alone is on.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Item(dropdown, i)->get_toggle()->get_isOn(), i == 1) << i;
    EXPECT_FALSE(ObjectOf(dropdown->get_template()).IsActive());
    auto* listCanvas = QuarnEngine::GetComponent<QuarnEngine::Canvas>(dropdown->m_ListInstance);
    auto* blockerCanvas = QuarnEngine::GetComponent<QuarnEngine::Canvas>(dropdown->m_Blocker);
    EXPECT_EQ(listCanvas->get_sortingOrder(), 30000);
    // One below the list, so the blocker covers what lies beneath but not the list itself. The
    // orders compare this way only within one sorting layer, hence the next check.
    EXPECT_EQ(blockerCanvas->get_sortingOrder(), 29999);
    EXPECT_EQ(blockerCanvas->get_sortingLayerID(), listCanvas->get_sortingLayerID());
    // Show returns with the fade still under way; the alpha reaches 1 only as frames pass.
    EXPECT_LT(ListAlpha(dropdown), 1.0f);
    Frames(6); // 0.2 s of unscaled time, past the 0.15 s fade
    EXPECT_FLOAT_EQ(ListAlpha(dropdown), 1.0f);
    // The first option sits at the top.
    EXPECT_GT(NativeRectOf(ObjectOf(Item(dropdown, 0))).GetPosition().y, NativeRectOf(ObjectOf(Item(dropdown, 2))).GetPosition().y);
}

TEST_F(DropdownTest, AListThatWouldLeaveTheRootCanvasFlipsUpwards)
{
    for (const bool nearBottom : {false, true})
    {
        SCOPED_TRACE(nearBottom);
        // The dropdown is anchored at the canvas centre, 300 above the lower edge of the 600 high
        // canvas. At -270 only 30 units remain below its position, too few for the list, while at
        // 100 there are 400.
        UI::Dropdown* dropdown = NewDropdown(Vector2f(0.0f, nearBottom ? -270.0f : 100.0f));
        dropdown->Show();
        const Vector2f pivot = NativeRectOf(ObjectOf(QuarnEngine::UI::TransformOfGameObject(dropdown->m_ListInstance))).GetPivot();
        // A pivot of 0 in y puts the list's lower edge at the pivot, so it extends upwards; 1
        // makes it hang down. The flip leaves x alone.
        EXPECT_EQ(pivot.y, nearBottom ? 0.0f : 1.0f);
        EXPECT_EQ(pivot.x, 0.5f);
        // Removes the list without waiting for the fade, so the next round starts with nothing
        // open.
        dropdown->DestroyListNow();
    }
}

TEST_F(DropdownTest, TheBlockerClosesWithoutAChangeAndShowDoesNothingWhileTheListFadesOut)
{
    UI::Dropdown* dropdown = NewDropdown();
    dropdown->Show();
    Frames(6);
    UIEventLog().clear();
    auto* blocker = QuarnEngine::GetComponent<UI::Button>(dropdown->m_Blocker);
    blocker->OnPointerClick(Pointer(QuarnEngine::Vector2(5.0f, 5.0f)));
    EXPECT_EQ(dropdown->m_Blocker, nullptr);
    // Kept to prove that the second Show does not replace the closing list.
    QuarnEngine::GameObject* closing = dropdown->m_ListInstance;
    ASSERT_NE(closing, nullptr) << "the list stays while it fades out";
    dropdown->Show();
    EXPECT_EQ(dropdown->m_ListInstance, closing);
    EXPECT_EQ(dropdown->m_Blocker, nullptr);
    // Eight frames are about 0.27 s, as six are 0.2 s, enough for the fade out to end and
    // m_ListInstance to be cleared.
    Frames(8);
    EXPECT_EQ(dropdown->m_ListInstance, nullptr);
    EXPECT_EQ(dropdown->get_value(), 1);
    EXPECT_TRUE(UIEventLog().empty());
}

TEST_F(DropdownTest, ChoosingAnItemSetsTheValueOnceAndTheSelectedOneClosesSilently)
{
    // The dropdown starts at 1, so choosing 2 is a change and logs once, while choosing 1 clicks
    // the toggle that is already on: the list closes, the value stays and nothing is logged.
    const struct
    {
        int32_t chosen;
        std::vector<std::string> log;
    } cases[] = {{2, {"dropdown 2"}}, {1, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        UI::Dropdown* dropdown = NewDropdown();
        dropdown->Show();
        UIEventLog().clear();
        UI::Toggle* toggle = Item(dropdown, c.chosen)->get_toggle();
        toggle->OnPointerClick(Pointer(PointIn(ObjectOf(toggle), 0.5f, 0.5f)));
        EXPECT_EQ(dropdown->get_value(), c.chosen);
        EXPECT_EQ(UIEventLog(), c.log);
        // The blocker goes at once while the list may still be fading, so its absence is the sign
        // of closing.
        EXPECT_EQ(dropdown->m_Blocker, nullptr) << "the list closes";
        dropdown->DestroyListNow();
    }
}

// Hovering is enough to select an item, with no click, and cancelling removes the blocker just as
// a choice does.
TEST_F(DropdownTest, AnItemSelectsItselfOnPointerEnterAndClosesTheListOnCancel)
{
    UI::Dropdown* dropdown = NewDropdown();
    dropdown->Show();
    UI::DropdownListItem* item = Item(dropdown, 0);
    item->OnPointerEnter(Pointer(QuarnEngine::Vector2(0.0f, 0.0f)));
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), UI::GameObjectOfComponent(item));
    item->OnCancel(m_System->get_baseEventDataCache());
    EXPECT_EQ(dropdown->m_Blocker, nullptr);
}

TEST_F(DropdownTest, ATemplateWithoutAnItemToggleLogsAnErrorAndKeepsTheDropdownClosedUntilItServes)
{
    UI::Dropdown* dropdown = NewDropdown();
    ::GameObject& templateObject = ObjectOf(dropdown->get_template());
    ::GameObject* item = &templateObject.GetTransformPtr()->GetChild(0)->GetChild(0)->GetChild(0)->GetGameObject();
    // With its only item inactive the template offers no toggle to the search, which is what makes
    // Show refuse.
    UI::ControlObjects::SetActive(Managed(item), false);
    {
        // The capture covers just the failing Show, so the one error counted comes from that call.
        ScopedLogCapture log;
        dropdown->Show();
        EXPECT_EQ(log.CountContaining("no item toggle"), 1u);
    }
    EXPECT_EQ(dropdown->m_ListInstance, nullptr);
    EXPECT_FALSE(templateObject.IsActive());
    UI::ControlObjects::SetActive(Managed(item), true);
    // The refusal is not final: the template is examined again, and the same dropdown now opens.
    dropdown->Show();
    EXPECT_NE(dropdown->m_ListInstance, nullptr);
}
} // namespace UITests
