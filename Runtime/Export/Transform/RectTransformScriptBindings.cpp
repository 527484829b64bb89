/*
 * Forwards managed rect transform properties to the native RectTransform, which is looked up again
 * from the managed reference for each access. Getters write through the result reference and
 * setters pass the value on unchanged. PlaceInLayoutAlongAxis combines these same accessors in a
 * fixed order, because the position it writes last depends on the anchors and size set before.
 */
#include "Runtime/Export/Transform/RectTransformScriptBindings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
RectTransform& RectTransformOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<RectTransform>(self).GetReference();
}

// Returns a reference, so assigning to it changes the caller's vector. Any axis other than 0
// selects y, which is why the caller checks the range first.
float& AxisOf(Vector2f& value, int32_t axis)
{
    return axis == 0 ? value.x : value.y;
}
} // namespace

void RectTransformScriptBindings::get_rect_Injected(ScriptingObjectPtr self, Rectf& result)
{
    result = RectTransformOf(self).GetRect();
}

void RectTransformScriptBindings::get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = RectTransformOf(self).GetAnchorMin();
}

void RectTransformScriptBindings::set_anchorMin_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    RectTransformOf(self).SetAnchorMin(value);
}

void RectTransformScriptBindings::get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = RectTransformOf(self).GetAnchorMax();
}

void RectTransformScriptBindings::set_anchorMax_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    RectTransformOf(self).SetAnchorMax(value);
}

void RectTransformScriptBindings::get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = RectTransformOf(self).GetAnchoredPosition();
}

void RectTransformScriptBindings::set_anchoredPosition_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    RectTransformOf(self).SetAnchoredPosition(value);
}

void RectTransformScriptBindings::get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = RectTransformOf(self).GetSizeDelta();
}

void RectTransformScriptBindings::set_sizeDelta_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    RectTransformOf(self).SetSizeDelta(value);
}

void RectTransformScriptBindings::get_pivot_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = RectTransformOf(self).GetPivot();
}

void RectTransformScriptBindings::set_pivot_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    RectTransformOf(self).SetPivot(value);
}

void RectTransformScriptBindings::PlaceInLayoutAlongAxis(ScriptingObjectPtr self, int32_t axis, float pos, float size, float scale)
{
    // Checked before the first setter, so a bad axis leaves the rect as it was.
    if (axis != 0 && axis != 1)
        Scripting::RaiseArgumentException("%s", "The layout axis must be 0 or 1.");
    // Each step looks the object up again: a message sent by one step may
    // destroy it, and the next step then raises as its own call would.
    const Vector2f topLeft(0.0f, 1.0f);
    RectTransformOf(self).SetAnchorMin(topLeft);
    RectTransformOf(self).SetAnchorMax(topLeft);
    Vector2f sizeDelta = RectTransformOf(self).GetSizeDelta();
    // Only this axis changes; the other component is written back as read.
    AxisOf(sizeDelta, axis) = size;
    RectTransformOf(self).SetSizeDelta(sizeDelta);
    // Read after the anchors and size are written, so the other axis keeps what those setters
    // left.
    Vector2f anchoredPosition = RectTransformOf(self).GetAnchoredPosition();
    Vector2f pivots = RectTransformOf(self).GetPivot();
    const float pivot = AxisOf(pivots, axis);
    // With pos 10, size 100, pivot 0.25 and scale 1, axis 0 gives 10 + 25 = 35 and axis 1 gives
    // -10 - 75 = -85. The y result is negated because pos counts downwards from the top edge.
    AxisOf(anchoredPosition, axis) = axis == 0 ? pos + size * pivot * scale : -pos - size * (1.0f - pivot) * scale;
    RectTransformOf(self).SetAnchoredPosition(anchoredPosition);
}
