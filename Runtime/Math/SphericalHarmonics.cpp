/*
 * Sums ambient and directional light into spherical harmonics coefficients and packs them for
 * shaders. The Add methods accumulate onto what is already stored, so an object must be zeroed or
 * filled first. The free functions produce the same seven vectors without an object, from defaults
 * or from a property sheet.
 */
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

using namespace math4;

namespace
{
// Scales a light's colour into the convolved lobe's units.
constexpr float kDirectionalLightScale = 2.956793f;

// Basis normalisation constants.
constexpr float kBasis0 = 0.2820948f;
constexpr float kBasis1 = 0.48860252f;
constexpr float kBasis2 = 1.0925485f;
// Multiplies z * z - 1/3, which equals 0.3153916 * (3 * z * z - 1).
constexpr float kBasis20 = 0.9461747f;
constexpr float kBasis22 = 0.54627424f;

// Cosine-lobe convolution (1, 2/3, 1/4 per band) folded with the basis
// normalisation, one factor per coefficient.
constexpr float kLobe0 = 0.2820948f;
// 0.48860252 * 2/3 = 0.325735.
constexpr float kLobe1 = 0.325735f;
constexpr float kLobe2 = 0.2731371f;
// kBasis20 / 12: a quarter for the band and a third because the shader form is 3 * z * z - 1.
// GetShaderConstants supplies that 3 and the -1.
constexpr float kLobe20 = 0.0788479f;
constexpr float kLobe22 = 0.1365685f;
} // namespace

// The array has no initialiser, so a plain local object holds garbage until this runs.
void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(float r, float g, float b)
{
    sh[0 * kCoeffCount] += r;
    sh[1 * kCoeffCount] += g;
    sh[2 * kCoeffCount] += b;
}

// For a light of 1 along +z, coefficients 0, 2 and 6 gain about 0.2353, 0.4706 and 0.1471.
// Evaluated along +z through the shader vectors, that is 0.2353 + 0.4706 + 2 * 0.1471 = 1.
void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, float r, float g, float b)
{
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;
    // Bands 0 and 1 (coefficients 0-3), then band 2 but for (2,2) (4-7).
    const float4 basisLow = Set(kBasis0, -kBasis1 * y, kBasis1 * z, -kBasis1 * x);
    const float4 basisHigh = Set(kBasis2 * x * y, -kBasis2 * y * z, kBasis20 * (z * z - 1.0f / 3.0f), -kBasis2 * x * z);
    // The negative factors cancel the negative signs in the basis, so the stored values multiply
    // plain x, y and z terms.
    const float4 lobeLow = basisLow * Set(kLobe0, -kLobe1, kLobe1, -kLobe1);
    const float4 lobeHigh = basisHigh * Set(kLobe2, -kLobe2, kLobe20, -kLobe2);
    const float lobeLast = kBasis22 * (x * x - y * y) * kLobe22;

    const float colour[kChannelCount] = {r, g, b};
    for (int c = 0; c < kChannelCount; ++c)
    {
        const float k = colour[c] * kDirectionalLightScale;
        float* channel = sh + c * kCoeffCount;
        Store(channel, Load(channel) + lobeLow * Splat(k));
        Store(channel + 4, Load(channel + 4) + lobeHigh * Splat(k));
        // The ninth value is added alone, as a four-wide store here would run into the next
        // channel, or past the array for blue.
        channel[8] += lobeLast * k;
    }
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderVectorCount]) const
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        const float* s = sh + c * kCoeffCount;
        // The constant part of (2,0) is folded into w as -s[6]; its z * z part goes into the next
        // vector as 3 * s[6].
        out[kShaderVecSHAr + c] = Vector4f(s[3], s[1], s[2], s[0] - s[6]);
        out[kShaderVecSHBr + c] = Vector4f(s[4], s[5], 3.0f * s[6], s[7]);
    }
    out[kShaderVecSHC] = Vector4f(sh[8], sh[kCoeffCount + 8], sh[2 * kCoeffCount + 8], 1.0f);
}

void GetDefaultSHShaderConstants(Vector4f out[SphericalHarmonicsL2::kShaderVectorCount])
{
    for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        out[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    out[kShaderVecSHC].w = 1.0f;
}

void GetSHShaderConstantsFromSheet(Vector4f out[SphericalHarmonicsL2::kShaderVectorCount],
                                   const ShaderPropertySheet* sheet)
{
    GetDefaultSHShaderConstants(out);
    if (!sheet)
        return;
    for (size_t i = 0; i < sheet->GetVectorCount(); ++i)
    {
        // Distance from the first SH property gives the slot. Unrelated properties fall outside 0
        // to 6 and are skipped; if an ID repeats, the later vector wins.
        const int32_t slot = sheet->GetVectorID(i).index - kFirstSHShaderProperty.index;
        if (slot >= 0 && slot < SphericalHarmonicsL2::kShaderVectorCount)
            out[slot] = sheet->GetVector(i);
    }
}
static_assert(SphericalHarmonicsL2::kShaderVectorCount == kSHShaderVectorCount);
