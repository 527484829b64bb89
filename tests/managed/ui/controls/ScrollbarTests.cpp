// The scrollbar: quantised values and when they notify, the handle's place
// for each direction, drags without room, the click repeat that pages the
// handle each frame, and keys along and across its axis.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;

// The fixture builds a real scrollbar with its sliding area and handle, then calls the event
// handlers directly. Tests read the outcome from three places: the reported or stored value, the
// handle's anchors, and the log filled by the value listener. A test of the click repeat also
// needs StartDelayedCalls, since the paging after the first press runs from end-of-frame passes.
class ScrollbarTest : public ControlTest
{
protected:
    void TearDown() override
    {
        // The manager exists just for tests that called StartDelayedCalls. Its pending calls and
        // its slot are cleared before the base teardown, so that no repeat outlives the scrollbar
        // it would page and the next test finds no old manager.
        if (m_Delayed)
        {
            m_Delayed->ClearAll();
            SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        }
        ControlTest::TearDown();
    }

    struct ScrollbarParts
    {
        UI::Scrollbar* scrollbar = nullptr;
        ::GameObject* object = nullptr;
        ::GameObject* area = nullptr;
        ::GameObject* handle = nullptr;
    };

    // A 220 × 20 scrollbar whose sliding area is inset 10 at each end (200
    // long) and whose handle fills its share of it; its values log "value V".
    ScrollbarParts NewScrollbar(UI::ScrollbarDirection direction = UI::ScrollbarDirection::kLeftToRight,
                                Vector2f position = Vector2f(0.0f, 0.0f))
    {
        // The vertical directions swap the axes of both the size and the inset, so the sliding
        // length is 220 - 2 * 10 = 200 for all four directions.
        const bool vertical = direction == UI::ScrollbarDirection::kBottomToTop || direction == UI::ScrollbarDirection::kTopToBottom;
        ScrollbarParts parts;
        parts.object = NewPlacedRect("Scrollbar", nullptr, vertical ? Vector2f(20.0f, 220.0f) : Vector2f(220.0f, 20.0f), position);
        parts.area = NewStretchedRect("Sliding Area", parts.object, vertical ? Vector2f(0.0f, 10.0f) : Vector2f(10.0f, 0.0f));
        parts.handle = NewStretchedRect("Handle", parts.area);
        parts.area->Activate();
        parts.handle->Activate();
        parts.scrollbar = AddControl<UI::Scrollbar>(*parts.object, "Scrollbar");
        parts.scrollbar->m_Direction = int32_t(direction);
        // The handle is a managed reference written from native code, so it goes through the write
        // barrier instead of a plain assignment. It is set before the object is activated, so that
        // enabling finds the handle and the direction in place.
        KavexGCWriteBarrier(&parts.scrollbar->m_HandleRect, RectOf(*parts.handle));
        parts.object->Activate();
        // Listening starts after activation and the log is then emptied, so a test sees just the
        // changes it makes itself.
        LogValues<float>(parts.scrollbar->get_onValueChanged(), "value", "OnFloat");
        UIEventLog().clear();
        return parts;
    }
    // The pointer where a drag from the handle's centre places the handle's low end at the value.
    static Vector2 DragPointFor(const ScrollbarParts& parts, float value)
    {
        // The low end sits at value * (1 - size) and the centre half a size further on. With size
        // 0.2 and value 0.3 that is 0.24 + 0.1 = 0.34 of the area, or 68 of its 200 units.
        const float size = parts.scrollbar->get_size();
        return PointIn(*parts.area, value * (1.0f - size) + size * 0.5f, 0.5f);
    }
    // Must run before the press under test, because the repeat that the press starts needs the
    // manager to be registered.
    void StartDelayedCalls()
    {
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
    }

    DelayedCallManager* m_Delayed = nullptr;
};

TEST_F(ScrollbarTest, StepsQuantiseTheValueHalvesToEvenWhileTheStoredValueKeepsTheDragsAndEachChangeOfThemNotifies)
{
    ScrollbarParts parts = NewScrollbar();
    UI::Scrollbar* scrollbar = parts.scrollbar;
    // Five steps divide the range into four gaps, hence a step size of 1 / (5 - 1) = 0.25.
    scrollbar->set_numberOfSteps(5);
    EXPECT_FLOAT_EQ(scrollbar->get_stepSize(), 0.25f);
    // The grab is at the handle's exact centre, so the drag has no offset to keep and DragPointFor
    // gives the intended value.
    UI::PointerEventData* pointer = Pointer(PointIn(*parts.handle, 0.5f, 0.5f));
    scrollbar->OnBeginDrag(pointer);
    // Both values quantise to 0.25, as 0.3 * 4 = 1.2 and 0.31 * 4 = 1.24 round to 1. What changes
    // between the two drags is the stored value alone.
    for (float to : {0.3f, 0.31f})
    {
        pointer->set_position(DragPointFor(parts, to));
        scrollbar->OnDrag(pointer);
        EXPECT_FLOAT_EQ(scrollbar->get_value(), 0.25f);
        EXPECT_NEAR(scrollbar->m_Value, to, 1e-5f);
    }
    // The second entry shows that the stored values are compared: going from 0.3 to 0.31 notifies
    // although the reported value stays 0.25.
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"value 0.25", "value 0.25"}))
        << "the stored 0.3 differs from the quantised 0.25";
    // With size 0.2 the low end is 0.25 * 0.8 = 0.2. The stored 0.31 would have put it at 0.248.
    EXPECT_EQ(NativeRectOf(*parts.handle).GetAnchorMin().x, 0.25f * 0.8f) << "the handle shows the quantised value";

    const struct
    {
        // Times 4 these are 0.5, 1.5, 2.5 and 3.5, which round to 0, 2, 2 and 4. Rounding halves
        // up would give 0.25 and 0.75 for the first and third. All the numbers are exact in
        // binary, so the comparison can be exact too.
        float stored, value;
    } halves[] = {{0.125f, 0.0f}, {0.375f, 0.5f}, {0.625f, 0.5f}, {0.875f, 1.0f}};
    for (const auto& half : halves)
    {
        scrollbar->SetValueWithoutNotify(half.stored);
        EXPECT_EQ(scrollbar->get_value(), half.value) << half.stored;
    }
    EXPECT_TRUE(TakeUIEventLog().empty()) << "the silent setter moves the handle only";
    // The last stored value, 0.875, reads as 1, which puts the low end at 1 * (1 - 0.2).
    EXPECT_EQ(NativeRectOf(*parts.handle).GetAnchorMin().x, 0.8f);
}

TEST_F(ScrollbarTest, TheHandleSpansItsSizeFromTheValuesEndAndAFullSizeLeavesNoRoomToDrag)
{
    // Along the axis the handle runs from value * (1 - size) for one size, and a reversed
    // direction mirrors that span. Left to right, 0.5 * 0.8 = 0.4 up to 0.6; reversed at value 0,
    // 0.8 up to 1. The value 1.5 is placed as if it were 1. Across the axis the handle spans 0 to
    // 1.
    const struct
    {
        UI::ScrollbarDirection direction;
        float value, size;
        Vector2f anchorMin, anchorMax;
    } cases[] = {
        {UI::ScrollbarDirection::kLeftToRight, 0.5f, 0.2f, {0.4f, 0.0f}, {0.6f, 1.0f}},
        {UI::ScrollbarDirection::kRightToLeft, 0.0f, 0.2f, {0.8f, 0.0f}, {1.0f, 1.0f}},
        {UI::ScrollbarDirection::kBottomToTop, 1.5f, 0.5f, {0.0f, 0.5f}, {1.0f, 1.0f}},
        {UI::ScrollbarDirection::kTopToBottom, 0.0f, 0.2f, {0.0f, 0.8f}, {1.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int32_t(c.direction));
        ScrollbarParts parts = NewScrollbar(c.direction);
        parts.scrollbar->set_size(c.size);
        parts.scrollbar->set_value(c.value);
        EXPECT_EQ(NativeRectOf(*parts.handle).GetAnchorMin(), c.anchorMin);
        EXPECT_EQ(NativeRectOf(*parts.handle).GetAnchorMax(), c.anchorMax);
    }

    ScrollbarParts full = NewScrollbar();
    // The size is clamped to 1, so the handle fills the area and 1 - size leaves a travel of 0. A
    // drag has nothing to divide its distance by and must leave the value alone.
    full.scrollbar->set_size(3.0f);
    EXPECT_EQ(full.scrollbar->get_size(), 1.0f);
    UI::PointerEventData* pointer = Pointer(PointIn(*full.handle, 0.5f, 0.5f));
    full.scrollbar->OnBeginDrag(pointer);
    pointer->set_position(PointIn(*full.area, 0.9f, 0.5f));
    full.scrollbar->OnDrag(pointer);
    EXPECT_EQ(full.scrollbar->get_value(), 0.0f);
}

TEST_F(ScrollbarTest, HoldingThePointerOnTheTrackPagesTheHandleASizeEachFrameUntilReleasedEvenPastTheEnd)
{
    StartDelayedCalls();
    ScrollbarParts parts = NewScrollbar();
    // Beyond the sliding area's end: the handle, clamped at the end, never reaches it.
    UI::PointerEventData* pointer = Pointer(PointIn(*parts.object, 0.99f, 0.5f));
    // The press is at 0.99 * 220 = 217.8, while the sliding area ends at 210.
    parts.scrollbar->OnPointerDown(pointer);
    EXPECT_FLOAT_EQ(parts.scrollbar->get_value(), 0.2f) << "the first page comes with the press";
    // Each round lets one frame pass and then runs the end-of-frame calls, which resume the repeat
    // once. Six pages of 0.2 on top of the first give 1.4.
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        Frame();
        RunDelayedCallPass(kDelayedEndOfFrame);
    }
    EXPECT_FLOAT_EQ(parts.scrollbar->get_value(), 1.4f) << "not clamped";
    EXPECT_EQ(NativeRectOf(*parts.handle).GetAnchorMin().x, 0.8f) << "the handle is";
    parts.scrollbar->OnPointerUp(pointer);
    // Two frames are run after the release: one for a call that may still be queued, and one that
    // would page again if the repeat had gone on.
    Frame();
    RunDelayedCallPass(kDelayedEndOfFrame);
    Frame();
    RunDelayedCallPass(kDelayedEndOfFrame);
    EXPECT_FLOAT_EQ(parts.scrollbar->get_value(), 1.4f) << "the release ends it";
    EXPECT_EQ(parts.scrollbar->m_PointerDownRepeat, nullptr);

    // A press on the handle itself pages nothing; a drag that begins ends the repeat.
    parts.scrollbar->SetValueWithoutNotify(0.0f);
    // The silent reset has to come first, because the point is taken from where the handle lies
    // now.
    UI::PointerEventData* onHandle = Pointer(PointIn(*parts.handle, 0.5f, 0.5f));
    parts.scrollbar->OnPointerDown(onHandle);
    EXPECT_EQ(parts.scrollbar->get_value(), 0.0f);
    // This flag is what keeps the repeat going, so it is checked directly without running more
    // frames.
    parts.scrollbar->OnBeginDrag(onHandle);
    EXPECT_FALSE(parts.scrollbar->isPointerDownAndNotDragging);
}

TEST_F(ScrollbarTest, KeysAlongAnAutomaticScrollbarsAxisStepTheValueAndExplicitNeighboursWinAlongIt)
{
    ScrollbarParts parts = NewScrollbar();
    // It lies 100 above the first, which makes it the target that automatic navigation finds for
    // the up key.
    ScrollbarParts above = NewScrollbar(UI::ScrollbarDirection::kLeftToRight, Vector2f(0.0f, 100.0f));
    UIEventLog().clear();
    // With no steps set a key moves the value by 0.1.
    parts.scrollbar->OnMove(Move(UI::kMoveRight));
    parts.scrollbar->OnMove(Move(UI::kMoveLeft));
    parts.scrollbar->OnMove(Move(UI::kMoveLeft));
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"value 0.1", "value 0"})) << "clamped at 0, so no third change";
    parts.scrollbar->OnMove(Move(UI::kMoveUp));
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), Managed(above.object));

    // The members after the mode are up, down, left and right, so the neighbour is on the right.
    // The left key therefore lowers 0.5 to 0.4, and the right key goes to the neighbour instead of
    // raising it again.
    parts.scrollbar->m_Navigation = UI::Navigation{UI::kNavigationExplicit, nullptr, nullptr, nullptr, above.scrollbar};
    parts.scrollbar->SetValueWithoutNotify(0.5f);
    parts.scrollbar->OnMove(Move(UI::kMoveLeft));
    parts.scrollbar->OnMove(Move(UI::kMoveRight));
    EXPECT_FLOAT_EQ(parts.scrollbar->get_value(), 0.4f) << "left has no neighbour; right has one";
}
} // namespace UITests
