// A chunk's maps on the GPU: the map render texture cleared, one pass per
// octave of every noise layer, the face texture, the normal pass; then the
// heights drawn into the configuration's N x N read-back target and copied
// to the CPU for the mesh assembly.
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetGraphicsCalls.h"
#include "game/PlanetHeightTexture.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetNoise.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"

namespace Game
{
namespace
{
using QuarnEngine::RenderTexture;
using QuarnEngine::Vector3;

constexpr int32_t kMapTextureFormat = 2;
constexpr int32_t kWrapClamp = 1;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kFirstPassKind = 0;
constexpr int32_t kSecondPassKind = 1;

QuarnEngine::TextureApi* Settings(QuarnEngine::Texture* texture)
{
    return QuarnEngine::Api(texture);
}

// Makes a square map. Clamping keeps a sample at the border from wrapping round to the opposite
// edge. Point filtering holds for the noise and face passes; GenerateMaps may switch to bilinear
// after them.
RenderTexture* NewMapTexture(int32_t side)
{
    auto* map = static_cast<QuarnEngine::RenderTextureApi*>(KavexObjectNew(gKavexClassSlot<RenderTexture>));
    map->ctorFormatDefault(side, side, 0, kMapTextureFormat);
    QuarnEngine::TextureApi* settings = Settings(map);
    settings->set_anisoLevel(0);
    settings->set_wrapMode(kWrapClamp);
    settings->set_filterMode(kFilterPoint);
    map->set_useMipMap(false);
    return map;
}

int32_t WidthOf(QuarnEngine::Texture* texture)
{
    return Settings(texture)->get_width();
}

int32_t HeightOf(QuarnEngine::Texture* texture)
{
    return Settings(texture)->get_height();
}
} // namespace

// Builds the chunk's whole surface in one call, ending in AssembleMesh. The order of the passes
// matters, since they draw into the same map: noise first, then the face texture, then the
// normals. PlanetGpu::CreateMaterials must have run before, because the shared materials are used
// here without a test.
void PlanetChunk::GenerateMaps()
{
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    ChunkMeshConfig* config = planet->meshConfig;
    // Set before the mesh is assembled, as GridFrame hands the same side to FillChunkGrid for its
    // texel uvs.
    mapSize = config->GetIndexClamped(level);
    // Nothing is left from an earlier surface in the normal course; whatever
    // is goes now rather than outliving its chunk.
    DestroyObject();
    // Stored only after DestroyObject, which destroys and clears mapTexture and would take the new
    // one with it.
    KavexGCWriteBarrier(&mapTexture, NewMapTexture(mapSize));
    SetActiveTarget(mapTexture);
    GLClearColour(QuarnEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));

    if (KavexArrayOf<PlanetNoiseLayer*>* layers = planet->noiseLayers)
        for (uintptr_t i = 0; i < layers->Length(); ++i)
            if ((*layers)[i])
                SetPassParameters((*layers)[i], mapTexture, 0, planet->baseRadius);
    if (faceTexture)
        RenderPass(mapTexture, faceTexture);
    // Chosen only now, so the setting reaches the normal pass and the surface material but not the
    // passes above.
    Settings(mapTexture)->set_filterMode(planet->smoothMaps ? kFilterBilinear : kFilterPoint);

    QuarnEngine::Material* normal = gpu->normalMaterial;
    SetPlanetFloat(normal, kPlanetTexelSize, 1.0f / static_cast<float>(mapSize));
    // The width of one texel on the cube over the height scale, times the planet's factor: size
    // 1000, 250 texels, height scale 20 and normalScale 5 give 4 / 20 x 5 = 1.
    SetPlanetFloat(normal, kPlanetNormalStrength,
                   size / static_cast<float>(mapSize) / planet->heightScale * planet->normalScale);
    SetPlanetTexture(normal, kPlanetMapTexture, mapTexture);
    SetActiveTarget(mapTexture);
    PlanetGpu::DrawFaceQuad(mapSize, mapSize, normal, corners, cornerUvs, 0);

    AssembleMesh(ReadBackMap());
}

// Returns one colour per vertex for FillChunkGrid. The read-back target, texture and readbackSize
// have to agree with the grid's resolution, as colours are matched to vertices by index alone.
KavexArrayOf<QuarnEngine::Color>* PlanetChunk::ReadBackMap()
{
    // The heights encoded into the small target, copied into the read-back
    // texture and taken back to the CPU in the same call.
    QuarnEngine::Material* encode = PlanetGpu::get_Instance()->encodeMaterial;
    ChunkMeshConfig* config = planet->meshConfig;
    // GenerateMaps leaves the map bound as the target after the normal pass; it is released here
    // before the encode pass samples it.
    SetActiveTarget(nullptr);
    SetPlanetTexture(encode, kPlanetMapTexture, mapTexture);
    RenderTexture* target = config->readbackTarget;
    SetActiveTarget(target);
    PlanetGpu::DrawFaceQuad(WidthOf(target), HeightOf(target), encode, corners, cornerUvs, 0);
    QuarnEngine::Texture2DApi* readback = QuarnEngine::Api(config->readbackTexture);
    const float side = static_cast<float>(config->readbackSize);
    // ReadPixels copies from whichever target is active, so the small target stays bound until
    // this is done.
    readback->ReadPixels(QuarnEngine::Rect(0.0f, 0.0f, side, side), 0, 0, false);
    readback->Apply();
    SetActiveTarget(nullptr);
    return readback->GetPixels();
}

// Draws one noise layer, once per octave; a layer with zero octaves draws nothing. The pass
// argument arrives at DrawFaceQuad as flip, and GenerateMaps gives 0, so the quad is not mirrored.
void PlanetChunk::SetPassParameters(PlanetNoiseLayer* layer, RenderTexture* target, int32_t pass, float baseRadius)
{
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    // Kind 1 takes the second pass material; every other kind takes the first, and of those only
    // kind 0 is logged.
    QuarnEngine::Material* material =
        (*gpu->passMaterials)[layer->kind == kSecondPassKind ? 1u : 0u];
    if (layer->kind == kFirstPassKind)
        QuarnEngine::DebugLog(KavexStringNew("Planet noise layer of kind 0 drawn with the first pass material"));
    // Octave k draws with frequency x lacunarity^k and amplitude gain^k: frequency 2, lacunarity 2
    // and gain 0.5 give (2, 1), (4, 0.5), (8, 0.25).
    float frequency = layer->frequency;
    float amplitude = 1.0f;
    for (int32_t octave = 0; octave < layer->octaves; ++octave)
    {
        SetActiveTarget(target);
        // The pass materials are shared between chunks and layers, so values left by another layer
        // must be replaced before drawing.
        SetPlanetFloat(material, kPlanetBaseRadius, baseRadius);
        SetPlanetVector(material, kPlanetNoiseOffset, layer->offset);
        SetPlanetFloat(material, kPlanetPassValue1, layer->passParam1);
        SetPlanetFloat(material, kPlanetPassValue2, static_cast<float>(layer->passParam2));
        SetPlanetTexture(material, kPlanetPermutation, gpu->permutationTexture);
        SetPlanetTexture(material, kPlanetGradient, gpu->gradientTexture);
        SetPlanetFloat(material, kPlanetPassValue3, layer->passParam3);
        SetPlanetTexture(material, kPlanetPreviousMap, target);
        SetPlanetFloat(material, kPlanetAmplitude, amplitude);
        SetPlanetFloat(material, kPlanetFrequency, frequency);
        PlanetGpu::DrawFaceQuad(WidthOf(target), HeightOf(target), material, corners, cornerUvs, pass);
        frequency *= layer->lacunarity;
        amplitude *= layer->gain;
        SetActiveTarget(nullptr);
    }
}

// Hands the face material both the map with its noise and the face texture. GenerateMaps skips
// this for a chunk without a face texture.
void PlanetChunk::RenderPass(RenderTexture* target, QuarnEngine::Texture* texture)
{
    QuarnEngine::Material* face = PlanetGpu::get_Instance()->faceMaterial;
    SetActiveTarget(target);
    SetPlanetTexture(face, kPlanetMapTexture, target);
    SetPlanetTexture(face, kPlanetFaceTexture, texture);
    PlanetGpu::DrawFaceQuad(WidthOf(target), HeightOf(target), face, corners, cornerUvs, 0);
    SetActiveTarget(nullptr);
}

// Updates the values that change while a chunk is shown; the others come from SetSurfaceValues.
// The chunk's material is made in AssembleMesh and dropped in DestroyObject, hence the check.
void PlanetChunk::AnimateMaterial(Vector3 cameraPosition)
{
    if (!IsAlive(material))
        return;
    SetPlanetFloat(material, kPlanetTime, GameTime() * planet->timeScale);
    SetPlanetVector(material, kPlanetSunDirection, planet->sunDirection);
    SetPlanetVector(material, kPlanetCameraPosition, cameraPosition);
}

// Copies the planet's look into this chunk's own material, so a later change to the planet's
// fields shows only after another call. AssembleMesh calls it once material and mapTexture are
// stored, since both are read here.
void PlanetChunk::SetSurfaceValues()
{
    const PlanetBody& p = *planet;
    QuarnEngine::Material* m = material;
    SetPlanetTexture(m, kPlanetMapTexture, mapTexture);
    SetPlanetTexture(m, kPlanetSurfacePermutation, PlanetGpu::get_Instance()->permutationTexture);
    SetPlanetFloat(m, kPlanetBaseRadius, p.baseRadius);
    SetPlanetFloat(m, kPlanetRadius, p.radius);
    SetPlanetFloat(m, kPlanetSurfaceParam0, p.surfaceParam0);
    // The height texture is optional; without it the slot is set to null, replacing anything
    // carried over from the copied surface material.
    SetPlanetTexture(m, kPlanetBandTexture, p.heightTexture ? p.heightTexture->texture : nullptr);
    SetPlanetFloat(m, kPlanetSeaLevel, p.seaLevel);
    SetPlanetTexture(m, kPlanetSurfaceTexture0, p.surfaceTexture0);
    SetPlanetTexture(m, kPlanetSurfaceTexture1, p.surfaceTexture1);
    SetPlanetFloat(m, kPlanetSurfaceScale1, p.surfaceScale1);
    SetPlanetTexture(m, kPlanetSurfaceTexture2, p.surfaceTexture2);
    SetPlanetFloat(m, kPlanetSurfaceScale2, p.surfaceScale2);
    SetPlanetTexture(m, kPlanetSurfaceTexture3, p.surfaceTexture3);
    SetPlanetFloat(m, kPlanetSurfaceScale3, p.surfaceScale3);
    SetPlanetTexture(m, kPlanetLayerTexture1, p.layerTexture1);
    SetPlanetFloat(m, kPlanetLayerScale1, p.layerScale1);
    SetPlanetTexture(m, kPlanetLayerTexture2, p.layerTexture2);
    SetPlanetFloat(m, kPlanetLayerScale2, p.layerScale2);
    SetPlanetTexture(m, kPlanetLayerTexture3, p.layerTexture3);
    SetPlanetFloat(m, kPlanetLayerScale3, p.layerScale3);
    SetPlanetTexture(m, kPlanetLayerTexture4, p.layerTexture4);
    SetPlanetFloat(m, kPlanetLayerScale4, p.layerScale4);
    SetPlanetFloat(m, kPlanetTintParam1, p.tintParam1);
    SetPlanetFloat(m, kPlanetTintParam2, p.tintParam2);
    SetPlanetFloat(m, kPlanetTintParam3, p.tintParam3);
    SetPlanetFloat(m, kPlanetTintParam4, p.tintParam4);
    SetPlanetColour(m, kPlanetTintColour1, p.tintColour1);
    SetPlanetColour(m, kPlanetTintColour2, p.tintColour2);
    SetPlanetFloat(m, kPlanetSurfaceParam1, p.surfaceParam1);
    SetPlanetFloat(m, kPlanetSurfaceParam3, p.surfaceParam3);
    SetPlanetFloat(m, kPlanetSurfaceParam4, p.surfaceParam4);
    SetPlanetFloat(m, kPlanetSurfaceParam5, p.surfaceParam5);
    SetPlanetFloat(m, kPlanetSurfaceParam2, p.surfaceParam2);
}
} // namespace Game
