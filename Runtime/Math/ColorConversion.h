#pragma once
// Colour conversions shared by rich text, lights and the scripting API.
#include "Runtime/Math/Color.h"

namespace core { class string; }

// Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
ColorRGBA ConvertColorRGBAfToColorRGBA(const ColorRGBAf& color);

// A colour name (ASCII case ignored) or "#" with 3, 4, 6 or 8 hex digits
// (3 and 4 digits are each doubled; without alpha digits alpha is 255).
// The output is set to opaque white first; false when the text is neither.
bool ParseHtmlColor(const core::string& text, ColorRGBA& out);

// The colour of a black body at `kelvin` (fitted rationals, clamped to
// 1000..40000 K); alpha 1.
ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin);

// The sRGB transfer functions of one channel (above 1 a plain 2.2 power).
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
