/*
 * Gives scripts access to cameras and keeps no state of its own. A call with a self argument turns
 * the script object into its native camera through BoundCameraOf and forwards to one camera
 * method. Plain values are returned, structs are written to the result reference, and cameras or
 * textures go back as script wrappers. The calls without self ask for the main camera or list the
 * cameras known to the render manager.
 */
#include "Runtime/Camera/ScriptBindings/CameraScriptBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// Returns a reference, so callers make no null check of their own; a self without a native camera
// is left to GetReference.
Camera& BoundCameraOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Camera>(self).GetReference();
}

// The eye arrives from script as a plain integer. Anything other than left or right becomes mono,
// so the cast never produces a value outside the enum.
CameraEye ToEye(int32_t eye)
{
    return eye == kCameraEyeLeft || eye == kCameraEyeRight ? static_cast<CameraEye>(eye) : kCameraEyeMono;
}
} // namespace

float CameraScriptBindings::get_nearClipPlane(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetNear();
}

float CameraScriptBindings::get_farClipPlane(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetFar();
}

float CameraScriptBindings::get_fieldOfView(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetFov();
}

void CameraScriptBindings::set_fieldOfView(ScriptingObjectPtr self, float value)
{
    BoundCameraOf(self).SetFov(value);
}

void CameraScriptBindings::set_orthographicSize(ScriptingObjectPtr self, float value)
{
    BoundCameraOf(self).SetOrthographicSize(value);
}

bool CameraScriptBindings::get_orthographic(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetOrthographic();
}

float CameraScriptBindings::get_depth(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetDepth();
}

int32_t CameraScriptBindings::get_cullingMask(ScriptingObjectPtr self)
{
    // The cast keeps the bit pattern: a mask with all 32 bits set reads as -1 in script.
    return static_cast<int32_t>(BoundCameraOf(self).GetCullingMask());
}

int32_t CameraScriptBindings::get_eventMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(BoundCameraOf(self).GetEventMask());
}

int32_t CameraScriptBindings::get_clearFlags(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetClearFlags();
}

void CameraScriptBindings::get_pixelRect_Injected(ScriptingObjectPtr self, Rectf& result)
{
    result = BoundCameraOf(self).GetScreenViewportRect();
}

ScriptingObjectPtr CameraScriptBindings::get_targetTexture(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(BoundCameraOf(self).GetTargetTexture());
}

int32_t CameraScriptBindings::get_targetDisplay(ScriptingObjectPtr self)
{
    return BoundCameraOf(self).GetTargetDisplay();
}

void CameraScriptBindings::WorldToScreenPoint_Injected(ScriptingObjectPtr self, const Vector3f& position, int32_t eye, Vector3f& result)
{
    result = BoundCameraOf(self).WorldToScreenPoint(position, ToEye(eye));
}

void CameraScriptBindings::ScreenToWorldPoint_Injected(ScriptingObjectPtr self, const Vector3f& position, int32_t eye, Vector3f& result)
{
    result = BoundCameraOf(self).ScreenToWorldPoint(position, ToEye(eye));
}

void CameraScriptBindings::ScreenToViewportPoint_Injected(ScriptingObjectPtr self, const Vector3f& position, Vector3f& result)
{
    result = BoundCameraOf(self).ScreenToViewportPoint(position);
}

void CameraScriptBindings::ScreenPointToRay_Injected(ScriptingObjectPtr self, const Vector2f& position, int32_t eye, Ray& result)
{
    result = BoundCameraOf(self).ScreenPointToRay(position.x, position.y, ToEye(eye));
}

ScriptingObjectPtr CameraScriptBindings::get_main()
{
    return Scripting::ScriptingWrapperFor(FindMainCamera());
}

int32_t CameraScriptBindings::GetAllCamerasCount()
{
    return static_cast<int32_t>(GetRenderManager().GetAllCamerasCount());
}

int32_t CameraScriptBindings::GetAllCamerasImpl(ScriptingArrayPtr cameras)
{
    if (!cameras)
        Scripting::RaiseArgumentNullException("cam");
    const RenderManager& manager = GetRenderManager();
    dynamic_array<Camera*> list(kMemTempAlloc);
    // The new elements hold no valid pointers until GetAllCameras fills them. The second resize
    // cuts the list to the number it reports as written, so no unfilled entry is copied to the
    // script array.
    list.resize_uninitialized(manager.GetAllCamerasCount());
    list.resize_uninitialized(manager.GetAllCameras(list.data(), list.size()));
    Scripting::NativeObjectsToManagedArray(list.data(), list.size(), cameras);
    const size_t length = Scripting::GetScriptingArraySize(cameras);
    // Reports how many entries can be used, the smaller of both sizes: 5 cameras with an array of
    // 3 give 3, and 2 cameras with an array of 8 give 2.
    return static_cast<int32_t>(list.size() < length ? list.size() : length);
}
