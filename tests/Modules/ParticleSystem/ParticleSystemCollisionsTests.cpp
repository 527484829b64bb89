// What colliding particle systems share on the main thread: the frame's ray
// budget, the collision and trigger messages after a system's job, the
// hand-off of their forces to physics and the lights gathering; and systems
// querying one 2D world from their jobs at once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemCollisions.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemCollisionsTests
{
using namespace ParticleSystemTestSupport;

// The probe's type record. Registration fills it in, and the probe's type queries and the message
// handlers refer to it by address.
Type gProbeType;
// What the probes heard, in order of arrival. SetUp empties it, so a test sees its own messages
// alone.
std::vector<std::string> gHeard;

// Hears the particle messages on its game object.
class ParticleMessageProbe : public Component
{
public:
    ParticleMessageProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gProbeType; }
    const Type* GetType() const override { return &gProbeType; }

    // Ends the life of the system's first particle when it hears its trigger message.
    ParticleSystem* endsFirstParticleOf = nullptr;
};

// Notes the receiver's object and the object it hit. The message carries the other side's
// GameObject, so a system hears the wall's name and the wall hears the system's.
void HearCollision(Object* receiver, int32_t, MessageData& data)
{
    const auto* other = static_cast<const GameObject*>(data.GetPointer());
    gHeard.push_back(std::string(static_cast<Component*>(receiver)->GetGameObject().GetName()) + " hit " + other->GetName());
}

void HearTrigger(Object* receiver, int32_t, MessageData& data)
{
    auto& probe = *static_cast<ParticleMessageProbe*>(receiver);
    // A nonzero data type means the message came with an argument, which the trigger test expects
    // not to happen.
    gHeard.push_back(std::string(probe.GetGameObject().GetName()) + (data.type ? " triggered with an argument" : " triggered"));
    // Changes the particle from inside the message, as a script could, to test what the sender
    // does with it afterwards.
    if (probe.endsFirstParticleOf)
        probe.endsFirstParticleOf->GetParticles().agePercent[0] = 150.0f;
}

// Runs as the probe type's class initializer. The collision message is declared with a GameObject
// argument, the trigger message with none.
void RegisterProbeHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gProbeType, kOnParticleCollision, &HearCollision, GameObject::GetClassType());
    GetMessageHandler().RegisterMessageCallback(&gProbeType, kOnParticleTrigger, &HearTrigger, nullptr);
}

// Stands for the 2D physics: each query finds a hit for the first particle
// with a force on a body; forces and the pending flag are written down.
class RecordingPhysics2D final : public IPhysics2D
{
public:
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    void FindParticleCollisions(int32_t, const float*, const ParticleCollisionBlock2D* blocks, size_t blockCount, int32_t, const ParticleCollisionParameters2D&,
                                ParticleCollisionOutput2D& output) override
    {
        // Noted before the early return, so a query without any particles still shows up in the
        // calls.
        calls.push_back("query");
        if (blockCount == 0)
            return;
        ParticleCollision2D& hit = output.collisions.emplace_back();
        // Zeroes the entry, so fields not set below have a known value.
        hit = ParticleCollision2D{};
        hit.particleIndex = blocks[0].index[0];
        // Describes a floor at height 0.5 facing up. The forces test works out the particle's
        // bounce from these two numbers.
        hit.normal[1] = 1.0f;
        hit.position[1] = 0.5f;
        // Collider and body get different ids, so a force sent to the collider's 77 instead of the
        // body's 78 would be noticed.
        hit.colliderInstanceID = 77;
        hit.rigidbodyOrColliderInstanceID = 78;
        ParticleCollisionForce& force = output.forces.emplace_back();
        force = ParticleCollisionForce{};
        force.force[1] = -1.0f;
        force.bodyInstanceID = 78;
    }
    void ApplyParticleForces(const ParticleCollisionForce* forces, size_t count) override
    {
        // Writes down the count and the first body, for example "apply 1 to 78". The first force
        // is read only when there is one.
        calls.push_back("apply " + std::to_string(count) + " to " + std::to_string(count > 0 ? forces[0].bodyInstanceID : 0));
    }
    void SetParticleQueriesPending(bool pending) override { calls.push_back(pending ? "pending" : "done"); }

    std::vector<std::string> calls;
};

std::vector<std::string> gForces3D;
// A plain function, as the hand-off is given by address, so its notes go to a global in place of a
// member.
void RecordForces3D(const ParticleCollisionForce* forces, size_t count)
{
    gForces3D.push_back(std::to_string(count) + " to " + std::to_string(count > 0 ? forces[0].bodyInstanceID : 0));
}

// Adds the probe type, the 2D test colliders and a fixed time step to the particle world, along
// with helpers that build systems, objects and records.
class ParticleSystemCollisionsTest : public ParticleWorldTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gProbeType, Component::GetClassType(), "ParticleMessageProbe", "", 5445,
                                                         sizeof(ParticleMessageProbe), false);
        // Lets NewRegisteredObject create probes by their type.
        desc.init.factory = &ProduceObjectOfClass<ParticleMessageProbe>;
        desc.initializeClass = &RegisterProbeHandlers;
        RegisterRuntimeType(desc);
        RegisterTestColliders2D();
    }
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        gHeard.clear();
        gForces3D.clear();
        // Steps of 0.02 make the distances in the tests easy to follow: a speed of 1 moves a
        // particle by 0.02 per frame.
        clock.deltaTime = clock.unscaledDeltaTime = 0.02f;
    }
    void TearDown() override
    {
        // The recording physics is a local of its test and is gone by now, so both hooks are taken
        // off before the base class tears the world down.
        SetIPhysics2D(nullptr);
        Manager().SetForceHandOff3D(nullptr);
        ParticleWorldTest::TearDown();
    }

    static ParticleSystem& NamedSystem(const char* name)
    {
        ParticleSystem& system = *NewSystem();
        system.GetGameObject().SetName(name);
        // The probe goes on last, which puts it at component index 2, where the trigger test looks
        // for it.
        system.GetGameObject().AddComponentInternal(NewRegisteredObject<ParticleMessageProbe>());
        return system;
    }
    static GameObject& NamedObject(const char* name)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        // The transform is component 0 and the probe component 1. The message test uses the
        // probe's instance id as a collision key.
        gameObject->AddComponentInternal(NewRegisteredObject<ParticleMessageProbe>());
        gameObject->SetName(name);
        gameObject->Activate();
        return *gameObject;
    }
    // World collisions of the quality for count particles.
    static ParticleSystem& Colliding(int32_t quality, int32_t count)
    {
        ParticleSystem& system = *NewSystem();
        CollisionModule& collision = system.GetModules().collision;
        collision.SetEnabled(true);
        collision.type = kParticleCollisionWorld;
        collision.quality = quality;
        system.Play(true);
        for (int32_t i = 0; i < count; ++i)
            system.EmitParticle(Particle(0.0f, 0.0f, 0.0f));
        return system;
    }
    static ParticleScriptRecord Particle(float x, float y, float vy)
    {
        ParticleScriptRecord record{};
        record.position = Vector3f(x, y, 0.0f);
        record.velocity = Vector3f(0.0f, vy, 0.0f);
        record.startSize = Vector3f(0.1f, 0.1f, 0.1f);
        // Ten seconds is far longer than the few short steps a test runs, so particles do not end
        // by age.
        record.startLifetime = record.remainingLifetime = 10.0f;
        record.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
        record.meshIndex = -1;
        return record;
    }
    // Sets just the key, which is what SendCollisionMessages needs to find the object that was
    // hit.
    static ParticleCollisionEvent Event(int32_t key)
    {
        ParticleCollisionEvent event{};
        event.key = key;
        return event;
    }
};

// Three systems share 256 rays. An even share is about 85, so the one with 10 particles leaves
// most of its part over; the 100 are then served in full and the largest gets 256 - 100 - 10 =
// 146.
TEST_F(ParticleSystemCollisionsTest, SharedRaysGoEvenlyThenToWhoeverStillWantsThem)
{
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    for (int32_t count : {100, 10, 1000})
        systems.push_back(&Colliding(1, count));
    // These two take nothing from the shared rays: high quality gets its 700 on top of the 256,
    // and plane collisions get no rays at all.
    ParticleSystem& high = Colliding(0, 700);
    ParticleSystem& planes = Colliding(1, 50);
    planes.GetModules().collision.type = kParticleCollisionPlanes;
    systems.push_back(&high);
    systems.push_back(&planes);
    ParticleRayBudget::Distribute(systems, 256);
    EXPECT_EQ(systems[0]->GetRayBudget(), 100);
    EXPECT_EQ(systems[1]->GetRayBudget(), 10);
    EXPECT_EQ(systems[2]->GetRayBudget(), 146);
    EXPECT_EQ(high.GetRayBudget(), 700) << "high quality casts a ray per particle";
    EXPECT_EQ(planes.GetRayBudget(), 0);

    // The rays of the current quality level.
    QualitySettings* quality = NewRegisteredObject<QualitySettings>();
    quality->Reset();
    quality->GetCurrentForChange().particleRaycastBudget = 30;
    SetManagerAtIndex(kManagerQualitySettings, quality);
    // Without a number the budget comes from the quality settings, here 30. The three sharing
    // systems together must use exactly that.
    ParticleRayBudget::Distribute(systems);
    EXPECT_EQ(systems[0]->GetRayBudget() + systems[1]->GetRayBudget() + systems[2]->GetRayBudget(), 30);
    // The manager slot is global, so it is emptied again before the next test.
    SetManagerAtIndex(kManagerQualitySettings, nullptr);
}

// Grants rays once at quality 1, then switches to quality 2 and records ten frames. Rays come at
// indexes 4 and 9, each time after four frames without.
TEST_F(ParticleSystemCollisionsTest, LowQualityCastsEveryFifthFrameAfterFourWithout)
{
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    ParticleSystem& system = Colliding(1, 40);
    systems.push_back(&system);
    // This grant makes the recorded frames start right after a frame with rays, so the wait begins
    // at its full length.
    ParticleRayBudget::Distribute(systems, 256);
    ASSERT_EQ(system.GetRayBudget(), 40);
    system.GetModules().collision.quality = 2;
    std::vector<int32_t> budgets;
    for (int32_t frame = 0; frame < 10; ++frame)
    {
        ParticleRayBudget::Distribute(systems, 256);
        budgets.push_back(system.GetRayBudget());
    }
    EXPECT_EQ(budgets, (std::vector<int32_t>{0, 0, 0, 0, 40, 0, 0, 0, 0, 40}));
}

// Ten particles want rays and the budget allows 7. The job works in groups of four, so 7 becomes 8
// queried particles, and the next query starts at index 8.
TEST_F(ParticleSystemCollisionsTest, TheJobCastsItsGrantRoundedUpToFour)
{
    SetIPhysics2D(nullptr);
    ParticleSystem& system = Colliding(1, 10);
    QualitySettings* quality = NewRegisteredObject<QualitySettings>();
    quality->Reset();
    quality->GetCurrentForChange().particleRaycastBudget = 7;
    SetManagerAtIndex(kManagerQualitySettings, quality);
    Manager().BeginUpdateAll();
    EXPECT_EQ(system.GetRayBudget(), 7);
    // The step queried [0, 8) and spent the whole grant.
    EXPECT_EQ(system.GetState().nextCollisionQuery, 8u);
    // Spending 8 against a grant of 7 must end at zero and not wrap around, as the field is
    // unsigned.
    EXPECT_EQ(system.GetState().rayBudget, 0u);
    EndFrame();
    SetManagerAtIndex(kManagerQualitySettings, nullptr);
}

// Thirteen events give four messages. A run of events with the same object sends one pair, first
// to the system and then to the object hit.
TEST_F(ParticleSystemCollisionsTest, CollisionMessagesGoBothWaysOncePerObjectHit)
{
    ParticleSystem& system = NamedSystem("sparks");
    GameObject& wall = NamedObject("wall");
    GameObject& floor = NamedObject("floor");
    const int32_t wallID = wall.GetComponentAtIndex(1).GetInstanceID();
    const int32_t floorID = floor.GetComponentAtIndex(1).GetInstanceID();
    dynamic_array<ParticleCollisionEvent> events(kMemTempAlloc);
    // Ten hits in a row on one object, which must be reported once.
    for (int32_t i = 0; i < 10; ++i)
        events.push_back(Event(wallID));
    // An id that names nothing leaves the last object's id in place.
    events.push_back(Event(123456));
    // The wall again, after the id that names nothing. It sends no second pair because the wall
    // still counts as the last object.
    events.push_back(Event(wallID));
    events.push_back(Event(floorID));
    SendCollisionMessages(events, system);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"sparks hit wall", "wall hit sparks", "sparks hit floor", "floor hit sparks"}));
}

TEST_F(ParticleSystemCollisionsTest, TheTriggerMessageHasNoArgumentAndEndedLivesStayEnded)
{
    ParticleSystem& system = NamedSystem("smoke");
    system.GetModules().trigger.SetEnabled(true);
    system.EmitParticle(Particle(0.0f, 0.0f, 0.0f));
    static_cast<ParticleMessageProbe&>(system.GetGameObject().GetComponentAtIndex(2)).endsFirstParticleOf = &system;
    ParticleSystemParticles& particles = system.GetParticles();
    // Particle 0 goes into each of the trigger lists, yet the system must hear a single message.
    for (dynamic_array<int32_t>& list : particles.triggerLists)
        list.push_back(0);
    SendCollisionAndTriggerMessages(system);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"smoke triggered"}));
    // The handler set the age to 150. It is brought back to just over 100, so the particle still
    // counts as ended.
    EXPECT_EQ(particles.agePercent[0], 100.00001f);
    for (const dynamic_array<int32_t>& list : particles.triggerLists)
        EXPECT_TRUE(list.empty());
}

// Deactivates the system while its update is pending. The update has to be finished at that point,
// but without sending the trigger message.
TEST_F(ParticleSystemCollisionsTest, NothingIsSentWhileTheSystemsObjectDeactivates)
{
    ParticleSystem& system = NamedSystem("embers");
    system.GetModules().trigger.SetEnabled(true);
    system.Play(true);
    Manager().BeginUpdateAll();
    ASSERT_TRUE(system.IsUpdatePending());
    system.GetGameObject().SetSelfActive(false);
    EXPECT_FALSE(system.IsUpdatePending());
    EXPECT_TRUE(gHeard.empty());

    // The same system sends its message in a normal frame, which shows that the silence above came
    // from the deactivation and not from the setup.
    system.GetGameObject().SetSelfActive(true);
    system.Play(true);
    Manager().BeginUpdateAll();
    EndFrame();
    EXPECT_EQ(gHeard, (std::vector<std::string>{"embers triggered"}));
}

// One system finds its force through the 2D query, the other is given one by hand as if a 3D job
// had found it. Both must be handed over and removed from the state within BeginUpdateAll.
TEST_F(ParticleSystemCollisionsTest, ForcesReachPhysicsAtTheFrameUpdateAfterTheJobsThatFoundThem)
{
    RecordingPhysics2D physics;
    SetIPhysics2D(&physics);
    Manager().SetForceHandOff3D(&RecordForces3D);
    ParticleSystem& flat = NamedSystem("flat");
    flat.GetModules().collision.SetEnabled(true);
    flat.GetModules().collision.type = kParticleCollisionWorld;
    // The 2D mode sends the queries to the recording physics.
    flat.GetModules().collision.collisionMode = kParticleCollision2D;
    flat.Play(true);
    // Starts at height 1 and falls to 1 - 0.02 = 0.98, which is 0.48 above the surface. The
    // mirrored height is then 0.5 - 0.48 = 0.02.
    flat.EmitParticle(Particle(0.0f, 1.0f, -1.0f));
    ParticleSystem& deep = NamedSystem("deep");
    deep.Play(true);
    ParticleCollisionForce force{};
    force.bodyInstanceID = 5;
    deep.GetState().collisionForces.push_back(force);

    Manager().BeginUpdateAll();
    // The order matters: the pending flag is lowered after the query and before any force is
    // applied to a body.
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"pending", "query", "done", "apply 1 to 78"}));
    EXPECT_TRUE(flat.GetState().collisionForces.empty());
    EXPECT_EQ(gForces3D, (std::vector<std::string>{"1 to 5"}));
    EXPECT_TRUE(deep.GetState().collisionForces.empty());
    // The hit mirrored the particle (at 0.98 after the step) through the
    // surface at 0.5 and turned it back up.
    EXPECT_NEAR(flat.GetParticles().position[1][0], 0.02f, 1e-6f);
    EXPECT_GT(flat.GetParticles().velocity[1][0], 0.0f);
    EndFrame();
}

// Registration is global, so two lit systems over two frames must add one callback to the list,
// not up to four.
TEST_F(ParticleSystemCollisionsTest, TheLightsGatheringIsRegisteredOnce)
{
    ASSERT_FALSE(IsParticleLightsGatheringRegistered());
    auto& list = GlobalCallbacks::Get().gatherVisibleRendererLights;
    // Compared as a difference, since other code may have callbacks in the list already.
    const uint32_t before = list.GetCount();
    for (int32_t i = 0; i < 2; ++i)
    {
        ParticleSystem& lit = *NewSystem();
        lit.GetModules().lights.SetEnabled(true);
        lit.Play(true);
    }
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        Manager().BeginUpdateAll();
        EndFrame();
    }
    EXPECT_TRUE(IsParticleLightsGatheringRegistered());
    EXPECT_EQ(list.GetCount(), before + 1);
    // The global list outlives the test, so the callback is removed here.
    UnregisterParticleLightsGathering();
}

TEST_F(ParticleSystemCollisionsTest, TheGatheringOffersTheLightsOfTheVisibleLitSystemsOfTheType)
{
    GameObject* lamp = NewActiveObject();
    Light* light = NewRegisteredObject<Light>();
    lamp->AddComponentInternal(light);
    light->SetLightType(kLightPoint);
    ParticleSystemRenderer* renderers[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        ParticleSystem& system = *NewSystem();
        renderers[i] = NewRegisteredObject<ParticleSystemRenderer>();
        system.GetGameObject().AddComponentInternal(renderers[i]);
        LightsModule& lights = system.GetModules().lights;
        // Both systems are visible and hold a particle, but only the first has the lights module
        // on. The second must add nothing.
        lights.SetEnabled(i == 0);
        // A ratio of 1 gives a light to each particle, which takes chance out of the count
        // expected below.
        lights.ratio = 1.0f;
        lights.light.instanceID = light->GetInstanceID();
        system.Play(true);
        ParticleScriptRecord white = Particle(0.0f, 0.0f, 0.0f);
        // Particle() leaves the color at zero, so it is set to opaque white here.
        white.color = 0xFFFFFFFFu;
        system.EmitParticle(white);
    }
    clock.deltaTime = 0.02f;
    Manager().BeginUpdateAll();
    EndFrame();
    ASSERT_TRUE(IsParticleLightsGatheringRegistered());
    ParticleSystem* lit = static_cast<ParticleSystem*>(renderers[0]->GetGameObject().QueryComponentByType(ParticleSystem::GetClassType()));
    ASSERT_EQ(lit->GetModules().lights.GetActiveLights().size, 1u) << "the particle a script emitted carries a light";
    LightCullingCamera camera;
    LightCullingView view;
    SetupLightCullingView(camera, nullptr, view);
    BaseRenderer* const visible[2] = {renderers[0], renderers[1]};
    const ParticleLightCullingData culling{camera, view, nullptr, visible, 2};
    // The lamp is a point light, so asking for spot lights must yield nothing and asking for point
    // lights one record.
    for (const int32_t type : {kLightSpot, kLightPoint})
    {
        VisibleLights list;
        int32_t count = 0;
        GlobalCallbacks::Get().gatherVisibleRendererLights.Invoke(culling, list, count, type);
        EXPECT_EQ(count, type == kLightPoint ? 1 : 0) << "the lit system's one record, as a point light";
        EXPECT_EQ(list.lights.size(), size_t(count));
        // Each pass has its own list, whose lights are released before it goes out of scope.
        list.ReleaseLights();
    }
    UnregisterParticleLightsGathering();
}

// Six systems with 40 particles each query the same box from their jobs. Each must report its own
// 40 hits, without losing any or picking up another system's.
TEST_F(ParticleSystemCollisionsTest, SystemsOnJobsQueryOneWorldAtOnce)
{
    CreatePhysicsManager2D();
    GetPhysicsManager2DPtr()->RegisterSystems();
    TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
    // The box reaches from -50 to 50 across with its top at 0.5, which covers the particles at -20
    // to 19.
    box->size = Vector2f(100.0f, 1.0f);
    OnNewActiveObject(box);
    // Uses a job queue that already exists, and destroys at the end only one it created itself.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Particle worker", 3);
    // Takes the fixture's scheduler out for this test. It is put back once the update has ended.
    Manager().SetScheduler(nullptr);
    std::vector<ParticleSystem*> systems;
    for (int32_t s = 0; s < 6; ++s)
    {
        ParticleSystem& system = *NewSystem();
        CollisionModule& collision = system.GetModules().collision;
        collision.SetEnabled(true);
        collision.type = kParticleCollisionWorld;
        collision.collisionMode = kParticleCollision2D;
        // Asks for messages so that the hits are kept as collision events, which are counted
        // below.
        collision.collisionMessages = true;
        system.Play(true);
        // Each particle starts at 0.7 and falls by 20 * 0.02 = 0.4 in one step, to 0.3, so it
        // crosses the top of the box at 0.5.
        for (int32_t i = 0; i < 40; ++i)
            system.EmitParticle(Particle(static_cast<float>(i) - 20.0f, 0.7f, -20.0f));
        systems.push_back(&system);
    }
    Manager().BeginUpdateAll();
    for (ParticleSystem* system : systems)
    {
        EXPECT_EQ(system->GetParticles().collisionEvents.size(), 40u) << "every particle reached the floor";
        EXPECT_GT(system->GetParticles().velocity[1][0], 0.0f);
    }
    // The update ends first, then the queue goes and the physics world last, so no job can still
    // be querying the world when it is destroyed.
    Manager().EndUpdateAll();
    Manager().SetScheduler(&scheduler);
    if (ownQueue)
        DestroyJobQueue();
    DestroyPhysicsManager2D();
}
} // namespace ParticleSystemCollisionsTests
