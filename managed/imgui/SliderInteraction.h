#pragma once
// QuarnEngine.SliderInteraction: one event of an immediate-mode slider or
// scrollbar. Pressing the thumb starts a drag that keeps the value until
// the mouse moves; pressing the track jumps there (a plain slider) or pages
// towards the press, again every 30 ms after a first 250 ms while held (a
// scrollbar). QuarnEngine.SliderState: where and at which value a drag
// started, kept per control id between events.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUIStyle;

struct SliderState : KavexObject
{
    float m_DragStartPosition;
    float m_DragStartValue;
    bool m_IsDragging;

    void ctor() {}
};

struct SliderInteraction
{
    Rect position;
    float currentValue;
    float size; // the thumb's extent in values: 0 for a plain slider
    float start;
    float end; // below start for a reversed control
    GUIStyle* slider;
    GUIStyle* thumb;
    bool horiz;
    int32_t id;

    // The new value; a missing track or thumb style keeps the value.
    float Handle();

    // What the event handling works from, recomputed on every call.
    float MinValue() const;
    float MaxValue() const;
    float ClampValue(float value) const;
    float ClampedValue() const { return ClampValue(currentValue); }
    bool IsEmptyRange() const { return start == end; }
    float ThumbExtent() const;
    float PixelsPerValue() const;
    float MouseOffset() const;
    Rect ThumbRect() const;
    // At least 12 wide and high, centred on the thumb.
    Rect ThumbHitRect() const;
    int32_t MouseSideOfThumb() const;
    bool UsesPageSteps() const;
    float PageStepValue() const;
    float PageStepBoundary() const;
    float ValueAtMouse() const;

private:
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    SliderState* DragState() const;
    void BeginDrag(float value) const;
    Vector2 Mouse() const;
};
} // namespace QuarnEngine
