#pragma once
// The native bodies of QuarnEngine.Transform. Each reads `this` through the
// guarded holder first, so a null or destroyed transform raises
// NullReferenceException before any engine code runs. Values cross by
// reference (`_Injected`): inputs first, the result last.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Matrix4x4f;
struct Quaternionf;
struct Vector3f;

namespace TransformScriptBindings
{
void get_position_Injected(ScriptingObjectPtr self, Vector3f& result);
void set_position_Injected(ScriptingObjectPtr self, const Vector3f& value);
void get_localPosition_Injected(ScriptingObjectPtr self, Vector3f& result);
void set_localPosition_Injected(ScriptingObjectPtr self, const Vector3f& value);
void get_rotation_Injected(ScriptingObjectPtr self, Quaternionf& result);
void set_rotation_Injected(ScriptingObjectPtr self, const Quaternionf& value);
void get_localRotation_Injected(ScriptingObjectPtr self, Quaternionf& result);
void set_localRotation_Injected(ScriptingObjectPtr self, const Quaternionf& value);
void get_localScale_Injected(ScriptingObjectPtr self, Vector3f& result);
void set_localScale_Injected(ScriptingObjectPtr self, const Vector3f& value);
void get_worldToLocalMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f& result);
void get_localToWorldMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f& result);
// Turns the orientation about the world axis by the angle in radians.
void RotateAroundInternal_Injected(ScriptingObjectPtr self, const Vector3f& axis, float angle);
void TransformDirection_Injected(ScriptingObjectPtr self, const Vector3f& direction, Vector3f& result);
void TransformPoint_Injected(ScriptingObjectPtr self, const Vector3f& point, Vector3f& result);
void InverseTransformPoint_Injected(ScriptingObjectPtr self, const Vector3f& point, Vector3f& result);
// The parent's wrapper; null at a root.
ScriptingObjectPtr GetParent(ScriptingObjectPtr self);
// A null or destroyed parent makes a root; refusals are logged by the engine.
void SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays);
int32_t get_childCount(ScriptingObjectPtr self);
void SetAsFirstSibling(ScriptingObjectPtr self);
// True for the transform itself and its ancestors; a null or destroyed parent
// raises ArgumentNullException for "parent".
bool IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent);
// Out of range raises QuarnException "Transform child out of bounds".
ScriptingObjectPtr GetChild(ScriptingObjectPtr self, int32_t index);
} // namespace TransformScriptBindings
