// Loads arbitrary bytes as a PNG into a 2D texture, uploads it and encodes
// it back (fuzz/Support/FuzzImageLoad.h). No row may be written outside its
// storage.
#include <cstddef>
#include <cstdint>
#include "fuzz/Support/FuzzImageLoad.h"

namespace
{
uint32_t BigEndianAt(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char folder[] = "/tmp/quarn-fuzz-png-XXXXXX";
    static const bool sStarted = StartFuzzImageLoading(folder);
    if (!sStarted)
        return 0;
    // The header chunk comes first in every file libpng reads.
    if (size >= 24 && uint64_t(BigEndianAt(data + 16)) * BigEndianAt(data + 20) > kMaxFuzzedImagePixels)
        return 0;
    LoadFuzzedImage(data, size);
    return 0;
}
