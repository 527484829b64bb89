// The noise module's set-up: its settings with their limits and defaults,
// the scroll of the field and its resets, the choice of kernel, the
// gradient-noise primitives against a scalar noise of the same definition,
// and the size pass.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include "Modules/ParticleSystem/ParticleSystemEmission.h"
#include "Runtime/Math/PerlinPermutation.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Support/LogCapture.h"

namespace NoiseModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;
using math4::float4;

// Limits are checked by a round trip: a value outside the range is stored straight into the field,
// written, and read into a second module, so only what the transfer does to it shows. The defaults
// come first, since the tolerant read at the end relies on its values differing from them.
TEST(NoiseModule, TheDefaultsAndTheStoredLimits)
{
    NoiseModule noise(kMemTempAlloc);
    EXPECT_FALSE(noise.GetEnabled());
    EXPECT_EQ(noise.m_Frequency, 0.5f);
    EXPECT_TRUE(noise.m_Damping);
    EXPECT_FALSE(noise.m_SeparateAxes);
    EXPECT_EQ(noise.m_Octaves, 1);
    EXPECT_EQ(noise.m_OctaveMultiplier, 0.5f);
    EXPECT_EQ(noise.m_OctaveScale, 2.0f);
    EXPECT_EQ(noise.m_Quality, 2);
    EXPECT_FALSE(noise.m_RemapEnabled);
    EXPECT_EQ(noise.m_ScrollOffset, 0.0f);
    // A constant curve ignores both arguments, so an arbitrary time of 0.3 and random value of 0.5
    // are enough to tell 1 from 0.
    for (MinMaxCurve* one : {&noise.m_Strength, &noise.m_StrengthY, &noise.m_StrengthZ, &noise.m_PositionAmount})
        EXPECT_EQ(one->Evaluate(0.3f, 0.5f), 1.0f);
    for (MinMaxCurve* zero : {&noise.m_ScrollSpeed, &noise.m_RotationAmount, &noise.m_SizeAmount})
        EXPECT_EQ(zero->Evaluate(0.3f, 0.5f), 0.0f);
    for (MinMaxCurve* remap : {&noise.m_Remap, &noise.m_RemapY, &noise.m_RemapZ})
    {
        EXPECT_EQ(remap->GetState(), kMinMaxCurveCurve);
        EXPECT_TRUE(remap->IsOptimized());
        EXPECT_NEAR(remap->Evaluate(0.0f, 0.0f), -1.0f, 1e-6f);
        EXPECT_NEAR(remap->Evaluate(0.25f, 0.0f), -0.5f, 1e-6f);
        EXPECT_NEAR(remap->Evaluate(1.0f, 0.0f), 1.0f, 1e-6f);
    }

    // One stored value and the test of what comes back. The predicate compares exactly, because a
    // limited value is the limit itself, not something near it.
    struct Case
    {
        const char* name;
        std::function<void(NoiseModule&)> store;
        std::function<bool(const NoiseModule&)> read;
    } cases[] = {
        {"frequency 0", [](NoiseModule& n) { n.m_Frequency = 0.0f; }, [](const NoiseModule& n) { return n.m_Frequency == 0.0001f; }},
        {"octaves 0", [](NoiseModule& n) { n.m_Octaves = 0; }, [](const NoiseModule& n) { return n.m_Octaves == 1; }},
        {"octaves 7", [](NoiseModule& n) { n.m_Octaves = 7; }, [](const NoiseModule& n) { return n.m_Octaves == 4; }},
        {"octave multiplier -1", [](NoiseModule& n) { n.m_OctaveMultiplier = -1.0f; },
         [](const NoiseModule& n) { return n.m_OctaveMultiplier == 0.0f; }},
        {"octave scale 0.5", [](NoiseModule& n) { n.m_OctaveScale = 0.5f; }, [](const NoiseModule& n) { return n.m_OctaveScale == 1.0f; }},
        {"quality 5", [](NoiseModule& n) { n.m_Quality = 5; }, [](const NoiseModule& n) { return n.m_Quality == 2; }},
        {"strength 200000", [](NoiseModule& n) { n.m_Strength.Reset(kMinMaxCurveScalar, 200000.0f); },
         [](const NoiseModule& n) { return n.m_Strength.GetScalar() == 100000.0f; }},
    };
    for (const Case& c : cases)
    {
        // A new pair of modules for each case keeps one case's out-of-range value from reaching
        // the next.
        NoiseModule source(kMemTempAlloc);
        c.store(source);
        NoiseModule read(kMemTempAlloc);
        ReadBinary(read, WriteBinary(source, "NoiseModule"), "NoiseModule");
        EXPECT_TRUE(c.read(read)) << c.name;
    }

    // The tolerant reader takes the flags without the alignment after them.
    NoiseModule source(kMemTempAlloc);
    // Each value here differs from its default, so a field that the reader skipped or took from
    // the wrong place would show.
    source.m_SeparateAxes = true;
    source.m_Damping = false;
    source.m_RemapEnabled = true;
    source.m_Frequency = 3.0f;
    source.m_Octaves = 3;
    source.m_SizeAmount.Reset(kMinMaxCurveScalar, -2.0f);
    NoiseModule read(kMemTempAlloc);
    ReadTolerant(source, 1, read, "NoiseModule");
    EXPECT_TRUE(read.m_SeparateAxes);
    EXPECT_FALSE(read.m_Damping);
    EXPECT_TRUE(read.m_RemapEnabled);
    EXPECT_EQ(read.m_Frequency, 3.0f);
    EXPECT_EQ(read.m_Octaves, 3);
    EXPECT_EQ(read.m_SizeAmount.GetScalar(), -2.0f);
}

class NoiseModuleTest : public ParticleRecordsTest
{
protected:
    // The module inside the fixture's own set, so that calls through the step loop and direct
    // calls to Update act on the same scroll offset.
    NoiseModule& Noise() { return modules.noise; }
};

TEST_F(NoiseModuleTest, TheFieldScrollsByTheUpperScrollSpeedInFullStepsOnly)
{
    Noise().SetEnabled(true);
    // Reset sets the upper constant and SetMinScalar the lower one, so the curve spans 2 to 5.
    Noise().m_ScrollSpeed.Reset(kMinMaxCurveTwoScalars, 5.0f);
    Noise().m_ScrollSpeed.SetMinScalar(2.0f);
    AddParticles(3, 10.0f);
    // Four steps of 0.25 at speed 5 add 1.25 each and end at 5; the lower constant would give 2.
    // The last argument, the time, changes with each step but has no effect on constants.
    for (int s = 0; s < 4; ++s)
        Noise().Update(settings, particles, 0, 3, 0.25f, true, 0.5f * float(s));
    EXPECT_FLOAT_EQ(Noise().m_ScrollOffset, 5.0f) << "one second at the upper 5, never the lower 2";
    // The sixth argument is false for a step that is not a full one: the update still runs, yet
    // the offset keeps its 5.
    Noise().Update(settings, particles, 0, 3, 0.25f, false, 1.0f);
    EXPECT_FLOAT_EQ(Noise().m_ScrollOffset, 5.0f);

    // A curve at the cycle's normalized time: the ramp times 4 at 2.5 s of 5.
    settings.lengthInSec = 5.0f;
    Noise().m_ScrollSpeed.Reset(kMinMaxCurveCurve, 4.0f);
    // The offset accumulates over calls, so it goes back to 0 before the curve is measured alone.
    Noise().ResetScrollOffset();
    Noise().Update(settings, particles, 0, 3, 0.5f, true, 2.5f);
    // The speed read from the curve is 4 * 0.5 = 2, and the step of 0.5 turns it into an offset of
    // 1.
    EXPECT_NEAR(Noise().m_ScrollOffset, 0.5f * 2.0f, 1e-6f);

    // In the step loop: the first part step of new particles moves nothing.
    Noise().m_ScrollSpeed.Reset(kMinMaxCurveScalar, 2.0f);
    Noise().ResetScrollOffset();
    modules.shape.SetEnabled(false);
    ParticleStepContext context = Context();
    EmitParticles(context, 3, 3, 0.1f, 0.1f, 0.0f);
    // The three particles added at the start are still there, so three emitted ones make six. The
    // emission has already run its first modules by now, which is why the zero offset is checked
    // before the regular step.
    ASSERT_EQ(particles.count, 6);
    EXPECT_EQ(Noise().m_ScrollOffset, 0.0f);
    UpdateParticleModules(context, 0, 6, nullptr, 0.1f);
    // A regular step of 0.1 at speed 2 adds 0.2, once for the whole range and not once per
    // particle.
    EXPECT_FLOAT_EQ(Noise().m_ScrollOffset, 0.2f);

    // A step over no particles scrolls the field all the same.
    UpdateParticleModules(context, 0, 0, nullptr, 0.1f);
    // The range is empty, but the offset still goes from 0.2 to 0.4: the scroll belongs to the
    // module and follows time, not particles.
    EXPECT_FLOAT_EQ(Noise().m_ScrollOffset, 0.4f);
}

// Adds nothing to the world fixture; it gives the seed test a suite name of its own.
class NoiseSeedTest : public ParticleWorldTest
{
};

TEST_F(NoiseSeedTest, LoadingAndEveryReseedResetTheScrollAndSeedTheForceGenerator)
{
    ParticleSystem* system = NewSystem();
    // With the automatic seed off, each reseed must start from the fixed 99, which makes the
    // expected generator state known beforehand.
    system->GetReadOnlyState().autoRandomSeed = false;
    system->GetReadOnlyState().randomSeed = 99u;
    // The state the force module's generator must hold after each way of reseeding, built by
    // seeding a separate set of lanes with the same 99.
    RandomLanes expected;
    SeedRandomLanes(expected, 99u);
    struct Case
    {
        const char* name;
        std::function<void(ParticleSystem&)> reseed;
    } cases[] = {
        {"load", [](ParticleSystem& s) { s.AwakeFromLoad(0); }},
        {"reseed", [](ParticleSystem& s) { s.ResetRandomSeeds(); }},
        {"a restart", [](ParticleSystem& s) {
             s.Stop(kParticleStopEmittingAndClear);
             s.Play(true);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both states are spoiled before each case, as one system serves all three: otherwise the
        // second and third cases would pass on what the first one left behind.
        system->GetModules().noise.m_ScrollOffset = 3.0f;
        system->GetModules().force.m_Random.x[0] = 7u;
        c.reseed(*system);
        EXPECT_EQ(system->GetModules().noise.m_ScrollOffset, 0.0f);
        // The whole generator state is compared byte for byte, so a lane that was left unseeded
        // fails as well as a wrong one.
        EXPECT_EQ(std::memcmp(&system->GetModules().force.m_Random, &expected, sizeof(RandomLanes)), 0);
    }
}

// The kernel is chosen from two settings: quality 0, 1 or 2 gives one, two or three dimensions,
// and more than one octave gives the octave variant. The module's record of the last call shows
// the choice and the arguments passed on.
TEST_F(NoiseModuleTest, TheQualityAndOctavesPickTheKernel)
{
    // Octaves of 0 can occur here because the fields are set directly and do not pass through the
    // transfer that limits them. That case takes the single-octave kernel, while the record keeps
    // the 0.
    struct Case
    {
        int32_t quality, octaves;
        NoiseKernelEntry entry;
    } cases[] = {
        {0, 1, NoiseKernelEntry::Noise1D}, {0, 2, NoiseKernelEntry::Noise1DOctaves}, {1, 1, NoiseKernelEntry::Noise2D},
        {1, 4, NoiseKernelEntry::Noise2DOctaves}, {2, 0, NoiseKernelEntry::Noise3D}, {2, 3, NoiseKernelEntry::Noise3DOctaves},
    };
    AddParticles(8, 10.0f);
    for (const Case& c : cases)
    {
        Noise().m_Quality = c.quality;
        Noise().m_Octaves = c.octaves;
        // Tying the flag to odd octaves makes it change between cases without another column: 1
        // and 3 set it, 0, 2 and 4 clear it.
        Noise().m_SeparateAxes = c.octaves % 2 == 1;
        // The range 2 to 7 lies inside the eight particles, so a kernel called for all of them
        // would show in begin and end.
        Noise().Update(settings, particles, 2, 7, 0.125f, true, 0.0f);
        const NoiseKernelRecord& record = Noise().m_LastKernel;
        EXPECT_EQ(record.entry, c.entry) << c.quality << ", " << c.octaves;
        EXPECT_EQ(record.quality, c.quality);
        EXPECT_EQ(record.octaves, c.octaves);
        EXPECT_EQ(record.separateAxes, c.octaves % 2 == 1);
        EXPECT_EQ(record.begin, 2u);
        EXPECT_EQ(record.end, 7u);
        EXPECT_EQ(record.dt, 0.125f);
    }

    ScopedLogCapture capture;
    // The last case left Noise3DOctaves in the record; clearing it makes None below a statement
    // about this update alone.
    Noise().m_LastKernel = NoiseKernelRecord();
    // A quality of 5 is again set past the transfer's limit. The update must then log one error
    // and run no kernel.
    Noise().m_Quality = 5;
    Noise().Update(settings, particles, 0, 8, 0.125f, false, 0.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Unexpected number of dimensions passed to particle noise");
    // The mode is a set of flags, so only the error bits are compared and others may be present.
    EXPECT_EQ(capture.Entry(0).mode & kLogModeError, kLogModeError);
    EXPECT_EQ(Noise().m_LastKernel.entry, NoiseKernelEntry::None);
    // The x positions still equal the particle indices, so the failed update left them as they
    // were.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(particles.position[0][i], float(i));
}

// Gradient noise of one point from its definition, in the lattice's units.
int32_t Hash(int64_t index)
{
    // The mask also wraps negative cells onto the table: -1 becomes 255 and -256 becomes 0, so the
    // lattice repeats every 256 cells in both directions.
    return kPerlinPermutation[index & 255];
}

double FadeOf(double u)
{
    // The quintic fade runs from 0 to 1 with slope 0 at both ends, so neighbouring cells join
    // smoothly. At u = 0.5 it is 0.125 * 4 = 0.5.
    return u * u * u * (u * (u * 6.0 - 15.0) + 10.0);
}

double LerpOf(double a, double b, double t)
{
    return a + t * (b - a);
}

// Each lattice point carries a gradient of 1 or -1, chosen by the lowest bit of its hash, and
// contributes that gradient times the distance from it. With g0 = -1 and g1 = 1 at u = 0.5, both
// contributions are -0.5 and so is the noise; at a lattice point the noise is 0.
double Noise1D(double p)
{
    const double X = std::floor(p), u = p - X;
    const int64_t x = int64_t(X);
    const double g0 = (Hash(x) & 1) ? -1.0 : 1.0, g1 = (Hash(x + 1) & 1) ? -1.0 : 1.0;
    return LerpOf(g0 * u, g1 * (u - 1.0), FadeOf(u));
}

double Noise2D(double px, double py)
{
    static const double s = 0.70710677;
    // Eight directions of unit length, four along the axes and four diagonal, so three hash bits
    // pick one.
    static const double g[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {s, s}, {-s, s}, {s, -s}, {-s, -s}};
    const double X = std::floor(px), Y = std::floor(py), u = px - X, v = py - Y;
    double c[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
        {
            // The x cell is hashed first and the y cell added to the result. This order is part of
            // the definition: swapping the axes would pick other gradients and no longer match the
            // kernels.
            const int32_t h = Hash(Hash(int64_t(X) + i) + int64_t(Y) + j) & 7;
            // The dot product of the corner's gradient with the vector from that corner to the
            // point.
            c[i][j] = g[h][0] * (u - i) + g[h][1] * (v - j);
        }
    return LerpOf(LerpOf(c[0][0], c[1][0], FadeOf(u)), LerpOf(c[0][1], c[1][1], FadeOf(u)), FadeOf(v));
}

double Noise3D(double px, double py, double pz)
{
    // The twelve directions to the edges of a cube, with four of them repeated to fill sixteen
    // entries, so four hash bits index the table directly.
    static const double g[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};
    const double X = std::floor(px), Y = std::floor(py), Z = std::floor(pz);
    const double u = px - X, v = py - Y, w = pz - Z;
    double c[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
            {
                const int32_t h = Hash(Hash(Hash(int64_t(X) + i) + int64_t(Y) + j) + int64_t(Z) + k) & 15;
                c[i][j][k] = g[h][0] * (u - i) + g[h][1] * (v - j) + g[h][2] * (w - k);
            }
    // The four corners of each z plane are blended along x and y first; the two planes are then
    // blended along z.
    double plane[2];
    for (int k = 0; k < 2; ++k)
        plane[k] = LerpOf(LerpOf(c[0][0][k], c[1][0][k], FadeOf(u)), LerpOf(c[0][1][k], c[1][1][k], FadeOf(u)), FadeOf(v));
    return LerpOf(plane[0], plane[1], FadeOf(w));
}

float Lane(float4 v, int lane)
{
    // A register cannot be indexed by lane, so it is stored into an array aligned to its 16 bytes;
    // lane must be 0 to 3.
    alignas(16) float out[4];
    math4::Store(out, v);
    return out[lane];
}

TEST(NoiseDerivatives, TheTableIsTheReferencePermutationTwice)
{
    int sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += kParticleNoisePermutation[i];
    // The numbers 0 to 255 add up to 32640, so two copies give 65280. The sum does not depend on
    // the order, which is why single entries of both halves are compared too.
    EXPECT_EQ(sum, 2 * 255 * 256 / 2);
    const uint8_t first[6] = {151, 160, 137, 91, 90, 15};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(kParticleNoisePermutation[i], first[i]);
        EXPECT_EQ(kParticleNoisePermutation[256 + i], first[i]);
    }
    EXPECT_EQ(kParticleNoisePermutation[511], 180);
}

// At a lattice point u is 0, so the fade and its slope are 0 and only the left gradient remains in
// the derivative. That makes the answer simple enough to compare exactly.
TEST(NoiseDerivatives, OneDimensionAtALatticePointIsTwiceTheFrequencyTimesTheGradient)
{
    // Each coordinate times its frequency is a whole number: 3, 3, -2 and 50. The second lane
    // reaches the same cell as the first at twice the frequency, and the third covers a negative
    // cell.
    const float x[4] = {3.0f, 1.5f, -2.0f, 100.0f};
    const float f[4] = {1.0f, 2.0f, 1.0f, 0.5f};
    float4 dx, dy;
    NoiseDerivative1D(math4::Load(x), math4::Load(f), dx, dy);
    for (int lane = 0; lane < 4; ++lane)
    {
        const int64_t cell = int64_t(std::floor(x[lane] * f[lane]));
        const float g0 = (Hash(cell) & 1) ? -1.0f : 1.0f;
        EXPECT_EQ(Lane(dx, lane), 2.0f * f[lane] * g0) << lane;
        // Noise of one dimension does not depend on a second coordinate, so that derivative is
        // exactly 0.
        EXPECT_EQ(Lane(dy, lane), 0.0f);
    }
}

// The analytic derivatives are held against central differences of the scalar noise, in doubles,
// at 160 random points for each dimension.
TEST(NoiseDerivatives, TheDerivativesAreThoseOfTheNoiseAndEachLaneStandsAlone)
{
    // The fixed seed makes each run test the same points, so a failure can be repeated from its
    // round and lane.
    std::mt19937 random(167u);
    std::uniform_real_distribution<float> position(-60.0f, 60.0f), frequency(0.05f, 3.0f);
    const double h = 1e-4;
    // The tolerance is absolute near 0 and relative for large values: 0.002 at an expected 0,
    // 0.022 at 10.
    auto near = [](double actual, double expected) { return std::fabs(actual - expected) <= 2e-3 * (1.0 + std::fabs(expected)); };
    for (int round = 0; round < 40; ++round)
    {
        alignas(16) float x[4], y[4], z[4], f[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            x[lane] = position(random);
            y[lane] = position(random);
            z[lane] = position(random);
            f[lane] = frequency(random);
        }
        float4 d1x, d1y, d2x, d2y, d3x, d3y;
        NoiseDerivative1D(math4::Load(x), math4::Load(f), d1x, d1y);
        NoiseDerivative2D(math4::Load(x), math4::Load(y), math4::Load(f), d2x, d2y);
        NoiseDerivative3D(math4::Load(x), math4::Load(y), math4::Load(z), math4::Load(f), d3x, d3y);
        for (int lane = 0; lane < 4; ++lane)
        {
            SCOPED_TRACE("round " + std::to_string(round) + " lane " + std::to_string(lane));
            // The product is formed in double: near 180 neighbouring floats lie about 1.5e-5
            // apart, which would blur a difference step of 1e-4.
            const double px = double(x[lane]) * f[lane], py = double(y[lane]) * f[lane], pz = double(z[lane]) * f[lane], fl = f[lane];
            // The step h is taken in lattice units, so the chain rule brings in the frequency to
            // give the slope per unit of position. The leading factor is the dimension's
            // normalization: 2 in one dimension, 1.4142135 in two and 1 in three.
            EXPECT_PRED2(near, Lane(d1x, lane), 2.0 * fl * (Noise1D(px + h) - Noise1D(px - h)) / (2 * h));
            EXPECT_PRED2(near, Lane(d2x, lane), 1.4142135 * fl * (Noise2D(px + h, py) - Noise2D(px - h, py)) / (2 * h));
            EXPECT_PRED2(near, Lane(d2y, lane), 1.4142135 * fl * (Noise2D(px, py + h) - Noise2D(px, py - h)) / (2 * h));
            EXPECT_PRED2(near, Lane(d3x, lane), fl * (Noise3D(px + h, py, pz) - Noise3D(px - h, py, pz)) / (2 * h));
            EXPECT_PRED2(near, Lane(d3y, lane), fl * (Noise3D(px, py + h, pz) - Noise3D(px, py - h, pz)) / (2 * h));

            // The same point in all four lanes gives the same answer.
            float4 sx, sy;
            NoiseDerivative3D(math4::Splat(x[lane]), math4::Splat(y[lane]), math4::Splat(z[lane]), math4::Splat(f[lane]), sx, sy);
            // Reading the opposite lane compares results computed in different lanes, and exact
            // equality rules out any influence of the neighbouring points.
            EXPECT_EQ(Lane(sx, 3 - lane), Lane(d3x, lane));
            EXPECT_EQ(Lane(sy, 3 - lane), Lane(d3y, lane));
        }
    }

    // Coordinates far beyond the lattice's reach, or not numbers, stay finite.
    const float far[4] = {3e9f, -3e9f, INFINITY, NAN};
    float4 dx, dy;
    NoiseDerivative3D(math4::Load(far), math4::Load(far), math4::Load(far), math4::Splat(1.0f), dx, dy);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_TRUE(std::isfinite(Lane(dx, lane)) && std::isfinite(Lane(dy, lane))) << lane;
}

// The size becomes base * (1 + 0.5 * amount * noise), not below 0. The base is the current size if
// a size module has already written it, else the start size.
TEST_F(NoiseModuleTest, TheSizePassScalesSizesByTheNoiseValue)
{
    // With amount 2 and noise 0.5 the factor is 1.5: 3 from a start size of 2, 4.5 from a current
    // size of 3. With amount -4 and noise 1 it is -1, and the size stops at 0.
    struct Case
    {
        const char* name;
        std::function<void(MinMaxCurve&)> amount;
        float noise;
        bool sizesWritten;
        bool size3D;
        Vector3f expected; // from start sizes (2, 2, 2), current sizes (3, 3, 3)
    } cases[] = {
        {"a scalar of 0, though its minimum is not",
         [](MinMaxCurve& a) {
             a.Reset(kMinMaxCurveTwoScalars, 0.0f);
             a.SetMinScalar(4.0f);
         },
         0.5f, true, true, {3, 3, 3}},
        {"from the start sizes", [](MinMaxCurve& a) { a.Reset(kMinMaxCurveScalar, 2.0f); }, 0.5f, false, false, {3, 3, 3}},
        {"only x without 3D sizes", [](MinMaxCurve& a) { a.Reset(kMinMaxCurveScalar, 2.0f); }, 0.5f, true, false, {4.5f, 3, 3}},
        {"every axis with 3D sizes", [](MinMaxCurve& a) { a.Reset(kMinMaxCurveScalar, 2.0f); }, 0.5f, true, true, {4.5f, 4.5f, 4.5f}},
        {"never below 0", [](MinMaxCurve& a) { a.Reset(kMinMaxCurveScalar, -4.0f); }, 1.0f, true, false, {0, 3, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemModules fresh(kMemTempAlloc);
        // Emptying the set first keeps the count at two in each case, so the range 0 to 2 covers
        // all particles.
        particles.Resize(0);
        AddParticles(2, 50.0f);
        particles.SetUsesSize();
        particles.SetUses3DSize();
        // The flag is overridden after the 3D sizes are set up, because the loop below fills y and
        // z even in the cases that treat the size as one value.
        particles.uses3DSize = c.size3D;
        particles.SetUsesCurrentNoise();
        for (int a = 0; a < 3; ++a)
            for (size_t i = 0; i < 2; ++i)
            {
                particles.startSize[a][i] = 2.0f;
                particles.size[a][i] = 3.0f;
                particles.currentNoise[a][i] = c.noise;
            }
        c.amount(fresh.noise.m_SizeAmount);
        fresh.noise.UpdateSize(particles, c.sizesWritten, 0, 2);
        // The second particle is checked, the last one in the range.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(particles.size[a][1], (&c.expected.x)[a], 1e-6f) << a;
    }

    // Two constants draw with K 946354863; the size stage hands over whether
    // a size module wrote first.
    Noise().SetEnabled(true);
    // The amount now lies between -1 and 1, drawn for each particle from its own seed.
    Noise().m_SizeAmount.Reset(kMinMaxCurveTwoScalars, 1.0f);
    Noise().m_SizeAmount.SetMinScalar(-1.0f);
    particles.uses3DSize = false;
    ParticleStepContext context = Context();
    UpdateParticleSizes(context, 0, 2);
    for (size_t i = 0; i < 2; ++i)
    {
        // The draw is blended from the lower to the upper constant: a random value of 0.75 gives
        // -1 + 1.5 = 0.5, and with noise 1 a size of 2 * 1.25 = 2.5.
        const float a = -1.0f + 2.0f * RandomFromSeed(particles.randomSeed[i], 946354863u);
        // The last case left x at 0 and the noise at 1. A result built on the current size would
        // therefore stay 0, which tells the two bases apart.
        EXPECT_NEAR(particles.size[0][i], 2.0f * (1.0f + 0.5f * a), 1e-6f) << "from the start size: " << i;
    }
}
} // namespace NoiseModuleTests
