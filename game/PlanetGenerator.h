#pragma once
// "Game.dll": the planet surface generator, one per process. It owns the
// materials the chunk maps are drawn with, the templates of the chunk
// surface and shell materials, and the CPU noise; each planet build makes
// them all anew.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Material;
struct Texture2D;
} // namespace QuarnEngine

namespace Game
{
struct SimplexNoise;

// The nine generator shaders, found by name; the shader content stores them
// under the same names.
enum PlanetShaderRole : int32_t
{
    kPlanetShaderPass0,
    kPlanetShaderPass1,
    kPlanetShaderNormal,
    kPlanetShaderFace,
    kPlanetShaderSurface,
    kPlanetShaderEncode,
    kPlanetShaderSpare,
    kPlanetShaderSurfaceShell,
    kPlanetShaderWideShell,
    kPlanetShaderCount,
};
extern const char* const kPlanetShaderNames[kPlanetShaderCount];

struct PlanetGpu : KavexObject
{
    static constexpr int32_t kPassCount = 2;
    using MaterialArray = KavexArrayOf<QuarnEngine::Material*>;

    QuarnEngine::Texture2D* permutationTexture;
    QuarnEngine::Texture2D* gradientTexture;
    KavexArrayOf<KavexString*>* passShaderNames;
    MaterialArray* passMaterials;
    QuarnEngine::Material* faceMaterial;
    QuarnEngine::Material* normalMaterial;
    QuarnEngine::Material* surfaceMaterial;
    QuarnEngine::Material* encodeMaterial;
    QuarnEngine::Material* spareMaterial;
    QuarnEngine::Material* surfaceShellMaterial;
    QuarnEngine::Material* wideShellMaterial;
    SimplexNoise* noise;

    static PlanetGpu* get_Instance();
    void ctor();
    // Destroys every resource, then makes each one that is missing.
    void CreateMaterials();
    void DestroyMaterials();
    void Touch() {}
};
} // namespace Game
