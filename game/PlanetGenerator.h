#pragma once
// "Game.dll": the planet surface generator, one per process. It owns the
// materials the chunk maps are drawn with, the templates of the chunk
// surface and shell materials, the two lookup textures of the noise passes
// and the CPU noise; each planet build makes them all anew. Its quads cover
// the active render target: positions -1..1, the chunk's corners and uvs as
// texture coordinates 1 and 2.
#include <cstdint>
#include "game/PlanetShaderTable.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Material;
struct Mesh;
struct Texture2D;
} // namespace QuarnEngine

namespace Game
{
struct SimplexNoise;

struct PlanetGpu : KavexObject
{
    static constexpr int32_t kPassCount = 2;
    static constexpr int32_t kLookupSide = 256;
    static constexpr int32_t kGradientCount = 64;
    using MaterialArray = KavexArrayOf<QuarnEngine::Material*>;
    using CornerPositions = QuarnEngine::Vector3[4];
    using CornerUvs = QuarnEngine::Vector2[4];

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
    // The table's property names as managed strings, made once, and their
    // interned ids, looked up at the first use.
    KavexArrayOf<KavexString*>* propertyNames;
    KavexArrayOf<int32_t>* propertyIds;

    static PlanetGpu* get_Instance();
    void ctor();
    // Destroys every resource, then makes each one that is missing.
    void CreateMaterials();
    void DestroyMaterials();
    void RebuildLookupTextures();
    // perm[(perm[y] + x) AND 255] and its gradient per texel, 256 x 256.
    void BuildPermutationTexture();
    // The 64 four-dimensional gradients, 64 x 1.
    void BuildGradientTexture();
    static QuarnEngine::Mesh* BuildSphereMesh(int32_t segments, int32_t rings, float radius);
    // Pass 0 of the material over a w x h viewport: four vertices with the
    // unit square (flipped vertically when flip is not 0), the corners and the
    // corner uvs.
    static void DrawFaceQuad(int32_t width, int32_t height, QuarnEngine::Material* material,
                             const CornerPositions& corners, const CornerUvs& uvs, int32_t flip);
    // The same with the border corners in place of the corners.
    static void DrawFaceQuadOffset(int32_t width, int32_t height, QuarnEngine::Material* material,
                                   const CornerPositions& borderCorners, const CornerUvs& uvs, int32_t flip);
    // Coordinate 2 is the unit square inset by 1 / n.
    static void DrawFaceQuadInset(int32_t width, int32_t height, int32_t n, QuarnEngine::Material* material,
                                  const CornerPositions& corners, int32_t flip);
    // The quad's four vertices alone, for a pass already set on the active
    // target: coordinates 1 and 2 are given by corner.
    static void EmitQuad(const CornerPositions& coordinate1, const QuarnEngine::Vector3 (&coordinate2)[4], int32_t flip);
    void Touch() {}

    KavexString* PropertyName(PlanetProperty property) { return (*propertyNames)[static_cast<uintptr_t>(property)]; }
    int32_t PropertyId(PlanetProperty property);

    // The fixed tables the lookup textures are made of.
    static const uint8_t* PermutationTable();                 // 256 entries
    static const int8_t (*GradientDirections())[3];           // 16 x 3
    static const uint8_t (*GradientTable())[4];               // 64 x 4
};

// Material values by the table's properties.
void SetPlanetFloat(QuarnEngine::Material* material, PlanetProperty property, float value);
void SetPlanetTexture(QuarnEngine::Material* material, PlanetProperty property, QuarnEngine::Object* texture);
void SetPlanetVector(QuarnEngine::Material* material, PlanetProperty property, QuarnEngine::Vector3 value);
void SetPlanetColour(QuarnEngine::Material* material, PlanetProperty property, QuarnEngine::Color value);
} // namespace Game
