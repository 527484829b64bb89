#pragma once
// The native bodies of QuarnEngine.RectTransform. The setters are the
// engine's own (changes within 10 units in the last place are dropped); the
// getters return the stored values, except the anchored position and the
// rectangle, which first take in pending local position writes.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Rectf;
struct Vector2f;

namespace RectTransformScriptBindings
{
void get_rect_Injected(ScriptingObjectPtr self, Rectf& result);
void get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_anchorMin_Injected(ScriptingObjectPtr self, const Vector2f& value);
void get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_anchorMax_Injected(ScriptingObjectPtr self, const Vector2f& value);
void get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_anchoredPosition_Injected(ScriptingObjectPtr self, const Vector2f& value);
void get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_sizeDelta_Injected(ScriptingObjectPtr self, const Vector2f& value);
void get_pivot_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_pivot_Injected(ScriptingObjectPtr self, const Vector2f& value);
// The layout's placing of a child on axis 0 or 1 in one call: both anchors at
// the parent's top-left corner, the size delta's share of the axis, then the
// anchored position on the axis from the pivot and the scale. The setters and
// getters run in that order, each as its own call would, so the rects,
// messages and change notifications are theirs.
void PlaceInLayoutAlongAxis(ScriptingObjectPtr self, int32_t axis, float pos, float size, float scale);
} // namespace RectTransformScriptBindings
