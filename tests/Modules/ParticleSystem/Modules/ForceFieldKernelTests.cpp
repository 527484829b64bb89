// The force-field kernels: each shape against the scalar reference, the
// range and shape limits, the single forces' rules and the voxel lookup.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include "Modules/ParticleSystem/Modules/ExternalForcesKernels.h"
#include "tests/Modules/ParticleSystem/Modules/ForceFieldReferenceKernels.h"

namespace ForceFieldKernelTests
{
using C = ForceFieldParameters;
using Kernel = void (*)(ParticleSystemParticles&, size_t, size_t, const Matrix4x4f&, const Matrix3x3f&, const ForceFieldParameters&,
                        const float*, const MinMaxCurve&);
// The shape number used throughout the tests is an index into this array. kShapeNames and
// ForceFieldReference::Kernel take the same number, so the three must keep one order.
const Kernel kKernels[4] = {ApplyForceFieldSphere, ApplyForceFieldHemisphere, ApplyForceFieldCylinder, ApplyForceFieldBox};
const char* const kShapeNames[4] = {"sphere", "hemisphere", "cylinder", "box"};
// A kernel gets four time steps, not one per particle: the reference test runs 61 particles with
// four entries.
const float kSteps[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// The tolerance is absolute near zero and relative for large values: 2e-5 at an expected 0, 2e-4
// at an expected 9. A NaN on either side makes the comparison false, so it counts as a mismatch.
bool Near(float actual, float expected)
{
    return std::fabs(actual - expected) <= 2e-5f * (1.0f + std::fabs(expected));
}

// Holds the full argument set of a kernel with neutral defaults, so that a test sets just the
// values it is about.
struct Field
{
    Field() : f(kMemTempAlloc), multiplier(kMemTempAlloc)
    {
        multiplier.Reset(kMinMaxCurveScalar, 1.0f);
        f.endRange = 2.0f;
        f.length = 3.0f;
        // With all curves at 0, a test that sets one curve sees the effect of that force alone.
        for (MinMaxCurve& c : f.curves)
            c.Reset(kMinMaxCurveScalar, 0.0f);
        // With identity matrices the positions given to Place are field positions, and velocities
        // can be checked without undoing a rotation or scale.
        toField.SetIdentity();
        toSimulation.SetIdentity();
    }
    void Run(int shape, ParticleSystemParticles& p, size_t first, size_t end, const float* dt = kSteps) const
    {
        kKernels[shape](p, first, end, toField, toSimulation, f, dt, multiplier);
    }
    ForceFieldParameters f;
    MinMaxCurve multiplier;
    Matrix4x4f toField;
    Matrix3x3f toSimulation;
};

// count particles at the given local positions (cycled), each with a velocity.
void Place(ParticleSystemParticles& p, const std::vector<Vector3f>& at, const Vector3f& velocity = Vector3f(0.5f, -0.25f, 1.0f))
{
    // The list must not be empty, since the position index is taken modulo its size. The loop runs
    // to the capacity, which may exceed the size, so spare slots hold ordinary particles as well;
    // with 61 positions, slot 61 would repeat position 0.
    p.Resize(at.size());
    for (size_t i = 0; i < p.GetCapacity(); ++i)
    {
        const Vector3f& q = at[i % at.size()];
        p.position[0][i] = q.x, p.position[1][i] = q.y, p.position[2][i] = q.z;
        p.velocity[0][i] = velocity.x, p.velocity[1][i] = velocity.y, p.velocity[2][i] = velocity.z;
        for (int k = 0; k < 3; ++k)
            p.animatedVelocity[k][i] = 0.0f;
        // Sizes cycle from 1.00 to 1.06, so drag that is multiplied by size differs between
        // neighbours.
        p.startSize[0][i] = 1.0f + 0.01f * float(i % 7);
        p.agePercent[i] = 40.0f;
        // The multiplier is odd, so the wrapping 32-bit product gives each slot its own seed. The
        // seed depends on the index alone, so two sets filled by Place get equal seeds and can be
        // compared.
        p.randomSeed[i] = uint32_t(i) * 2654435761u + 7u;
    }
}

Vector3f Velocity(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
}

void SetCurve(MinMaxCurve& c, MinMaxCurveState state, float scalar, float minScalar)
{
    // Reset comes first, then the minimum and the keys are written over what it set up.
    c.Reset(state, scalar);
    c.SetMinScalar(minScalar);
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
    {
        // The upper curve goes from 1 to -0.5 and back to 0.75, so a force driven by it changes
        // sign across the range.
        Keyframe hi[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, -0.5f), Keyframe(1.0f, 0.75f)};
        Keyframe lo[2] = {Keyframe(0.0f, 0.25f), Keyframe(1.0f, -1.0f)};
        c.GetMaxCurve().curve.Assign(hi, hi + 3);
        if (state == kMinMaxCurveTwoCurves)
            c.GetMinCurve().curve.Assign(lo, lo + 2);
        // The keys were assigned straight to the curves, so Rebuild has to follow the last of
        // them.
        c.Rebuild();
    }
}

TEST(ForceFieldKernels, EveryShapeMatchesTheReferenceWithAllFiveForces)
{
    // The fixed seed makes a failure repeatable. One generator serves all twelve shape and variant
    // pairs, so adding or reordering draws changes the data of the later ones.
    std::mt19937 random(1721u);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f), unit(0.0f, 1.0f);
    for (int shape = 0; shape < 4; ++shape)
        for (int variant = 0; variant < 3; ++variant)
        {
            SCOPED_TRACE(std::string(kShapeNames[shape]) + " variant " + std::to_string(variant));
            Field field;
            ForceFieldParameters& f = field.f;
            f.startRange = variant == 1 ? 0.5f : 0.0f;
            f.endRange = 2.5f;
            f.length = 3.0f;
            f.gravityFocus = 0.4f;
            // Each variant switches something: 1 has an inner range and no drag by size, 2 has
            // random rotation and no drag by velocity, 0 has both drag factors on.
            f.rotationRandomness = variant == 2 ? Vector2f(0.3f, 0.15f) : Vector2f(0.0f, 0.0f);
            f.multiplyDragByParticleSize = variant != 1;
            f.multiplyDragByParticleVelocity = variant != 2;
            const MinMaxCurveState states[4] = {kMinMaxCurveScalar, kMinMaxCurveTwoScalars, kMinMaxCurveCurve, kMinMaxCurveTwoCurves};
            // The offset by variant moves each curve through three of the four states: curve 0 is
            // a scalar, then two scalars, then a curve. The scalars differ too, with curve 3 at
            // 1.25, so mixed-up curves show in the result.
            for (int c = 0; c < C::kCurveCount; ++c)
                SetCurve(f.curves[c], states[(c + variant) % 4], 0.5f + 0.25f * float(c), -0.5f);
            SetCurve(field.multiplier, variant == 0 ? kMinMaxCurveTwoScalars : kMinMaxCurveCurve, 1.5f, 0.5f);
            // Three unequal sizes, 3 * 4 * 2 = 24 voxels, so a mixed-up axis reads another voxel.
            // The storage starts uninitialized, so the loop below must write all of it.
            f.cacheWidth = 3, f.cacheHeight = 4, f.cacheDepth = 2;
            f.texels.resize_uninitialized(24);
            for (Vector4f& voxel : f.texels)
                voxel = Vector4f(coordinate(random), coordinate(random), coordinate(random), 1.0f);
            Matrix4x4f toWorld;
            // A moved, turned and unevenly scaled field. toField is the inverse of this matrix and
            // toSimulation its 3x3 part, so the two must come from the same toWorld.
            toWorld.SetTRS(Vector3f(0.5f, -0.25f, 0.3f), Normalize(Quaternionf(0.2f, 0.3f, -0.1f, 0.927f)), Vector3f(1.2f, 0.8f, 1.5f));
            InvertAffineMatrix(toWorld, field.toField);
            field.toSimulation.FromMatrix4x4(toWorld);

            std::vector<Vector3f> at;
            // 61 is no multiple of four, so the last group of four is only partly filled by the
            // range.
            for (int k = 0; k < 61; ++k)
                at.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
            ParticleSystemParticles got(kMemTempAlloc), want(kMemTempAlloc);
            Place(got, at);
            Place(want, at);
            // This has to come after Place, which sets the animated velocity to 0. The axes get
            // -0.05, 0.05 and 0.15, the same in both sets.
            for (size_t i = 0; i < got.GetCapacity(); ++i)
                for (int k = 0; k < 3; ++k)
                    got.animatedVelocity[k][i] = want.animatedVelocity[k][i] = 0.1f * float(k) - 0.05f;
            // Four different steps, so a step applied to the wrong particle changes the result.
            const float dt[4] = {0.02f, 0.05f, 0.01f, 0.03f};
            field.Run(shape, got, 0, 61, dt);
            ForceFieldReference::Kernel(shape, want, 0, 61, field.toField, field.toSimulation, f, dt, field.multiplier);
            int changed = 0;
            for (size_t i = 0; i < 61; ++i)
                for (int k = 0; k < 3; ++k)
                {
                    // The assertion ends the test at the first mismatch, rather than reporting up
                    // to 183 of them for one variant.
                    ASSERT_PRED2(Near, got.velocity[k][i], want.velocity[k][i]) << "particle " << i << " axis " << k;
                    // The expression rebuilds Place's default velocity: 0.5, then 0.5 - 0.75 =
                    // -0.25, then 0.5 + 0.5 = 1. It must change along with that default. The count
                    // keeps two kernels that both do nothing from passing as equal.
                    changed += got.velocity[k][i] != 0.5f - 0.75f * float(k == 1) + 0.5f * float(k == 2);
                }
            EXPECT_GT(changed, 0);
        }
}

TEST(ForceFieldKernels, RangesAndShapeLimitsDecideWhoIsInside)
{
    // Both range ends count as inside, but half the cylinder's length does not: y 1.5 is out at
    // length 3, 1.49 is in. The box is tested per axis, so its corner (2, -2, 2) is inside
    // although it lies about 3.46 from the centre.
    struct Case
    {
        const char* name;
        int shape;
        float start, end, length;
        Vector3f at;
        bool inside;
    } cases[] = {
        {"sphere at the start range", 0, 1.0f, 2.0f, 1.0f, Vector3f(0.0f, 1.0f, 0.0f), true},
        {"sphere at the end range", 0, 1.0f, 2.0f, 1.0f, Vector3f(0.0f, 0.0f, 2.0f), true},
        {"sphere inside the start", 0, 1.0f, 2.0f, 1.0f, Vector3f(0.5f, 0.0f, 0.0f), false},
        {"sphere beyond the end", 0, 1.0f, 2.0f, 1.0f, Vector3f(2.1f, 0.0f, 0.0f), false},
        {"sphere, end below start", 0, 2.0f, 1.0f, 1.0f, Vector3f(1.5f, 0.0f, 0.0f), false},
        {"hemisphere at y 0", 1, 0.0f, 2.0f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f), true},
        {"hemisphere below", 1, 0.0f, 2.0f, 1.0f, Vector3f(1.0f, -0.01f, 0.0f), false},
        {"cylinder at half its length", 2, 0.0f, 2.0f, 3.0f, Vector3f(1.0f, 1.5f, 0.0f), false},
        {"cylinder within its length", 2, 0.0f, 2.0f, 3.0f, Vector3f(1.0f, 1.49f, 0.0f), true},
        {"cylinder of length 0", 2, 0.0f, 2.0f, 0.0f, Vector3f(1.0f, 0.0f, 0.0f), false},
        {"cylinder of negative length", 2, 0.0f, 2.0f, -1.0f, Vector3f(1.0f, 0.0f, 0.0f), false},
        {"box corner at the end", 3, 0.0f, 2.0f, 1.0f, Vector3f(2.0f, -2.0f, 2.0f), true},
        {"box beyond on one axis", 3, 0.0f, 2.0f, 1.0f, Vector3f(2.01f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field;
        field.f.startRange = c.start, field.f.endRange = c.end, field.f.length = c.length;
        // The direction force pushes x by 0.02 * 10 = 0.2 before drag. Drag would also alter y and
        // z, which is why those are checked for the particles outside.
        field.f.curves[C::kDirectionX].Reset(kMinMaxCurveScalar, 10.0f);
        field.f.curves[C::kDrag].Reset(kMinMaxCurveScalar, 1.0f);
        ParticleSystemParticles p(kMemTempAlloc);
        Place(p, {c.at});
        field.Run(c.shape, p, 0, 1);
        // An exact comparison is right here, because an untouched velocity keeps the very value
        // Place wrote.
        EXPECT_EQ(p.velocity[0][0] != 0.5f, c.inside);
        if (!c.inside)
        {
            EXPECT_EQ(p.velocity[1][0], -0.25f) << "a group with no particle inside is untouched, drag included";
            EXPECT_EQ(p.velocity[2][0], 1.0f);
        }
    }

    // endRange 0 leaves every velocity bit-identical.
    Field zero;
    // The first particle sits at the centre, where distance 0 does not exceed endRange 0, so the
    // inclusive end alone would not keep it out.
    zero.f.endRange = 0.0f;
    for (MinMaxCurve& c : zero.f.curves)
        c.Reset(kMinMaxCurveScalar, 3.0f);
    ParticleSystemParticles p(kMemTempAlloc), before(kMemTempAlloc);
    Place(p, {Vector3f(0, 0, 0), Vector3f(0.1f, 0.0f, 0.0f)});
    Place(before, {Vector3f(0, 0, 0), Vector3f(0.1f, 0.0f, 0.0f)});
    for (int shape = 0; shape < 4; ++shape)
        zero.Run(shape, p, 0, 2);
    // Comparing bytes also catches a change from 0 to -0, which a float comparison would accept.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::memcmp(p.velocity[k].data(), before.velocity[k].data(), 2 * sizeof(float)), 0);
}

TEST(ForceFieldKernels, TheSingleForcesFollowTheirRules)
{
    // At the centre no gravity; rotation pulls the velocity to 0 at m * attraction.
    {
        Field field;
        // Multiplier 0.5 times attraction 0.5 gives 0.25, so a quarter of the velocity is lost: 2
        // becomes 1.5 and -4 becomes -3. The time step has no part in it.
        field.multiplier.Reset(kMinMaxCurveScalar, 0.5f);
        field.f.curves[C::kGravity].Reset(kMinMaxCurveScalar, 4.0f);
        field.f.curves[C::kRotationSpeed].Reset(kMinMaxCurveScalar, 3.0f);
        field.f.curves[C::kRotationAttraction].Reset(kMinMaxCurveScalar, 0.5f);
        ParticleSystemParticles p(kMemTempAlloc);
        Place(p, {Vector3f(0, 0, 0)}, Vector3f(2.0f, 0.0f, -4.0f));
        field.Run(0, p, 0, 1);
        EXPECT_FLOAT_EQ(p.velocity[0][0], 2.0f * (1.0f - 0.25f));
        EXPECT_FLOAT_EQ(p.velocity[2][0], -4.0f * (1.0f - 0.25f));
    }
    // gravityFocus 0 pulls every inside particle in, 1 pushes it out; per step, whatever dt.
    for (float focus : {0.0f, 1.0f})
    {
        Field field;
        field.f.startRange = 0.5f;
        field.f.gravityFocus = focus;
        field.f.curves[C::kGravity].Reset(kMinMaxCurveScalar, 1.0f);
        ParticleSystemParticles p(kMemTempAlloc);
        // The particles lie on different axes at distances 0.6, 1.9 and 1.2, all within 0.5 to 2,
        // and start at rest, so the final velocity is the pull itself.
        Place(p, {Vector3f(0.6f, 0, 0), Vector3f(0, 1.9f, 0), Vector3f(0, 0, -1.2f)}, Vector3f(0, 0, 0));
        // Gravity 1 must still change the speed by a full 1 with this step of 0.001; a pull scaled
        // by time would give 0.001.
        const float shortStep[4] = {0.001f, 0.001f, 0.001f, 0.001f};
        field.Run(0, p, 0, 3, shortStep);
        const float sign = focus == 0.0f ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(p.velocity[0][0], sign * 1.0f);
        EXPECT_FLOAT_EQ(p.velocity[1][1], sign * 1.0f);
        // This particle is on the negative z side, where inward means +z, so the sign is the
        // opposite of the other two.
        EXPECT_FLOAT_EQ(p.velocity[2][2], -sign * 1.0f);
    }
    // Drag never reverses the motion and grows with the square of the speed.
    {
        Field field;
        // Place gives the three particles different sizes, so the size factor is off to leave
        // speed as their one difference.
        field.f.multiplyDragByParticleSize = false;
        field.f.curves[C::kDrag].Reset(kMinMaxCurveScalar, 0.5f);
        ParticleSystemParticles p(kMemTempAlloc);
        Place(p, {Vector3f(0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0.5f, 0, 0)}, Vector3f(1, 0, 0));
        p.velocity[0][1] = 2.0f;
        p.velocity[0][2] = 100.0f;
        field.Run(0, p, 0, 3, kSteps);
        EXPECT_NEAR(1.0f - p.velocity[0][0], 0.02f * 0.5f * 1.0f, 1e-6f);
        EXPECT_NEAR(2.0f - p.velocity[0][1], 0.02f * 0.5f * 4.0f, 1e-6f) << "the loss grows with the speed squared";
        EXPECT_EQ(p.velocity[0][2], 0.0f) << "stopped, not reversed";
    }
    // rotationRandomness (0, 0) turns nothing: a box sees its particles where they are.
    {
        Field turned, plain;
        turned.f.rotationRandomness = Vector2f(0.0f, 0.0f);
        for (Field* f : {&turned, &plain})
            f->f.curves[C::kDirectionX].Reset(kMinMaxCurveScalar, 1.0f);
        ParticleSystemParticles a(kMemTempAlloc), b(kMemTempAlloc);
        // Close to a box corner a turn would show: 45 degrees about z would move the particle to
        // about 2.69 on one axis, past endRange 2.
        Place(a, {Vector3f(1.9f, 1.9f, 0)});
        Place(b, {Vector3f(1.9f, 1.9f, 0)});
        turned.Run(3, a, 0, 1);
        plain.Run(3, b, 0, 1);
        EXPECT_EQ(a.velocity[0][0], b.velocity[0][0]);
    }
}

TEST(ForceFieldKernels, TheVoxelIndexIsClampedInFloatForEveryPosition)
{
    // A 4 x 4 x 4 field of endRange 2.
    const float inv = 0.5f;
    // The range -2 to 2 is split into four cells one unit wide. Position -1.2 is 0.8 cells from
    // the lower end and gives 0; 0.5 is 2.5 cells from it and gives 2.
    EXPECT_EQ(ForceFieldVoxelIndex(-1.2f, inv, 4), 0);
    EXPECT_EQ(ForceFieldVoxelIndex(0.0f, inv, 4), 2);
    EXPECT_EQ(ForceFieldVoxelIndex(1.5f, inv, 4), 3);
    EXPECT_EQ(ForceFieldVoxelIndex(0.5f, inv, 4), 2);
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so the clamp
    // must come before the conversion. NaN has to end up at 0, a valid index.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ForceFieldVoxelIndex(nan, inv, 4), 0);
    EXPECT_EQ(ForceFieldVoxelIndex(1e30f, inv, 4), 3);
    EXPECT_EQ(ForceFieldVoxelIndex(-1e30f, inv, 4), 0);

    // Through the kernel: the voxel of (-1.2, 0, 1.5) is (0, 2, 3), the one of (0.5, 0.5, 0.5) is (2, 2, 2).
    Field field;
    field.f.cacheWidth = field.f.cacheHeight = field.f.cacheDepth = 4;
    field.f.texels.resize_uninitialized(64);
    // Each voxel stores its own index as x velocity, so the resulting velocity tells which voxel
    // was read.
    for (int i = 0; i < 64; ++i)
        field.f.texels[i] = Vector4f(float(i), 0.0f, 0.0f, 1.0f);
    field.f.curves[C::kVectorFieldSpeed].Reset(kMinMaxCurveScalar, 1.0f);
    // Full attraction replaces the old velocity with the voxel's, so the starting 0.5 leaves no
    // trace and the checks can be exact.
    field.f.curves[C::kVectorFieldAttraction].Reset(kMinMaxCurveScalar, 1.0f);
    ParticleSystemParticles p(kMemTempAlloc);
    Place(p, {Vector3f(-1.2f, 0.0f, 1.5f), Vector3f(0.5f, 0.5f, 0.5f)});
    field.Run(0, p, 0, 2);
    // The index is x + 4y + 16z: 0 + 8 + 48 = 56 here and 2 + 8 + 32 = 42 for the second particle.
    EXPECT_EQ(p.velocity[0][0], float(0 + 2 * 4 + 3 * 16));
    EXPECT_EQ(p.velocity[0][1], float(2 + 2 * 4 + 2 * 16));
}

TEST(ForceFieldKernels, AStartAtTheEndGivesTheOneDistanceInsideTZero)
{
    Field field;
    // The range has no width, so a plain (distance - start) / (end - start) would be 0 / 0 for the
    // particle at distance 1.
    field.f.startRange = field.f.endRange = 1.0f;
    SetCurve(field.f.curves[C::kDirectionX], kMinMaxCurveCurve, 1.0f, 0.0f); // 1 at t 0, 0.75 at t 1
    ParticleSystemParticles p(kMemTempAlloc);
    Place(p, {Vector3f(1.0f, 0.0f, 0.0f)}, Vector3f(0, 0, 0));
    field.Run(0, p, 0, 1);
    // The curve tells the two ends apart: t 0 gives 0.02 * 1 = 0.02, while t 1 would give 0.02 *
    // 0.75 = 0.015.
    EXPECT_FLOAT_EQ(p.velocity[0][0], 0.02f * 1.0f);
    EXPECT_TRUE(std::isfinite(p.velocity[0][0]));
}
} // namespace ForceFieldKernelTests
