#pragma once
// Software decoding of PVRTC 2 and 4 bits per pixel images (formats 30-33)
// into tight rows of RGBA32 texels.
#include <cstdint>

// Blocks of 8 × 4 (2 bits) or 4 × 4 texels (4 bits), at least 2 per axis.
int32_t GetPVRTCBlockCountX(bool twoBitsPerPixel, int32_t width);
int32_t GetPVRTCBlockCountY(int32_t height);

// The source holds every 8-byte block of the grid; rgba receives width ×
// height texels.
void DecodePVRTCImage(bool twoBitsPerPixel, int32_t width, int32_t height, const uint8_t* source, uint8_t* rgba);
