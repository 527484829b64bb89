/*
 * Gives scripts the rect transform's properties: each entry turns the script object into its
 * native RectTransform and calls the matching getter or setter. Getters return through a reference
 * argument, and no state is kept between calls.
 */
#include "Runtime/Transform/ScriptBindings/RectTransformScriptBindings.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
RectTransform& Self(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<RectTransform>(self).GetReference();
}
} // namespace

void RectTransformScriptBindings::get_rect_Injected(ScriptingObjectPtr self, Rectf& result)
{
    // GetRect is not a plain read: a local position still waiting to be folded into the anchored
    // position is dealt with first.
    result = Self(self).GetRect();
}

void RectTransformScriptBindings::get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetAnchorMin();
}

void RectTransformScriptBindings::set_anchorMin_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    // The setter's result, whether the value changed, is dropped here and in the other setters;
    // unlike the animation setters, these request no driven-property refresh themselves.
    Self(self).SetAnchorMin(value);
}

void RectTransformScriptBindings::get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetAnchorMax();
}

void RectTransformScriptBindings::set_anchorMax_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Self(self).SetAnchorMax(value);
}

void RectTransformScriptBindings::get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetAnchoredPosition();
}

void RectTransformScriptBindings::set_anchoredPosition_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Self(self).SetAnchoredPosition(value);
}

void RectTransformScriptBindings::get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetSizeDelta();
}

void RectTransformScriptBindings::set_sizeDelta_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Self(self).SetSizeDelta(value);
}

void RectTransformScriptBindings::get_pivot_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Self(self).GetPivot();
}

void RectTransformScriptBindings::set_pivot_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Self(self).SetPivot(value);
}
