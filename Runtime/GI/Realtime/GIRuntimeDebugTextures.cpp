// Textures that show one kind of a system's runtime GI data for debugging:
// its albedo, its emission, its irradiance and directionality output, and
// its lit input sample points; and the key under which a caller keeps one
// until the data it shows changed.
#include <cmath>
#include <cstring>
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GI/GISystemTexture.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace GIRuntimeDebugTextureSteps
{
// Where a kind's texels come from and how large the texture is.
struct DebugTextureSource
{
    // Points into the lightmap settings, so it is valid only as long as they are; null when there
    // are none.
    const LightmapSceneMapping* mapping = nullptr;
    // The first chunk's place in m_Systems; FillTiles finds the other chunks of a terrain at the
    // indices that follow it.
    int32_t systemIndex = -1;
    const LightmapSceneSystem* system = nullptr;
    // The first chunk's data as the store holds it. Nothing here frees it.
    RadiosityData* data = nullptr;
    // The size of one chunk's tile, not of the whole texture; TextureSizeOf combines it with the
    // chunk grid.
    int32_t width = 0;
    int32_t height = 0;
    // The terrain chunk grid the system starts, 1 × 1 without one.
    int32_t chunksX = 1;
    int32_t chunksY = 1;
};

// Null without lightmap settings, which FindSource reports as kGIDebugFillNotInMapping.
const LightmapSceneMapping* CurrentMapping()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings ? &settings->GetSceneMapping() : nullptr;
}

bool IsKnownKind(int32_t kind)
{
    return kind == kGITextureAlbedo || kind == kGITextureEmissive || kind == kGITextureIrradiance || kind == kGITextureDirectionality ||
           kind == kGITextureInputWorkspace;
}

// Bytes of one texel. CreateRuntimeDebugTexture checks the image format against this, and
// FillTiles derives its row lengths from it, so both depend on the same answer.
size_t TexelBytesOf(int32_t kind)
{
    return kind == kGITextureEmissive ? 8 : 4;
}

// The source and its size; the fill result when there is none.
GIDebugFillResult FindSource(GIDataStore& store, const Hash128& kitIdentifier, int32_t kind, DebugTextureSource& source)
{
    // The fields are filled as the search proceeds, so after any result but kGIDebugFillDone the
    // source may be half set and must not be used.
    source.mapping = CurrentMapping();
    source.systemIndex = source.mapping ? source.mapping->FindSystemIndex(kitIdentifier) : -1;
    source.system = source.systemIndex >= 0 ? &source.mapping->m_Systems[size_t(source.systemIndex)] : nullptr;
    if (!source.system)
        return kGIDebugFillNotInMapping;
    source.data = store.FindRadiosityData(source.system->radiositySystemHash);
    RadiosityData* data = source.data;
    if (!data)
        return kGIDebugFillNoSource;
    switch (kind)
    {
        case kGITextureAlbedo:
        case kGITextureEmissive:
            // Emission has no size of its own: both kinds take the albedo size, and each needs its
            // own texel pointer to be set.
            if (!(kind == kGITextureAlbedo ? data->albedoTextureData : data->emissiveTextureData) ||
                !data->GetAlbedoTextureSize(source.width, source.height))
                return kGIDebugFillNoSize;
            break;
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            if (!data->systemCore)
                return kGIDebugFillNoSize;
            source.width = data->systemCore->GetOutputWidth();
            source.height = data->systemCore->GetOutputHeight();
            break;
        case kGITextureInputWorkspace:
        {
            // firstParameter serves as the number of sample points; a missing workspace counts as
            // zero points.
            const int32_t points = data->inputWorkspace ? data->inputWorkspace->firstParameter : 0;
            if (points <= 0)
                return kGIDebugFillNoSize;
            // The points are laid out in a nearly square grid. For 10 points the root is 3, so the
            // width is 3 and the height int(3.33 + 1) = 4, giving 12 texels. Adding 1 before
            // truncating makes room for a partial last row; 9 points therefore also get 3 × 4,
            // with one row spare.
            const int32_t root = int32_t(std::sqrt(double(points)));
            source.width = root < 2 ? 1 : root;
            source.height = int32_t(double(points) / double(source.width) + 1.0);
            break;
        }
        default:
            return kGIDebugFillNoSize;
    }
    if (source.width <= 0 || source.height <= 0)
        return kGIDebugFillNoSize;
    int32_t chunksX = 0, chunksY = 0;
    // The counts are taken over only when both are positive, so the grid stays 1 × 1 otherwise and
    // the products in TextureSizeOf cannot become zero.
    if (source.mapping->GetTerrainChunkCounts(kitIdentifier, chunksX, chunksY) && chunksX > 0 && chunksY > 0)
    {
        source.chunksX = chunksX;
        source.chunksY = chunksY;
    }
    return kGIDebugFillDone;
}

// The texture's size: chunk tiles side by side, output tiles sharing their edges.
void TextureSizeOf(const DebugTextureSource& source, int32_t kind, int32_t& width, int32_t& height)
{
    // Neighbouring output tiles have one column or row of texels in common. Two chunks of width 16
    // give 2 * 15 + 1 = 31 texels for irradiance, but 2 * 16 = 32 for albedo. With a single chunk
    // both formulas give the tile's own size.
    const bool output = kind == kGITextureIrradiance || kind == kGITextureDirectionality;
    width = output ? source.chunksX * (source.width - 1) + 1 : source.chunksX * source.width;
    height = output ? source.chunksY * (source.height - 1) + 1 : source.chunksY * source.height;
}

// The albedo or emission texels of each chunk in its tile, row by row.
GIDebugFillResult FillTiles(GIDataStore& store, const DebugTextureSource& source, int32_t kind, uint8_t* destination, size_t bytes)
{
    // All sizes below are in bytes. For a 2 × 1 grid of 4 × 4 albedo tiles, tileRow is 16,
    // textureRow is 32 and the destination needs 32 * 4 * 1 = 128 bytes. This is checked before
    // anything is written.
    const size_t texel = TexelBytesOf(kind);
    const size_t tileRow = size_t(source.width) * texel;
    const size_t textureRow = tileRow * size_t(source.chunksX);
    if (bytes < textureRow * size_t(source.height) * size_t(source.chunksY))
        return kGIDebugFillNoTarget;
    const int32_t chunks = source.chunksX * source.chunksY;
    for (int32_t chunk = 0; chunk < chunks; ++chunk)
    {
        // The chunks of a terrain are expected at consecutive indices in the mapping, row by row
        // from the source's system; a grid that runs past the end of the list fails the fill.
        const size_t index = size_t(source.systemIndex) + size_t(chunk);
        if (index >= source.mapping->m_Systems.size())
            return kGIDebugFillNoSource;
        RadiosityData* data = chunk == 0 ? source.data : store.FindRadiosityData(source.mapping->m_Systems[index].radiositySystemHash);
        const uint8_t* texels = data ? (kind == kGITextureAlbedo ? data->albedoTextureData : data->emissiveTextureData) : nullptr;
        int32_t width = 0, height = 0;
        // The tile offsets assume equal tiles, so a chunk without data or of another size ends the
        // fill. Tiles copied before that stay in the destination, which the caller has to discard.
        if (!texels || !data->GetAlbedoTextureSize(width, height) || width != source.width || height != source.height)
            return kGIDebugFillNoSource;
        // In a grid 4 chunks wide, chunk 5 lands in column 1 of row 1.
        const size_t column = size_t(chunk % source.chunksX), row = size_t(chunk / source.chunksX);
        // Source rows are packed, while destination rows span the whole grid. In a 2 × 2 grid of 4
        // × 4 albedo tiles, chunk 3 starts at 4 * 32 + 16 = 144 bytes.
        for (int32_t y = 0; y < source.height; ++y)
            std::memcpy(destination + (row * size_t(source.height) + size_t(y)) * textureRow + column * tileRow, texels + size_t(y) * tileRow,
                        tileRow);
    }
    return kGIDebugFillDone;
}

// Each lit sample point's colour as 8-bit RGBA, in point order.
GIDebugFillResult FillInputLighting(HLRTManager& manager, const Hash128& kitIdentifier, uint8_t* destination, size_t texelCount)
{
    dynamic_array<float> lighting(kMemTempAlloc);
    // The manager is handed the address of this local array, so the wait below must come before
    // the array is read or goes out of scope.
    manager.CopyInputLighting(kitIdentifier, &lighting);
    manager.FlushAndWait();
    // The grid may have more texels than there are points, such as 12 for 10; clearing first
    // leaves the spare ones at zero instead of whatever the buffer held.
    std::memset(destination, 0, texelCount * 4);
    // Four floats make one point. The loop also stops at texelCount, because the array's size is
    // not tied to the point count FindSource used.
    const size_t points = lighting.size() / 4;
    for (size_t point = 0; point < points && point < texelCount; ++point)
        for (size_t channel = 0; channel < 4; ++channel)
        {
            float value = lighting[point * 4 + channel];
            // Clamped before the cast, as converting a float outside the range of uint8_t is
            // undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1 becomes 255.
            value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
            destination[point * 4 + channel] = uint8_t(value * 255.0f + 0.5f);
        }
    return kGIDebugFillDone;
}
} // namespace GIRuntimeDebugTextureSteps

// Equal keys mean that a texture kept under the key still shows current data. The identifier's two
// halves seed the hash, and each further call takes the previous result as its seed, so the order
// of the calls is part of the key.
Hash128 GIRuntimeManager::GetRuntimeDebugTextureKey(const Hash128& kitIdentifier, int32_t kind) const
{
    uint64_t first = kitIdentifier.u64[0], second = kitIdentifier.u64[1];
    SpookyHash::Hash128(&kind, sizeof(kind), &first, &second);
    // Albedo and emission follow albedoVersion, the other three kinds outputVersion, which Update
    // raises after an atlas upload. A change of one version thus leaves the keys of the other
    // group as they were. An unknown kind gets a key without a version.
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
        SpookyHash::Hash128(&albedoVersion, sizeof(albedoVersion), &first, &second);
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality || kind == kGITextureInputWorkspace)
        SpookyHash::Hash128(&outputVersion, sizeof(outputVersion), &first, &second);
    return Hash128(first, second);
}

// Fills a caller's buffer with albedo, emission or input lighting, tightly packed from its first
// byte. It looks the source up again itself, so it does not depend on a caller's earlier search.
GIDebugFillResult GIRuntimeManager::CreateGIRuntimeTextureJob(const Hash128& kitIdentifier, int32_t kind, void* destination,
                                                              size_t texelCount)
{
    using namespace GIRuntimeDebugTextureSteps;
    if (!destination)
        return kGIDebugFillNoTarget;
    DebugTextureSource source;
    const GIDebugFillResult found = FindSource(dataStore, kitIdentifier, kind, source);
    if (found != kGIDebugFillDone)
        return found;
    int32_t width = 0, height = 0;
    TextureSizeOf(source, kind, width, height);
    // texelCount is in texels, not bytes, and may exceed what the texture needs.
    if (texelCount < size_t(width) * size_t(height))
        return kGIDebugFillNoTarget;
    uint8_t* texels = static_cast<uint8_t*>(destination);
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
        return FillTiles(dataStore, source, kind, texels, texelCount * TexelBytesOf(kind));
    if (kind == kGITextureInputWorkspace)
    {
        // May create the update manager, since the lit points can be had only from it.
        HLRTManager* manager = GetOrCreateUpdateManager();
        return manager ? FillInputLighting(*manager, kitIdentifier, texels, texelCount) : kGIDebugFillNoSource;
    }
    // Irradiance and directionality end here; FillRuntimeDebugOutput copies those from the atlas.
    return kGIDebugFillNoSize;
}

// Copies the system's rectangle out of its atlas output texture into the first mip of the target.
GIDebugFillResult GIRuntimeManager::FillRuntimeDebugOutput(const Hash128& kitIdentifier, int32_t kind, Texture2D& target)
{
    using namespace GIRuntimeDebugTextureSteps;
    DebugTextureSource source;
    const GIDebugFillResult found = FindSource(dataStore, kitIdentifier, kind, source);
    if (found != kGIDebugFillDone)
        return found;
    // The atlas record is needed for its lock; a system that is not registered or has no atlas
    // yields null and is turned away below.
    const auto system = systemsByGuid.find(kitIdentifier);
    AtlasTextureRecord* atlas = system != systemsByGuid.end() && system->second ? system->second->atlas : nullptr;
    Texture2D* output = GetSystemOutputTexture(source.system->radiositySystemHash, kind == kGITextureIrradiance ? 0 : 1);
    ImageReference image;
    if (!target.GetPixelsToBuffer(image, 0, 0) || !image.GetPixels())
        return kGIDebugFillNoTarget;
    // The rows are copied as raw bytes with 4 bytes per texel, so both formats must be the same
    // and of that size.
    if (!atlas || !output || !output->GetPixelData() || output->GetTextureFormat() != image.GetFormat() ||
        GetBytesPerPixel(image.GetFormat()) != 4)
        return kGIDebugFillNoAtlas;
    const int32_t x = source.system->atlasOffsetX, y = source.system->atlasOffsetY;
    const int32_t atlasWidth = output->GetDataWidth(), atlasHeight = output->GetDataHeight();
    // The sums are made in 64 bits, so a large offset cannot overflow and slip past the bounds.
    // The rectangle must fit both the atlas and the target.
    if (x < 0 || y < 0 || int64_t(x) + source.width > atlasWidth || int64_t(y) + source.height > atlasHeight ||
        source.width > image.GetWidth() || source.height > image.GetHeight())
        return kGIDebugFillNoAtlas;
    // The solver writes the atlas under its lock.
    Mutex::AutoLock lock(atlas->lock);
    const uint8_t* pixels = output->GetPixelData()->data.data();
    const size_t atlasRow = GetRowBytes(atlasWidth, output->GetTextureFormat());
    // Each side advances by its own row length. With an offset of x = 8, y = 4, the first row is
    // read from 4 * atlasRow + 32 bytes.
    for (int32_t row = 0; row < source.height; ++row)
        std::memcpy(image.GetPixels() + size_t(row) * size_t(image.GetRowBytes()), pixels + size_t(y + row) * atlasRow + size_t(x) * 4,
                    size_t(source.width) * 4);
    return kGIDebugFillDone;
}

// Returns a new texture for the caller to destroy, or null on any failure; nothing is cached here.
Texture2D* GIRuntimeManager::CreateRuntimeDebugTexture(const Hash128& kitIdentifier, int32_t kind)
{
    using namespace GIRuntimeDebugTextureSteps;
    if (!IsKnownKind(kind))
        return nullptr;
    DebugTextureSource source;
    if (FindSource(dataStore, kitIdentifier, kind, source) != kGIDebugFillDone)
        return nullptr;
    int32_t width = 0, height = 0;
    TextureSizeOf(source, kind, width, height);
    Texture2D* texture = BuildSystemTexture(width, height, GITextureType(kind));
    if (!texture)
        return nullptr;
    // Stays a failure when the image cannot be had or has another texel size, so such a texture is
    // destroyed below.
    GIDebugFillResult result = kGIDebugFillNoTarget;
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
        result = FillRuntimeDebugOutput(kitIdentifier, kind, *texture);
    else
    {
        ImageReference image;
        if (texture->GetPixelsToBuffer(image, 0, 0) && image.GetPixels() && GetBytesPerPixel(image.GetFormat()) == TexelBytesOf(kind))
            result = CreateGIRuntimeTextureJob(kitIdentifier, kind, image.GetPixels(), size_t(width) * size_t(height));
    }
    if (result != kGIDebugFillDone)
    {
        // A failed fill may have written some of the texels, so the texture is not handed out.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->Apply(false, false);
    return texture;
}
