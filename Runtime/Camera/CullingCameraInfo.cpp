/*
 * Packs a view's matrices, position, lens values and clip distances into one record and hands it
 * to the callbacks registered per renderer type. One filler reads a live camera, the other a
 * light's shadow data; both derive orientation and far-plane width through the same two helpers,
 * so callbacks see one layout for either view. The record then goes out with a whole list of
 * visible renderers per type, or with a single renderer for the current camera.
 */
#include "Runtime/Camera/CullingCameraInfo.h"
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The view's orientation from its world-to-view matrix: camera space looks
// down -z, so the view's forward is minus its third row and its up the second.
Quaternionf ViewRotationOf(const Matrix4x4f& worldToView)
{
    const Vector3f up(worldToView.Get(1, 0), worldToView.Get(1, 1), worldToView.Get(1, 2));
    const Vector3f forward(-worldToView.Get(2, 0), -worldToView.Get(2, 1), -worldToView.Get(2, 2));
    Quaternionf rotation = Quaternionf::identity;
    // A matrix whose rows give no usable look rotation yields identity, whatever the failed call
    // left in the result.
    if (!LookRotationToQuaternion(forward, up, rotation))
        rotation = Quaternionf::identity;
    return rotation;
}

// The view's width at its far plane: a perspective view's grows with the
// distance, an orthographic one's is the same everywhere.
float FarPlaneWidth(bool orthographic, float fieldOfView, float aspect, float orthographicSize, float farPlane)
{
    // The orthographic size is half the view's height: size 5 at aspect 2 gives a width of 20.
    if (orthographic)
        return 2.0f * orthographicSize * aspect;
    // The field of view is vertical and in degrees; 60 degrees, aspect 2 and far plane 100 give 2
    // * 100 * tan(30°) * 2, about 231.
    return 2.0f * farPlane * std::tan(fieldOfView * 0.5f * 0.017453292f) * aspect;
}
} // namespace

void FillCullingCameraInfo(CullingCameraInfo& info, const Camera& camera, const Matrix4x4f& matrix)
{
    // The reset drops values left from an earlier view, so a record can be reused.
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
    info.worldToCamera = camera.GetWorldToCameraMatrix();
    // Orientation follows the caller's matrix, while worldToCamera above comes from the camera;
    // the two differ if the caller passes another matrix.
    info.viewRotation = ViewRotationOf(matrix);
    info.viewVelocity = camera.GetVelocity();
    info.farPlaneWidth = FarPlaneWidth(info.orthographic != 0, info.cameraValues[0], info.cameraValues[1], info.cameraValues[2], info.farPlane);
}

void FillCullingCameraInfoFromShadowData(CullingCameraInfo& info, const ShadowCullData& data, const Matrix4x4f& matrix)
{
    // No velocity is filled in for a shadow view, so viewVelocity keeps its value from this reset.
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
    // The shadow distance serves as far plane, and so also sets the width computed below.
    info.farPlane = data.shadowDistance;
    info.orthographic = data.isOrthographic ? 1 : 0;
    info.shadowView = 1;
    info.worldToCamera = data.worldToCamera;
    info.viewRotation = ViewRotationOf(matrix);
    info.farPlaneWidth = FarPlaneWidth(info.orthographic != 0, info.cameraValues[0], info.cameraValues[1], info.cameraValues[2], info.farPlane);
}

void InvokeRendererTypeVisibleCallbacks(VisibleRendererList* lists, const CullingCameraInfo& info)
{
    // The type indexes both arrays, so lists must hold kVisibleRendererTypeCount entries in
    // callback order.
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
    // Kinds without a callback slot are turned away here, before they could index past the table.
    const uint32_t type = GetRendererData().GetKind();
    if (type >= static_cast<uint32_t>(kVisibleRendererTypeCount))
        return;
    CullingCameraInfo info;
    FillCullingCameraInfo(info, *camera, camera->GetWorldToCameraMatrix());
    // The callbacks take an array of renderers; this local acts as an array of one and lives only
    // until Invoke returns.
    BaseRenderer* self = this;
    GlobalCallbacks::Get().prepareRenderNodes[type].Invoke(&self, 1, info);
}
