// The custom data module: its stored form with its limits, the vector
// streams by curve state with their random uses, and the colour streams by
// gradient state and mode.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/CustomDataModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Gradient.h"
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace CustomDataModuleTests
{
using namespace ParticleTransferSupport;

// Each test sets the module's per-stream arrays directly, runs Update over a Particles fixture and
// compares every checked channel with a value worked out again here from that particle's seed and
// age. The fixture fills the custom channels with -7 first, so a channel that Update skipped can
// be told from one it wrote. Gradient streams are checked through ExpectGradientStream, which
// evaluates the same gradients apart from the module. The stored form is checked by a write and
// two ways of reading, binary and tolerant.
constexpr uint32_t kVectorRandom = 1940387771u;
// Stream s of a colour uses this value minus s, while component c of vector stream s uses
// kVectorRandom + 4 * s + c. The colour uses run down from 1940387770 and the vector uses run up
// from 1940387771, so no two of them share a number.
constexpr uint32_t kColorRandom = 1940387770u;

// n particles with both streams' arrays, ages spread over the life, every
// custom value at -7.
struct Particles
{
    explicit Particles(size_t n) : p(kMemTempAlloc)
    {
        p.Resize(n);
        // Both streams are switched on before the loop, because the loop writes into their channel
        // arrays.
        p.SetUsesCustomData(0);
        p.SetUsesCustomData(1);
        for (size_t i = 0; i < n; ++i)
        {
            // Ages start at 0 and stay below 100: with 7 particles, particle 3 is at about 42.9
            // and the last at about 85.7.
            p.agePercent[i] = 100.0f * float(i) / float(n);
            // The seeds differ from particle to particle (13, 7932, 15851, ...), so random results
            // mixed up between particles would show.
            p.randomSeed[i] = uint32_t(i * 7919u + 13u);
            for (auto& stream : p.customData)
                for (auto& channel : stream)
                    channel[i] = -7.0f;
        }
    }
    float At(int s, int c, size_t i) const { return p.customData[s][c][i]; }
    ParticleSystemParticles p;
};

void SetTwoKeys(Gradient& g, const ColorRGBAf& from, const ColorRGBAf& to)
{
    // The keys sit at both ends of the 0 to 1 range, so a gradient in blend mode changes over the
    // whole life.
    const GradientColorKey keys[] = {{from, 0.0f}, {to, 1.0f}};
    g.SetColorKeys(keys, 2);
}

TEST(CustomDataModule, TheStoredFormHoldsModesAndCountsAndNamesItsFieldsByStream)
{
    CustomDataModule module(kMemTempAlloc);
    // A new module is off, with both streams disabled, four components, a single colour and
    // constant curves of 0.
    EXPECT_FALSE(module.GetEnabled());
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ(module.modes[s], kCustomDataDisabled);
        EXPECT_EQ(module.m_VectorComponentCount[s], 4);
        EXPECT_EQ(module.m_Colors[s].GetMode(), kMinMaxGradientColor);
        for (const MinMaxCurve& curve : module.m_Vectors[s])
        {
            EXPECT_EQ(curve.GetState(), kMinMaxCurveScalar);
            EXPECT_EQ(curve.GetScalar(), 0.0f);
        }
    }
    // The names come stream by stream: mode, component count, colour, then the four curves. The
    // whole list is compared in order, so a renamed, added or moved field fails here.
    const std::vector<std::string> expected = {"enabled",   "mode0",     "vectorComponentCount0", "color0",    "vector0_0",
                                               "vector0_1", "vector0_2", "vector0_3",             "mode1",     "vectorComponentCount1",
                                               "color1",    "vector1_0", "vector1_1",             "vector1_2", "vector1_3"};
    EXPECT_EQ(ModuleTestSupport::StoredFieldNames(module), expected);

    const struct
    {
        // The mode is held to 0..2 and the count to 1..4. So 7 and 0 read back as 2 and 1, -1 and
        // 9 as 0 and 4, and 1 and 2 stay as they are.
        int32_t mode, count, readMode, readCount;
    } cases[] = {{7, 0, 2, 1}, {-1, 9, 0, 4}, {1, 2, 1, 2}};
    for (const auto& c : cases)
    {
        CustomDataModule source(kMemTempAlloc);
        source.modes[1] = c.mode;
        source.m_VectorComponentCount[1] = c.count;
        // One curve gets the curve state, so that the read has a form to rebuild, which the
        // IsOptimized check looks at.
        source.m_Vectors[1][2].Reset(kMinMaxCurveCurve, 3.0f);
        CustomDataModule read(kMemTempAlloc);
        ReadBinary(read, WriteBinary(source, "CustomDataModule"), "CustomDataModule");
        EXPECT_EQ(read.modes[1], c.readMode) << c.mode;
        EXPECT_EQ(read.m_VectorComponentCount[1], c.readCount) << c.count;
        EXPECT_TRUE(read.m_Vectors[1][2].IsOptimized()) << "the curve's form is rebuilt after its read";
        CustomDataModule tolerant(kMemTempAlloc);
        // The tolerant read must end in the same limits as the binary one, so the pair of checks
        // is repeated.
        ReadTolerant(source, 1, tolerant, "CustomDataModule");
        EXPECT_EQ(tolerant.modes[1], c.readMode);
        EXPECT_EQ(tolerant.m_VectorComponentCount[1], c.readCount);
    }
}

TEST(CustomDataModule, AVectorStreamWritesItsCountOfComponentsByEachCurveState)
{
    CustomDataModule module(kMemTempAlloc);
    module.modes[0] = kCustomDataVector;
    module.m_VectorComponentCount[0] = 2;
    // Reset gives the upper constant and SetMinScalar the lower, so the result is 2 + r * 2,
    // between 2 and 4.
    module.m_Vectors[0][0].Reset(kMinMaxCurveTwoScalars, 4.0f);
    module.m_Vectors[0][0].SetMinScalar(2.0f);
    // Component 1 has the same two constants as component 0, so only their random uses can make
    // them differ.
    module.m_Vectors[0][1].Reset(kMinMaxCurveTwoScalars, 4.0f);
    module.m_Vectors[0][1].SetMinScalar(2.0f);
    module.modes[1] = kCustomDataVector;
    module.m_VectorComponentCount[1] = 4;
    ModuleTestSupport::SetHill(module.m_Vectors[1][0], 3);
    ModuleTestSupport::SetHill(module.m_Vectors[1][1], 9);
    module.m_Vectors[1][2].Reset(kMinMaxCurveScalar, 0.5f);
    module.m_Vectors[1][3].Reset(kMinMaxCurveTwoScalars, 1.0f);
    module.m_Vectors[1][3].SetMinScalar(-1.0f);

    // Seven particles do not fill whole groups of four, so an incomplete last group is covered
    // too.
    Particles a(7);
    module.Update(a.p, 0, 7);
    std::vector<float> firstStep;
    for (size_t i = 0; i < 7; ++i)
    {
        const uint32_t seed = a.p.randomSeed[i];
        // Ages are stored as 0 to 100, while the curves are evaluated over 0 to 1.
        const float t = a.p.agePercent[i] * 0.01f;
        // Two constants: each component and stream its own random use.
        EXPECT_FLOAT_EQ(a.At(0, 0, i), 2.0f + RandomFromSeed(seed, kVectorRandom) * 2.0f) << i;
        EXPECT_FLOAT_EQ(a.At(0, 1, i), 2.0f + RandomFromSeed(seed, kVectorRandom + 1) * 2.0f) << i;
        EXPECT_EQ(a.At(0, 2, i), -7.0f) << "components past the count keep their contents";
        EXPECT_EQ(a.At(0, 3, i), -7.0f);
        EXPECT_NEAR(a.At(1, 0, i), module.m_Vectors[1][0].Evaluate(t, 0.0f), 1e-5f);
        EXPECT_NEAR(a.At(1, 1, i), module.m_Vectors[1][1].Evaluate(t, 0.0f), 1e-5f) << "an evaluated curve";
        EXPECT_EQ(a.At(1, 2, i), 0.5f);
        // Stream 1, component 3 uses kVectorRandom + 7. The constants are -1 and 1, so a random
        // value of 0.75 gives 0.5.
        EXPECT_FLOAT_EQ(a.At(1, 3, i), -1.0f + RandomFromSeed(seed, kVectorRandom + 4 + 3) * 2.0f);
        firstStep.push_back(a.At(0, 0, i));
    }
    // A later step at other ages: the two constants give each particle its value again.
    for (size_t i = 0; i < 7; ++i)
        a.p.agePercent[i] += 10.0f;
    // The ages rise by 10 but the seeds stay. The random value must come from the seed alone, or
    // the particles would flicker from step to step.
    module.Update(a.p, 0, 7);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(a.At(0, 0, i), firstStep[i]);

    // A sub-range writes only its particles.
    Particles b(9);
    // The range is half open: particles 2, 3 and 4 get the constant 0.5, and the other six still
    // hold -7.
    module.Update(b.p, 2, 5);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(b.At(1, 2, i) == 0.5f, i >= 2 && i < 5) << i;
}

// The colours a stream is expected to get, evaluated one group of four at a
// time through EvaluateSIMDByMode.
void ExpectGradientStream(const MinMaxGradient& colors, const Particles& a, int s, const char* what)
{
    // Stream 1 therefore uses 1940387769.
    const uint32_t k = kColorRandom - uint32_t(s);
    for (size_t i = 0; i < size_t(a.p.count); i += 4)
    {
        // Both arrays start at 0 because the last group may be short. With 11 particles it holds
        // 8, 9 and 10; its fourth place stays 0 and is not compared.
        float t[4] = {};
        float r[4] = {};
        for (size_t lane = 0; lane < 4 && i + lane < size_t(a.p.count); ++lane)
        {
            t[lane] = a.p.agePercent[i + lane] * 0.01f;
            r[lane] = RandomFromSeed(a.p.randomSeed[i + lane], k);
        }
        GradientColorLanes hi;
        GradientColorLanes lo;
        const bool randomColor = colors.GetMode() == kMinMaxGradientRandomColor;
        // In the random colour mode the random value picks the place on the gradient and the age
        // plays no part. In the other modes the gradient is read at the age.
        colors.MaxGradientOrDefault().EvaluateSIMDByMode(randomColor ? r : t, hi);
        colors.MinGradientOrDefault().EvaluateSIMDByMode(t, lo);
        const bool two = colors.GetMode() == kMinMaxGradientTwoGradients;
        for (size_t lane = 0; lane < 4 && i + lane < size_t(a.p.count); ++lane)
        {
            // Two gradients are both read at the age and then mixed by the random value: with 0
            // below, 1 above and r = 0.25 the channel is 0.25. The other modes take the upper
            // gradient's colour unmixed.
            const float want[4] = {two ? lo.r[lane] + r[lane] * (hi.r[lane] - lo.r[lane]) : hi.r[lane],
                                   two ? lo.g[lane] + r[lane] * (hi.g[lane] - lo.g[lane]) : hi.g[lane],
                                   two ? lo.b[lane] + r[lane] * (hi.b[lane] - lo.b[lane]) : hi.b[lane],
                                   two ? lo.a[lane] + r[lane] * (hi.a[lane] - lo.a[lane]) : hi.a[lane]};
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(a.At(s, c, i + lane), want[c]) << what << " particle " << i + lane << " channel " << c;
        }
    }
}

TEST(CustomDataModule, AColourStreamRewritesEveryParticleByGradientStateAndMode)
{
    const ColorRGBAf red(1.0f, 0.0f, 0.0f, 1.0f);
    const ColorRGBAf blue(0.0f, 0.0f, 1.0f, 0.5f);
    const ColorRGBAf green(0.0f, 1.0f, 0.0f, 0.0f);
    for (uint16_t state : {kMinMaxGradientGradient, kMinMaxGradientTwoGradients, kMinMaxGradientRandomColor})
        for (int modes = 0; modes < 4; ++modes)
        {
            // The counter's bit 0 makes the upper gradient fixed and bit 1 the lower one. Bit 1
            // matters only with two gradients; in the other two states the values 0 and 2 set up
            // the same case.
            CustomDataModule module(kMemTempAlloc);
            module.modes[1] = kCustomDataColor;
            MinMaxGradient& colors = module.m_Colors[1];
            colors.SetMode(state);
            SetTwoKeys(colors.GetMaxGradient(), red, blue);
            colors.GetMaxGradient().SetMode((modes & 1) ? Gradient::kModeFixed : Gradient::kModeBlend);
            if (state == kMinMaxGradientTwoGradients)
            {
                SetTwoKeys(colors.GetMinGradient(), green, red);
                colors.GetMinGradient().SetMode((modes & 2) ? Gradient::kModeFixed : Gradient::kModeBlend);
            }
            // Eleven particles make two full groups of four and one of three.
            Particles a(11);
            // A sub-range still recolours every particle of the system.
            module.Update(a.p, 3, 4);
            const std::string what = "state " + std::to_string(state) + " modes " + std::to_string(modes);
            ExpectGradientStream(colors, a, 1, what.c_str());
            EXPECT_EQ(a.At(0, 0, 0), -7.0f) << "the disabled stream is not written";
        }

    // The colour states: one colour, two colours mixed by the random value.
    CustomDataModule module(kMemTempAlloc);
    module.modes[0] = kCustomDataColor;
    // Green is the lower colour and blue the upper. A random value of 0.25 gives green 0.75, blue
    // 0.25 and alpha 0.125.
    module.m_Colors[0].SetMode(kMinMaxGradientTwoColors);
    module.m_Colors[0].minColor = green;
    module.m_Colors[0].maxColor = blue;
    module.modes[1] = kCustomDataColor;
    // The mode of this stream is left at its default, the single colour, which is read from
    // maxColor.
    module.m_Colors[1].maxColor = red;
    Particles a(5);
    module.Update(a.p, 0, 5);
    for (size_t i = 0; i < 5; ++i)
    {
        const float r = RandomFromSeed(a.p.randomSeed[i], kColorRandom);
        EXPECT_FLOAT_EQ(a.At(0, 1, i), 1.0f - r);
        EXPECT_FLOAT_EQ(a.At(0, 2, i), r);
        EXPECT_FLOAT_EQ(a.At(0, 3, i), 0.5f * r);
        EXPECT_EQ(a.At(1, 0, i), 1.0f);
        EXPECT_EQ(a.At(1, 1, i), 0.0f);
    }
}
} // namespace CustomDataModuleTests
