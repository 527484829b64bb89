// The force module: its step through the space conversions, the forms x's
// state picks for all three axes with per-particle and per-step random
// factors, the generator's seeding, stored axes of other states, the closed
// form against numeric integration and the displacement box.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include "Runtime/Math/AABB.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ForceModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// The offset that the expected values add to a particle's seed; it has to equal the one the module
// uses, or every per-particle expectation fails.
constexpr uint32_t kForceSeed = 306581307u;

// Four keys: more than the polynomial form holds.
void SetWavyKeys(AnimationCurve& curve, float shift)
{
    // The shift moves the first three keys only; the last stays at 0.25.
    const Keyframe keys[4] = {Keyframe(0.0f, shift), Keyframe(0.3f, 1.0f + shift), Keyframe(0.6f, -0.5f + shift), Keyframe(1.0f, 0.25f)};
    curve.Assign(keys, keys + 4);
}

// Twelve keys: more segments than the segmented form holds.
void SetManyKeys(AnimationCurve& curve)
{
    Keyframe keys[12];
    for (int k = 0; k < 12; ++k)
        keys[k] = Keyframe(float(k) / 11.0f, std::sin(float(k)));
    curve.Assign(keys, keys + 12);
}

// Keys of a line from `from` at 0 to `to` at 1.
void SetLineKeys(AnimationCurve& curve, float from, float to)
{
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
    // The time span is 1, so the rise is also the slope, and giving it to both ends makes the
    // cubic segment a straight line. From 0.5 to -0.5 the slope is -1.
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = to - from;
    curve.Assign(keys, keys + 2);
}

// What the module's generator gives one group of four: three draws, one per axis.
void DrawGroupFactors(RandomLanes& reference, float (&r)[3][4])
{
    // The axis loop is the outer one because a single generator step fills four lanes of one axis:
    // x for all four particles, then y, then z. The reference moves on by three steps per call, so
    // callers can compare its state with the module's.
    for (int axis = 0; axis < 3; ++axis)
    {
        uint32_t words[4];
        StepRandomLanes(reference, words);
        for (int lane = 0; lane < 4; ++lane)
            r[axis][lane] = ParticleRandomToFloat(words[lane]);
    }
}

// Calls the force module directly on the fixture's particles, without the other module passes, so
// a change in velocity comes from this module alone.
class ForceModuleTest : public ParticleRecordsTest
{
protected:
    ForceModule& Force() { return modules.force; }
    void Step(float dt) { Force().Update(settings, state, particles, 0, size_t(particles.count), dt); }
    Vector3f Velocity(size_t i) const
    {
        return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]);
    }
};

TEST_F(ForceModuleTest, ConstantForcesGoThroughTheSpaceConversion)
{
    // Each expected velocity is the converted force times dt times the number of steps: -1 * 0.1 *
    // 2 = -0.2 in the third row. A scale of 2 doubles the force only in the rows with world axes,
    // as in 1 * 2 * 0.25 = 0.5.
    struct Case
    {
        const char* name;
        int32_t space;
        bool worldAxes;
        bool randomizePerFrame;
        Vector3f force;
        bool turned; // a quarter turn about z
        Vector3f emitterScale;
        float dt;
        int steps;
        Vector3f expected;
    } cases[] = {
        {"defaults", kParticleSimulationLocal, false, false, {0, 0, 0}, false, {1, 1, 1}, 0.1f, 2, {0, 0, 0}},
        {"defaults, random per step", kParticleSimulationWorld, true, true, {0, 0, 0}, true, {1, 1, 1}, 0.1f, 2, {0, 0, 0}},
        {"local force, local simulation", kParticleSimulationLocal, false, false, {0, -1, 0}, false, {1, 1, 1}, 0.1f, 2, {0, -0.2f, 0}},
        {"world simulation, local axes of a turned emitter", kParticleSimulationWorld, false, false, {1, 0, 0}, true, {1, 1, 1}, 0.5f, 1,
         {0, 0.5f, 0}},
        // worldToLocal takes world x to local -y; emitterScale scales its column.
        {"local simulation, world axes", kParticleSimulationLocal, true, false, {1, 0, 0}, true, {2, 1, 1}, 0.5f, 1, {0, -1.0f, 0}},
        {"world simulation, world axes", kParticleSimulationWorld, true, false, {1, 0, 0}, false, {2, 1, 1}, 0.25f, 1, {0.5f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The module is shared by all rows, so it goes back to its defaults before the row's
        // values are set.
        Force().Reset();
        settings.moveWithTransform = c.space;
        Force().m_InWorldSpace = c.worldAxes;
        Force().m_RandomizePerFrame = c.randomizePerFrame;
        Force().m_X.Reset(kMinMaxCurveScalar, c.force.x);
        Force().m_Y.Reset(kMinMaxCurveScalar, c.force.y);
        Force().m_Z.Reset(kMinMaxCurveScalar, c.force.z);
        PlaceParticleEmitter(state, c.turned ? QuarterTurnAboutZ() : Quaternionf::identity);
        // Set after the emitter is placed, so the step sees the row's own scale.
        state.emitterScale = c.emitterScale;
        // Emptying the arrays drops the velocities the previous row built up. Five particles make
        // one full group of four and a group with a single particle, which covers the partial
        // group too.
        particles.Resize(0);
        AddParticles(5, 30.0f);
        for (int s = 0; s < c.steps; ++s)
            Step(c.dt);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_TRUE(CompareApproximately(Velocity(i), c.expected, 1e-6f)) << i << ": " << Velocity(i).x << ", " << Velocity(i).y << ", "
                                                                              << Velocity(i).z;
    }
}

// All axes run from -1 to 1, so with a step of 1 a factor r adds -1 + 2r. The first half takes r
// from the particle's seed, the second from the module's generator.
TEST_F(ForceModuleTest, TwoConstantsDrawPerParticleOrFromTheGeneratorPerStep)
{
    Force().m_X.Reset(kMinMaxCurveTwoScalars, 1.0f);
    Force().m_X.SetMinScalar(-1.0f);
    Force().m_Y.Reset(kMinMaxCurveTwoScalars, 1.0f);
    Force().m_Y.SetMinScalar(-1.0f);
    Force().m_Z.Reset(kMinMaxCurveTwoScalars, 1.0f);
    Force().m_Z.SetMinScalar(-1.0f);
    AddParticles(5, 10.0f);
    particles.randomSeed[3] = 0xFFFFFFF0u; // seed + K wraps

    // Per particle: the first three outputs for K, the same in every step.
    for (int s = 1; s <= 2; ++s)
    {
        Step(1.0f);
        for (size_t i = 0; i < 5; ++i)
        {
            const Vector3f r = RandomVectorFromSeed(particles.randomSeed[i], kForceSeed);
            // The single-value function must agree with the first component of the vector one.
            EXPECT_FLOAT_EQ(r.x, RandomFromSeed(particles.randomSeed[i], kForceSeed));
            // The factor stays the same, so the velocity grows evenly: r = 0.75 gives 0.5 after
            // the first step and 1 after the second.
            const Vector3f expected = (Vector3f(-1, -1, -1) + r * 2.0f) * float(s);
            EXPECT_TRUE(CompareApproximately(Velocity(i), expected, 1e-5f)) << "step " << s << " particle " << i;
        }
    }

    // Per step: three draws per group of four, lane j for particle j.
    Force().m_RandomizePerFrame = true;
    // The module's generator and the reference start from the same seed and are advanced side by
    // side from here on.
    SeedRandomLanes(Force().m_Random, 77u);
    RandomLanes reference;
    SeedRandomLanes(reference, 77u);
    for (int s = 0; s < 2; ++s)
    {
        // The particles still carry the velocity of the earlier steps, so each step is checked by
        // what it adds.
        std::vector<Vector3f> before;
        for (size_t i = 0; i < 5; ++i)
            before.push_back(Velocity(i));
        Step(1.0f);
        for (size_t group = 0; group < 2; ++group)
        {
            float r[3][4];
            DrawGroupFactors(reference, r);
            // The second group holds one particle, but its draws still fill all four lanes; the
            // lanes beyond the count are ignored.
            for (size_t j = 0; j < 4 && group * 4 + j < 5; ++j)
            {
                const size_t i = group * 4 + j;
                const Vector3f expected = before[i] + Vector3f(-1, -1, -1) + Vector3f(r[0][j], r[1][j], r[2][j]) * 2.0f;
                EXPECT_TRUE(CompareApproximately(Velocity(i), expected, 1e-5f)) << "step " << s << " particle " << i;
            }
        }
    }
    // Equal states show that the module drew as often as the reference: two steps of two groups
    // with three draws each, 12 in all.
    EXPECT_EQ(std::memcmp(&Force().m_Random, &reference, sizeof(RandomLanes)), 0);

    // A constant force still takes the three draws per group.
    Force().m_X.Reset(kMinMaxCurveScalar, 1.0f);
    Step(0.5f);
    float unused[3][4];
    DrawGroupFactors(reference, unused);
    DrawGroupFactors(reference, unused);
    EXPECT_EQ(std::memcmp(&Force().m_Random, &reference, sizeof(RandomLanes)), 0);
}

// Sets all three axes to the same state in turn and compares one step of length 1 with
// MinMaxCurve::Evaluate, so the velocity equals the curve's value at the particle's age.
TEST_F(ForceModuleTest, TheStateOfXPicksTheFormOfAllAxesWithEitherRandomSource)
{
    const float scalars[3] = {2.0f, -1.0f, 4.0f};
    struct Case
    {
        const char* name;
        // The last argument is the axis. The wavy curves use it as a shift, so the axes differ in
        // shape as well as in scale and a mix-up between them would show.
        std::function<void(MinMaxCurve&, float, int)> set;
    } cases[] = {
        {"constant", [](MinMaxCurve& c, float s, int) { c.Reset(kMinMaxCurveScalar, s); }},
        {"two constants",
         [](MinMaxCurve& c, float s, int) {
             c.Reset(kMinMaxCurveTwoScalars, s);
             // The lower end is the negated scalar, so the factor decides the sign of the force as
             // well as its size.
             c.SetMinScalar(-s);
         }},
        {"an optimized curve", [](MinMaxCurve& c, float s, int) { c.Reset(kMinMaxCurveCurve, s); }},
        {"two optimized curves",
         [](MinMaxCurve& c, float s, int) {
             c.Reset(kMinMaxCurveTwoCurves, s);
             SetLineKeys(c.GetMinCurve().curve, 0.5f, -0.5f);
             // The keys were replaced directly in the inner curve, so Rebuild has to follow before
             // the module uses it.
             c.Rebuild();
         }},
        {"a curve of four keys",
         [](MinMaxCurve& c, float s, int axis) {
             c.Reset(kMinMaxCurveCurve, s);
             SetWavyKeys(c.GetMaxCurve().curve, 0.1f * float(axis));
             c.Rebuild();
         }},
        {"two curves of four keys",
         [](MinMaxCurve& c, float s, int axis) {
             c.Reset(kMinMaxCurveTwoCurves, s);
             SetWavyKeys(c.GetMaxCurve().curve, 0.1f * float(axis));
             SetLineKeys(c.GetMinCurve().curve, -1.0f, 0.0f);
             c.Rebuild();
         }},
    };
    // Percentages that reach every segment of the four-key curve: 0 and 15 lie before the key at
    // 0.3, 40 and 55 before 0.6, and 80 and 99 after it. Six particles leave the second group half
    // full.
    const float ages[6] = {0.0f, 15.0f, 40.0f, 55.0f, 80.0f, 99.0f};
    for (const Case& c : cases)
    {
        for (const bool perStep : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (perStep ? ", per step" : ", per particle"));
            Force().Reset();
            MinMaxCurve* axes[3] = {&Force().m_X, &Force().m_Y, &Force().m_Z};
            for (int a = 0; a < 3; ++a)
                c.set(*axes[a], scalars[a], a);
            Force().m_RandomizePerFrame = perStep;
            // Seeded in both passes to keep the loop below uniform; the per-particle pass ignores
            // the generator's values.
            SeedRandomLanes(Force().m_Random, 5u);
            RandomLanes reference;
            SeedRandomLanes(reference, 5u);
            particles.Resize(0);
            AddParticles(6, 0.0f);
            // Ages are written after the particles are added, replacing the common age of 0.
            for (size_t i = 0; i < 6; ++i)
                particles.agePercent[i] = ages[i];
            Step(1.0f);
            for (size_t group = 0; group < 2; ++group)
            {
                float r[3][4];
                DrawGroupFactors(reference, r);
                for (size_t j = 0; j < 4 && group * 4 + j < 6; ++j)
                {
                    const size_t i = group * 4 + j;
                    const Vector3f own = RandomVectorFromSeed(particles.randomSeed[i], kForceSeed);
                    for (int a = 0; a < 3; ++a)
                    {
                        // Reads x, y and z as an array, which relies on the three floats lying
                        // next to each other.
                        const float factor = perStep ? r[a][j] : (&own.x)[a];
                        const float expected = axes[a]->Evaluate(ages[i] * 0.01f, factor);
                        // The tolerance grows with the value: 1e-4 near 0 and 3e-4 at 2.
                        EXPECT_NEAR(particles.velocity[a][i], expected, 1e-4f * (1.0f + std::fabs(expected))) << "particle " << i << " axis " << a;
                    }
                }
            }
        }
    }
}

TEST_F(ForceModuleTest, ThePolynomialFormsNeedAllThreeAxesOptimized)
{
    // The general form evaluates the keys, which leaves x's evaluation cache
    // set; the polynomial forms never touch it.
    AddParticles(4, 50.0f);
    for (const bool zOptimizable : {true, false})
    {
        SCOPED_TRACE(zOptimizable ? "all three optimized" : "z of four keys");
        Force().m_X.Reset(kMinMaxCurveCurve, 1.0f);
        Force().m_Y.Reset(kMinMaxCurveCurve, 1.0f);
        Force().m_Z.Reset(kMinMaxCurveCurve, 1.0f);
        if (!zOptimizable)
        {
            // Only z is changed. The check below looks at x, whose own curve is still optimized,
            // so it shows that one axis decides the form for all three.
            SetWavyKeys(Force().m_Z.GetMaxCurve().curve, 0.0f);
            Force().m_Z.Rebuild();
        }
        // An invalid cache has an infinite time. Clearing it directly before the step means that a
        // finite time afterwards can only come from evaluating the keys in that step.
        Force().m_X.GetMaxCurve().curve.InvalidateCache();
        Step(1.0f);
        EXPECT_EQ(std::isinf(Force().m_X.GetMaxCurve().curve.GetEvaluationCache().time), zOptimizable);
    }
}

TEST_F(ForceModuleTest, TheGeneratorIsSeededFromTheSystemsSeedAndResetLeavesIt)
{
    // Built: every lane as seed 0, no lane offsets.
    for (int lane = 0; lane < 4; ++lane)
    {
        // Before a seed is given all four lanes hold the same words and would draw the same
        // numbers. Seeding moves them apart, as the offset of 367 for lane 1 shows further down.
        EXPECT_EQ(Force().m_Random.x[lane], 0u);
        EXPECT_EQ(Force().m_Random.y[lane], 1u);
        EXPECT_EQ(Force().m_Random.z[lane], 1812433254u);
        EXPECT_EQ(Force().m_Random.w[lane], 1900727103u);
    }
    RandomLanes expected;
    SeedRandomLanes(expected, 1234u);
    settings.randomSeed = 1234u;
    Force().AwakeFromLoad(settings);
    EXPECT_EQ(std::memcmp(&Force().m_Random, &expected, sizeof(RandomLanes)), 0);
    EXPECT_EQ(Force().m_Random.x[1], 1234u + 367u);
    // Changes one word of the state, so the comparison passes only if ResetSeed really writes it
    // again.
    Force().m_Random.x[0] = 9u;
    Force().ResetSeed(settings);
    EXPECT_EQ(std::memcmp(&Force().m_Random, &expected, sizeof(RandomLanes)), 0);
    Force().m_X.Reset(kMinMaxCurveScalar, 3.0f);
    Force().SetEnabled(true);
    // Clears the enabled flag and the forces but must leave the generator as it was seeded.
    Force().Reset();
    EXPECT_FALSE(Force().GetEnabled());
    EXPECT_EQ(Force().m_X.GetScalar(), 0.0f);
    EXPECT_EQ(std::memcmp(&Force().m_Random, &expected, sizeof(RandomLanes)), 0);
}

// Since x picks the form for all axes, a curve on x makes the step read curves on y and z as well.
// Reading the stored module has to supply them without changing what y and z evaluate to.
TEST_F(ForceModuleTest, StoredAxesOfAnotherStateThanXGetTheCurvesItReads)
{
    ForceModule source(kMemTempAlloc);
    source.SetEnabled(true);
    source.m_InWorldSpace = true;
    source.m_X.Reset(kMinMaxCurveCurve, 2.0f);
    source.m_Y.Reset(kMinMaxCurveScalar, 3.0f);
    source.m_Z.Reset(kMinMaxCurveTwoScalars, -1.0f);
    source.m_Z.SetMinScalar(-3.0f);
    const dynamic_array<uint8_t> bytes = WriteBinary(source, "ForceModule");
    ReadBinary(Force(), bytes, "ForceModule");
    EXPECT_TRUE(Force().m_InWorldSpace);
    // Asserted before the step, since the step reads these curves.
    ASSERT_TRUE(Force().m_Y.HasMaxCurve());
    ASSERT_TRUE(Force().m_Z.HasMaxCurve());
    AddParticles(2, 50.0f);
    Step(1.0f);
    EXPECT_NEAR(particles.velocity[0][1], 1.0f, 1e-5f) << "x: its ramp at 0.5, times 2";
    EXPECT_NEAR(particles.velocity[1][1], 3.0f, 1e-5f) << "y keeps its own scalar";
    // z runs between its constants -3 and -1, and takes the third output of the seed because the
    // factor belongs to the axis, not to the count of random axes.
    const float rz = RandomVectorFromSeed(particles.randomSeed[1], kForceSeed).z;
    EXPECT_NEAR(particles.velocity[2][1], -3.0f + 2.0f * rz, 1e-5f) << "z keeps its own constants, with the third factor";
}

// The first and second integrals of the curve's value over [0, t], by
// Simpson's rule in double precision.
void Integrate(MinMaxCurve& curve, float r, double t, double& first, double& second)
{
    // Simpson's rule needs an even number of intervals. The weights run 1, 4, 2, 4 and so on to 4,
    // 1. For t = 0 the width is 0 and both integrals come out as 0.
    const int n = 2000;
    const double h = t / n;
    first = second = 0.0;
    for (int k = 0; k <= n; ++k)
    {
        const double u = k * h;
        const double weight = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
        const double f = curve.Evaluate(float(u), r);
        first += weight * f;
        // The double integral of f equals the single integral of (t - u) * f(u), so one pass gives
        // both results. For a constant 1 they are t and t * t / 2.
        second += weight * (t - u) * f;
    }
    first *= h / 3.0;
    second *= h / 3.0;
}

// Compares UpdateProcedural with the numeric integrals for each kind of curve, first with the
// emitter's own axes and then with world axes under a turned emitter.
TEST_F(ForceModuleTest, TheClosedFormAddsBothIntegralsThroughTheSpaceConversion)
{
    const float lifetime = 2.0f;
    struct Case
    {
        const char* name;
        std::function<void(MinMaxCurve&, float)> set;
    } cases[] = {
        {"constant", [](MinMaxCurve& c, float s) { c.Reset(kMinMaxCurveScalar, s); }},
        {"two constants",
         [](MinMaxCurve& c, float s) {
             c.Reset(kMinMaxCurveTwoScalars, s);
             // For the scalar 1.5 the range is -3 to 1.5, not centred on 0, so swapped ends would
             // change the result.
             c.SetMinScalar(-2.0f * s);
         }},
        {"an optimized curve", [](MinMaxCurve& c, float s) { c.Reset(kMinMaxCurveCurve, s); }},
        {"two optimized curves",
         [](MinMaxCurve& c, float s) {
             c.Reset(kMinMaxCurveTwoCurves, s);
             SetLineKeys(c.GetMinCurve().curve, 1.0f, -1.0f);
             c.Rebuild();
         }},
        {"piecewise: four keys",
         [](MinMaxCurve& c, float s) {
             c.Reset(kMinMaxCurveCurve, s);
             SetWavyKeys(c.GetMaxCurve().curve, 0.2f);
             c.Rebuild();
         }},
        {"piecewise: two curves of four keys",
         [](MinMaxCurve& c, float s) {
             c.Reset(kMinMaxCurveTwoCurves, s);
             SetWavyKeys(c.GetMaxCurve().curve, 0.0f);
             SetWavyKeys(c.GetMinCurve().curve, -0.5f);
             c.Rebuild();
         }},
        {"numeric: twelve keys",
         [](MinMaxCurve& c, float s) {
             c.Reset(kMinMaxCurveCurve, s);
             SetManyKeys(c.GetMaxCurve().curve);
             c.Rebuild();
         }},
    };
    const float scalars[3] = {1.5f, -2.0f, 0.5f};
    for (const Case& c : cases)
    {
        for (const bool turnedWorldAxes : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (turnedWorldAxes ? ", world axes of a turned emitter" : ""));
            Force().Reset();
            Force().m_RandomizePerFrame = true; // the closed form draws per particle whatever it says
            Force().m_InWorldSpace = turnedWorldAxes;
            PlaceParticleEmitter(state, turnedWorldAxes ? QuarterTurnAboutZ() : Quaternionf::identity);
            MinMaxCurve* axes[3] = {&Force().m_X, &Force().m_Y, &Force().m_Z};
            for (int a = 0; a < 3; ++a)
                c.set(*axes[a], scalars[a]);
            particles.Resize(0);
            AddParticles(5, 0.0f);
            for (size_t i = 0; i < 5; ++i)
            {
                // Gives ages of 3, 23, 43, 63 and 83 percent, so the integrals stop at different
                // places inside the segments.
                particles.agePercent[i] = 20.0f * float(i) + 3.0f;
                particles.invStartLifetime[i] = 1.0f / lifetime;
                // The displacement is added to the position, so x starts at 0 to leave the
                // displacement alone in the check.
                particles.position[0][i] = 0.0f;
            }
            Force().UpdateProcedural(settings, state, particles);
            for (size_t i = 0; i < 5; ++i)
            {
                const double t = particles.agePercent[i] * 0.01;
                const Vector3f r = RandomVectorFromSeed(particles.randomSeed[i], kForceSeed);
                Vector3f dv, dp;
                for (int a = 0; a < 3; ++a)
                {
                    double first, second;
                    // The curve runs over normalized age, so the velocity needs one factor of
                    // lifetime and the position two. At 43 percent a constant 1.5 gives 0.645 * 2
                    // = 1.29 for the velocity and about 0.1387 * 4 = 0.555 for the position.
                    Integrate(*axes[a], (&r.x)[a], t, first, second);
                    (&dv.x)[a] = float(first * lifetime);
                    (&dp.x)[a] = float(second * lifetime * lifetime);
                }
                if (turnedWorldAxes)
                {
                    // Local simulation, world axes: world x is the emitter's -y, world y its x.
                    dv = Vector3f(dv.y, -dv.x, dv.z);
                    dp = Vector3f(dp.y, -dp.x, dp.z);
                }
                for (int a = 0; a < 3; ++a)
                {
                    EXPECT_NEAR(particles.velocity[a][i], (&dv.x)[a], 2e-4f) << "particle " << i << " axis " << a;
                    EXPECT_NEAR(particles.position[a][i], (&dp.x)[a], 2e-4f) << "particle " << i << " axis " << a;
                }
            }
        }
    }
}

TEST_F(ForceModuleTest, TheConstantClosedFormIsCLTAndHalfCLTSquared)
{
    Force().m_X.Reset(kMinMaxCurveScalar, 3.0f);
    AddParticles(1, 40.0f);
    particles.position[0][0] = 0.0f;
    particles.invStartLifetime[0] = 0.5f; // L = 2, so L t = 0.8
    // Age 0.4 of a lifetime of 2 is 0.8, so a force of 3 gives a velocity of 2.4 and a
    // displacement of 3 * 0.64 / 2 = 0.96.
    Force().UpdateProcedural(settings, state, particles);
    EXPECT_FLOAT_EQ(particles.velocity[0][0], 3.0f * 0.8f);
    EXPECT_FLOAT_EQ(particles.position[0][0], 3.0f * 0.8f * 0.8f / 2.0f);
}

// Over a lifetime of 3 a constant force c moves a particle by c * 9 / 2, so a force of 2 reaches
// 9. The box covers the whole way there, so it contains 0 in every row.
TEST_F(ForceModuleTest, TheDisplacementBoxSpansTheDoubleIntegralOverTheLongestLifetime)
{
    struct Case
    {
        const char* name;
        float minScalar, scalar;
        bool twoConstants;
        bool worldAxes;
        Vector3f min, max;
    } cases[] = {
        {"force 2 along x", 2.0f, 2.0f, false, false, {0, 0, 0}, {9, 0, 0}},
        {"force -2 along x", -2.0f, -2.0f, false, false, {-9, 0, 0}, {0, 0, 0}},
        // The range of (1, 2) is (0.5, 1) times 9; a newborn particle sits at 0.
        {"two constants above 0 still start at 0", 1.0f, 2.0f, true, false, {0, 0, 0}, {9, 0, 0}},
        // World x is the turned emitter's -y; its place plays no part.
        {"world axes turn with the emitter", 2.0f, 2.0f, false, true, {0, -9, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Force().Reset();
        Force().m_X.Reset(c.twoConstants ? kMinMaxCurveTwoScalars : kMinMaxCurveScalar, c.scalar);
        // Reset sets the upper constant, so the lower one follows it; the single-constant rows
        // give the same value for both.
        Force().m_X.SetMinScalar(c.minScalar);
        Force().m_InWorldSpace = c.worldAxes;
        // The emitter is turned in every row, yet only the row with world axes expects a turned
        // box. Its position is far from the origin, so a translation slipping into the conversion
        // would move the box.
        PlaceParticleEmitter(state, QuarterTurnAboutZ(), Vector3f(5.0f, -7.0f, 1.0f));
        MinMaxAABB box;
        Force().CalculateProceduralBounds(box, state.worldToLocal, 3.0f);
        EXPECT_TRUE(CompareApproximately(box.m_Min, c.min, 1e-5f)) << box.m_Min.x << ", " << box.m_Min.y << ", " << box.m_Min.z;
        EXPECT_TRUE(CompareApproximately(box.m_Max, c.max, 1e-5f)) << box.m_Max.x << ", " << box.m_Max.y << ", " << box.m_Max.z;
    }
}
} // namespace ForceModuleTests
