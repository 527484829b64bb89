#pragma once
// What the per-renderer-type visibility callbacks learn of the view that saw
// their renderers: a camera (kind 0) or a shadow view (kind 1).
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class Camera;
struct VisibleRendererList;

struct RendererCallbackContext
{
    int32_t kind = 0;
    // The caller's matrix, the camera's projection and its culling matrix.
    Matrix4x4f matrices[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    float viewPosition[4] = {0, 0, 0, 1};
    // Field of view, aspect, orthographic size, LOD size.
    float cameraValues[4] = {0, 0, 0, 0};
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    uint8_t orthographic = 0;
    uint8_t shadowView = 0;
};
using CullingCameraInfo = RendererCallbackContext;

void FillCullingCameraInfo(CullingCameraInfo& info, const Camera& camera, const Matrix4x4f& matrix);
// Each type's visibility callbacks with its visible renderers; types whose
// list is empty are skipped, callbacks or not.
void InvokeRendererTypeVisibleCallbacks(VisibleRendererList* lists, const CullingCameraInfo& info);
