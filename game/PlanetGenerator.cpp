/*
 * Holds what the planet chunks share on the graphics side: shader materials, two lookup textures,
 * cached property ids and the calls that draw a quad. The single PlanetGpu is made by the first
 * get_Instance, whose ctor only prepares names; CreateMaterials must run before its materials are
 * used. For a draw, the caller binds a target, sets values through the SetPlanet functions and
 * calls a DrawFaceQuad variant, which activates the material and emits four vertices. The last
 * part describes the class to the managed runtime.
 */
#include "game/PlanetGenerator.h"
#include <array>
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetGraphicsCalls.h"
#include "game/PlanetNoise.h"
#include "game/PlanetShellMesh.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
using QuarnEngine::Color;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

PlanetGpu* gPlanetGpu;

constexpr int32_t kLookupTextureFormat = 5;
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kWrapRepeat = 0;
constexpr float kByteToUnit = 0.003921569f; // single-precision 1 / 255

// The twelve directions to the cube's edge midpoints, four of them again:
// the gradients of the improved noise the pass shaders hash into.
constexpr int8_t kGradientDirections[16][3] = {
    {1, 1, 0},  {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1},  {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0},  {0, -1, 1}, {-1, 1, 0}, {0, -1, -1},
};

// The 32 four-dimensional directions with one zero and three unit
// components, written twice; a component c is stored as the byte 64c + 64,
// as the permutation texture stores its gradients.
constexpr std::array<std::array<uint8_t, 4>, PlanetGpu::kGradientCount> MakeGradientTable()
{
    // Each sign bit goes to the next non-zero component, since bit advances only there. Row 5 has
    // zero = 0 and signs = 5, binary 101, hence (0, -1, 1, -1), stored as 64, 0, 128, 0.
    std::array<std::array<uint8_t, 4>, PlanetGpu::kGradientCount> table{};
    int32_t row = 0;
    for (int32_t zero = 0; zero < 4; ++zero)
        for (int32_t signs = 0; signs < 8; ++signs)
        {
            int32_t bit = 0;
            for (int32_t c = 0; c < 4; ++c)
            {
                int32_t value = 0;
                if (c != zero)
                    value = (signs >> bit++) & 1 ? -1 : 1;
                table[row][c] = static_cast<uint8_t>(64 * value + 64);
            }
            // The last write reaches row 63, so kGradientCount must be at least 64; as the table
            // is a compile-time constant, a smaller count fails the build.
            table[row + 32] = table[row];
            ++row;
        }
    return table;
}
constexpr std::array<std::array<uint8_t, 4>, PlanetGpu::kGradientCount> kGradientTable = MakeGradientTable();

QuarnEngine::Material* MaterialFromShader(KavexString* shaderName)
{
    auto* material = static_cast<QuarnEngine::Material*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Material>));
    material->ctorWithShader(QuarnEngine::Shader::Find(shaderName));
    return material;
}

// Destroys the object and then nulls the field, which is what lets CreateMaterials see it as
// missing and make it anew. A null field is passed over.
template <class T>
void DestroyField(T*& field)
{
    if (field)
        Game::DestroyObject(field);
    KavexGCWriteBarrier(&field, static_cast<T*>(nullptr));
}

// Takes the field by reference so that the write barrier gets the address inside PlanetGpu rather
// than that of a local copy.
void MakeIfMissing(QuarnEngine::Material*& field, PlanetShaderRole role)
{
    if (!field)
        KavexGCWriteBarrier(&field, MaterialFromShader(KavexStringNew(kPlanetShaderNames[role])));
}

KavexArrayOf<KavexString*>* NewStringArray(uintptr_t count)
{
    return static_cast<KavexArrayOf<KavexString*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<KavexString*>(), count));
}

// A lookup texture: no mipmaps, bilinear, repeating, uploaded without a mipmap update.
QuarnEngine::Texture2D* NewLookupTexture(int32_t width, int32_t height, KavexArrayOf<Color>* colours)
{
    auto* texture = static_cast<QuarnEngine::Texture2DApi*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Texture2D>));
    texture->ctorMipChain(width, height, kLookupTextureFormat, false);
    QuarnEngine::TextureApi* settings = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(texture));
    settings->set_anisoLevel(0);
    settings->set_filterMode(kFilterBilinear);
    settings->set_wrapMode(kWrapRepeat);
    // SetPixels changes only the copy in memory and Apply uploads it. The array needs width x
    // height colours, row after row.
    texture->SetPixels(colours);
    texture->Apply(false);
    return texture;
}

KavexArrayOf<Color>* NewColours(int32_t count)
{
    return static_cast<KavexArrayOf<Color>*>(KavexArrayNew(
        System::Collections::Generic::ElementClassOf<Color>(), static_cast<uintptr_t>(count)));
}

// The quad's vertices in drawing order take the corners 0, 3, 2, 1.
constexpr int32_t kQuadCorners[4] = {0, 3, 2, 1};
// Starts at the top left and goes down, right and up. Vertex 1, the bottom left, takes corner 3
// and unit coordinate (0, 1), so the grid's first row lies at y = 1 and its last at y = -1.
constexpr Vector3 kQuadPositions[4] = {{-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
constexpr Vector2 kQuadUnitSquare[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

// coordinate1 and coordinate2 are indexed by corner.
void EmitFaceQuad(int32_t width, int32_t height, QuarnEngine::Material* material, const Vector3 (&coordinate1)[4],
                  const Vector3 (&coordinate2)[4], int32_t flip)
{
    GLPushMatrix();
    GLLoadOrtho();
    GLViewport(QuarnEngine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    // SetPass applies the material's values as they are now, so callers have to set them
    // beforehand. GLPopMatrix brings back only the matrices; the viewport stays as set here.
    material->SetPass(0);
    PlanetGpu::EmitQuad(coordinate1, coordinate2, flip);
    GLPopMatrix();
}

void UvsAsVectors(const PlanetGpu::CornerUvs& uvs, Vector3 (&out)[4])
{
    for (int32_t c = 0; c < 4; ++c)
        out[c] = Vector3(uvs[c].x, uvs[c].y, 0.0f);
}
} // namespace

const uint8_t* PlanetGpu::PermutationTable()
{
    return SimplexNoise::ShuffleTable();
}

const int8_t (*PlanetGpu::GradientDirections())[3]
{
    return kGradientDirections;
}

const uint8_t (*PlanetGpu::GradientTable())[4]
{
    // The nested std::array keeps its rows end to end, which this view as plain four-byte rows
    // relies on.
    return reinterpret_cast<const uint8_t(*)[4]>(kGradientTable.data());
}

PlanetGpu* PlanetGpu::get_Instance()
{
    if (!gPlanetGpu)
    {
        gPlanetGpu = static_cast<PlanetGpu*>(KavexObjectNew(gKavexClassSlot<PlanetGpu>));
        KavexGCHandleNew(gPlanetGpu, false); // kept for the whole process
        gPlanetGpu->ctor();
    }
    return gPlanetGpu;
}

// Makes no GPU object: ids follow on the first PropertyId, materials in CreateMaterials. The
// property names keep the order of kPlanetProperties, since a PlanetProperty value serves as the
// index.
void PlanetGpu::ctor()
{
    KavexGCWriteBarrier(&passShaderNames, NewStringArray(kPassCount));
    for (int32_t i = 0; i < kPassCount; ++i)
        KavexGCWriteBarrier(&(*passShaderNames)[static_cast<uintptr_t>(i)],
                            KavexStringNew(kPlanetShaderNames[kPlanetShaderPass0 + i]));
    KavexGCWriteBarrier(&propertyNames, NewStringArray(kPlanetPropertyCount));
    for (int32_t i = 0; i < kPlanetPropertyCount; ++i)
        KavexGCWriteBarrier(&(*propertyNames)[static_cast<uintptr_t>(i)], KavexStringNew(kPlanetProperties[i].name));
}

// Starts by destroying the old set, so the tests for missing objects below succeed and a second
// call rebuilds everything. Chunk materials are separate copies and keep the permutation texture
// they were given until SetSurfaceValues runs again.
void PlanetGpu::CreateMaterials()
{
    DestroyMaterials();
    if (!permutationTexture)
    {
        BuildPermutationTexture();
        BuildGradientTexture();
    }
    // Pass i gets the shader named at index i. SetPassParameters picks index 0 or 1, so there must
    // be at least two.
    if (!passMaterials && passShaderNames)
    {
        const uintptr_t count = passShaderNames->Length();
        KavexGCWriteBarrier(&passMaterials, static_cast<MaterialArray*>(KavexArrayNew(
                                                System::Collections::Generic::ElementClassOf<QuarnEngine::Material*>(),
                                                count)));
        for (uintptr_t i = 0; i < count; ++i)
            KavexGCWriteBarrier(&(*passMaterials)[i], MaterialFromShader((*passShaderNames)[i]));
    }
    MakeIfMissing(normalMaterial, kPlanetShaderNormal);
    MakeIfMissing(faceMaterial, kPlanetShaderFace);
    MakeIfMissing(surfaceMaterial, kPlanetShaderSurface);
    MakeIfMissing(encodeMaterial, kPlanetShaderEncode);
    MakeIfMissing(spareMaterial, kPlanetShaderSpare);
    MakeIfMissing(surfaceShellMaterial, kPlanetShaderSurfaceShell);
    MakeIfMissing(wideShellMaterial, kPlanetShaderWideShell);
    if (!noise)
        KavexGCWriteBarrier(&noise, SimplexNoise::New());
}

// The pass materials go one by one before their array is dropped, as a null array is what makes
// CreateMaterials allocate a new one. Property names and ids stay, since they do not depend on a
// material.
void PlanetGpu::DestroyMaterials()
{
    DestroyField(surfaceMaterial);
    DestroyField(encodeMaterial);
    DestroyField(spareMaterial);
    DestroyField(surfaceShellMaterial);
    DestroyField(wideShellMaterial);
    if (passMaterials)
    {
        for (uintptr_t i = 0; i < passMaterials->Length(); ++i)
            DestroyField((*passMaterials)[i]);
        KavexGCWriteBarrier(&passMaterials, static_cast<MaterialArray*>(nullptr));
    }
    DestroyField(normalMaterial);
    DestroyField(faceMaterial);
    DestroyField(permutationTexture);
    DestroyField(gradientTexture);
    KavexGCWriteBarrier(&noise, static_cast<SimplexNoise*>(nullptr));
}

void PlanetGpu::RebuildLookupTextures()
{
    BuildPermutationTexture();
    BuildGradientTexture();
}

void PlanetGpu::BuildPermutationTexture()
{
    const uint8_t* perm = PermutationTable();
    KavexArrayOf<Color>* colours = NewColours(kLookupSide * kLookupSide);
    Color* out = colours->Data();
    for (int32_t y = 0; y < kLookupSide; ++y)
        for (int32_t x = 0; x < kLookupSide; ++x)
        {
            // Hashes row and column in two steps. The mask wraps the sum: perm[y] = 200 and x =
            // 100 read entry 44. The low four bits then pick a direction: a = 37 gives entry 5,
            // (-1, 0, 1), so the texel holds the bytes 0, 64 and 128, with 37 in alpha.
            const int32_t a = perm[(perm[y] + x) & 255];
            const int8_t* g = kGradientDirections[a & 15];
            out[y * kLookupSide + x] = Color((g[0] * 64 + 64) * kByteToUnit, (g[1] * 64 + 64) * kByteToUnit,
                                             (g[2] * 64 + 64) * kByteToUnit, a * kByteToUnit);
        }
    KavexGCWriteBarrier(&permutationTexture, NewLookupTexture(kLookupSide, kLookupSide, colours));
}

// Makes a single row of texels. The table's bytes already carry the offset, so a zero component,
// byte 64, comes out as 64 / 255, about 0.251.
void PlanetGpu::BuildGradientTexture()
{
    KavexArrayOf<Color>* colours = NewColours(kGradientCount);
    Color* out = colours->Data();
    for (int32_t i = 0; i < kGradientCount; ++i)
    {
        const std::array<uint8_t, 4>& b = kGradientTable[static_cast<size_t>(i)];
        out[i] = Color(b[0] * kByteToUnit, b[1] * kByteToUnit, b[2] * kByteToUnit, b[3] * kByteToUnit);
    }
    KavexGCWriteBarrier(&gradientTexture, NewLookupTexture(kGradientCount, 1, colours));
}

QuarnEngine::Mesh* PlanetGpu::BuildSphereMesh(int32_t segments, int32_t rings, float radius)
{
    // The Game:: prefix reaches the free function; without it the method would call itself
    // endlessly.
    return Game::BuildSphereMesh(segments, rings, radius);
}

// The corners reach the shader as texture coordinate 1 and the uvs as coordinate 2, both given by
// corner number. Width and height set the viewport, so they have to match the bound target.
void PlanetGpu::DrawFaceQuad(int32_t width, int32_t height, QuarnEngine::Material* material,
                             const CornerPositions& corners, const CornerUvs& uvs, int32_t flip)
{
    Vector3 cornerUvs[4];
    UvsAsVectors(uvs, cornerUvs);
    EmitFaceQuad(width, height, material, corners, cornerUvs, flip);
}

// Adds no offset itself: the corners are used exactly as the caller passes them.
void PlanetGpu::DrawFaceQuadOffset(int32_t width, int32_t height, QuarnEngine::Material* material,
                                   const CornerPositions& borderCorners, const CornerUvs& uvs, int32_t flip)
{
    DrawFaceQuad(width, height, material, borderCorners, uvs, flip);
}

void PlanetGpu::DrawFaceQuadInset(int32_t width, int32_t height, int32_t n, QuarnEngine::Material* material,
                                  const CornerPositions& corners, int32_t flip)
{
    // Keeps one n-th clear on each side, 0.25 to 0.75 for n = 4, the same margin that
    // FillChunkGrid leaves in its texel uvs.
    const float low = 1.0f / static_cast<float>(n), high = 1.0f - low;
    const Vector3 inset[4] = {{low, low, 0.0f}, {low, high, 0.0f}, {high, high, 0.0f}, {high, low, 0.0f}};
    Vector3 byCorner[4];
    // The inset is listed in drawing order but EmitQuad looks values up by corner, so vertex 1,
    // (low, high), is stored at corner 3.
    for (int32_t v = 0; v < 4; ++v)
        byCorner[kQuadCorners[v]] = inset[v];
    EmitFaceQuad(width, height, material, corners, byCorner, flip);
}

void PlanetGpu::EmitQuad(const CornerPositions& coordinate1, const Vector3 (&coordinate2)[4], int32_t flip)
{
    GLBegin(kGLQuads);
    // The coordinates come before GLVertex, which takes whatever coordinates are current. A
    // non-zero flip mirrors only coordinate 0 in y; the other two stay tied to their corners.
    for (int32_t v = 0; v < 4; ++v)
    {
        const Vector2 unit = kQuadUnitSquare[v];
        GLTexCoord(0, Vector3(unit.x, flip != 0 ? 1.0f - unit.y : unit.y, 0.0f));
        GLTexCoord(1, coordinate1[kQuadCorners[v]]);
        GLTexCoord(2, coordinate2[kQuadCorners[v]]);
        GLVertex(kQuadPositions[v]);
    }
    GLEnd();
}

// The first call looks up all ids at once and later calls only index the array, which works
// because an id does not change while the process runs. It needs the names made by ctor.
int32_t PlanetGpu::PropertyId(PlanetProperty property)
{
    if (!propertyIds)
    {
        auto* ids = static_cast<KavexArrayOf<int32_t>*>(
            KavexArrayNew(System::Collections::Generic::ElementClassOf<int32_t>(), kPlanetPropertyCount));
        for (uintptr_t i = 0; i < kPlanetPropertyCount; ++i)
            (*ids)[i] = QuarnEngine::Shader::PropertyToID((*propertyNames)[i]);
        KavexGCWriteBarrier(&propertyIds, ids);
    }
    return (*propertyIds)[static_cast<uintptr_t>(property)];
}

// Values set every frame go by id: no name to look up per call.
void SetPlanetFloat(QuarnEngine::Material* material, PlanetProperty property, float value)
{
    material->SetFloat(PlanetGpu::get_Instance()->PropertyId(property), value);
}

void SetPlanetTexture(QuarnEngine::Material* material, PlanetProperty property, QuarnEngine::Object* texture)
{
    material->SetTexture(PlanetGpu::get_Instance()->PropertyName(property), texture);
}

void SetPlanetVector(QuarnEngine::Material* material, PlanetProperty property, Vector3 value)
{
    // A vector property takes its four values as a colour does.
    material->SetColor(PlanetGpu::get_Instance()->PropertyId(property), Color(value.x, value.y, value.z, 0.0f));
}

void SetPlanetColour(QuarnEngine::Material* material, PlanetProperty property, Color value)
{
    material->SetColor(PlanetGpu::get_Instance()->PropertyId(property), value);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "PlanetGpu", PlanetGpu, KavexObject)
    KX_FIELD(permutationTexture)
    KX_FIELD(gradientTexture)
    KX_FIELD(passShaderNames)
    KX_FIELD(passMaterials)
    KX_FIELD(faceMaterial)
    KX_FIELD(normalMaterial)
    KX_FIELD(surfaceMaterial)
    KX_FIELD(encodeMaterial)
    KX_FIELD(spareMaterial)
    KX_FIELD(surfaceShellMaterial)
    KX_FIELD(wideShellMaterial)
    KX_FIELD(noise)
    kx.Field("propertyNames", &Self::propertyNames, kKavexFieldPrivate);
    kx.Field("propertyIds", &Self::propertyIds, kKavexFieldPrivate);
    // The runtime knows constructors as .ctor, which cannot be a C++ method name, so the name is
    // given by hand.
    kx.Method<&Self::ctor>(".ctor");
    KX_STATIC(get_Instance)
    KX_METHOD(CreateMaterials)
    KX_METHOD(DestroyMaterials)
    KX_METHOD(RebuildLookupTextures)
    KX_METHOD(BuildPermutationTexture)
    KX_METHOD(BuildGradientTexture)
    KX_STATIC(BuildSphereMesh)
    KX_METHOD(Touch)
KX_END()
