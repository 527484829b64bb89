// The main settings, the module block and the stored form of a particle
// system: defaults, read limits, consistency, the seed slot, upgrades of old
// data and the order of the stored modules.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemProcedural.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ParticleSystemSettingsTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// Checks that a particle system's settings and modules survive being stored and read, and that
// reading repairs or upgrades what it finds. Data in the current layout goes from one system to
// another through CopyThroughBinary. Older data goes through ReadTolerant with a version number,
// either from a real system or from small structs that store just the old fields. Results are read
// from the target's settings, its modules and its runtime state, since a read also updates flags
// such as culled and supportsProcedural. Other tests call CheckConsistency directly, walk the type
// tree or inspect newly built modules.
class ParticleSystemSettingsTest : public ParticleWorldTest
{
protected:
    // `target` read back from what `source` writes.
    static void CopyThroughBinary(ParticleSystem& source, ParticleSystem& target)
    {
        ReadBinary(target, WriteBinary(source, "ParticleSystem"), "ParticleSystem");
    }
};

TEST_F(ParticleSystemSettingsTest, AFreshSystemHasTheMainAndEmissionDefaults)
{
    ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
    const ParticleSystemReadOnlyState& settings = system->GetReadOnlyState();
    EXPECT_EQ(settings.lengthInSec, 5.0f);
    EXPECT_EQ(settings.simulationSpeed, 1.0f);
    EXPECT_TRUE(settings.looping);
    EXPECT_TRUE(settings.playOnAwake);
    EXPECT_FALSE(settings.prewarm);
    EXPECT_EQ(settings.scalingMode, 1);
    EXPECT_EQ(settings.startDelay.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(settings.startDelay.GetScalar(), 0.0f);
    EXPECT_EQ(settings.ringBufferLoopRange.x, 0.0f);
    EXPECT_EQ(settings.ringBufferLoopRange.y, 1.0f);
    const EmissionModule& emission = system->GetModules().emission;
    EXPECT_TRUE(emission.GetEnabled());
    EXPECT_EQ(emission.GetEmissionData().rateOverTime.GetScalar(), 10.0f);
    EXPECT_EQ(emission.GetEmissionData().rateOverDistance.GetScalar(), 0.0f);
    EXPECT_EQ(emission.GetEmissionData().burstCount, 0);
}

TEST_F(ParticleSystemSettingsTest, ReadingAppliesEveryLimit)
{
    // One out-of-range value or group of values: store puts it straight into the source's fields,
    // check looks at the target after the read, and name labels a failure.
    struct Case
    {
        const char* name;
        std::function<void(ParticleSystem&)> store;
        std::function<void(const ParticleSystem&)> check;
    };
    // The return type is spelled out because a lambda's deduced type would drop the reference and
    // return a copy of the pulse.
    auto burst = [](const ParticleSystem& system) -> const ParticleSystemEmissionBurst& {
        return system.GetModules().emission.GetEmissionData().bursts[0];
    };
    // Here the reference matters for the result: with a deduced type the cases would write into a
    // temporary copy and the source would keep its defaults.
    auto emissionOf = [](ParticleSystem& system) -> ParticleSystemEmissionData& { return system.GetModules().emission.GetEmissionData(); };
    // Values are pulled to the nearest bound, not reset to the default: a length of 0 becomes 0.05
    // and not 5, a speed of 500 becomes 100, a stop action of 7 becomes 3 and a pulse count of 12
    // becomes 8.
    const std::vector<Case> cases = {
        {"lengthInSec", [](ParticleSystem& s) { s.GetReadOnlyState().lengthInSec = 0.0f; },
         [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().lengthInSec, 0.05f); }},
        {"simulationSpeed", [](ParticleSystem& s) { s.GetReadOnlyState().simulationSpeed = 500.0f; },
         [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().simulationSpeed, 100.0f); }},
        {"stopAction", [](ParticleSystem& s) { s.GetReadOnlyState().stopAction = 7; },
         [](const ParticleSystem& s) { EXPECT_EQ(s.GetReadOnlyState().stopAction, 3); }},
        {"ringBufferLoopRange", [](ParticleSystem& s) { s.GetReadOnlyState().ringBufferLoopRange = Vector2f(-1.0f, 2.0f); },
         [](const ParticleSystem& s) {
             // The two ends are limited separately, -1 up to 0 and 2 down to 1.
             EXPECT_EQ(s.GetReadOnlyState().ringBufferLoopRange.x, 0.0f);
             EXPECT_EQ(s.GetReadOnlyState().ringBufferLoopRange.y, 1.0f);
         }},
        {"m_BurstCount", [emissionOf](ParticleSystem& s) { emissionOf(s).burstCount = 12; },
         [](const ParticleSystem& s) { EXPECT_EQ(s.GetModules().emission.GetEmissionData().burstCount, 8); }},
        {"pulse fields",
         [emissionOf](ParticleSystem& s) {
             ParticleSystemEmissionData& data = emissionOf(s);
             // The count has to cover slot 0, so that the values below belong to a pulse in use.
             data.burstCount = 1;
             data.bursts[0].time = -1.0f;
             data.bursts[0].countCurve.SetScalar(-5.0f);
             data.bursts[0].cycleCount = -2;
             data.bursts[0].repeatInterval = 0.0f;
             data.bursts[0].probability = 3.0f;
         },
         [burst](const ParticleSystem& s) {
             EXPECT_EQ(burst(s).time, 0.0f);
             EXPECT_EQ(burst(s).countCurve.GetScalar(), 0.0f);
             EXPECT_EQ(burst(s).cycleCount, 0);
             // An interval of 0 comes back as a small positive number, so a pulse that has been
             // read does not repeat with no time between cycles.
             EXPECT_EQ(burst(s).repeatInterval, 0.0001f);
             EXPECT_EQ(burst(s).probability, 1.0f);
         }},
        {"negative probability",
         [emissionOf](ParticleSystem& s) {
             // A separate case because one field can test one bound at a time: 3 above is cut to
             // 1, and -0.5 here is raised to 0.
             emissionOf(s).burstCount = 1;
             emissionOf(s).bursts[0].probability = -0.5f;
         },
         [burst](const ParticleSystem& s) { EXPECT_EQ(burst(s).probability, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new pair, so a value stored by one case cannot reach the check of
        // another.
        ParticleSystem* source = NewRegisteredObject<ParticleSystem>();
        ParticleSystem* target = NewRegisteredObject<ParticleSystem>();
        c.store(*source);
        CopyThroughBinary(*source, *target);
        c.check(*target);
    }
}

TEST_F(ParticleSystemSettingsTest, PulsesAndSettingsSurviveARoundTrip)
{
    ParticleSystem* source = NewRegisteredObject<ParticleSystem>();
    ParticleSystemReadOnlyState& settings = source->GetReadOnlyState();
    settings.lengthInSec = 2.5f;
    settings.ringBufferMode = kParticleRingBufferLoopUntilReplaced;
    settings.moveWithTransform = kParticleSimulationWorld;
    settings.useRigidbodyForVelocity = false;
    settings.startDelay.SetScalar(0.75f);
    ParticleSystemEmissionData& data = source->GetModules().emission.GetEmissionData();
    // Slot 0 is in use but keeps its defaults. Only slot 1 is changed, so a read that mixed up the
    // slots would show.
    data.burstCount = 2;
    data.bursts[1].time = 1.5f;
    data.bursts[1].countCurve.SetScalar(7.0f);
    data.bursts[1].probability = 0.25f;
    ParticleSystem* target = NewRegisteredObject<ParticleSystem>();
    CopyThroughBinary(*source, *target);
    const ParticleSystemReadOnlyState& read = target->GetReadOnlyState();
    EXPECT_EQ(read.lengthInSec, 2.5f);
    EXPECT_EQ(read.ringBufferMode, kParticleRingBufferLoopUntilReplaced);
    EXPECT_EQ(read.moveWithTransform, kParticleSimulationWorld);
    EXPECT_FALSE(read.useRigidbodyForVelocity);
    EXPECT_EQ(read.startDelay.GetScalar(), 0.75f);
    const ParticleSystemEmissionData& readData = target->GetModules().emission.GetEmissionData();
    // Stops the test here if the count is wrong, since the slot checks below depend on which
    // pulses are in use.
    ASSERT_EQ(readData.burstCount, 2);
    EXPECT_EQ(readData.bursts[1].time, 1.5f);
    EXPECT_EQ(readData.bursts[1].countCurve.GetScalar(), 7.0f);
    EXPECT_EQ(readData.bursts[1].probability, 0.25f);
    EXPECT_EQ(readData.bursts[2].countCurve.GetScalar(), 30.0f) << "an unused slot is a default pulse";
    // These three are runtime state and not stored settings: the read itself has to set them once
    // it finds a space other than the one the target had.
    EXPECT_EQ(target->GetState().refreshTransform, 1) << "the simulation space changed";
    EXPECT_EQ(target->GetState().invalidateProcedural, 1);
    EXPECT_EQ(target->GetState().supportsProcedural, 0) << "world space is never procedural";
}

TEST_F(ParticleSystemSettingsTest, ConsistencyDropsPrewarmWithoutLoopingAndTheDelayOfALoopingPrewarm)
{
    ParticleSystem* oneShot = NewRegisteredObject<ParticleSystem>();
    oneShot->GetReadOnlyState().looping = false;
    oneShot->GetReadOnlyState().prewarm = true;
    // The delay shows the order of the rules. If prewarm cleared the delay before being dropped
    // for lack of looping, this 2 would be lost.
    oneShot->GetReadOnlyState().startDelay.SetScalar(2.0f);
    oneShot->CheckConsistency();
    EXPECT_FALSE(oneShot->GetReadOnlyState().prewarm);
    EXPECT_EQ(oneShot->GetReadOnlyState().startDelay.GetScalar(), 2.0f) << "a one-shot keeps its delay";

    ParticleSystem* looping = NewRegisteredObject<ParticleSystem>();
    looping->GetReadOnlyState().prewarm = true;
    // Two scalars are used so that both the mode and the value must change: a cleared delay is a
    // plain constant of 0, not a random range whose ends are 0.
    looping->GetReadOnlyState().startDelay.Reset(kMinMaxCurveTwoScalars, 2.0f);
    looping->CheckConsistency();
    EXPECT_TRUE(looping->GetReadOnlyState().prewarm);
    EXPECT_EQ(looping->GetReadOnlyState().startDelay.GetState(), kMinMaxCurveScalar);
    EXPECT_EQ(looping->GetReadOnlyState().startDelay.GetScalar(), 0.0f);
}

TEST_F(ParticleSystemSettingsTest, AnAutomaticSeedIsStoredAsZeroAndIgnoredOnReading)
{
    ParticleSystem* drawn = NewRegisteredObject<ParticleSystem>();
    // The automatic switch is still on, so 1234 stands for a seed the system drew for itself. Such
    // a seed must leave no trace in the stored bytes.
    drawn->GetReadOnlyState().randomSeed = 1234;
    ParticleSystem* zero = NewRegisteredObject<ParticleSystem>();
    zero->GetReadOnlyState().randomSeed = 0;
    const dynamic_array<uint8_t> drawnBytes = WriteBinary(*drawn, "ParticleSystem");
    const dynamic_array<uint8_t> zeroBytes = WriteBinary(*zero, "ParticleSystem");
    // This must hold before the comparison below: std::equal with three iterators reads as many
    // bytes from the second buffer as the first one has, and would run past a shorter one.
    ASSERT_EQ(drawnBytes.size(), zeroBytes.size());
    EXPECT_TRUE(std::equal(drawnBytes.begin(), drawnBytes.end(), zeroBytes.begin()));

    ParticleSystem* target = NewRegisteredObject<ParticleSystem>();
    // Neither 0 nor 1234, so the later check tells a kept seed from one taken out of the data.
    target->GetReadOnlyState().randomSeed = 77;
    ReadBinary(*target, drawnBytes, "ParticleSystem");
    EXPECT_EQ(target->GetReadOnlyState().randomSeed, 77u);

    // The same seed of 1234 now belongs to the user, so it is written as it is and replaces the
    // target's 77.
    drawn->GetReadOnlyState().autoRandomSeed = false;
    CopyThroughBinary(*drawn, *target);
    EXPECT_FALSE(target->GetReadOnlyState().autoRandomSeed);
    EXPECT_EQ(target->GetReadOnlyState().randomSeed, 1234u);
}

TEST_F(ParticleSystemSettingsTest, ModulesAreStoredByClassWithTheTrailsAfterTheLights)
{
    ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(*system, "ParticleSystem");
    std::vector<std::string> modules;
    // Walks the direct children of the root only, so a node nested inside a module is not taken
    // for a module of the system.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const std::string name = child.Name();
        // The length test leaves out a field named just Module; the suffix itself has six letters.
        if (name.size() > 6 && name.ends_with("Module"))
        {
            EXPECT_STREQ(child.Type(), child.Name());
            modules.push_back(name);
        }
    }
    // The order is part of the stored format. Binary data is read back in sequence, so moving an
    // entry here means that existing data is read into the wrong modules.
    const std::vector<std::string> expected = {
        "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
        "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
        "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "TriggerModule",
        "SubModule", "LightsModule", "TrailModule", "CustomDataModule"};
    EXPECT_EQ(modules, expected);

    // The trails sit between collision and trigger in memory.
    const ParticleSystemModules& block = system->GetModules();
    // The addresses are compared as untyped pointers because the modules have different types.
    // Within one object a later member has the higher address, so this pins the declaration order,
    // which differs from the stored order above.
    EXPECT_LT(static_cast<const void*>(&block.collision), static_cast<const void*>(&block.trails));
    EXPECT_LT(static_cast<const void*>(&block.trails), static_cast<const void*>(&block.trigger));

    // The round trip confirms that writing and reading agree on the order. The custom data module,
    // stored right after the trails, must stay off, so an enabled flag that slipped by one module
    // would be noticed.
    ParticleSystem* source = NewRegisteredObject<ParticleSystem>();
    source->GetModules().trails.SetEnabled(true);
    source->GetModules().lights.SetEnabled(true);
    ParticleSystem* target = NewRegisteredObject<ParticleSystem>();
    CopyThroughBinary(*source, *target);
    EXPECT_TRUE(target->GetModules().trails.GetEnabled());
    EXPECT_TRUE(target->GetModules().lights.GetEnabled());
    EXPECT_FALSE(target->GetModules().customData.GetEnabled());
}

TEST_F(ParticleSystemSettingsTest, VersionFiveDataTakesItsCullingModeFromProceduralSupport)
{
    for (const bool procedural : {true, false})
    {
        SCOPED_TRACE(procedural);
        ParticleSystem* source = NewRegisteredObject<ParticleSystem>();
        // Pause is stored because the upgrade yields neither of its two results as Pause: any
        // change to it must come from the version 5 rule.
        source->GetReadOnlyState().cullingMode = kParticleCullingPause;
        // An enabled collision module rules out procedural support, which makes it the switch
        // between the two outcomes.
        source->GetModules().collision.SetEnabled(!procedural);
        ParticleSystem* target = NewRegisteredObject<ParticleSystem>();
        // The support has to be worked out from the modules just read before the mode can be
        // chosen: with it the mode becomes pause and catch up, without it always simulate.
        ReadTolerant(*source, 5, *target, "ParticleSystem");
        EXPECT_EQ(target->GetState().supportsProcedural, procedural ? 1 : 0);
        EXPECT_EQ(target->GetReadOnlyState().cullingMode, procedural ? kParticleCullingPauseAndCatchup : kParticleCullingAlwaysSimulate);
        ParticleSystem* current = NewRegisteredObject<ParticleSystem>();
        // The same source read as version 6 shows that the version number alone turns the rule on.
        ReadTolerant(*source, 6, *current, "ParticleSystem");
        EXPECT_EQ(current->GetReadOnlyState().cullingMode, kParticleCullingPause) << "current data keeps its mode";
    }
}

// The stored form of version 1: the emitter velocity share lived in the
// initial module; no other module was stored.
struct OldInitialModule
{
    // The name has to match that of the real module, because the old data is presented under this
    // type.
    static const char* GetTypeString() { return "InitialModule"; }
    bool enabled = true;
    float inheritVelocity = 0.4f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The flag takes one byte; aligning after it puts the float that follows on its usual
        // boundary.
        transfer.Align();
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};
struct OldParticleSystem
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    float lengthInSec = 3.0f;
    OldInitialModule initial;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(initial, "InitialModule");
    }
};

TEST_F(ParticleSystemSettingsTest, VersionOneInheritVelocityEnablesTheModule)
{
    OldParticleSystem old;
    ParticleSystem* upgraded = NewRegisteredObject<ParticleSystem>();
    // Turned on beforehand because it is off in a new system: only then can the last check tell an
    // untouched module from one reset to its defaults.
    upgraded->GetModules().collision.SetEnabled(true);
    ReadTolerant(old, 1, *upgraded, "ParticleSystem");
    EXPECT_EQ(upgraded->GetReadOnlyState().lengthInSec, 3.0f);
    EXPECT_TRUE(upgraded->GetModules().inheritVelocity.GetEnabled());
    EXPECT_EQ(upgraded->GetModules().inheritVelocity.m_Curve.GetState(), kMinMaxCurveScalar);
    EXPECT_FLOAT_EQ(upgraded->GetModules().inheritVelocity.m_Curve.GetScalar(), 0.4f);
    EXPECT_TRUE(upgraded->GetModules().collision.GetEnabled()) << "an absent module node leaves the module as it was";

    // The same old fields are read again with version 2, so the share is present in the data and
    // must still be passed over.
    ParticleSystem* later = NewRegisteredObject<ParticleSystem>();
    ReadTolerant(old, 2, *later, "ParticleSystem");
    EXPECT_FALSE(later->GetModules().inheritVelocity.GetEnabled()) << "only version 1 data carries the share";

    // Finite but far beyond the field's range, so the upgrade has to apply the limit itself: 3e20
    // is held at 100000.
    old.initial.inheritVelocity = 3e20f;
    ParticleSystem* huge = NewRegisteredObject<ParticleSystem>();
    ReadTolerant(old, 1, *huge, "ParticleSystem");
    EXPECT_EQ(huge->GetModules().inheritVelocity.m_Curve.GetScalar(), 100000.0f) << "held as the module's own field is";
}

// Main settings of older layouts: a plain start delay (version 1), the
// simulation space as a flag (up to 4) and the seed without its own switch
// (up to 3). Each field is stored only when the test asks for it.
struct OldMainSettings
{
    static const char* GetTypeString() { return "ParticleSystem"; }
    // A field whose switch is off is not transferred at all, so the reader meets an absent field
    // and not one holding zero.
    bool storesDelay = true, storesSpace = true, storesSeed = true;
    float startDelay = 2.5f;
    bool moveWithTransform = true;
    int32_t randomSeed = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (storesDelay)
            transfer.Transfer(startDelay, "startDelay");
        if (storesSpace)
            transfer.Transfer(moveWithTransform, "moveWithTransform");
        if (storesSeed)
            transfer.Transfer(randomSeed, "randomSeed");
    }
};

TEST_F(ParticleSystemSettingsTest, OldMainSettingsUpgradeAndAbsentOldFieldsKeepTheirValues)
{
    struct Case
    {
        const char* name;
        // Selects which upgrade rules apply to the same set of old fields: the delay up to version
        // 1, the seed up to 3 and the space up to 4.
        int16_t version;
        std::function<void(OldMainSettings&)> store;
        std::function<void(const ParticleSystemReadOnlyState&)> check;
    };
    const std::vector<Case> cases = {
        {"version 1: a constant delay and the shape's scale", 1, [](OldMainSettings&) {},
         [](const ParticleSystemReadOnlyState& s) {
             // The target started with a two-scalar delay, so the plain number must replace the
             // mode as well as the value.
             EXPECT_EQ(s.startDelay.GetState(), kMinMaxCurveScalar);
             EXPECT_EQ(s.startDelay.GetScalar(), 2.5f);
             EXPECT_EQ(s.scalingMode, 2);
         }},
        {"version 1: a negative delay is none", 1, [](OldMainSettings& old) { old.startDelay = -3.0f; },
         [](const ParticleSystemReadOnlyState& s) { EXPECT_EQ(s.startDelay.GetScalar(), 0.0f); }},
        {"version 4: moving with the transform is local", 4, [](OldMainSettings&) {},
         [](const ParticleSystemReadOnlyState& s) {
             EXPECT_EQ(s.moveWithTransform, kParticleSimulationLocal);
             EXPECT_EQ(s.scalingMode, 0) << "only version 1 makes it 2";
         }},
        {"version 4: not moving with it is world", 4, [](OldMainSettings& old) { old.moveWithTransform = false; },
         [](const ParticleSystemReadOnlyState& s) { EXPECT_EQ(s.moveWithTransform, kParticleSimulationWorld); }},
        {"version 3: seed 0 is automatic", 3, [](OldMainSettings&) {},
         [](const ParticleSystemReadOnlyState& s) {
             // The target began with a fixed seed of 77, so both the switch and the 0 must come
             // from the old seed field.
             EXPECT_TRUE(s.autoRandomSeed);
             EXPECT_EQ(s.randomSeed, 0u);
         }},
        {"version 3: seed 1234 is fixed", 3, [](OldMainSettings& old) { old.randomSeed = 1234; },
         [](const ParticleSystemReadOnlyState& s) {
             EXPECT_FALSE(s.autoRandomSeed);
             EXPECT_EQ(s.randomSeed, 1234u);
         }},
        {"absent old fields keep their values", 1,
         [](OldMainSettings& old) { old.storesDelay = old.storesSpace = old.storesSeed = false; },
         [](const ParticleSystemReadOnlyState& s) {
             // Version 1 is old enough for all three upgrades to run, so these values can be kept
             // only because the fields are absent. A rule that upgraded from a default would turn
             // the space into local or world and the seed into automatic or another number.
             EXPECT_EQ(s.startDelay.GetState(), kMinMaxCurveTwoScalars);
             EXPECT_EQ(s.moveWithTransform, kParticleSimulationCustom);
             EXPECT_FALSE(s.autoRandomSeed);
             EXPECT_EQ(s.randomSeed, 77u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldMainSettings old;
        c.store(old);
        ParticleSystem* target = NewRegisteredObject<ParticleSystem>();
        // Taken before the read and used after it: the reference follows the target's own
        // settings, so the checks see what the read left there.
        ParticleSystemReadOnlyState& settings = target->GetReadOnlyState();
        // The starting values are ones that the upgrades checked here do not produce, such as the
        // custom space and a fixed seed of 77, so a check cannot pass merely because nothing was
        // read.
        settings.startDelay.Reset(kMinMaxCurveTwoScalars, 1.0f);
        settings.moveWithTransform = kParticleSimulationCustom;
        settings.scalingMode = 0;
        settings.autoRandomSeed = false;
        settings.randomSeed = 77;
        ReadTolerant(old, c.version, *target, "ParticleSystem");
        c.check(settings);
    }
}

TEST_F(ParticleSystemSettingsTest, ReadingAlwaysSimulateUncullsAtOnce)
{
    ParticleSystem* system = NewSystem();
    system->Play(true);
    system->Cull();
    // Without this the final check would also pass on a system that had never been culled.
    ASSERT_EQ(system->GetState().culled, 1);
    ParticleSystem* source = NewRegisteredObject<ParticleSystem>();
    source->GetReadOnlyState().cullingMode = kParticleCullingAlwaysSimulate;
    // No frame runs between this read and the check, so the read itself has to lift the culling
    // instead of leaving it to the next update.
    CopyThroughBinary(*source, *system);
    EXPECT_EQ(system->GetState().culled, 0);
}

TEST_F(ParticleSystemSettingsTest, ModuleConstructorsAllocateNoCurvesAndKeepTheOrbitalTermsUnderParticles)
{
    const VelocityModule velocity(kMemTempAlloc);
    // These four curves take the label given to the constructor. The absence of a minimum or
    // maximum curve shows that construction sets up constants and no curve storage.
    for (const MinMaxCurve* curve : {&velocity.x, &velocity.y, &velocity.z, &velocity.speedModifier})
    {
        EXPECT_EQ(curve->GetLabel(), kMemTempAlloc);
        EXPECT_FALSE(curve->HasMaxCurve() || curve->HasMinCurve());
    }
    // These seven stay under the particle label whichever label is passed in, so they must not be
    // assumed to share the module's own.
    for (const MinMaxCurve* curve : {&velocity.orbitalX, &velocity.orbitalY, &velocity.orbitalZ, &velocity.orbitalOffsetX,
                                     &velocity.orbitalOffsetY, &velocity.orbitalOffsetZ, &velocity.radial})
    {
        EXPECT_EQ(curve->GetLabel(), kMemParticles);
        EXPECT_FALSE(curve->HasMaxCurve() || curve->HasMinCurve());
    }
    const EmissionModule emission(kMemTempAlloc);
    const ParticleSystemEmissionData& data = emission.GetEmissionData();
    EXPECT_EQ(data.rateOverTime.GetLabel(), kMemTempAlloc);
    // Goes through every slot and not just those in use: a new module has a pulse count of 0, yet
    // each slot already holds a curve with a label of its own.
    for (const ParticleSystemEmissionBurst& burst : data.bursts)
    {
        EXPECT_EQ(burst.countCurve.GetLabel(), kMemTempAlloc);
        EXPECT_FALSE(burst.countCurve.HasMaxCurve());
    }
}
} // namespace ParticleSystemSettingsTests
