// The explosion effects on the virtual clock: the base effect's life (fade
// ramps, lifetime, stop and destruction), its push and particles, the fading
// audio channel, and the impact explosive's launch and single explosion.
#include <gtest/gtest.h>
#include <cmath>
#include "game/ExplosionEffect.h"
#include "game/FireSpreader.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/ContactReports.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/ExplosionSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExplosionSceneTests
{
namespace
{
constexpr double kEffectFrame = 0.125; // exact in binary, so ramps end on whole frames

// The message carries the record's address, not a copy made here, so the record must live through
// the call. The tests read the results straight after it, without running a frame.
void SendCollision(GameObject& gameObject, PhysicsCollisionRecord& collision)
{
    MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision), &collision);
    gameObject.SendMessageAny(kOnCollisionEnter, data);
}

// The lookup is dereferenced unchecked, so the object must have a Transform; the fixture's
// NewObject gives it one.
Transform& TransformOfObject(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentByType(Transform::GetClassType()));
}
} // namespace

class ExplosionEffectTest : public ExplosionSceneTest
{
};

TEST_F(ExplosionEffectTest, AwakeStartsTheFadeInAndTheEffectsLayerIgnoresItself)
{
    GameObject* object = nullptr;
    auto* effect = Add<Game::ExplosionEffect>("ExplosionEffect", &object);
    // Adding the script does not start the effect; activation does. The other tests rely on this
    // gap to set fields before the effect reads them.
    EXPECT_FALSE(effect->get_IsFadingIn());
    object->Activate();
    EXPECT_TRUE(effect->get_IsFadingIn());
    EXPECT_TRUE(GetPhysicsManager().GetIgnoreCollision(kEffectsLayer, kEffectsLayer));
    // Layer 0 is the control: it shows that the effect switches off collisions for its own layer
    // and not for this one too.
    EXPECT_FALSE(GetPhysicsManager().GetIgnoreCollision(0, 0));
}

TEST_F(ExplosionEffectTest, WithTheDefaultsItFadesInStopsAtTwoSecondsAndIsDestroyedFiveSecondsLater)
{
    GameObject* object = nullptr;
    auto* effect = Add<Game::ExplosionEffect>("ExplosionEffect", &object);
    ParticleSystem* own = AddParticles(*object);
    // The ID is taken while the object exists, because its pointer must not be used once the
    // object has been destroyed.
    const int32_t objectID = object->GetInstanceID();
    object->Activate();

    // Frame by frame, the state after each frame of 0.125 s: the fade-in runs for 1 s
    // (8 frames), the lifetime ends at 2 s (frame 16), the fade-out's progress stops
    // just below 1 after 3 s more, and the object goes 5 s after the stop.
    struct Case
    {
        int32_t frame;
        bool fadingIn;
        bool fadingOut;
        float fadeInProgress;
        float fadeOutProgress;
    } cases[] = {{1, true, false, 0.125f, 0.0f},  {7, true, false, 0.875f, 0.0f},     {8, false, false, 0.875f, 0.0f},
                 {15, false, false, 0.875f, 0.0f}, {16, false, true, 0.875f, 0.0f},    {17, false, true, 0.875f, 0.125f / 3.0f},
                 {39, false, true, 0.875f, 2.875f / 3.0f}, {45, false, true, 0.875f, 2.875f / 3.0f}};
    int32_t frame = 0;
    for (const Case& c : cases)
    {
        // Only the difference to the previous case is run, so the cases must stay in ascending
        // order of frame.
        RunFrames(c.frame - frame, kEffectFrame);
        frame = c.frame;
        SCOPED_TRACE(frame);
        EXPECT_EQ(effect->get_IsFadingIn(), c.fadingIn);
        EXPECT_EQ(effect->get_IsFadingOut(), c.fadingOut);
        // A ramp ends without storing 1, so the last value below it stays: 7 * 0.125 = 0.875 for
        // the fade-in. The fade-out reaches 23 * 0.125 = 2.875 of its 3 seconds at frame 39 and
        // keeps that value afterwards.
        EXPECT_NEAR(effect->get_FadeInProgress(), c.fadeInProgress, 1e-6f);
        EXPECT_NEAR(effect->get_FadeOutProgress(), c.fadeOutProgress, 1e-6f);
    }
    EXPECT_FALSE(own->IsPlaying()) << "the stop stops the particles";
    EXPECT_TRUE(own->GetState().stopEmitting);
    EXPECT_TRUE(own->GetState().needRestart) << "the next play restarts the cycle";

    // The stop came at frame 16 (2 s); 5 s more are 40 frames.
    RunFrames(16 + 39 - frame, kEffectFrame);
    // This is frame 55, one short of 16 + 40 = 56. The two frames that follow reach 57, which
    // leaves one frame of slack for the destruction.
    EXPECT_TRUE(IsAlive(objectID));
    RunFrames(2, kEffectFrame);
    EXPECT_FALSE(IsAlive(objectID));
}

TEST_F(ExplosionEffectTest, StartPlaysTheParticlesWithAStartDelayAndSkipsTheExcludedOnes)
{
    GameObject* object = nullptr;
    auto* effect = Add<Game::ExplosionEffect>("ExplosionEffect", &object);
    // Siblings under the effect: a system's play with children would reach the ones below it.
    ParticleSystem* unset = AddParticles(*NewObject("Unset", object, true), 0.0f);
    ParticleSystem* half = AddParticles(*NewObject("Half", object, true), 0.5f);
    ParticleSystem* excluded = AddParticles(*NewObject("Excluded", object, true), 0.0f);
    auto* list = reinterpret_cast<KavexArrayOf<QuarnEngine::ParticleSystem*>*>(
        KavexArrayNew(gKavexClassSlot<QuarnEngine::ParticleSystem>, 1));
    // The array holds managed references, so the native system is stored through its wrapper, and
    // the store goes through the write barrier to keep the collector informed.
    KavexGCWriteBarrier(&(*list)[0], Wrapper(excluded));
    // The list has to be in place before activation, since the effect's start reads it in the
    // first frame.
    KavexGCWriteBarrier(&effect->excludedParticles, list);
    object->Activate();
    RunFrames(1, kEffectFrame);

    // A multiplier of 0 is raised to 0.01, one already above zero stays at 0.5, and the excluded
    // system is neither played nor changed.
    struct Case
    {
        ParticleSystem* system;
        bool playing;
        float multiplier;
    } cases[] = {{unset, true, 0.01f}, {half, true, 0.5f}, {excluded, false, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.system->IsPlaying(), c.playing);
        EXPECT_EQ(c.system->GetStartDelayMultiplier(), c.multiplier);
    }
}

TEST_F(ExplosionEffectTest, StartPushesBodiesOnlyWhenRadiusAndForceAreBothAboveZero)
{
    // The two middle cases set one value each, which shows that neither a radius nor a force is
    // enough alone.
    struct Case
    {
        float radius;
        float force;
        bool pushed;
    } cases[] = {{0.0f, 0.0f, false}, {5.0f, 0.0f, false}, {0.0f, 100.0f, false}, {5.0f, 100.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        GameObject* target = NewObject("Target");
        // Two units along x is well inside the radius of 5, and it makes a push show up as a
        // positive x velocity.
        Place(*target, Vector3f(2.0f, 0.0f, 0.0f));
        Rigidbody* body = AddBody(*target);
        AddSphere(*target);
        target->Activate();

        GameObject* object = nullptr;
        auto* effect = Add<Game::ExplosionEffect>("ExplosionEffect", &object);
        // Both values are set before activation because the push happens once, at the start, and
        // later changes would come too late for it.
        effect->explosionRadius = c.radius;
        effect->explosionForce = c.force;
        object->Activate();
        RunFrames(1, kEffectFrame);
        // One step moves a pushed body away from the blast.
        SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
        if (c.pushed)
            EXPECT_GT(body->GetVelocity().x, 0.1f);
        else
            EXPECT_NEAR(body->GetVelocity().x, 0.0f, 1e-6f);
        // The target is switched off so that it does not stand in the blast of the next case,
        // which puts a new body at the same place.
        target->SetSelfActive(false);
    }
}

TEST_F(ExplosionEffectTest, TheRoutinesCannotBeReset)
{
    for (KavexClass* routineClass : {gKavexClassSlot<Game::StopLaterRoutine>, gKavexClassSlot<Game::ImpactRoutine>,
                                     gKavexClassSlot<Game::DebrisRoutine>, gKavexClassSlot<Game::FireRoutine>})
    {
        // The routine is created bare and never started, so the exception cannot depend on how far
        // it has run.
        KavexObject* routine = KavexObjectNew(routineClass);
        // The lookup covers methods declared by the class itself, with no parameters; null would
        // mean that the routine has no such method to invoke.
        KavexMethod* reset = QuarnEngine::CoreFindDeclaredMethod(routineClass, "Reset", 0);
        ASSERT_NE(reset, nullptr);
        KavexObject* exception = nullptr;
        // The invoke hands a managed exception back through the last argument, so the test can
        // inspect it instead of being unwound by it.
        KavexRuntimeInvoke(reset, routine, nullptr, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "NotSupportedException");
    }
}

TEST_F(ExplosionEffectTest, TheAudioChannelApproachesItsTargetAndStopsAtExactlyZero)
{
    // One frame closes 0.125 / 3 of the gap in the first case. In the second 0.125 / 0.1 = 1.25
    // exceeds the whole gap, so the volume lands on exactly 0 and the sound stops.
    struct Case
    {
        float fadeOutDuration;
        bool stoppedAfterOneFrame;
    } cases[] = {{3.0f, false}, {0.1f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fadeOutDuration);
        GameObject* object = nullptr;
        auto* effect = Add<Game::AudioExplosionEffect>("AudioExplosionEffect", &object);
        AudioSource* sound = AddSound(*object);
        KavexGCWriteBarrier(&effect->explosionSound, Wrapper(sound));
        effect->fadeOutDuration = c.fadeOutDuration;
        // A volume other than 0 and 1 shows that activation itself resets it to 0.
        sound->SetVolume(0.7f);
        object->Activate();
        // The test has to stop the effect itself, as no number of frames run here gets near this
        // lifetime.
        EXPECT_EQ(effect->lifetime, 1e9f) << "it never stops by itself";
        EXPECT_TRUE(sound->GetLoop());
        EXPECT_EQ(sound->GetVolume(), 0.0f);
        EXPECT_FALSE(sound->IsPlaying());

        // Each frame closes dt / duration (0.125 / 1) of the gap to the target volume 1.
        RunFrames(1, kEffectFrame);
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_FLOAT_EQ(sound->GetVolume(), 0.125f);
        RunFrames(1, kEffectFrame);
        // The step is a share of what remains, not of the whole: 0.125 + 0.875 * 0.125 = 0.234375.
        // The approach therefore slows down as it nears the target.
        EXPECT_FLOAT_EQ(sound->GetVolume(), 0.125f + 0.875f * 0.125f);

        const float before = sound->GetVolume();
        // Stopping only switches the target; the volume moves with the next frame, which is why
        // the value taken just before serves as the base below.
        effect->StopParticlesVirtual();
        EXPECT_TRUE(effect->get_IsFadingOut());
        RunFrames(1, kEffectFrame);
        if (c.stoppedAfterOneFrame)
        {
            EXPECT_EQ(sound->GetVolume(), 0.0f);
            EXPECT_FALSE(sound->IsPlaying());
        }
        else
        {
            // The gap to 0 is the volume itself, so 0.234375 shrinks by 0.125 / 3 to about 0.2246.
            EXPECT_FLOAT_EQ(sound->GetVolume(), before * (1.0f - 0.125f / 3.0f));
            EXPECT_TRUE(sound->IsPlaying());
        }
    }
}

TEST_F(ExplosionEffectTest, AnAudioEffectWithoutASoundStillRunsItsRamps)
{
    GameObject* object = nullptr;
    auto* effect = Add<Game::AudioExplosionEffect>("AudioExplosionEffect", &object);
    // The capture opens before activation so that messages from the effect's awakening are counted
    // as well as those of the frames.
    ScopedLogCapture log;
    object->Activate();
    RunFrames(3, kEffectFrame);
    // Three frames of 0.125 s against a fade-in of 1 s.
    EXPECT_NEAR(effect->get_FadeInProgress(), 0.375f, 1e-6f);
    effect->StopParticlesVirtual();
    RunFrames(2, kEffectFrame);
    EXPECT_NEAR(effect->get_FadeOutProgress(), 0.25f / 3.0f, 1e-6f);
    // An unhandled null reference would show up in the log, so an empty log means the missing
    // sound is passed over quietly.
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ExplosionEffectTest, ARelayWithoutAHandlerLogsTheNullReferenceOnEachCollision)
{
    GameObject* object = nullptr;
    // There is no explosive in this scene to wire the relay, so its handler stays null.
    Add<Game::EffectRelay>("EffectRelay", &object);
    object->Activate();
    ScopedLogCapture log;
    PhysicsCollisionRecord collision;
    SendCollision(*object, collision);
    SendCollision(*object, collision);
    // Two entries for two collisions: the exception ends the handling of one message and leaves
    // the relay listening for the next.
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 2u);
}

class ImpactExplosiveTest : public ExplosionSceneTest
{
protected:
    // An explosive with a projectile child (with a body) turned 90 degrees about y.
    Game::ImpactExplosive* MakeExplosive(float launchDelay)
    {
        // The explosive comes back inactive, so a test can still change its fields. Each call
        // makes new objects and repoints the members, which then refer only to the latest
        // explosive.
        m_Explosive = Add<Game::ImpactExplosive>("ImpactExplosive", &m_Object);
        m_Projectile = NewObject("Projectile", m_Object, true);
        // The quaternion (0, sin 45, 0, cos 45) turns the z axis onto the x axis, so a launch
        // along the projectile's own forward direction appears as x velocity.
        TransformOfObject(*m_Projectile).SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
        m_Body = AddBody(*m_Projectile);
        // The relay sits on a child of its own, activated after the explosive.
        m_Relay = Add<Game::EffectRelay>("EffectRelay", &m_RelayHolder);
        KavexGCWriteBarrier(&m_Explosive->projectile, Wrapper(m_Projectile));
        m_Explosive->launchDelay = launchDelay;
        m_Explosive->launchSpeed = 10.0f;
        return m_Explosive;
    }

    GameObject* m_Object = nullptr;
    GameObject* m_Projectile = nullptr;
    GameObject* m_RelayHolder = nullptr;
    Rigidbody* m_Body = nullptr;
    Game::ImpactExplosive* m_Explosive = nullptr;
    Game::EffectRelay* m_Relay = nullptr;
};

TEST_F(ImpactExplosiveTest, TheProjectileIsLaunchedAlongItsRotatedDirectionAfterTheDelay)
{
    // The first frame starts the effect and the wait counts from there. A delay of 0.5 s is four
    // frames, so the body rests after frame 4 and moves in frame 5; with no delay it moves by
    // frame 2.
    struct Case
    {
        float delay;
        int32_t framesBefore; // frames after start with the body still at rest
    } cases[] = {{0.0f, 0}, {0.5f, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        MakeExplosive(c.delay);
        m_Object->Activate();
        RunFrames(1 + c.framesBefore, kEffectFrame);
        // Without a delay the test makes no claim about the state after the first frame; only the
        // second is checked.
        if (c.framesBefore > 0)
        {
            EXPECT_EQ(m_Body->GetVelocity(), Vector3f::zero);
        }
        RunFrames(1, kEffectFrame);
        EXPECT_NEAR(m_Body->GetVelocity().x, 10.0f, 1e-4f);
        EXPECT_NEAR(m_Body->GetVelocity().z, 0.0f, 1e-4f);
        // Switching the explosive off keeps it from running on beside the one the next case makes.
        m_Object->SetSelfActive(false);
    }
}

TEST_F(ImpactExplosiveTest, AProjectileWithoutABodyLogsTheNullReferenceAndTheEffectGoesOn)
{
    MakeExplosive(0.0f);
    GameObject* bare = NewObject("Bare projectile", nullptr, true);
    // This replaces the projectile set by MakeExplosive with an object that has a Transform but no
    // Rigidbody.
    KavexGCWriteBarrier(&m_Explosive->projectile, Wrapper(bare));
    ScopedLogCapture log;
    m_Object->Activate();
    RunFrames(3, kEffectFrame);
    // The exception ends the launch, which is not tried again in the later frames, so the count
    // stays at one.
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 1u);
    EXPECT_NEAR(m_Explosive->get_FadeInProgress(), 0.375f, 1e-6f) << "the ramps run on";
}

TEST_F(ImpactExplosiveTest, AnImpactExplodesOnceAtTheFirstContact)
{
    MakeExplosive(0.0f);
    GameObject* projectileRelayObject = m_RelayHolder;
    // The relay must be below the explosive before the first frame, because the start looks for
    // relays among its children.
    TransformOfObject(*projectileRelayObject).SetParent(&TransformOfObject(*m_Object));
    GameObject* doomed = NewObject("Doomed", nullptr, true);
    KavexGCWriteBarrier(&m_Explosive->destroyOnImpact, KavexArrayNew(gKavexClassSlot<QuarnEngine::Object>, 1));
    KavexGCWriteBarrier(&(*m_Explosive->destroyOnImpact)[0], Wrapper(doomed));
    GameObject* particlesObject = NewObject("Impact particles", nullptr, true);
    ParticleSystem* impactParticles = AddParticles(*particlesObject);
    KavexGCWriteBarrier(&m_Explosive->impactParticles, Wrapper(impactParticles));
    AudioSource* impactSound = AddSound(*NewObject("Impact sound", nullptr, true));
    KavexGCWriteBarrier(&m_Explosive->impactSound, Wrapper(impactSound));
    m_Explosive->impactRadius = 5.0f;
    m_Explosive->impactForce = 20.0f;
    KavexGCWriteBarrier(&m_Explosive->Impact,
                        static_cast<Game::ImpactHandler*>(NewEffectListenerDelegate(gKavexClassSlot<Game::ImpactHandler>, "OnImpact")));
    GameObject* neighbour = NewObject("Neighbour");
    // The neighbour is 2 units from the contact at x = 10 but 12 from the explosive, with a radius
    // of 5. It can be pushed only if the blast is centred on the contact.
    Place(*neighbour, Vector3f(12.0f, 0.0f, 0.0f));
    Rigidbody* neighbourBody = AddBody(*neighbour);
    AddSphere(*neighbour);
    neighbour->Activate();
    m_Object->Activate();
    projectileRelayObject->Activate();
    RunFrames(1, kEffectFrame);
    // This is fatal on failure because without a handler the collision would end in a null
    // reference, and the checks below would say nothing about the impact.
    ASSERT_EQ(m_Relay->handler, reinterpret_cast<KavexObject*>(m_Explosive)) << "start wires the relay in its children";

    const PhysicsContactEntry contact{nullptr, nullptr, Vector3f(10.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), 0.0f};
    PhysicsCollisionRecord collision;
    collision.contacts.push_back(contact);
    SendCollision(*projectileRelayObject, collision);
    // No frame has run since the message, so the stop, the sound, the particles and the event all
    // belong to the handling of the collision itself.
    EXPECT_TRUE(m_Explosive->get_IsFadingOut());
    EXPECT_TRUE(impactSound->IsPlaying());
    EXPECT_TRUE(impactParticles->IsPlaying());
    EXPECT_EQ(TransformOfObject(*particlesObject).GetPosition(), Vector3f(10.0f, 0.0f, 0.0f));
    // The push turns into velocity only in a physics step, and the frames run by this fixture
    // contain none.
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
    const float pushedSpeed = neighbourBody->GetVelocity().x;
    EXPECT_GT(pushedSpeed, 0.1f) << "the impact pushes the neighbour away";
    EXPECT_EQ(gEffectListenerCalls.impacts, 1);
    EXPECT_EQ(gEffectListenerCalls.sender, reinterpret_cast<KavexObject*>(m_Explosive));
    EXPECT_EQ(gEffectListenerCalls.point[0], 10.0f) << "Impact is raised at the contact";

    const int32_t doomedID = doomed->GetInstanceID();
    // A second play would restart the particles' cycle.
    impactParticles->GetState().t = 1.0f;
    SendCollision(*projectileRelayObject, collision);
    // The time set by hand is still there, so the second collision did not play the particles
    // again.
    EXPECT_EQ(impactParticles->GetState().t, 1.0f) << "it explodes once";
    EXPECT_EQ(gEffectListenerCalls.impacts, 1);
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
    // The second step would have added to the speed if the collision had pushed again.
    EXPECT_NEAR(neighbourBody->GetVelocity().x, pushedSpeed, 1e-4f) << "and only once";
    EXPECT_TRUE(IsAlive(doomedID));
    // Two frames are 0.25 s, comfortably past the 0.1 s delay. The check before them shows that
    // the objects are not removed during the impact itself.
    RunFrames(2, kEffectFrame);
    EXPECT_FALSE(IsAlive(doomedID)) << "the list goes 0.1 s after the impact";
}

TEST_F(ImpactExplosiveTest, AnImpactAfterTheLifetimesEndStartsNoSecondStop)
{
    MakeExplosive(0.0f);
    TransformOfObject(*m_RelayHolder).SetParent(&TransformOfObject(*m_Object));
    ParticleSystem* own = AddParticles(*m_Object);
    ParticleSystem* impactParticles = AddParticles(*NewObject("Impact particles", nullptr, true));
    KavexGCWriteBarrier(&m_Explosive->impactParticles, Wrapper(impactParticles));
    const int32_t objectID = m_Object->GetInstanceID();
    m_Object->Activate();
    m_RelayHolder->Activate();
    // The fade-in ends at frame 8, the lifetime at frame 16: the stop.
    RunFrames(16, kEffectFrame);
    // Everything after this line depends on the stop having come from the lifetime, before there
    // was a collision.
    ASSERT_TRUE(m_Explosive->get_IsFadingOut());
    EXPECT_TRUE(own->GetState().stopEmitting);
    EXPECT_TRUE(own->GetState().needRestart) << "the next play restarts the cycle";

    const PhysicsContactEntry contact{nullptr, nullptr, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0.0f};
    PhysicsCollisionRecord collision;
    collision.contacts.push_back(contact);
    // A second stop would take the stop time again.
    own->GetState().stopTime = -1.0;
    SendCollision(*m_RelayHolder, collision);
    EXPECT_EQ(own->GetState().stopTime, -1.0) << "the second stop returns at once";
    EXPECT_TRUE(impactParticles->IsPlaying()) << "the impact itself still happens";
    // Destroyed 5 s (40 frames) after the first stop, not after the impact.
    RunFrames(39, kEffectFrame);
    // 16 + 39 = 55 frames have run, one short of the 56 due after the first stop. Had the impact
    // restarted the wait, it would begin at frame 16 as well, so the stop time above is what tells
    // the two apart.
    EXPECT_TRUE(IsAlive(objectID));
    RunFrames(2, kEffectFrame);
    EXPECT_FALSE(IsAlive(objectID));
}

TEST_F(ImpactExplosiveTest, ACollisionWithoutContactsOnlyStopsTheEffect)
{
    MakeExplosive(0.0f);
    TransformOfObject(*m_RelayHolder).SetParent(&TransformOfObject(*m_Object));
    ParticleSystem* impactParticles = AddParticles(*NewObject("Impact particles", nullptr, true));
    KavexGCWriteBarrier(&m_Explosive->impactParticles, Wrapper(impactParticles));
    m_Object->Activate();
    m_RelayHolder->Activate();
    RunFrames(1, kEffectFrame);
    // The record has an empty contact list, so there is no point at which an impact could be
    // placed.
    PhysicsCollisionRecord collision;
    SendCollision(*m_RelayHolder, collision);
    EXPECT_TRUE(m_Explosive->get_IsFadingOut());
    // The stop does not depend on a contact, whereas the explosion does and is left out.
    EXPECT_FALSE(impactParticles->IsPlaying());
    // A lifetime end afterwards starts no second destruction.
    RunFrames(20, kEffectFrame);
    // By now 21 frames have run, past the lifetime's end at frame 16. The effect can still be read
    // because its destruction is due 40 frames after the stop, and only 20 have passed.
    EXPECT_TRUE(m_Explosive->get_IsFadingOut());
}
} // namespace ExplosionSceneTests
