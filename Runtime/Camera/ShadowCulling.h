#pragma once
// Shadow culling set-up: the region in which a camera draws shadows (the
// shadow distance, a cull sphere in front of the camera, the view frustum cut
// at that distance), the shadow fade values, and the planes that bound the
// casters whose shadows can fall into the view for one light.
#include <cstdint>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class Shader;

inline constexpr int32_t kMaxShadowCasterPlanes = 10;
inline constexpr float kUnusedShadowCullRadius = 1e15f;

enum ShadowFrustumPlane : int32_t
{
    kShadowPlaneLeft = 0,
    kShadowPlaneRight,
    kShadowPlaneBottom,
    kShadowPlaneTop,
    kShadowPlaneNear,
    kShadowPlaneFar,
    kShadowFrustumPlaneCount,
};

struct ShadowCullData
{
    float shadowDistance = 0.0f;
    Matrix4x4f shadowClipToWorld = Matrix4x4f::identity;
    float shadowFarDistance = 0.0f;
    Vector3f shadowCullCenter{0.0f, 0.0f, 0.0f};
    float shadowCullRadius = kUnusedShadowCullRadius;
    float shadowCullSquareRadius = kUnusedShadowCullRadius * kUnusedShadowCullRadius;
    bool useSphereCulling = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
};

// 0.4 for orthographic cameras, shrinking with the field of view to 0 at 180 degrees.
float CalculateShadowCullSphereFraction(bool orthographic, float fieldOfView);
// shadowProjection non-zero is the stable fit: a cull sphere is used.
void SetupShadowCullData(const Camera& camera, const Shader* replacementShader, int32_t replacementTag, int32_t shadowProjection,
                         float shadowDistance, ShadowCullData& out);
// The centre (w 1 when the sphere is used, else 0), the shadow distance and the radius.
void GetShadowCullSphere(const ShadowCullData& data, Vector4f& center, float& shadowDistance, float& radius);
// (1 - strength, far / distance, 1 / (0.2 distance), fade offset); without a radius the fade never starts.
Vector4f CalculateShadowFadeParams(float cameraFar, float lightStrength, float shadowDistance, float radius);

struct ShadowCasterPlaneInput
{
    Plane frustum[kShadowFrustumPlaneCount];
    bool skip[kShadowFrustumPlaneCount] = {};
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    bool orthographic = false;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    bool directional = true;
    // The light's direction for a directional light, else its position.
    Vector3f light{0.0f, 0.0f, 1.0f};
    float nearFraction = 1.0f;
    float farFraction = 1.0f;
};
// The planes in order; returns their count (at most kMaxShadowCasterPlanes).
int32_t CalculateShadowCasterCullingPlanes(ShadowCasterPlaneInput input, Plane (&out)[kMaxShadowCasterPlanes]);
