#pragma once
// The irradiance format of the atlas textures: RGB9E5 where the device
// samples it, else RGBA32 holding RGBM. Chosen once the device's
// capabilities are known.
#include <cstdint>

constexpr int32_t kGIIrradianceFormatRGB9E5 = 22;
constexpr int32_t kGIIrradianceFormatRGBM = 4;

int32_t GetGIIrradianceFormat();
void SetGIIrradianceFormat(int32_t format);
bool IsIrradianceRGB9E5();
