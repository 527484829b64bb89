#include "Runtime/Export/Transform/RectTransformScriptBindings.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
RectTransform& RectTransformOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<RectTransform>(self).GetReference();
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
