// Sub-emitters triggered by a parent particle: the probability, what a
// death or birth hands over, what the new particles inherit, and chains of
// sub-emitters updated on the job queue's workers.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSubEmittersTests
{
using namespace ParticleSystemTestSupport;

// What the sub-emitters were asked to emit, in order.
struct RecordedRequest
{
    // Inherited values and timing are held by value. The request only points at them, and the
    // emission state goes on changing after the sink returns, so a kept pointer would show later
    // numbers.
    ParticleSystem* system;
    uint64_t n, c;
    Vector3f position;
    InheritedParticleValues inherited;
    EmissionTiming timing;
};
// A global because the sink is a plain function with no user data. Nothing locks it, so it suits
// tests that trigger sub-emitters on their own thread.
std::vector<RecordedRequest> gRequests;

void RecordRequest(ParticleSystem& system, const ParticleSystemUpdateData*, const ParticleSubEmissionRequest& request,
                   const ParticleSystemTimeSource&)
{
    gRequests.push_back(RecordedRequest{&system, request.n, request.c, request.position, *request.inherited, request.emissionState->timing});
}

class ParticleSubEmitterTest : public ParticleWorldTest
{
protected:
    void TearDown() override
    {
        // The sink is global as well; left in place, it would swallow the emissions of later tests
        // that expect real particles.
        SetParticleSubEmissionSink(nullptr);
        gRequests.clear();
        ParticleWorldTest::TearDown();
    }
    // A sub-emitter that fires one pulse of `count` particles.
    ParticleSystem* PulsingSystem(float count)
    {
        ParticleSystem* sub = NewSystem();
        ParticleSystemEmissionData& emission = sub->GetModules().emission.GetEmissionData();
        // With the rate at zero the burst is the only source of particles, so the counts in the
        // tests are exact.
        emission.rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
        // A count of zero removes the burst altogether, which gives a system that emits nothing
        // until a test sets a rate.
        emission.burstCount = count > 0.0f ? 1 : 0;
        emission.bursts[0].countCurve.Reset(kMinMaxCurveScalar, count);
        // Without a shape the particles start at the requested position itself. Together with
        // world simulation, this lets a test compare their positions directly with world
        // coordinates.
        sub->GetModules().shape.SetEnabled(false);
        sub->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        return sub;
    }
    // count particles at rest, particle i at (i, 0, 0), each with its seed i.
    static void Fill(ParticleSystem& system, size_t count)
    {
        ParticleSystemParticles& p = system.GetParticles();
        p.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p.position[a][i] = p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            p.position[0][i] = float(i);
            // Half of a life of 1 / 0.25 = 4 s, so each particle has 2 s left.
            p.agePercent[i] = 50.0f;
            p.invStartLifetime[i] = 0.25f;
            p.randomSeed[i] = uint32_t(i);
            p.color[i] = 0x80402010u;
            // Only x is written, since the tests leave 3D size off; the same goes for rotation,
            // where only z is set.
            p.startSize[0][i] = 2.0f;
            p.rotation[2][i] = 0.5f;
        }
    }
    // Update data with the parent's sub-emitters already collected. The gathering happens in the
    // constructor, so sub-emitters have to be enabled and added before one of these is made, and
    // the parent must outlive it.
    struct Gathered
    {
        explicit Gathered(ParticleSystem& parent)
            : data(parent, parent.GetReadOnlyState(), parent.GetState(), 0, 0.0f)
        {
            parent.GetModules().sub.GatherSubEmitters(data);
        }
        ParticleSystemUpdateData data;
    };
};

TEST_F(ParticleSubEmitterTest, TheProbabilityDecidesWhetherAParentFiresItsSubEmitter)
{
    SetParticleSubEmissionSink(&RecordRequest);
    ParticleSystem* parent = NewSystem();
    ParticleSystem* never = PulsingSystem(5.0f);
    ParticleSystem* always = PulsingSystem(5.0f);
    ParticleSystem* silent = PulsingSystem(0.0f);
    parent->GetModules().sub.SetEnabled(true);
    parent->GetModules().sub.AddSubEmitter(*never, kSubEmitterDeath, 0, 0.0f);
    parent->GetModules().sub.AddSubEmitter(*always, kSubEmitterDeath, 0, 1.0f);
    parent->GetModules().sub.AddSubEmitter(*silent, kSubEmitterDeath, 0, 1.0f);
    Fill(*parent, 64);
    Gathered gathered(*parent);
    // All three are gathered, including the one with probability 0 and the one without bursts.
    // Whether they emit is settled at each trigger, not when the list is built.
    ASSERT_EQ(gathered.data.triggerEntryCounts[kSubEmitterDeath], 3);
    // Sixty-four parents with different seeds make a wrong probability test very unlikely to pass
    // by luck.
    for (size_t i = 0; i < 64; ++i)
        TriggerDeathSubEmitters(gathered.data, parent->GetParticles(), i, clock);
    size_t fromNever = 0, fromAlways = 0, fromSilent = 0;
    for (const RecordedRequest& request : gRequests)
    {
        fromNever += request.system == never ? 1 : 0;
        fromAlways += request.system == always ? 1 : 0;
        fromSilent += request.system == silent ? 1 : 0;
    }
    EXPECT_EQ(fromNever, 0u) << "probability 0 never fires";
    EXPECT_EQ(fromAlways, 64u) << "probability 1 always fires";
    EXPECT_EQ(fromSilent, 0u) << "a sub-emitter without pulses emits nothing at a death";
}

TEST_F(ParticleSubEmitterTest, AKilledParticleFiresItsDeathSubEmitterAtItsWorldPlaceAndTakesTheLast)
{
    ParticleSystem* parent = NewSystem();
    ParticleSystem* sub = PulsingSystem(5.0f);
    parent->GetModules().sub.SetEnabled(true);
    parent->GetModules().sub.AddSubEmitter(*sub, kSubEmitterDeath);
    // The parent simulates locally, its emitter ten units along x.
    parent->GetState().localToWorld.SetIdentity();
    // Row 0, column 3 of the matrix is the x translation. It is set after the reset to identity,
    // which would clear it.
    parent->GetState().localToWorld.Get(0, 3) = 10.0f;
    Fill(*parent, 10);
    Gathered gathered(*parent);
    ParticleStepContext context{parent->GetReadOnlyState(), parent->GetState(), parent->GetModules(), parent->GetParticles()};
    // The context only points at the gathered data and the clock, so both must live until the kill
    // is done.
    context.update = &gathered.data;
    context.time = &clock;
    // The death has to be handed over before the last particle is moved into the slot. Particle 3
    // at local x = 3 gives world x = 13; reading the slot after the move would give 9 + 10 = 19.
    KillParticle(context, 3);
    EXPECT_EQ(parent->GetParticleCount(), 9);
    EXPECT_EQ(parent->GetParticles().position[0][3], 9.0f) << "particle 9 took slot 3";
    // No sink is set in this test, so the request goes all the way to real particles in the
    // sub-emitter.
    ASSERT_EQ(sub->GetParticleCount(), 5) << "one pulse of five";
    for (size_t i = 0; i < 5; ++i)
    {
        const ParticleSystemParticles& p = sub->GetParticles();
        EXPECT_NEAR(p.position[0][i], 13.0f, 1e-4f) << i;
        EXPECT_NEAR(p.position[1][i], 0.0f, 1e-4f) << i;
    }
}

TEST_F(ParticleSubEmitterTest, TheNewParticlesInheritWhatTheFlagsAsk)
{
    ParticleSystem* parent = NewSystem();
    Fill(*parent, 4);
    // 2 s of its 4 s left: lifetime factor 2.
    const ParticleScriptRecord values = GatherParentParticle(parent->GetParticles(), 1);
    // Recovered from the stored inverse and age: 1 / 0.25 = 4 s, and 50 percent of that remains.
    EXPECT_FLOAT_EQ(values.startLifetime, 4.0f);
    EXPECT_FLOAT_EQ(values.remainingLifetime, 2.0f);
    struct Case
    {
        const char* name;
        int32_t flags;
        // A plain function pointer is enough because none of the checks captures anything.
        void (*check)(const InheritedParticleValues&);
    };
    const Case cases[] = {
        {"nothing", 0,
         [](const InheritedParticleValues& r) {
             // The neutral values: white, unit size and a lifetime of 1 leave a multiplied value
             // unchanged. The infinite time shows that the 0.75 passed in is ignored unless the
             // duration flag asks for it.
             EXPECT_EQ(r.color, 0xFFFFFFFFu);
             EXPECT_EQ(r.size, Vector3f(1.0f, 1.0f, 1.0f));
             EXPECT_EQ(r.lifetime, 1.0f);
             EXPECT_TRUE(std::isinf(r.time));
         }},
        {"colour", kSubEmitterInheritColor, [](const InheritedParticleValues& r) { EXPECT_EQ(r.color, 0x80402010u); }},
        {"size without 3D size is (x, x, x)", kSubEmitterInheritSize,
         [](const InheritedParticleValues& r) { EXPECT_EQ(r.size, Vector3f(2.0f, 2.0f, 2.0f)); }},
        {"rotation with its axis", kSubEmitterInheritRotation,
         [](const InheritedParticleValues& r) {
             EXPECT_EQ(r.rotation, Vector3f(0.0f, 0.0f, 0.5f));
             EXPECT_EQ(r.axisOfRotation, Vector3f(0.0f, 0.0f, 1.0f));
         }},
        {"lifetime", kSubEmitterInheritLifetime, [](const InheritedParticleValues& r) { EXPECT_FLOAT_EQ(r.lifetime, 2.0f); }},
        {"duration", kSubEmitterInheritDuration, [](const InheritedParticleValues& r) { EXPECT_EQ(r.time, 0.75f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so what one flag wrote cannot satisfy the check of the
        // next.
        InheritedParticleValues record;
        ApplySubEmitterInheritance(record, c.flags, values, *parent, 0.75f);
        c.check(record);
    }
}

TEST_F(ParticleSubEmitterTest, InheritedColourAndSizeAreWhatTheParentsModulesShowNow)
{
    ParticleSystem* parent = NewSystem();
    Fill(*parent, 4); // half way through a life of 4 s, colour (16, 32, 64, 128), start size 2
    ParticleSystemModules& modules = parent->GetModules();
    modules.color.SetEnabled(true);
    modules.color.gradient.SetMode(kMinMaxGradientColor);
    modules.color.gradient.maxColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f); // 128: floor(C * 129 / 256)
    modules.size.SetEnabled(true);                                         // the ramp: 0.5 at half life
    InheritedParticleValues record;
    ApplySubEmitterInheritance(record, kSubEmitterInheritColor | kSubEmitterInheritSize, GatherParentParticle(parent->GetParticles(), 1),
                               *parent, 0.0f);
    // Each byte goes through the formula above: 16 gives 8, 32 gives 16, 64 gives 32 and 128 gives
    // 64 after rounding down, which packs to 0x40201008.
    EXPECT_EQ(record.color, 0x40201008u);
    // Start size 2 times the ramp's 0.5 at half life.
    EXPECT_EQ(record.size, Vector3f(1.0f, 1.0f, 1.0f));
}

TEST_F(ParticleSubEmitterTest, ABirthHandsOverTheDistanceEmissionThenTheTimeEmission)
{
    SetParticleSubEmissionSink(&RecordRequest);
    ParticleSystem* parent = NewSystem();
    // A count of zero means no burst, so the two rates set below account for everything that is
    // emitted.
    ParticleSystem* sub = PulsingSystem(0.0f);
    ParticleSystemEmissionData& emission = sub->GetModules().emission.GetEmissionData();
    emission.rateOverTime.Reset(kMinMaxCurveScalar, 30.0f);
    emission.rateOverDistance.Reset(kMinMaxCurveScalar, 4.0f);
    parent->GetModules().sub.SetEnabled(true);
    parent->GetModules().sub.AddSubEmitter(*sub, kSubEmitterBirth, kSubEmitterInheritLifetime);
    Fill(*parent, 4);
    // Set on particle 2, the one triggered below; the others stay at rest, so using the wrong
    // index would lose the distance emission.
    parent->GetParticles().velocity[0][2] = 5.0f; // 5 units a second
    Gathered gathered(*parent);
    // The caller supplies the emission state, whose random part is seeded with a fixed value to
    // make the run repeatable.
    ParticleEmissionState random;
    SeedParticleRandom(random.random, 7);
    // One second of the parent's life: 4 * 5 by distance, 30 by time.
    TriggerSubEmitter(random, gathered.data, parent->GetParticles(), kSubEmitterBirth, 0, 2, 1.0f, 2.0f, 0.25f, 0.5f, 3.4e38f, clock);
    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[0].n, 20u);
    EXPECT_EQ(gRequests[0].c, 20u);
    // Both requests come from one trigger, yet each has the step of its own count: 1/20 here and
    // 1/30 for the second.
    EXPECT_EQ(gRequests[0].timing.fractionStep, 1.0f / 20.0f) << "the timing as the distance counting left it";
    EXPECT_EQ(gRequests[1].n, 30u);
    EXPECT_EQ(gRequests[1].c, 30u);
    EXPECT_EQ(gRequests[1].timing.fractionStep, 1.0f / 30.0f);
    EXPECT_EQ(gRequests[1].position, Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(gRequests[1].inherited.lifetime, 2.0f);
    EXPECT_EQ(gRequests[1].inherited.randomSeed, 2u) << "the parent's seed always";
}

TEST_F(ParticleSubEmitterTest, ChainsOfDeathSubEmittersRunOnTheWorkers)
{
    // A queue may already exist in this process. The test makes one only if there is none, and
    // later destroys only the one it made.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 3);
    // Takes the fixture's scheduler out, so that the updates go to the job queue's workers.
    Manager().SetScheduler(nullptr);
    // Parents that shed particles quickly, each through a sub and a sub of the sub.
    std::vector<ParticleSystem*> parents;
    std::vector<ParticleSystem*> subsOfSubs;
    for (int i = 0; i < 12; ++i)
    {
        ParticleSystem* parent = NewSystem();
        // A life of 0.05 s against frames of 0.03 s means particles die within about two frames of
        // birth. At 200 a second each parent adds about 6 a frame, so the ten frames, 0.3 s in
        // all, leave time for deaths at both levels.
        parent->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 0.05f);
        parent->GetModules().emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, 200.0f);
        ParticleSystem* sub = PulsingSystem(3.0f);
        sub->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 0.05f);
        ParticleSystem* subOfSub = PulsingSystem(2.0f);
        parent->GetModules().sub.SetEnabled(true);
        parent->GetModules().sub.AddSubEmitter(*sub, kSubEmitterDeath, kSubEmitterInheritColor | kSubEmitterInheritSize);
        sub->GetModules().sub.SetEnabled(true);
        sub->GetModules().sub.AddSubEmitter(*subOfSub, kSubEmitterDeath);
        // Started only when the whole chain is wired up, children included.
        parent->Play(true);
        parents.push_back(parent);
        subsOfSubs.push_back(subOfSub);
    }
    clock.deltaTime = clock.unscaledDeltaTime = 0.03f;
    for (int frame = 0; frame < 10; ++frame)
    {
        // The clock moves by the same 0.03 as the delta, so absolute time and step agree.
        clock.now += 0.03;
        // Updates are begun for all systems, then the frame is ended before the next one starts;
        // the check after the loop confirms that no parent still has one pending.
        Manager().BeginUpdateAll();
        EndFrame();
    }
    int32_t grandchildren = 0;
    // Summed over all chains, since the exact number for a single chain is not what is tested.
    for (ParticleSystem* system : subsOfSubs)
        grandchildren += system->GetParticleCount();
    EXPECT_GT(grandchildren, 0) << "deaths two levels down reached the last systems";
    for (ParticleSystem* parent : parents)
        EXPECT_FALSE(parent->IsUpdatePending());
    // The fixture's scheduler goes back before the queue may be destroyed, so the teardown does
    // not depend on a queue that has gone.
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
}
} // namespace ParticleSubEmittersTests
