#pragma once
// Second-order spherical harmonics lighting: 27 coefficients, red channel's
// nine first, then green's, then blue's, each in the real basis order
// (0,0), (1,-1), (1,0), (1,1), (2,-2), (2,-1), (2,0), (2,1), (2,2).
// Shaders read it as seven vectors: SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class ShaderPropertySheet;

struct SphericalHarmonicsL2
{
    static constexpr int kCoeffCount = 9;
    static constexpr int kChannelCount = 3;
    static constexpr int kFloatCount = kCoeffCount * kChannelCount;
    static constexpr int kShaderVectorCount = 7;

    float sh[kFloatCount];

    float GetCoefficient(int channel, int index) const { return sh[channel * kCoeffCount + index]; }

    // The 27 floats in memory order, named "sh[ 0]" to "sh[26]".
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds r, g, b to coefficient 0 of each channel, unscaled.
    void AddAmbient(float r, float g, float b);
    // A directional light convolved with the cosine lobe; direction is a unit
    // vector pointing towards the light.
    void AddDirectionalLight(const Vector3f& direction, float r, float g, float b);
    void GetShaderConstants(Vector4f out[kShaderVectorCount]) const;
};

// The vectors of objects without ambient light: zero, except SHC.w = 1.
void GetDefaultSHShaderConstants(Vector4f out[SphericalHarmonicsL2::kShaderVectorCount]);
// The default set, overwritten by every SH vector the sheet (may be null) holds.
void GetSHShaderConstantsFromSheet(Vector4f out[SphericalHarmonicsL2::kShaderVectorCount],
                                   const ShaderPropertySheet* sheet);
