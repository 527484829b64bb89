/*
 * Exposes a camera's field of view and focal length to animation as getter and setter pairs in one
 * table, registered for the Camera type. Each accessor receives a generic object, casts it to a
 * camera and goes through that camera's own methods. Registering and unregistering share the table
 * pointer.
 */
#include "Runtime/Camera/CameraAnimationBinding.h"
#include <cmath>
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"

namespace
{
const char kCameraBindingSource[] = "Runtime/Camera/CameraAnimationBinding";
constexpr int32_t kCameraBindingKind = 37;
// The projection mode that derives the field of view from the lens.
constexpr int32_t kCameraPhysicalProjection = 2;
using CameraPropertyTable = GenericPropertyBindingT<16>;
CameraPropertyTable* gCameraBinding = nullptr;

Camera& AsCamera(Object& target)
{
    // Unchecked cast: the target must really be a Camera.
    return static_cast<Camera&>(target);
}

float GetCameraFieldOfView(Object& t)
{
    const Camera& camera = AsCamera(t);
    if (camera.GetProjectionMatrixMode() != kCameraPhysicalProjection)
        return camera.GetFov();
    // Twice the arctangent, in degrees (114.59156 is 360/π), before any gate fit: sensor height 24
    // and focal length 50 give about 27.
    return 114.59156f * std::atan(camera.GetState().m_SensorSize.y * 0.5f / camera.GetFocalLength());
}

void SetCameraFieldOfView(Object& t, float v)
{
    Camera& camera = AsCamera(t);
    // Physical mode ignores the write, since SetFov would also change the focal length, which has
    // its own property.
    if (camera.GetProjectionMatrixMode() != kCameraPhysicalProjection)
        camera.SetFov(v);
}

float GetCameraFocalLength(Object& t) { return AsCamera(t).GetFocalLength(); }
void SetCameraFocalLength(Object& t, float v) { AsCamera(t).SetFocalLength(v); }
} // namespace

void RegisterCameraAnimationBinding()
{
    RegisterClassAnimationBinding(&RegisterCameraAnimationBinding, gCameraBinding, Camera::GetClassType(), kCameraBindingKind, kCameraBindingSource, __LINE__,
                                  [](CameraPropertyTable& table) {
                                      table.AddProperty("field of view", GetMessageParameterType(kMessageParameterFloat), &GetCameraFieldOfView, &SetCameraFieldOfView, 0);
                                      table.AddProperty("m_FocalLength", GetMessageParameterType(kMessageParameterFloat), &GetCameraFocalLength, &SetCameraFocalLength, 0);
                                  });
}

void UnregisterCameraAnimationBinding()
{
    // Must name the same function that was passed at registration.
    CancelAnimationModuleWait(&RegisterCameraAnimationBinding);
    DeleteAnimationBinding(gCameraBinding);
}
