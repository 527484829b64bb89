#pragma once
// The internal calls by which the managed wrappers of native values (curve,
// gradient, rect offset) make their value in their constructor, free it in
// their finalizer and compare it. A new value holds the type's default.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Rectf;

namespace ManagedWrapperBindings
{
// A curve of the array's keys (none for a null or empty array), read in place.
void* AnimationCurve_Internal_Create(ScriptingArrayPtr keys);
// Null is ignored.
void AnimationCurve_Internal_Destroy(void* curve);
// A null own curve raises ArgumentNullException for "_quarn_self"; else true
// for the same curve, false for a null other, else the curves' comparison.
bool AnimationCurve_Internal_Equals(ScriptingObjectPtr self, void* other);
void* Gradient_Init();
// Frees the gradient and clears the wrapper's pointer, so it is freed once;
// a null pointer raises ArgumentNullException for "_quarn_self".
void Gradient_Cleanup(ScriptingObjectPtr self);
// As AnimationCurve_Internal_Equals, for gradients.
bool Gradient_Internal_Equals(ScriptingObjectPtr self, void* other);
void* RectOffset_InternalCreate();
void RectOffset_InternalDestroy(void* offset);
// The margins of the wrapper's record; a wrapper without one raises
// ArgumentNullException for "_quarn_self".
int32_t RectOffset_get_left(ScriptingObjectPtr self);
int32_t RectOffset_get_right(ScriptingObjectPtr self);
int32_t RectOffset_get_top(ScriptingObjectPtr self);
int32_t RectOffset_get_bottom(ScriptingObjectPtr self);
int32_t RectOffset_get_horizontal(ScriptingObjectPtr self);
int32_t RectOffset_get_vertical(ScriptingObjectPtr self);
// The rectangle shrunk by the margins, not clamped.
void RectOffset_Remove_Injected(ScriptingObjectPtr self, const Rectf& rect, Rectf& result);
} // namespace ManagedWrapperBindings
