#pragma once
// A colour as the device takes it in vertex and constant data: in linear
// colour space (1) red, green and blue go from gamma to linear first, alpha
// stays; then each channel is clamped and packed to 8 bits.
#include <cstdint>
#include "Runtime/Math/Color.h"

ColorRGBA ToDeviceColor(const ColorRGBAf& color, int32_t colorSpace);
