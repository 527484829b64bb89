// The GUI's slider, scrollbars and scroll views; the slider's own handling
// is in SliderInteraction.cpp.
#include <algorithm>
#include <cmath>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIText.h"
#include "managed/imgui/SliderInteraction.h"

namespace QuarnEngine
{
namespace
{
using ObjectList = System::Collections::Generic::List<KavexObject*>;

// In units of the scroll value; Scroller picks the sign from the direction of the range.
constexpr float kArrowStep = 10.0f;
// A held button steps at once, again after at least 250 ms, and from then on at least 30 ms apart:
// at 0, 250 and 280 ms at the earliest.
constexpr int64_t kFirstRepeatDelayMilliseconds = 250;
constexpr int64_t kRepeatIntervalMilliseconds = 30;
// Multiplies the wheel delta, so a delta of 3 scrolls by 60 units.
constexpr float kWheelStep = 20.0f;

// The scrollbar parts' names: the bar's own name and one of these.
constexpr char kThumbSuffix[] = "thumb";
constexpr char kLeftButtonSuffix[] = "leftbutton";
constexpr char kRightButtonSuffix[] = "rightbutton";
constexpr char kUpButtonSuffix[] = "upbutton";
constexpr char kDownButtonSuffix[] = "downbutton";

// A bar style named "bar" takes its thumb from the skin's style "barthumb", so a custom bar style
// needs matching part styles in the skin.
GUIStyle* PartStyle(GUIStyle* bar, const char* suffix)
{
    const std::string name = GUIUtf8Of(bar ? bar->get_name() : nullptr) + suffix;
    return RequireGUIObject(GUI::get_skin())->GetStyle(KavexStringNew(name.c_str()));
}

// Takes the ids a drawn bar would take, in the same order: the slider, then its two buttons. Ids
// are handed out by call order, so a bar that is not drawn must still use up its three, or later
// controls would change ids between events.
void ReserveBarIDs()
{
    GUIUtility::GetControlID(GUISliderHash(), kFocusPassive);
    GUIUtility::GetControlID(GUIRepeatButtonHash(), kFocusPassive);
    GUIUtility::GetControlID(GUIRepeatButtonHash(), kFocusPassive);
}

// The state belongs to the control id, so a view finds its own state again as long as its id stays
// the same from event to event.
ScrollViewState* StateOf(int32_t id)
{
    auto* type = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<ScrollViewState>));
    return static_cast<ScrollViewState*>(GUIUtility::GetControlState(type, id));
}
} // namespace

float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz,
                 int32_t id)
{
    GUIUtility::RequireGUIPass();
    // Zero means that the caller has no id yet. Scroller passes one it already took, which keeps a
    // bar at three ids.
    if (id == 0)
        id = GUIUtility::GetControlID(GUISliderHash(), kFocusPassive, position);
    SliderInteraction interaction{position, value, size, start, end, slider, thumb, horiz, id};
    return interaction.Handle();
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return Scroller(position, value, size, leftValue, rightValue, style, PartStyle(style, kThumbSuffix), PartStyle(style, kLeftButtonSuffix),
                    PartStyle(style, kRightButtonSuffix), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return Scroller(position, value, size, topValue, bottomValue, style, PartStyle(style, kThumbSuffix), PartStyle(style, kUpButtonSuffix),
                    PartStyle(style, kDownButtonSuffix), false);
}

float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                    GUIStyle* leftButton, GUIStyle* rightButton, bool horiz)
{
    GUIUtility::RequireGUIPass();
    // Taken before the slider and the buttons run, since ScrollerRepeatButton uses it to tell
    // which scrollbar is being held.
    const int32_t id = GUIUtility::GetControlID(GUISliderHash(), kFocusPassive, position);
    RequireGUIObject(leftButton);
    RequireGUIObject(rightButton);
    Rect sliderRect, firstButton, secondButton;
    if (horiz)
    {
        const float first = leftButton->get_fixedWidth();
        const float second = rightButton->get_fixedWidth();
        // The buttons' fixed widths come off both ends: a bar 200 wide with two buttons of 15
        // leaves a slider of 170 that starts 15 in.
        sliderRect = Rect(position.m_X + first, position.m_Y, position.m_Width - first - second, position.m_Height);
        firstButton = Rect(position.m_X, position.m_Y, first, position.m_Height);
        secondButton = Rect(position.get_xMax() - second, position.m_Y, second, position.m_Height);
    }
    else
    {
        const float first = leftButton->get_fixedHeight();
        const float second = rightButton->get_fixedHeight();
        sliderRect = Rect(position.m_X, position.m_Y + first, position.m_Width, position.m_Height - first - second);
        firstButton = Rect(position.m_X, position.m_Y, position.m_Width, first);
        secondButton = Rect(position.m_X, position.get_yMax() - second, position.m_Width, second);
    }
    // The slider runs first, so a button step adds to the value it returned.
    value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);

    Event* current = CurrentGUIEvent();
    // Read after the slider has run. A release the slider consumed already shows as Used here, so
    // the test further down reacts to releases the buttons consumed.
    const bool wasMouseUp = current->get_type() == kEventMouseUp;
    // The first button moves toward leftValue in either direction: from 50 it goes to 40 in a
    // range of 0 to 100 and to 60 in a range of 100 to 0.
    const bool increasing = leftValue < rightValue;
    if (ScrollerRepeatButton(id, firstButton, leftButton))
        value += increasing ? -kArrowStep : kArrowStep;
    if (ScrollerRepeatButton(id, secondButton, rightButton))
        value += increasing ? kArrowStep : -kArrowStep;
    // Forgets the held scrollbar, so the next press counts as a first fire and steps at once.
    if (wasMouseUp && current->get_type() == kEventUsed)
        SetGUIScrollControlID(0);
    // The value marks the start of the visible part, so size comes off the upper end: with 0 to
    // 500 and a size of 100 it stays within 0 to 400.
    return increasing ? Mathf::Clamp(value, leftValue, rightValue - size) : Mathf::Clamp(value, rightValue, leftValue - size);
}

bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style)
{
    bool step = false;
    if (DoRepeatButton(rect, GUIContent::get_none(), style, kFocusPassive))
    {
        // The stored id is the scrollbar's, not the button's, so both buttons of one bar share the
        // same hold and the same timer.
        const bool firstFire = GUIScrollControlID() != scrollerID;
        SetGUIScrollControlID(scrollerID);
        const System::DateTime now = GUINow();
        if (firstFire)
        {
            step = true;
            set_nextScrollStepTime(GUITimeAfter(now, kFirstRepeatDelayMilliseconds));
        }
        else if (GUITimeAtOrAfter(now, get_nextScrollStepTime()))
        {
            step = true;
            // Counted from now and not from the time that was due, so a late event gives one step
            // and no burst to catch up.
            set_nextScrollStepTime(GUITimeAfter(now, kRepeatIntervalMilliseconds));
        }
    }
    // Asked for on each Repaint event, whether or not the button is held.
    if (CurrentGUIEvent()->get_type() == kEventRepaint)
        InternalRepaintEditorWindow();
    return step;
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                             GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background)
{
    GUIUtility::RequireGUIPass();
    RequireGUIObject(horizontalScrollbar);
    RequireGUIObject(verticalScrollbar);
    RequireGUIObject(background);
    // Taken before the branches on the event type, so the view gets its id in each kind of event.
    const int32_t id = GUIUtility::GetControlID(GUIScrollviewHash(), kFocusPassive);
    ScrollViewState* state = StateOf(id);
    // A wheel scroll from an earlier EndScrollView overrides the caller's position once.
    // EndScrollView returns nothing, so this is how the new position reaches the caller.
    if (state->m_ApplyScroll)
    {
        scrollPosition = state->m_ScrollPosition;
        state->m_ApplyScroll = false;
    }
    state->m_Position = position;
    // Stored before the scrollbars act, so EndScrollView adds the wheel delta to the position the
    // view started with.
    state->m_ScrollPosition = scrollPosition;
    state->m_ViewRect = viewRect;
    state->m_VisibleRect = Rect(viewRect.m_X, viewRect.m_Y, position.m_Width, position.m_Height);
    // Pushed for the matching EndScrollView, which takes the last state; nested views therefore
    // have to close in reverse order.
    get_scrollViewStates()->Add(state);

    Rect clip = position;
    Event* current = CurrentGUIEvent();
    const int32_t type = current->get_type();
    if (type == kEventLayout)
    {
        // Neither bar is drawn during Layout, but both sets of ids are used up so that later
        // events number the controls alike.
        ReserveBarIDs();
        ReserveBarIDs();
    }
    else if (type != kEventUsed)
    {
        GUIStyle* const none = GUIStyle::get_none();
        bool needHorizontal = alwaysShowHorizontal || viewRect.m_Width > clip.m_Width;
        // Runs at most once per call, either for a bar known to be needed or after the vertical
        // bar has narrowed the clip. A second run would take the bar's height off the clip twice.
        const auto showHorizontal = [&] {
            state->m_VisibleRect.m_Height = position.m_Height - horizontalScrollbar->get_fixedHeight() +
                                            static_cast<float>(horizontalScrollbar->get_margin()->get_top());
            clip.m_Height -= horizontalScrollbar->get_fixedHeight() + static_cast<float>(horizontalScrollbar->get_margin()->get_top());
        };
        if (needHorizontal)
            showHorizontal();
        // Compared with the clip after the horizontal bar has taken its share: content 95 high
        // fits a view of 100, but not the 84 left by a bar of 15 with a margin of 1.
        const bool needVertical = alwaysShowVertical || viewRect.m_Height > clip.m_Height;
        if (needVertical)
        {
            const float leftMargin = static_cast<float>(verticalScrollbar->get_margin()->get_left());
            state->m_VisibleRect.m_Width = position.m_Width - verticalScrollbar->get_fixedWidth() + leftMargin;
            clip.m_Width -= verticalScrollbar->get_fixedWidth() + leftMargin;
            // The vertical bar can make a horizontal one necessary: content 95 wide fits in 100
            // but not in the remaining 84. The vertical need is already settled, so no further
            // check follows.
            if (!needHorizontal && viewRect.m_Width > clip.m_Width)
            {
                needHorizontal = true;
                showHorizontal();
            }
        }

        if (type == kEventRepaint && background != none)
            background->Draw(position, position.Contains(current->get_mousePosition()), false, needHorizontal && needVertical, false);

        if (needHorizontal && horizontalScrollbar != none)
        {
            // The bar sits on the bottom edge of the full position but is only as wide as the
            // clip, which leaves the corner free when both bars show. Its size is capped by the
            // content, so a bar forced on for content that fits has a range of zero.
            const float height = horizontalScrollbar->get_fixedHeight();
            scrollPosition.x = HorizontalScrollbar(Rect(position.m_X, position.get_yMax() - height, clip.m_Width, height), scrollPosition.x,
                                                   std::min(clip.m_Width, viewRect.m_Width), 0.0f, viewRect.m_Width, horizontalScrollbar);
        }
        else
        {
            // Without a style the view can still scroll, just with no bar: content 300 wide in 100
            // allows 0 to 200. With a style but no need for a bar the content fits, and the
            // position returns to 0.
            ReserveBarIDs();
            scrollPosition.x = horizontalScrollbar == none
                                   ? Mathf::Clamp(scrollPosition.x, 0.0f, std::max(viewRect.m_Width - position.m_Width, 0.0f))
                                   : 0.0f;
        }

        if (needVertical && verticalScrollbar != none)
        {
            // The clip has already been narrowed, so its right edge plus the margin is where the
            // bar begins: in a view 100 wide at 0, a clip of 84 and a margin of 1 put a bar of 15
            // at 85 to 100.
            const float left = static_cast<float>(verticalScrollbar->get_margin()->get_left());
            scrollPosition.y = VerticalScrollbar(Rect(clip.get_xMax() + left, clip.m_Y, verticalScrollbar->get_fixedWidth(), clip.m_Height),
                                                 scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height), 0.0f, viewRect.m_Height,
                                                 verticalScrollbar);
        }
        else
        {
            ReserveBarIDs();
            scrollPosition.y = verticalScrollbar == none
                                   ? Mathf::Clamp(scrollPosition.y, 0.0f, std::max(viewRect.m_Height - position.m_Height, 0.0f))
                                   : 0.0f;
        }
    }
    // The default rounding mode rounds halves to the even neighbour.
    GUIClip::Push(clip, Vector2(std::nearbyint(-scrollPosition.x - viewRect.m_X), std::nearbyint(-scrollPosition.y - viewRect.m_Y)),
                  Vector2(0.0f, 0.0f), false);
    // The caller has to keep this value and pass it in next time, or drags and button steps are
    // lost.
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::RequireGUIPass();
    ObjectList* states = get_scrollViewStates();
    if (states->get_Count() == 0)
        CorlibRaise("InvalidOperationException", "EndScrollView was called without a matching BeginScrollView");
    auto* state = static_cast<ScrollViewState*>(states->get_Item(states->get_Count() - 1));
    // m_Position is in the coordinates around the view, so the view's own clip goes before the
    // mouse position is compared with it.
    GUIClip::Pop();
    states->RemoveAt(states->get_Count() - 1);

    Event* current = CurrentGUIEvent();
    if (!handleScrollWheel || current->get_type() != kEventScrollWheel || !state->m_Position.Contains(current->get_mousePosition()))
        return;
    const Vector2 delta = current->get_delta();
    Vector2& scroll = state->m_ScrollPosition;
    // Content smaller than the view makes the upper limit negative: 100 in 150 gives -50. The
    // outer max turns the result back into 0.
    scroll.x = std::max(Mathf::Clamp(scroll.x + delta.x * kWheelStep, 0.0f, state->m_ViewRect.m_Width - state->m_VisibleRect.m_Width), 0.0f);
    scroll.y = std::max(Mathf::Clamp(scroll.y + delta.y * kWheelStep, 0.0f, state->m_ViewRect.m_Height - state->m_VisibleRect.m_Height), 0.0f);
    // The matching BeginScrollView picks this up the next time it runs with the same id.
    state->m_ApplyScroll = true;
    // The event's type is Used from here on, so an enclosing view that ends later does not scroll
    // on the same wheel turn.
    current->Use();
}
} // namespace QuarnEngine
