// The planet's generator passes on Mesa's software rasteriser with the
// content's nine shaders: one chunk's clear, noise octaves and normal pass
// drawn into a map-size half-float target and read back through the encode
// pass decode to the heights the CPU noise gives at the chunk's vertices, the
// same in two runs; a map of one height reads back as that height within one
// step of the read-back's 24-bit code; the face pass adds its texture's
// height and the normal pass points a flat map up without touching heights.
//
// The first three tests draw the generator's materials and quads into the
// device's own surfaces and bind their textures by device id; the last runs
// the chunk's own generation through the engine's render textures, GL calls,
// read-back and textures.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetChunkGrid.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetNoise.h"
#include "game/PlanetShaderTable.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/game/PlanetSceneSupport.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tools/ContentBuilder/GlslProgramCheck.h"
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace TouchSceneTests
{
namespace
{
using QuarnEngine::Color;
using QuarnEngine::Vector3;

// The real-pixel device fixture, set up around the planet scene.
class GLESDeviceScope : public GLESDeviceTest
{
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using GLESDeviceTest::device;

private:
    void TestBody() override {}
};

// The read-back's code of a height: e = (h + 1) x 32768 x 255, 24 bits.
constexpr double kCodesPerUnit = 8355840.0;
constexpr double kHighestHeight = 16777215.0 / kCodesPerUnit - 1.0;

// A square colour target of the device with its texture id.
struct DeviceTarget
{
    TextureID id = 0;
    RenderSurfaceHandle surface;
    int32_t side = 0;
};

class PlanetGpuRealTest : public PlanetSceneTest
{
protected:
    void SetUp() override
    {
        // The shaders are built as the content builder builds them, their
        // programs linked by its check (on its own context) before the device exists.
        const std::filesystem::path source = SourceFolder();
        if (source.empty())
            GTEST_SKIP() << "no build cache beside the test program";
        {
            GlslProgramCheck check;
            if (!check.IsAvailable())
                GTEST_SKIP() << "no OpenGL ES driver for the content builder's check";
            for (int32_t role = 0; role < Game::kPlanetShaderCount; ++role)
            {
                ShaderSource read;
                std::string message;
                ASSERT_TRUE(ReadPlanetShaderSource(source, role, read, message)) << message;
                ContentError error;
                ASSERT_TRUE(WriteShaderAsset(read, m_ShaderBytes[role], error, &check)) << error.message;
            }
        }
        m_Device.Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_DeviceStarted = true;
        PlanetSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Planet = NewPlanet();
        BuildTree(m_Planet);
        m_Chunk = m_Planet->Face(0);
        m_Permutation = UploadPermutationTexture();
    }
    void TearDown() override
    {
        if (!m_DeviceStarted)
            return;
        device().SetBackBufferActive();
        for (DeviceTarget& target : m_Targets)
            device().DestroyRenderSurface(target.surface);
        if (m_Permutation)
            device().DeleteTexture(m_Permutation);
        PlanetSceneTest::TearDown();
        m_Device.Stop();
    }

    GfxDeviceGLES& device() { return m_Device.device(); }

    Shader* MakePlanetShader(int32_t role) override
    {
        const std::vector<uint8_t>& stored = m_ShaderBytes[role];
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(stored.size());
        std::copy(stored.begin(), stored.end(), bytes.begin());
        Shader* shader = NewRegisteredObject<Shader>();
        if (!ReadObjectFromBytes(*shader, bytes, 0))
            return nullptr;
        // As the loader does: a shader made after others holds the shared
        // default form until its read data is taken.
        shader->AfterDataRead();
        shader->AwakeFromLoad(0);
        EXPECT_TRUE(shader->IsSupported()) << Game::kPlanetShaderNames[role];
        return shader;
    }

    // The generator's permutation texture, its pixels as the game made them.
    TextureID UploadPermutationTexture()
    {
        KavexArrayOf<Color>* colours = QuarnEngine::Api(Game::PlanetGpu::get_Instance()->permutationTexture)->GetPixels();
        std::vector<uint8_t> bytes;
        for (uintptr_t i = 0; i < colours->Length(); ++i)
        {
            const Color& c = (*colours)[i];
            for (float channel : {c.r, c.g, c.b, c.a})
                bytes.push_back(static_cast<uint8_t>(std::lround(channel * 255.0f)));
        }
        const TextureID id = device().CreateTextureID();
        device().UploadTexture2D(id, 2, bytes.data(), bytes.size(), Game::PlanetGpu::kLookupSide, Game::PlanetGpu::kLookupSide,
                                 GetGraphicsFormatFromRenderTextureFormat(0, false), 1, 0);
        return id;
    }

    // A target of the render-texture format, as the generator's are made.
    DeviceTarget NewTarget(int32_t side, int32_t renderTextureFormat)
    {
        DeviceTarget target;
        target.id = device().CreateTextureID();
        target.side = side;
        target.surface = device().CreateRenderColorSurface(target.id, side, side, 1, 1, -1, 2,
                                                           GetGraphicsFormatFromRenderTextureFormat(renderTextureFormat, false), 0);
        m_Targets.push_back(target);
        return target;
    }

    void Activate(const DeviceTarget& target)
    {
        RenderTargetSetup setup;
        setup.color[0] = target.surface.object;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device().SetRenderTargets(setup);
        device().SetViewport(RectInt(0, 0, target.side, target.side));
    }

    void ClearMap(const DeviceTarget& map, float height)
    {
        Activate(map);
        const ColorRGBAf colour(0.0f, 0.0f, 0.0f, height);
        device().Clear(1, &colour, 1.0f, 0);
    }

    // One pass of a generator material over the whole target with the
    // chunk's quad, its samplers bound in order to the textures.
    void DrawPass(const DeviceTarget& target, QuarnEngine::Material* material, std::initializer_list<TextureID> textures)
    {
        Activate(target);
        material->SetPass(0);
        std::vector<GfxTextureParam> bindings;
        for (TextureID id : textures)
        {
            GfxTextureParam& binding = bindings.emplace_back();
            binding.values[0] = static_cast<uint32_t>(bindings.size() - 1);
            binding.textureID = id;
        }
        device().SetTextures(kShaderFragment, static_cast<int32_t>(bindings.size()), bindings.data());
        Vector3 uvs[4];
        for (int32_t c = 0; c < 4; ++c)
            uvs[c] = Vector3(m_Chunk->cornerUvs[c].x, m_Chunk->cornerUvs[c].y, 0.0f);
        Game::PlanetGpu::EmitQuad(m_Chunk->corners, uvs, 0);
    }

    // The chunk's noise octaves and normal pass into the map, as the
    // generator orders them and sets their values.
    void DrawMap(const DeviceTarget& map)
    {
        Game::PlanetGpu* gpu = Game::PlanetGpu::get_Instance();
        ClearMap(map, 0.0f);
        for (uintptr_t l = 0; l < m_Planet->noiseLayers->Length(); ++l)
        {
            const Game::PlanetNoiseLayer& layer = *(*m_Planet->noiseLayers)[l];
            QuarnEngine::Material* pass = (*gpu->passMaterials)[layer.kind == 1 ? 1u : 0u];
            float frequency = layer.frequency, amplitude = 1.0f;
            for (int32_t octave = 0; octave < layer.octaves; ++octave)
            {
                Game::SetPlanetFloat(pass, Game::kPlanetBaseRadius, m_Planet->baseRadius);
                Game::SetPlanetVector(pass, Game::kPlanetNoiseOffset, layer.offset);
                Game::SetPlanetFloat(pass, Game::kPlanetPassValue1, layer.passParam1);
                Game::SetPlanetFloat(pass, Game::kPlanetPassValue2, static_cast<float>(layer.passParam2));
                Game::SetPlanetFloat(pass, Game::kPlanetPassValue3, layer.passParam3);
                Game::SetPlanetFloat(pass, Game::kPlanetAmplitude, amplitude);
                Game::SetPlanetFloat(pass, Game::kPlanetFrequency, frequency);
                DrawPass(map, pass, {m_Permutation});
                frequency *= layer.lacunarity;
                amplitude *= layer.gain;
            }
        }
        DrawNormals(map);
    }

    void DrawNormals(const DeviceTarget& map)
    {
        QuarnEngine::Material* normal = Game::PlanetGpu::get_Instance()->normalMaterial;
        Game::SetPlanetFloat(normal, Game::kPlanetTexelSize, 1.0f / static_cast<float>(map.side));
        Game::SetPlanetFloat(normal, Game::kPlanetNormalStrength,
                             m_Chunk->size / static_cast<float>(map.side) / m_Planet->heightScale * m_Planet->normalScale);
        DrawPass(map, normal, {map.id});
    }

    // The read-back pass into an N x N target of the configuration's format,
    // decoded exactly: one height per vertex, row by row.
    std::vector<double> ReadBack(const DeviceTarget& map)
    {
        const int32_t n = m_Planet->meshConfig->get_Resolution();
        const DeviceTarget target = NewTarget(n, 0);
        DrawPass(target, Game::PlanetGpu::get_Instance()->encodeMaterial, {map.id});
        std::vector<uint32_t> pixels(static_cast<size_t>(n * n));
        ImageReference image(n, n, n * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device().ReadPixels(image, 0, 0, n, n, 0, 0));
        std::vector<double> heights;
        for (uint32_t rgba : pixels)
        {
            const uint32_t code = (rgba & 0xFF) << 16 | ((rgba >> 8) & 0xFF) << 8 | ((rgba >> 16) & 0xFF);
            heights.push_back(code / kCodesPerUnit - 1.0);
        }
        return heights;
    }

    // What the noise passes add up to at a cube point, from the CPU noise.
    double NoiseHeight(Vector3 cube) const
    {
        Game::SimplexNoise* noise = Game::PlanetGpu::get_Instance()->noise;
        double height = 0.0;
        for (uintptr_t l = 0; l < m_Planet->noiseLayers->Length(); ++l)
        {
            const Game::PlanetNoiseLayer& layer = *(*m_Planet->noiseLayers)[l];
            const Vector3 at = Vector3::Normalize(cube) * m_Planet->baseRadius + layer.offset;
            float frequency = layer.frequency, amplitude = 1.0f;
            for (int32_t octave = 0; octave < layer.octaves; ++octave)
            {
                const float n = noise->Noise(at.x * frequency, at.y * frequency, at.z * frequency);
                const double value =
                    layer.kind == 1
                        ? std::pow(std::max(layer.passParam3 - std::fabs(n), 1e-30f), static_cast<float>(layer.passParam2)) - 0.5 +
                              layer.passParam1
                        : n * layer.passParam3 + layer.passParam1;
                height += amplitude * value;
                frequency *= layer.lacunarity;
                amplitude *= layer.gain;
            }
        }
        return height;
    }

    // The height the read-back gives vertex (row, column) of a map of that
    // side, from the CPU noise: a map texel holds the noise at its centre's
    // chunk point (the map's 1 / side margins reach the chunk's edges), and
    // the vertex takes the four texels around its map coordinate, filtered.
    double ReferenceHeight(int32_t side, int32_t row, int32_t column) const
    {
        const int32_t n = m_Planet->meshConfig->get_Resolution();
        const double t = static_cast<double>(side);
        const auto chunkPoint = [&](int32_t texelX, int32_t texelY) {
            const auto along = [&](int32_t texel) { return static_cast<float>(((texel + 0.5) / t - 1.0 / t) / (1.0 - 2.0 / t)); };
            const Vector3* c = m_Chunk->corners;
            return c[0] + (c[1] - c[0]) * along(texelX) + (c[3] - c[0]) * along(texelY);
        };
        const auto texelAt = [&](int32_t index) {
            const double at = (1.0 / t + index * (1.0 - 2.0 / t) / (n - 1)) * t - 0.5;
            return std::pair<int32_t, double>(static_cast<int32_t>(std::floor(at)), at - std::floor(at));
        };
        const auto [x, fx] = texelAt(column);
        const auto [y, fy] = texelAt(row);
        const auto height = [&](int32_t tx, int32_t ty) {
            return NoiseHeight(chunkPoint(std::clamp(tx, 0, side - 1), std::clamp(ty, 0, side - 1)));
        };
        const double bottom = height(x, y) * (1.0 - fx) + height(x + 1, y) * fx;
        const double top = height(x, y + 1) * (1.0 - fx) + height(x + 1, y + 1) * fx;
        return std::clamp(bottom * (1.0 - fy) + top * fy, -1.0, kHighestHeight);
    }

    std::vector<uint8_t> m_ShaderBytes[Game::kPlanetShaderCount];
    GLESDeviceScope m_Device;
    bool m_DeviceStarted = false;
    Game::PlanetBody* m_Planet = nullptr;
    Game::PlanetChunk* m_Chunk = nullptr;
    TextureID m_Permutation = 0;
    std::vector<DeviceTarget> m_Targets;
};

TEST_F(PlanetGpuRealTest, OneChunksPassesReadBackAsTheCpuNoiseAtItsVerticesAndTheSameInTwoRuns)
{
    const DeviceTarget map = NewTarget(m_Planet->meshConfig->GetIndexClamped(m_Chunk->level), 2);
    DrawMap(map);
    const std::vector<double> first = ReadBack(map);
    const int32_t n = m_Planet->meshConfig->get_Resolution();
    ASSERT_EQ(first.size(), static_cast<size_t>(n * n));

    double low = first[0], high = first[0];
    int32_t wrong = 0;
    for (int32_t i = 0; i < n * n; ++i)
    {
        low = std::min(low, first[i]);
        high = std::max(high, first[i]);
        // The map keeps its sum in half floats: a few thousandths over 16 octaves.
        const double expected = ReferenceHeight(map.side, i / n, i % n);
        if (std::fabs(first[i] - expected) > 0.005 && wrong++ < 8)
            ADD_FAILURE() << "vertex " << i << ": read back " << first[i] << ", the CPU noise gives " << expected;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(high - low, 0.2) << "the heights vary over the chunk";

    DrawMap(map);
    EXPECT_EQ(ReadBack(map), first) << "a second run reads back the same codes";
}

TEST_F(PlanetGpuRealTest, AMapOfOneHeightReadsBackAsThatHeightWithinOneStep)
{
    const DeviceTarget map = NewTarget(m_Planet->meshConfig->GetIndexClamped(m_Chunk->level), 2);
    // Heights a half float holds exactly, and two beyond the code's range.
    const struct
    {
        float stored;
        double expected;
    } kCases[] = {{-1.0f, -1.0}, {-0.75f, -0.75}, {0.0f, 0.0}, {0.1875f, 0.1875}, {0.5f, 0.5}, {0.9990234375f, 0.9990234375},
                  {2.0f, kHighestHeight}, {-3.0f, -1.0}};
    for (const auto& c : kCases)
    {
        ClearMap(map, c.stored);
        const std::vector<double> heights = ReadBack(map);
        const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
        EXPECT_NEAR(*lowest, c.expected, 1.0 / kCodesPerUnit) << "stored " << c.stored;
        EXPECT_NEAR(*highest, c.expected, 1.0 / kCodesPerUnit) << "stored " << c.stored;
    }
}

TEST_F(PlanetGpuRealTest, TheFacePassAddsItsHeightAndTheNormalPassPointsAFlatMapUpAndKeepsItsHeights)
{
    const DeviceTarget map = NewTarget(m_Planet->meshConfig->GetIndexClamped(m_Chunk->level), 2);
    ClearMap(map, 0.25f);
    // Red 192 of 255 is a height of 0.506 at full alpha.
    const uint8_t texel[4] = {192, 0, 0, 255};
    std::vector<uint8_t> face;
    for (int32_t i = 0; i < 4; ++i)
        face.insert(face.end(), texel, texel + 4);
    const TextureID faceTexture = device().CreateTextureID();
    device().UploadTexture2D(faceTexture, 2, face.data(), face.size(), 2, 2, GetGraphicsFormatFromRenderTextureFormat(0, false), 1, 0);
    DrawPass(map, Game::PlanetGpu::get_Instance()->faceMaterial, {faceTexture});
    const std::vector<double> heights = ReadBack(map);
    const double expected = 0.25 + (192.0 / 255.0 * 2.0 - 1.0);
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    // The sum is kept in a half float.
    EXPECT_NEAR(*lowest, expected, 1e-3);
    EXPECT_NEAR(*highest, expected, 1e-3);

    DrawNormals(map);
    EXPECT_EQ(ReadBack(map), heights) << "the normal pass writes colour only";
    Activate(map);
    std::vector<uint32_t> pixels(static_cast<size_t>(map.side * map.side));
    ImageReference image(map.side, map.side, map.side * 4, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(device().ReadPixels(image, 0, 0, map.side, map.side, 0, 0));
    for (uint32_t rgba : pixels)
        if ((rgba & 0x00FFFFFFu) != 0x00FF0000u)
        {
            ADD_FAILURE() << std::hex << "a flat map's normal is up, in blue: " << rgba;
            break;
        }
    device().DeleteTexture(faceTexture);
}

// The game's own generation on the device: the chunk's map render texture
// cleared and drawn by the noise and normal passes through GL quads, the
// read-back pass into the configuration's target, ReadPixels into the
// read-back texture and GetPixels, as the chunk's mesh takes them.
TEST_F(PlanetGpuRealTest, TheChunksOwnMapsDecodeToTheCpuNoiseThatVariesOverTheChunkAndRepeats)
{
    const auto generate = [&] {
        m_Chunk->GenerateMaps();
        KavexArrayOf<Color>* colours = QuarnEngine::Api(m_Planet->meshConfig->readbackTexture)->GetPixels();
        std::vector<double> heights;
        for (uintptr_t i = 0; i < colours->Length(); ++i)
            heights.push_back(Game::DecodeChunkHeight((*colours)[i]));
        return heights;
    };
    const std::vector<double> first = generate();
    const int32_t n = m_Planet->meshConfig->get_Resolution();
    ASSERT_EQ(first.size(), static_cast<size_t>(n * n));
    int32_t wrong = 0;
    for (int32_t i = 0; i < n * n; ++i)
    {
        // The decode works in floats, a little coarser than the read-back's code.
        const double expected = ReferenceHeight(m_Chunk->mapSize, i / n, i % n);
        if (std::fabs(first[i] - expected) > 0.006 && wrong++ < 8)
            ADD_FAILURE() << "vertex " << i << ": the chunk reads back " << first[i] << ", the CPU noise gives " << expected;
    }
    EXPECT_EQ(wrong, 0);
    const auto [lowest, highest] = std::minmax_element(first.begin(), first.end());
    EXPECT_GT(*highest - *lowest, 0.2) << "the heights vary over the chunk";
    EXPECT_EQ(generate(), first) << "a second run reads back the same heights";
}
} // namespace
} // namespace TouchSceneTests
