#pragma once
// The textures that hold the GI runtime's per-system outputs and debug
// images: named "Quarn GI (<w>x<h>)" and the kind's suffix, clamped, with
// the kind's format, colour space and filtering, every byte zero.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class Texture2D;

enum GITextureType : int32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
    kGITextureBakedUVOverlap = 13,
    kGITextureBakedLightmapCulling = 14,
};

// Irradiance is RGB9e5 where the device samples that format, else RGBM
// (lightmap format 9). An unknown type logs an error and builds RGBA32.
// With a label the pixels live under it. Null when the storage cannot be
// made; the caller owns the texture.
Texture2D* BuildSystemTexture(int32_t width, int32_t height, GITextureType type, const MemLabelId* pixelLabel = nullptr);
