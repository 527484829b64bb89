#include "Runtime/Export/Input/InputBindings.h"
#include <cstring>
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// Scripts run after the global managers are loaded: a missing manager reads
// as no input at all.
const InputManager* Input()
{
    return GetInputManagerPtr();
}

// False for key 0; raises for codes outside the table.
bool CheckKey(int32_t key)
{
    if (key == 0)
        return false;
    if (key < 0 || key >= kKeyCodeCount)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    return Input() != nullptr;
}

int32_t MouseKey(int32_t button)
{
    if (button < 0 || button >= kMouseButtonKeyCount)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    return kMouseButtonKeyBase + button;
}

bool IsPressed(const InputManager* input, int32_t key)
{
    return input && (input->GetKey(key) || input->GetKeyDown(key));
}
} // namespace

bool InputBindings::GetKeyInt(int32_t key)
{
    return CheckKey(key) && IsPressed(Input(), key);
}

bool InputBindings::GetKeyDownInt(int32_t key)
{
    return CheckKey(key) && Input()->GetKeyDown(key);
}

float InputBindings::GetAxisRaw(ScriptingStringPtr axisName)
{
    ManagedStringArgument name(axisName);
    return Input() ? Input()->GetAxisRaw(name.ToCoreString().c_str()) : 0.0f;
}

bool InputBindings::GetButtonDown(ScriptingStringPtr buttonName)
{
    ManagedStringArgument name(buttonName);
    return Input() && Input()->GetButtonDown(name.ToCoreString().c_str());
}

bool InputBindings::GetMouseButton(int32_t button)
{
    return IsPressed(Input(), MouseKey(button));
}

bool InputBindings::GetMouseButtonDown(int32_t button)
{
    const int32_t key = MouseKey(button);
    return Input() && Input()->GetKeyDown(key);
}

bool InputBindings::GetMouseButtonUp(int32_t button)
{
    const int32_t key = MouseKey(button);
    return Input() && Input()->GetKeyUp(key);
}

void InputBindings::GetTouch_Injected(int32_t index, Touch& result)
{
    result = Touch();
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    Touch touch;
    if (!GetTouch(static_cast<uint32_t>(index), touch))
        Scripting::RaiseArgumentException("Internal error.");
    result = touch;
}

int32_t InputBindings::get_touchCount()
{
    return static_cast<int32_t>(GetTouchCount());
}

bool InputBindings::get_touchSupported()
{
    return true;
}

bool InputBindings::get_mousePresent()
{
    return IsMousePresent();
}

void InputBindings::get_mousePosition_Injected(Vector3f& result)
{
    const Vector2f position = Input() ? Input()->GetMousePosition() : Vector2f(0.0f, 0.0f);
    result = Vector3f(position.x, position.y, 0.0f);
}

void InputBindings::get_mouseScrollDelta_Injected(Vector2f& result)
{
    result = Input() ? Input()->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

int32_t InputBindings::get_imeCompositionMode()
{
    return Input() ? Input()->GetIMECompositionMode() : 0;
}

void InputBindings::set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}

ScriptingStringPtr InputBindings::get_compositionString()
{
    const char* text = Input() ? Input()->GetCompositionString().c_str() : "";
    return Scripting::NewStringWithLength(text, std::strlen(text));
}

void InputBindings::get_compositionCursorPos_Injected(Vector2f& result)
{
    result = Input() ? Input()->GetCompositionCursorPosition() : Vector2f(0.0f, 0.0f);
}

void InputBindings::set_compositionCursorPos_Injected(const Vector2f& value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPosition(value);
}

namespace
{
ScriptingObjectPtr RaycastFromScripting(MouseEventsRaycast raycast, ScriptingObjectPtr camera, const ScriptingRay& ray, float distance,
                                        int32_t layerMask)
{
    const Ray native(Vector3f(ray.origin[0], ray.origin[1], ray.origin[2]),
                     Vector3f(ray.direction[0], ray.direction[1], ray.direction[2]));
    return Scripting::ScriptingWrapperFor(raycast(ScriptingObjectOfType<Camera>(camera).GetReference(), native, distance, layerMask));
}
} // namespace

ScriptingObjectPtr CameraRaycastHelperBindings::RaycastTry_Injected(ScriptingObjectPtr camera, const ScriptingRay& ray, float distance,
                                                                     int32_t layerMask)
{
    return RaycastFromScripting(&MouseEventsRaycast3D, camera, ray, distance, layerMask);
}

ScriptingObjectPtr CameraRaycastHelperBindings::RaycastTry2D_Injected(ScriptingObjectPtr camera, const ScriptingRay& ray, float distance,
                                                                       int32_t layerMask)
{
    return RaycastFromScripting(&MouseEventsRaycast2D, camera, ray, distance, layerMask);
}
