/*
 * Turns a texture type into a finished, zero-filled GI texture. KindOf picks the row that sets
 * name suffix, formats, colour space and filtering, and BuildSystemTexture creates the object,
 * gives it storage and applies that row. If the caller passes a label, the pixel block is swapped
 * before the clearing, so the zeroes land in the block the texture keeps. The final Apply comes
 * after the clearing for the same reason.
 */
#include "Runtime/GI/GISystemTexture.h"
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace GISystemTextureKinds
{
constexpr uint32_t kGraphicsFormatRGB9E5 = 73;
constexpr uint32_t kGITextureHideFlags = 61;
constexpr int32_t kLightmapFormatRGBM = 9;

// One row of the table below. A null suffix marks a type value without a kind, which KindOf treats
// like a value out of range.
struct Kind
{
    const char* suffix;
    int32_t format;
    int32_t lightmapFormat;
    int32_t colorSpace;
    bool pointFilter;
};

// Indexed by GITextureType; 8 has no kind.
const Kind kKinds[] = {
    {" Charting", kTexFormatRGBA32, 0, 1, true},
    {" Albedo", kTexFormatRGBA32, 0, 1, true},
    {" Emissive fp16", kTexFormatRGBAHalf, 0, 0, true},
    {" Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, false},
    {" Realtime Directionality", kTexFormatRGBA32, 0, 0, false},
    {" Baked", kTexFormatRGBA32, 2, 1, false},
    {" Baked Dir", kTexFormatRGBA32, 0, 1, false},
    {" Input Workspace", kTexFormatRGBA32, 0, 1, true},
    {nullptr, 0, 0, 0, false},
    {" Baked Albedo", kTexFormatARGB32, 0, 1, true},
    {" Baked Emissive fp16", kTexFormatRGBAHalf, 0, 0, true},
    {" Baked Charting", kTexFormatRGBA32, 0, 1, true},
    {" Baked Texel Validity", kTexFormatRGBA32, 0, 1, true},
    {" Baked UV Overlap", kTexFormatRGBA32, 0, 1, true},
    {" Baked Lightmap Culling", kTexFormatRGBA32, 0, 1, true},
};

// Returned by value, since the result may be a replacement that is in no table row.
Kind KindOf(GITextureType type)
{
    // The range is tested before the table is indexed. Type 8 lies within the 15 rows and is
    // caught by its null suffix; 15 and -1 are caught by the range.
    if (type < 0 || type >= int32_t(sizeof(kKinds) / sizeof(kKinds[0])) || !kKinds[type].suffix)
    {
        SubmitLogEntry(MakeLogEntry("Explicitly handle all the GI texture types in BuildSystemTexture.", kLogModeError,
                                    "Runtime/GI/GISystemTexture.cpp", __LINE__));
        return {"", kTexFormatRGBA32, 0, 1, false};
    }
    Kind kind = kKinds[type];
    // Format, lightmap format and name change together, so the name tells which encoding the
    // texture holds.
    if (type == kGITextureIrradiance && !GetGraphicsCaps().IsFormatSupported(kGraphicsFormatRGB9E5, FormatUsage::kSample))
        kind = {" Irradiance RGBM", kTexFormatRGBA32, kLightmapFormatRGBM, 0, false};
    return kind;
}
}

Texture2D* BuildSystemTexture(int32_t width, int32_t height, GITextureType type, const MemLabelId* pixelLabel)
{
    using namespace GISystemTextureKinds;
    const Kind kind = KindOf(type);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->SetHideFlags(kGITextureHideFlags);
    const uint32_t creationFlags = (type == kGITextureBaked || type == kGITextureBakedDirectional) ? kTextureCreationUploadFlag : 0;
    if (!texture->InitializeStorage(width, height, kind.format, creationFlags, 1, 1))
    {
        // The object is already registered at this point, so it is destroyed here and not just
        // dropped.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(Format("Quarn GI (%dx%d)%s", width, height, kind.suffix).c_str());
    texture->SetLightmapFormat(kind.lightmapFormat);
    texture->SetWrapMode(kTexWrapClamp);
    texture->SetColorSpace(kind.colorSpace);
    if (kind.pointFilter)
        texture->SetFilterMode(kTexFilterPoint);
    if (pixelLabel)
    {
        const SharedTextureData* current = texture->GetPixelData();
        // The new block takes the current block's image size, so the layout stays the same. If it
        // cannot be made, the texture keeps the pixels it has.
        SharedTextureData* own = current ? SharedTextureData::TryCreate(*pixelLabel, width, height, kind.format, current->imageSize, 1, 1)
                                         : nullptr;
        if (own)
        {
            texture->AdoptPixelData(own);
            own->Release(); // the texture holds its own reference
        }
    }
    if (SharedTextureData* pixels = texture->GetPrivatePixelData())
        std::memset(pixels->data.data(), 0, pixels->data.size());
    texture->Apply(false, false);
    return texture;
}
