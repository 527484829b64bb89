#pragma once
// Software decoding of ETC1, ETC2 and EAC blocks into plain pixels, for
// devices that cannot sample them. Each block becomes a 4×4 tile (its top-left
// 2×2 at half resolution) through the block walk, which refuses a source
// shorter than the image's blocks.
#include <cstddef>
#include <cstdint>

// Source formats 34, 45 (colour), 46 (punch-through alpha), 47 (alpha then
// colour), 41 and 43 (unsigned EAC); the signed EAC formats have no decoder.
bool IsETCDecoderSourceFormat(int32_t format);

// Destinations: RGB565 and RGBA32 for 34 and 45; RGBA4444 and RGBA32 for 46
// and 47; R8 for 41, RG16 for 43, and (R, G, 0, 255) into any other 4-byte
// destination for both. Any other pairing writes nothing and answers false,
// as do a short source (logged) and an empty image.
bool DecodeETCTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                          const uint8_t* source, size_t sourceBytes, int32_t destinationWidth, int32_t destinationHeight,
                          uint8_t* destination);
