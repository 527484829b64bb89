// Loads arbitrary bytes as a PNG into a 2D texture, uploads it and encodes it
// back to PNG. Whatever the bytes, the texture ends with the decoded image
// or the 8 × 8 placeholder, and no row is written outside its storage.
// Headers of more than 4 Mi pixels are passed by: their storage alone would
// exceed the fuzzer's memory cap (the decoder takes up to 16384 a side).
#include <cstddef>
#include <cstdint>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzTextureDevice.h"

namespace
{
constexpr uint64_t kMaxFuzzedPixels = uint64_t(1) << 22;

uint32_t BigEndianAt(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    static char folder[] = "/tmp/quarn-fuzz-png-XXXXXX";
    return StartFuzzTextureDevice(folder);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted)
        return 0;
    // The header chunk comes first in every file libpng reads.
    if (size >= 24 && uint64_t(BigEndianAt(data + 16)) * BigEndianAt(data + 20) > kMaxFuzzedPixels)
        return 0;
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    if (!texture)
        return 0;
    LoadImageAndApply(*texture, data, size, false, false);
    ImageReference level;
    if (!texture->GetPixelsToBuffer(level, 0, 0) || level.GetWidth() <= 0)
        __builtin_trap();
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!EncodeImageToPNG(level, png))
        __builtin_trap();
    DestroySingleObject(texture);
    return 0;
}
