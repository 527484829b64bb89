/*
 * Chooses four decode constants by encoding mode, either as they stand or with an intensity worked
 * into the first one. Both functions depend on their arguments alone, and modes without a case of
 * their own get {1, 1, 0, 0}.
 */
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Math/ColorConversion.h"

namespace
{
// 5^2.2 and 2^2.2 in single precision.
constexpr float kFivePow22 = 34.493244f;
constexpr float kTwoPow22 = 4.5947938f;

float ToLinear(float v)
{
    return GammaToLinearSpace(v);
}
} // namespace

DecodeValues GetTextureHDRDecodeValues(int32_t encodingMode, bool linear)
{
    switch (encodingMode)
    {
        case 2:
        case 5:
        case 9: return linear ? DecodeValues{kFivePow22, 2.2f, 0, 1} : DecodeValues{5, 1, 0, 1};
        case 1:
        case 7: return linear ? DecodeValues{kTwoPow22, 1, 0, 0} : DecodeValues{2, 1, 0, 0};
        case 4: return {2, 1, -1, 0};
        default: return {1, 1, 0, 0};
    }
}

DecodeValues GetDecodeValuesWithIntensity(int32_t encodingMode, bool decodeLinear, int32_t activeColorSpace, float intensity)
{
    // This conversion follows the active colour space, while decodeLinear separately picks the
    // constants below.
    const float scaled = activeColorSpace == 1 ? ToLinear(intensity) : intensity;
    switch (encodingMode)
    {
        case 0: return {scaled, 1, 0, 0};
        case 1:
        // The product is converted as a whole because the conversion is not linear: doubling after
        // it would give another value.
        case 7: return {decodeLinear ? ToLinear(2 * intensity) : 2 * intensity, 1, 0, 0};
        case 2:
        case 5:
        // At intensity 1 both branches give the same constants as the function above, since 1
        // converts to 1.
        case 9: return decodeLinear ? DecodeValues{ToLinear(intensity) * kFivePow22, 2.2f, 0, 1} : DecodeValues{5 * scaled, 1, 0, 1};
        case 4: return {2, 1, -1, 0};
        default: return {1, 1, 0, 0};
    }
}
