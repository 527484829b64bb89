// The slider: its value within its range (whole numbers halves to even)
// and when it notifies, the fill and handle it drives, presses and drags on
// the handle and the track in both directions, and keys along and across
// its axis.
#include <gtest/gtest.h>
#include <limits>
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;

// The fixture builds a slider with a fill and a handle, and the tests drive it by setters, by
// pointer points taken from its rectangles, or by move events. Results are read from the value,
// from the anchors that the slider drives and from the log of its listener. Tests of plain range
// arithmetic use a bare slider without these parts.
class SliderTest : public ControlTest
{
protected:
    struct SliderParts
    {
        UI::Slider* slider = nullptr;
        ::GameObject* object = nullptr;
        ::GameObject* fill = nullptr;
        ::GameObject* handleArea = nullptr;
        ::GameObject* handle = nullptr;
    };

    // A 200 × 20 slider at the position: its fill fills the fill area, and
    // its 20-wide handle slides in an area inset 10 on each side. Values of
    // a log "value V".
    SliderParts NewSlider(UI::SliderDirection direction = UI::SliderDirection::kLeftToRight, bool filledImage = false,
                          Vector2f position = Vector2f(0.0f, 0.0f))
    {
        SliderParts parts;
        parts.object = NewPlacedRect("Slider", nullptr, Vector2f(200.0f, 20.0f), position);
        ::GameObject* fillArea = NewStretchedRect("Fill Area", parts.object);
        parts.fill = NewStretchedRect("Fill", fillArea);
        // The inset leaves a slide of 200 - 2 * 10 = 180, and the 20-wide handle is centred on its
        // point of it, so at both ends its edge meets the slider's edge. Pointer distances
        // therefore turn into values by dividing by 180, not 200.
        parts.handleArea = NewStretchedRect("Handle Slide Area", parts.object, Vector2f(10.0f, 0.0f));
        parts.handle = NewPlacedRect("Handle", parts.handleArea, Vector2f(20.0f, 0.0f));
        if (filledImage)
        {
            // The renderer is added before the image, which draws through it. The filled type is
            // what makes the slider set the image's amount instead of moving the fill's anchors.
            AddEngineComponent<QuarnEngine::CanvasRenderer>(*parts.fill);
            auto* image = AddControl<UI::Image>(*parts.fill, "Image");
            image->m_Type = UI::kImageTypeFilled;
        }
        // The parts are activated before the slider's own object, which comes last, once its
        // direction and both rectangles are set. Enabling then finds everything it has to place.
        for (::GameObject* child : {fillArea, parts.fill, parts.handleArea, parts.handle})
            child->Activate();
        parts.slider = AddControl<UI::Slider>(*parts.object, "Slider");
        parts.slider->m_Direction = int32_t(direction);
        KavexGCWriteBarrier(&parts.slider->m_FillRect, RectOf(*parts.fill));
        KavexGCWriteBarrier(&parts.slider->m_HandleRect, RectOf(*parts.handle));
        parts.object->Activate();
        // The listener is added after activation and the log cleared, so that the set-up leaves no
        // entries for a test to see.
        LogValues<float>(parts.slider->get_onValueChanged(), "value", "OnFloat");
        UIEventLog().clear();
        return parts;
    }
    static Vector2f AnchorMin(::GameObject& object) { return NativeRectOf(object).GetAnchorMin(); }
    static Vector2f AnchorMax(::GameObject& object) { return NativeRectOf(object).GetAnchorMax(); }
};

TEST_F(SliderTest, ValueAndNormalizedValueClampToTheRange)
{
    struct Case
    {
        float min, max;
        bool setNormalized;
        float set;
        float value, normalized;
    };
    // The normalized value is (value - min) / (max - min), so 5 within -10 to 10 gives 15 / 20 =
    // 0.75. Going the other way, 0.25 within 0 to 10 gives 2.5. In the last row 3.0000001f is
    // nearer to 3 than to the next float, so that row has equal ends too.
    const Case cases[] = {
        {0.0f, 1.0f, false, 0.5f, 0.5f, 0.5f},
        {0.0f, 1.0f, false, 2.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, false, -1.0f, 0.0f, 0.0f},
        {-10.0f, 10.0f, false, 5.0f, 5.0f, 0.75f},
        {0.0f, 10.0f, true, 0.25f, 2.5f, 0.25f},
        {0.0f, 10.0f, true, 1.5f, 10.0f, 1.0f},
        {0.0f, 10.0f, true, -0.5f, 0.0f, 0.0f},
        // Equal ends: the value is pinned and the normalized value is 0.
        {3.0f, 3.0f, false, 7.0f, 3.0f, 0.0f},
        {3.0f, 3.0f, true, 0.7f, 3.0f, 0.0f},
        {3.0f, 3.0000001f, false, 3.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] " << (c.setNormalized ? "normalized " : "value ") << c.set);
        UI::Slider* slider = NewUI<UI::Slider>();
        // The maximum goes first because a new slider runs from 0 to 1. Setting a minimum of 3
        // first would put it above the maximum for a moment.
        slider->set_maxValue(c.max);
        slider->set_minValue(c.min);
        if (c.setNormalized)
            slider->set_normalizedValue(c.set);
        else
            slider->set_value(c.set);
        EXPECT_FLOAT_EQ(slider->get_value(), c.value);
        EXPECT_FLOAT_EQ(slider->get_normalizedValue(), c.normalized);
    }
}

TEST_F(SliderTest, NarrowingTheRangeMovesTheValueIntoIt)
{
    UI::Slider* slider = NewUI<UI::Slider>();
    slider->set_value(0.8f);
    // The stored 0.8 is clamped as soon as the maximum drops, without waiting for the next value
    // to be set.
    slider->set_maxValue(0.5f);
    EXPECT_EQ(slider->get_value(), 0.5f);
    slider->set_minValue(-1.0f);
    EXPECT_EQ(slider->get_value(), 0.5f) << "widening keeps it";
    // The range is now inverted, 0.6 to 0.5. Clamping tests the minimum first, so 0.5 goes up to
    // 0.6 and is not brought down again.
    slider->set_minValue(0.6f);
    EXPECT_EQ(slider->get_value(), 0.6f) << "the minimum wins over a lower maximum";
    // The game lowers the power slider by 0.01 a step: it stops at the end.
    slider->set_minValue(0.0f);
    slider->set_maxValue(1.0f);
    // The steps go from 0.015 to 0.005, then to -0.005, which is clamped to 0, and the third is
    // clamped again. The clamp yields exactly 0, so the check needs no tolerance.
    slider->set_normalizedValue(0.015f);
    for (int i = 0; i < 3; ++i)
        slider->set_normalizedValue(slider->get_normalizedValue() - 0.01f);
    EXPECT_EQ(slider->get_normalizedValue(), 0.0f);
}

TEST_F(SliderTest, ChangedValuesNotifyOnceWholeNumbersRoundHalvesToEvenAndTheSilentSetterNeverNotifies)
{
    UI::Slider* slider = NewSlider().slider;
    // The value is still 0 here, and neither change moves it, so the first step starts with an
    // empty log.
    slider->set_maxValue(10.0f);
    slider->set_wholeNumbers(true);
    struct Step
    {
        const char* what;
        void (*act)(UI::Slider*);
        float value;
        std::vector<std::string> log;
    };
    // The steps share one slider and run in order, each starting from the value the last one left.
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The maximum of 5 pulls the
    // silent 7 down and notifies, and a step of 1 then gives 4.
    const Step steps[] = {
        {"2.5", [](UI::Slider* s) { s->set_value(2.5f); }, 2.0f, {"value 2"}},
        {"3.5", [](UI::Slider* s) { s->set_value(3.5f); }, 4.0f, {"value 4"}},
        {"the current value", [](UI::Slider* s) { s->set_value(4.0f); }, 4.0f, {}},
        {"silently", [](UI::Slider* s) { s->SetValueWithoutNotify(7.0f); }, 7.0f, {}},
        {"a maximum below the value", [](UI::Slider* s) { s->set_maxValue(5.0f); }, 5.0f, {"value 5"}},
        {"a step of 1 with whole numbers", [](UI::Slider* s) { s->set_value(s->get_value() - s->get_stepSize()); }, 4.0f, {"value 4"}},
        {"fractions again", [](UI::Slider* s) { s->set_wholeNumbers(false); s->set_value(2.25f); }, 2.25f, {"value 2.25"}},
    };
    for (const Step& step : steps)
    {
        step.act(slider);
        EXPECT_FLOAT_EQ(slider->get_value(), step.value) << step.what;
        // Taking the log also empties it, so each row is compared with its own entries alone.
        EXPECT_EQ(TakeUIEventLog(), step.log) << step.what;
    }
}

TEST_F(SliderTest, EqualEndsGiveANormalizedValueOfZeroAndADragSetsTheMinimum)
{
    SliderParts parts = NewSlider();
    // The fields are written directly, past the setters and their clamping, to leave a stored 5
    // outside a range of 3 to 3.
    parts.slider->m_MinValue = parts.slider->m_MaxValue = 3.0f;
    parts.slider->m_Value = 5.0f;
    // Enabling is what applies the range to a value stored this way, so the slider is turned off
    // and on again.
    SetEnabled(parts.slider, false);
    SetEnabled(parts.slider, true);
    EXPECT_EQ(parts.slider->get_value(), 3.0f) << "enabling clamps the stored value";
    EXPECT_TRUE(TakeUIEventLog().empty()) << "silently";
    // The range has no length to divide by, so the result is fixed at 0 instead of being computed.
    EXPECT_EQ(parts.slider->get_normalizedValue(), 0.0f);
    // Any point on the track maps to 3 plus a share of 0, which is the minimum.
    UI::PointerEventData* pointer = Pointer(PointIn(*parts.handleArea, 0.8f, 0.5f));
    parts.slider->OnPointerDown(pointer);
    parts.slider->OnDrag(pointer);
    EXPECT_EQ(parts.slider->get_value(), 3.0f);
}

TEST_F(SliderTest, APressOnTheTrackJumpsThereAndAGrabbedHandleStaysUnderThePointer)
{
    SliderParts parts = NewSlider();
    UI::Slider* slider = parts.slider;
    // At value 0 the handle covers 10 units around the area's low end. The press is 0.25 * 180 =
    // 45 units along, clear of the handle, so it counts as a press on the track.
    slider->OnPointerDown(Pointer(PointIn(*parts.handleArea, 0.25f, 0.5f)));
    EXPECT_FLOAT_EQ(slider->get_value(), 0.25f) << "the track";
    // Both anchors share the value's place along the axis, as the handle's width comes from its
    // own size. The fill differs: it stretches from the low end to the value.
    EXPECT_EQ(AnchorMin(*parts.handle), Vector2f(0.25f, 0.0f));
    EXPECT_EQ(AnchorMax(*parts.handle), Vector2f(0.25f, 1.0f));
    EXPECT_EQ(AnchorMax(*parts.fill), Vector2f(0.25f, 1.0f));

    // 5 to the right of the handle's centre: no jump, and a drag keeps that offset.
    const Vector2 centre = PointIn(*parts.handle, 0.5f, 0.5f);
    // An offset of 5 is within the handle's half width of 10, so this press grabs the handle and
    // remembers the offset.
    UI::PointerEventData* pointer = Pointer(centre + Vector2(5.0f, 0.0f));
    slider->OnPointerDown(pointer);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.25f);
    // The pointer moves 36 along the axis, which is 36 / 180 = 0.2, so 0.25 becomes 0.45. The 3
    // units across the axis have no effect.
    pointer->set_position(centre + Vector2(5.0f + 36.0f, 3.0f));
    slider->OnDrag(pointer);
    EXPECT_NEAR(slider->get_value(), 0.25f + 36.0f / 180.0f, 1e-5f);
    EXPECT_NEAR(PointIn(*parts.handle, 0.5f, 0.5f).x + 5.0f, pointer->get_position().x, 1e-3f);
    // The two entries are the press on the track and the drag. Grabbing the handle changed nothing
    // and so logged nothing.
    EXPECT_EQ(TakeUIEventLog().size(), 2u);

    // A secondary button or a slider that is not interactable does nothing.
    slider->OnPointerDown(Pointer(PointIn(*parts.handleArea, 0.9f, 0.5f), UI::kInputButtonRight));
    slider->set_interactable(false);
    slider->OnPointerDown(Pointer(PointIn(*parts.handleArea, 0.9f, 0.5f)));
    EXPECT_NEAR(slider->get_value(), 0.45f, 1e-5f);
}

TEST_F(SliderTest, ARightToLeftSliderFillsFromTheRightAndDraggingRightLowersIt)
{
    SliderParts parts = NewSlider(UI::SliderDirection::kRightToLeft);
    UI::Slider* slider = parts.slider;
    // A quarter from the left is three quarters from the right end, where this direction starts.
    // The fill therefore covers 0.25 to 1, and the handle sits at 1 - 0.75 = 0.25.
    UI::PointerEventData* pointer = Pointer(PointIn(*parts.handleArea, 0.25f, 0.5f));
    slider->OnPointerDown(pointer);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.75f);
    EXPECT_EQ(AnchorMin(*parts.fill), Vector2f(0.25f, 0.0f));
    EXPECT_EQ(AnchorMax(*parts.fill), Vector2f(1.0f, 1.0f));
    EXPECT_EQ(AnchorMin(*parts.handle).x, 0.25f);
    // The press was on the track, which leaves no offset to keep, so the drag puts the value right
    // at the pointer.
    pointer->set_position(PointIn(*parts.handleArea, 0.5f, 0.5f));
    slider->OnDrag(pointer);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.5f);
    // The point is a whole length beyond the right end. Its share is clamped to 1, which reversed
    // is a value of 0.
    pointer->set_position(PointIn(*parts.handleArea, 2.0f, 0.5f));
    slider->OnDrag(pointer);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.0f) << "past the end";
}

TEST_F(SliderTest, AFilledFillImageShowsTheValueAsItsAmountWhileTheHandleFollowsTheValue)
{
    // A vertical direction moves the handle's y anchors and leaves x stretched from 0 to 1.
    SliderParts parts = NewSlider(UI::SliderDirection::kBottomToTop, true);
    parts.slider->set_value(0.6f);
    auto* image = QuarnEngine::GetComponent<UI::Image>(static_cast<QuarnEngine::Component*>(RectOf(*parts.fill)));
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.6f);
    // The anchors stay at the full area, since the amount already cuts the image. Moving them as
    // well would shorten the fill twice.
    EXPECT_EQ(AnchorMin(*parts.fill), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(AnchorMax(*parts.fill), Vector2f(1.0f, 1.0f));
    EXPECT_EQ(AnchorMin(*parts.handle), Vector2f(0.0f, 0.6f));
    EXPECT_EQ(AnchorMax(*parts.handle), Vector2f(1.0f, 0.6f));

    // Anchors moved by anything else are driven back when the slider is enabled.
    NativeRectOf(*parts.handle).SetAnchorMin(Vector2f(0.1f, 0.1f));
    // Turning the slider off and on makes it place its parts again from the value it holds.
    SetEnabled(parts.slider, false);
    SetEnabled(parts.slider, true);
    EXPECT_EQ(AnchorMin(*parts.handle), Vector2f(0.0f, 0.6f));
    // The one entry comes from set_value at the start, so placing the parts again on enabling does
    // not notify.
    EXPECT_TRUE(TakeUIEventLog() == std::vector<std::string>{"value 0.6"});
}

TEST_F(SliderTest, KeysAlongAnAutomaticSlidersAxisStepTheValueAndKeysAcrossMoveTheSelection)
{
    SliderParts horizontal = NewSlider();
    SliderParts above = NewSlider(UI::SliderDirection::kLeftToRight, false, Vector2f(0.0f, 100.0f));
    UIEventLog().clear();
    // A key moves the value by a tenth of the range, here 0.1.
    horizontal.slider->OnMove(Move(UI::kMoveRight));
    horizontal.slider->OnMove(Move(UI::kMoveRight));
    horizontal.slider->OnMove(Move(UI::kMoveLeft));
    EXPECT_FLOAT_EQ(horizontal.slider->get_value(), 0.1f);
    EXPECT_EQ(TakeUIEventLog(), (std::vector<std::string>{"value 0.1", "value 0.2", "value 0.1"}));
    // Along its own axis an automatic slider reports no neighbour, which is what leaves the left
    // and right keys to the value.
    EXPECT_EQ(horizontal.slider->FindSelectableOnRight(), nullptr);
    // Up crosses the axis, so the search finds the slider 100 above and selects it, and the value
    // stays as it was.
    horizontal.slider->OnMove(Move(UI::kMoveUp));
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), Managed(above.object));
    EXPECT_FLOAT_EQ(horizontal.slider->get_value(), 0.1f);

    // A reversed vertical slider: up lowers it; an explicit neighbour up wins over the value.
    SliderParts vertical = NewSlider(UI::SliderDirection::kTopToBottom, false, Vector2f(300.0f, 0.0f));
    vertical.slider->set_value(0.5f);
    UIEventLog().clear();
    // Top to bottom puts the low end at the top, so moving up takes a step off: 0.5 becomes 0.4.
    vertical.slider->OnMove(Move(UI::kMoveUp));
    EXPECT_FLOAT_EQ(vertical.slider->get_value(), 0.4f);
    // The neighbour is in the up place, the first after the mode. The next up key goes to it and
    // leaves 0.4 alone, while down has none and adds a step, back to 0.5.
    vertical.slider->m_Navigation = UI::Navigation{UI::kNavigationExplicit, above.slider, nullptr, nullptr, nullptr};
    vertical.slider->OnMove(Move(UI::kMoveUp));
    EXPECT_FLOAT_EQ(vertical.slider->get_value(), 0.4f);
    vertical.slider->OnMove(Move(UI::kMoveDown));
    EXPECT_FLOAT_EQ(vertical.slider->get_value(), 0.5f) << "no neighbour down: the value";
}
} // namespace UITests
