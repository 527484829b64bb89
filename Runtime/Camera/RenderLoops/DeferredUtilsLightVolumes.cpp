// The shapes a deferred light is drawn with: a quad over its screen
// rectangle, a sphere (two levels of detail) at a point light scaled by its
// range, or a pyramid along a spot light opening to its cone at its range.
// The meshes are the built-in resources, kept by instance id.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// In front of the near plane by a little, so the quad is never clipped by it.
constexpr float kLightQuadNearScale = 1.001f;
const char kCoarseSphereName[] = "icosahedron.fbx";
const char kFineSphereName[] = "icosphere.fbx";
const char kPyramidName[] = "pyramid.fbx";

// Ids are kept instead of pointers, so a mesh destroyed in the meantime is found missing at the
// next draw and no stale pointer is followed. Zero stands for a mesh that is not loaded.
LightVolumeMeshIDs gLightVolumeMeshes;

void ForgetLightVolumeMeshes(void*)
{
    gLightVolumeMeshes = LightVolumeMeshIDs();
}

// An id that is already set wins, so ids handed in through SetLightVolumeMeshIDs survive a later
// load. A failed lookup leaves 0 and is tried again at the next call.
void LoadMeshIfUnset(int32_t& id, const char* name)
{
    if (id != 0)
        return;
    const Object* mesh = GetBuiltinResourceManager().GetResource(Mesh::GetClassType(), name);
    id = mesh ? mesh->GetInstanceID() : 0;
}

Mesh* ResolveLightVolumeMesh(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    // The type check guards the cast: an id that names another kind of object gives null, and
    // DrawLightVolume then draws no mesh.
    return object && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

void DrawLightQuad(GfxDevice& device, const Camera& camera, const VisibleLight& light, uint32_t channels)
{
    const float depth = camera.GetNear() * kLightQuadNearScale;
    // In single-pass stereo each eye has its own screen rectangle, the left in slot 0 and the
    // right in slot 1. Otherwise slot 0 alone is read.
    if (device.GetRenderFlags().singlePassStereoMode != 0)
    {
        DrawFullScreenQuadForEye(device, camera, channels, light.screenRects[0], kCameraEyeLeft, depth);
        DrawFullScreenQuadForEye(device, camera, channels, light.screenRects[1], kCameraEyeRight, depth);
        return;
    }
    DrawFullScreenQuadForEye(device, camera, channels, light.screenRects[0], kFullScreenQuadMonoEye, depth);
}
} // namespace

void LoadLightVolumeMeshes()
{
    LoadMeshIfUnset(gLightVolumeMeshes.coarseSphere, kCoarseSphereName);
    LoadMeshIfUnset(gLightVolumeMeshes.fineSphere, kFineSphereName);
    LoadMeshIfUnset(gLightVolumeMeshes.pyramid, kPyramidName);
}

const LightVolumeMeshIDs& GetLightVolumeMeshIDs()
{
    return gLightVolumeMeshes;
}

void SetLightVolumeMeshIDs(const LightVolumeMeshIDs& ids)
{
    gLightVolumeMeshes = ids;
}

Matrix4x4f CalculateLightVolumeMatrix(const SharedLightData& light, const Matrix4x4f& lightToWorld)
{
    const float range = light.GetEffectiveRange();
    if (light.type == kLightPoint)
    {
        Matrix4x4f matrix;
        // A sphere needs no orientation, so the light's rotation is left out and the range goes
        // straight onto the diagonal.
        matrix.SetTranslate(light.GetPosition());
        matrix.Get(0, 0) = range;
        matrix.Get(1, 1) = range;
        matrix.Get(2, 2) = range;
        return matrix;
    }
    // Dividing by the cotangent multiplies by the tangent of the half angle. A 60 degree spot with
    // range 10 has a cotangent of about 1.732 and so a half width of about 5.77; at 90 degrees the
    // half width equals the range. The cotangent must not be 0.
    const float halfWidth = range / light.cotanHalfSpotAngle;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(halfWidth, halfWidth, range));
    Matrix4x4f matrix = lightToWorld;
    MultiplyMatrices4x4(matrix, scale);
    return matrix;
}

void DrawLightVolume(GfxDevice& device, const Camera& camera, const VisibleLight& light, const Matrix4x4f& lightToWorld,
                     const Matrix4x4f& /*worldToLight*/, bool fullScreen, uint32_t channels)
{
    const SharedLightData* data = light.light;
    if (!data)
        return;
    // Light types other than point and spot have no mesh here, so they take the quad even when
    // fullScreen is false.
    if (fullScreen || (data->type != kLightPoint && data->type != kLightSpot))
    {
        DrawLightQuad(device, camera, light, channels);
        return;
    }
    int32_t meshID = gLightVolumeMeshes.pyramid;
    // The height of the first rectangle picks the level of detail, in stereo too. A height equal
    // to the threshold still takes the coarse sphere.
    if (data->type == kLightPoint)
        meshID = light.screenRects[0].height > kFineLightSphereScreenHeight ? gLightVolumeMeshes.fineSphere : gLightVolumeMeshes.coarseSphere;
    if (Mesh* mesh = ResolveLightVolumeMesh(meshID))
        DrawMeshWithMatrix(channels, *mesh, -1, CalculateLightVolumeMatrix(*data, lightToWorld));
}

static StaticInitCleanupEntry gDeferredLightVolumesStaticInit(nullptr, &ForgetLightVolumeMeshes, 0);
