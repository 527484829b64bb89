#pragma once
// The format a block-compressed texture is decoded into on the CPU when the
// device cannot sample it: HDR codecs keep their range where the device can
// sample a wide format, everything else becomes RGBA32.
#include <cstdint>

// RGBAHalf for BC6H when RGBA16_SFloat samples, RGB9e5Float for HDR ASTC
// when RGB9E5_UFloat samples, else RGBA32.
int32_t GetDecompressedTextureFormat(int32_t textureFormat);
