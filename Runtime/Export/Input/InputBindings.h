#pragma once
// The native bodies of QuarnEngine.Input and QuarnEngine.CameraRaycastHelper:
// reads of the input manager and the published touches, with argument
// exceptions for bad key codes, mouse buttons and touch indexes.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Touch;
struct Vector2f;
struct Vector3f;

// A ray as scripts pass it: origin, then direction.
struct ScriptingRay
{
    float origin[3];
    float direction[3];
};

namespace InputBindings
{
bool GetKeyInt(int32_t key);
bool GetKeyDownInt(int32_t key);
float GetAxisRaw(ScriptingStringPtr axisName);
bool GetButtonDown(ScriptingStringPtr buttonName);
bool GetMouseButton(int32_t button);
bool GetMouseButtonDown(int32_t button);
bool GetMouseButtonUp(int32_t button);
void GetTouch_Injected(int32_t index, Touch& result);
int32_t get_touchCount();
bool get_touchSupported();
bool get_mousePresent();
void get_mousePosition_Injected(Vector3f& result);
void get_mouseScrollDelta_Injected(Vector2f& result);
int32_t get_imeCompositionMode();
void set_imeCompositionMode(int32_t mode);
ScriptingStringPtr get_compositionString();
void get_compositionCursorPos_Injected(Vector2f& result);
void set_compositionCursorPos_Injected(const Vector2f& value);
} // namespace InputBindings

namespace CameraRaycastHelperBindings
{
// The wrapper of the game object that the mouse-event cast of the camera hits, or null.
ScriptingObjectPtr RaycastTry_Injected(ScriptingObjectPtr camera, const ScriptingRay& ray, float distance, int32_t layerMask);
ScriptingObjectPtr RaycastTry2D_Injected(ScriptingObjectPtr camera, const ScriptingRay& ray, float distance, int32_t layerMask);
} // namespace CameraRaycastHelperBindings
