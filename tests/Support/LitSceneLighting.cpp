/*
 * Works out on the CPU how points of the lit test scene are lit. A caller traces a window position
 * to a LitSceneHit and hands that hit to the lighting terms and to the shadow, fade and edge
 * queries, which keep no state between calls. Surface numbers tie the steps together: tracing
 * packs cube and face into one integer, and later functions unpack it.
 */
#include "tests/Support/LitSceneLighting.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "tests/Support/LitSceneContent.h"

namespace
{
constexpr float kLitDegreesToRadians = 3.14159265358979f / 180.0f;
// The shadow sphere ahead of a perspective camera, as a share of the shadow
// distance, at a 180 degree field of view and at 0.
constexpr float kShadowSphereShareAtNoView = 0.4f;
// Shadows fade over this share of the shadow distance, at the sphere's rim.
constexpr float kShadowFadeShare = 0.2f;
// The engine's attenuation texture: this many texels of 16-bit falloff, the last one 0.
constexpr int32_t kAttenuationTexels = 1024;

struct TracedRay
{
    Vector3f origin;
    Vector3f direction;
};

// Entry and exit distances of the ray through the box (entry > exit: a miss),
// and the face the ray enters by.
struct BoxCrossing
{
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int32_t face = -1;
};

// Clips the ray against the three pairs of parallel faces in turn; the latest entry and the
// earliest exit bound the part inside the box.
BoxCrossing CrossBox(const TracedRay& ray, const Vector3f& center, float halfSize)
{
    BoxCrossing crossing;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const float o = ray.origin[axis] - center[axis];
        const float d = ray.direction[axis];
        // A ray parallel to these faces would divide by almost zero. Between them it leaves the
        // interval alone; outside, the exit of -1 makes both callers reject the box.
        if (std::fabs(d) < 1e-12f)
        {
            if (std::fabs(o) > halfSize)
                crossing.exit = -1.0f;
            continue;
        }
        float near = (-halfSize - o) / d;
        float far = (halfSize - o) / d;
        // Entering through the face whose normal points against the ray: faces 0 +x, 1 -x, 2 +y ...
        int32_t face = 2 * axis + (d < 0.0f ? 0 : 1);
        if (near > far)
            std::swap(near, far);
        if (near > crossing.enter)
        {
            crossing.enter = near;
            crossing.face = face;
        }
        crossing.exit = std::min(crossing.exit, far);
    }
    return crossing;
}

bool PassesThrough(const TracedRay& ray, const Vector3f& center, float halfSize)
{
    const BoxCrossing crossing = CrossBox(ray, center, halfSize);
    // Needing a positive exit drops boxes wholly behind the origin, while an origin inside the box
    // still counts.
    return crossing.enter <= crossing.exit && crossing.exit > 0.0f;
}

Vector3f FaceNormal(int32_t face)
{
    Vector3f normal(0.0f, 0.0f, 0.0f);
    // Undoes CrossBox's numbering: face 3 gives axis 1 and an odd remainder, hence (0, -1, 0).
    normal[face / 2] = face % 2 == 0 ? 1.0f : -1.0f;
    return normal;
}

Vector3f CameraAxis(const LitScene& scene, int32_t axis)
{
    Matrix4x4f rotation;
    QuaternionToMatrix(scene.cameraRotation, rotation);
    return Vector3f(rotation.m_Data[4 * axis], rotation.m_Data[4 * axis + 1], rotation.m_Data[4 * axis + 2]);
}

// The box of a surface (0 the ground, flat; else its cube) as centre and half extents.
void SurfaceBox(const LitScene& scene, int32_t surface, Vector3f& center, Vector3f& half)
{
    center = Vector3f(0.0f, 0.0f, 0.0f);
    half = Vector3f(scene.groundHalfSize, 0.0f, scene.groundHalfSize);
    if (surface <= 0)
        return;
    // Surface 9 gives 8 / 6 = 1, the second cube, whichever face was hit. The index is unchecked,
    // so the surface must come from the same scene.
    const LitSceneCube& cube = scene.cubes[size_t(surface - 1) / 6];
    center = cube.center;
    half = Vector3f(cube.size, cube.size, cube.size) * 0.5f;
}

float AttenuationTexel(int32_t index)
{
    index = std::clamp(index, 0, kAttenuationTexels - 1);
    const float value = index < kAttenuationTexels - 1 ? LightFalloff(float(index) / float(kAttenuationTexels)) : 0.0f;
    return std::round(value * 65535.0f) / 65535.0f;
}

// The texture's bilinear lookup at u, clamped at its ends.
float SampleAttenuation(float u)
{
    // Texel centres lie at half steps. A u of 0.5 gives 511.5, an even mix of texels 511 and 512;
    // a u of 1 gives 1023.5, where both indices clamp to the last texel and the result is 0.
    const float position = u * float(kAttenuationTexels) - 0.5f;
    const float first = std::floor(position);
    const float blend = position - first;
    const int32_t index = static_cast<int32_t>(first);
    return AttenuationTexel(index) * (1.0f - blend) + AttenuationTexel(index + 1) * blend;
}
} // namespace

LitSceneHit TraceLitScene(const LitScene& scene, float x, float y)
{
    const float tangent = std::tan(scene.fieldOfView * 0.5f * kLitDegreesToRadians);
    const float aspect = float(scene.width) / float(scene.height);
    const float ndcX = 2.0f * x / float(scene.width) - 1.0f;
    const float ndcY = 2.0f * y / float(scene.height) - 1.0f;
    const Vector3f direction =
        Normalize(CameraAxis(scene, 2) + CameraAxis(scene, 0) * (ndcX * tangent * aspect) + CameraAxis(scene, 1) * (ndcY * tangent));
    const TracedRay ray{scene.cameraPosition, direction};

    LitSceneHit hit;
    float nearest = std::numeric_limits<float>::infinity();
    // A level or rising ray skips the ground, which also keeps a zero y out of the division.
    if (direction.y < 0.0f)
    {
        const float t = -ray.origin.y / direction.y;
        const Vector3f p = ray.origin + direction * t;
        if (std::fabs(p.x) <= scene.groundHalfSize && std::fabs(p.z) <= scene.groundHalfSize)
        {
            nearest = t;
            hit = LitSceneHit{0, p, Vector3f(0.0f, 1.0f, 0.0f), scene.groundAlbedo};
        }
    }
    for (size_t i = 0; i < scene.cubes.size(); ++i)
    {
        const BoxCrossing crossing = CrossBox(ray, scene.cubes[i].center, scene.cubes[i].size * 0.5f);
        // Drops misses, boxes behind or around the camera, and hits no nearer than the best so
        // far; on a tie the surface found first stays.
        if (crossing.enter > crossing.exit || crossing.enter <= 0.0f || crossing.enter >= nearest)
            continue;
        nearest = crossing.enter;
        hit = LitSceneHit{1 + 6 * int32_t(i) + crossing.face, ray.origin + direction * crossing.enter, FaceNormal(crossing.face), scene.cubeAlbedo};
    }
    return hit;
}

Vector3f LitSceneAmbientTerm(const LitScene& scene, const LitSceneHit& hit)
{
    return Scale(hit.albedo, scene.ambient);
}

Vector3f LitSceneDirectionalTerm(const LitScene& scene, const LitSceneHit& hit)
{
    // The clamp keeps faces turned away from the sun at 0 instead of subtracting light. With the
    // default straight-down sun the ground's cosine is 1, so its red is 0.55 * 1.0 * 0.9 = 0.495.
    const float cosine = std::max(Dot(hit.normal, -scene.sunDirection), 0.0f);
    return Scale(hit.albedo, scene.sunColor) * (scene.sunIntensity * cosine);
}

Vector3f LitScenePointTerm(const LitScene& scene, const LitSceneHit& hit)
{
    const Vector3f toLight = scene.pointPosition - hit.position;
    const float cosine = std::max(Dot(hit.normal, Normalize(toLight)), 0.0f);
    // The lookup is indexed by squared distance over squared range: 2.5 units away with a range of
    // 5 gives a u of 0.25.
    const float attenuation = SampleAttenuation(SqrMagnitude(toLight) / (scene.pointRange * scene.pointRange));
    return Scale(hit.albedo, scene.pointColor) * (scene.pointIntensity * cosine * attenuation);
}

LitSceneSunlight ClassifyLitSceneSunlight(const LitScene& scene, const LitSceneHit& hit, float margin)
{
    const TracedRay towardsLight{hit.position, -scene.sunDirection};
    // A cube never shades its own faces that face the light.
    const int32_t ownCube = hit.surface >= 1 ? (hit.surface - 1) / 6 : -1;
    LitSceneSunlight result = LitSceneSunlight::kLit;
    for (size_t i = 0; i < scene.cubes.size(); ++i)
    {
        if (int32_t(i) == ownCube)
            continue;
        const float half = scene.cubes[i].size * 0.5f;
        // A cube of size 1 with margin 0.05 is tried at half sizes 0.45 and 0.55. Crossing the
        // smaller box settles the answer; crossing just the larger is provisional, since a later
        // cube may still shadow the point.
        if (PassesThrough(towardsLight, scene.cubes[i].center, half - margin))
            return LitSceneSunlight::kShadowed;
        if (PassesThrough(towardsLight, scene.cubes[i].center, half + margin))
            result = LitSceneSunlight::kNearEdge;
    }
    return result;
}

float LitSceneShadowFade(const LitScene& scene, const Vector3f& position)
{
    // With the default 50 degree view and distance 20, ahead is about 5.78, radius 14.22 and
    // fadeLength 4, so the fade starts 10.22 units from the sphere's centre and is half done at
    // 12.22.
    const float ahead = kShadowSphereShareAtNoView * std::clamp(1.0f - scene.fieldOfView / 180.0f, 0.0f, 1.0f) * scene.shadowDistance;
    const float radius = scene.shadowDistance - ahead;
    const float fadeLength = kShadowFadeShare * scene.shadowDistance;
    const float fromCenter = Magnitude(position - (scene.cameraPosition + CameraAxis(scene, 2) * ahead));
    return std::clamp((fromCenter - (radius - fadeLength)) / fadeLength, 0.0f, 1.0f);
}

float LitSceneEdgeDistance(const LitScene& scene, const LitSceneHit& hit)
{
    if (hit.surface < 0)
        return 0.0f;
    Vector3f center, half;
    SurfaceBox(scene, hit.surface, center, half);
    // Along the surface's two axes (the ones its normal does not point along).
    float distance = std::numeric_limits<float>::infinity();
    // On a ground of half size 12, a hit at x 10, z 3 is 2 and 9 units from the edges, so the
    // result is 2.
    for (int32_t axis = 0; axis < 3; ++axis)
        if (std::fabs(hit.normal[axis]) < 0.5f)
            distance = std::min(distance, half[axis] - std::fabs(hit.position[axis] - center[axis]));
    return std::max(distance, 0.0f);
}

bool LitScenePointLightReaches(const LitScene& scene, int32_t surface)
{
    if (surface < 0)
        return false;
    Vector3f center, half;
    SurfaceBox(scene, surface, center, half);
    float distanceSquared = 0.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // Distance from the light to the box along this axis, 0 when the light is within its
        // extent. The whole cube is measured, so all six of its faces get the same answer.
        const float outside = std::max(std::fabs(scene.pointPosition[axis] - center[axis]) - half[axis], 0.0f);
        distanceSquared += outside * outside;
    }
    return distanceSquared <= scene.pointRange * scene.pointRange;
}
