#pragma once
// The native bodies of QuarnEngine.Camera. Instance members raise
// NullReferenceException for a null or destroyed `this` first. Values cross
// by reference (`_Injected`): inputs first, the result last.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Ray;
struct Rectf;
struct Vector2f;
struct Vector3f;

namespace CameraScriptBindings
{
float get_nearClipPlane(ScriptingObjectPtr self);
float get_farClipPlane(ScriptingObjectPtr self);
float get_fieldOfView(ScriptingObjectPtr self);
void set_fieldOfView(ScriptingObjectPtr self, float value);
void set_orthographicSize(ScriptingObjectPtr self, float value);
bool get_orthographic(ScriptingObjectPtr self);
float get_depth(ScriptingObjectPtr self);
int32_t get_cullingMask(ScriptingObjectPtr self);
int32_t get_eventMask(ScriptingObjectPtr self);
int32_t get_clearFlags(ScriptingObjectPtr self);
void get_pixelRect_Injected(ScriptingObjectPtr self, Rectf& result);
ScriptingObjectPtr get_targetTexture(ScriptingObjectPtr self);
int32_t get_targetDisplay(ScriptingObjectPtr self);
void WorldToScreenPoint_Injected(ScriptingObjectPtr self, const Vector3f& position, int32_t eye, Vector3f& result);
void ScreenToWorldPoint_Injected(ScriptingObjectPtr self, const Vector3f& position, int32_t eye, Vector3f& result);
void ScreenToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f& position, Vector3f& result);
void ScreenPointToRay_Injected(ScriptingObjectPtr self, const Vector2f& position, int32_t eye, Ray& result);
// The first enabled camera of an active game object tagged "MainCamera"; null when none.
ScriptingObjectPtr get_main();
int32_t GetAllCamerasCount();
// Null raises ArgumentNullException for "cam"; fills the cameras of the
// render manager's list and returns their count.
int32_t GetAllCamerasImpl(ScriptingArrayPtr cameras);
} // namespace CameraScriptBindings
