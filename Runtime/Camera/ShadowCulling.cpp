/*
 * Computes the region in which a camera draws shadows and the planes that bound one light's
 * casters. Set-up copies the camera's culling data, then adds the shadow frustum's inverse matrix
 * and the cull sphere to the same ShadowCullData, which the sphere query reads later. The plane
 * calculation first classifies the six frustum planes against the light and keeps those that bound
 * casters, then adds planes through the silhouette edges. Classification has to come first,
 * because the edge steps compare the flags of two planes at a time.
 */
#include "Runtime/Camera/ShadowCulling.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCullingSetup.h"

namespace
{
constexpr float kOrthographicSphereFraction = 0.4f;
constexpr float kFadeFraction = 0.2f;
constexpr float kDirectionalEdgeDot = 0.01f;
constexpr float kLocalPlaneSlack = 0.01f;
constexpr float kShadowHomogeneousEpsilon = 1e-7f;
constexpr float kDirectionEpsilon = 1e-5f;
constexpr float kDirectionalNormalEpsilon = 0.001f;
// The side planes in their cycle.
constexpr int32_t kSideCycle[4] = {kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneRight, kShadowPlaneTop};
// The outward clip-space direction of each plane, in the order of ShadowFrustumPlane. Adding two
// gives the middle of the edge they share: left plus bottom is (-1, -1, 0).
const Vector3f kClipDirections[kShadowFrustumPlaneCount] = {
    Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
    Vector3f(0.0f, 1.0f, 0.0f),  Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f),
};

struct PlaneBuilder
{
    const ShadowCasterPlaneInput& input;
    Plane (&out)[kMaxShadowCasterPlanes];
    int32_t count = 0;
    // facing marks planes that casters cannot shadow the view from behind; edgeCapable is false
    // when the light lies almost in the plane, where its side is not well defined.
    bool facing[kShadowFrustumPlaneCount] = {};
    bool edgeCapable[kShadowFrustumPlaneCount] = {};

    bool Full() const { return count >= kMaxShadowCasterPlanes; }
    void Append(const Plane& plane)
    {
        if (!Full())
            out[count++] = plane;
    }

    Vector3f ClipToWorld(const Vector3f& clip, bool& negativeZ) const
    {
        negativeZ = clip.z < 0.0f;
        const Matrix4x4f& m = input.clipToWorld;
        const float w = m.Get(3, 0) * clip.x + m.Get(3, 1) * clip.y + m.Get(3, 2) * clip.z + m.Get(3, 3);
        // Written as a negated comparison so that a NaN w also yields the origin instead of
        // spreading through the division.
        if (!(std::fabs(w) > kShadowHomogeneousEpsilon))
            return Vector3f(0.0f, 0.0f, 0.0f);
        return m.MultiplyPoint3(clip) / w;
    }

    Vector3f EndPoint(const Vector3f& clip) const
    {
        bool negativeZ = false;
        Vector3f world = ClipToWorld(clip, negativeZ);
        // A perspective corner slides along its ray from the camera, which brings a far corner
        // back to the shadow distance when the matrix reaches further.
        if (!input.orthographic)
            world = input.cameraPosition + (world - input.cameraPosition) * (negativeZ ? input.nearFraction : input.farFraction);
        return world;
    }

    // a and b are the planes that share the edge; c is a plane across it, and the edge runs from
    // the side opposite c to the side of c. The new plane holds that edge and the light.
    void AddEdge(int32_t a, int32_t b, int32_t c)
    {
        const Vector3f base = kClipDirections[a] + kClipDirections[b];
        const Vector3f p0 = EndPoint(base - kClipDirections[c]);
        const Vector3f p1 = EndPoint(base + kClipDirections[c]);
        const Vector3f edge = p1 - p0;
        Vector3f normal;
        if (input.directional)
        {
            // Normalising the edge first makes the threshold below depend on its angle to the
            // light, not its length. An edge along the light spans no plane and is dropped.
            const float length = Magnitude(edge);
            const Vector3f e = length > kDirectionEpsilon ? edge / length : Vector3f(0.0f, 0.0f, 0.0f);
            normal = Cross(e, input.light);
            const float normalLength = Magnitude(normal);
            if (normalLength < kDirectionalNormalEpsilon)
                return;
            normal = normal / normalLength;
        }
        else
        {
            normal = Cross(edge, input.light - p0);
            const float normalLength = Magnitude(normal);
            if (normalLength < kDirectionEpsilon)
                return;
            normal = normal / normalLength;
        }
        float distance = -Dot(normal, p0);
        // The frustum normals point inwards, so their sum shows the inner side. Normal and
        // distance flip together, which keeps the plane where it is.
        if (Dot(normal, input.frustum[a].m_Normal + input.frustum[b].m_Normal) < 0.0f)
        {
            normal = -normal;
            distance = -distance;
        }
        Append(Plane(normal, distance));
    }
};
} // namespace

float CalculateShadowCullSphereFraction(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return kOrthographicSphereFraction;
    // A field of view of 60 gives t = 2/3 and a fraction of about 0.267; the clamp keeps the
    // result between 0 and 0.4.
    const float t = 1.0f - fieldOfView / 180.0f;
    return kOrthographicSphereFraction * (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
}

namespace
{
// The camera's culling data the shadow view carries to caster culling and shadow maps.
void CopyCameraCullingData(const Camera& camera, const CameraCullingSetup& setup, float shadowDistance, ShadowCullData& out)
{
    out.cullingMask = setup.cullingMask;
    out.position = setup.base.position;
    out.viewDirection = setup.viewDirection;
    out.cullingMatrix = setup.cullingViewProjection;
    out.projectionMatrix = camera.GetProjectionMatrix();
    out.worldToCamera = setup.worldToCamera;
    out.cameraToWorld = setup.cameraToWorld;
    out.worldToClip = setup.worldToClip;
    out.eyeWorldToClip[0] = setup.eyeWorldToClip[0];
    out.eyeWorldToClip[1] = setup.eyeWorldToClip[1];
    out.viewportWidth = static_cast<int32_t>(setup.screenViewport.width);
    out.viewportHeight = static_cast<int32_t>(setup.screenViewport.height);
    out.stereo = (setup.flags & kCameraCullingStereo) != 0;
    out.isOrthographic = camera.GetOrthographic();
    out.fullScreenLightRects = false;
    out.fieldOfView = setup.base.fieldOfView;
    out.aspect = setup.aspect;
    out.orthographicSize = camera.GetOrthographicSize();
    out.lodParameters.isOrthographic = out.isOrthographic;
    out.lodParameters.cameraPosition = out.position;
    out.lodParameters.fieldOfView = out.fieldOfView;
    out.lodParameters.orthoSize = out.orthographicSize;
    // The camera's planes with the far one at the shadow distance along the view.
    std::copy(std::begin(setup.shadowCullingPlanes), std::end(setup.shadowCullingPlanes), out.cullingPlanes);
    // Replaces the far plane just copied. With the camera at the origin looking along (0, 0, -1)
    // and a distance of 50, the plane is (0, 0, 1) with 50: depth 50 gives 0 and depth 60 gives
    // -10, outside.
    const Vector3f farNormal = -out.viewDirection;
    out.cullingPlanes[kShadowPlaneFar] = Plane(farNormal, -Dot(farNormal, out.position + out.viewDirection * shadowDistance));
    out.nearPlaneDistance = setup.nearClip;
    out.farPlaneOffset = Dot(out.viewDirection, out.position);
    out.nearClip = setup.nearClip;
    out.projectionNear = setup.cullingNear;
    out.projectionFar = setup.cullingFar;
    std::copy(std::begin(setup.layerCullDistances), std::end(setup.layerCullDistances), out.layerCullDistances);
    out.layerCullSpherical = setup.layerCullSpherical;
}
} // namespace

void SetupShadowCullData(const Camera& camera, const Shader* replacementShader, int32_t replacementTag, int32_t shadowProjection,
                         float shadowDistance, ShadowCullData& out)
{
    CameraCullingSetup setup;
    ExtractCameraCullingSetup(camera, false, setup);
    SetupShadowCullData(camera, setup, replacementShader, replacementTag, shadowProjection, shadowDistance, out);
}

void SetupShadowCullData(const Camera& camera, const CameraCullingSetup& setup, const Shader* replacementShader, int32_t replacementTag,
                         int32_t shadowProjection, float shadowDistance, ShadowCullData& out)
{
    CopyCameraCullingData(camera, setup, shadowDistance, out);
    out.shadowDistance = shadowDistance;
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    Matrix4x4f worldToClip;
    if (camera.GetProjectionMatrixMode() != kProjectionExplicit)
    {
        const float aspect = camera.GetAspect();
        if (camera.GetOrthographic())
        {
            const float size = camera.GetOrthographicSize();
            worldToClip.SetOrtho(-size * aspect, size * aspect, -size, size, camera.GetNear(), shadowDistance);
        }
        else
            worldToClip.SetPerspective(camera.GetFov(), aspect, camera.GetNear(), shadowDistance);
        MultiplyMatrices4x4(worldToClip, camera.GetWorldToCameraMatrix());
        out.shadowFarDistance = shadowDistance;
    }
    else
    {
        // An explicit projection is used as it is; its own far distance is recorded so that the
        // caster planes can scale the corners back to the shadow distance.
        worldToClip = camera.GetWorldToClipMatrix();
        out.shadowFarDistance = camera.GetFar();
    }
    out.shadowClipToWorld = Matrix4x4f::identity;
    InvertGeneralMatrix(worldToClip, out.shadowClipToWorld);

    out.useSphereCulling = shadowProjection != 0;
    if (out.useSphereCulling)
    {
        // Centre and radius add up to the shadow distance along the view: with a field of view of
        // 60 and a distance of 150, the centre lies 40 ahead and the radius is 110.
        const float q = CalculateShadowCullSphereFraction(camera.GetOrthographic(), camera.GetFov());
        const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
        out.shadowCullCenter = camera.GetPosition() + forward * (q * shadowDistance);
        out.shadowCullRadius = (1.0f - q) * shadowDistance;
    }
    else
    {
        out.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
        out.shadowCullRadius = kUnusedShadowCullRadius;
    }
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;
}

void GetShadowCullSphere(const ShadowCullData& data, Vector4f& center, float& shadowDistance, float& radius)
{
    center = Vector4f(data.shadowCullCenter, data.useSphereCulling ? 1.0f : 0.0f);
    shadowDistance = data.shadowDistance;
    // Without a sphere the shadow distance stands in for the huge unused radius.
    radius = data.useSphereCulling ? data.shadowCullRadius : data.shadowDistance;
}

Vector4f CalculateShadowFadeParams(float cameraFar, float lightStrength, float shadowDistance, float radius)
{
    if (!(radius > 0.0f))
        return Vector4f(1.0f - lightStrength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    // With distance and radius both 100, z is 0.05 and w is -4, so d * z + w goes from 0 at 80 to
    // 1 at 100.
    const float z = 1.0f / (kFadeFraction * shadowDistance);
    return Vector4f(1.0f - lightStrength, cameraFar / shadowDistance, z, -(radius - kFadeFraction * shadowDistance) * z);
}

// The input is taken by value because the planes of a local light may be shifted below.
int32_t CalculateShadowCasterCullingPlanes(ShadowCasterPlaneInput input, Plane (&out)[kMaxShadowCasterPlanes])
{
    PlaneBuilder builder{input, out};
    for (int32_t i = 0; i < kShadowFrustumPlaneCount && !builder.Full(); ++i)
    {
        Plane& plane = input.frustum[i];
        const float dot = Dot(input.light, plane.m_Normal);
        bool kept;
        if (input.directional)
        {
            // Light that leaves through a plane carries no shadows in from casters beyond it, so
            // the plane bounds them. Light (0, -1, 0) against a bottom plane with normal (0, 1, 0)
            // gives -1 and is kept; the top plane gives 1 and is dropped.
            builder.facing[i] = dot < 0.0f;
            builder.edgeCapable[i] = std::fabs(dot) > kDirectionalEdgeDot;
            kept = dot < 0.0f;
        }
        else
        {
            builder.facing[i] = false;
            builder.edgeCapable[i] = true;
            // Signed distance of the light from the plane; a light on the inner side throws the
            // shadows of casters beyond the plane away from the view.
            const float t = dot + plane.m_Distance;
            kept = t > -kLocalPlaneSlack;
            if (kept)
            {
                builder.facing[i] = true;
                builder.edgeCapable[i] = t >= kLocalPlaneSlack;
                // A light just outside pulls the plane out to itself: t = -0.004 adds 0.004 to the
                // distance.
                if (t < 0.0f)
                    plane.m_Distance -= t;
            }
        }
        if (kept && !input.skip[i])
            builder.Append(plane);
    }
    // Neighbours in the cycle share an edge. Where one faces and the other does not, the edge is
    // on the silhouette, and a plane through it closes the volume where the other plane was
    // dropped.
    for (int32_t k = 0; k < 4 && !builder.Full(); ++k)
    {
        const int32_t a = kSideCycle[k], b = kSideCycle[(k + 1) % 4];
        if (!input.skip[a] && builder.edgeCapable[a] && builder.edgeCapable[b] && builder.facing[a] != builder.facing[b])
            builder.AddEdge(a, b, kShadowPlaneFar);
    }
    // The near and far rectangles have four edges each. Edges beyond the plane limit are left out,
    // which can only enlarge the volume.
    for (int32_t end : {kShadowPlaneNear, kShadowPlaneFar})
    {
        if (input.skip[end] || !builder.edgeCapable[end])
            continue;
        for (int32_t k = 0; k < 4 && !builder.Full(); ++k)
        {
            const int32_t side = kSideCycle[k];
            if (builder.edgeCapable[side] && builder.facing[side] != builder.facing[end])
                builder.AddEdge(end, side, kSideCycle[(k + 1) % 4]);
        }
    }
    return builder.count;
}
