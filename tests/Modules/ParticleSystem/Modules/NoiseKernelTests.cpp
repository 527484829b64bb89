// The noise module's kernels: the curl-noise sampling against a scalar
// reference, the system offsets, the remap, the splitting into jobs, the
// channels each kernel writes, the twelve kernels against the reference
// kernel, and the chunks on real workers inside a system's update.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Modules/ParticleSystem/Modules/NoiseReferenceKernels.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace NoiseKernelTests
{
using math4::float4;
using math4::Splat;

// Pulls one lane out of a four-float vector by storing all of it to a 16-byte aligned array. The
// lane index must be 0 to 3, as nothing checks it.
float Lane(float4 v, int lane)
{
    alignas(16) float out[4];
    math4::Store(out, v);
    return out[lane];
}

// The tolerance is absolute near zero and relative for large values: an expected 0 allows 1e-5, an
// expected 99 allows 1e-3. A NaN on either side makes the comparison false, so it fails the test
// instead of slipping through.
bool Near(float actual, float expected)
{
    return std::fabs(actual - expected) <= 1e-5f * (1.0f + std::fabs(expected));
}

// The vector of SampleNoiseVector for one point in all four lanes.
template <int D, bool MO, bool SA>
void Sample(const NoiseModule& n, float x, float y, float z, float out[3])
{
    const float4 position[3] = {Splat(x), Splat(y), Splat(z)};
    const float f = NoiseReference::Frequency(n);
    // Each remap curve gets a cache of its own, and the array is declared before the lanes that
    // hold pointers into it, so it outlives them.
    MinMaxCurveCache caches[3];
    const OwnCurveLanes remaps[3] = {OwnCurveLanes(n.m_Remap, &caches[0]), OwnCurveLanes(n.m_RemapY, &caches[1]), OwnCurveLanes(n.m_RemapZ, &caches[2])};
    float4 v[3];
    // The template arguments choose the dimension, the octave sum and the separate axes here;
    // m_Quality and m_SeparateAxes are not consulted by this helper. Callers that set those fields
    // must pick matching arguments, which is what SampleAny does.
    SampleNoiseVector<D, MO, SA>(n, position, Splat(f), Splat(1.0f) / Splat(f), remaps, v);
    for (int k = 0; k < 3; ++k)
        out[k] = Lane(v[k], 2);
}

// Turns the module's runtime settings into the template arguments of Sample. The case number is
// quality * 4, plus 2 for more than one octave, plus 1 for separate axes: quality 1 with 3 octaves
// and separate axes gives 4 + 2 + 1 = 7, which is Sample<2, true, true>.
void SampleAny(const NoiseModule& n, float x, float y, float z, float out[3])
{
    const bool mo = n.m_Octaves >= 2;
    switch (n.m_Quality * 4 + (mo ? 2 : 0) + (n.m_SeparateAxes ? 1 : 0))
    {
    case 0: Sample<1, false, false>(n, x, y, z, out); break;
    case 1: Sample<1, false, true>(n, x, y, z, out); break;
    case 2: Sample<1, true, false>(n, x, y, z, out); break;
    case 3: Sample<1, true, true>(n, x, y, z, out); break;
    case 4: Sample<2, false, false>(n, x, y, z, out); break;
    case 5: Sample<2, false, true>(n, x, y, z, out); break;
    case 6: Sample<2, true, false>(n, x, y, z, out); break;
    case 7: Sample<2, true, true>(n, x, y, z, out); break;
    case 8: Sample<3, false, false>(n, x, y, z, out); break;
    case 9: Sample<3, false, true>(n, x, y, z, out); break;
    case 10: Sample<3, true, false>(n, x, y, z, out); break;
    // Stands for case 11, but also catches any quality outside 0 to 2, so such a module would be
    // sampled in three dimensions without complaint.
    default: Sample<3, true, true>(n, x, y, z, out); break;
    }
}

// Checks each sampled vector twice: against NoiseReference::Vector for every case, and against a
// curl assembled here from NoiseReference::Primitive where the octave sum is simple enough to
// write out. The second check keeps a mistake in the reference's own octave or curl code from
// going unnoticed.
TEST(NoiseSampling, TheVectorIsTheCurlOfTheOctaveSumsWithTheScrollOnTheLastCoordinateRead)
{
    struct Case
    {
        const char* name;
        int32_t quality, octaves;
        float multiplier, scale, scroll, frequency;
    } cases[] = {
        {"1D one octave", 0, 1, 0.5f, 2.0f, 0.0f, 0.5f},    {"2D one octave", 1, 1, 0.5f, 2.0f, 0.3f, 1.5f},
        {"3D one octave", 2, 1, 0.5f, 2.0f, 2.5f, 0.25f},   {"1D two octaves", 0, 2, 0.5f, 2.0f, 1.0f, 0.7f},
        {"2D two octaves", 1, 2, 0.5f, 2.0f, 0.0f, 2.0f},   {"3D two octaves", 2, 2, 0.5f, 2.0f, 0.75f, 0.5f},
        {"3D four octaves", 2, 4, 0.8f, 3.5f, 4.0f, 0.125f}, {"2D multiplier 0", 1, 3, 0.0f, 2.0f, 0.1f, 1.0f},
    };
    // The fixed seed makes each run draw the same points, so a failure can be repeated.
    std::mt19937 random(171u);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NoiseModule n(kMemTempAlloc);
        n.m_Quality = c.quality;
        n.m_Octaves = c.octaves;
        n.m_OctaveMultiplier = c.multiplier;
        n.m_OctaveScale = c.scale;
        n.m_ScrollOffset = c.scroll;
        n.m_Frequency = c.frequency;
        // Quality counts from 0 and the dimension from 1, so quality 2 is the 3D noise.
        const int D = c.quality + 1;
        for (int round = 0; round < 6; ++round)
        {
            const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
            float got[3], want[3];
            SampleAny(n, x, y, z, got);
            NoiseReference::Vector(n, D, x, y, z, want);
            for (int k = 0; k < 3; ++k)
                EXPECT_PRED2(Near, got[k], want[k]) << "component " << k;

            // The octave sum written out: octaves 2, m 0.5, s 2 is (p(f) + 0.5 p(2f)) / 1.5;
            // multiplier 0 is the first octave alone.
            const float f = c.frequency;
            // The three potentials read the same point with its coordinates in different orders,
            // and the 100 added to x keeps B and C from sampling the same place as A. The
            // primitive reads the first D entries, so in 1D A sees only z, B only x + 100 and C
            // only y.
            float A[3] = {z, y, x}, B[3] = {x + 100.0f, z, y}, C[3] = {y, x + 100.0f, z};
            // The scroll goes to the last entry the primitive reads: index 0 in 1D, index 2 in 3D.
            // On a fixed index it would have no effect in the lower dimensions.
            A[D - 1] += c.scroll, B[D - 1] += c.scroll, C[D - 1] += c.scroll;
            float a1, a2, b1, b2, g1, g2;
            auto sum = [&](const float* s, float& d1, float& d2) {
                // Leaves the two partial derivatives of the first octave in d1 and d2. The second
                // octave is added in place below, and the division by 1.5 is the sum of the
                // weights 1 and 0.5.
                NoiseReference::Primitive(D, s, f, d1, d2);
                if (c.octaves == 2 && c.multiplier == 0.5f && c.scale == 2.0f)
                {
                    float e1, e2;
                    NoiseReference::Primitive(D, s, 2.0f * f, e1, e2);
                    d1 = (d1 + 0.5f * e1) / 1.5f;
                    d2 = (d2 + 0.5f * e2) / 1.5f;
                }
            };
            // Only cases the lambda can express get here. Four octaves with multiplier 0.8 rely on
            // the reference comparison above alone, while multiplier 0 passes with three octaves
            // because the later ones weigh nothing.
            if (c.octaves == 1 || c.multiplier == 0.0f || (c.octaves == 2 && c.multiplier == 0.5f && c.scale == 2.0f))
            {
                sum(A, a1, a2);
                sum(B, b1, b2);
                sum(C, g1, g2);
                // The curl takes differences across the potentials: x is the first derivative of C
                // minus the second of B, and y and z follow in turn. Swapping two terms would flip
                // the sign of a component.
                EXPECT_PRED2(Near, got[0], g1 - b2);
                EXPECT_PRED2(Near, got[1], a1 - g2);
                EXPECT_PRED2(Near, got[2], b1 - a2);
            }
        }
    }
}

// In 1D the x component comes from potential C, whose only coordinate is y. The comparison is
// exact when x and z change, because they must not enter the calculation at all, and approximate
// only where the scroll is swapped for an equal shift of y.
TEST(NoiseSampling, InOneDimensionXMovesWithYAndTheScrollOnly)
{
    NoiseModule n(kMemTempAlloc);
    n.m_Quality = 0;
    n.m_Frequency = 0.9f;
    float base[3], moved[3];
    Sample<1, false, false>(n, 1.3f, 2.2f, -0.7f, base);
    Sample<1, false, false>(n, 9.1f, 2.2f, 5.4f, moved);
    EXPECT_EQ(moved[0], base[0]) << "x and z do not move the x component";
    Sample<1, false, false>(n, 1.3f, 2.6f, -0.7f, moved);
    EXPECT_NE(moved[0], base[0]) << "y does";
    n.m_ScrollOffset = 0.4f;
    Sample<1, false, false>(n, 1.3f, 2.2f, -0.7f, moved);
    EXPECT_NE(moved[0], base[0]) << "so does the scroll";
    float shifted[3];
    n.m_ScrollOffset = 0.0f;
    // A y of 2.2 + 0.4 without scroll must land on the same noise coordinate as y 2.2 with scroll
    // 0.4.
    Sample<1, false, false>(n, 1.3f, 2.2f + 0.4f, -0.7f, shifted);
    EXPECT_PRED2(Near, moved[0], shifted[0]) << "the scroll is added to y, the coordinate it reads";
}

// Compares a module with remap enabled and its default curve against one without remap. The vector
// is scaled by twice the frequency on its way into and out of the curve, so at frequency 2 the
// range is -4 to 4: values inside it come back unchanged and values outside stop at the limit.
TEST(NoiseSampling, RemapLeavesTheVectorWithinTwiceTheFrequencyAndServesTheAxesAsTold)
{
    NoiseModule n(kMemTempAlloc);
    n.m_Quality = 2;
    n.m_Frequency = 2.0f;
    n.m_RemapEnabled = true;
    std::mt19937 random(1711u);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    NoiseModule plain(kMemTempAlloc);
    plain.m_Quality = 2;
    plain.m_Frequency = 2.0f;
    int clamped = 0;
    for (int round = 0; round < 40; ++round)
    {
        const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
        float got[3], raw[3];
        Sample<3, false, false>(n, x, y, z, got);
        Sample<3, false, false>(plain, x, y, z, raw);
        for (int k = 0; k < 3; ++k)
        {
            const float limit = 2.0f * 2.0f;
            if (std::fabs(raw[k]) <= limit)
                EXPECT_NEAR(got[k], raw[k], 1e-4f * (1.0f + std::fabs(raw[k])));
            else
            {
                EXPECT_FLOAT_EQ(got[k], raw[k] > 0 ? limit : -limit);
                ++clamped;
            }
        }
    }
    (void)clamped;

    // Two constants give the scalar, two curves the max curve; without
    // separate axes "remap" serves all three.
    n.m_Remap.Reset(kMinMaxCurveTwoScalars, 0.25f);
    // The minimum differs strongly from the scalar so that a remap picking a random value between
    // the two constants would show up at once. The expected result is 0.25 * 4 = 1 on each axis.
    n.m_Remap.SetMinScalar(-3.0f);
    n.m_RemapY.Reset(kMinMaxCurveScalar, 7.0f);
    float got[3];
    Sample<3, false, false>(n, 0.3f, 0.2f, 0.1f, got);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(got[k], 0.25f * 4.0f) << k;
    // Same module, only the template argument differs: y now reads the constant 7 of m_RemapY and
    // becomes 7 * 4 = 28.
    Sample<3, false, true>(n, 0.3f, 0.2f, 0.1f, got);
    EXPECT_FLOAT_EQ(got[1], 7.0f * 4.0f) << "with separate axes y takes remapY";

    n.m_Remap.Reset(kMinMaxCurveTwoCurves, 1.0f);
    // Both curves are flat, so the result does not depend on the noise value or the number of
    // octaves: the max curve gives 0.5 * 4 = 2, while the min curve would give -20.
    Keyframe low[2] = {Keyframe(0.0f, -5.0f), Keyframe(1.0f, -5.0f)}, high[2] = {Keyframe(0.0f, 0.5f), Keyframe(1.0f, 0.5f)};
    n.m_Remap.GetMinCurve().curve.Assign(low, low + 2);
    n.m_Remap.GetMaxCurve().curve.Assign(high, high + 2);
    n.m_Remap.Rebuild();
    Sample<3, true, false>(n, 0.3f, 0.2f, 0.1f, got);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], 0.5f * 4.0f, 1e-5f) << k;
}

// Particles at scattered positions, ages and seeds, with the optional channels.
void FillParticles(ParticleSystemParticles& p, size_t count, uint32_t seed, bool rotation3D)
{
    // The size and the optional channels must be set up before the loop writes to them. Two sets
    // filled with the same count, seed and rotation flag are identical, which is what the
    // comparisons between kernels rest on.
    p.Resize(count);
    if (rotation3D)
        p.SetUses3DRotation();
    p.SetUsesAccumulatedNoise();
    p.SetUsesCurrentNoise();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f), age(0.0f, 100.0f);
    // Runs to the capacity and not to the count, because the kernels work on groups of four and
    // may read lanes past the last particle; those must hold defined values.
    for (size_t i = 0; i < p.GetCapacity(); ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            p.position[k][i] = coordinate(random);
            p.animatedVelocity[k][i] = coordinate(random) * 0.1f;
            // The x and y rotations are drawn only with 3D rotation, so the flag shifts every
            // later draw. The same seed with the other flag therefore gives different particles,
            // not the same ones with extra channels.
            if (rotation3D || k == 2)
                p.rotation[k][i] = coordinate(random) * 0.01f;
            p.accumulatedNoise[k][i] = coordinate(random) * 0.1f;
            // Starting from zero lets a test recognize a particle the kernel never wrote.
            p.currentNoise[k][i] = 0.0f;
        }
        p.agePercent[i] = age(random);
        p.randomSeed[i] = uint32_t(random());
    }
}

// Compares the four channels the noise kernels may change. The ASSERT macros return from this
// helper at the first mismatch, which avoids a flood of messages but does not stop the calling
// test.
void ExpectSameChannels(const ParticleSystemParticles& got, const ParticleSystemParticles& want, size_t count, const std::string& what)
{
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_PRED2(Near, got.animatedVelocity[k][i], want.animatedVelocity[k][i]) << what << " particle " << i << " axis " << k;
            // Without 3D rotation only the z channel is in use, so x and y must not be indexed.
            if (k == 2 || got.uses3DRotation)
            {
                ASSERT_PRED2(Near, got.rotation[k][i], want.rotation[k][i]) << what << " rotation " << i << " axis " << k;
            }
            ASSERT_PRED2(Near, got.accumulatedNoise[k][i], want.accumulatedNoise[k][i]) << what << " integral " << i;
            ASSERT_PRED2(Near, got.currentNoise[k][i], want.currentNoise[k][i]) << what << " value " << i;
        }
}

// Builds a curve of any state. The slope only matters for the curve states, where the max curve
// runs from 1 to 1 + slope: -0.5 makes it fall from 1 to 0.5.
void SetCurve(MinMaxCurve& c, MinMaxCurveState state, float scalar, float minScalar, float slope)
{
    c.Reset(state, scalar);
    c.SetMinScalar(minScalar);
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
    {
        Keyframe hi[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f + slope)};
        Keyframe lo[3] = {Keyframe(0.0f, -0.5f), Keyframe(0.4f, 0.2f), Keyframe(1.0f, 0.3f)};
        c.GetMaxCurve().curve.Assign(hi, hi + 2);
        if (state == kMinMaxCurveTwoCurves)
            c.GetMinCurve().curve.Assign(lo, lo + 3);
        // The keys were changed behind the curve's back, so it has to be rebuilt before anything
        // evaluates it.
        c.Rebuild();
    }
}

// Three qualities, one or three octaves, and joint or separate axes make the twelve combinations.
// The instance number spreads the other settings over them: instance 5 is quality 1, one octave
// and separate axes, with no damping, frequency 1.3, scroll 3, remap on and 3D rotation.
TEST(NoiseKernels, AllTwelveMatchTheReferenceKernel)
{
    // Four different steps reveal a kernel that applies one lane's step to another lane.
    const float dt[4] = {0.02f, 0.03f, 0.011f, 0.05f};
    int instance = 0;
    for (int32_t quality = 0; quality < 3; ++quality)
        for (int32_t octaves : {1, 3})
            for (bool separate : {false, true})
            {
                const std::string what = "quality " + std::to_string(quality) + " octaves " + std::to_string(octaves) +
                                         (separate ? " separate" : " joint");
                NoiseModule n(kMemTempAlloc);
                n.m_Quality = quality;
                n.m_Octaves = octaves;
                n.m_SeparateAxes = separate;
                n.m_Damping = instance % 2 == 0;
                n.m_Frequency = 0.3f + 0.2f * float(instance);
                n.m_ScrollOffset = 0.6f * float(instance);
                n.m_RemapEnabled = instance % 3 != 0;
                SetCurve(n.m_Strength, kMinMaxCurveTwoScalars, 2.0f, 0.5f, 0.0f);
                SetCurve(n.m_StrengthY, kMinMaxCurveCurve, 1.5f, 0.0f, -0.5f);
                SetCurve(n.m_StrengthZ, kMinMaxCurveTwoCurves, 0.7f, 0.0f, 1.0f);
                SetCurve(n.m_PositionAmount, instance % 2 ? kMinMaxCurveTwoCurves : kMinMaxCurveScalar, 1.25f, 0.0f, 0.5f);
                SetCurve(n.m_RotationAmount, kMinMaxCurveTwoScalars, 30.0f, -10.0f, 0.0f);
                ParticleSystemReadOnlyState settings(kMemTempAlloc);
                settings.randomSeed = 0x5151u + uint32_t(instance);
                ParticleSystemParticles got(kMemTempAlloc), want(kMemTempAlloc);
                FillParticles(got, 37, 900u + uint32_t(instance), instance % 2 == 1);
                FillParticles(want, 37, 900u + uint32_t(instance), instance % 2 == 1);
                // The range 4 to 37 starts on a whole group but ends one particle into the last
                // one. The comparison afterwards starts at particle 0, so it also shows that the
                // four particles before the range were left alone.
                NoiseReference::Kernel(n, want, settings.randomSeed, 4, 37, dt);
                (octaves >= 2 ? (quality == 0 ? UpdateNoiseAxes<1, true> : quality == 1 ? UpdateNoiseAxes<2, true> : UpdateNoiseAxes<3, true>)
                              : (quality == 0 ? UpdateNoiseAxes<1, false> : quality == 1 ? UpdateNoiseAxes<2, false> : UpdateNoiseAxes<3, false>))(
                    n, got, settings, 4, 37, dt);
                ExpectSameChannels(got, want, 37, what);
                ++instance;
            }
}

// What a kernel changes for one setting, against the module's defaults.
struct KernelRun
{
    KernelRun(const std::function<void(NoiseModule&, ParticleSystemParticles&)>& change, const float dt[4], bool rotation3D = false)
        : noise(kMemTempAlloc), settings(kMemTempAlloc), particles(kMemTempAlloc)
    {
        settings.randomSeed = 99u;
        noise.m_Quality = 2;
        FillParticles(particles, 8, 4u, rotation3D);
        // Copied before the change and the kernel run, since the kernel adds to the rotation in
        // place. Only z is kept.
        before = std::vector<float>(particles.rotation[2].begin(), particles.rotation[2].begin() + 8);
        // The change is applied last, so it can override the defaults set above. It must leave the
        // quality and octaves fitting the fixed <3, false> kernel below.
        change(noise, particles);
        NoiseModule& n = noise;
        UpdateNoiseAxes<3, false>(n, particles, settings, 0, 8, dt);
    }
    NoiseModule noise;
    ParticleSystemReadOnlyState settings;
    ParticleSystemParticles particles;
    std::vector<float> before;
};

TEST(NoiseKernels, TheChannelsFollowTheirSettings)
{
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    ParticleSystemParticles fresh(kMemTempAlloc);
    // Same count, seed and flag as the KernelRun objects without 3D rotation, so this is their
    // state before the kernel.
    FillParticles(fresh, 8, 4u, false);

    // Without separate axes the Y and Z curves are not read.
    KernelRun joint([](NoiseModule&, ParticleSystemParticles&) {}, dt);
    KernelRun ignored(
        [](NoiseModule& n, ParticleSystemParticles&) {
            n.m_StrengthY.Reset(kMinMaxCurveScalar, 9.0f);
            n.m_StrengthZ.Reset(kMinMaxCurveScalar, -4.0f);
            n.m_RemapY.Reset(kMinMaxCurveScalar, 3.0f);
            n.m_RemapZ.Reset(kMinMaxCurveScalar, 3.0f);
        },
        dt);
    ExpectSameChannels(ignored.particles, joint.particles, 8, "strengthY, strengthZ, remapY, remapZ without separate axes");

    // With separate axes the strengths take values 0, 1, 2 of one stream.
    KernelRun separate(
        [](NoiseModule& n, ParticleSystemParticles&) {
            n.m_SeparateAxes = true;
            for (MinMaxCurve* s : {&n.m_Strength, &n.m_StrengthY, &n.m_StrengthZ})
            {
                s->Reset(kMinMaxCurveTwoScalars, 1.0f);
                s->SetMinScalar(0.0f);
            }
        },
        dt);
    for (size_t i = 0; i < 8; ++i)
    {
        // A new stream starts from each particle's own seed and is drawn once per axis in the
        // order x, y, z. With constants 0 and 1 the strength equals the draw itself, so the
        // separate noise is the joint noise times r.
        VelocityReference::Stream stream(separate.particles.randomSeed[i], 0x3edcba94u);
        for (int k = 0; k < 3; ++k)
        {
            const float r = stream.Next();
            EXPECT_PRED2(Near, separate.particles.currentNoise[k][i], joint.particles.currentNoise[k][i] * r) << i << " axis " << k;
        }
    }

    // positionAmount 0: no push, the integral and the value are still written.
    KernelRun still([](NoiseModule& n, ParticleSystemParticles&) { n.m_PositionAmount.Reset(kMinMaxCurveScalar, 0.0f); }, dt);
    for (size_t i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(still.particles.animatedVelocity[k][i], fresh.animatedVelocity[k][i]);
            EXPECT_EQ(still.particles.currentNoise[k][i], joint.particles.currentNoise[k][i]);
            EXPECT_EQ(still.particles.accumulatedNoise[k][i], joint.particles.accumulatedNoise[k][i]);
            // Without this the equalities above would also hold if both runs had written nothing.
            EXPECT_NE(still.particles.currentNoise[k][i], 0.0f);
        }

    // rotationAmount: scalar 0 turns nothing, even as two constants with minScalar 2.
    KernelRun noTurn(
        [](NoiseModule& n, ParticleSystemParticles&) {
            n.m_RotationAmount.Reset(kMinMaxCurveTwoScalars, 0.0f);
            n.m_RotationAmount.SetMinScalar(2.0f);
        },
        dt, true);
    // This run has 3D rotation and so other particles than fresh; it can only be compared with its
    // own saved values.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(noTurn.particles.rotation[2][i], noTurn.before[i]);
    // Without 3D rotation only z turns, by the z component of the vector.
    KernelRun turn([](NoiseModule& n, ParticleSystemParticles&) { n.m_RotationAmount.Reset(kMinMaxCurveScalar, 10.0f); }, dt);
    EXPECT_TRUE(turn.particles.rotation[0].empty() || !turn.particles.uses3DRotation);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_PRED2(Near, turn.particles.rotation[2][i] - turn.before[i], 10.0f * 0.1f * 0.0087266462f * turn.particles.currentNoise[2][i]);

    // Damping with the defaults (frequency 0.5, strength 1) doubles the raw vector.
    NoiseModule defaults(kMemTempAlloc);
    for (size_t i = 0; i < 8; ++i)
    {
        float offsets[3], raw[3];
        NoiseReference::Offsets(99u, offsets);
        // The kernel does not move positions, so those of fresh, shifted by the offsets of
        // KernelRun's seed 99, are the points it sampled.
        NoiseReference::Vector(defaults, 3, fresh.position[0][i] + offsets[0], fresh.position[1][i] + offsets[1],
                               fresh.position[2][i] + offsets[2], raw);
        for (int k = 0; k < 3; ++k)
            EXPECT_PRED2(Near, joint.particles.currentNoise[k][i], 2.0f * raw[k]);
    }
}

// Runs the same particles with an even step and with four different ones. The ratios by lane are
// 1, 2, 0.5 and 4. Rotation and integral are compared as changes from the starting values, since
// only the added part scales, while the velocity must match exactly.
TEST(NoiseKernels, PerLaneStepsScaleRotationAndIntegralButNotThePush)
{
    const float even[4] = {0.1f, 0.1f, 0.1f, 0.1f}, lanes[4] = {0.1f, 0.2f, 0.05f, 0.4f};
    auto turning = [](NoiseModule& n, ParticleSystemParticles&) { n.m_RotationAmount.Reset(kMinMaxCurveScalar, 5.0f); };
    KernelRun a(turning, even), b(turning, lanes);
    ParticleSystemParticles fresh(kMemTempAlloc);
    FillParticles(fresh, 8, 4u, false);
    for (size_t i = 0; i < 8; ++i)
    {
        const float ratio = lanes[i % 4] / 0.1f;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(b.particles.animatedVelocity[k][i], a.particles.animatedVelocity[k][i]);
            EXPECT_PRED2(Near, b.particles.accumulatedNoise[k][i] - fresh.accumulatedNoise[k][i],
                         ratio * (a.particles.accumulatedNoise[k][i] - fresh.accumulatedNoise[k][i]));
        }
        EXPECT_PRED2(Near, b.particles.rotation[2][i] - b.before[i], ratio * (a.particles.rotation[2][i] - a.before[i]));
    }
}

// The particles are identical in all three runs and only the system seed differs, so any change in
// the noise must come from the offsets.
TEST(NoiseKernels, TheOffsetsComeFromTheSystemSeedAlone)
{
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    NoiseModule n(kMemTempAlloc);
    ParticleSystemReadOnlyState settings(kMemTempAlloc);
    ParticleSystemParticles first(kMemTempAlloc), second(kMemTempAlloc), other(kMemTempAlloc);
    FillParticles(first, 12, 7u, false);
    FillParticles(second, 12, 7u, false);
    FillParticles(other, 12, 7u, false);
    settings.randomSeed = 1234u;
    UpdateNoiseAxes<3, false>(n, first, settings, 0, 12, dt);
    UpdateNoiseAxes<3, false>(n, second, settings, 0, 12, dt);
    settings.randomSeed = 98765u;
    UpdateNoiseAxes<3, false>(n, other, settings, 0, 12, dt);
    float offsets[3];
    NoiseReference::Offsets(98765u, offsets);
    bool moved = false;
    for (size_t i = 0; i < 12; ++i)
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(first.currentNoise[k][i], second.currentNoise[k][i]);
            moved |= first.currentNoise[k][i] != other.currentNoise[k][i];
        }
    EXPECT_TRUE(moved);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(offsets[k] >= 0.0f && offsets[k] <= 100.0f) << k;
    // The other seed's field is the unshifted field moved by its offsets.
    for (size_t i = 0; i < 12; ++i)
    {
        float v[3];
        NoiseReference::Vector(n, 3, other.position[0][i] + offsets[0], other.position[1][i] + offsets[1], other.position[2][i] + offsets[2],
                               v);
        for (int k = 0; k < 3; ++k)
            EXPECT_PRED2(Near, other.currentNoise[k][i], 2.0f * v[k]);
    }
}

// The splitter's groups as a fake runner sees them.
std::vector<std::pair<uint64_t, uint64_t>> gChunks;
// Written only when the runner is called, so after an inline run it still holds the answer of an
// earlier case.
bool gArraysOnCallStack = false;
// Stands in for the job system: it notes each chunk's range and runs the jobs one after another on
// the calling thread, so the globals need no lock. It reads jobs[0], so the list must not be
// empty.
void RecordChunks(const JobListEntry* jobs, uint32_t count)
{
    // The splitter's frame lies just above this one on the calling thread's stack.
    const char here = 0;
    const char* records = static_cast<const char*>(jobs[0].userData);
    // With a stack that grows downward, the caller's arrays lie above this frame's local. Both the
    // job list and the records must be within 64 KiB of it to count as on the stack.
    gArraysOnCallStack = records > &here && records - &here < 64 * 1024 && reinterpret_cast<const char*>(jobs) > &here &&
                         reinterpret_cast<const char*>(jobs) - &here < 64 * 1024;
    for (uint32_t k = 0; k < count; ++k)
    {
        const NoiseJobData* data = static_cast<const NoiseJobData*>(jobs[k].userData);
        gChunks.emplace_back(data->begin, data->end);
        // The work still has to be done, because the test checks afterwards that each particle was
        // written.
        jobs[k].function(jobs[k].userData);
    }
}

// The expected sizes fit a simple rule: take as few chunks of 500 as cover the range, divide
// evenly, round up to a multiple of four and let the last chunk take the rest. For 1001 that is 3
// chunks, 333.67 rounded up to 336, and 1001 - 672 = 329 left over.
TEST(NoiseKernels, LargeRangesSplitIntoChunksOfUpTo500FromWholeGroups)
{
    SetNoiseJobListRunner(RecordChunks);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    NoiseModule n(kMemTempAlloc);
    ParticleSystemReadOnlyState settings(kMemTempAlloc);
    struct Case
    {
        size_t begin, count;
        std::vector<size_t> sizes; // empty: inline
    } cases[] = {
        {0, 1, {}}, {8, 500, {}}, {0, 501, {252, 249}}, {4, 1000, {500, 500}}, {0, 1001, {336, 336, 329}},
        {0, 32 * 500, std::vector<size_t>(32, 500)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        ParticleSystemParticles p(kMemTempAlloc);
        FillParticles(p, c.begin + c.count, 3u, false);
        gChunks.clear();
        // Created after the particles, so that their own buffers, which use the same label, are
        // not counted.
        LabelAllocationWatch watch(kMemTempAlloc);
        UpdateNoiseAxes<2, false>(n, p, settings, c.begin, c.begin + c.count, dt);
        EXPECT_EQ(watch.Blocks(), 0) << "scratch arrays freed";
        if (!c.sizes.empty())
        {
            EXPECT_EQ(gArraysOnCallStack, c.sizes.size() <= 31) << "both arrays from TempAlloc past 31 chunks, else on the stack";
        }
        // Has to stop the test on a mismatch, as the loop below indexes both lists. For an inline
        // range both are empty.
        ASSERT_EQ(gChunks.size(), c.sizes.size());
        size_t b = c.begin;
        for (size_t k = 0; k < c.sizes.size(); ++k)
        {
            EXPECT_EQ(gChunks[k].first, b);
            EXPECT_EQ(gChunks[k].second - gChunks[k].first, c.sizes[k]);
            // The steps are given per lane, so a chunk starting in the middle of a group would
            // pair particles with the wrong dt.
            EXPECT_EQ((gChunks[k].first - c.begin) % 4, 0u);
            b = gChunks[k].second;
        }
        for (size_t i = c.begin; i < c.begin + c.count; ++i)
            ASSERT_NE(p.currentNoise[0][i], 0.0f) << "every particle written, " << i;
    }
    // The runner is shared by all noise updates; left in place, it would keep the tests below from
    // reaching the real workers.
    SetNoiseJobListRunner(nullptr);
}
} // namespace NoiseKernelTests

namespace NoiseKernelJobs
{
using namespace NoiseKernelTests;

// Holds borrowed pointers only. What they point to must stay alive until the job's fence has been
// synced.
struct NestedNoise
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    const ParticleSystemReadOnlyState* settings;
    const float* dt;
};

void RunNoiseInsideAJob(void* data)
{
    NestedNoise& job = *static_cast<NestedNoise*>(data);
    // Called on a worker, this splits the range again and waits for the chunks from inside a
    // running job. With a single worker that wait can only end if the waiting thread runs chunks
    // itself.
    UpdateNoiseAxes<3, true>(*job.module, *job.particles, *job.settings, 0, size_t(job.particles->count), job.dt);
}

TEST(NoiseKernelJobs, ChunksRunOnWorkersFromInsideAJobAndOneWorkerCannotDeadlock)
{
    for (int workers : {1, 2})
    {
        SCOPED_TRACE(workers);
        // A queue that already exists is used as it is and left standing; the worker count of this
        // pass then has no effect.
        const bool ownQueue = GetJobQueue() == nullptr;
        if (ownQueue)
            CreateJobQueue("Main", "Particle worker", workers);
        const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        NoiseModule n(kMemTempAlloc);
        n.m_Octaves = 2;
        n.m_SeparateAxes = true;
        // General-mode curves read by every chunk at once: each job keeps its own caches.
        for (MinMaxCurve* c : {&n.m_Strength, &n.m_StrengthY, &n.m_StrengthZ})
        {
            SetCurve(*c, kMinMaxCurveTwoCurves, 1.0f, 0.0f, 0.5f);
            // Four keys rule out the optimized form, which stops at three, so evaluation goes
            // through the general path with its caches. The assertion below confirms that the
            // setup really reaches it.
            Keyframe keys[4] = {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, -1.0f), Keyframe(1.0f, 2.0f)};
            c->GetMaxCurve().curve.Assign(keys, keys + 4);
            c->Rebuild();
        }
        ASSERT_EQ(SelectCurveEvaluator(n.m_Strength), kCurveGeneral);
        ParticleSystemReadOnlyState settings(kMemTempAlloc);
        settings.randomSeed = 17u;
        // The buffers may grow on the worker that runs the splitter: they take
        // the particles' own label, as a system's do, not the thread's scratch.
        ParticleSystemParticles got(kMemParticles), want(kMemParticles);
        // 2203 particles are well over 500, so the range is split, and the count is not a multiple
        // of four, so the last chunk ends in a partial group.
        FillParticles(got, 2203, 5u, true);
        FillParticles(want, 2203, 5u, true);
        NestedNoise job{&n, &got, &settings, dt};
        JobFence fence;
        ScheduleJob(fence, RunNoiseInsideAJob, &job, kJobScheduleReleaseNow);
        // Must come before got is read and before job, settings and dt go out of scope, since the
        // workers use them through pointers.
        SyncFence(fence);
        NoiseReference::Kernel(n, want, 17u, 0, 2203, dt);
        ExpectSameChannels(got, want, 2203, "nested");
        if (ownQueue)
            DestroyJobQueue();
    }
}
} // namespace NoiseKernelJobs
