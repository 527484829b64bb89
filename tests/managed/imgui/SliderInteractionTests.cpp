// Sliders and scrollbars from script code, event by event: thumb presses
// and drags, track presses that jump or page, reversed ranges, the thumb's
// hit band, the held page repeat on a fake clock, and what an empty range
// or a missing style does.
#include <tuple>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "managed/imgui/SliderInteraction.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

// Passed to the slider explicitly, so a test can compare the hot control with a known id instead
// of one handed out by layout.
constexpr int32_t kSliderID = 4242;

class SliderInteractionScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        m_Track = NamedStyle("track");
        m_Thumb = NamedStyle("thumb");
        // The hot control is global to the GUI, and a press left over from another test would make
        // this slider act as if another control held the mouse.
        QE::GUIUtility::set_hotControl(0);
    }
    // Writes to the native style behind the managed one; the unqualified GUIStyle is the native
    // type and the QE one its managed wrapper.
    void SetThumbWidth(float width) { static_cast<::GUIStyle*>(m_Thumb->m_Ptr)->m_FixedWidth = width; }
    // One event at the mouse's x, on a bar 20 high of that width.
    float Slide(int32_t type, float mouseX, float value, float size, float start, float end, float width)
    {
        // Opens a new pass per event, so what links a press to its drag and release is the hot
        // control, the slider's kept state and the value the caller feeds back in. The pass stays
        // open, so the event can be inspected afterwards.
        BeginPass(type, QE::Vector2(mouseX, 10));
        return QE::GUI::Slider(QE::Rect(0, 0, width, 20), value, size, start, end, m_Track, m_Thumb, true, kSliderID);
    }

    QE::GUIStyle* m_Track = nullptr;
    QE::GUIStyle* m_Thumb = nullptr;
};

TEST_F(SliderInteractionScriptTest, PressesOnTheThumbKeepTheValueAndOnTheTrackJumpOrPageTowardsThePress)
{
    const struct
    {
        const char* what;
        // With a 10-pixel thumb on a 210-pixel bar over 0 to 100 this is 200 / 100 = 2 pixels per
        // value; at 110 pixels it is 1.
        float thumbWidth, width; // pixels per value: (width - thumb) / range
        // A size of 0 is a plain slider, whose track press jumps; a size of 10 is a scrollbar,
        // whose track press pages. Paging stops at the end minus the size: 85 + 9 would be 94, but
        // the result is 90.
        float size, start, end, value;
        // A jump centres the thumb on the mouse: (40 - 5) / 2 = 17.5. The 4-pixel thumb at value
        // 50 covers 50 to 54 and its hit band 46 to 58, so 47 keeps the value, while 45 jumps to
        // 45 - 2 = 43.
        float press, pressed;
        // A drag adds the mouse's travel to the pressed value: from 105 to 125 is 20 pixels, or 10
        // values, so 50 becomes 60.
        float drag, dragged; // drag < 0: no drag
    } cases[] = {
        {"the thumb: kept, then a drag of 20 pixels at 2 per value", 10, 210, 0, 0, 100, 50, 105, 50, 125, 60},
        {"a plain slider's track: under the mouse, and the drag goes on", 10, 210, 0, 0, 100, 50, 40, 17.5f, 60, 27.5f},
        {"a scrollbar pages by 9 beyond the thumb", 10, 110, 10, 0, 100, 0, 80, 9, -1, 0},
        {"and before it", 10, 110, 10, 0, 100, 85, 50, 76, -1, 0},
        {"never past 100 - 10", 10, 110, 10, 0, 100, 85, 108, 90, -1, 0},
        {"a reversed one drops by 9 beyond the thumb", 10, 110, 10, 100, 0, 50, 80, 41, -1, 0},
        {"a 4-pixel thumb is hit within 12 pixels", 4, 104, 0, 0, 100, 50, 47, 50, -1, 0},
        {"and not beyond", 4, 104, 0, 0, 100, 50, 45, 43, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QE::GUIUtility::set_hotControl(0);
        SetThumbWidth(c.thumbWidth);
        const float pressed = Slide(QE::kEventMouseDown, c.press, c.value, c.size, c.start, c.end, c.width);
        EXPECT_EQ(pressed, c.pressed);
        // Any press on the bar takes the hot control and uses up the event, even one on the thumb
        // that leaves the value alone.
        EXPECT_EQ(QE::GUIUtility::get_hotControl(), kSliderID);
        EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
        if (c.drag >= 0)
        {
            EXPECT_EQ(Slide(QE::kEventMouseDrag, c.drag, pressed, c.size, c.start, c.end, c.width), c.dragged);
        }
        Slide(QE::kEventMouseUp, c.press, pressed, c.size, c.start, c.end, c.width);
        EXPECT_EQ(QE::GUIUtility::get_hotControl(), 0);
    }
}

TEST_F(SliderInteractionScriptTest, AHeldTrackPressPagesEvery30MillisecondsAfter250UntilTheMouseCrossesOrReachesTheThumb)
{
    SetThumbWidth(10);
    SetFakeGUIClock(0);
    // At value 0 the thumb covers 0 to 20, so a press at 100 lies beyond it and pages at once.
    float value = Slide(QE::kEventMouseDown, 100, 0, 10, 0, 100, 110);
    EXPECT_EQ(value, 9.0f) << "the first page at the press";
    const struct
    {
        uint64_t milliseconds;
        float mouse;
        // The repeats happen on repaints: nothing at 249 ms, a page at 250, and the next at 280
        // but not at 270. At 400 the thumb covers 27 to 47 and the mouse at 10 is before it. The
        // long gap up to 500 still gives a single page.
        float value;
    } repaints[] = {{100, 100, 9}, {249, 100, 9}, {250, 100, 18}, {270, 100, 18}, {280, 100, 27},
                    {400, 10, 27}, // the other side of the thumb: no page
                    {500, 100, 36}};
    for (const auto& r : repaints)
    {
        SetFakeGUIClock(r.milliseconds);
        value = Slide(QE::kEventRepaint, r.mouse, value, 10, 0, 100, 110);
        EXPECT_EQ(value, r.value) << r.milliseconds << " ms";
    }
    // The crossing at 400 ms paused the paging without letting go of the press.
    ASSERT_EQ(QE::GUIUtility::get_hotControl(), kSliderID);
    SetFakeGUIClock(600);
    // At value 36 the thumb covers 36 to 56, so the mouse at 41 is on it: no page, though the wait
    // is long over.
    EXPECT_EQ(Slide(QE::kEventRepaint, value + 5, value, 10, 0, 100, 110), value);
    EXPECT_EQ(QE::GUIUtility::get_hotControl(), 0) << "reaching the thumb releases the press";
}

TEST_F(SliderInteractionScriptTest, AnEmptyRangeIgnoresPressesAndDrawsNoThumbAndAMissingStyleKeepsTheValue)
{
    SetThumbWidth(10);
    EXPECT_EQ(Slide(QE::kEventMouseDown, 50, 50, 0, 50, 50, 110), 50.0f);
    EXPECT_EQ(QE::GUIUtility::get_hotControl(), 0);
    // The press isn't used up either, so another control could still take it.
    EXPECT_EQ(NativeEvent().type, QE::kEventMouseDown);
    for (const auto& [start, end, thumbs] : {std::tuple{50.0f, 50.0f, 0}, {0.0f, 100.0f, 1}})
    {
        ClearDrawnStyles();
        Slide(QE::kEventRepaint, 50, 50, 0, start, end, 110);
        int32_t tracks = 0, drawnThumbs = 0;
        for (const DrawnStyle& drawn : DrawnStyles())
        {
            tracks += drawn.name == "track";
            drawnThumbs += drawn.name == "thumb";
        }
        EXPECT_EQ(tracks, 1) << start << " " << end;
        EXPECT_EQ(drawnThumbs, thumbs) << start << " " << end;
    }

    // The press at 40 is on the track before the thumb at 50 to 60; with both styles present it
    // would jump to 35, so an unchanged 50 shows that the call did nothing.
    BeginPass(QE::kEventMouseDown, QE::Vector2(40, 10));
    EXPECT_EQ(QE::GUI::Slider(QE::Rect(0, 0, 110, 20), 50, 0, 0, 100, nullptr, m_Thumb, true, kSliderID), 50.0f);
    EXPECT_EQ(QE::GUI::Slider(QE::Rect(0, 0, 110, 20), 50, 0, 0, 100, m_Track, nullptr, true, kSliderID), 50.0f);
    EXPECT_EQ(QE::GUIUtility::get_hotControl(), 0);
}

TEST_F(SliderInteractionScriptTest, AReversedHorizontalThumbCoversTheWholeHeightAndANormalOneTheTracksInside)
{
    SetThumbWidth(10);
    static_cast<::GUIStyle*>(m_Track->m_Ptr)->m_Padding = ::RectOffset{0, 0, 2, 2};
    BeginPass(QE::kEventRepaint);
    // The track starts at y 10 and is 20 high with 2 of padding above and below: the normal thumb
    // gets y 12 and height 16, the reversed one the full 10 and 20.
    for (const auto& [start, end, y, height] : {std::tuple{0.0f, 100.0f, 12.0f, 16.0f}, {100.0f, 0.0f, 10.0f, 20.0f}})
    {
        const QE::SliderInteraction slider{QE::Rect(0, 10, 110, 20), 50, 10, start, end, m_Track, m_Thumb, true, kSliderID};
        const QE::Rect thumb = slider.ThumbRect();
        EXPECT_EQ(thumb.m_Y, y) << start;
        EXPECT_EQ(thumb.m_Height, height) << start;
        EXPECT_EQ(thumb.m_Width, 20.0f) << "10 values at 1 pixel each, and the thumb's own 10";
    }
}
} // namespace
} // namespace IMGUIScriptTests
