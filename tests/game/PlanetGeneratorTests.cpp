// The GPU surface generator as the null device records it: the passes of one
// chunk in order with the values each pass material holds at its draw, the
// pass material by layer kind, the quad's coordinates and its flip, the
// lookup textures, and the values the surface material is given.
#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <algorithm>
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetHeightTexture.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetNoise.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "game/ExplosionCalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "tests/game/PlanetSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace TouchSceneTests
{
namespace
{
using Game::PlanetGpu;
using Game::PlanetProperty;

// Runs the surface generator on a planet and compares the recorded draws, the lookup textures and
// the material properties with expected values. A test fills in the planet's fields first, then
// builds the tree, and only then generates one face or steps a frame, so that the values under
// test are in place before they are used. StartRecording and StopRecording bracket the draws to be
// checked, and a callback given to the former runs at each draw. The accessors read the native
// objects behind the managed ones and reduce textures to instance IDs, so that they compare as
// plain numbers.
class PlanetGeneratorTest : public PlanetSceneTest
{
protected:
    // Resolves the property by its name, so a test looks up the same name that PlanetPropertyName
    // gives for the enum value.
    static ShaderPropertyID Id(PlanetProperty property) { return PropertyIDFromName(Game::PlanetPropertyName(property)); }
    static float FloatOf(QuarnEngine::Material* material, PlanetProperty property)
    {
        return NativeOf<Material>(material)->GetFloat(Id(property));
    }
    // Vectors are read through GetColor as well: x, y, z and w line up with red, green, blue and
    // alpha, so the blue of a tint is its z.
    static Vector4f VectorOf(QuarnEngine::Material* material, PlanetProperty property)
    {
        return NativeOf<Material>(material)->GetColor(Id(property));
    }
    // Gives 0 when no texture is bound, the same number IdOf gives when there is no native object.
    // Two missing textures would therefore compare equal, which is why the first test asserts that
    // the map texture exists before it compares IDs.
    static int32_t TextureOf(QuarnEngine::Material* material, PlanetProperty property)
    {
        const ::Object* texture = NativeOf<Material>(material)->GetTexture(Id(property));
        return texture ? texture->GetInstanceID() : 0;
    }
    static int32_t IdOf(const QuarnEngine::Object* object)
    {
        const ::Object* native = NativeOf<::Object>(object);
        return native ? native->GetInstanceID() : 0;
    }
    // Each call registers a new native texture and returns its managed wrapper, the form the
    // planet's fields hold. The separate IDs let a test tell which texture ended up in which
    // property.
    static QuarnEngine::Texture* NewTexture()
    {
        return static_cast<QuarnEngine::Texture*>(Scripting::ScriptingWrapperFor(NewRegisteredObject<Texture2D>()));
    }
    // The array is exactly as long as the list and keeps its order; an empty list stores an array
    // of length 0, not null. The elements and the field itself are written through the write
    // barrier because they are references held by managed objects.
    static void SetLayers(Game::PlanetBody* planet, std::initializer_list<Game::PlanetNoiseLayer*> layers)
    {
        auto* array = static_cast<KavexArrayOf<Game::PlanetNoiseLayer*>*>(
            KavexArrayNew(System::Collections::Generic::ElementClassOf<Game::PlanetNoiseLayer*>(), layers.size()));
        uintptr_t i = 0;
        for (Game::PlanetNoiseLayer* layer : layers)
            KavexGCWriteBarrier(&(*array)[i++], layer);
        KavexGCWriteBarrier(&planet->noiseLayers, array);
    }
    // A planet's tree and generator; the faces still need their maps.
    Game::PlanetBody* BuiltPlanet(std::initializer_list<Game::PlanetNoiseLayer*> layers)
    {
        Game::PlanetBody* planet = NewPlanet();
        SetLayers(planet, layers);
        BuildTree(planet);
        return planet;
    }
    // Keeps the draw order and the repeats, so three octaves give the same name three times.
    static std::vector<std::string> ShadersOf(const std::vector<PlanetDraw>& draws)
    {
        std::vector<std::string> shaders;
        for (const PlanetDraw& draw : draws)
            shaders.push_back(draw.shader);
        return shaders;
    }
};

TEST_F(PlanetGeneratorTest, OneChunkClearsThenDrawsEachOctaveTheFaceTextureTheNormalsAndTheReadback)
{
    // The planet's default layer: kind 1, 16 octaves from frequency 0.1,
    // lacunarity 2, gain 0.52; an offset and pass values of its own.
    Game::PlanetNoiseLayer* layer = Game::PlanetNoiseLayer::NewDefault();
    layer->offset = QuarnEngine::Vector3(1.0f, 2.0f, 3.0f);
    layer->passParam1 = 0.25f;
    layer->passParam3 = 0.75f;
    Game::PlanetBody* planet = NewPlanet();
    SetLayers(planet, {layer});
    QuarnEngine::Texture* faceTexture = NewTexture();
    // Slot 0 belongs to face 0, the face generated below. The texture is what brings in the face
    // pass: the next test sets none and expects no such draw.
    KavexGCWriteBarrier(&(*planet->faceTextures)[0], faceTexture);
    planet->normalScale = 12.0f;
    planet->heightScale = 2.0f;
    BuildTree(planet);
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    Game::PlanetChunk* face = planet->Face(0);
    // The tree alone does not make the maps, so the draws recorded below all come from the one
    // GenerateOne call.
    ASSERT_TRUE(face->needsMaps);

    // The running total at the previous draw. The callback stores the difference as values[0], so
    // each draw shows how many clears came directly before it.
    int32_t clears = 0;
    // The values have to be read while the draw is being recorded. All 16 octaves use the same
    // pass material, so after the last draw it would hold only the amplitude and frequency of
    // octave 15.
    StartRecording([&](PlanetDraw& draw) {
        draw.values.push_back(static_cast<float>(RecordedClears() - clears));
        clears = RecordedClears();
        if (draw.shader == Game::kPlanetShaderNames[Game::kPlanetShaderPass1])
        {
            QuarnEngine::Material* pass = (*gpu->passMaterials)[1];
            // The order of these reads fixes the indices used below: 0 clears, 1 amplitude, 2
            // frequency, 3 base radius, 4 to 6 the pass values, 7 to 10 the offset, 11 to 13 the
            // three textures, 14 in all.
            for (PlanetProperty property : {Game::kPlanetAmplitude, Game::kPlanetFrequency, Game::kPlanetBaseRadius,
                                            Game::kPlanetPassValue1, Game::kPlanetPassValue2, Game::kPlanetPassValue3})
                draw.values.push_back(FloatOf(pass, property));
            const Vector4f offset = VectorOf(pass, Game::kPlanetNoiseOffset);
            for (float component : {offset.x, offset.y, offset.z, offset.w})
                draw.values.push_back(component);
            for (PlanetProperty property : {Game::kPlanetPreviousMap, Game::kPlanetPermutation, Game::kPlanetGradient})
                draw.values.push_back(static_cast<float>(TextureOf(pass, property)));
        }
        else if (draw.shader == Game::kPlanetShaderNames[Game::kPlanetShaderFace])
        {
            draw.values.push_back(static_cast<float>(TextureOf(gpu->faceMaterial, Game::kPlanetMapTexture)));
            draw.values.push_back(static_cast<float>(TextureOf(gpu->faceMaterial, Game::kPlanetFaceTexture)));
        }
        else if (draw.shader == Game::kPlanetShaderNames[Game::kPlanetShaderNormal])
        {
            draw.values.push_back(static_cast<float>(TextureOf(gpu->normalMaterial, Game::kPlanetMapTexture)));
            draw.values.push_back(FloatOf(gpu->normalMaterial, Game::kPlanetTexelSize));
            draw.values.push_back(FloatOf(gpu->normalMaterial, Game::kPlanetNormalStrength));
        }
        else if (draw.shader == Game::kPlanetShaderNames[Game::kPlanetShaderEncode])
            draw.values.push_back(static_cast<float>(TextureOf(gpu->encodeMaterial, Game::kPlanetMapTexture)));
    });
    GenerateOne(face);
    const std::vector<PlanetDraw> draws = StopRecording();

    // 16 octaves, then one draw each for the face texture, the normals and the readback.
    ASSERT_EQ(draws.size(), 19u);
    ASSERT_NE(face->mapTexture, nullptr);
    const int32_t map = IdOf(face->mapTexture);
    const int32_t readbackTarget = IdOf(planet->meshConfig->readbackTarget);
    EXPECT_EQ(face->mapSize, 256);
    // Steps the two values by repeated multiplication, since the loop compares them exactly. A
    // closed form such as a power of 0.52 could round differently in the last bit.
    float frequency = 0.1f, amplitude = 1.0f;
    for (int32_t octave = 0; octave < 16; ++octave)
    {
        const PlanetDraw& draw = draws[static_cast<size_t>(octave)];
        EXPECT_EQ(draw.shader, "Planet/RidgedNoisePass") << octave;
        EXPECT_EQ(draw.target, map) << octave;
        EXPECT_EQ(draw.viewport, "SetViewport 0 0 256 256") << octave;
        ASSERT_EQ(draw.values.size(), 14u);
        EXPECT_EQ(draw.values[0], octave == 0 ? 1.0f : 0.0f) << "one clear, before the first pass";
        EXPECT_EQ(draw.values[1], amplitude) << octave;
        EXPECT_EQ(draw.values[2], frequency) << octave;
        // Everything from index 3 on must stay the same over the octaves. The previous map is the
        // ID of the map that is also the draw's target, so each octave is given the map it adds
        // to.
        const std::vector<float> fixedValues(draw.values.begin() + 3, draw.values.end());
        EXPECT_EQ(fixedValues, (std::vector<float>{64.0f, 0.25f, 2.0f, 0.75f, 1.0f, 2.0f, 3.0f, 0.0f,
                                                   static_cast<float>(map), static_cast<float>(IdOf(gpu->permutationTexture)),
                                                   static_cast<float>(IdOf(gpu->gradientTexture))}))
            << octave;
        frequency *= 2.0f;
        amplitude *= 0.52f;
    }
    // Two fixed points that do not depend on the loop's own arithmetic: 0.52 x 0.52 = 0.2704 at
    // octave 2, and fifteen doublings, 2^15 = 32768, at octave 15.
    EXPECT_FLOAT_EQ(draws[2].values[1], 0.2704f);
    EXPECT_FLOAT_EQ(draws[15].values[2], 0.1f * 32768.0f);

    EXPECT_EQ(draws[16].shader, "Planet/FacePass");
    EXPECT_EQ(draws[16].target, map);
    EXPECT_EQ(draws[16].values, (std::vector<float>{0.0f, static_cast<float>(map), static_cast<float>(IdOf(faceTexture))}));
    EXPECT_EQ(draws[17].shader, "Planet/NormalPass");
    EXPECT_EQ(draws[17].target, map);
    // With the numbers set above: 128 / 256 = 0.5, divided by 2 is 0.25, times 12 is 3.
    EXPECT_EQ(draws[17].viewport, "SetViewport 0 0 256 256");
    // Texel size 1 / 256; strength size / map side / height scale x normal scale.
    EXPECT_EQ(draws[17].values, (std::vector<float>{0.0f, static_cast<float>(map), 1.0f / 256.0f, 128.0f / 256.0f / 2.0f * 12.0f}));
    // The last draw leaves the map: it reads it as a texture and renders into the mesh
    // configuration's shared target, with a viewport of 17 by 17 instead of 256 by 256.
    EXPECT_EQ(draws[18].shader, "Planet/Encode");
    EXPECT_EQ(draws[18].target, readbackTarget);
    EXPECT_EQ(draws[18].viewport, "SetViewport 0 0 17 17");
    EXPECT_EQ(draws[18].values, (std::vector<float>{0.0f, static_cast<float>(map)}));
    EXPECT_FALSE(face->needsMaps);
    EXPECT_EQ(QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(face->mapTexture))->get_width(), 256);
}

TEST_F(PlanetGeneratorTest, TheLayerKindChoosesThePassMaterialAndKindZeroSaysSo)
{
    struct Case
    {
        int32_t kind;
        int32_t octaves;
        const char* shader;
        size_t messages;
    };
    // The message belongs to the layer, not to the octave: kind 0 with 2 octaves logs it once, and
    // with -2 octaves it is still logged although no noise pass is drawn. Kind 4 draws with the
    // same shader as kind 0 but without the message.
    const Case cases[] = {
        {1, 3, "Planet/RidgedNoisePass", 0}, {0, 2, "Planet/NoisePass", 1}, {4, 1, "Planet/NoisePass", 0},
        {1, 0, nullptr, 0},                  {0, -2, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        Game::PlanetBody* planet =
            BuiltPlanet({Game::PlanetNoiseLayer::New(c.kind, c.octaves, 2, 0, 0, 0, 0.5f, 1.0f, 0, 2.0f, 1.0f)});
        // Opened after the planet is built and anew for each case, so the count covers only the
        // messages of this one generation.
        ScopedLogCapture capture;
        StartRecording();
        GenerateOne(planet->Face(1));
        const std::vector<std::string> shaders = ShadersOf(StopRecording());
        // A negative octave count is raised to 0 before the cast, as -2 would otherwise become a
        // huge size. The cases without passes have a null shader name, which must not reach the
        // string constructor, so an empty string takes its place zero times.
        std::vector<std::string> expected(static_cast<size_t>(std::max(c.octaves, 0)), c.shader ? c.shader : "");
        expected.push_back("Planet/NormalPass");
        expected.push_back("Planet/Encode");
        EXPECT_EQ(shaders, expected) << "kind " << c.kind << ", " << c.octaves << " octaves";
        EXPECT_EQ(CountContaining(capture, "Planet noise layer of kind 0 drawn with the first pass material"), c.messages)
            << c.kind;
    }
}

TEST_F(PlanetGeneratorTest, TheQuadCarriesTheUnitSquareTheCornersAndTheirUvsAndFlipTurnsOnlyTheSquare)
{
    Game::PlanetBody* planet = BuiltPlanet({});
    Game::PlanetChunk* face = planet->Face(2);
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    std::vector<PlanetDraw> drawn[2];
    for (int32_t flip = 0; flip < 2; ++flip)
    {
        StartRecording();
        // Calls the quad directly with a viewport of unequal sides, 8 by 4, so that exchanged
        // width and height would show in the recorded line.
        PlanetGpu::DrawFaceQuad(8, 4, gpu->normalMaterial, face->corners, face->cornerUvs, flip);
        drawn[flip] = StopRecording();
        ASSERT_EQ(drawn[flip].size(), 1u);
        EXPECT_EQ(drawn[flip][0].viewport, "SetViewport 0 0 8 4");
    }
    // Formats a vector with the stream's default number format, so 64.0f reads "64"; the recorded
    // lines are compared as text and have to be written the same way.
    auto text = [](QuarnEngine::Vector3 v) {
        std::ostringstream out;
        out << v.x << " " << v.y << " " << v.z;
        return out.str();
    };
    // The vertices run through the chunk's corners backwards from corner 0, so vertex 1 carries
    // corner 3 and vertex 3 carries corner 1.
    const int32_t cornerOfVertex[4] = {0, 3, 2, 1};
    // Flip exchanges 0 and 1 in the second coordinate only. Vertex 0 at position (-1, 1) carries
    // (0, 0) without it and (0, 1) with it, while the positions, corners and corner UVs stay the
    // same for both.
    const char* unitSquare[2][4] = {{"0 0 0", "0 1 0", "1 1 0", "1 0 0"}, {"0 1 0", "0 0 0", "1 0 0", "1 1 0"}};
    const char* positions[4] = {"-1 1 0", "-1 -1 0", "1 -1 0", "1 1 0"};
    for (int32_t flip = 0; flip < 2; ++flip)
    {
        const std::vector<std::string>& lines = drawn[flip][0].lines;
        // Four lines for each of four vertices: three texture coordinates, then the vertex that
        // completes them.
        ASSERT_EQ(lines.size(), 16u);
        for (int32_t v = 0; v < 4; ++v)
        {
            const int32_t c = cornerOfVertex[v];
            const QuarnEngine::Vector2 uv = face->cornerUvs[c];
            EXPECT_EQ(lines[v * 4 + 0], std::string("ImmediateTexCoord 0 ") + unitSquare[flip][v]) << v;
            EXPECT_EQ(lines[v * 4 + 1], "ImmediateTexCoord 1 " + text(face->corners[c])) << v;
            EXPECT_EQ(lines[v * 4 + 2], "ImmediateTexCoord 2 " + text(QuarnEngine::Vector3(uv.x, uv.y, 0.0f))) << v;
            // Searching backwards from position 0 can only match at the start, so this tests for a
            // prefix. The space after the position keeps a last component such as 0.5 from passing
            // as 0, and whatever follows it is left uncompared.
            EXPECT_EQ(lines[v * 4 + 3].rfind(std::string("ImmediateVertex ") + positions[v] + " ", 0), 0u) << lines[v * 4 + 3];
        }
    }
}

TEST_F(PlanetGeneratorTest, TheLookupTexturesHoldThePermutationWithItsGradientsAndTheFourDimensionalGradients)
{
    BuiltPlanet({});
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    const uint8_t* perm = PlanetGpu::PermutationTable();
    // A byte has just 256 values, so 256 distinct entries mean that each occurs exactly once.
    EXPECT_EQ(std::set<uint8_t>(perm, perm + 256).size(), 256u) << "a permutation of 0..255";

    QuarnEngine::Texture2DApi* permutation = QuarnEngine::Api(gpu->permutationTexture);
    QuarnEngine::TextureApi* permutationSettings = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(gpu->permutationTexture));
    EXPECT_EQ(permutationSettings->get_width(), 256);
    EXPECT_EQ(permutationSettings->get_height(), 256);
    EXPECT_EQ(permutationSettings->get_wrapMode(), 0);
    EXPECT_EQ(permutation->get_format(), 5);
    KavexArrayOf<QuarnEngine::Color>* texels = permutation->GetPixels();
    ASSERT_EQ(texels->Length(), 65536u);
    // Turns a channel in 0..1 back into its byte. Rounding matters: 64 / 255 x 255 may come out
    // slightly under 64 in floats, and truncation would make it 63.
    auto byteOf = [](float channel) { return static_cast<int32_t>(std::lround(channel * 255.0f)); };
    // Samples the first texel, the end of the first row, an inner texel and the last row. Texels
    // lie row by row, so (17, 200) is index 200 x 256 + 17 = 51217.
    for (const auto& [x, y] : {std::pair{0, 0}, {255, 0}, {17, 200}, {128, 255}})
    {
        const QuarnEngine::Color texel = (*texels)[static_cast<uintptr_t>(y * 256 + x)];
        // The sum of two bytes can reach 510, so the mask wraps it into the table: 200 + 100 = 300
        // reads entry 44.
        const int32_t a = perm[(perm[y] + x) & 255];
        EXPECT_EQ(byteOf(texel.a), a) << x << ", " << y;
        // The low four bits of the alpha value choose one of 16 directions. Its components are
        // stored shifted to be non-negative: -1 becomes 0, 0 becomes 64 and 1 becomes 128.
        const int8_t* g = PlanetGpu::GradientDirections()[a & 15];
        EXPECT_EQ((std::vector<int32_t>{byteOf(texel.r), byteOf(texel.g), byteOf(texel.b)}),
                  (std::vector<int32_t>{g[0] * 64 + 64, g[1] * 64 + 64, g[2] * 64 + 64}))
            << x << ", " << y;
    }

    QuarnEngine::Texture2DApi* gradients = QuarnEngine::Api(gpu->gradientTexture);
    QuarnEngine::TextureApi* gradientSettings = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(gpu->gradientTexture));
    EXPECT_EQ(gradientSettings->get_width(), 64);
    EXPECT_EQ(gradientSettings->get_height(), 1);
    EXPECT_EQ(gradientSettings->get_wrapMode(), 0);
    KavexArrayOf<QuarnEngine::Color>* stored = gradients->GetPixels();
    ASSERT_EQ(stored->Length(), 64u);
    // One zero in any of 4 places and a free sign for the other three components allow 4 x 8 = 32
    // directions. As each row is checked for that form, a set of 32 means that none is missing.
    std::set<std::vector<int32_t>> directions;
    for (uintptr_t i = 0; i < 64; ++i)
    {
        const QuarnEngine::Color texel = (*stored)[i];
        const std::vector<int32_t> bytes{byteOf(texel.r), byteOf(texel.g), byteOf(texel.b), byteOf(texel.a)};
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 64), 1) << "one zero component, row " << i;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0) + std::count(bytes.begin(), bytes.end(), 128), 3) << i;
        directions.insert(bytes);
    }
    EXPECT_EQ(directions.size(), 32u) << "the 32 directions, each twice";
}

TEST_F(PlanetGeneratorTest, TheSurfaceMaterialIsAChunksOwnCopyWithThePlanetsValues)
{
    Game::PlanetBody* planet = NewPlanet();
    SetLayers(planet, {});
    // Distinct values, so that each property shows which value reached it.
    float next = 100.0f;
    // The order of this list decides the numbers in expectedValues: 18 fields take 100 to 117. A
    // field inserted in the middle shifts every number after it.
    for (float* value : {&planet->surfaceParam0, &planet->seaLevel, &planet->surfaceScale1, &planet->surfaceScale2,
                         &planet->surfaceScale3, &planet->layerScale1, &planet->layerScale2, &planet->layerScale3,
                         &planet->layerScale4, &planet->tintParam1, &planet->tintParam2, &planet->tintParam3,
                         &planet->tintParam4, &planet->surfaceParam1, &planet->surfaceParam2, &planet->surfaceParam3,
                         &planet->surfaceParam4, &planet->surfaceParam5})
        *value = next++;
    planet->tintColour1 = QuarnEngine::Color(0.1f, 0.2f, 0.3f, 0.4f);
    planet->tintColour2 = QuarnEngine::Color(0.5f, 0.6f, 0.7f, 0.8f);
    planet->heightFactor = 3.0f;
    QuarnEngine::Texture** textures[] = {&planet->surfaceTexture0, &planet->surfaceTexture1, &planet->surfaceTexture2,
                                         &planet->surfaceTexture3, &planet->layerTexture1,   &planet->layerTexture2,
                                         &planet->layerTexture3,   &planet->layerTexture4};
    // Every slot gets a texture of its own, so two exchanged slots would give different IDs below.
    for (QuarnEngine::Texture** texture : textures)
        KavexGCWriteBarrier(texture, NewTexture());
    {
        ScopedLogCapture quiet;
        Build(planet);
    }
    Game::PlanetChunk* face = planet->Face(3);
    GenerateOne(face);
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    QuarnEngine::Material* surface = face->material;
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(surface, gpu->surfaceMaterial) << "each chunk draws with a copy of the template";
    // The copy keeps the template's shader; only the object and the values set on it are the
    // chunk's own.
    EXPECT_EQ(NativeOf<Material>(surface)->GetShader(), NativeOf<Material>(gpu->surfaceMaterial)->GetShader());

    struct Texture
    {
        PlanetProperty property;
        const QuarnEngine::Object* value;
    };
    const Texture expectedTextures[] = {
        {Game::kPlanetMapTexture, face->mapTexture},
        {Game::kPlanetSurfacePermutation, gpu->permutationTexture},
        {Game::kPlanetBandTexture, planet->heightTexture->texture},
        {Game::kPlanetSurfaceTexture0, planet->surfaceTexture0},
        {Game::kPlanetSurfaceTexture1, planet->surfaceTexture1},
        {Game::kPlanetSurfaceTexture2, planet->surfaceTexture2},
        {Game::kPlanetSurfaceTexture3, planet->surfaceTexture3},
        {Game::kPlanetLayerTexture1, planet->layerTexture1},
        {Game::kPlanetLayerTexture2, planet->layerTexture2},
        {Game::kPlanetLayerTexture3, planet->layerTexture3},
        {Game::kPlanetLayerTexture4, planet->layerTexture4},
    };
    for (const Texture& texture : expectedTextures)
        EXPECT_EQ(TextureOf(surface, texture.property), IdOf(texture.value)) << Game::PlanetPropertyName(texture.property);
    struct Value
    {
        PlanetProperty property;
        float value;
    };
    // The base radius stays 64, while the other radius has the height factor of 3 added and
    // becomes 67.
    const Value expectedValues[] = {
        {Game::kPlanetBaseRadius, 64.0f},       {Game::kPlanetRadius, 64.0f + 3.0f},
        {Game::kPlanetSurfaceParam0, 100.0f},   {Game::kPlanetSeaLevel, 101.0f},
        {Game::kPlanetSurfaceScale1, 102.0f},   {Game::kPlanetSurfaceScale2, 103.0f},
        {Game::kPlanetSurfaceScale3, 104.0f},   {Game::kPlanetLayerScale1, 105.0f},
        {Game::kPlanetLayerScale2, 106.0f},     {Game::kPlanetLayerScale3, 107.0f},
        {Game::kPlanetLayerScale4, 108.0f},     {Game::kPlanetTintParam1, 109.0f},
        {Game::kPlanetTintParam2, 110.0f},      {Game::kPlanetTintParam3, 111.0f},
        {Game::kPlanetTintParam4, 112.0f},      {Game::kPlanetSurfaceParam1, 113.0f},
        {Game::kPlanetSurfaceParam2, 114.0f},   {Game::kPlanetSurfaceParam3, 115.0f},
        {Game::kPlanetSurfaceParam4, 116.0f},   {Game::kPlanetSurfaceParam5, 117.0f},
    };
    for (const Value& value : expectedValues)
        EXPECT_EQ(FloatOf(surface, value.property), value.value) << Game::PlanetPropertyName(value.property);
    // One component of each colour is enough to tell them apart, as the eight numbers set above
    // all differ.
    EXPECT_EQ(VectorOf(surface, Game::kPlanetTintColour1).z, 0.3f);
    EXPECT_EQ(VectorOf(surface, Game::kPlanetTintColour2).w, 0.8f);
}

TEST_F(PlanetGeneratorTest, EachFrameTheLeavesTakeTheTimeTheCameraAndTheSunOfTheFrameBefore)
{
    Game::PlanetBody* planet = NewPlanet();
    SetLayers(planet, {});
    planet->timeScale = 0.5f;
    // The sun straight up from the planet; no camera: the far idle point.
    GameObject* sunObject = NewObject("Sun");
    Light* light = NewRegisteredObject<Light>();
    sunObject->AddComponentInternal(light);
    // Only the position is set, so the expected direction follows from where the light stands and
    // not from where it points. Its distance of 300 must not show: the direction arrives with
    // length 1.
    TransformOfObject(sunObject)->SetPosition(Vector3f(0.0f, 300.0f, 0.0f));
    KavexGCWriteBarrier(&planet->sun, static_cast<QuarnEngine::Light*>(Scripting::ScriptingWrapperFor(light)));
    BuildTree(planet);
    SetIsWorldPlaying(false); // the idle camera, so the tree stays as it is
    planet->UpdateLod();
    QuarnEngine::Material* surface = planet->Face(0)->material;
    ASSERT_NE(surface, nullptr);
    // The leaves are given their values before this frame's sun direction is available, so the
    // first call still shows zeros and the second call shows the direction found in the first.
    EXPECT_EQ(VectorOf(surface, Game::kPlanetSunDirection), Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << "none before the first frame";
    EXPECT_EQ(VectorOf(surface, Game::kPlanetCameraPosition), Vector4f(65535.0f, 65535.0f, 65535.0f, 0.0f));
    planet->UpdateLod();
    SetIsWorldPlaying(true);
    EXPECT_EQ(VectorOf(surface, Game::kPlanetSunDirection), Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    // The time property is the game time multiplied by the planet's time scale of 0.5. The game
    // clock is read only now, so it must not have moved since the second update.
    EXPECT_FLOAT_EQ(FloatOf(surface, Game::kPlanetTime), Game::GameTime() * 0.5f);
}
} // namespace
} // namespace TouchSceneTests
