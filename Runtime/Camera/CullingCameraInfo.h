#pragma once
// What the per-renderer-type visibility callbacks learn of the view that saw
// their renderers: a camera (kind 0) or a shadow view (kind 1).
#include <cstdint>
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
struct ShadowCullData;
struct VisibleRendererList;

using CullingCameraInfo = RendererCallbackContext;

void FillCullingCameraInfo(CullingCameraInfo& info, const Camera& camera, const Matrix4x4f& matrix);
// A light's shadow view of the pass the shadow data was set up for.
void FillCullingCameraInfoFromShadowData(CullingCameraInfo& info, const ShadowCullData& data, const Matrix4x4f& matrix);
// Each type's visibility callbacks with its visible renderers; types whose
// list is empty are skipped, callbacks or not.
void InvokeRendererTypeVisibleCallbacks(VisibleRendererList* lists, const CullingCameraInfo& info);
