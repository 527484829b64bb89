#pragma once
// "Game.dll": one shell of a planet: a sphere around it drawn with a material
// of its own, made of three objects of increasing resolution of which at
// most one is shown, the finer the nearer the camera.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct GameObject;
struct Material;
struct Transform;
} // namespace QuarnEngine

namespace Game
{
// The planet values a shell's material takes.
struct PlanetShellLook
{
    float baseRadius;
    float radius;
    QuarnEngine::Color tintColour1;
    QuarnEngine::Color tintColour2;
    float tintParam1, tintParam2, tintParam3, tintParam4;
    float shellParam;
};

struct PlanetShell : KavexObject
{
    static constexpr int32_t kObjectCount = 3;

    KavexArrayOf<QuarnEngine::GameObject*>* objects; // index 0 the coarsest
    QuarnEngine::Material* material; // the shell's own copy of its template
    KavexObject* planet;

    // Kind 1 has the planet's radius, kind 0 1.25 times it. The objects are
    // children of the planet's transform at its origin, unrotated.
    void Build(int32_t kind, KavexObject* planetBody, QuarnEngine::Transform* planetTransform,
               QuarnEngine::Material* shellTemplate, const PlanetShellLook& look);
    static PlanetShell* New(int32_t kind, KavexObject* planetBody, QuarnEngine::Transform* planetTransform,
                            QuarnEngine::Material* shellTemplate, const PlanetShellLook& look);
    // All three hidden, then objects[level] shown when visible, its material
    // given the sun direction and camera position.
    void ApplyVisibility(bool visible, int32_t level, QuarnEngine::Vector3 sunDirection,
                         QuarnEngine::Vector3 cameraPosition);
    // Destroys the three objects (not the material copy) and drops the array.
    void Destroy();
    void Touch() {}

    // 2 within two radii of the centre, 1 up to four, 0 beyond.
    static int32_t VisibilityLevel(float distance, float radius);
    // Kind 1 shows outside the radius, kind 0 within two radii.
    static bool IsShown(int32_t kind, bool shellsEnabled, float distance, float radius);
    static int32_t Segments(int32_t object) { return 60 * (object + 1); }
    static int32_t Rings(int32_t object) { return 44 * (object + 1); }
};
} // namespace Game
