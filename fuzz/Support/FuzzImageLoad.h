#pragma once
// The image fuzz targets' common part: the object model and a null device
// once per target, then one load into a fresh 2D texture with its upload.
// Whatever the bytes, the texture must end with pixels (the image or the
// placeholder), which are then encoded back.
#include <cstddef>
#include <cstdint>
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzTextureDevice.h"

// Headers of more than this many pixels are passed by: their storage alone
// would exceed the fuzzers' memory cap (the decoders take 16384 a side).
constexpr uint64_t kMaxFuzzedImagePixels = uint64_t(1) << 22;

// folderPattern ends in XXXXXX and lives as long as the target.
inline bool StartFuzzImageLoading(char* folderPattern)
{
    return StartFuzzObjectModel() && StartFuzzTextureDevice(folderPattern);
}

inline void LoadFuzzedImage(const uint8_t* data, size_t size)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    if (!texture)
        return;
    LoadImageAndApply(*texture, data, size, false, false);
    ImageReference level;
    if (!texture->GetPixelsToBuffer(level, 0, 0) || level.GetWidth() <= 0)
        __builtin_trap();
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!EncodeImageToPNG(level, png))
        __builtin_trap();
    DestroySingleObject(texture);
}
