/*
 * Only a colour space of exactly 1 converts the colour channels; with any other value the colour
 * is packed as given.
 */
#include "Runtime/Graphics/DeviceColor.h"
#include "Runtime/Math/ColorConversion.h"

ColorRGBA ToDeviceColor(const ColorRGBAf& color, int32_t colorSpace)
{
    constexpr int32_t kLinearSpace = 1;
    if (colorSpace != kLinearSpace)
        return ConvertColorRGBAfToColorRGBA(color);
    return ConvertColorRGBAfToColorRGBA(
        ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a));
}
