// Rotation over lifetime and rotation by speed: their defaults and stored
// forms, the spin they add in a step and its turning sense, and the closed
// form of the turn over a particle's life.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace RotationModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;
using namespace ModuleTestSupport;

// Passed to RandomFromSeed beside a particle's seed, so that one seed gives separate draws for the
// direction and for the curve. Both must equal what the modules use, because the expected values
// are worked out from them here.
constexpr uint32_t kTurnRandom = 4281053604u;
constexpr uint32_t kRotationRandom = 1793934638u;
// Numerically pi / 4, which is 45 degrees when read as radians.
constexpr float kQuarterTurn = 0.7853982f;
// A seed whose turning draw is exactly 0.
constexpr uint32_t kSeedDrawingZero = 4746533u;

float Sign(uint32_t seed, float threshold)
{
    // Strictly above: a draw of 0.4 against a threshold of 0.5 gives -1, and so does a draw equal
    // to the threshold. Draws do not exceed 1, so a threshold of 1 turns every particle the
    // negative way.
    return RandomFromSeed(seed, kTurnRandom) > threshold ? 1.0f : -1.0f;
}

class RotationModuleTest : public ParticleRecordsTest
{
protected:
    // n particles at rest with the spin channel at 0, seeds 1000 + i.
    void Spinning(size_t n, float age, bool threeD)
    {
        // The particles must exist before their seeds are written. Fixed seeds make each draw the
        // same on every run, and writing starts at particle 0, so call this once on an empty set.
        AddParticles(n, age);
        if (threeD)
            particles.SetUses3DRotation();
        particles.SetUsesRotationalSpeed();
        for (size_t i = 0; i < n; ++i)
            particles.randomSeed[i] = uint32_t(1000 + i);
    }
};

TEST(RotationModules, ResetTurnsAQuarterTurnASecondAboutZAndTheStoredFormsKeepTheirOrder)
{
    RotationModule rotation(kMemTempAlloc);
    RotationBySpeedModule bySpeed(kMemTempAlloc);
    for (const MinMaxCurve* curve : {&rotation.m_Curve, &bySpeed.m_Curve})
    {
        EXPECT_EQ(curve->GetState(), kMinMaxCurveScalar);
        EXPECT_EQ(curve->GetScalar(), kQuarterTurn);
    }
    for (const MinMaxCurve* curve : {&rotation.m_X, &rotation.m_Y, &bySpeed.m_X, &bySpeed.m_Y})
        EXPECT_EQ(curve->GetScalar(), 0.0f);
    EXPECT_FALSE(rotation.GetEnabled() || rotation.m_SeparateAxes || bySpeed.GetEnabled() || bySpeed.m_SeparateAxes);
    EXPECT_EQ(bySpeed.m_Range, Vector2f(0.0f, 1.0f));

    // The Z curve is stored under the plain name curve, after x and y. The list pins names and
    // order together, so renaming or moving a field fails here.
    EXPECT_EQ(StoredFieldNames(rotation), (std::vector<std::string>{"enabled", "x", "y", "curve", "separateAxes"}));
    EXPECT_EQ(StoredFieldNames(bySpeed), (std::vector<std::string>{"enabled", "x", "y", "curve", "separateAxes", "range"}));
    // A round trip lifts the lower end from -1 to 0 and leaves the upper end at 5.
    bySpeed.m_Range = Vector2f(-1.0f, 5.0f);
    RotationBySpeedModule read(kMemTempAlloc);
    ReadBinary(read, WriteBinary(bySpeed, "RotationBySpeedModule"), "RotationBySpeedModule");
    EXPECT_EQ(read.m_Range, Vector2f(0.0f, 5.0f));
}

TEST_F(RotationModuleTest, TheDirectionThresholdTurnsAShareOfTheParticlesTheOtherWayForLife)
{
    modules.rotation.SetEnabled(true);
    Spinning(200, 10.0f, false);
    struct Case
    {
        float threshold;
        int minNegative, maxNegative;
    };
    // About 100 of 200 draws fall on either side of 0.5, and the bounds leave 30 each way. The two
    // extreme thresholds allow no exception.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{1.0f, 200, 200}, Case{0.5f, 70, 130}})
    {
        // Update adds to the channel, so without clearing it the second case would start from the
        // first one's result.
        for (size_t i = 0; i < 200; ++i)
            particles.rotationalSpeed[2][i] = 0.0f;
        modules.rotation.Update(particles, 0, 200, c.threshold);
        int negative = 0;
        for (size_t i = 0; i < 200; ++i)
        {
            EXPECT_EQ(particles.rotationalSpeed[2][i], Sign(particles.randomSeed[i], c.threshold) * kQuarterTurn) << i;
            negative += particles.rotationalSpeed[2][i] < 0.0f ? 1 : 0;
        }
        EXPECT_GE(negative, c.minNegative) << c.threshold;
        EXPECT_LE(negative, c.maxNegative) << c.threshold;
    }
    // A draw of exactly 0 is not above a threshold of 0.
    particles.randomSeed[3] = kSeedDrawingZero;
    particles.rotationalSpeed[2][3] = 0.0f;
    // The end of the range is exclusive: 3 to 4 updates particle 3 alone.
    modules.rotation.Update(particles, 3, 4, 0.0f);
    EXPECT_EQ(particles.rotationalSpeed[2][3], -kQuarterTurn);
}

TEST_F(RotationModuleTest, BothModulesAddTheirTermsEveryStepAndOnlyAboutZWithoutSeparateAxes)
{
    modules.rotation.SetEnabled(true);
    modules.rotation.m_Curve.Reset(kMinMaxCurveScalar, 0.3f);
    modules.rotationBySpeed.SetEnabled(true);
    modules.rotationBySpeed.m_Curve.Reset(kMinMaxCurveScalar, 0.2f);
    Spinning(6, 10.0f, true);
    // Leftovers that the pass has to clear, on the axes to which the modules add nothing for now.
    for (size_t i = 0; i < 6; ++i)
        particles.rotationalSpeed[0][i] = particles.rotationalSpeed[1][i] = 7.0f;
    ParticleStepContext context = Context();
    for (int step = 0; step < 3; ++step)
    {
        RunParticlePreSimulationPass(context, 0, 6, 0.1f, true);
        for (size_t i = 0; i < 6; ++i)
        {
            // 0.3 + 0.2 is 0.5 after each step. The channel holds a speed, so the step of 0.1 does
            // not scale it, and without the clearing it would reach 1.0 on the second step.
            EXPECT_FLOAT_EQ(particles.rotationalSpeed[2][i], Sign(particles.randomSeed[i], 0.0f) * 0.5f) << step << " " << i;
            EXPECT_EQ(particles.rotationalSpeed[0][i], 0.0f) << "cleared, nothing added";
            EXPECT_EQ(particles.rotationalSpeed[1][i], 0.0f);
        }
    }
    // Only the first module gets separate axes. By speed still adds to Z alone, so X and Y are
    // exactly the first module's 1 and 2 with the particle's sign.
    modules.rotation.m_SeparateAxes = true;
    modules.rotation.m_X.Reset(kMinMaxCurveScalar, 1.0f);
    modules.rotation.m_Y.Reset(kMinMaxCurveScalar, 2.0f);
    RunParticlePreSimulationPass(context, 0, 6, 0.1f, true);
    EXPECT_EQ(particles.rotationalSpeed[0][0], Sign(particles.randomSeed[0], 0.0f) * 1.0f);
    EXPECT_EQ(particles.rotationalSpeed[1][0], Sign(particles.randomSeed[0], 0.0f) * 2.0f);
}

TEST_F(RotationModuleTest, WithoutTheSpinChannelNothingIsTouched)
{
    AddParticles(5, 10.0f);
    // Update is called directly, without the pass around it. It must leave a missing channel
    // missing rather than create it.
    modules.rotation.Update(particles, 0, 5, 0.0f);
    modules.rotationBySpeed.Update(particles, 0, 5, 0.0f);
    EXPECT_FALSE(particles.usesRotationalSpeed);
    EXPECT_TRUE(particles.rotationalSpeed[2].empty());
}

TEST_F(RotationModuleTest, BySpeedTakesTheCurveAtTheMappedSpeedAndItsConstantsIgnoreTheSpeed)
{
    Spinning(2, 10.0f, false);
    // With equal seeds both particles get the same direction and the same pick between two
    // constants, so any difference comes from the speed.
    particles.randomSeed[1] = particles.randomSeed[0];
    particles.velocity[0][1] = 0.4f;
    // Both velocities count: 0.4 along X and 0.3 along Y make the square root of 0.16 + 0.09,
    // which is 0.5, halfway along the default range of 0 to 1.
    particles.animatedVelocity[1][1] = 0.3f; // speed 0.5
    RotationBySpeedModule& bySpeed = modules.rotationBySpeed;
    struct Case
    {
        const char* name;
        uint16_t state;
        bool sameForBoth;
    };
    for (const Case& c : {Case{"a constant", kMinMaxCurveScalar, true}, Case{"two constants", kMinMaxCurveTwoScalars, true},
                          Case{"the ramp", kMinMaxCurveCurve, false}})
    {
        bySpeed.m_Curve.Reset(c.state, 2.0f);
        // Matters only for two constants, where the value is picked between 1 and 2.
        bySpeed.m_Curve.SetMinScalar(1.0f);
        particles.rotationalSpeed[2][0] = particles.rotationalSpeed[2][1] = 0.0f;
        bySpeed.Update(particles, 0, 2, 0.0f);
        if (c.sameForBoth)
            EXPECT_EQ(particles.rotationalSpeed[2][0], particles.rotationalSpeed[2][1]) << c.name;
        else
        {
            EXPECT_EQ(particles.rotationalSpeed[2][0], 0.0f) << "at rest: the curve at 0";
            EXPECT_FLOAT_EQ(std::fabs(particles.rotationalSpeed[2][1]), 1.0f) << "the ramp times 2 at half the range";
        }
    }
}

// The turn over a life in closed form against the trapezoid rule.
float NumericTurn(const MinMaxCurve& curve, float t, float r, float lifetime)
{
    // The 2001 samples run from birth to t, a fraction of the life, with half weight at both ends.
    // The sum times t / steps is the integral over that fraction, and the lifetime turns it into
    // seconds: a constant 0.6 at t 0.5 over 4 seconds gives 1.2.
    const int steps = 2000;
    double sum = 0.0;
    for (int s = 0; s <= steps; ++s)
        sum += (s == 0 || s == steps ? 0.5 : 1.0) * const_cast<MinMaxCurve&>(curve).Evaluate(t * float(s) / steps, r);
    return float(sum * t / steps) * lifetime;
}

TEST_F(RotationModuleTest, TheClosedFormTurnIsTheIntegralOfTheCurveOverTheLifeSoFar)
{
    Spinning(9, 0.0f, false);
    for (size_t i = 0; i < 9; ++i)
    {
        particles.invStartLifetime[i] = 0.25f; // 4 s
        particles.agePercent[i] = 50.0f;       // 2 s old
        // Starts at 1 so that the check shows the turn being added to the starting rotation
        // instead of replacing it.
        particles.rotation[2][i] = 1.0f;
    }
    RotationModule& rotation = modules.rotation;
    rotation.m_Curve.Reset(kMinMaxCurveScalar, 0.6f);
    rotation.IntegrateRotation(particles, 0.5f);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(particles.rotation[2][i], 1.0f + 1.2f * Sign(particles.randomSeed[i], 0.5f)) << i;

    struct Case
    {
        const char* name;
        void (*setup)(MinMaxCurve&);
    };
    // The cases cover constants, optimized curves and curves without that form. SetHill's second
    // argument separates them: 3 for the optimized ones, 5 and 6 for the others.
    const Case cases[] = {
        {"two constants", [](MinMaxCurve& c) { c.Reset(kMinMaxCurveTwoScalars, 3.0f), c.SetMinScalar(-1.0f); }},
        {"an optimized curve", [](MinMaxCurve& c) { SetHill(c, 3), c.SetScalar(2.0f), c.Rebuild(); }},
        {"two optimized curves", [](MinMaxCurve& c) {
             SetHill(c, 3);
             c.SetState(kMinMaxCurveTwoCurves);
             c.GetMinCurve().curve.SetLinearTangents();
             // Comes last, so that the optimized form is built from the final state and tangents.
             c.Rebuild();
         }},
        {"a curve without an optimized form", [](MinMaxCurve& c) { SetHill(c, 5); }},
        {"two curves without one", [](MinMaxCurve& c) {
             SetHill(c, 6);
             c.SetState(kMinMaxCurveTwoCurves);
             c.Rebuild();
         }},
    };
    for (const Case& c : cases)
    {
        c.setup(rotation.m_Curve);
        for (size_t i = 0; i < 9; ++i)
        {
            particles.rotation[2][i] = 0.0f;
            // Ages run from 10 to 90 percent of the life, so the integral is checked up to nine
            // different ends.
            particles.agePercent[i] = 10.0f * float(i + 1);
        }
        rotation.IntegrateRotation(particles, 0.0f);
        for (size_t i = 0; i < 9; ++i)
        {
            const float t = particles.agePercent[i] * 0.01f;
            // The second draw picks between the two constants or curves, and the 4 is the lifetime
            // whose inverse was set to 0.25 above.
            const float expected = NumericTurn(rotation.m_Curve, t, RandomFromSeed(particles.randomSeed[i], kRotationRandom), 4.0f) *
                                   Sign(particles.randomSeed[i], 0.0f);
            // The tolerance covers the error of the trapezoid rule as well as float rounding.
            EXPECT_NEAR(particles.rotation[2][i], expected, 2e-3f) << c.name << ", particle " << i;
        }
    }
}
} // namespace RotationModuleTests
