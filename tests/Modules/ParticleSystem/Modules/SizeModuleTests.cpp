// Size over lifetime and size by speed: their defaults and stored forms, the
// sizes they write at the end of an update (alone and together), one
// particle record's size, and the curve evaluators they choose.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace SizeModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;
using namespace ModuleTestSupport;

// Runs the two size modules in three ways and checks the numbers they write: the size pass at the
// end of an update, the evaluation of one script record, and a direct Update on a buffer of its
// own. The expected size is the start size times the factor of each enabled module. Random factors
// are worked out again here from each particle's seed and the two constants below, so these must
// equal the values the modules mix in. The fixture fills the written sizes with a marker, which
// tells a skipped element from one set to 0.
constexpr uint32_t kSizeRandom = 2368504881u;
// Differs from the constant above, so one particle seed gives each module a random value of its
// own.
constexpr uint32_t kSizeBySpeedRandom = 4085612399u;

class SizeModuleTest : public ParticleRecordsTest
{
protected:
    // n particles at rest with start size (1, 2, 3) and the given age, sizes set to -1.
    void Sized(size_t n, float age, bool threeD)
    {
        AddParticles(n, age);
        particles.SetUsesSize();
        if (threeD)
            particles.SetUses3DSize();
        for (size_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a)
            {
                // Start sizes and written sizes have separate flags for their y and z arrays, so
                // each is asked before its own write.
                if (a == 0 || particles.hasStartSizeYZ)
                    particles.startSize[a][i] = float(a + 1);
                // A negative factor gives 0, so the size pass does not produce -1 in these tests.
                // Finding it afterwards means the element was left alone.
                if (a == 0 || particles.hasSizeYZ)
                    particles.size[a][i] = -1.0f;
            }
    }
    // The size pass at the end of an update over [from, to).
    void SizePass(size_t from, size_t to)
    {
        ParticleStepContext context = Context();
        UpdateParticleSizes(context, from, to);
    }
};

TEST(SizeModules, ResetGivesTheRampAndTheStoredFormsKeepTheirOrderAndHoldTheRange)
{
    SizeModule size(kMemTempAlloc);
    SizeBySpeedModule bySpeed(kMemTempAlloc);
    EXPECT_FALSE(size.GetEnabled());
    EXPECT_FALSE(bySpeed.GetEnabled());
    for (MinMaxCurve* curve : {&size.m_Curve, &size.m_Y, &size.m_Z, &bySpeed.m_Curve, &bySpeed.m_Y, &bySpeed.m_Z})
    {
        EXPECT_EQ(curve->GetState(), kMinMaxCurveCurve);
        EXPECT_TRUE(curve->IsOptimized());
        EXPECT_FLOAT_EQ(curve->Evaluate(0.25f, 0.0f), 0.25f) << "the ramp from 0 to 1";
    }
    EXPECT_FALSE(size.m_SeparateAxes);
    EXPECT_EQ(bySpeed.m_Range, Vector2f(0.0f, 1.0f));
    // The order matters because the binary form holds values without names: two fields swapped
    // would still be read, into each other's place.
    EXPECT_EQ(StoredFieldNames(size), (std::vector<std::string>{"enabled", "curve", "y", "z", "separateAxes"}));
    EXPECT_EQ(StoredFieldNames(bySpeed), (std::vector<std::string>{"enabled", "curve", "y", "z", "range", "separateAxes"}));

    // The lower end is raised from -2 to 0 and the upper 5 is kept. The check after the write
    // looks at the module itself, so writing also changes the object that is written.
    bySpeed.m_Range = Vector2f(-2.0f, 5.0f);
    const dynamic_array<uint8_t> bytes = WriteBinary(bySpeed, "SizeBySpeedModule");
    EXPECT_EQ(bySpeed.m_Range, Vector2f(0.0f, 5.0f)) << "held after the write too";
    // Bad values go in first, so that the (0, 5) expected below can come from the bytes and not
    // from what the write left behind.
    bySpeed.m_Range = Vector2f(-2.0f, std::nanf(""));
    ReadBinary(bySpeed, bytes, "SizeBySpeedModule");
    EXPECT_EQ(bySpeed.m_Range, Vector2f(0.0f, 5.0f));
}

TEST_F(SizeModuleTest, TheDefaultRampGivesNothingAtBirthHalfAtHalfLifeAndTheStartSizeAtDeath)
{
    modules.size.SetEnabled(true);
    AddParticles(3, 0.0f);
    particles.SetUsesSize();
    // The pass still handles a particle at 100 percent. With start size 2 the ramp gives 2 * 0 =
    // 0, 2 * 0.5 = 1 and 2 * 1 = 2.
    particles.agePercent[1] = 50.0f;
    particles.agePercent[2] = 100.0f;
    for (size_t i = 0; i < 3; ++i)
        particles.startSize[0][i] = 2.0f;
    SizePass(0, 3);
    EXPECT_FLOAT_EQ(particles.size[0][0], 0.0f);
    EXPECT_FLOAT_EQ(particles.size[0][1], 1.0f);
    EXPECT_FLOAT_EQ(particles.size[0][2], 2.0f);
}

TEST_F(SizeModuleTest, FactorsScaleTheAxesTheParticlesUse)
{
    struct Case
    {
        const char* name;
        bool threeD;
        bool separate;
        float x, y, z; // the factors of "curve", "y" and "z" (constants)
        Vector3f expected;
    };
    // Start sizes are (1, 2, 3). One factor of 0.5 gives (0.5, 1, 1.5) and ignores the constants 5
    // of y and z; separate factors 0.5, 2 and 3 give (0.5, 4, 9).
    const Case cases[] = {
        {"a negative factor gives 0", true, false, -2.0f, 5.0f, 5.0f, Vector3f(0.0f, 0.0f, 0.0f)},
        {"a factor that is not a number gives 0", true, false, std::nanf(""), 5.0f, 5.0f, Vector3f(0.0f, 0.0f, 0.0f)},
        {"one factor keeps the proportions", true, false, 0.5f, 5.0f, 5.0f, Vector3f(0.5f, 1.0f, 1.5f)},
        {"separate axes", true, true, 0.5f, 2.0f, 3.0f, Vector3f(0.5f, 4.0f, 9.0f)},
        {"without 3D sizes only x", false, true, 0.5f, 2.0f, 3.0f, Vector3f(0.5f, -1.0f, -1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the particles of the case before, so indices 0 to 4 are the five new ones.
        particles.Resize(0);
        Sized(5, 30.0f, true);
        // The arrays are made for 3D in each case and just the flag changes. In the last case y
        // and z can thus be read, and their -1 shows that the pass goes by the flag and not by the
        // arrays being there.
        particles.uses3DSize = c.threeD; // the y and z arrays stay
        modules.size.SetEnabled(true);
        modules.size.m_SeparateAxes = c.separate;
        modules.size.m_Curve.Reset(kMinMaxCurveScalar, c.x);
        modules.size.m_Y.Reset(kMinMaxCurveScalar, c.y);
        modules.size.m_Z.Reset(kMinMaxCurveScalar, c.z);
        // Starts at 1 so that particle 0 shows whether the lower end of the range is respected.
        SizePass(1, 5);
        for (size_t i = 1; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ(particles.size[0][i], c.expected.x) << i;
            EXPECT_FLOAT_EQ(particles.size[1][i], c.expected.y) << i;
            EXPECT_FLOAT_EQ(particles.size[2][i], c.expected.z) << i;
        }
        EXPECT_EQ(particles.size[0][0], -1.0f) << "before the range";
    }
}

TEST_F(SizeModuleTest, TwoConstantsFixOneFactorPerParticleForItsLife)
{
    modules.size.SetEnabled(true);
    // Reset sets the upper constant and SetMinScalar the lower, so the factor is 1 + (3 - 1) * r
    // with r from the particle's seed. The start size of 1 on x makes the written size equal to
    // that factor.
    modules.size.m_Curve.Reset(kMinMaxCurveTwoScalars, 3.0f);
    modules.size.m_Curve.SetMinScalar(1.0f);
    Sized(9, 10.0f, false);
    SizePass(0, 9);
    // A copy is needed because the second pass writes into the same array.
    std::vector<float> young(particles.size[0].begin(), particles.size[0].begin() + 9);
    for (size_t i = 0; i < 9; ++i)
        particles.agePercent[i] = 90.0f;
    SizePass(0, 9);
    for (size_t i = 0; i < 9; ++i)
    {
        // Compared exactly: the age went from 10 to 90 percent, and it must take no part at all.
        EXPECT_EQ(particles.size[0][i], young[i]) << i;
        EXPECT_FLOAT_EQ(young[i], 1.0f + 2.0f * RandomFromSeed(particles.randomSeed[i], kSizeRandom)) << i;
    }
}

TEST_F(SizeModuleTest, BySpeedMapsTheRangeOntoTheCurveAndBothModulesMultiply)
{
    modules.sizeBySpeed.SetEnabled(true);
    Sized(4, 50.0f, false);
    // Speeds 0, 0.5 (split between the two velocities), 1 and 3.
    particles.velocity[0][1] = 0.3f;
    // Speed is the length of the summed velocities: (0.3, 0.4, 0) has length 0.5, while adding the
    // two lengths would give 0.7.
    particles.animatedVelocity[1][1] = 0.4f;
    particles.velocity[2][2] = -1.0f;
    particles.animatedVelocity[0][3] = 3.0f;
    SizePass(0, 4);
    EXPECT_FLOAT_EQ(particles.size[0][0], 0.0f) << "at rest: the curve at 0";
    EXPECT_FLOAT_EQ(particles.size[0][1], 0.5f);
    EXPECT_FLOAT_EQ(particles.size[0][2], 1.0f) << "at the range's end: the curve at 1";
    EXPECT_FLOAT_EQ(particles.size[0][3], 1.0f) << "beyond it";

    modules.size.SetEnabled(true); // the ramp at half life: 0.5
    modules.sizeBySpeed.m_Curve.Reset(kMinMaxCurveTwoScalars, 4.0f);
    modules.sizeBySpeed.m_Curve.SetMinScalar(2.0f);
    // The pass starts again from the start sizes. Particle 0 had size 0 after the first pass and
    // would stay at 0 if the passes built on each other.
    SizePass(0, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(particles.size[0][i], 0.5f * (2.0f + 2.0f * RandomFromSeed(particles.randomSeed[i], kSizeBySpeedRandom))) << i;
}

TEST(SizeModules, OneRecordsSizeIsMultipliedByBothModulesFactors)
{
    SizeModule size(kMemTempAlloc);
    SizeBySpeedModule bySpeed(kMemTempAlloc);
    ParticleScriptRecord record{};
    record.startLifetime = 4.0f;
    record.remainingLifetime = 1.0f; // t = 0.75
    record.velocity = Vector3f(0.1f, 0.0f, 0.0f);
    record.animatedVelocity = Vector3f(0.1f, 0.0f, 0.0f); // speed 0.2
    Vector3f v(2.0f, 4.0f, 8.0f);
    size.EvaluateSingleParticle(record, true, v);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
    EXPECT_FLOAT_EQ(v.z, 6.0f);
    // The factor is 0.2, the speed on the default range of 0 to 1, so x becomes 1.5 * 0.2 = 0.3
    // while y and z keep what the first module gave.
    bySpeed.EvaluateSingleParticle(record, false, v);
    EXPECT_FLOAT_EQ(v.x, 0.3f);
    EXPECT_FLOAT_EQ(v.y, 3.0f) << "only x without all axes";
    // With no lifetime to divide by, the age counts as 0, although the remaining lifetime is still
    // 1, and the ramp gives 0 there.
    record.startLifetime = 0.0f;
    v = Vector3f(2.0f, 2.0f, 2.0f);
    size.EvaluateSingleParticle(record, true, v);
    EXPECT_EQ(v, Vector3f(0.0f, 0.0f, 0.0f)) << "a lifetime of 0 is at its start";
}

TEST(SizeModules, EachCurveTakesOneOfFiveEvaluatorsAndTheGeneralOneMatchesTheOptimizedForm)
{
    MinMaxCurve constant, twoConstants, optimized, twoCurves, general;
    constant.Reset(kMinMaxCurveScalar, 1.0f);
    twoConstants.Reset(kMinMaxCurveTwoScalars, 1.0f);
    SetHill(optimized, 3);
    twoCurves.Reset(kMinMaxCurveTwoCurves, 1.0f);
    SetHill(general, 12);
    EXPECT_EQ(SelectCurveEvaluator(constant), kCurveConstant);
    EXPECT_EQ(SelectCurveEvaluator(twoConstants), kCurveTwoConstants);
    EXPECT_EQ(SelectCurveEvaluator(optimized), kCurveOptimized);
    EXPECT_EQ(SelectCurveEvaluator(twoCurves), kCurveOptimizedTwoCurves);
    ASSERT_FALSE(general.IsOptimized()) << "12 keys have no optimized form";
    EXPECT_EQ(SelectCurveEvaluator(general), kCurveGeneral);

    // The two drawings of the hill size particles alike, at every age.
    ParticleSystemParticles p(kMemTempAlloc);
    p.Resize(21);
    p.SetUsesSize();
    for (size_t i = 0; i < 21; ++i)
    {
        // Ages run from 0 to 100 percent in steps of 5, both ends included. Start size 1 makes
        // each written size the curve's own value.
        p.agePercent[i] = 5.0f * float(i);
        p.startSize[0][i] = 1.0f;
        p.randomSeed[i] = uint32_t(i);
    }
    SizeModule size(kMemTempAlloc);
    size.m_Curve = optimized;
    // Called directly, so it does not matter that the module is disabled by default.
    size.Update(p, 0, 21);
    std::vector<float> fromOptimized(p.size[0].begin(), p.size[0].end());
    size.m_Curve = general;
    size.Update(p, 0, 21);
    for (size_t i = 0; i < 21; ++i)
    {
        // The looser tolerance allows for two hills drawn with 3 and with 12 keys, which are close
        // but not the same curve. The next check compares the general evaluator with its own curve
        // and can be strict.
        EXPECT_NEAR(p.size[0][i], fromOptimized[i], 5e-3f) << i;
        EXPECT_NEAR(p.size[0][i], general.GetMaxCurve().curve.Evaluate(p.agePercent[i] * 0.01f), 1e-6f) << i;
    }
}
} // namespace SizeModuleTests
