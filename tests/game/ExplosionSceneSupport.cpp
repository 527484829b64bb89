/*
 * Builds the small running scene in which the explosion tests create effects and step them frame
 * by frame. SetUp starts the managed side, installs the managers and a clock the tests control,
 * and strips the player loop down to four systems. RunFrames then moves that clock and runs the
 * loop; since no physics system is kept, tests step the simulation themselves. Objects are made
 * natively and reach script fields through Wrapper, while events come back through EffectListener
 * into one global record that SetUp clears. The helpers need a finished SetUp, because scripts are
 * registered with its manager and sounds use its clip.
 */
#include "tests/game/ExplosionSceneSupport.h"
#include <string_view>
#include "game/GameController.h"
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace ExplosionSceneTests
{
namespace
{
// Adapts the registration to the callback with a void pointer that the static entry below expects.
void RegisterExplosionSceneInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gExplosionSceneInternalCallsStaticInit(&RegisterExplosionSceneInternalCalls, nullptr, 10);

// The clock is global because the time source is a plain function with no access to the fixture.
// SetUp puts it back to 10, so no test inherits the time of another.
double gExplosionSceneNow = 0.0;
double ExplosionSceneNow()
{
    return gExplosionSceneNow;
}

// These names are compared in full, so an entry that matches no registered system simply keeps
// nothing. The four cover the time update, delayed calls and the scripts' own update.
constexpr std::string_view kExplosionSceneSystems[] = {
    "Initialization/PlayerUpdateTime",
    "EarlyUpdate/ScriptRunDelayedStartupFrame",
    "Update/ScriptRunBehaviourUpdate",
    "Update/ScriptRunDelayedDynamicFrameRate",
};

bool IsExplosionSceneSystem(std::string_view name)
{
    for (std::string_view kept : kExplosionSceneSystems)
    {
        if (kept == name)
            return true;
    }
    return false;
}

template <class T>
T* AddNative(GameObject& gameObject)
{
    // Creation and attachment happen in one go, so a setting that must precede attachment cannot
    // use this helper; AddParticles does the two steps itself for that reason.
    T* component = NewRegisteredObject<T>();
    gameObject.AddComponentInternal(component);
    return component;
}
} // namespace

// The record is global so that any listener object can write to it and the test need not keep the
// listener.
EffectListenerCalls gEffectListenerCalls;

void EffectListener::OnImpact(KavexObject* sender, QuarnEngine::Vector3 point)
{
    ++gEffectListenerCalls.impacts;
    // The sender is shared by both handlers and holds that of the latest event of either kind; the
    // counters tell the kinds apart.
    gEffectListenerCalls.sender = sender;
    gEffectListenerCalls.point[0] = point.x;
    gEffectListenerCalls.point[1] = point.y;
    gEffectListenerCalls.point[2] = point.z;
}

void EffectListener::OnSpread(KavexObject* sender, KavexObject* other)
{
    ++gEffectListenerCalls.spreads;
    gEffectListenerCalls.sender = sender;
    gEffectListenerCalls.other = other;
}

KavexObject* NewEffectListenerDelegate(KavexClass* delegateClass, const char* method)
{
    KavexObject* listener = KavexObjectNew(gKavexClassSlot<EffectListener>);
    // The handler is found by name with exactly two parameters, so a new one must have that shape
    // and be listed in the class registration at the end.
    KavexMethod* target = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<EffectListener>, method, 2);
    return CorlibDelegateCreate(delegateClass, listener, target);
}

void ExplosionSceneTest::SetUp()
{
    // Cleared first, so counts left by an earlier test cannot satisfy this one.
    gEffectListenerCalls = EffectListenerCalls{};
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    m_Audio = std::make_unique<GameTestAudio>();
    // The start time is set before the source is installed and the time manager reset, so neither
    // can see the value left by the previous test.
    gExplosionSceneNow = 10.0;
    SetTimeSinceStartupSource(&ExplosionSceneNow);
    ResetTimeManagerForTests();
    m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                           {"QuarnEngine.CoreModule.dll", 2},
                                           {QuarnEngine::kAudioModuleImage, 2},
                                           {QuarnEngine::kPhysicsModuleImage, 2},
                                           {QuarnEngine::kParticleSystemModuleImage, 2},
                                           {Game::kGameImage, 0}});
    SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>());
    SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    m_Tags = NewRegisteredObject<TagManager>();
    m_Tags->Reset();
    // The layer is registered before the manager is installed, so the name already exists whenever
    // an effect looks it up.
    m_Tags->RegisterDefaultLayer(kEffectsLayer, "Effects");
    SetManagerAtIndex(kManagerTagManager, m_Tags);
    SetIsWorldPlaying(true);

    // The order matters: the old loop and table go first, registration fills the table afresh, and
    // only then can the unwanted systems be cleared. Clearing them earlier would be undone by the
    // registration.
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
    {
        if (!IsExplosionSceneSystem(GetPlayerLoopSystemName(i)))
            GetPlayerLoopSystemTable().updates[i] = nullptr;
    }
    // The clock's first frames have their own lengths; the tests start on a steady one.
    RunFrames(3, 0.125);
}

void ExplosionSceneTest::TearDown()
{
    // The loop goes before the managers and objects that its systems work on.
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    SetIsWorldPlaying(false);
    SetManagerAtIndex(kManagerTagManager, nullptr);
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    SetManagerAtIndex(kManagerPhysicsManager, nullptr);
    m_Audio.reset();
    ObjectModelTest::TearDown();
    // The test clock stays in place until the base teardown is over; the time manager is reset
    // last, when it no longer reads that clock.
    SetTimeSinceStartupSource(nullptr);
    ResetTimeManagerForTests();
}

void* ExplosionSceneTest::AddGameScript(const char* className, GameObject** nativeObject)
{
    *nativeObject = NewObject(className);
    // The object carries the class name as its own name. It goes back through the out parameter,
    // while the result is the managed instance.
    return AddGameScriptTo(**nativeObject, className);
}

void* ExplosionSceneTest::AddGameScriptTo(GameObject& gameObject, const char* className)
{
    // The script is described, registered and set on the behaviour before the instance is fetched,
    // as the instance depends on the script's class. The result is untyped, so the class name and
    // the type the caller casts to must agree.
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject.AddComponentInternal(behaviour);
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string("Game"), core::string(Game::kGameImage));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    behaviour->SetScript(script);
    return behaviour->GetInstance();
}

GameObject* ExplosionSceneTest::NewObject(const char* name, GameObject* parent, bool active)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->SetName(name);
    // Parenting, placing and the tests' own lookups all go through the Transform, so no object is
    // made without one. Activation comes last, when the object already sits under its parent.
    Transform* transform = AddNative<Transform>(*gameObject);
    if (parent)
        transform->SetParent(static_cast<Transform*>(parent->QueryComponentByType(Transform::GetClassType())));
    if (active)
        gameObject->SetSelfActive(true);
    return gameObject;
}

ParticleSystem* ExplosionSceneTest::AddParticles(GameObject& gameObject, float startDelayMultiplier)
{
    // The game's effects play their particles themselves.
    ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
    // This is switched off before the system is attached, since attaching to an active object
    // could otherwise start it.
    system->GetReadOnlyState().playOnAwake = false;
    gameObject.AddComponentInternal(system);
    system->SetStartDelayMultiplier(startDelayMultiplier);
    return system;
}

AudioSource* ExplosionSceneTest::AddSound(GameObject& gameObject)
{
    AudioSource* source = AddNative<AudioSource>(gameObject);
    source->SetPlayOnAwake(false);
    // The clip is passed by instance ID and comes from the fixture's audio set-up, which TearDown
    // releases.
    source->SetAudioClip(m_Audio->ToneClip()->GetInstanceID());
    return source;
}

Rigidbody* ExplosionSceneTest::AddBody(GameObject& gameObject)
{
    return AddNative<Rigidbody>(gameObject);
}

SphereCollider* ExplosionSceneTest::AddSphere(GameObject& gameObject)
{
    return AddNative<SphereCollider>(gameObject);
}

void ExplosionSceneTest::Place(GameObject& gameObject, const Vector3f& position)
{
    static_cast<Transform*>(gameObject.QueryComponentByType(Transform::GetClassType()))->SetPosition(position);
}

bool ExplosionSceneTest::IsAlive(int32_t instanceID)
{
    // The lookup by ID works after destruction too and then yields null, which a kept pointer
    // could not tell.
    return Object::IDToPointer(instanceID) != nullptr;
}

KavexObject* ExplosionSceneTest::Wrapper(Object* object)
{
    return static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(object));
}

void ExplosionSceneTest::RunFrames(int32_t frames, double seconds)
{
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        // The clock moves before the loop runs, so the frame sees the full step as its length: 16
        // frames of 0.125 s advance the scene by 2 s. A count of zero does nothing.
        gExplosionSceneNow += seconds;
        PlayerLoop();
    }
}
} // namespace ExplosionSceneTests

// Makes both handlers known by name, which the lookup in NewEffectListenerDelegate depends on.
KX_CLASS("ExplosionSceneTests.dll", "ExplosionSceneTests", "EffectListener", ExplosionSceneTests::EffectListener, KavexObject)
    KX_METHOD(OnImpact)
    KX_METHOD(OnSpread)
KX_END()
