#pragma once
// The lit test scene lit on the CPU the way its shader lights it: the
// surface a pixel's ray meets first, the ambient, directional and
// point-light terms there (the point light's falloff read from the
// engine's 1024-texel attenuation texture with bilinear filtering),
// whether the directional light reaches the point past the cubes, and how
// far its shadows have faded there.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

struct LitScene;

struct LitSceneHit
{
    // -1: the ray meets nothing; 0 the ground; 1 + 6 * cube + face for a cube's face.
    int32_t surface = -1;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 1.0f, 0.0f};
    Vector3f albedo{0.0f, 0.0f, 0.0f};
};

// The ray through a point of the camera's image, in window coordinates
// (pixel centres at .5, rows counted from the bottom as GL reads them back).
LitSceneHit TraceLitScene(const LitScene& scene, float x, float y);

Vector3f LitSceneAmbientTerm(const LitScene& scene, const LitSceneHit& hit);
// Albedo times the light's colour times the cosine towards the light, unshadowed.
Vector3f LitSceneDirectionalTerm(const LitScene& scene, const LitSceneHit& hit);
Vector3f LitScenePointTerm(const LitScene& scene, const LitSceneHit& hit);

enum class LitSceneSunlight
{
    kLit,
    kShadowed,
    // Within the margin of a shadow's edge.
    kNearEdge,
};
// Whether the ray from the hit point towards the directional light passes
// through another cube, with a world-space margin around each cube's box.
LitSceneSunlight ClassifyLitSceneSunlight(const LitScene& scene, const LitSceneHit& hit, float margin);

// How much of a shadow has faded out at the point: 0 where shadows are whole,
// 1 where none is left. With one stable-fit cascade the shadows cover a
// sphere q S ahead of the camera, of radius (1 - q) S (S the shadow distance,
// q = 0.4 (1 - field of view / 180)), and fade over its outer 0.2 S.
float LitSceneShadowFade(const LitScene& scene, const Vector3f& position);

// How far the hit point lies from the nearest edge of the surface it is on.
float LitSceneEdgeDistance(const LitScene& scene, const LitSceneHit& hit);

// Whether the point light's range touches the surface's box (the ground, a
// cube): only those can take its additional pass.
bool LitScenePointLightReaches(const LitScene& scene, int32_t surface);
