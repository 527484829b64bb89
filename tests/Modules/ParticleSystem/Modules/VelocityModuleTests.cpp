// The velocity over lifetime module: its stored form, the same-mode check,
// the speed modifier, the linear pass with its gates and spaces, the orbital
// and radial kernels (edge cases, the sine polynomial, all 125 instances held
// against the plain reference), the whole-lifetime pass and the
// displacement bounds.
#include <gtest/gtest.h>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/VelocityOrbitalKernels.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "tests/Modules/ParticleSystem/Modules/VelocityReferenceKernels.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Support/LogCapture.h"

namespace VelocityModuleTests
{
using namespace ParticleTransferSupport;

// Used as an angular speed, it makes a quarter turn in a step of one second, so the expected end
// points are plain axis vectors.
constexpr float kHalfPi = 1.57079637f;

// One slope per key: SetKeys gives it to both sides, so the curves built from these have no kink
// in their tangents.
struct Key
{
    float time, value, slope;
};

// Replaces all keys but leaves the MinMaxCurve around them as it was. The caller has to call
// Rebuild on that curve afterwards, or its optimized flag still describes the earlier keys.
void SetKeys(AnimationCurve& curve, std::initializer_list<Key> keys)
{
    std::vector<Keyframe> frames;
    for (const Key& key : keys)
    {
        Keyframe frame(key.time, key.value);
        frame.inSlope = frame.outSlope = key.slope;
        frames.push_back(frame);
    }
    curve.Assign(frames.data(), frames.data() + frames.size());
}

// A curve in the mode that the evaluator is chosen for, its values about `scale`.
void MakeCurve(MinMaxCurve& curve, CurveEvaluator evaluator, float scale)
{
    switch (evaluator)
    {
    case kCurveConstant: curve.Reset(kMinMaxCurveScalar, scale); break;
    case kCurveTwoConstants:
        curve.Reset(kMinMaxCurveTwoScalars, scale);
        // The second bound has the opposite sign: scale 2 gives -1 and 2. A negative scale such as
        // -0.7 gives 0.35 and -0.7, so the "min" is then the larger bound and the mix must cope
        // with that order.
        curve.SetMinScalar(-0.5f * scale);
        break;
    case kCurveOptimized:
        curve.Reset(kMinMaxCurveCurve, scale);
        // Three keys are few enough for the polynomial form, which is what makes this mode count
        // as optimized. The middle key at 0.4 has slope 0 and the last one is negative, so the
        // value changes sign within the life.
        SetKeys(curve.GetMaxCurve().curve, {{0.0f, 0.2f, 1.0f}, {0.4f, 1.0f, 0.0f}, {1.0f, -0.5f, -2.0f}});
        break;
    case kCurveOptimizedTwoCurves:
        curve.Reset(kMinMaxCurveTwoCurves, scale);
        SetKeys(curve.GetMaxCurve().curve, {{0.0f, 0.2f, 1.0f}, {0.4f, 1.0f, 0.0f}, {1.0f, -0.5f, -2.0f}});
        SetKeys(curve.GetMinCurve().curve, {{0.0f, -1.0f, 0.5f}, {1.0f, 0.3f, 0.5f}});
        break;
    case kCurveGeneral:
        // The same mode as the case above; the key count alone makes the difference. Five keys in
        // the min curve are too many for the polynomial form, so the pair falls to the general
        // evaluator.
        curve.Reset(kMinMaxCurveTwoCurves, scale);
        SetKeys(curve.GetMaxCurve().curve, {{0.0f, 0.5f, 0.0f}, {0.3f, 1.0f, 1.0f}, {0.6f, -0.2f, 0.0f}, {1.0f, 0.4f, 2.0f}});
        SetKeys(curve.GetMinCurve().curve, {{0.0f, -0.3f, 0.0f}, {0.25f, 0.1f, 0.0f}, {0.5f, 0.6f, 0.0f}, {0.8f, 0.0f, 0.0f}, {1.0f, 0.2f, 1.0f}});
        break;
    }
    // Must come last. The tests reuse one curve object for several modes, and the evaluator is
    // selected from what Rebuild finds in the current keys.
    curve.Rebuild();
}

// Fixture for one module working on a bare set of particles, with no particle system around it. A
// test sets curves on the module, places particles with Add, runs Step and reads the result from
// the animated velocity. Update leaves positions alone, so a particle can be stepped again from
// the same place.
class VelocityModuleTest : public ::testing::Test
{
protected:
    VelocityModuleTest() : settings(kMemTempAlloc), state(kMemTempAlloc), particles(kMemTempAlloc), module(kMemTempAlloc) {}
    void SetUp() override
    {
        module.SetEnabled(true);
        // With curves in local axes as well, the linear velocity reaches the particles unturned.
        // Tests of the matrices switch to world space themselves.
        settings.moveWithTransform = kParticleSimulationLocal;
    }

    // A particle at rest, lifetime 1 s.
    size_t Add(const Vector3f& position, float agePercent = 50.0f, uint32_t seed = 0)
    {
        // The count before growing is the new particle's index, which the caller gets back to look
        // the particle up later.
        const size_t i = size_t(particles.count);
        particles.Resize(i + 1);
        for (int axis = 0; axis < 3; ++axis)
        {
            particles.position[axis][i] = (&position.x)[axis];
            particles.velocity[axis][i] = particles.animatedVelocity[axis][i] = 0.0f;
        }
        particles.agePercent[i] = agePercent;
        particles.invStartLifetime[i] = 1.0f;
        particles.randomSeed[i] = seed;
        // The modifier array has no elements until SetUsesSpeedModifier is called, so writing to
        // it without this check would run out of bounds. Tests that want the 1 written here make
        // that call before Add.
        if (particles.usesSpeedModifier)
            particles.speedModifier[i] = 1.0f;
        return i;
    }
    // The module takes one time step per lane of a group of four, not one per particle. This
    // overload gives all four lanes the same step.
    void Step(float dt) { Step(std::array<float, 4>{dt, dt, dt, dt}); }
    // Lane i % 4 of the steps applies to particle i, in each group alike. The end is the particle
    // count, which need not be a multiple of four.
    void Step(const std::array<float, 4>& dt) { module.Update(settings, state, particles, 0, size_t(particles.count), dt.data()); }
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity[0][i], particles.animatedVelocity[1][i], particles.animatedVelocity[2][i]);
    }
    Vector3f Position(size_t i) const { return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]); }
    void ExpectAnimated(size_t i, const Vector3f& expected, float tolerance) const
    {
        const Vector3f v = Animated(i);
        EXPECT_NEAR(v.x, expected.x, tolerance) << "particle " << i;
        EXPECT_NEAR(v.y, expected.y, tolerance) << "particle " << i;
        EXPECT_NEAR(v.z, expected.z, tolerance) << "particle " << i;
    }
    // A world-space system whose matrices are not numbers: any pass that runs
    // leaves non-numbers behind.
    void PoisonTheMatrices()
    {
        // World space makes even a linear pass with local curves need a matrix. Zero times a
        // non-number is still a non-number, so a pass that runs with all velocities 0 is caught
        // too, which finite matrices would hide.
        settings.moveWithTransform = kParticleSimulationWorld;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                state.localToWorld.Get(row, column) = state.worldToLocal.Get(row, column) = std::numeric_limits<float>::quiet_NaN();
    }

    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemParticles particles;
    VelocityModule module;
};

// ---------------------------------------------------------------------------
// Stored form

void FillEveryField(VelocityModule& m)
{
    // The modes repeat every five curves, so x and orbitalZ share one, but the scales run from 1
    // to 11. Two fields swapped in the transfer therefore still differ, as 1 against 6 for that
    // pair.
    MinMaxCurve* curves[11] = {&m.x, &m.y, &m.z, &m.orbitalX, &m.orbitalY, &m.orbitalZ, &m.orbitalOffsetX, &m.orbitalOffsetY, &m.orbitalOffsetZ, &m.radial, &m.speedModifier};
    for (int k = 0; k < 11; ++k)
        MakeCurve(*curves[k], CurveEvaluator(k % kCurveEvaluatorCount), 1.0f + float(k));
    m.SetEnabled(true);
    m.inWorldSpace = true;
}

// Writes a module in which the curves cover all five evaluator kinds, reads the bytes into a new
// one and compares the two curve by curve.
TEST(VelocityModuleTransfer, ABinaryRoundTripKeepsEveryField)
{
    VelocityModule source(kMemTempAlloc);
    FillEveryField(source);
    const dynamic_array<uint8_t> bytes = WriteBinary(source, "VelocityModule");
    EXPECT_EQ(bytes.size() % 4, 0u) << "padded after inWorldSpace";
    VelocityModule read(kMemTempAlloc);
    ReadBinary(read, bytes, "VelocityModule");
    EXPECT_TRUE(read.GetEnabled());
    EXPECT_TRUE(read.inWorldSpace);
    // Both lists name the fields in the same order, since the loop pairs them by index. A new
    // curve has to go into both, and into FillEveryField.
    const MinMaxCurve* written[11] = {&source.x, &source.y, &source.z, &source.orbitalX, &source.orbitalY, &source.orbitalZ,
                                      &source.orbitalOffsetX, &source.orbitalOffsetY, &source.orbitalOffsetZ, &source.radial, &source.speedModifier};
    const MinMaxCurve* back[11] = {&read.x, &read.y, &read.z, &read.orbitalX, &read.orbitalY, &read.orbitalZ,
                                   &read.orbitalOffsetX, &read.orbitalOffsetY, &read.orbitalOffsetZ, &read.radial, &read.speedModifier};
    for (int k = 0; k < 11; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(back[k]->GetState(), written[k]->GetState());
        EXPECT_EQ(back[k]->GetScalar(), written[k]->GetScalar());
        EXPECT_EQ(back[k]->GetMinScalar(), written[k]->GetMinScalar());
        // This flag follows from the keys and is rebuilt during the transfer, so equal flags show
        // that the read ended with a rebuild.
        EXPECT_EQ(back[k]->IsOptimized(), written[k]->IsOptimized());
        // FindMaxCurve's result is dereferenced below, so it is asked for just in the two modes in
        // which MakeCurve has filled a max curve.
        if (written[k]->GetState() == kMinMaxCurveCurve || written[k]->GetState() == kMinMaxCurveTwoCurves)
        {
            EXPECT_EQ(back[k]->FindMaxCurve()->curve.GetKeys().size(), written[k]->FindMaxCurve()->curve.GetKeys().size());
        }
    }
}

// Walks the children of the root in stored order. The order matters as much as the names, because
// the plain binary form is read back by position.
TEST(VelocityModuleTransfer, TheTypeTreeHoldsElevenCurvesTheWorldSpaceSwitchAndAlignment)
{
    VelocityModule module(kMemTempAlloc);
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(module, "VelocityModule");
    const char* const expected[] = {"enabled", "x", "y", "z", "orbitalX", "orbitalY", "orbitalZ", "orbitalOffsetX", "orbitalOffsetY",
                                    "orbitalOffsetZ", "radial", "speedModifier", "inWorldSpace"};
    size_t index = 0;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next(), ++index)
    {
        // Has to stop the test, not just report: a surplus field would otherwise index past the
        // end of the expected names. Too few fields are caught by the count after the loop.
        ASSERT_LT(index, std::size(expected));
        EXPECT_STREQ(field.Name(), expected[index]);
        // Index 0 is "enabled" and index 12 is "inWorldSpace", both one-byte bools. The eleven
        // between them are curves.
        const bool curve = index >= 1 && index <= 11;
        EXPECT_STREQ(field.Type(), curve ? "MinMaxCurve" : "bool") << field.Name();
        if (!curve)
        {
            EXPECT_EQ(field.GetNode().m_ByteSize, 1) << field.Name();
        }
    }
    EXPECT_EQ(index, std::size(expected));
    const TypeTreeIterator last = tree.Root().Children().Last();
    EXPECT_STREQ(last.Name(), "inWorldSpace");
    EXPECT_NE(last.GetNode().m_MetaFlag & 0x4000u, 0u) << "aligned after the switch";
}

// Stored data of a layout that had only the linear curves.
struct LinearOnlyVelocity
{
    // Takes the module's own type name, so the stored data passes for a VelocityModule that merely
    // has fewer fields.
    static const char* GetTypeString() { return "VelocityModule"; }
    MinMaxCurve x{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
    }
};

// The destination gets its values before the read. Of these, x is replaced by the stored 4, while
// the others have no stored counterpart and must come through unchanged.
TEST(VelocityModuleTransfer, TheTolerantReadKeepsTheFieldsItDoesNotFind)
{
    LinearOnlyVelocity old;
    old.x.Reset(kMinMaxCurveScalar, 4.0f);
    VelocityModule read(kMemTempAlloc);
    // These differ from what a new module holds (a radial speed of 0 and a modifier of 1), so a
    // read that reset absent fields to their defaults would fail here.
    read.radial.Reset(kMinMaxCurveTwoScalars, 2.0f);
    read.speedModifier.Reset(kMinMaxCurveScalar, 0.5f);
    read.inWorldSpace = true;
    read.SetEnabled(true);
    ReadTolerant(old, 1, read, "VelocityModule");
    EXPECT_EQ(read.x.GetScalar(), 4.0f);
    EXPECT_EQ(read.radial.GetState(), kMinMaxCurveTwoScalars);
    EXPECT_EQ(read.radial.GetScalar(), 2.0f);
    EXPECT_EQ(read.speedModifier.GetScalar(), 0.5f);
    EXPECT_TRUE(read.inWorldSpace);
    EXPECT_TRUE(read.GetEnabled());
}

// Maps each ID to itself, so a remap run with it changes nothing, and counts how often it was
// asked.
class CountingIDs : public GenerateIDFunctor
{
public:
    int32_t MapInstanceID(int32_t id, uint32_t) override
    {
        ++calls;
        return id;
    }
    int calls = 0;
};

TEST(VelocityModuleTransfer, EveryKindRebuildsTheOptimizedFormsAndTheRemapperTouchesNoOtherField)
{
    // Keys changed without a rebuild (a curve too long for the polynomial
    // form made short): the flag is stale until a transfer runs.
    auto stale = [](VelocityModule& m) {
        m.x.Reset(kMinMaxCurveCurve, 1.0f);
        // Five keys are too many for the polynomial form, so the Rebuild after them clears the
        // flag.
        const Keyframe many[5] = {Keyframe(0.0f, 0.0f), Keyframe(0.25f, 1.0f), Keyframe(0.5f, 0.0f), Keyframe(0.75f, 1.0f), Keyframe(1.0f, 0.0f)};
        m.x.GetMaxCurve().curve.Assign(many, many + 5);
        m.x.Rebuild();
        // Two keys would fit, but without another Rebuild the flag stays false. That is the state
        // in which each transfer below must find the curve, or its check would pass without any
        // rebuild.
        const Keyframe two[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        m.x.GetMaxCurve().curve.Assign(two, two + 2);
        m.inWorldSpace = true;
        // A failure here leaves the lambda and not the test, so the checks after the call still
        // run.
        ASSERT_FALSE(m.x.IsOptimized());
    };
    {
        VelocityModule m(kMemTempAlloc);
        stale(m);
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer builder(tree, 0);
        // Building a type tree stores no values, yet it runs the same Transfer function and so has
        // to refresh the flag as well.
        builder.TransferRoot(m, "VelocityModule");
        EXPECT_TRUE(m.x.IsOptimized()) << "type tree";
    }
    VelocityModule written(kMemTempAlloc);
    stale(written);
    const dynamic_array<uint8_t> bytes = WriteBinary(written, "VelocityModule");
    // Checked on the module that was written, not on the copy: writing rebuilds its source.
    EXPECT_TRUE(written.x.IsOptimized()) << "binary write";
    VelocityModule read(kMemTempAlloc);
    ReadBinary(read, bytes, "VelocityModule");
    EXPECT_TRUE(read.x.IsOptimized()) << "binary read";
    VelocityModule tolerant(kMemTempAlloc);
    VelocityModule source(kMemTempAlloc);
    // A separate source is needed, because the binary write has already rebuilt the first one.
    stale(source);
    ReadTolerant(source, 1, tolerant, "VelocityModule");
    EXPECT_TRUE(tolerant.x.IsOptimized()) << "tolerant read";
    {
        VelocityModule m(kMemTempAlloc);
        stale(m);
        CountingIDs ids;
        PPtrRemapTransfer remap;
        remap.SetGenerateIDFunctor(&ids);
        remap.TransferRoot(m, "VelocityModule");
        EXPECT_TRUE(m.x.IsOptimized()) << "remap";
        EXPECT_TRUE(m.inWorldSpace);
        EXPECT_EQ(ids.calls, 0) << "the module holds no reference";
    }
}

// ---------------------------------------------------------------------------
// The per-step pass

TEST_F(VelocityModuleTest, XYZInDifferentModesLogAnErrorOnEveryCallAndNoPassRuns)
{
    ScopedLogCapture capture;
    module.x.Reset(kMinMaxCurveScalar, 1.0f);
    module.y.Reset(kMinMaxCurveCurve, 1.0f);
    module.orbitalY.Reset(kMinMaxCurveScalar, 2.0f);
    module.speedModifier.Reset(kMinMaxCurveScalar, 3.0f);
    particles.SetUsesSpeedModifier();
    for (int i = 0; i < 4; ++i)
        Add(Vector3f(1.0f, 0.0f, 0.0f));
    Step(0.1f);
    Step(0.1f);
    // The whole-lifetime pass makes the same check, and it is the third of the three logged
    // errors. It must leave the positions untouched too.
    module.UpdateAnalytic(settings, state, particles);
    ASSERT_EQ(capture.CountContaining(kVelocityModeMismatchMessage), 3u) << "two steps and one rebuild";
    for (const CapturedLogEntry& entry : capture.Entries())
        EXPECT_EQ(entry.mode, kLogModeError);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Animated(i), Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(Position(i), Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(particles.speedModifier[i], 1.0f) << "not even the speed modifier";
    }
}

// The module's own modifier is the constant 1 at first, so the early part tests the storing and
// the later part the evaluation.
TEST_F(VelocityModuleTest, TheSpeedModifierIsWrittenOverOnlyWhereItsArrayIs)
{
    for (int i = 0; i < 4; ++i)
        Add(Vector3f(0.0f, 0.0f, 0.0f), 30.0f, uint32_t(i * 977));
    Step(0.1f);
    EXPECT_EQ(particles.speedModifier.size(), 0u) << "no array, nothing written";
    particles.SetUsesSpeedModifier();
    for (int step = 0; step < 2; ++step)
    {
        // A modifier that was multiplied in rather than stored would leave 7 here, since the
        // module's value is 1. The second round shows that nothing builds up over steps.
        for (size_t i = 0; i < 4; ++i)
            particles.speedModifier[i] = 7.0f;
        Step(0.1f);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(particles.speedModifier[i], 1.0f) << "the constant 1, stored over the old value";
    }
    // Two curves: 0 to 0.5 below, 1 to 3 above; each particle mixes by its own value.
    module.speedModifier.Reset(kMinMaxCurveTwoCurves, 1.0f);
    // Each slope equals the rise between its keys (0.5 and 2 over a span of 1), so both cubics are
    // straight lines and the limits at any age can be worked out by hand.
    SetKeys(module.speedModifier.GetMinCurve().curve, {{0.0f, 0.0f, 0.5f}, {1.0f, 0.5f, 0.5f}});
    SetKeys(module.speedModifier.GetMaxCurve().curve, {{0.0f, 1.0f, 2.0f}, {1.0f, 3.0f, 2.0f}});
    module.speedModifier.Rebuild();
    ASSERT_EQ(SelectCurveEvaluator(module.speedModifier), kCurveOptimizedTwoCurves);
    Step(0.1f);
    for (size_t i = 0; i < 4; ++i)
    {
        // At age 30 % the lower curve is at 0.3 * 0.5 = 0.15 and the upper one at 1 + 0.3 * 2 =
        // 1.6. A mix by any random value from 0 to 1 lies between them.
        EXPECT_GE(particles.speedModifier[i], 0.15f - 1e-6f);
        EXPECT_LE(particles.speedModifier[i], 1.6f + 1e-6f);
    }
    // Ages are equal, so only the seeds, 0 and 977, can make these two differ.
    EXPECT_NE(particles.speedModifier[0], particles.speedModifier[1]);
}

// One pairing of the simulation space with the axes of the linear curves. The name goes into the
// trace of a failure.
struct LinearCase
{
    const char* name;
    int32_t space;
    bool inWorldSpace;
};

TEST_F(VelocityModuleTest, TheLinearPassRunsWhenItsCurvesCanContributeAndTurnsItsVelocityIntoTheSimulationSpace)
{
    // Constant 0 everywhere: skipped, so the poisoned matrices are never read.
    PoisonTheMatrices();
    const size_t p = Add(Vector3f(0.0f, 0.0f, 0.0f));
    Step(0.1f);
    EXPECT_EQ(Animated(p), Vector3f(0.0f, 0.0f, 0.0f));

    // Two constants with scalar 0 and minScalar -1: runs, each value in [-1, 0].
    state.localToWorld.SetIdentity();
    state.worldToLocal.SetIdentity();
    for (MinMaxCurve* c : {&module.x, &module.y, &module.z})
    {
        // A gate that looked at the scalar alone would skip these curves, although the mix between
        // -1 and 0 is nearly always non-zero.
        c->Reset(kMinMaxCurveTwoScalars, 0.0f);
        c->SetMinScalar(-1.0f);
    }
    for (uint32_t seed = 1; seed < 8; ++seed)
        Add(Vector3f(0.0f, 0.0f, 0.0f), 50.0f, seed * 1000003u);
    Step(0.1f);
    bool moved = false;
    for (size_t i = 0; i < size_t(particles.count); ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_GE(particles.animatedVelocity[axis][i], -1.0f);
            EXPECT_LE(particles.animatedVelocity[axis][i], 0.0f);
            moved = moved || particles.animatedVelocity[axis][i] != 0.0f;
        }
    EXPECT_TRUE(moved);

    // A turned, scaled emitter: local velocities turn with it into world
    // space; world velocities turn back by the inverse and keep the scale.
    Matrix4x4f localToWorld;
    // A quarter turn about z carries local x to world y and local y to world -x. The three scales
    // differ, so using the scale of the wrong axis changes the result, and the translation of 5
    // must not show up in a velocity.
    localToWorld.SetTRS(Vector3f(5.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)), Vector3f(2.0f, 3.0f, 4.0f));
    state.localToWorld = localToWorld;
    ASSERT_TRUE(InvertAffineMatrix(localToWorld, state.worldToLocal));
    state.emitterScale = Vector3f(2.0f, 3.0f, 4.0f);
    module.x.Reset(kMinMaxCurveScalar, 0.0f);
    module.y.Reset(kMinMaxCurveScalar, 1.0f);
    module.z.Reset(kMinMaxCurveScalar, 0.0f);
    const Vector3f v(0.0f, 1.0f, 0.0f);
    const LinearCase cases[] = {
        {"local, local velocity", kParticleSimulationLocal, false},
        {"world, local velocity", kParticleSimulationWorld, false},
        {"local, world velocity", kParticleSimulationLocal, true},
        {"world, world velocity", kParticleSimulationWorld, true},
    };
    // In the order of the cases: (0, 1, 0) as it is; (-3, 0, 0), scaled by 3 and turned to -x;
    // (1.5, 0, 0), the scaled world velocity (0, 3, 0) turned back to local x and divided by that
    // axis' scale of 2; and (0, 3, 0) unturned.
    const Vector3f expected[] = {
        v,
        state.localToWorld.MultiplyVector3(v),
        state.worldToLocal.MultiplyVector3(Vector3f(0.0f, state.emitterScale.y, 0.0f)),
        Vector3f(0.0f, state.emitterScale.y, 0.0f),
    };
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(cases[c].name);
        settings.moveWithTransform = cases[c].space;
        module.inWorldSpace = cases[c].inWorldSpace;
        // Clears what the steps before have left, so each expectation holds one case alone.
        for (int axis = 0; axis < 3; ++axis)
            particles.animatedVelocity[axis][p] = 0.0f;
        Step(0.1f);
        ExpectAnimated(p, expected[c], 1e-6f);
    }
}

// Groups of four starting at 8 are 8 to 11 and 12 to 15. An end of 13 falls inside the second, so
// 13 to 15 are written as well, while 7 and 16 on either side must stay 0.
TEST_F(VelocityModuleTest, AWalkFromEightToThirteenWritesWholeGroupsAndNothingBeyond)
{
    // Room is reserved up front, so this test sees just the range that is written and not the
    // growing of the arrays.
    particles.Reserve(32);
    for (int i = 0; i < 20; ++i)
        Add(Vector3f(0.0f, 0.0f, 0.0f));
    module.x.Reset(kMinMaxCurveScalar, 1.0f);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    module.Update(settings, state, particles, 8, 13, dt);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(particles.animatedVelocity[0][i], i >= 8 && i < 16 ? 1.0f : 0.0f) << i;
}

// Five particles need two groups, and the second one reaches index 7, so the arrays must have room
// for 8 before it is stored.
TEST_F(VelocityModuleTest, ArraysWithoutRoomForTheLastGroupGrowFirst)
{
    for (int i = 0; i < 5; ++i)
        Add(Vector3f(0.0f, 0.0f, 0.0f));
    // The premise of the test: with room for 8 from the start, the growing would not be exercised.
    ASSERT_LT(particles.GetCapacity(), 8u);
    module.x.Reset(kMinMaxCurveScalar, 1.0f);
    Step(0.1f);
    EXPECT_GE(particles.GetCapacity(), 8u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(particles.animatedVelocity[0][i], 1.0f);
}

// ---------------------------------------------------------------------------
// The orbital and radial pass

TEST_F(VelocityModuleTest, ARadialSpeedPushesAwayFromTheCentre)
{
    module.radial.Reset(kMinMaxCurveScalar, 0.5f);
    const size_t p = Add(Vector3f(1.0f, 0.0f, 0.0f));
    Step(1.0f);
    ExpectAnimated(p, Vector3f(0.5f, 0.0f, 0.0f), 1e-6f);
}

// The turn takes (1, 0, 0) to (0, 0, -1), so the displacement over one second is (-1, 0, -1). The
// velocity is the chord to the end point and not the tangent at the start, which would have no x
// part. inWorldSpace concerns the linear curves, so it must change nothing here.
TEST_F(VelocityModuleTest, AQuarterTurnAboutYCarriesXToMinusZInAnySpaceOfTheLinearCurves)
{
    module.orbitalY.Reset(kMinMaxCurveScalar, kHalfPi);
    for (const bool inWorld : {false, true})
    {
        module.inWorldSpace = inWorld;
        const size_t p = Add(Vector3f(1.0f, 0.0f, 0.0f));
        Step(1.0f);
        ExpectAnimated(p, Vector3f(-1.0f, 0.0f, -1.0f), 1e-6f);
    }
}

TEST_F(VelocityModuleTest, NothingIsAddedOnTheCentreOrForStepsOfAMicrosecondOrLess)
{
    module.orbitalZ.Reset(kMinMaxCurveScalar, 2.0f);
    module.radial.Reset(kMinMaxCurveScalar, 3.0f);
    // Moves the centre to (0.5, 0, 0), exactly where the first particle is placed. It has no
    // direction to be pushed in, and a distance of 0 must not be divided by.
    module.orbitalOffsetX.Reset(kMinMaxCurveScalar, 0.5f);
    const size_t centre = Add(Vector3f(0.5f, 0.0f, 0.0f));
    Step(1.0f);
    EXPECT_EQ(Animated(centre), Vector3f(0.0f, 0.0f, 0.0f));

    for (int i = 0; i < 3; ++i)
        Add(Vector3f(2.0f, 1.0f, 0.0f));
    for (int axis = 0; axis < 3; ++axis)
        particles.animatedVelocity[axis][centre] = 0.0f;
    // One step per lane, so a single group tests the limit on both sides: lane 1 sits exactly on
    // 1e-6 and must add nothing. Since the displacement is divided by the step, a step of 0
    // without the limit would yield non-numbers.
    Step({0.0f, 1e-6f, 0.5f, 1e-7f});
    EXPECT_EQ(Animated(1), Vector3f(0.0f, 0.0f, 0.0f)) << "dt 1e-6";
    EXPECT_EQ(Animated(3), Vector3f(0.0f, 0.0f, 0.0f)) << "dt 1e-7";
    EXPECT_NE(Animated(2), Vector3f(0.0f, 0.0f, 0.0f)) << "dt 0.5";
}

// The added velocity is multiplied by the modifier when the particle moves, so it has to be
// divided by it here. Otherwise the particle would overshoot the end of its turn.
TEST_F(VelocityModuleTest, TheSpeedModifierScalesTheTurnAndTheAddedVelocityMovesByExactlyItsDisplacement)
{
    module.orbitalY.Reset(kMinMaxCurveScalar, kHalfPi);
    particles.SetUsesSpeedModifier();
    // Add has left 1 in the particle's array, which would give an eighth of a turn in half a
    // second. The full quarter turn below therefore also shows that the step stores the new
    // modifier before the orbital pass reads it.
    module.speedModifier.Reset(kMinMaxCurveScalar, 2.0f);
    const size_t p = Add(Vector3f(1.0f, 0.0f, 0.0f));
    Step(0.5f);
    // Twice the angle (a quarter turn in half a second): d = (-1, 0, -1), added d / (2 * 0.5).
    ExpectAnimated(p, Vector3f(-1.0f, 0.0f, -1.0f), 1e-6f);

    // The divisor, modifier times step, is now 0, so this lane has to be left out just like one
    // with no time step.
    module.speedModifier.Reset(kMinMaxCurveScalar, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
        particles.animatedVelocity[axis][p] = 0.0f;
    Step(0.5f);
    EXPECT_EQ(Animated(p), Vector3f(0.0f, 0.0f, 0.0f)) << "modifier 0: no motion, nothing added";
}

// Seen from the emitter at 10 the particle is at (1, 0, 0), so the answer equals that of the local
// quarter turn. About the world origin its x would change by -11 instead. The tolerance is wider
// because the local position comes from a difference of larger numbers.
TEST_F(VelocityModuleTest, AWorldSystemOrbitsItsEmittersPlaceNotTheWorldOrigin)
{
    settings.moveWithTransform = kParticleSimulationWorld;
    state.localToWorld.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    state.worldToLocal.SetTranslate(Vector3f(-10.0f, 0.0f, 0.0f));
    module.orbitalY.Reset(kMinMaxCurveScalar, kHalfPi);
    const size_t p = Add(Vector3f(11.0f, 0.0f, 0.0f));
    Step(1.0f);
    ExpectAnimated(p, Vector3f(-1.0f, 0.0f, -1.0f), 1e-5f);
}

// The matrices are non-numbers, so an exact 0 proves that the pass did not run at all, rather than
// that it ran and added nothing.
TEST_F(VelocityModuleTest, OffsetsAloneNeverStartTheOrbitalPass)
{
    PoisonTheMatrices();
    module.orbitalOffsetX.Reset(kMinMaxCurveScalar, 3.0f);
    // The scalar is 0 and the minimum 2. Unlike the gate of the linear curves, which runs for such
    // a range, the orbital one goes by the scalar.
    module.radial.Reset(kMinMaxCurveTwoScalars, 0.0f);
    module.radial.SetMinScalar(2.0f);
    const size_t p = Add(Vector3f(1.0f, 0.0f, 0.0f));
    Step(1.0f);
    EXPECT_EQ(Animated(p), Vector3f(0.0f, 0.0f, 0.0f)) << "nor a radial range whose scalar is 0";
}

TEST(OrbitalSinCos, ThePolynomialIsWithinTwoMillionthsOfTheLibraryOverFourTurnsEachWay)
{
    double worst = 0.0;
    // The samples are 8 pi / 4000 apart, so index 0 is -4 pi and index 4000 is 4 pi. The last
    // group starts at 4000 and goes three samples past the end.
    constexpr int kSamples = 4001;
    for (int k = 0; k < kSamples; k += 4)
    {
        float angles[4];
        for (int lane = 0; lane < 4; ++lane)
            angles[lane] = float(-4.0 * M_PI + 8.0 * M_PI * double(k + lane) / double(kSamples - 1));
        math4::float4 s, c;
        OrbitalSinCos(math4::Load(angles), s, c);
        float sines[4], cosines[4];
        math4::Store(sines, s);
        math4::Store(cosines, c);
        for (int lane = 0; lane < 4; ++lane)
        {
            // The library works on the angle already rounded to float, so rounding the angle is
            // not counted as an error of the polynomial.
            worst = std::max(worst, std::fabs(double(sines[lane]) - std::sin(double(angles[lane]))));
            worst = std::max(worst, std::fabs(double(cosines[lane]) - std::cos(double(angles[lane]))));
        }
    }
    EXPECT_LE(worst, 2e-6);
}

// Records what the kernel evaluated for each group.
struct RecordingOrbitalStep
{
    // A pointer, because the functor is passed as a temporary and its call operator is const. The
    // caller's vector has to outlive the kernel call.
    std::vector<OrbitalTerms>* terms;
    void operator()(ParticleSystemParticles&, size_t, const OrbitalSpaceLanes&, math4::float4, math4::float4, const OrbitalTerms& t) const
    {
        terms->push_back(t);
    }
};

float Lane(math4::float4 v, int lane)
{
    float f[4];
    math4::Store(f, v);
    return f[lane];
}

// Distance in units of the last place of the larger magnitude.
float UlpsApart(float a, float b, float scale)
{
    // The unit is taken at `scale`, not at a or b, so two results close to 0 are not judged by the
    // tiny spacing found there. At scale 20 one unit is 2^-19, about 1.9e-6.
    const float unit = std::nextafter(scale, INFINITY) - scale;
    return std::fabs(a - b) / unit;
}

// Holds the orbital kernels against a plain reference on eight particles, two full groups. Each
// check first calls one kernel with a recording step to compare the evaluated terms, then runs the
// module's own Update to compare the final velocity. The module is therefore set up so that it
// would select the very kernel under test.
class OrbitalFamilyTest : public VelocityModuleTest
{
protected:
    void SetUp() override
    {
        VelocityModuleTest::SetUp();
        // Before Add, so that each new particle gets its modifier entry.
        particles.SetUsesSpeedModifier();
        // Both ends of the life are included, and 40 % falls on the middle key of the optimized
        // curve, where one segment hands over to the next.
        const float ages[8] = {0.0f, 12.5f, 33.0f, 40.0f, 61.0f, 77.0f, 99.0f, 100.0f};
        for (int i = 0; i < 8; ++i)
        {
            // The seed product wraps around in unsigned arithmetic, which is well defined and
            // gives eight different seeds.
            Add(Vector3f(1.0f + 0.3f * float(i), 0.5f - 0.2f * float(i), 0.25f * float(i % 3)), ages[i], 0x9E3779B9u * uint32_t(i + 1));
        }
        // Each particle's own modifier between 0.25 and 2 in every step.
        module.speedModifier.Reset(kMinMaxCurveTwoScalars, 2.0f);
        module.speedModifier.SetMinScalar(0.25f);
        Matrix4x4f localToWorld;
        // A rotation about a slanted axis with unequal scales, so that no matrix element can be
        // left out unnoticed. The quaternion has unit length: 0.01 + 0.04 + 0.09 leaves 0.86 for
        // the square of w.
        localToWorld.SetTRS(Vector3f(1.0f, -2.0f, 0.5f), Quaternionf(0.1f, 0.2f, 0.3f, 0.927362f), Vector3f(1.5f, 1.0f, 0.75f));
        state.localToWorld = localToWorld;
        InvertAffineMatrix(localToWorld, state.worldToLocal);
        settings.moveWithTransform = kParticleSimulationWorld;
    }

    template <int kIndex>
    void CheckTriple()
    {
        // The index is read as three base-5 digits: 38 = 1 * 25 + 2 * 5 + 3 means orbital 1,
        // offset 2, radial 3. They are constexpr because they become template arguments of the
        // kernel.
        constexpr CurveEvaluator kOrbital = CurveEvaluator(kIndex / 25);
        constexpr CurveEvaluator kOffset = CurveEvaluator(kIndex / 5 % 5);
        constexpr CurveEvaluator kRadial = CurveEvaluator(kIndex % 5);
        SCOPED_TRACE(testing::Message() << "orbital " << int(kOrbital) << ", offset " << int(kOffset) << ", radial " << int(kRadial));
        MakeCurve(module.orbitalX, kOrbital, 1.3f);
        MakeCurve(module.orbitalY, kOrbital, -0.7f);
        MakeCurve(module.orbitalZ, kOrbital, 2.1f);
        MakeCurve(module.orbitalOffsetX, kOffset, 0.4f);
        MakeCurve(module.orbitalOffsetY, kOffset, -0.3f);
        MakeCurve(module.orbitalOffsetZ, kOffset, 0.2f);
        MakeCurve(module.radial, kRadial, 0.7f);
        // Guards the second half of the check: Step goes through the module's own selection, so a
        // different choice there would test another kernel than the one named in the trace.
        const OrbitalKernelChoice choice = SelectOrbitalKernel(module);
        ASSERT_EQ(choice.orbital, kOrbital);
        ASSERT_EQ(choice.offset, kOffset);
        ASSERT_EQ(choice.radial, kRadial);
        CheckAgainstReference([&](const OrbitalSpaceLanes& space, const float* dt, std::vector<OrbitalTerms>& terms) {
            ApplyOrbitalVelocity<kOrbital, kOffset, kRadial>(module, particles, 0, 8, space, dt, RecordingOrbitalStep{&terms});
        });
    }

    // The terms bit for bit, the added velocity within a few units of the
    // last place (the estimates of the reciprocals).
    template <class Record>
    void CheckAgainstReference(Record record)
    {
        // The same step goes to the kernel, to the module and to the reference; a difference would
        // show as a false mismatch of the velocities.
        const float dt = 0.05f;
        const float steps[4] = {dt, dt, dt, dt};
        Matrix4x4f toSimulation, toLocal;
        GetSpaceConversionTransforms(true, false, state.localToWorld, state.worldToLocal, toSimulation, toLocal);
        std::vector<OrbitalTerms> terms;
        // Runs before Step, while the particles still have the state that the reference terms are
        // computed from.
        record(OrbitalSpaceLanes(toSimulation, toLocal), steps, terms);
        ASSERT_EQ(terms.size(), 2u);
        for (size_t i = 0; i < 8; ++i)
        {
            const VelocityReference::Terms expected = VelocityReference::OrbitalTerms(module, particles, i);
            // Particle 6, for example, is in group 1, lane 2.
            const OrbitalTerms& group = terms[i / 4];
            const int lane = int(i % 4);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Comparing bits is stricter than comparing floats, for which 0 and -0 are equal.
                // It holds just as long as kernel and reference do the same operations in the same
                // order.
                EXPECT_EQ(std::bit_cast<uint32_t>(Lane(group.omega[axis], lane)), std::bit_cast<uint32_t>(expected.omega[axis])) << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(Lane(group.offset[axis], lane)), std::bit_cast<uint32_t>(expected.offset[axis])) << i;
            }
            EXPECT_EQ(std::bit_cast<uint32_t>(Lane(group.radial, lane)), std::bit_cast<uint32_t>(expected.radial)) << i;
        }
        for (int axis = 0; axis < 3; ++axis)
            std::fill(particles.animatedVelocity[axis].begin(), particles.animatedVelocity[axis].end(), 0.0f);
        ParticleSystemParticles reference(kMemTempAlloc);
        // The sizes and the modifier array must be in place before CopyForReference, which writes
        // by index and does not grow anything.
        reference.Resize(size_t(particles.count));
        reference.SetUsesSpeedModifier();
        // Copied before Step, because Step changes both the modifiers and the velocities that the
        // reference has to start from.
        CopyForReference(reference);
        Step(dt);
        ASSERT_TRUE(VelocityReference::Update(module, settings, state, reference, 0, size_t(reference.count), dt));
        for (size_t i = 0; i < 8; ++i)
        {
            // The velocity is a displacement divided by 0.05, so rounding errors of the position's
            // size come out 20 times larger. For the last particle the largest coordinate is 3.1,
            // so the scale is 62, one unit is about 3.8e-6 and eight of them allow about 3.1e-5.
            const float scale = 20.0f * std::max({1.0f, std::fabs(particles.position[0][i]), std::fabs(particles.position[1][i]),
                                                  std::fabs(particles.position[2][i])});
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_LE(UlpsApart(particles.animatedVelocity[axis][i], reference.animatedVelocity[axis][i], scale), 8.0f)
                    << "particle " << i << " axis " << axis << ": " << particles.animatedVelocity[axis][i] << " against "
                    << reference.animatedVelocity[axis][i];
        }
    }

    void CopyForReference(ParticleSystemParticles& reference) const
    {
        for (size_t i = 0; i < size_t(particles.count); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                reference.position[axis][i] = particles.position[axis][i];
                reference.velocity[axis][i] = particles.velocity[axis][i];
                reference.animatedVelocity[axis][i] = particles.animatedVelocity[axis][i];
            }
            reference.agePercent[i] = particles.agePercent[i];
            reference.invStartLifetime[i] = particles.invStartLifetime[i];
            reference.randomSeed[i] = particles.randomSeed[i];
            reference.speedModifier[i] = particles.speedModifier[i];
        }
    }

    // The fold over the comma operator calls the checks one after another in index order. All of
    // them share the fixture's module, which works because each check sets up all seven curves
    // again.
    template <int... kIndex>
    void CheckTriples(std::integer_sequence<int, kIndex...>)
    {
        (CheckTriple<kIndex>(), ...);
    }
};

TEST_F(OrbitalFamilyTest, EveryOneOfTheHundredAndTwentyFiveKernelsMatchesThePlainReference)
{
    CheckTriples(std::make_integer_sequence<int, kCurveEvaluatorCount * kCurveEvaluatorCount * kCurveEvaluatorCount>());
}

// The group's evaluator is chosen from its three curves together, then each member may fall back
// to its own. Both outcomes are tested: a group led by two optimized curves and one that ends up
// general.
TEST_F(OrbitalFamilyTest, AGroupMemberOfAnotherModeIsEvaluatedByItsOwnEvaluatorWithoutReadingCurvesItLacks)
{
    // Led by two curves with all three optimized: the one-curve member has no
    // min curve at all (it was never in two-curve mode).
    MinMaxCurve fresh(kMemParticles);
    // Assigning a newly made curve makes sure that there is no min curve, so an evaluator that
    // reads one for this member would be caught.
    module.orbitalY = fresh;
    MakeCurve(module.orbitalX, kCurveOptimizedTwoCurves, 1.0f);
    MakeCurve(module.orbitalY, kCurveOptimized, 2.0f);
    ASSERT_FALSE(module.orbitalY.HasMinCurve());
    MakeCurve(module.orbitalZ, kCurveOptimizedTwoCurves, 0.5f);
    MakeCurve(module.radial, kCurveConstant, 0.1f);
    ASSERT_EQ(SelectOrbitalKernel(module).orbital, kCurveOptimizedTwoCurves);
    ASSERT_EQ(SelectMemberEvaluator(kCurveOptimizedTwoCurves, module.orbitalY), kCurveOptimized);
    CheckAgainstReference([&](const OrbitalSpaceLanes& space, const float* dt, std::vector<OrbitalTerms>& terms) {
        ApplyOrbitalVelocity<kCurveOptimizedTwoCurves, kCurveConstant, kCurveConstant>(module, particles, 0, 8, space, dt, RecordingOrbitalStep{&terms});
    });

    // Two curves, one curve, a constant: not all optimized, so general for
    // the group, and the constant member keeps its scalar.
    module.orbitalZ.Reset(kMinMaxCurveScalar, 0.75f);
    // The choice rests on all three members: one constant among two curve modes already rules out
    // the optimized group evaluator.
    ASSERT_EQ(SelectOrbitalKernel(module).orbital, kCurveGeneral);
    std::vector<OrbitalTerms> terms;
    Matrix4x4f identity;
    identity.SetIdentity();
    const float dt[4] = {0.05f, 0.05f, 0.05f, 0.05f};
    // Identity matrices will do, because this run looks at the evaluated terms and they do not
    // depend on the space.
    ApplyOrbitalVelocity<kCurveGeneral, kCurveConstant, kCurveConstant>(module, particles, 0, 8, OrbitalSpaceLanes(identity, identity), dt,
                                                                        RecordingOrbitalStep{&terms});
    ASSERT_EQ(terms.size(), 2u);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(Lane(terms[1].omega[2], lane), 0.75f);
    CheckAgainstReference([&](const OrbitalSpaceLanes& space, const float* steps, std::vector<OrbitalTerms>& recorded) {
        ApplyOrbitalVelocity<kCurveGeneral, kCurveConstant, kCurveConstant>(module, particles, 0, 8, space, steps, RecordingOrbitalStep{&recorded});
    });
}

class VelocityModuleJobsTest : public ParticleSystemTestSupport::ParticleWorldTest
{
};

// Runs the module inside whole particle systems on a job queue. The curves are general ones, so
// both systems evaluate them while their updates may overlap. The random values are not predicted;
// the test asks for living particles and finite velocities.
TEST_F(VelocityModuleJobsTest, TwoSystemsWithGeneralCurvesUpdateOnTwoWorkers)
{
    // Remembers whether the queue was created here, so that the end destroys just its own and
    // leaves an existing one running.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 2);
    Manager().SetScheduler(nullptr);
    clock.deltaTime = 0.05f;
    std::vector<ParticleSystem*> systems;
    for (int s = 0; s < 2; ++s)
    {
        ParticleSystem* system = NewSystem();
        VelocityModule& velocity = system->GetModules().velocity;
        velocity.SetEnabled(true);
        // x, y and z have to share one mode, or the module would log an error and do nothing. The
        // modifier curve is what makes the system turn on the modifier array checked at the end.
        for (MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z, &velocity.orbitalX, &velocity.orbitalY, &velocity.orbitalZ, &velocity.speedModifier})
            MakeCurve(*c, kCurveGeneral, 1.0f);
        // 400 per second over steps of 0.05 s makes about 20 particles a frame, plenty for the
        // check that some are alive after three frames.
        system->GetModules().emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, 400.0f);
        system->Play(true);
        systems.push_back(system);
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        // EndFrame must follow each begun update, and the particles are looked at after the last
        // one.
        Manager().BeginUpdateAll();
        EndFrame();
    }
    for (ParticleSystem* system : systems)
    {
        ASSERT_GT(system->GetParticleCount(), 0);
        EXPECT_TRUE(system->GetParticles().usesSpeedModifier);
        EXPECT_TRUE(std::isfinite(system->GetParticles().animatedVelocity[0][0]));
    }
    // Puts back the fixture's scheduler, which was taken off for this test.
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
}

// ---------------------------------------------------------------------------
// The whole-lifetime pass and the bounds

// The integral from 0 to t of the curve's value for the random value r, by
// Simpson's rule on a fine grid.
double NumericIntegral(MinMaxCurve& curve, float t, float r)
{
    // Simpson's rule needs an even number of steps.
    constexpr int kSteps = 2000;
    const double h = double(t) / kSteps;
    double sum = 0.0;
    for (int s = 0; s <= kSteps; ++s)
    {
        // The weights run 1, 4, 2, 4, ..., 2, 4, 1. With t = 0 the step width is 0 and so is the
        // integral.
        const double weight = s == 0 || s == kSteps ? 1.0 : (s % 2 == 1 ? 4.0 : 2.0);
        sum += weight * double(curve.Evaluate(float(h * s), r));
    }
    // The result is in units of the lifetime. It equals a distance for a particle that lives one
    // second, as those from Add do; for others it has to be multiplied by the lifetime.
    return sum * h / 3.0;
}

TEST_F(VelocityModuleTest, TheWholeLifetimePassMovesByTheIntegralOverTheLifeSoFar)
{
    module.x.Reset(kMinMaxCurveScalar, 2.0f);
    const size_t p = Add(Vector3f(1.0f, 0.0f, 0.0f), 50.0f);
    // A lifetime of 4 s. At 50 % of it the particle has travelled for 2 s at speed 2, and the
    // distance is added to the position it had, giving 5.
    particles.invStartLifetime[p] = 0.25f;
    module.UpdateAnalytic(settings, state, particles);
    EXPECT_FLOAT_EQ(particles.position[0][p], 1.0f + 4.0f) << "2 * 0.5 * 4 s";
    EXPECT_EQ(particles.animatedVelocity[0][p], 2.0f);
    EXPECT_EQ(particles.position[1][p], 0.0f);
}

TEST_F(VelocityModuleTest, EveryIntegralKindAgreesWithANumericIntegral)
{
    struct Kind
    {
        const char* name;
        CurveEvaluator evaluator;
    };
    const Kind kinds[] = {{"two constants", kCurveTwoConstants}, {"optimized", kCurveOptimized},
                          {"optimized two curves", kCurveOptimizedTwoCurves}, {"general", kCurveGeneral}};
    const float ages[4] = {10.0f, 35.0f, 40.0f, 90.0f};
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Emptied and filled again for each kind, because the pass adds to the positions and they
        // must start from 0.
        particles.Resize(0);
        for (int i = 0; i < 4; ++i)
            Add(Vector3f(0.0f, 0.0f, 0.0f), ages[i], uint32_t(i) * 7919u + 3u);
        MakeCurve(module.x, kind.evaluator, 1.5f);
        MakeCurve(module.y, kind.evaluator, -2.0f);
        MakeCurve(module.z, kind.evaluator, 0.5f);
        module.UpdateAnalytic(settings, state, particles);
        MinMaxCurve* curves[3] = {&module.x, &module.y, &module.z};
        for (size_t i = 0; i < 4; ++i)
        {
            // Repeats the module's draws: one stream per particle, started at the offset of the
            // linear curves, with one value each for x, y and z in that order. Swapping the axes
            // or drawing an extra value would compare against another mix.
            VelocityReference::Stream stream(particles.randomSeed[i], kVelocityLinearRandomOffset);
            const float t = ages[i] * 0.01f;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float r = stream.Next();
                EXPECT_NEAR(particles.position[axis][i], NumericIntegral(*curves[axis], t, r), 2e-4) << "particle " << i << " axis " << axis;
                // The velocity is the curve's value at the current age, while the position holds
                // the integral up to it, both with the same random value.
                EXPECT_NEAR(particles.animatedVelocity[axis][i], curves[axis]->Evaluate(t, r), 2e-4) << "particle " << i << " axis " << axis;
            }
        }
    }
}

TEST_F(VelocityModuleTest, ACurveOfTwelveKeysIsIntegratedNumericallyPerKeySegment)
{
    module.x.Reset(kMinMaxCurveCurve, 3.0f);
    std::vector<Keyframe> keys;
    for (int k = 0; k < 12; ++k)
    {
        Keyframe key(float(k) / 11.0f, std::sin(float(k)));
        // The keys sample sin(11 t), whose derivative is 11 cos(11 t), so the slopes fit the
        // values and the curve is smooth across all eleven segments.
        key.inSlope = key.outSlope = std::cos(float(k)) * 11.0f;
        keys.push_back(key);
    }
    module.x.GetMaxCurve().curve.Assign(keys.data(), keys.data() + keys.size());
    module.x.Rebuild();
    // In curve mode like x, since constants would trip the same-mode check. Their scale of 0 keeps
    // them from moving anything.
    for (MinMaxCurve* c : {&module.y, &module.z})
        c->Reset(kMinMaxCurveCurve, 0.0f);
    PolynomialCurve segmented;
    // Makes sure that the closed form is not available for this curve, so the pass has to
    // integrate numerically.
    ASSERT_FALSE(segmented.BuildCurve(module.x.GetMaxCurve().curve, 3.0f)) << "more segments than the cubic form holds";
    // From the first segment, which ends at about 9.1 %, to the very end of the life.
    const float ages[4] = {5.0f, 47.0f, 80.0f, 100.0f};
    for (float age : ages)
        Add(Vector3f(0.0f, 0.0f, 0.0f), age);
    module.UpdateAnalytic(settings, state, particles);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(particles.position[0][i], NumericIntegral(module.x, ages[i] * 0.01f, 0.0f), 1e-4) << "age " << ages[i];
}

TEST(VelocityModuleBounds, ALinearVelocitySpansItsIntegralOverTheLifetimeInTheEmittersAxes)
{
    VelocityModule module(kMemTempAlloc);
    // -3 over 2 s reaches -6. The upper corner stays 0, because the box also contains the point
    // where the particle starts.
    module.x.Reset(kMinMaxCurveScalar, -3.0f);
    Matrix4x4f worldToLocal;
    worldToLocal.SetTRS(Vector3f(7.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)), Vector3f(2.0f, 2.0f, 2.0f));
    Vector3f lo, hi;
    module.GetDisplacementBounds(lo, hi, worldToLocal, 2.0f);
    EXPECT_EQ(lo, Vector3f(-6.0f, 0.0f, 0.0f));
    EXPECT_EQ(hi, Vector3f(0.0f, 0.0f, 0.0f));

    // In world axes: the box of its corners under worldToLocal's rotation and
    // scale (a quarter turn about z, twice the size), no translation.
    module.inWorldSpace = true;
    module.y.Reset(kMinMaxCurveScalar, 1.0f);
    // The box before turning is x from -6 to 0 and y from 0 to 2. The turn and the scale make x' =
    // -2y, from -4 to 0, and y' = 2x, from -12 to 0. A translation taken in by mistake would shift
    // x by 7.
    module.GetDisplacementBounds(lo, hi, worldToLocal, 2.0f);
    const float tolerance = 1e-5f;
    EXPECT_NEAR(lo.x, -4.0f, tolerance);
    EXPECT_NEAR(hi.x, 0.0f, tolerance);
    EXPECT_NEAR(lo.y, -12.0f, tolerance);
    EXPECT_NEAR(hi.y, 0.0f, tolerance);
    EXPECT_NEAR(lo.z, 0.0f, tolerance);
    EXPECT_NEAR(hi.z, 0.0f, tolerance);
}
} // namespace VelocityModuleTests
