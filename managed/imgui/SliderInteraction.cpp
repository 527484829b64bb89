#include "managed/imgui/SliderInteraction.h"
#include <algorithm>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIUtility.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
constexpr int64_t kFirstPageDelayMilliseconds = 250;
constexpr int64_t kPageRepeatMilliseconds = 30;
constexpr float kPageShare = 0.9f;
constexpr float kMinimumThumbHitExtent = 12.0f;

// The rect grown to at least the extent each way, evenly on both sides.
Rect Widened(Rect rect, float extent)
{
    if (rect.m_Width < extent)
    {
        rect.m_X -= (extent - rect.m_Width) * 0.5f;
        rect.m_Width = extent;
    }
    if (rect.m_Height < extent)
    {
        rect.m_Y -= (extent - rect.m_Height) * 0.5f;
        rect.m_Height = extent;
    }
    return rect;
}
} // namespace

float SliderInteraction::Handle()
{
    if (!slider || !thumb)
        return currentValue;
    switch (CurrentGUIEvent()->GetTypeForControl(id))
    {
    case kEventMouseDown:
        return OnMouseDown();
    case kEventMouseDrag:
        return OnMouseDrag();
    case kEventMouseUp:
        return OnMouseUp();
    case kEventRepaint:
        return OnRepaint();
    default:
        return currentValue;
    }
}

float SliderInteraction::MinValue() const
{
    return std::min(start, end);
}

float SliderInteraction::MaxValue() const
{
    return std::max(start, end) - size;
}

float SliderInteraction::ClampValue(float value) const
{
    return Mathf::Clamp(value, MinValue(), MaxValue());
}

float SliderInteraction::ThumbExtent() const
{
    if (horiz)
        return thumb->get_fixedWidth() != 0.0f ? thumb->get_fixedWidth() : static_cast<float>(thumb->get_padding()->get_horizontal());
    return thumb->get_fixedHeight() != 0.0f ? thumb->get_fixedHeight() : static_cast<float>(thumb->get_padding()->get_vertical());
}

float SliderInteraction::PixelsPerValue() const
{
    RectOffset* padding = slider->get_padding();
    const float track = horiz ? position.m_Width - static_cast<float>(padding->get_horizontal())
                              : position.m_Height - static_cast<float>(padding->get_vertical());
    return (track - ThumbExtent()) / (end - start);
}

Vector2 SliderInteraction::Mouse() const
{
    return CurrentGUIEvent()->get_mousePosition();
}

float SliderInteraction::MouseOffset() const
{
    const Vector2 mouse = Mouse();
    return horiz ? mouse.x - position.m_X : mouse.y - position.m_Y;
}

Rect SliderInteraction::ThumbRect() const
{
    const float pixels = PixelsPerValue();
    const float value = ClampedValue();
    const float extent = ThumbExtent();
    RectOffset* padding = slider->get_padding();
    const float left = static_cast<float>(padding->get_left());
    const float top = static_cast<float>(padding->get_top());
    if (horiz)
    {
        if (start < end)
            return Rect(pixels * (value - start) + position.m_X + left, position.m_Y + top, pixels * size + extent,
                        position.m_Height - static_cast<float>(padding->get_vertical()));
        // A reversed horizontal thumb covers the whole height.
        return Rect(pixels * (value + size - start) + position.m_X + left, position.m_Y, extent - pixels * size, position.m_Height);
    }
    const float x = position.m_X + left;
    const float width = position.m_Width - static_cast<float>(padding->get_horizontal());
    if (start < end)
        return Rect(x, pixels * (value - start) + position.m_Y + top, width, pixels * size + extent);
    return Rect(x, pixels * (value + size - start) + position.m_Y + top, width, extent - pixels * size);
}

Rect SliderInteraction::ThumbHitRect() const
{
    return Widened(ThumbRect(), kMinimumThumbHitExtent);
}

int32_t SliderInteraction::MouseSideOfThumb() const
{
    const Vector2 mouse = Mouse();
    const Rect thumbRect = ThumbRect();
    return (horiz ? mouse.x > thumbRect.m_X : mouse.y > thumbRect.m_Y) ? 1 : -1;
}

bool SliderInteraction::UsesPageSteps() const
{
    return size != 0.0f && GUI::get_usePageScrollbars();
}

float SliderInteraction::PageStepBoundary() const
{
    const Rect thumbRect = ThumbRect();
    return horiz ? thumbRect.get_xMax() - position.m_X : thumbRect.get_yMax() - position.m_Y;
}

float SliderInteraction::PageStepValue() const
{
    const float step = (start > end ? -1.0f : 1.0f) * size * kPageShare;
    return MouseOffset() > PageStepBoundary() ? ClampValue(currentValue + step) : ClampValue(currentValue - step);
}

float SliderInteraction::ValueAtMouse() const
{
    const Rect thumbRect = ThumbRect();
    const float half = (horiz ? thumbRect.m_Width : thumbRect.m_Height) * 0.5f;
    return (MouseOffset() - half) / PixelsPerValue() + start - size * 0.5f;
}

SliderState* SliderInteraction::DragState() const
{
    auto* type = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<SliderState>));
    return static_cast<SliderState*>(GUIUtility::GetControlState(type, id));
}

void SliderInteraction::BeginDrag(float value) const
{
    SliderState* state = DragState();
    state->m_DragStartPosition = MouseOffset();
    state->m_DragStartValue = value;
    state->m_IsDragging = true;
}

float SliderInteraction::OnMouseDown()
{
    if (!position.Contains(Mouse()) || IsEmptyRange())
        return currentValue;
    GUI::set_scrollTroughSide(0);
    GUIUtility::set_hotControl(id);
    CurrentGUIEvent()->Use();
    if (ThumbHitRect().Contains(Mouse()))
    {
        // Pressing the thumb never moves it.
        BeginDrag(ClampedValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (UsesPageSteps())
    {
        DragState()->m_IsDragging = false;
        GUI::set_nextScrollStepTime(GUITimeAfter(GUINow(), kFirstPageDelayMilliseconds));
        GUI::set_scrollTroughSide(MouseSideOfThumb());
        return PageStepValue();
    }
    // The thumb jumps under the mouse and the drag goes on from there.
    const float value = ValueAtMouse();
    BeginDrag(value);
    return ClampValue(value);
}

float SliderInteraction::OnMouseDrag()
{
    SliderState* state = DragState();
    if (GUIUtility::get_hotControl() != id || !state->m_IsDragging)
        return currentValue;
    GUI::set_changed(true);
    CurrentGUIEvent()->Use();
    return ClampValue(state->m_DragStartValue + (MouseOffset() - state->m_DragStartPosition) / PixelsPerValue());
}

float SliderInteraction::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        CurrentGUIEvent()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

float SliderInteraction::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none(), id);
    if (!IsEmptyRange() && currentValue >= std::min(start, end) && currentValue <= std::max(start, end))
        thumb->Draw(ThumbRect(), GUIContent::get_none(), id);
    if (GUIUtility::get_hotControl() != id || !position.Contains(Mouse()) || IsEmptyRange())
        return currentValue;
    if (ThumbRect().Contains(Mouse()))
    {
        // A paging press that has reached the thumb ends.
        if (GUI::get_scrollTroughSide() != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    GUI::InternalRepaintEditorWindow();
    const System::DateTime now = GUINow();
    if (!GUITimeAtOrAfter(now, GUI::get_nextScrollStepTime()))
        return currentValue;
    if (MouseSideOfThumb() != GUI::get_scrollTroughSide())
        return currentValue;
    GUI::set_nextScrollStepTime(GUITimeAfter(now, kPageRepeatMilliseconds));
    if (UsesPageSteps())
    {
        DragState()->m_IsDragging = false;
        GUI::set_changed(true);
        return PageStepValue();
    }
    return ClampedValue();
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "SliderState", SliderState, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Field("m_DragStartPosition", &Self::m_DragStartPosition);
    kx.Field("m_DragStartValue", &Self::m_DragStartValue);
    kx.Field("m_IsDragging", &Self::m_IsDragging);
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "SliderInteraction", SliderInteraction, System::ValueType)
    KX_FIELD(position)
    KX_FIELD(currentValue)
    KX_FIELD(size)
    KX_FIELD(start)
    KX_FIELD(end)
    KX_FIELD(slider)
    KX_FIELD(thumb)
    KX_FIELD(horiz)
    KX_FIELD(id)
    KX_METHOD(Handle)
KX_END()
