#pragma once
// A camera's state gathered once before it is culled: matrices (with a
// non-oblique culling variant and the eye matrices), position and axes, clip
// distances, the shadow distance and shadow planes, layer cull distances,
// the culling mask and flags.
#include <cstdint>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Camera;
struct LightCullingCamera;

constexpr int32_t kCameraCullingPlaneCount = 6;

// Flag bits of the set-up.
enum CameraCullingSetupFlags : uint32_t
{
    kCameraCullingAlwaysA = 1u << 2,
    kCameraCullingAlwaysB = 1u << 3,
    kCameraCullingStereo = 1u << 4,
    // Shadows are culled over the whole shadow distance.
    kCameraCullingFullShadowDistance = 1u << 6,
};

// What the camera itself gives for culling.
struct CameraCullingBase
{
    float fieldOfView = 60.0f;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Vector3f position{0, 0, 0};
    // Left, right, bottom, top, near, far of the culling matrix.
    Plane cullingPlanes[kCameraCullingPlaneCount] = {};
    float farPlaneDistance = 0.0f;
};

struct CameraCullingSetup
{
    CameraCullingBase base;
    float farClip = 0.0f;
    uint64_t clearedMask = 0;
    Rectf screenViewport{0, 0, 0, 0};
    Vector3f viewDirection{0, 0, -1};
    float cullingNear = 0.0f;
    float cullingFar = 0.0f;
    float nearClip = 0.0f;
    float farClipAgain = 0.0f;
    float aspect = 1.0f;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f inverseCullingViewProjection = Matrix4x4f::identity;
    Matrix4x4f cullingViewProjection = Matrix4x4f::identity;
    Matrix4x4f nonObliqueProjection = Matrix4x4f::identity;
    Matrix4x4f eyeWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Vector3f up{0, 1, 0};
    Vector3f right{1, 0, 0};
    Vector3f forward{0, 0, 1};
    Vector3f position{0, 0, 0};
    float lodSize = 0.0f;
    uint64_t sceneCullingMask = 0;
    uint32_t cameraType = 0;
    Plane shadowCullingPlanes[kCameraCullingPlaneCount] = {};
    float shadowFarDistance = 0.0f;
    Plane cameraPlanes[kCameraCullingPlaneCount] = {};
    float layerCullDistances[32] = {};
    uint8_t layerCullSpherical = 0;
    uint32_t cullingMask = 0;
    int32_t cameraInstanceID = 0;
    uint32_t clearedValue = 0;
    uint32_t eventMask = 0;
    bool isOrthographic = false;
    bool explicitProjection = false;
    float shadowDistanceSlot = 0.0f;
    int32_t planeCount = 0;
    Matrix4x4f stereoView = Matrix4x4f::identity;
    Matrix4x4f stereoProjection = Matrix4x4f::identity;
    float stereoSeparation = 0.0f;
    uint32_t flags = 0;
};

// False, with the set-up untouched, when the camera's normalised viewport is
// empty (width or height at most 1e-5) or lies wholly outside 0..1.
bool ExtractCameraCullingSetup(const Camera& camera, bool stereoRequested, CameraCullingSetup& out);

// What light culling reads of the set-up.
void FillLightCullingCamera(const CameraCullingSetup& setup, LightCullingCamera& out);
