#pragma once
// The view a renderer type's callbacks prepare for, handed to the per-type
// lists of GlobalCallbacks before a camera view (kind 0) or a shadow-casting
// light view (kind 1) renders. One definition for the camera road that fills
// it and the renderer types that read it.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct RendererCallbackContext
{
    int32_t kind = 0;
    // The caller's matrix (world to view), the camera's projection and its culling matrix.
    Matrix4x4f matrices[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    float viewPosition[4] = {0, 0, 0, 1};
    // Field of view, aspect, orthographic size, LOD size.
    float cameraValues[4] = {0, 0, 0, 0};
    // The camera's near plane, or the shadow view's own value.
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    uint8_t orthographic = 0;
    // Set for shadow-casting light views.
    uint8_t shadowView = 0;
    // The camera's own world-to-camera matrix (in a shadow view, that of the
    // camera the shadows are for).
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    // The view's orientation in world space: forward is its +z, up its +y.
    Quaternionf viewRotation = Quaternionf::identity;
    // World units per second; zero for shadow views.
    Vector3f viewVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Width of the view at its far plane (orthographic: the view's width), world units.
    float farPlaneWidth = 0.0f;
};
