#pragma once
// The native bodies of QuarnEngine.Renderer, LineRenderer, TrailRenderer and
// SortingLayer. Instance members raise NullReferenceException for a null or
// destroyed `this` first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Vector3f;

namespace RendererScriptBindings
{
void set_enabled(ScriptingObjectPtr self, bool enabled);
// Stores mode & 3.
void set_shadowCastingMode(ScriptingObjectPtr self, int32_t mode);
void set_receiveShadows(ScriptingObjectPtr self, bool receive);
int32_t get_sortingLayerID(ScriptingObjectPtr self);
int32_t get_sortingOrder(ScriptingObjectPtr self);
ScriptingObjectPtr GetSharedMaterial(ScriptingObjectPtr self);
// A count of 0 or 1 becomes 1, a larger one stays; slot 0 takes the material.
void SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material);
// Every slot instanced for this renderer (an empty one from the default material).
ScriptingArrayPtr GetMaterialArray(ScriptingObjectPtr self);
ScriptingArrayPtr GetSharedMaterialArray(ScriptingObjectPtr self);
// A null array raises ArgumentNullException for "m".
void SetMaterialArray(ScriptingObjectPtr self, ScriptingArrayPtr materials);

void LineRenderer_set_startWidth(ScriptingObjectPtr self, float width);
void LineRenderer_set_endWidth(ScriptingObjectPtr self, float width);
void LineRenderer_set_positionCount(ScriptingObjectPtr self, int32_t count);
void LineRenderer_SetPosition_Injected(ScriptingObjectPtr self, int32_t index, const Vector3f& position);

void TrailRenderer_set_startWidth(ScriptingObjectPtr self, float width);
void TrailRenderer_set_endWidth(ScriptingObjectPtr self, float width);
void TrailRenderer_set_time(ScriptingObjectPtr self, float time);

// 0 for id 0 and for an id no layer has.
int32_t GetLayerValueFromID(int32_t id);
} // namespace RendererScriptBindings
