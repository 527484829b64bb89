// The limit-velocity module: the speed and per-axis limits with their
// dampening, the drag with its multipliers, its stored form with the clamps
// and the order of its flags, and its place among the per-step size readers.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ClampVelocityModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

class ClampVelocityModuleTest : public ParticleRecordsTest
{
protected:
    // The module inside the fixture's own module set, so that NeedsParticleSizesPerStep(modules)
    // sees what a test changes here.
    ClampVelocityModule& Clamp() { return modules.clampVelocity; }
};

TEST_F(ClampVelocityModuleTest, LimitsAndDragByCase)
{
    struct Case
    {
        const char* name;
        // A std::function and not a plain pointer, since most set-ups carry captured numbers.
        // Settings and state are passed too because the world-space cases must move the emitter.
        std::function<void(ClampVelocityModule&, ParticleSystemReadOnlyState&, ParticleSystemState&, ParticleSystemParticles&)> setUp;
        Vector3f velocity;
        // The part of the motion that belongs to this step alone. It counts towards the speed that
        // is limited, but the module may change just the lasting velocity.
        Vector3f animated;
        float dt;
        Vector3f expected; // velocity
    };
    auto speedLimit = [](float limit, float dampen) {
        // Captured by copy: the parameters are gone by the time the table's loop runs the inner
        // function.
        return [=](ClampVelocityModule& c, ParticleSystemReadOnlyState&, ParticleSystemState&, ParticleSystemParticles&) {
            c.m_Magnitude.Reset(kMinMaxCurveScalar, limit);
            c.m_Dampen = dampen;
        };
    };
    auto axisLimits = [](bool worldSimulation) {
        return [=](ClampVelocityModule& c, ParticleSystemReadOnlyState& settings, ParticleSystemState& state, ParticleSystemParticles&) {
            c.m_SeparateAxis = true;
            c.m_Dampen = 1.0f;
            // Just the x limit is low enough to act. A changed result therefore tells which world
            // axis was taken for the emitter's x.
            c.m_X.Reset(kMinMaxCurveScalar, 1.0f);
            c.m_Y.Reset(kMinMaxCurveScalar, 100.0f);
            c.m_Z.Reset(kMinMaxCurveScalar, 100.0f);
            if (worldSimulation)
            {
                settings.moveWithTransform = kParticleSimulationWorld;
                // The offset of 3 must have no effect, as a velocity is a direction; the quarter
                // turn alone decides the result.
                PlaceParticleEmitter(state, QuarterTurnAboutZ(), Vector3f(3.0f, 0.0f, 0.0f));
            }
        };
    };
    auto plainDrag = [](float drag, bool bySize, bool byVelocity) {
        return [=](ClampVelocityModule& c, ParticleSystemReadOnlyState&, ParticleSystemState&, ParticleSystemParticles&) {
            c.m_Drag.Reset(kMinMaxCurveScalar, drag);
            // Both multipliers are on by default, so each case sets them outright. Plain drag
            // takes drag * dt off the speed: 3 - 2 * 0.5 = 2. By squared speed it is 2 - 0.1 * 4 *
            // 1 = 1.6.
            c.m_MultiplyDragByParticleSize = bySize;
            c.m_MultiplyDragByParticleVelocity = byVelocity;
        };
    };
    const float third = 1.0f / 30.0f;
    // (6, 8, 0) has speed 10, so limit 5 at full dampening halves it. At dampen 0.5 the excess of
    // 5 shrinks by d: 10 - 0.5 * 5 = 7.5, then 10 - 0.75 * 5 = 6.25. With a step part of (0, 8, 0)
    // the total (6, 8, 0) becomes (3, 4, 0), and taking the step part off again leaves (3, -4, 0).
    const std::vector<Case> cases = {
        {"defaults, though the limits are 1", [](auto&...) {}, {6, 8, 0}, {0, 0, 0}, third, {6, 8, 0}},
        {"limit 5, dampen 1", speedLimit(5, 1), {6, 8, 0}, {0, 0, 0}, third, {3, 4, 0}},
        // d = 1 - 0.5^(30 dt): 0.5, then 0.75.
        {"dampen 0.5 at 1/30 s", speedLimit(5, 0.5f), {10, 0, 0}, {0, 0, 0}, third, {7.5f, 0, 0}},
        {"dampen 0.5 at 1/15 s", speedLimit(5, 0.5f), {0, 0, 10}, {0, 0, 0}, 2.0f * third, {0, 0, 6.25f}},
        {"below the limit", speedLimit(5, 1), {3, 0, 0}, {0, 0, 0}, third, {3, 0, 0}},
        {"the total is limited, the step's part stays", speedLimit(5, 1), {6, 0, 0}, {0, 8, 0}, third, {3, -4, 0}},
        {"a zero total", speedLimit(0, 1), {-1, 2, 0}, {1, -2, 0}, third, {-1, 2, 0}},
        {"separate axes keep the sign", axisLimits(false), {-3, 2, 0}, {0, 0, 0}, third, {-1, 2, 0}},
        // The turned emitter's x is the world's y.
        {"separate axes in the emitter's axes: its x", axisLimits(true), {0, 3, 0}, {0, 0, 0}, third, {0, 1, 0}},
        {"separate axes in the emitter's axes: its y", axisLimits(true), {3, 0, 0}, {0, 0, 0}, third, {3, 0, 0}},
        {"drag 2 for 0.5 s", plainDrag(2, false, false), {0, 3, 0}, {0, 0, 0}, 0.5f, {0, 2, 0}},
        {"drag never below rest", plainDrag(2, false, false), {0, 0.5f, 0}, {0, 0, 0}, 0.5f, {0, 0, 0}},
        {"drag by the squared speed", plainDrag(0.1f, false, true), {2, 0, 0}, {0, 0, 0}, 1.0f, {1.6f, 0, 0}},
        // Size 2: radius 1, cross-section pi.
        {"drag by the cross-section", plainDrag(0.1f, true, false), {2, 0, 0}, {0, 0, 0}, 1.0f, {2.0f - 0.31415927f, 0, 0}},
        {"two constants whose scalar is 0 drag nothing",
         [](ClampVelocityModule& c, auto&...) {
             c.m_Drag.Reset(kMinMaxCurveTwoScalars, 0.0f);
             // The lower constant alone would give a drag, yet the velocity must stay at 2: a
             // scalar of 0 switches the drag off before any random mix.
             c.m_Drag.SetMinScalar(1.0f);
         },
         {2, 0, 0}, {0, 0, 0}, 1.0f, {2, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemModules fresh(kMemTempAlloc);
        // Settings and state belong to the fixture and outlive a case. The world-space cases
        // change both, so they are put back here before each set-up runs.
        settings.moveWithTransform = kParticleSimulationLocal;
        PlaceParticleEmitter(state, Quaternionf::identity);
        particles.Resize(0);
        AddParticles(1, 50.0f);
        particles.startSize[0][0] = 2.0f;
        ClampVelocityModule& module = fresh.clampVelocity;
        c.setUp(module, settings, state, particles);
        for (int a = 0; a < 3; ++a)
        {
            // The test vectors are read as three floats in a row, while the particles keep one
            // array per axis.
            particles.velocity[a][0] = (&c.velocity.x)[a];
            particles.animatedVelocity[a][0] = (&c.animated.x)[a];
        }
        module.Update(settings, state, particles, 0, 1, c.dt);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(particles.velocity[a][0], (&c.expected.x)[a], 1e-5f) << "axis " << a;
            // Compared exactly: the module subtracts this part to find the new velocity but must
            // never write it.
            EXPECT_EQ(particles.animatedVelocity[a][0], (&c.animated.x)[a]);
        }
    }
}

TEST_F(ClampVelocityModuleTest, LimitsComeFromTheirCurvesWithTheirOwnRandomFactors)
{
    // Two constants (2, 4): limit 2 + 2 r with K 322376503; drag (0.5, 1.5)
    // with K 2792948374; dampen 1, one second.
    Clamp().m_Magnitude.Reset(kMinMaxCurveTwoScalars, 4.0f);
    Clamp().m_Magnitude.SetMinScalar(2.0f);
    Clamp().m_Dampen = 1.0f;
    Clamp().m_Drag.Reset(kMinMaxCurveTwoScalars, 1.5f);
    Clamp().m_Drag.SetMinScalar(0.5f);
    // With both multipliers off, one second of drag takes exactly the drawn drag off the speed, so
    // the expected value needs neither size nor speed.
    Clamp().m_MultiplyDragByParticleSize = false;
    Clamp().m_MultiplyDragByParticleVelocity = false;
    AddParticles(6, 30.0f);
    for (size_t i = 0; i < 6; ++i)
        particles.velocity[1][i] = 10.0f;
    Clamp().Update(settings, state, particles, 1, 5, 1.0f);
    for (size_t i = 0; i < 6; ++i)
    {
        const uint32_t seed = particles.randomSeed[i];
        const float limited = 2.0f + 2.0f * RandomFromSeed(seed, 322376503u);
        // The limit acts first and the drag then works on the limited speed. Each has its own
        // factor from the same seed; a shared factor would tie a high limit to a high drag.
        const float dragged = std::max(0.0f, limited - (0.5f + RandomFromSeed(seed, 2792948374u)));
        EXPECT_NEAR(particles.velocity[1][i], i >= 1 && i < 5 ? dragged : 10.0f, 1e-5f) << "only [1, 5) is touched: " << i;
    }

    // Per axis under x's curve state: a stored y of another state gives its own scalar.
    ClampVelocityModule source(kMemTempAlloc);
    source.m_SeparateAxis = true;
    source.m_Dampen = 1.0f;
    source.m_X.Reset(kMinMaxCurveCurve, 2.0f);
    source.m_Y.Reset(kMinMaxCurveScalar, 3.0f);
    source.m_Z.Reset(kMinMaxCurveTwoScalars, 0.5f);
    ClampVelocityModule read(kMemTempAlloc);
    // The trip through the stream is what gives y and z a max curve here. The asserts below guard
    // that, as x's curve state makes the update evaluate a curve for each axis.
    ReadBinary(read, WriteBinary(source, "ClampVelocityModule"), "ClampVelocityModule");
    ASSERT_TRUE(read.m_Y.HasMaxCurve());
    ASSERT_TRUE(read.m_Z.HasMaxCurve());
    particles.Resize(0);
    AddParticles(1, 50.0f);
    // Negative speeds on all axes at once also show that a limit keeps the sign.
    particles.velocity[0][0] = particles.velocity[1][0] = particles.velocity[2][0] = -10.0f;
    read.Update(settings, state, particles, 0, 1, 1.0f);
    EXPECT_NEAR(particles.velocity[0][0], -1.0f, 1e-5f) << "x: its ramp at 0.5, times 2";
    EXPECT_NEAR(particles.velocity[1][0], -3.0f, 1e-5f);
    EXPECT_NEAR(particles.velocity[2][0], -0.5f, 1e-5f);
}

TEST_F(ClampVelocityModuleTest, TheStoredFormClampsKeepsItsFlagOrderAndResetKeepsTheLimits)
{
    ClampVelocityModule source(kMemTempAlloc);
    EXPECT_EQ(source.m_X.GetScalar(), 1.0f);
    EXPECT_EQ(source.m_Magnitude.GetScalar(), 1.0f);
    EXPECT_EQ(source.m_Drag.GetScalar(), 0.0f);
    EXPECT_TRUE(source.m_MultiplyDragByParticleSize);
    EXPECT_TRUE(source.m_MultiplyDragByParticleVelocity);
    // With dampen 0 and drag 0 a new module changes no velocity, which is why the limits can start
    // at 1 and not at some huge number.
    EXPECT_EQ(source.m_Dampen, 0.0f);

    struct Case
    {
        // The two rows push the values past either end: dampen is held to 0 to 1 and drag to 0 to
        // 100000, while the x limit has a floor of 0 and takes 7 as it is.
        float dampen, drag, x;
        float expectedDampen, expectedDrag, expectedX;
    } cases[] = {{1.5f, -3.0f, -2.0f, 1.0f, 0.0f, 0.0f}, {-0.2f, 200000.0f, 7.0f, 0.0f, 100000.0f, 7.0f}};
    for (const Case& c : cases)
    {
        source.m_Dampen = c.dampen;
        source.m_Drag.Reset(kMinMaxCurveScalar, c.drag);
        source.m_X.Reset(kMinMaxCurveScalar, c.x);
        // Writing also holds the module's own value to its range, so the source must be written
        // before the next check.
        const dynamic_array<uint8_t> bytes = WriteBinary(source, "ClampVelocityModule");
        EXPECT_EQ(source.m_Dampen, c.expectedDampen) << "the writer keeps the held value";
        ClampVelocityModule read(kMemTempAlloc);
        ReadBinary(read, bytes, "ClampVelocityModule");
        EXPECT_EQ(read.m_Dampen, c.expectedDampen);
        EXPECT_EQ(read.m_Drag.GetScalar(), c.expectedDrag);
        EXPECT_EQ(read.m_X.GetScalar(), c.expectedX);
    }

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(source, "ClampVelocityModule");
    std::vector<std::string> names;
    // Walks the direct children only, so the fields inside each curve do not enter the list.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    const std::vector<std::string> expected = {"enabled",      "x",           "y",
                                               "z",            "magnitude",   "separateAxis",
                                               "inWorldSpace", "multiplyDragByParticleSize", "multiplyDragByParticleVelocity",
                                               "dampen",       "drag"};
    // The order is part of the stored format. Two flags swapped would keep the same size, and a
    // plain binary read would silently put each into the other's place.
    EXPECT_EQ(names, expected);

    // Loaded limits survive a reset; the drag does not.
    source.m_SeparateAxis = true;
    // Set against the default of true, so that the read below proves the stored flag arrived.
    source.m_MultiplyDragByParticleSize = false;
    source.m_Y.Reset(kMinMaxCurveScalar, 4.0f);
    source.m_Magnitude.Reset(kMinMaxCurveScalar, 9.0f);
    source.m_Drag.Reset(kMinMaxCurveScalar, 2.0f);
    ClampVelocityModule tolerant(kMemTempAlloc);
    ReadTolerant(source, 1, tolerant, "ClampVelocityModule");
    EXPECT_TRUE(tolerant.m_SeparateAxis);
    EXPECT_FALSE(tolerant.m_MultiplyDragByParticleSize);
    EXPECT_EQ(tolerant.m_Drag.GetScalar(), 2.0f);
    // Reset treats the fields differently: y and the magnitude keep their loaded values, while
    // drag and both flags checked here return to their defaults.
    tolerant.Reset();
    EXPECT_EQ(tolerant.m_Y.GetScalar(), 4.0f);
    EXPECT_EQ(tolerant.m_Magnitude.GetScalar(), 9.0f);
    EXPECT_EQ(tolerant.m_Drag.GetScalar(), 0.0f);
    EXPECT_FALSE(tolerant.m_SeparateAxis);
    EXPECT_TRUE(tolerant.m_MultiplyDragByParticleSize);
}

TEST_F(ClampVelocityModuleTest, DragBySizeMakesSizesPerStep)
{
    EXPECT_FALSE(NeedsParticleSizesPerStep(modules));
    // Three things are needed together: the module enabled, a drag other than zero, and the size
    // multiplier. The test adds them one at a time and then takes the last away.
    Clamp().SetEnabled(true);
    EXPECT_FALSE(NeedsParticleSizesPerStep(modules)) << "no drag";
    Clamp().m_Drag.Reset(kMinMaxCurveScalar, 0.5f);
    EXPECT_TRUE(NeedsParticleSizesPerStep(modules));
    Clamp().m_MultiplyDragByParticleSize = false;
    EXPECT_FALSE(NeedsParticleSizesPerStep(modules));
}
} // namespace ClampVelocityModuleTests
