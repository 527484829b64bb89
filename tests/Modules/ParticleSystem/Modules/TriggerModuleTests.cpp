// The trigger module: its stored actions and radius, the colliders found
// for its shapes before the job, and the actions over scripted inside flags
// from recording physics: kills, the four lists, the inside bits, the path
// without colliders, trigger sub-emitters and the step after a kill.
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <memory>
#include <vector>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/Physics/Collider.h"
#include "tests/Modules/ParticleSystem/Modules/ParticlePhysicsFakes.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"

namespace TriggerModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;
using namespace ParticlePhysicsFakes;

// The float directly above 100, whose bits are 0x42C80000. A killed particle gets exactly this
// age, so the tests can compare with == and tell a kill from ordinary ageing.
const float kDeadAge = std::bit_cast<float>(0x42C80001u);

// The sink is a plain function and cannot capture the fixture, so the ages go to a global that
// TearDown clears for the next test.
std::vector<float> gTriggerAges;
void RecordTrigger(ParticleSystem&, const ParticleSystemUpdateData*, const ParticleSubEmissionRequest& request, const ParticleSystemTimeSource&)
{
    gTriggerAges.push_back(request.normEnd);
}

// Runs the trigger module over four particles while fake physics decides which of them are inside.
// Carrying and Shape set up the game objects that the shapes name, Prepare gathers sub-emitters
// and colliders, and Step runs the module's update on the result. Tests then read ages, lists and
// inside bits, and the sub-emission requests caught by the sink.
class TriggerModuleTest : public ParticleWorldTest
{
protected:
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        fakes = std::make_unique<InstalledPhysicsFakes>();
        system = NewSystem();
        // In world space the particle positions reach the physics tests unchanged, so the expected
        // lanes can be written as plain positions.
        system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        trigger().SetEnabled(true);
        SetParticleSubEmissionSink(&RecordTrigger);
        Fill(4);
    }
    void TearDown() override
    {
        // The sink is global, so it must be taken out before the next test, which would otherwise
        // report into this one's list.
        SetParticleSubEmissionSink(nullptr);
        gTriggerAges.clear();
        fakes.reset();
        ParticleWorldTest::TearDown();
    }
    TriggerModule& trigger() { return system->GetModules().trigger; }
    ParticleSystemParticles& particles() { return system->GetParticles(); }

    // count particles at (i, 0, 0) at rest, halfway through a life of 2 s.
    void Fill(size_t count)
    {
        ParticleSystemParticles& p = particles();
        p.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                p.position[axis][i] = p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            // The index doubles as the x position, which makes a lane traceable to its particle.
            p.position[0][i] = float(i);
            p.startSize[0][i] = 0.5f;
            // An age of 50 percent becomes the normalized age 0.5 that the sub-emitter test
            // expects.
            p.agePercent[i] = 50.0f;
            p.invStartLifetime[i] = 0.5f;
            p.randomSeed[i] = uint32_t(i);
        }
    }
    // A game object carrying the given components (not activated: only their classes matter here).
    template <class... Components>
    GameObject* Carrying()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        // The transform goes in first and the given components follow in the order of the template
        // arguments, so the first of them has component index 1. The collider tests rely on that
        // order.
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        (gameObject->AddComponentInternal(NewRegisteredObject<Components>()), ...);
        return gameObject;
    }
    // The shape `slot` names the game object through its transform.
    void Shape(int slot, GameObject* gameObject) { trigger().m_CollisionShapes[slot].instanceID = gameObject->GetTransformPtr()->GetInstanceID(); }

    // Builds new update data and replaces the old, so a pointer kept from an earlier call no
    // longer holds. Call it after the shapes and sub-emitters are set up, since what it finds is
    // stored in the data and later changes are not seen.
    ParticleSystemUpdateData& Prepare()
    {
        data = std::make_unique<ParticleSystemUpdateData>(*system, system->GetReadOnlyState(), system->GetState(), 0, 0.1f);
        // Sub-emitters are gathered only when their module is on, so a test must enable it before
        // the first Prepare or Step.
        if (system->GetModules().sub.GetEnabled())
            system->GetModules().sub.GatherSubEmitters(*data);
        trigger().PrepareColliders(*data);
        return *data;
    }
    // Updates the particles from `from` to the end. It prepares only if no data exists yet; a test
    // that changes shapes between steps has to call Prepare itself.
    void Step(size_t from = 0)
    {
        if (!data)
            Prepare();
        ParticleStepContext context{system->GetReadOnlyState(), system->GetState(), system->GetModules(), particles()};
        context.update = data.get();
        context.time = &clock;
        // One time step per lane, all equal. The module uses it to find where a particle came
        // from: position minus velocity times 0.1.
        const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        trigger().Update(context, from, size_t(particles().count), steps);
    }
    // Copies the list so that it can be compared with a std::vector and printed on failure.
    std::vector<int32_t> List(ParticleTriggerList list) { return std::vector<int32_t>(particles().triggerLists[list].begin(), particles().triggerLists[list].end()); }

    std::unique_ptr<InstalledPhysicsFakes> fakes;
    // Keeps the colliders and sub-emitters found by Prepare alive across several steps.
    std::unique_ptr<ParticleSystemUpdateData> data;
    ParticleSystem* system = nullptr;
};

TEST_F(TriggerModuleTest, EveryKindHoldsTheActionsAndTheRadiusToTheirLimits)
{
    TriggerModule written(kMemTempAlloc);
    written.inside = 3;
    written.outside = -1;
    written.enter = 2;
    written.exit = 7;
    written.radiusScale = 0.0f;
    TriggerModule raw(kMemTempAlloc);
    // A second module with the same bad values is needed because writing `written` also brings its
    // own fields within the limits, as the loop below checks.
    raw.inside = 3, raw.outside = -1, raw.enter = 2, raw.exit = 7, raw.radiusScale = 0.0f;
    const dynamic_array<uint8_t> bytes = WriteBinary(written, "TriggerModule");
    int32_t storedInside;
    // The offset, 76 bytes, must match the place of `inside` in the written layout; a field added
    // ahead of it moves the number. The stored bytes still hold 3, so the limits are applied after
    // a value is written, not before.
    std::memcpy(&storedInside, bytes.data() + 4 + 6 * 12, 4);
    EXPECT_EQ(storedInside, 3) << "written as it was";
    TriggerModule binary(kMemTempAlloc), tolerant(kMemTempAlloc), remapped(kMemTempAlloc);
    ReadBinary(binary, bytes, "TriggerModule");
    ReadTolerant(raw, 1, tolerant, "TriggerModule");
    remapped.inside = 3, remapped.outside = -1, remapped.enter = 2, remapped.exit = 7, remapped.radiusScale = 0.0f;
    PPtrRemapTransfer remap;
    remap.TransferRoot(remapped, "TriggerModule");
    // Four ways through the transfer code must end alike: 3 and 7 come down to 2, -1 rises to 0, 2
    // stays, and a radius scale of 0 becomes 0.0001.
    for (const TriggerModule* m : {&written, &binary, &tolerant, &remapped})
    {
        EXPECT_EQ(m->inside, 2);
        EXPECT_EQ(m->outside, 0);
        EXPECT_EQ(m->enter, 2);
        EXPECT_EQ(m->exit, 2);
        EXPECT_EQ(m->radiusScale, 0.0001f);
    }
    binary.Reset();
    EXPECT_EQ(binary.inside, kParticleTriggerKill);
    EXPECT_EQ(binary.outside + binary.enter + binary.exit, 0);
    EXPECT_EQ(binary.radiusScale, 1.0f);
}

// Shapes 2 and 3 give nothing and leave no gap: the collider of shape 4 follows directly after
// that of shape 0. For a game object with both kinds the component order decides, so `both` gives
// its 3D collider and `flat` its 2D one.
TEST_F(TriggerModuleTest, EachShapeGivesTheFirstColliderOnItsGameObjectThreeDimensionalOrNot)
{
    GameObject* both = Carrying<BoxCollider, TestBoxCollider2D>();
    GameObject* flat = Carrying<TestBoxCollider2D, BoxCollider>();
    GameObject* none = Carrying<>();
    Shape(0, both);
    Shape(1, flat);
    Shape(2, none);
    trigger().m_CollisionShapes[3].instanceID = 555555; // resolves to nothing
    Shape(4, both);
    const ParticleTriggerColliders& found = Prepare().triggerColliders;
    EXPECT_EQ(found.raycast, &fakes->raycast);
    EXPECT_EQ(found.physics2D, &fakes->physics2D);
    ASSERT_EQ(found.count3D, 2u) << "the same game object twice gives its collider twice";
    EXPECT_EQ(reinterpret_cast<Component*>(found.colliders3D[0]), &both->GetComponentAtIndex(1));
    EXPECT_EQ(found.colliders3D[1], found.colliders3D[0]);
    ASSERT_EQ(found.count2D, 1u) << "a 2D collider behind a 3D one is not taken";
    EXPECT_EQ(found.colliders2D[0], &flat->GetComponentAtIndex(1));
}

// Particle 0 follows the script while the other three stay outside, which makes the outside list
// hold 3 or 4.
TEST_F(TriggerModuleTest, TheActionsFollowTheScriptedInsideFlagsStepByStep)
{
    struct Case
    {
        const char* name;
        int32_t inside, outside, enter, exit;
        std::vector<bool> script;       // particle 0 inside at each step
        std::vector<bool> dead;         // particle 0 killed after each step
        std::vector<size_t> inInside;   // the sizes of the lists after each step
        std::vector<size_t> inOutside;
        std::vector<size_t> inEnter;
        std::vector<size_t> inExit;
    };
    // The enter and exit lists grow from step to step, while the inside and outside lists are
    // rebuilt. In the second case the entry at step 0 is listed once, step 3 leaves, and step 4
    // enters again, giving 2. In the fifth, particle 0 moves from the inside list to the outside
    // one, so the sizes go from 1 and 3 to 0 and 4.
    const Case cases[] = {
        {"defaults kill in the first step inside", 1, 0, 0, 0, {false, true}, {false, true}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {"enter 2 reports once while inside, again on re-entering", 0, 0, 2, 0, {true, true, true, false, true},
         {false, false, false, false, false}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 2}, {0, 0, 0, 0, 0}},
        {"exit 1 kills in the first step outside", 0, 0, 0, 1, {true, true, false}, {false, false, true}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
         {0, 0, 0}},
        {"exit 2 lists the first step outside", 0, 0, 0, 2, {true, false, false}, {false, false, false}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
         {0, 1, 1}},
        {"inside 2 and outside 2 list this step's particles", 2, 2, 0, 0, {true, false}, {false, false}, {1, 0}, {3, 4}, {0, 0}, {0, 0}},
        {"enter 1 kills whatever is inside", 0, 0, 1, 0, {true}, {true}, {0}, {0}, {0}, {0}},
        {"outside 1 kills the others", 0, 1, 0, 0, {true}, {false}, {0}, {0}, {0}, {0}},
    };
    // One collider is enough to take the path with colliders; its shape does not matter, because
    // the fake gives the answers.
    Shape(0, Carrying<BoxCollider>());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        trigger().inside = c.inside, trigger().outside = c.outside, trigger().enter = c.enter, trigger().exit = c.exit;
        Fill(4);
        // Drops the inside state of the previous case, which could otherwise turn a first step
        // inside into no entry at all.
        particles().SetUsesInsideBits(false);
        // Needed between cases because the enter and exit lists keep their entries across steps.
        for (dynamic_array<int32_t>& list : particles().triggerLists)
            list.clear();
        Prepare();
        for (size_t step = 0; step < c.script.size(); ++step)
        {
            SCOPED_TRACE(step);
            // Replaced at each step so that it answers for the current place in the script.
            fakes->raycast.inside = [&](int32_t index) { return index == 0 && c.script[step]; };
            Step();
            EXPECT_EQ(particles().agePercent[0] == kDeadAge, c.dead[step]);
            EXPECT_EQ(particles().agePercent[1] == kDeadAge, c.outside == 1) << "the others are outside throughout";
            EXPECT_EQ(List(kParticleTriggerInside).size(), c.inInside[step]);
            EXPECT_EQ(List(kParticleTriggerOutside).size(), c.inOutside[step]);
            EXPECT_EQ(List(kParticleTriggerEnter).size(), c.inEnter[step]);
            EXPECT_EQ(List(kParticleTriggerExit).size(), c.inExit[step]);
        }
        // These actions must know whether a particle was inside before the step. Enter 1 does not,
        // since it kills a particle found inside whether or not it has just entered.
        const bool bits = c.enter == 2 || c.exit == 1 || c.exit == 2;
        EXPECT_EQ(particles().usesInsideBits, bits) << "the bits exist only for enter 2 or exit 1, 2";
    }
}

TEST_F(TriggerModuleTest, TheTwoDimensionalTestAddsInsideLanesToTheThreeDimensionalOnes)
{
    Shape(0, Carrying<BoxCollider>());
    Shape(1, Carrying<TestBoxCollider2D>());
    trigger().inside = kParticleTriggerCallback;
    trigger().radiusScale = 2.0f;
    // The two fakes claim different particles, so the list shows that the 2D answers are added to
    // the 3D ones and do not overwrite them.
    fakes->raycast.inside = [](int32_t index) { return index == 1; };
    fakes->physics2D.inside = [](int32_t index) { return index == 2; };
    particles().velocity[1][3] = 5.0f;
    Step();
    EXPECT_EQ(List(kParticleTriggerInside), (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(fakes->raycast.triggerGroups.size(), 1u);
    const ParticleTriggerLaneGroup& group = fakes->raycast.triggerGroups[0];
    EXPECT_EQ(group.radius[0], 0.5f) << "size 0.5 times the radius scale 2, halved";
    // Particle 3 moves at 5 along y, so over 0.1 s it came from y = -0.5. The test runs from there
    // to its present place.
    EXPECT_EQ(LaneStart(group, 3), Vector3f(3.0f, -0.5f, 0.0f)) << "a step back along the velocity";
    EXPECT_EQ(LaneEnd(group, 3), Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(fakes->physics2D.triggerColliders.size(), 1u);
}

TEST_F(TriggerModuleTest, WithoutCollidersTheParticlesThatWereInsideLeaveAtOnceWithoutSubEmitters)
{
    ParticleSystem* child = NewSystem();
    system->GetModules().sub.AddSubEmitter(*child, kSubEmitterTrigger);
    system->GetModules().sub.SetEnabled(true);
    // The child has a burst to emit, so an empty record at the end comes from the path without
    // colliders and not from a child with nothing to do.
    child->GetModules().emission.GetEmissionData().burstCount = 1;
    struct Case
    {
        const char* name;
        int32_t outside, exit;
        bool killed, listed;
    };
    // The last case shows that being outside has no effect here: with no colliders the outside
    // action is not applied, and only the exit action acts on particles that were inside.
    const Case cases[] = {{"exit 1", 0, 1, true, false}, {"exit 2", 0, 2, false, true}, {"outside 1 only", 1, 0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        trigger().inside = 0, trigger().outside = c.outside, trigger().exit = c.exit;
        Fill(4);
        particles().triggerLists[kParticleTriggerExit].clear();
        // Switching the bits off first makes the next call a real change even when the previous
        // case left them on.
        particles().SetUsesInsideBits(false);
        particles().SetUsesInsideBits(true);
        // The lowest bit belongs to particle 0, so 0101 marks the even ones. This is why the check
        // below expects kills at i % 2 == 0.
        particles().insideBits[0] = 0b0101u; // particles 0 and 2 were inside
        Prepare();
        Step(2); // from particle 2: the earlier ones leave too
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(particles().agePercent[i] == kDeadAge, c.killed && i % 2 == 0) << i;
        const std::vector<int32_t> listed = c.listed ? std::vector<int32_t>{0, 2} : std::vector<int32_t>();
        EXPECT_EQ(List(kParticleTriggerExit), listed);
        // The module may have dropped the bits, as with an exit action of 0, so they are read only
        // while in use.
        if (particles().usesInsideBits)
        {
            EXPECT_EQ(particles().insideBits[0], 0u) << "every bit cleared";
        }
    }
    EXPECT_TRUE(gTriggerAges.empty());
}

// Particle 0 is inside and dies by the default inside action; the other three are listed as
// outside. The requests for the listed ones come before the one for the kill, and the order of the
// expected ages depends on that.
TEST_F(TriggerModuleTest, KillsAndCallbacksStartTheTriggerSubEmittersAtTheParticlesNormalizedAge)
{
    ParticleSystem* child = NewSystem();
    system->GetModules().sub.AddSubEmitter(*child, kSubEmitterTrigger);
    system->GetModules().sub.SetEnabled(true);
    ParticleSystemEmissionData& emission = child->GetModules().emission.GetEmissionData();
    emission.burstCount = 1;
    // A burst of 2 does not double the requests: four particles still give four ages.
    emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, 2.0f);
    Shape(0, Carrying<BoxCollider>());
    fakes->raycast.inside = [](int32_t index) { return index == 0; };
    trigger().outside = kParticleTriggerCallback;
    Step();
    // The killed particle reports age 1, the three listed outside their age 0.5.
    EXPECT_EQ(gTriggerAges, (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
}

// A kill only sets the age past the end of the life. The particle keeps its place for the rest of
// that update, so the count is still 4, and the next update removes it.
TEST_F(TriggerModuleTest, AParticleKilledInsideIsGoneAfterTheNextStep)
{
    Shape(0, Carrying<BoxCollider>());
    fakes->raycast.inside = [](int32_t index) { return index == 2; };
    ParticleStepContext context{system->GetReadOnlyState(), system->GetState(), system->GetModules(), particles()};
    // Both updates below share this data, so Prepare must not be called again between them.
    context.update = &Prepare();
    context.time = &clock;
    UpdateParticleModules(context, 0, 4, nullptr, 0.02f);
    EXPECT_EQ(particles().count, 4);
    EXPECT_EQ(particles().agePercent[2], kDeadAge);
    // After the removal another particle takes index 2. With the script still in place it would be
    // killed in the same update and fail the age check below.
    fakes->raycast.inside = nullptr;
    UpdateParticleModules(context, 0, 4, nullptr, 0.02f);
    EXPECT_EQ(particles().count, 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_LT(particles().agePercent[i], 100.0f);
}
} // namespace TriggerModuleTests
