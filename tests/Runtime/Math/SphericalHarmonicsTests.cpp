/*
 * Checks building SphericalHarmonicsL2 from lights and ambient, summing sets, and packing the
 * coefficients into seven shader vectors. Light results are compared with a formula evaluated in
 * double. The packing is checked twice: computed from coefficients, and read back from a property
 * sheet that may be null or hold only some of the vectors.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Factor between the bare lobe formula and what AddDirectionalLight stores. Expected light
// coefficients are multiplied by it, while ambient ones are not.
constexpr float kScale = 2.956793f;

SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}

// With no lighting data, the set is all zeros except for a 1 in the w of the last vector.
void ExpectDefaultSet(const Vector4f (&v)[7])
{
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << i;
    EXPECT_EQ(v[6], Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// The nine coefficients one channel gains from a unit light along (x, y, z), in double.
void ReferenceLight(double x, double y, double z, double out[9])
{
    out[0] = 0.2820948 * 0.2820948;
    out[1] = 0.1591549 * y;
    out[2] = 0.1591549 * z;
    out[3] = 0.1591549 * x;
    out[4] = 0.2984155 * x * y;
    out[5] = 0.2984155 * y * z;
    out[6] = 0.0746039 * (z * z - 1.0 / 3.0);
    out[7] = 0.2984155 * x * z;
    out[8] = 0.0746039 * (x * x - y * y);
}
} // namespace

TEST(SphericalHarmonics, LightFromAboveTouchesOnlyZonalCoefficients)
{
    SphericalHarmonicsL2 sh = Zero();
    // With x = y = 0, terms 1, 3, 4, 5, 7 and 8 vanish because they contain x or y, and z * z -
    // 1/3 becomes 2/3. The zeros must be exact.
    sh.AddDirectionalLight(Vector3f(0.0f, 0.0f, 1.0f), 1.0f, 1.0f, 1.0f);
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 9; ++i)
        {
            const float value = sh.GetCoefficient(c, i);
            if (i == 0)
                EXPECT_NEAR(value, 0.0795775f * kScale, 1e-6f);
            else if (i == 2)
                EXPECT_NEAR(value, 0.1591549f * kScale, 1e-6f);
            else if (i == 6)
                EXPECT_NEAR(value, 0.0746039f * (2.0f / 3.0f) * kScale, 1e-6f);
            else
                EXPECT_EQ(value, 0.0f) << "channel " << c << " coefficient " << i;
        }
    }
}

TEST(SphericalHarmonics, DirectionalLightMatchesTheLobeFormula)
{
    const float len = std::sqrt(0.36f + 0.64f + 0.25f);
    const Vector3f dir(0.6f / len, -0.8f / len, 0.5f / len);
    const float colour[3] = {1.0f, 0.5f, 2.0f};
    SphericalHarmonicsL2 sh = Zero();
    sh.AddDirectionalLight(dir, colour[0], colour[1], colour[2]);
    double reference[9];
    ReferenceLight(dir.x, dir.y, dir.z, reference);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(sh.GetCoefficient(c, i), reference[i] * colour[c] * kScale, 2e-6) << c << " " << i;
}

TEST(SphericalHarmonics, AmbientAndSums)
{
    SphericalHarmonicsL2 a = Zero();
    // Ambient is added to coefficient 0 of each channel as given, without any factor.
    a.AddAmbient(0.25f, 0.5f, 1.0f);
    EXPECT_EQ(a.GetCoefficient(0, 0), 0.25f);
    EXPECT_EQ(a.GetCoefficient(1, 0), 0.5f);
    EXPECT_EQ(a.GetCoefficient(2, 0), 1.0f);
    EXPECT_EQ(a.GetCoefficient(0, 1), 0.0f);

    SphericalHarmonicsL2 b = Zero();
    b.AddDirectionalLight(Vector3f(1.0f, 0.0f, 0.0f), 1.0f, 2.0f, 3.0f);
    SphericalHarmonicsL2 sum = a;
    sum.Add(b);
    SphericalHarmonicsL2 weighted = a;
    weighted.AddWeighted(b, 0.5f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        EXPECT_EQ(sum.sh[i], a.sh[i] + b.sh[i]);
        EXPECT_EQ(weighted.sh[i], a.sh[i] + b.sh[i] * 0.5f);
    }
}

TEST(SphericalHarmonics, ShaderConstants)
{
    Vector4f v[7];
    Zero().GetShaderConstants(v);
    ExpectDefaultSet(v);

    SphericalHarmonicsL2 sh;
    // Values run from 1 to 27, so an output shows which coefficient it came from: coefficient i of
    // channel c holds c * 9 + i + 1.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = static_cast<float>(i + 1);
    sh.GetShaderConstants(v);
    for (int c = 0; c < 3; ++c)
    {
        const float base = static_cast<float>(c * 9 + 1); // coefficient 0 of channel c
        // Coefficient 6 belongs to a term in 3z² - 1, which is split here: its constant part is
        // subtracted from coefficient 0 in w, and three times the coefficient goes with the
        // quadratic terms below. For channel 0, w is 1 - 7 = -6.
        EXPECT_EQ(v[c], Vector4f(base + 3, base + 1, base + 2, base - (base + 6))) << c;
        EXPECT_EQ(v[3 + c], Vector4f(base + 4, base + 5, 3.0f * (base + 6), base + 7)) << c;
    }
    // The last vector collects coefficient 8 of the three channels.
    EXPECT_EQ(v[6], Vector4f(9.0f, 18.0f, 27.0f, 1.0f));
}

TEST(SphericalHarmonics, ConstantsFromSheet)
{
    Vector4f v[7];
    // Starts from values that match no expected result, so a vector the call fails to write is
    // noticed.
    for (Vector4f& x : v)
        x = Vector4f(5.0f, 5.0f, 5.0f, 5.0f);
    GetSHShaderConstantsFromSheet(v, nullptr);
    ExpectDefaultSet(v);

    ShaderPropertySheet unrelated;
    // An index beyond the builtin vectors: the sheet is not empty, yet holds nothing that counts
    // as lighting.
    unrelated.SetVector(ShaderPropertyID{kShaderVecBuiltinCount + 4}, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    GetSHShaderConstantsFromSheet(v, &unrelated);
    ExpectDefaultSet(v);

    ShaderPropertySheet onlyC;
    onlyC.SetVector(unrelated.GetVectorID(0), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    onlyC.SetVector(GetBuiltinShaderVectorID(kShaderVecSHC), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    GetSHShaderConstantsFromSheet(v, &onlyC);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << i;
    // The stored vector replaces the default whole, so w is 0.4 and not 1.
    EXPECT_EQ(v[6], Vector4f(0.1f, 0.2f, 0.3f, 0.4f));

    // Every SH vector of a sheet lands in its own slot.
    ShaderPropertySheet all;
    for (int i = 0; i < 7; ++i)
        all.SetVector(ShaderPropertyID{kFirstSHShaderProperty.index + i}, Vector4f(static_cast<float>(i), 0.0f, 0.0f, 0.0f));
    GetSHShaderConstantsFromSheet(v, &all);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(v[i].x, static_cast<float>(i));
}
