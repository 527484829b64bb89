// The scroll view on the clock's frames of 1/30 s: content smaller than the
// view, drags past an edge for each movement type, the spring back (longer
// while the wheel turns), inertia, the wheel on one axis, the normalized
// position, a zero-time frame in a drag, and the scrollbars it drives, hides
// and makes room for.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/Object.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Vector2;

class ScrollRectTest : public ControlTest
{
protected:
    // The views ask whether the game runs before they hide their scrollbars.
    void SetUp() override
    {
        ControlTest::SetUp();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        ControlTest::TearDown();
    }

    struct View
    {
        UI::ScrollRect* scroll = nullptr;
        ::GameObject* object = nullptr;
        ::GameObject* viewport = nullptr;
        ::GameObject* content = nullptr;
    };

    // A 200 × 100 view at the canvas's centre with a stretched viewport and
    // content of the size centred in it; its events log "position X Y".
    View NewView(Vector2f contentSize, int32_t movement = UI::kMovementElastic, Vector2f contentPivot = Vector2f(0.5f, 0.5f))
    {
        View view;
        view.object = NewPlacedRect("Scroll View", nullptr, Vector2f(200.0f, 100.0f));
        view.viewport = NewStretchedRect("Viewport", view.object);
        view.content = NewPlacedRect("Content", view.viewport, contentSize);
        NativeRectOf(*view.content).SetPivot(contentPivot);
        view.viewport->Activate();
        view.content->Activate();
        view.scroll = AddControl<UI::ScrollRect>(*view.object, "ScrollRect");
        KavexGCWriteBarrier(&view.scroll->m_Content, RectOf(*view.content));
        KavexGCWriteBarrier(&view.scroll->m_Viewport, RectOf(*view.viewport));
        view.scroll->m_MovementType = movement;
        view.object->Activate();
        LogValues<Vector2>(view.scroll->get_onValueChanged(), "position", "OnVector");
        UIEventLog().clear();
        return view;
    }
    // A scrollbar of the direction in the parent, 20 thick along the view's edge.
    UI::Scrollbar* NewBar(::GameObject* parent, UI::ScrollbarDirection direction)
    {
        const bool vertical = direction == UI::ScrollbarDirection::kBottomToTop;
        ::GameObject* object = vertical ? NewPlacedRect("Vertical", parent, Vector2f(20.0f, 0.0f), Vector2f(0.0f, 0.0f),
                                                        Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f))
                                        : NewPlacedRect("Horizontal", parent, Vector2f(0.0f, 20.0f), Vector2f(0.0f, 0.0f),
                                                        Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f));
        ::GameObject* handle = NewStretchedRect("Handle", object);
        handle->Activate();
        auto* bar = AddControl<UI::Scrollbar>(*object, "Scrollbar");
        bar->m_Direction = int32_t(direction);
        KavexGCWriteBarrier(&bar->m_HandleRect, RectOf(*handle));
        object->Activate();
        return bar;
    }
    static Vector2 ContentAt(const View& view)
    {
        const Vector2f at = NativeRectOf(*view.content).GetAnchoredPosition();
        return Vector2(at.x, at.y);
    }
    static void Frames(const View& view, int32_t count, double seconds = kFrameSeconds)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Frame(seconds);
            view.scroll->LateUpdate();
        }
    }
    // Presses at the view's centre and moves by the delta over the frames (each a late update).
    UI::PointerEventData* Drag(const View& view, Vector2 delta, int32_t frames)
    {
        const Vector2 start = PointIn(*view.object, 0.5f, 0.5f);
        UI::PointerEventData* pointer = Pointer(start);
        view.scroll->OnInitializePotentialDrag(pointer);
        view.scroll->OnBeginDrag(pointer);
        for (int32_t i = 1; i <= frames; ++i)
        {
            pointer->set_position(start + delta * (float(i) / float(frames)));
            view.scroll->OnDrag(pointer);
            Frames(view, 1);
        }
        return pointer;
    }
    // Frames until the content's x is within the distance of the target, at
    // most the limit (limit + 1 when it never gets there); with the wheel
    // turning (without moving anything) before each frame when asked.
    static int32_t FramesToWithin(const View& view, float target, float distance, int32_t limit, bool turningWheel = false)
    {
        for (int32_t frame = 1; frame <= limit; ++frame)
        {
            if (turningWheel)
            {
                auto* wheel = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
                wheel->scrollDelta = Vector2(0.0f, 1.0f);
                view.scroll->OnScroll(wheel);
            }
            Frames(view, 1);
            if (std::fabs(ContentAt(view).x - target) < distance)
                return frame;
        }
        return limit + 1;
    }
};

TEST_F(ScrollRectTest, ContentSmallerThanTheViewCountsAsViewSizedFromItsPivotAndNeedsNoScrollbar)
{
    // Content 100 wide at the view's centre, seen as 200 wide from its pivot.
    const struct
    {
        float pivotX;
        float normalizedX;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pivotX);
        View view = NewView(Vector2f(100.0f, 50.0f), UI::kMovementElastic, Vector2f(c.pivotX, 0.5f));
        UI::Scrollbar* bar = NewBar(view.object, UI::ScrollbarDirection::kLeftToRight);
        view.scroll->m_HorizontalScrollbarVisibility = UI::kScrollbarAutoHide;
        view.scroll->set_horizontalScrollbar(bar);
        EXPECT_EQ(view.scroll->get_horizontalNormalizedPosition(), c.normalizedX) << "the side the view's minimum lies on";
        EXPECT_EQ(view.scroll->m_ContentBounds.get_size().x, 200.0f);
        // Held inside the view as a view-sized block, with the auto-hiding bar gone.
        Frames(view, 60);
        EXPECT_NEAR(view.scroll->m_ContentBounds.get_min().x, view.scroll->m_ViewBounds.get_min().x, 0.001f);
        EXPECT_FALSE(ObjectOf(bar).IsActive());
    }
}

TEST_F(ScrollRectTest, ADragPastAnEdgePullsElasticContentARubberBandsShareClampsClampedAndFreesUnrestricted)
{
    const struct
    {
        int32_t movement;
        float shownPastTheEdge; // of the one view width dragged past the left edge
        float afterRelease;      // past the edge, 30 frames after the release
    } cases[] = {
        {UI::kMovementElastic, 0.3548387f * 200.0f, 0.0f},
        {UI::kMovementClamped, 0.0f, 0.0f},
        {UI::kMovementUnrestricted, 200.0f, 200.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.movement);
        View view = NewView(Vector2f(400.0f, 100.0f), c.movement);
        view.scroll->set_inertia(false);
        // The content's left edge starts 100 left of the view's: 300 more takes it one view width past.
        UI::PointerEventData* pointer = Drag(view, Vector2(300.0f, 0.0f), 6);
        EXPECT_NEAR(ContentAt(view).x - 100.0f, c.shownPastTheEdge, 0.01f);
        view.scroll->OnEndDrag(pointer);
        Frames(view, 30);
        EXPECT_NEAR(ContentAt(view).x - 100.0f, c.afterRelease, 0.01f);
        EXPECT_EQ(ContentAt(view).y, 0.0f) << "no vertical room";
    }
}

TEST_F(ScrollRectTest, ReleasedPastAnEdgeTheContentSpringsBackInAboutItsElasticityThreeTimesLongerWhileTheWheelTurns)
{
    int32_t frames[2] = {};
    for (int32_t wheel = 0; wheel < 2; ++wheel)
    {
        View view = NewView(Vector2f(400.0f, 100.0f));
        view.scroll->set_scrollSensitivity(0.0f);
        // Without inertia the drag leaves no speed: the spring starts from rest.
        view.scroll->set_inertia(false);
        view.scroll->OnEndDrag(Drag(view, Vector2(200.0f, 0.0f), 4));
        const float past = ContentAt(view).x - 100.0f;
        ASSERT_GT(past, 40.0f);
        frames[wheel] = FramesToWithin(view, 100.0f, past * 0.1f, 100, wheel == 1);
    }
    // Nine tenths of the way back in about twice the 0.1 s smoothing time, three times that with the wheel.
    EXPECT_LE(frames[0], 7);
    EXPECT_NEAR(float(frames[1]) / float(frames[0]), 3.0f, 0.5f);

    // With the speed of the drag, the content comes to rest at the edge, its speed stopped below 1 unit a second.
    View view = NewView(Vector2f(400.0f, 100.0f));
    view.scroll->OnEndDrag(Drag(view, Vector2(200.0f, 0.0f), 4));
    ASSERT_GT(view.scroll->get_velocity().x, 100.0f);
    EXPECT_LE(FramesToWithin(view, 100.0f, 0.01f, 90), 40);
    Frames(view, 60);
    EXPECT_NEAR(ContentAt(view).x, 100.0f, 0.001f);
    EXPECT_EQ(view.scroll->get_velocity(), Vector2(0.0f, 0.0f));
    const Vector2 rest = ContentAt(view);
    Frames(view, 5);
    EXPECT_EQ(ContentAt(view), rest);
}

TEST_F(ScrollRectTest, InertiaKeepsThirteenAndAHalfPercentOfTheVelocityPerSecondAndStopsBelowOneUnit)
{
    View view = NewView(Vector2f(8000.0f, 100.0f));
    view.scroll->set_velocity(Vector2(1000.0f, 0.0f));
    Frames(view, 30);
    EXPECT_NEAR(view.scroll->get_velocity().x, 135.0f, 0.05f);
    const float moved = ContentAt(view).x;
    EXPECT_GT(moved, 135.0f);
    EXPECT_LT(moved, 1000.0f);
    Frames(view, 90);
    EXPECT_EQ(view.scroll->get_velocity().x, 0.0f);
    EXPECT_TRUE(TakeUIEventLog().size() > 0) << "each move notifies";
}

TEST_F(ScrollRectTest, TheWheelOnAViewThatMovesOnOneAxisTakesTheLargerDeltaAndClampedContentStopsAtTheEdge)
{
    View vertical = NewView(Vector2f(200.0f, 400.0f));
    vertical.scroll->set_horizontal(false);
    auto* wheel = static_cast<UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<UI::PointerEventData>));
    wheel->scrollDelta = Vector2(5.0f, 1.0f);
    vertical.scroll->OnScroll(wheel);
    EXPECT_EQ(ContentAt(vertical), Vector2(0.0f, 5.0f)) << "the horizontal delta, larger, scrolls vertically";
    wheel->scrollDelta = Vector2(1.0f, 3.0f);
    vertical.scroll->OnScroll(wheel);
    EXPECT_EQ(ContentAt(vertical), Vector2(0.0f, 2.0f)) << "the vertical delta, negated";

    View clamped = NewView(Vector2f(200.0f, 400.0f), UI::kMovementClamped);
    wheel->scrollDelta = Vector2(0.0f, -500.0f);
    clamped.scroll->OnScroll(wheel);
    EXPECT_EQ(ContentAt(clamped), Vector2(0.0f, 150.0f)) << "at the bottom edge";
}

TEST_F(ScrollRectTest, TheNormalizedPositionMovesTheContentOnlyBeyondAHundredthAndStopsThatAxis)
{
    View view = NewView(Vector2f(400.0f, 300.0f));
    EXPECT_EQ(view.scroll->get_normalizedPosition(), Vector2(0.5f, 0.5f));
    view.scroll->set_velocity(Vector2(50.0f, 60.0f));
    // 0.00004 of the 200 hidden units is 0.008 units: within the threshold.
    view.scroll->set_horizontalNormalizedPosition(0.50004f);
    EXPECT_EQ(ContentAt(view), Vector2(0.0f, 0.0f));
    EXPECT_EQ(view.scroll->get_velocity(), Vector2(50.0f, 60.0f));
    view.scroll->set_horizontalNormalizedPosition(0.0f);
    EXPECT_EQ(ContentAt(view), Vector2(100.0f, 0.0f));
    EXPECT_EQ(view.scroll->get_velocity(), Vector2(0.0f, 60.0f));
    view.scroll->set_normalizedPosition(Vector2(1.0f, 1.0f));
    EXPECT_EQ(ContentAt(view), Vector2(-100.0f, -100.0f));
    EXPECT_EQ(view.scroll->get_velocity(), Vector2(0.0f, 0.0f));
}

TEST_F(ScrollRectTest, ANewViewportIsTheViewRectFromThenOn)
{
    View view = NewView(Vector2f(400.0f, 300.0f));
    ASSERT_EQ(view.scroll->get_viewRect(), RectOf(*view.viewport));
    ::GameObject* smaller = NewStretchedRect("Smaller", view.object, Vector2f(50.0f, 0.0f));
    smaller->Activate();
    view.scroll->set_viewport(RectOf(*smaller));
    EXPECT_EQ(view.scroll->get_viewRect(), RectOf(*smaller));
    view.scroll->set_viewport(nullptr);
    EXPECT_EQ(view.scroll->get_viewRect(), RectOf(*view.object)) << "without one, the scroll rect's own";
}

TEST_F(ScrollRectTest, AZeroTimeFrameInADragLeavesTheVelocityAsItWas)
{
    View view = NewView(Vector2f(4000.0f, 100.0f));
    UI::PointerEventData* pointer = Drag(view, Vector2(-60.0f, 0.0f), 3);
    const Vector2 velocity = view.scroll->get_velocity();
    ASSERT_LT(velocity.x, 0.0f);
    pointer->set_position(pointer->get_position() + Vector2(-20.0f, 0.0f));
    view.scroll->OnDrag(pointer);
    Frames(view, 1, 0.0);
    EXPECT_EQ(view.scroll->get_velocity(), velocity);
    Frames(view, 1);
    EXPECT_TRUE(std::isfinite(view.scroll->get_velocity().x));
    view.scroll->OnEndDrag(pointer);
    Frames(view, 1);
    EXPECT_TRUE(std::isfinite(ContentAt(view).x)) << "inertia carries on from a finite velocity";
    EXPECT_LT(ContentAt(view).x, -80.0f);
}

TEST_F(ScrollRectTest, AnExpandingViewportLeavesRoomForAShownChildBarAndTheBarsFollowAndMoveTheContent)
{
    View view = NewView(Vector2f(400.0f, 300.0f));
    UI::Scrollbar* horizontal = NewBar(view.object, UI::ScrollbarDirection::kLeftToRight);
    UI::Scrollbar* vertical = NewBar(view.object, UI::ScrollbarDirection::kBottomToTop);
    view.scroll->set_horizontalScrollbar(horizontal);
    view.scroll->set_verticalScrollbar(vertical);
    view.scroll->set_verticalScrollbarVisibility(UI::kScrollbarAutoHideAndExpandViewport);
    view.scroll->set_verticalScrollbarSpacing(5.0f);
    view.scroll->set_velocity(Vector2(-300.0f, 0.0f));
    // The first late update runs the layout: the taller content shows the vertical bar.
    Frames(view, 2);
    EXPECT_EQ(NativeRectOf(*view.viewport).GetSizeDelta(), Vector2f(-25.0f, 0.0f)) << "the bar's width and the spacing";
    EXPECT_TRUE(ObjectOf(vertical).IsActive());
    EXPECT_NEAR(horizontal->get_size(), 175.0f / 400.0f, 1e-5f);
    EXPECT_NEAR(horizontal->get_value(), view.scroll->get_horizontalNormalizedPosition(), 1e-5f);
    EXPECT_NEAR(vertical->get_size(), 100.0f / 300.0f, 1e-5f);
    horizontal->set_value(1.0f);
    EXPECT_NEAR(view.scroll->m_ContentBounds.get_max().x, view.scroll->m_ViewBounds.get_max().x, 1e-3f)
        << "the bar's listener moves the content to its end";

    // Shorter content needs no vertical bar: hidden, the viewport fills the rect.
    NativeRectOf(*view.content).SetSizeDelta(Vector2f(400.0f, 50.0f));
    Frames(view, 1);
    EXPECT_FALSE(ObjectOf(vertical).IsActive());
    view.scroll->SetLayoutHorizontal();
    EXPECT_EQ(NativeRectOf(*view.viewport).GetSizeDelta(), Vector2f(0.0f, 0.0f));

    // A bar outside the scroll rect turns expansion off for both axes.
    view.scroll->set_horizontalScrollbarVisibility(UI::kScrollbarAutoHideAndExpandViewport);
    view.scroll->Rebuild(UI::kCanvasUpdatePreLayout);
    EXPECT_TRUE(view.scroll->m_HSliderExpand && view.scroll->m_VSliderExpand);
    NativeRectOf(ObjectOf(horizontal)).SetParent(ObjectOf(m_Canvas).GetTransformPtr());
    view.scroll->Rebuild(UI::kCanvasUpdatePreLayout);
    EXPECT_FALSE(view.scroll->m_HSliderExpand || view.scroll->m_VSliderExpand);
}
} // namespace UITests
