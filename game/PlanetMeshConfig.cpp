/*
 * Turns a preset and a map kind into the sizes of a planet's chunk grid and maps, then makes the
 * texture and render target for reading heights back. ApplySizes has to run before
 * MakeReadbackTargets, which takes its side from readbackSize, and before the map-side lookups,
 * which read the array it allocates. Release drops the texture and target and can be called
 * repeatedly.
 */
#include "game/PlanetMeshConfig.h"
#include <string>
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
struct MeshPreset
{
    uint16_t resolution, spanA, spanB;
};
constexpr MeshPreset kMeshPresets[ChunkMeshConfig::kPresetCount] = {
    {7, 96, 72}, {11, 96, 72}, {17, 128, 96}, {21, 128, 96}, {33, 128, 96},
};

// Map sides by quadtree level: the shallow levels, whose chunks span most of
// the planet, get the kind's full texture size; deeper levels, seen closer but
// smaller, get less, down to 64.
struct MapKind
{
    uint16_t textureSize;
    // Number of entries of sides in use; the rest are zero and must not reach mapSizes, where a
    // deep level would pick up a side of 0.
    int32_t count;
    uint16_t sides[6];
};
// In each row the first side equals textureSize and the sides never grow with the level.
// GetIndexClamped relies on at least one entry per row.
constexpr MapKind kMapKinds[ChunkMeshConfig::kKindCount] = {
    {64, 1, {64}},
    {128, 4, {128, 128, 64, 64}},
    {256, 6, {256, 256, 128, 128, 64, 64}},
    {256, 4, {256, 128, 128, 64}},
    {512, 6, {512, 256, 256, 128, 128, 64}},
};

constexpr int32_t kReadbackTextureFormat = 5;
constexpr int32_t kReadbackTargetFormat = 0;
constexpr int32_t kMeshWrapClamp = 1;
constexpr int32_t kMeshFilterPoint = 0;
constexpr int32_t kMeshFilterBilinear = 1;

bool IsChoice(int32_t value, int32_t count)
{
    return value >= 0 && value < count;
}
} // namespace

ChunkMeshConfig* ChunkMeshConfig::New(int32_t preset, int32_t kind, bool smooth)
{
    auto* config = static_cast<ChunkMeshConfig*>(KavexObjectNew(gKavexClassSlot<ChunkMeshConfig>));
    config->ctor(preset, kind, smooth);
    return config;
}

void ChunkMeshConfig::ctor(int32_t preset, int32_t kind, bool smooth)
{
    ApplySizes(preset, kind);
    MakeReadbackTargets(smooth);
}

void ChunkMeshConfig::ApplySizes(int32_t preset, int32_t kind)
{
    // Out of range, the grid would be empty and no chunk could find its map
    // side: say so once and build with the middle choice.
    if (!IsChoice(preset, kPresetCount) || !IsChoice(kind, kKindCount))
    {
        // Built before the fallback is applied, so the log shows the values that were passed in.
        const std::string message = "Planet mesh preset " + std::to_string(preset) + " or map kind " +
                                    std::to_string(kind) + " is outside 0..4; using 2 in its place";
        QuarnEngine::DebugLogError(KavexStringNew(message.c_str()));
        // Each value is replaced only if it is itself out of range: preset 9 with kind 1 becomes
        // preset 2 with kind 1.
        if (!IsChoice(preset, kPresetCount))
            preset = kFallbackChoice;
        if (!IsChoice(kind, kKindCount))
            kind = kFallbackChoice;
    }
    const MeshPreset& grid = kMeshPresets[preset];
    resolution = grid.resolution;
    spanA = grid.spanA;
    spanB = grid.spanB;
    const MapKind& maps = kMapKinds[kind];
    textureSize = maps.textureSize;
    auto* sides = static_cast<KavexArrayOf<uint16_t>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<uint16_t>(), static_cast<uintptr_t>(maps.count)));
    // The array gets exactly count entries, because its length later tells which level is the last
    // with its own side.
    for (int32_t i = 0; i < maps.count; ++i)
        (*sides)[i] = maps.sides[i];
    KavexGCWriteBarrier(&mapSizes, sides);
    readbackSize = resolution;
    // The largest grid, 33 x 33, has 1089 vertices, well inside 16 bits. A larger preset must keep
    // N at 255 or below.
    vertexCount = static_cast<uint16_t>(resolution * resolution);
}

// Releases the earlier pair first, so that a repeated call does not leave engine objects behind.
// The smooth flag gives both objects the same filter, bilinear or point.
void ChunkMeshConfig::MakeReadbackTargets(bool smooth)
{
    Release();
    const int32_t n = readbackSize;
    const int32_t filter = smooth ? kMeshFilterBilinear : kMeshFilterPoint;

    auto* texture = static_cast<QuarnEngine::Texture2DApi*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Texture2D>));
    // Stored in the field before its constructor runs, so the collector can reach the new object
    // through this config.
    KavexGCWriteBarrier(&readbackTexture, static_cast<QuarnEngine::Texture2D*>(texture));
    texture->ctorMipChain(n, n, kReadbackTextureFormat, false);
    QuarnEngine::TextureApi* textureSettings = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(texture));
    textureSettings->set_anisoLevel(0);
    textureSettings->set_filterMode(filter);
    textureSettings->set_wrapMode(kMeshWrapClamp);
    texture->Apply();

    auto* target =
        static_cast<QuarnEngine::RenderTextureApi*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::RenderTexture>));
    KavexGCWriteBarrier(&readbackTarget, static_cast<QuarnEngine::RenderTexture*>(target));
    // Asks for no depth buffer.
    target->ctorFormatDefault(n, n, 0, kReadbackTargetFormat);
    QuarnEngine::TextureApi* targetSettings = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(target));
    targetSettings->set_anisoLevel(0);
    targetSettings->set_wrapMode(kMeshWrapClamp);
    targetSettings->set_filterMode(filter);
    // Set before Create, as mipmap use cannot be changed once the target exists on the GPU.
    target->set_useMipMap(false);
    target->Create();
}

// For the sides 256, 128, 128, 64, level 2 gives 128, level 7 gives the last entry, 64, and level
// -1 gives the first, 256.
uint16_t ChunkMeshConfig::GetIndexClamped(int32_t level)
{
    const int32_t last = static_cast<int32_t>(mapSizes->Length()) - 1;
    return (*mapSizes)[level < last ? (level < 0 ? 0 : level) : last];
}

uint16_t ChunkMeshConfig::get_LastIndex()
{
    return static_cast<uint16_t>(mapSizes->Length() - 1);
}

void ChunkMeshConfig::Release()
{
    if (readbackTexture)
        DestroyObject(readbackTexture);
    if (readbackTarget)
        DestroyObject(readbackTarget);
    // The managed references stay non-null after the destroy calls, so they are cleared here;
    // otherwise a second Release would destroy the same objects again.
    KavexGCWriteBarrier(&readbackTexture, nullptr);
    KavexGCWriteBarrier(&readbackTarget, nullptr);
}

KX_CLASS(kGameImage, "Game", "ChunkMeshConfig", ChunkMeshConfig, KavexObject)
    KX_FIELD(resolution)
    KX_FIELD(textureSize)
    KX_FIELD(readbackSize)
    KX_FIELD(spanA)
    KX_FIELD(spanB)
    KX_FIELD(vertexCount)
    KX_FIELD(mapSizes)
    KX_FIELD(readbackTexture)
    KX_FIELD(readbackTarget)
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(GetIndexClamped)
    KX_METHOD(get_LastIndex)
    KX_METHOD(Release)
    KX_METHOD(Touch)
    KX_METHOD(get_Resolution)
    KX_METHOD(get_VertexCount)
    KX_METHOD(get_ReadbackTexture)
    KX_METHOD(get_ReadbackTarget)
KX_END()
} // namespace Game
