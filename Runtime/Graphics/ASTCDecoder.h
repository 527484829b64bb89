#pragma once
// Software decoding of ASTC images, LDR (formats 48-53) and HDR (66-71),
// through the ASTC codec library.
#include <cstddef>
#include <cstdint>

bool IsASTCSourceFormat(int32_t format);
// 4, 5, 6, 8, 10 or 12; 0 for any other format.
int32_t GetASTCBlockSize(int32_t format);

// The source holds ⌈width / block⌉ × ⌈height / block⌉ blocks of 16 bytes.
// The image's texels (none of the edge blocks' spill) are written through the
// destination format's pixel store. False when the codec fails, which it
// prints on the console; the destination is then as the codec left it.
bool DecodeASTCTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
                           const uint8_t* source, size_t sourceBytes, int32_t destinationWidth,
                           int32_t destinationHeight, uint8_t* destination);
