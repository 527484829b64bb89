/*
 * Builds the dither-mask textures and enters the default textures of the built-in properties into
 * the graphics device's parameters. The masks are kept as plain pointers in one shared record,
 * which the lookup by name searches and the forget call resets. Publishing looks each texture up
 * by name at that moment, so textures have to exist before it runs. Creation and publishing also
 * append to a shared list of calls that can be read back and cleared.
 */
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr uint32_t kDitherMaskHideFlags = 61;
constexpr uint32_t kDitherMask3DFormat = 54; // one byte per texel
constexpr int32_t kDitherTileCount = 16;
constexpr int32_t kDitherTileBytes = 16;

// The 4×4 ordered-dither matrix, row-major.
constexpr uint8_t kBayerMatrix[16] = {0, 12, 3, 15, 8, 4, 11, 7, 2, 14, 1, 13, 10, 6, 9, 5};
// Level at which each pixel of a tile lights up; 9 never within tiles 0-7.
constexpr uint8_t kDitherLevels[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

struct DitherMasks
{
    Texture2D* mask = nullptr;
    Texture2D* mask2D = nullptr;
    // Stays null when the device has no 3D textures, so users of this record must check it.
    Texture3D* mask3D = nullptr;
};
DitherMasks gDitherMasks;

dynamic_array<BuiltinTextureServiceCall>& RecordedCalls()
{
    // Constructed on first use, so it does not depend on the initialisation order of other
    // globals.
    static dynamic_array<BuiltinTextureServiceCall> sCalls(kMemTexture);
    return sCalls;
}

// Tile i (0-7) lights the pixels whose level is below i; tile 15 - i is its
// complement, so tiles 0-7 light 0-7 pixels and tiles 8-15 light 9-16.
void FillDitherTiles(uint8_t (&tiles)[kDitherTileCount * kDitherTileBytes])
{
    for (int32_t i = 0; i < kDitherTileCount / 2; ++i)
        for (int32_t k = 0; k < kDitherTileBytes; ++k)
        {
            // Tile 3 lights the pixels with levels 0, 1 and 2; its complement, tile 12, lights the
            // other 13. Level 9 is above every i used here, so those pixels light up only in the
            // complements.
            const uint8_t lit = kDitherLevels[k] < i ? 255 : 0;
            tiles[i * kDitherTileBytes + k] = lit;
            tiles[(kDitherTileCount - 1 - i) * kDitherTileBytes + k] = uint8_t(~lit);
        }
}

// Makes an Alpha8 texture 4 pixels wide; pixels must hold 4 · height bytes.
Texture2D* CreateDitherMask2D(const char* name, int32_t height, const uint8_t* pixels)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>(kMemBaseObject);
    texture->SetHideFlags(kDitherMaskHideFlags);
    // On failure the texture is still returned, but without the name and pixels set below, so a
    // non-null result does not mean the mask is filled.
    if (!texture->InitializeStorage(4, height, kTexFormatAlpha8, 0, 1, 1))
        return texture;
    texture->SetName(name);
    // The pixels must be in place before the upload that follows.
    std::memcpy(texture->GetPrivatePixelData()->data.data(), pixels, size_t(4) * height);
    texture->UploadWithoutMipRebuild();
    return texture;
}

// Each 16-byte tile becomes one 4×4 slice, so the tile number is the depth coordinate.
Texture3D* CreateDitherMask3D(const uint8_t* tiles)
{
    Texture3D* texture = NewRegisteredObject<Texture3D>(kMemBaseObject);
    texture->SetHideFlags(kDitherMaskHideFlags);
    if (!texture->InitializeStorage(4, 4, kDitherTileCount, kDitherMask3DFormat, 0, 1))
        return texture;
    texture->SetName("QuarnDitherMask3D");
    std::memcpy(texture->GetPixelDataForWrite(), tiles, size_t(kDitherTileCount) * kDitherTileBytes);
    texture->UploadPixelsToDevice();
    return texture;
}

// The default texture of built-in texture properties 0-23, in binding order.
constexpr const char* kBuiltinTextureDefaults[] = {
    "QuarnWhite",         "QuarnBlack",      "QuarnRed",          "QuarnGrey",         "QuarnGrey",
    "QuarnLinearGrey",    "QuarnLinearGrey", "QuarnGrayscaleRamp", "QuarnGrayscaleRamp", "QuarnNormalMap",
    "QuarnBlackCube",     "QuarnBlack",      "QuarnBlack",        "QuarnBlack",        "QuarnWhite",
    "QuarnBlack",         "QuarnBlack",      "QuarnBlack",        "QuarnDitherMask",   "QuarnDitherMask3D",
    "QuarnDitherMask2D",  "QuarnRandomRotation", "QuarnNHxRoughness", "QuarnBlackCube",
};
static_assert(sizeof(kBuiltinTextureDefaults) / sizeof(kBuiltinTextureDefaults[0]) == 24, "properties 0-23");
} // namespace

void CreateDitherMaskTextures()
{
    RecordedCalls().push_back(BuiltinTextureServiceCall::kCreateDitherMasks);
    uint8_t bayer[16];
    // Spreads the 16 levels over the byte range: level 1 becomes 16 and level 15 becomes 240,
    // which still fits a byte.
    for (int32_t k = 0; k < 16; ++k)
        bayer[k] = uint8_t(kBayerMatrix[k] * 16);
    uint8_t tiles[kDitherTileCount * kDitherTileBytes];
    FillDitherTiles(tiles);
    gDitherMasks.mask = CreateDitherMask2D("QuarnDitherMask", 4, bayer);
    // The tiles are stacked in a strip 64 rows high: tile i starts at row 4 · i. The same bytes
    // also fill the slices of the 3D mask.
    gDitherMasks.mask2D = CreateDitherMask2D("QuarnDitherMask2D", 4 * kDitherTileCount, tiles);
    gDitherMasks.mask3D = GetGraphicsCaps().has3DTexture ? CreateDitherMask3D(tiles) : nullptr;
}

void PublishBuiltinTextures()
{
    RecordedCalls().push_back(BuiltinTextureServiceCall::kPublishBuiltinTextures);
    // The call has already been recorded at this point, even though nothing is published without a
    // device.
    if (!IsGfxDeviceCreated())
        return;
    GfxBuiltinParams& builtins = GetGfxDevice().GetBuiltinParamsForWrite();
    // The position in the name list is the property number, so reordering the list would bind
    // textures to the wrong properties.
    int32_t property = 0;
    for (const char* name : kBuiltinTextureDefaults)
    {
        const Texture* texture = FindGeneratedTexture(name);
        builtins.dirty = true;
        // A name that is not found writes 0 for both ID and dimension, which also replaces any
        // entry from an earlier publish.
        builtins.textureSlots[property][0] = texture ? int32_t(texture->GetTextureID()) : 0;
        builtins.textureSlots[property][1] = texture ? texture->GetTextureDimension() : 0;
        ++property;
    }
}

Texture* FindDitherMaskTexture(const char* name)
{
    Texture* const all[] = {gDitherMasks.mask, gDitherMasks.mask2D, gDitherMasks.mask3D};
    // Masks that were not created are skipped; the first one with an equal name wins.
    for (Texture* texture : all)
        if (texture && std::strcmp(texture->GetName(), name) == 0)
            return texture;
    return nullptr;
}

void ForgetDitherMaskTextures()
{
    // Drops the pointers without destroying the textures, after which FindDitherMaskTexture
    // returns null until the masks are created again.
    gDitherMasks = DitherMasks();
}

const dynamic_array<BuiltinTextureServiceCall>& GetRecordedBuiltinTextureServiceCalls()
{
    // Refers to the live list, not a copy: later calls add to it and clearing empties it.
    return RecordedCalls();
}

void ClearRecordedBuiltinTextureServiceCalls()
{
    RecordedCalls().clear();
}
