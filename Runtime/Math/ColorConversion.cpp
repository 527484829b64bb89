/*
 * Converts colours between floats, bytes and text, derives a light colour from a temperature, and
 * applies the sRGB curves to single channels. Text is routed by its first character: without a '#'
 * it is looked up in a constant name table, with one it is validated, widened to two digits per
 * channel and decoded to bytes. The byte and temperature conversions clamp their input, while the
 * gamma curves continue above 1 for brighter values.
 */
#include "Runtime/Math/ColorConversion.h"
#include <cmath>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/StringConversion.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA color;
};

// Each name occurs once, so the order of entries does not affect the result, though colours may
// repeat, as with cyan and aqua. Full green is "lime"; "green" is the half-bright one.
constexpr NamedColor kNamedColors[] = {
    {"red", ColorRGBA(255, 0, 0, 255)},
    {"cyan", ColorRGBA(0, 255, 255, 255)},
    {"blue", ColorRGBA(0, 0, 255, 255)},
    {"darkblue", ColorRGBA(0, 0, 160, 255)},
    {"lightblue", ColorRGBA(173, 216, 230, 255)},
    {"purple", ColorRGBA(128, 0, 128, 255)},
    {"yellow", ColorRGBA(255, 255, 0, 255)},
    {"lime", ColorRGBA(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA(255, 0, 255, 255)},
    {"white", ColorRGBA(255, 255, 255, 255)},
    {"silver", ColorRGBA(192, 192, 192, 255)},
    {"grey", ColorRGBA(128, 128, 128, 255)},
    {"black", ColorRGBA(0, 0, 0, 255)},
    {"orange", ColorRGBA(255, 165, 0, 255)},
    {"brown", ColorRGBA(165, 42, 42, 255)},
    {"maroon", ColorRGBA(128, 0, 0, 255)},
    {"green", ColorRGBA(0, 128, 0, 255)},
    {"olive", ColorRGBA(128, 128, 0, 255)},
    {"navy", ColorRGBA(0, 0, 128, 255)},
    {"teal", ColorRGBA(0, 128, 128, 255)},
    {"aqua", ColorRGBA(0, 255, 255, 255)},
    {"magenta", ColorRGBA(255, 0, 255, 255)},
    {"transparent", ColorRGBA(0, 0, 0, 0)},
};

// The '#' plus eight digits. It also sizes the digit buffer, which leaves one zero after the
// longest input.
constexpr size_t kMaxHexColorLength = 9;
constexpr float kTemperatureSwitch = 6.57f;

uint8_t ChannelToByte(float value)
{
    // Written so that NaN also lands on 0.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 128. An input of 1 gives 255.5,
    // which truncates to 255 and so stays within a byte.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

float Saturate(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

bool ParseColorName(const char* text, ColorRGBA& out)
{
    for (const NamedColor& named : kNamedColors)
    {
        if (StrICmp(text, named.name) == 0)
        {
            out = named.color;
            return true;
        }
    }
    return false;
}
} // namespace

ColorRGBA ConvertColorRGBAfToColorRGBA(const ColorRGBAf& color)
{
    return ColorRGBA(ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a));
}

bool ParseHtmlColor(const core::string& text, ColorRGBA& out)
{
    out = ColorRGBA(255, 255, 255, 255);
    const char* chars = text.c_str();
    const size_t length = text.size();
    // An embedded NUL would let a longer text pass as its prefix.
    if (std::strlen(chars) != length)
        return false;
    // Empty text also goes to the name lookup and fails there, as no table name is empty.
    if (length == 0 || chars[0] != '#')
        return ParseColorName(chars, out);
    if (length > kMaxHexColorLength)
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsHexDigit(chars[i]))
            return false;
    }

    char digits[kMaxHexColorLength] = {};
    size_t digitCount = 0;
    if (length == 4 || length == 5)
    {
        for (size_t i = 1; i < length; ++i)
        {
            // Doubling a digit multiplies it by 17, so the short form reaches the full range:
            // "#f80" becomes "ff8800", which is (255, 136, 0).
            digits[digitCount++] = chars[i];
            digits[digitCount++] = chars[i];
        }
    }
    else if (length == 7 || length == 9)
    {
        std::memcpy(digits, chars + 1, length - 1);
        digitCount = length - 1;
    }
    else
    {
        return false;
    }

    // Six digits ask for three bytes only, which leaves alpha at the 255 set here.
    uint8_t bytes[4] = {0, 0, 0, 255};
    HexStringToBytes(digits, digitCount / 2, bytes);
    out = ColorRGBA(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    // Written so that NaN takes the low end like temperatures below 1000 K.
    const float x = kelvin >= 1000.0f ? (kelvin < 40000.0f ? kelvin : 40000.0f) / 1000.0f : 1.0f;
    // The fits work in thousands of kelvin, so x runs from 1 to 40. At 1000 K the result is about
    // (1, 0.042, 0.003).
    const float x2 = x * x;
    ColorRGBAf color(1.0f, 1.0f, 1.0f, 1.0f);
    // Red stays 1 below the switch and blue stays 1 above it. At the switch itself this branch and
    // the blue fit below both run.
    if (x >= kTemperatureSwitch)
    {
        // Both denominators are already positive at the switch and grow with x, so neither
        // division meets zero.
        color.r = Saturate((1.35651f + 0.216422f * x + 0.000633715f * x2) / (-3.24223f + 0.918711f * x));
        color.g = Saturate((1370.38f + 734.616f * x + 0.689955f * x2) / (-4625.69f + 1699.87f * x));
    }
    else
    {
        color.g = Saturate((-399.809f + 414.271f * x + 111.543f * x2) / (2779.24f + 164.143f * x + 84.7356f * x2));
    }
    if (x <= kTemperatureSwitch)
        color.b = Saturate((348.963f - 523.53f * x + 183.62f * x2) / (2848.82f - 214.52f * x + 78.8614f * x2));
    return color;
}

float GammaToLinearSpace(float value)
{
    // Negative values take this linear part and stay negative, whereas LinearToGammaSpace turns
    // them into 0.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // Returning 1 exactly keeps full white free of rounding in pow.
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    // The straight part ends where the curve begins: 0.0031308 * 12.92 is about 0.04045, the
    // threshold used in the other direction.
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454545f);
}
