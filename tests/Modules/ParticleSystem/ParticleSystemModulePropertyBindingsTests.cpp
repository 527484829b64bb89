// The module objects of the particle property binding: the clamp-velocity,
// initial and trigger objects' entries, indices and types, their write
// rules, and the wait for the system's job before every write.
#include <gtest/gtest.h>
#include <zlib.h>
#include <cmath>
#include <cstring>
#include <functional>
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemModulePropertyBindingsTests
{
using namespace ParticleSystemTestSupport;

// Reaches the three module binding objects through the shared list and checks them from both
// sides: the entries they add to a table, and the reads and writes made through an entry's index.
// An index is local to its owner, so 0 means a different property in each object. The checks
// compare against the module data itself, so a wrong setter cannot hide behind a matching getter.
// The last test uses the recording scheduler to count waits, which needs a live system with a
// pending job.
const IParticleSystemModulePropertyBindings& ClampVelocity()
{
    return *GetParticleModulePropertyBindings()[0];
}
// Depends on this object's position in the shared list, as its two neighbours do: inserting or
// reordering modules moves it, and the tests would then address another module.
const IParticleSystemModulePropertyBindings& Initial()
{
    return *GetParticleModulePropertyBindings()[9];
}
const IParticleSystemModulePropertyBindings& Trigger()
{
    return *GetParticleModulePropertyBindings()[18];
}

// Hashes the characters without the terminating zero, starting from 0, and casts to signed because
// the table keys are compared as int32_t.
int32_t Crc(const char* name)
{
    return int32_t(crc32(0L, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}

class ModulePropertyBindingsTest : public ParticleWorldTest
{
};

TEST_F(ModulePropertyBindingsTest, TheThreeObjectsAppendTheirEntriesInIndexOrderUnderTheCrcOfTheirNames)
{
    // Each case names one entry and the size of its owner's whole block, so the count is checked
    // along with the single entry.
    struct Case
    {
        const IParticleSystemModulePropertyBindings* owner;
        size_t count;
        const char* name;
        int32_t index;
        int32_t type;
    } cases[] = {
        {&ClampVelocity(), 12, "ClampVelocityModule.drag.scalar", 10, kAnimationBindFloat},
        {&Initial(), 30, "InitialModule.startColor.maxColor.a", 26, kAnimationBindFloat},
        {&Initial(), 30, "looping", 0, kAnimationBindBool},
        {&Trigger(), 2, "TriggerModule.radiusScale", 1, kAnimationBindFloat},
    };
    for (const Case& c : cases)
    {
        dynamic_array<ParticleSystemPropertyEntry> table(kMemTempAlloc);
        // An entry already in the table shows that AddBindings appends. Its index of -7 matches no
        // real entry.
        table.push_back(ParticleSystemPropertyEntry{1, nullptr, kAnimationBindFloat, -7});
        c.owner->AddBindings(table);
        ASSERT_EQ(table.size(), c.count + 1) << c.name << ": appended after what was there";
        int32_t bools = 0;
        const ParticleSystemPropertyEntry* found = nullptr;
        // Starts at 1 to step over that first entry. Local index and table position therefore
        // differ by one: index 26 of the initial object sits at table[27].
        for (size_t i = 1; i < table.size(); ++i)
        {
            EXPECT_EQ(table[i].index, int32_t(i - 1));
            EXPECT_EQ(table[i].owner, c.owner);
            bools += table[i].valueType == kAnimationBindBool ? 1 : 0;
            // The entry is found by hash and not by position, so a wrong name and a wrong index
            // fail separately.
            if (table[i].key == Crc(c.name))
                found = &table[i];
        }
        EXPECT_EQ(bools, 1) << c.name << ": only the switch is a bool";
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->index, c.index) << c.name;
        EXPECT_EQ(found->valueType, c.type) << c.name;
    }
}

TEST_F(ModulePropertyBindingsTest, WritesFollowTheirRulesAndIndicesOutsideTheTablesDoNothing)
{
    ParticleSystem* system = NewSystem();
    // A reference into the system, so the checks below see stored values directly, including any
    // that a getter would round to 0 or 1.
    ParticleSystemModules& m = system->GetModules();
    auto set = [&](const IParticleSystemModulePropertyBindings& o, int32_t i, float v) { o.SetValue(*system, i, v); };
    auto get = [&](const IParticleSystemModulePropertyBindings& o, int32_t i) { return o.GetValue(*system, i); };
    // NaN fails every ordered comparison, so it shows which way a threshold test falls: here the
    // switch is cleared.
    const float nan = std::nanf("");
    struct Case
    {
        const char* rule;
        std::function<void()> write;
        std::function<bool()> held;
    } cases[] = {
        {"S: 0.001 clears", [&] { m.trigger.SetEnabled(true); set(Trigger(), 0, 0.001f); }, [&] { return !m.trigger.GetEnabled(); }},
        {"S: NaN clears", [&] { m.trigger.SetEnabled(true); set(Trigger(), 0, nan); }, [&] { return !m.trigger.GetEnabled(); }},
        {"S: -0.5 sets, reads 1", [&] { set(Trigger(), 0, -0.5f); }, [&] { return m.trigger.GetEnabled() && get(Trigger(), 0) == 1.0f; }},
        {"A: -3 gives 0 and raises the other scalar",
         [&] {
             // Both scalars start below zero. Writing -3 to one clamps it to 0, and the other must
             // follow from -1 to 0, or the untouched bound would stay negative.
             m.clampVelocity.m_X.Reset(kMinMaxCurveTwoScalars, -1.0f);
             set(ClampVelocity(), 2, -3.0f);
         },
         [&] { return m.clampVelocity.m_X.GetMinScalar() == 0.0f && m.clampVelocity.m_X.GetScalar() == 0.0f; }},
        {"L: 0 gives 0.0001", [&] { set(Initial(), 3, 0.0f); }, [&] { return m.initial.startLifetime.GetScalar() == 0.0001f; }},
        {"L: no upper limit", [&] { set(Initial(), 3, 300000.0f); }, [&] { return m.initial.startLifetime.GetScalar() == 300000.0f; }},
        {"R: 200000 gives 100000", [&] { set(Initial(), 6, 200000.0f); }, [&] { return m.initial.startSpeed.GetMinScalar() == 100000.0f; }},
        {"P: -5 gives 0", [&] { set(Initial(), 9, -5.0f); }, [&] { return m.initial.startSizeY.GetScalar() == 0.0f; }},
        {"P: 200000 gives 100000", [&] { set(ClampVelocity(), 10, 200000.0f); }, [&] { return m.clampVelocity.m_Drag.GetScalar() == 100000.0f; }},
        {"G: 2000 gives 1745.3292", [&] { set(Initial(), 17, 2000.0f); }, [&] { return m.initial.startRotation.GetScalar() == 1745.3292f; }},
        {"U: 1.5 gives 1", [&] { set(ClampVelocity(), 9, 1.5f); }, [&] { return m.clampVelocity.m_Dampen == 1.0f; }},
        {"U: -0.2 gives 0", [&] { set(Initial(), 27, -0.2f); }, [&] { return m.initial.randomizeRotationDirection == 0.0f; }},
        {"C: 2.5 is kept", [&] { set(Initial(), 20, 2.5f); }, [&] { return m.initial.startColor.minColor.g == 2.5f; }},
        {"T: at least 0.0001", [&] { set(Trigger(), 1, -1.0f); }, [&] { return m.trigger.radiusScale == 0.0001f; }},
        {"M1: as S", [&] { set(Initial(), 0, 0.0005f); }, [&] { return !system->GetLooping() && get(Initial(), 0) == 0.0f; }},
        {"M2: 250 gives 100", [&] { set(Initial(), 1, 250.0f); }, [&] { return system->GetSimulationSpeed() == 100.0f; }},
        {"M2: -1 gives 0", [&] { set(Initial(), 1, -1.0f); }, [&] { return system->GetSimulationSpeed() == 0.0f; }},
        {"M3: -2 is kept, the start delay refreshed",
         [&] {
             // A marker value: if the write did not refresh the remaining delay, 9 would still be
             // there.
             system->GetState().startDelayLeft = 9.0f;
             set(Initial(), 2, -2.0f);
         },
         [&] { return system->GetStartDelayMultiplier() == -2.0f && get(Initial(), 2) == -2.0f && system->GetState().startDelayLeft != 9.0f; }},
    };
    // The cases share one system and run in order, so a value left by one is there for the next.
    // Cases that need a particular start set it in their own write.
    for (const Case& c : cases)
    {
        c.write();
        EXPECT_TRUE(c.held()) << c.rule;
    }

    // A curve ends with the optimized flag of its rebuild in states 1 and 2, cleared in 0 and 3.
    for (uint16_t state : {kMinMaxCurveScalar, kMinMaxCurveCurve, kMinMaxCurveTwoCurves, kMinMaxCurveTwoScalars})
    {
        MinMaxCurve& x = m.clampVelocity.m_Y;
        x.Reset(state, 1.0f);
        set(ClampVelocity(), 3, 2.0f);
        // A second curve in the same state, built directly with the written value, gives the flag
        // that a full rebuild produces. The written curve must agree with it.
        MinMaxCurve copy(kMemTempAlloc);
        copy.Reset(state, 2.0f);
        EXPECT_EQ(x.IsOptimized(), state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves) << state;
        EXPECT_EQ(x.IsOptimized(), copy.IsOptimized()) << state;
    }

    // Indices past the tables or negative read 0 and write nothing.
    m.trigger.radiusScale = 3.0f;
    // 12, 30 and 2 are the entry counts, so each is the first index past its table.
    for (const auto& [owner, index] : {std::pair{&ClampVelocity(), 12}, std::pair{&Initial(), 30}, std::pair{&Trigger(), 2},
                                       std::pair{&Trigger(), -1}})
    {
        EXPECT_EQ(get(*owner, index), 0.0f) << index;
        set(*owner, index, 5.0f);
    }
    // Had a stray index landed on this field, it would read 5 or the clamped minimum and not 3.
    EXPECT_EQ(m.trigger.radiusScale, 3.0f);
}

TEST_F(ModulePropertyBindingsTest, EveryWriteWaitsForTheSystemsPendingJobAndReadsNeverDo)
{
    ParticleSystem* system = NewSystem();
    system->Play(true);
    clock.deltaTime = 0.1f;
    struct Write
    {
        // The picks mix switches, curve scalars, a colour channel and values stored on the system,
        // because each kind of write has to do the waiting.
        const IParticleSystemModulePropertyBindings* owner;
        int32_t index;
    } writes[] = {{&ClampVelocity(), 0}, {&ClampVelocity(), 5}, {&Initial(), 0}, {&Initial(), 1}, {&Initial(), 2},
                  {&Initial(), 23}, {&Trigger(), 1}};
    for (const Write& w : writes)
    {
        // A new frame for each write, since the previous write has already completed that frame's
        // job.
        Manager().BeginUpdateAll();
        ASSERT_TRUE(system->IsUpdatePending());
        // Completions add up over the whole test, so the checks compare with this count and not
        // with zero.
        const int32_t before = scheduler.completions;
        w.owner->GetValue(*system, w.index);
        EXPECT_EQ(scheduler.completions, before) << "a read does not wait";
        w.owner->SetValue(*system, w.index, 1.0f);
        EXPECT_EQ(scheduler.completions, before + 1) << w.index;
        EXPECT_FALSE(system->IsUpdatePending());
        // Index 30 lies outside all three tables, whose sizes are 12, 30 and 2, so this call must
        // do nothing whichever owner it reaches.
        w.owner->SetValue(*system, 30, 1.0f);
        EndFrame();
    }
    // The index check has to come before the wait. A job is pending here, so a setter that waited
    // first would raise the count even though it wrote nothing.
    Manager().BeginUpdateAll();
    const int32_t before = scheduler.completions;
    Trigger().SetValue(*system, 2, 1.0f);
    EXPECT_EQ(scheduler.completions, before) << "an index outside the table does not wait";
    EndFrame();
}
} // namespace ParticleSystemModulePropertyBindingsTests
