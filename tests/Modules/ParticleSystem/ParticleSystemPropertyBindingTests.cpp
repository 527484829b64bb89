// The animation binding of particle properties: its names and keys, binding
// and reading and writing through it, and its registration with the
// animation module.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Runtime/Graphics/AnimationModuleRecorder.h"

namespace ParticleSystemPropertyBindingTests
{
using namespace ParticleSystemTestSupport;

// Gives each test a recording animation module with the particle binding registered in it, and
// takes both away again, so that no test inherits a binding from another.
class ParticlePropertyBindingTest : public ParticleWorldTest
{
protected:
    // The animation module has to be set before the registration, because registering without one
    // creates nothing.
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        // The binding is global. One left over from elsewhere would make the registration below do
        // nothing, and the tests would run against the wrong object.
        ASSERT_EQ(GetParticleSystemAnimationBinding(), nullptr) << "the test program has no animation module";
        SetKinoraAnimation(&animation);
        RegisterParticleSystemAnimationBinding();
        binding = GetParticleSystemAnimationBinding();
        ASSERT_NE(binding, nullptr);
    }
    // Undoes the setup in reverse: the binding goes while the module is still set, and the
    // particle world goes last.
    void TearDown() override
    {
        DestroyParticleSystemAnimationBinding();
        SetKinoraAnimation(nullptr);
        ParticleWorldTest::TearDown();
    }
    // Returns whether the name was found. On success the curve target is ready for reads and
    // writes through the binding.
    bool Bind(ParticleSystem& system, const char* name, BoundCurveTarget& curve)
    {
        return AnimationModuleRecorder::Bind(*binding, &system, name, false, curve);
    }
    AnimationModuleRecorder animation;
    // Not owned here: destroying the global binding frees the object, so this pointer must be
    // fetched again after each new registration.
    ParticleSystemPropertyBinding* binding = nullptr;
};

// Follows the life of the global binding: registered once, not doubled by a second call,
// destroyed, and not created while there is no animation module.
TEST_F(ParticlePropertyBindingTest, ItIsRegisteredForTheParticleSystemUnderKind27)
{
    int32_t kind = 0;
    EXPECT_EQ(animation.Find(ParticleSystem::GetClassType(), kind), binding);
    EXPECT_EQ(kind, 27);
    // A second registration finds the existing binding and must not add another entry to the
    // module.
    RegisterParticleSystemAnimationBinding();
    EXPECT_EQ(animation.registrations.size(), 1u) << "made once";

    // Without an animation module nothing is made, and shutdown has nothing to free.
    DestroyParticleSystemAnimationBinding();
    EXPECT_EQ(GetParticleSystemAnimationBinding(), nullptr);
    // Taking the module away simulates a program without animation. Registration and destruction
    // must both accept that.
    SetKinoraAnimation(nullptr);
    RegisterParticleSystemAnimationBinding();
    EXPECT_EQ(GetParticleSystemAnimationBinding(), nullptr);
    DestroyParticleSystemAnimationBinding();
    // Restores what the setup had made, so that the teardown finds the usual state and the pointer
    // no longer refers to the destroyed binding.
    SetKinoraAnimation(&animation);
    RegisterParticleSystemAnimationBinding();
    binding = GetParticleSystemAnimationBinding();
}

// Properties are looked up by the hash of their name. The test therefore checks the names
// themselves, then the order of the keys, and last that each name leads back to an entry.
TEST_F(ParticlePropertyBindingTest, TheTableHoldsThe340NamesUnderUniqueSortedKeys)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    binding->CollectNames(names);
    ASSERT_EQ(names.size(), 340u);
    // A set drops duplicates, so an equal count afterwards proves that the names are all
    // different.
    std::set<std::string> unique;
    for (const core::string& name : names)
        unique.insert(name.c_str());
    EXPECT_EQ(unique.size(), 340u);
    // A sample across the modules and kinds of setting: top-level values, colour components, curve
    // scalars, array elements up to burst 7, and switches.
    for (const char* expected : {"looping", "simulationSpeed", "startDelay", "InitialModule.startColor.maxColor.a",
                                 "VelocityModule.orbitalX.minScalar", "ColorModule.gradient.maxColor.b",
                                 "EmissionModule.m_Bursts.Array.data[3].probability", "EmissionModule.m_Bursts.Array.data[7].countCurve.scalar",
                                 "EmissionModule.m_BurstCount", "ShapeModule.m_MeshSpawn.speed.minScalar", "CollisionModule.collidesWithDynamic",
                                 "CustomDataModule.color1.minColor.r", "TrailModule.shadowBias"})
        EXPECT_EQ(unique.count(expected), 1u) << expected;

    const dynamic_array<ParticleSystemPropertyEntry>& table = binding->GetTable();
    ASSERT_EQ(table.size(), 340u);
    // Strictly rising keys rule out hash collisions as well as disorder. The order is signed: a
    // hash with its top bit set turns negative and sorts before the others, so a search has to
    // compare in the same way.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].key, table[i].key) << "signed keys, ascending and unique";
    for (const core::string& name : names)
    {
        // The unsigned hash is cast to the signed type of the table keys, which keeps its bits.
        const ParticleSystemPropertyEntry* entry = binding->Find(int32_t(ComputeAnimationPathHash(name.c_str())));
        ASSERT_NE(entry, nullptr) << name.c_str();
    }
    ParticleSystem* system = NewSystem();
    EXPECT_EQ(AnimationModuleRecorder::ValueType(*binding, system, "CollisionModule.collidesWithDynamic"),
              GetMessageParameterType(kMessageParameterFloat))
        << "a float, though it reads like a switch";
    // The counterpart to the previous check: this switch really is reported as a bool.
    EXPECT_EQ(AnimationModuleRecorder::ValueType(*binding, system, "ShapeModule.alignToDirection"),
              GetMessageParameterType(kMessageParameterBool));
}

// Goes through bind, write and read for different kinds of settings, and after most writes looks
// at the setting itself, so a binding that merely remembers its last value would fail.
TEST_F(ParticlePropertyBindingTest, BoundPropertiesReadAndWriteTheSystemsSettings)
{
    ParticleSystem* system = NewSystem();
    system->GetReadOnlyState().looping = true;
    BoundCurveTarget curve;
    ASSERT_TRUE(Bind(*system, "looping", curve));
    // Everything travels as a float, so a switch reads as 1 or 0.
    EXPECT_EQ(binding->GetFloatValue(curve), 1.0f);
    binding->SetFloatValue(curve, 0.0f);
    EXPECT_FALSE(system->GetLooping());

    MinMaxCurve& x = system->GetModules().velocity.x;
    // The curve mode matters here: such a curve has an optimized form that depends on the scalar
    // and must be rebuilt after a write.
    x.Reset(kMinMaxCurveCurve, 1.0f);
    ASSERT_TRUE(Bind(*system, "VelocityModule.x.scalar", curve));
    binding->SetFloatValue(curve, 3.0f);
    EXPECT_EQ(x.GetScalar(), 3.0f);
    EXPECT_TRUE(x.IsOptimized()) << "the curve was rebuilt";
    EXPECT_EQ(binding->GetFloatValue(curve), 3.0f);

    // The bare curve name has no single float behind it, so binding it must fail.
    EXPECT_FALSE(Bind(*system, "VelocityModule.x", curve)) << "a curve binds only by its scalars";

    // Settings keep their ranges; a colour component writes the colour.
    ASSERT_TRUE(Bind(*system, "InitialModule.startLifetime.scalar", curve));
    binding->SetFloatValue(curve, -5.0f);
    // The written -5 is not stored; the lifetime is kept above zero.
    EXPECT_GT(system->GetModules().initial.startLifetime.GetScalar(), 0.0f);
    ASSERT_TRUE(Bind(*system, "ShapeModule.angle", curve));
    binding->SetFloatValue(curve, 120.0f);
    EXPECT_EQ(system->GetModules().shape.angle, 90.0f);
    ASSERT_TRUE(Bind(*system, "InitialModule.startColor.maxColor.g", curve));
    binding->SetFloatValue(curve, 0.25f);
    EXPECT_EQ(system->GetModules().initial.startColor.maxColor.g, 0.25f);
    ASSERT_TRUE(Bind(*system, "EmissionModule.m_Bursts.Array.data[2].cycleCount", curve));
    // A fraction is cut off, not rounded: 4.7 cycles become 4.
    binding->SetFloatValue(curve, 4.7f);
    EXPECT_EQ(system->GetModules().emission.GetEmissionData().bursts[2].cycleCount, 4);
    ASSERT_TRUE(Bind(*system, "ForceModule.enabled", curve));
    binding->SetFloatValue(curve, 1.0f);
    EXPECT_TRUE(system->GetModules().force.GetEnabled());

    // The lights module's share of lit particles is held to [0, 1].
    ASSERT_TRUE(Bind(*system, "LightsModule.ratio", curve));
    binding->SetFloatValue(curve, 2.0f);
    EXPECT_EQ(binding->GetFloatValue(curve), 1.0f);

    // Unknown keys read 0 and write nothing.
    BoundCurveTarget unknown;
    // The target is filled in by hand, because Bind would refuse a key that is not in the table.
    // Reads and writes have to cope with such a target on their own.
    unknown.m_TargetObject = system;
    unknown.SetTargetIndex(12345u);
    EXPECT_EQ(binding->GetFloatValue(unknown), 0.0f);
    binding->SetFloatValue(unknown, 1.0f);
    EXPECT_FALSE(Bind(*system, "VelocityModule.w.scalar", curve));
    // These properties are floats and switches, so asking for an object reference gives 0.
    EXPECT_EQ(binding->GetPPtrValue(curve), 0);
    EXPECT_TRUE(binding->GetPropertyPathName(GenericBinding{}).empty());
}
// A table of single writes, each checked twice: in the module's own field and by reading back
// through the binding. The cases share one system and run in order, so later ones start from the
// values left by earlier ones.
TEST_F(ParticlePropertyBindingTest, WritesFollowEachSettingsRuleAndTheRenderModulesWaitForTheSharedFence)
{
    ParticleSystem* system = NewSystem();
    ParticleSystemModules& m = system->GetModules();
    m.collision.m_Bounce.Reset(kMinMaxCurveTwoScalars, 1.0f);
    // Puts a value below the range into the curve without going through the binding. The later
    // write of 3 to the upper scalar must then correct both ends, to 2 and 0.
    m.collision.m_Bounce.SetMinScalar(-1.0f);
    // Two components start out of range. Writing 5 to y must clamp the whole vector to [0, 1],
    // which gives (0, 1, 1).
    m.shape.boxThickness = Vector3f(-2.0f, 0.5f, 3.0f);
    m.size.m_Curve.Reset(kMinMaxCurveCurve, 1.0f);
    struct Case
    {
        const char* name;
        // Values near zero show that switches follow different rules: 0.0005 leaves the size
        // module off but turns noise damping on, while 0.002 is enough for the size module. Counts
        // are cut to whole numbers and clamped: 12.7 bursts become 8, and 0.5 become 0.
        float written;
        // A std::function is needed because the checks capture the modules by reference. They run
        // after the write and so see the new value.
        std::function<bool()> held;
        // The value expected on reading back is the stored one after clamping, not the one that
        // was written.
        float read;
    } cases[] = {
        {"SizeModule.enabled", 0.0005f, [&] { return !m.size.GetEnabled(); }, 0.0f},
        {"SizeModule.enabled", 0.002f, [&] { return m.size.GetEnabled(); }, 1.0f},
        {"NoiseModule.damping", 0.0f, [&] { return !m.noise.m_Damping; }, 0.0f},
        {"NoiseModule.damping", 0.0005f, [&] { return m.noise.m_Damping; }, 1.0f},
        {"CollisionModule.m_Bounce.scalar", 3.0f,
         [&] { return m.collision.m_Bounce.GetScalar() == 2.0f && m.collision.m_Bounce.GetMinScalar() == 0.0f; }, 2.0f},
        {"ShapeModule.boxThickness.y", 5.0f,
         [&] { return m.shape.boxThickness == Vector3f(0.0f, 1.0f, 1.0f); }, 1.0f},
        {"EmissionModule.m_Bursts.Array.data[2].cycleCount", -3.0f,
         [&] { return m.emission.GetEmissionData().bursts[2].cycleCount == 0; }, 0.0f},
        {"EmissionModule.m_Bursts.Array.data[2].cycleCount", 2.9f,
         [&] { return m.emission.GetEmissionData().bursts[2].cycleCount == 2; }, 2.0f},
        {"EmissionModule.m_BurstCount", 12.7f, [&] { return m.emission.GetEmissionData().burstCount == 8; }, 8.0f},
        {"EmissionModule.m_BurstCount", 0.5f, [&] { return m.emission.GetEmissionData().burstCount == 0; }, 0.0f},
        {"UVModule.fps", 0.0f, [&] { return m.uv.fps == 0.0001f; }, 0.0001f},
        {"UVModule.frameOverTime.minScalar", 2.0f, [&] { return m.uv.frameOverTime.GetMinScalar() == 0.9999f; }, 0.9999f},
        {"UVModule.speedRange.y", -1.0f, [&] { return m.uv.speedRange.y == 0.0f; }, 0.0f},
        {"ShapeModule.angle", 120.0f, [&] { return m.shape.angle == 90.0f; }, 90.0f},
        {"ShapeModule.arc.value", -5.0f, [&] { return m.shape.arc.value == 0.0f; }, 0.0f},
        {"TrailModule.ratio", 1.5f, [&] { return m.trails.ratio == 1.0f; }, 1.0f},
        {"TrailModule.lifetime.scalar", 4.0f, [&] { return m.trails.lifetime.GetScalar() == 1.0f; }, 1.0f},
        {"TrailModule.inheritParticleColor", 0.0f, [&] { return !m.trails.inheritParticleColor; }, 0.0f},
        {"CollisionModule.collidesWithDynamic", 0.0005f, [&] { return !m.collision.collidesWithDynamic; }, 0.0f},
        {"CollisionModule.radiusScale", 0.0f, [&] { return m.collision.radiusScale == 0.0001f; }, 0.0001f},
        {"NoiseModule.octaveScale", 9.0f, [&] { return m.noise.m_OctaveScale == 4.0f; }, 4.0f},
        {"CustomDataModule.vector1_2.minScalar", -7.5f, [&] { return m.customData.m_Vectors[1][2].GetMinScalar() == -7.5f; }, -7.5f},
        {"CustomDataModule.color0.maxColor.b", 0.25f, [&] { return m.customData.m_Colors[0].maxColor.b == 0.25f; }, 0.25f},
        {"ColorModule.gradient.maxColor.a", 0.5f, [&] { return m.color.gradient.maxColor.a == 0.5f; }, 0.5f},
        {"RotationBySpeedModule.range.x", -4.0f, [&] { return m.rotationBySpeed.m_Range.x == 0.0f; }, 0.0f},
    };
    BoundCurveTarget curve;
    for (const Case& c : cases)
    {
        // Binding again for each case is required, since the target refers to one property at a
        // time.
        ASSERT_TRUE(Bind(*system, c.name, curve)) << c.name;
        binding->SetFloatValue(curve, c.written);
        EXPECT_TRUE(c.held()) << c.name << " written " << c.written;
        EXPECT_EQ(binding->GetFloatValue(curve), c.read) << c.name;
    }

    // A scalar write rebuilds the optimized form at once: the multiplier is folded into it.
    ASSERT_TRUE(Bind(*system, "SizeModule.curve.scalar", curve));
    binding->SetFloatValue(curve, 3.0f);
    EXPECT_TRUE(m.size.m_Curve.IsOptimized());
    // The curve itself gives 0.5 at the middle of its range, so with a multiplier of 3 the result
    // is 1.5. A stale optimized form would still return 0.5.
    EXPECT_NEAR(m.size.m_Curve.Evaluate(0.5f, 0.0f), 1.5f, 1e-5f);

    // A name with a letter added binds to nothing and reads 0.
    EXPECT_FALSE(Bind(*system, "SizeModule.curve.scalarx", curve));
    EXPECT_EQ(AnimationModuleRecorder::ValueType(*binding, system, "SizeModule.curve.scalarx"), nullptr);
    BoundCurveTarget misspelt;
    misspelt.m_TargetObject = system;
    // Uses the hash of the wrong name directly, to show that the lookup by key rejects it too and
    // not just the binding by name.
    misspelt.SetTargetIndex(ComputeAnimationPathHash("SizeModule.curve.scalarx"));
    EXPECT_EQ(binding->GetFloatValue(misspelt), 0.0f);

    // The colour, colour-by-speed, sheet and trail writes complete the shared fences.
    for (const auto& [name, shared] : {std::pair{"ColorModule.gradient.maxColor.a", true}, std::pair{"ColorBySpeedModule.enabled", true},
                                      std::pair{"UVModule.fps", true}, std::pair{"TrailModule.ratio", true},
                                      std::pair{"SizeModule.curve.scalar", false}, std::pair{"CustomDataModule.enabled", false}})
    {
        // Puts one empty fence in the shared list as a marker. Whether it is still there after the
        // write tells if the write completed the shared fences.
        Manager().PushFenceHolder(JobFence());
        ASSERT_TRUE(Bind(*system, name, curve)) << name;
        binding->SetFloatValue(curve, 1.0f);
        // Draining returns how many fences were left: 0 when the write had already completed them,
        // 1 when it left them alone. It also empties the list for the next property.
        EXPECT_EQ(Manager().DrainFenceHolders(), shared ? 0 : 1) << name;
    }
}
} // namespace ParticleSystemPropertyBindingTests
