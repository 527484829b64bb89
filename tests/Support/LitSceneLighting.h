#pragma once
// The lit test scene lit on the CPU the way its shader lights it: the
// surface a pixel's ray meets first, the ambient, directional and
// point-light terms there (the point light's falloff read from the
// engine's 1024-texel attenuation texture with bilinear filtering), and
// whether the directional light reaches the point past the cubes.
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

// Whether the point light's range touches the surface's box (the ground, a
// cube): only those can take its additional pass.
bool LitScenePointLightReaches(const LitScene& scene, int32_t surface);

// Distance from the camera.
float LitSceneCameraDistance(const LitScene& scene, const Vector3f& position);
