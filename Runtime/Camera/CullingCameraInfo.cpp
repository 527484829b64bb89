#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

void FillCullingCameraInfo(CullingCameraInfo& info, const Camera& camera, const Matrix4x4f& matrix)
{
    info = CullingCameraInfo();
    info.kind = 0;
    info.matrices[0] = matrix;
    info.matrices[1] = camera.GetProjectionMatrix();
    info.matrices[2] = camera.GetWorldToClipMatrix();
    const Vector3f position = camera.GetPosition();
    info.viewPosition[0] = position.x;
    info.viewPosition[1] = position.y;
    info.viewPosition[2] = position.z;
    info.cameraValues[0] = camera.GetFov();
    info.cameraValues[1] = camera.GetAspect();
    info.cameraValues[2] = camera.GetOrthographicSize();
    info.nearPlane = camera.GetNear();
    info.farPlane = camera.GetFar();
    info.orthographic = camera.GetOrthographic() ? 1 : 0;
    info.shadowView = 0;
}

void FillCullingCameraInfoFromShadowData(CullingCameraInfo& info, const ShadowCullData& data, const Matrix4x4f& matrix)
{
    info = CullingCameraInfo();
    info.kind = 1;
    info.matrices[0] = matrix;
    info.matrices[1] = data.projectionMatrix;
    info.matrices[2] = data.cullingMatrix;
    info.viewPosition[0] = data.position.x;
    info.viewPosition[1] = data.position.y;
    info.viewPosition[2] = data.position.z;
    info.cameraValues[0] = data.fieldOfView;
    info.cameraValues[1] = data.aspect;
    info.cameraValues[2] = data.orthographicSize;
    info.nearPlane = data.nearClip;
    info.farPlane = data.shadowDistance;
    info.orthographic = data.isOrthographic ? 1 : 0;
    info.shadowView = 1;
}

void InvokeRendererTypeVisibleCallbacks(VisibleRendererList* lists, const CullingCameraInfo& info)
{
    for (int32_t type = 0; type < kVisibleRendererTypeCount; ++type)
    {
        dynamic_array<BaseRenderer*>& renderers = lists[type].renderers;
        if (renderers.empty())
            continue;
        GlobalCallbacks::Get().prepareRenderNodes[type].Invoke(renderers.data(), static_cast<int32_t>(renderers.size()), info);
    }
}

void BaseRenderer::InvokeVisibilityCallbacks()
{
    const Camera* const camera = GetRenderManager().GetCurrentCamera();
    if (!camera)
        return;
    const uint32_t type = GetRendererData().GetKind();
    if (type >= static_cast<uint32_t>(kVisibleRendererTypeCount))
        return;
    CullingCameraInfo info;
    FillCullingCameraInfo(info, *camera, camera->GetWorldToCameraMatrix());
    BaseRenderer* self = this;
    GlobalCallbacks::Get().prepareRenderNodes[type].Invoke(&self, 1, info);
}
