#pragma once
// Writes a block decoder's plain output (tight rows of RGBA32 bytes or RGBA
// floats) into a destination of any pixel format through the pixel store.
// Only the texels inside both the image and the destination are written.
#include <cstdint>

void StoreDecodedTexels32(const uint8_t* rgba, int32_t width, int32_t height, int32_t destinationFormat,
                          int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination);
void StoreDecodedTexelsFloat(const float* rgba, int32_t width, int32_t height, int32_t destinationFormat,
                             int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination);
