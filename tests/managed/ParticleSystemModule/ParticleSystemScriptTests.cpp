// The particle system as scripts reach it: play, stop, emit with its
// records, the main module's start-delay multiplier, the renderer's meshes,
// and what each does with a system that is gone.
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ParticleSystemScriptTests
{
// Drives the managed particle system API against live native objects and checks both sides after
// each call. The internal calls are registered through a static-init entry, and the fixture then
// brings up the test domain, the object model and a script manager with the engine images. The
// tests build a native component on a game object, fetch its scripting wrapper, call the managed
// methods on it and read the result back from the native object. Where an exception or an
// attribute matters, the method is looked up and invoked through CallManaged or inspected as
// metadata instead of being called directly.
void RegisterParticleScriptTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Registration hangs on this static entry and not on SetUp, so the fixture relies on it without
// calling it. The null second argument means no matching function is supplied for the other end.
StaticInitCleanupEntry gParticleScriptTestInternalCallsStaticInit(&RegisterParticleScriptTestInternalCalls, nullptr, 10);

// Shared base of the particle tests. It adds the script manager to ObjectModelTest and offers
// helpers for building a wrapped system and for reading field offsets and attributes from class
// metadata.
class ParticleSystemScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The domain has to exist before the manager loads images into it. A fatal failure here
        // leaves SetUp at once, and gtest then skips the test body.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests(
            {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kParticleSystemModuleImage, 2}});
    }
    // A system on an active game object, and its wrapper.
    QuarnEngine::ParticleSystem* NewScriptSystem(ParticleSystem*& native)
    {
        // The system gets a transform first and is activated last, so it is complete when
        // activation runs. The native pointer goes out through the parameter and the wrapper is
        // the return value, which lets a test act on one and check the other.
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        native = NewRegisteredObject<ParticleSystem>();
        // Has to be cleared before Activate below; otherwise the system could already be playing
        // when the test gets it.
        native->GetReadOnlyState().playOnAwake = false;
        gameObject->AddComponentInternal(native);
        gameObject->Activate();
        return reinterpret_cast<QuarnEngine::ParticleSystem*>(Scripting::ScriptingWrapperFor(native));
    }
    // Field offsets from the runtime count from the start of the boxed object. Subtracting the box
    // payload offset gives the position inside the bare value, which is what offsetof reports
    // natively: a first field sitting right at the payload comes out as 0.
    static int32_t ManagedOffset(KavexClass* klass, const char* field)
    {
        return KavexFieldGetOffset(KavexClassGetFieldFromName(klass, field)) - int32_t(kKavexBoxPayloadOffset);
    }
    // Gives the message of a method's obsolete attribute. An empty result stands both for no
    // attribute and for an attribute without a message.
    static std::string ObsoleteText(KavexMethod* method)
    {
        KavexCustomAttrInfo* info = KavexCustomAttrsFromMethod(method);
        auto* obsolete = static_cast<System::ObsoleteAttribute*>(KavexCustomAttrsGet(info, gKavexClassSlot<System::ObsoleteAttribute>));
        // The text is copied into a std::string before the attribute info is released below, so
        // the returned value does not depend on that info.
        std::string text = obsolete && obsolete->_message ? Scripting::ScriptingStringToCoreString(obsolete->_message).c_str() : "";
        KavexCustomAttrsFree(info);
        return text;
    }
};

TEST_F(ParticleSystemScriptTest, ScriptCallsReachTheSystemAndItsMainModule)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    // Built by hand and not with NewScriptSystem, so playOnAwake keeps its default here. The
    // explicit Play and Stop calls below decide the state that is checked.
    ParticleSystem* native = NewRegisteredObject<ParticleSystem>();
    gameObject->AddComponentInternal(native);
    gameObject->Activate();
    auto* system = reinterpret_cast<QuarnEngine::ParticleSystem*>(Scripting::ScriptingWrapperFor(native));
    ASSERT_NE(system, nullptr);

    system->Play();
    EXPECT_TRUE(native->IsPlaying());
    system->Stop();
    EXPECT_FALSE(native->IsPlaying());
    EXPECT_TRUE(native->GetState().stopEmitting);
    EXPECT_EQ(system->get_particleCount(), 0);
    // Emitting by count works on a stopped system: although stopEmitting is set, exactly 15
    // particles must appear, and the script's count must agree with the native one.
    system->Emit(15);
    EXPECT_EQ(native->GetParticleCount(), 15);
    EXPECT_EQ(system->get_particleCount(), 15);

    // The module is a value, but it refers back to its system. A write through this copy must
    // therefore show up natively and also in a second module fetched afresh.
    QuarnEngine::ParticleSystem::MainModule main = system->get_main();
    EXPECT_EQ(main.get_startDelayMultiplier(), 0.0f) << "a new system starts without delay";
    main.set_startDelayMultiplier(0.01f);
    EXPECT_EQ(native->GetStartDelayMultiplier(), 0.01f);
    EXPECT_EQ(system->get_main().get_startDelayMultiplier(), 0.01f);
}
// Pins the managed records to the native structs byte by byte. Records cross between the two sides
// as raw memory, so a field moved on one side alone would make the other read the wrong data.
TEST_F(ParticleSystemScriptTest, TheRecordsKeepTheEnginesLayoutFieldByField)
{
    using Particle = QuarnEngine::ParticleSystem::Particle;
    KavexClass* particle = gKavexClassSlot<Particle>;
    // One row ties a managed field name to the offset of its native counterpart and to the literal
    // offset both must have.
    struct Field
    {
        const char* name;
        size_t native;
        int32_t offset;
    };
    // Names differ between the sides, as with m_AngularVelocity and rotationalSpeed, so rows pair
    // fields by meaning. The vectors take 12 bytes each: m_StartSize at 84 ends at 96, where the
    // four-byte colour starts. The native emitAccumulator is one member covering two managed
    // fields, hence the + 4 for the second.
    const Field fields[] = {
        {"m_Position", offsetof(ParticleScriptRecord, position), 0},
        {"m_Velocity", offsetof(ParticleScriptRecord, velocity), 12},
        {"m_AnimatedVelocity", offsetof(ParticleScriptRecord, animatedVelocity), 24},
        {"m_InitialVelocity", offsetof(ParticleScriptRecord, emitterVelocity), 36},
        {"m_AxisOfRotation", offsetof(ParticleScriptRecord, axisOfRotation), 48},
        {"m_Rotation", offsetof(ParticleScriptRecord, rotation), 60},
        {"m_AngularVelocity", offsetof(ParticleScriptRecord, rotationalSpeed), 72},
        {"m_StartSize", offsetof(ParticleScriptRecord, startSize), 84},
        {"m_StartColor", offsetof(ParticleScriptRecord, color), 96},
        {"m_RandomSeed", offsetof(ParticleScriptRecord, randomSeed), 100},
        {"m_Lifetime", offsetof(ParticleScriptRecord, remainingLifetime), 104},
        {"m_StartLifetime", offsetof(ParticleScriptRecord, startLifetime), 108},
        {"m_MeshIndex", offsetof(ParticleScriptRecord, meshIndex), 112},
        {"m_EmitAccumulator0", offsetof(ParticleScriptRecord, emitAccumulator), 116},
        {"m_EmitAccumulator1", offsetof(ParticleScriptRecord, emitAccumulator) + 4, 120},
        {"m_Flags", offsetof(ParticleScriptRecord, flags), 124},
    };
    // Both sides are held to the literal instead of only to each other, so a change made to both
    // at once is noticed too.
    for (const Field& f : fields)
    {
        EXPECT_EQ(ManagedOffset(particle, f.name), f.offset) << f.name;
        EXPECT_EQ(size_t(f.offset), f.native) << f.name;
    }
    // The last field starts at 124 and takes four bytes, which makes 128 with no tail padding. The
    // emit parameters rely on this, since their first flag follows the embedded record at 128.
    EXPECT_EQ(KavexClassGetValueSize(particle), 128);

    KavexClass* emitParams = gKavexClassSlot<QuarnEngine::ParticleSystem::EmitParams>;
    // Eleven one-byte flags follow the record without gaps, from 128 to 138. A flag wider than a
    // byte on either side would shift those after it.
    const Field flags[] = {
        {"particle", offsetof(ParticleEmitParams, particle), 0},
        {"positionSet", offsetof(ParticleEmitParams, positionSet), 128},
        {"velocitySet", offsetof(ParticleEmitParams, velocitySet), 129},
        {"axisOfRotationSet", offsetof(ParticleEmitParams, axisOfRotationSet), 130},
        {"rotationSet", offsetof(ParticleEmitParams, rotationSet), 131},
        {"rotationalSpeedSet", offsetof(ParticleEmitParams, rotationalSpeedSet), 132},
        {"startSizeSet", offsetof(ParticleEmitParams, startSizeSet), 133},
        {"startColorSet", offsetof(ParticleEmitParams, startColorSet), 134},
        {"randomSeedSet", offsetof(ParticleEmitParams, randomSeedSet), 135},
        {"startLifetimeSet", offsetof(ParticleEmitParams, startLifetimeSet), 136},
        {"meshIndexSet", offsetof(ParticleEmitParams, meshIndexSet), 137},
        {"applyShapeToPosition", offsetof(ParticleEmitParams, applyShapeToPosition), 138},
    };
    for (const Field& f : flags)
    {
        EXPECT_EQ(ManagedOffset(emitParams, f.name), f.offset) << f.name;
        EXPECT_EQ(size_t(f.offset), f.native) << f.name;
    }

    Particle record{};
    // The setter takes degrees and the field holds radians: 90 becomes 90 * pi / 180 = 1.5707963.
    // It must also raise the 3D rotation flag, and no other, on a record that started zeroed.
    record.set_rotation3D(QuarnEngine::Vector3(0.0f, 90.0f, 180.0f));
    EXPECT_FLOAT_EQ(record.m_Rotation.y, 1.5707963f) << "stored in radians";
    EXPECT_EQ(record.m_Flags, QuarnEngine::ParticleSystem::kParticleFlag3DRotation);
    // Cleared so that the flag found below can only come from the angular velocity setter. That
    // one converts in the same way, 45 degrees per second to 0.7853982 radians.
    record.m_Flags = 0;
    record.set_angularVelocity3D(QuarnEngine::Vector3(45.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(record.m_AngularVelocity.x, 0.7853982f);
    EXPECT_EQ(record.m_Flags, QuarnEngine::ParticleSystem::kParticleFlag3DRotation);
}

TEST_F(ParticleSystemScriptTest, ScriptsEmitWithParametersAndWithTheDeprecatedForms)
{
    ParticleSystem* native = nullptr;
    QuarnEngine::ParticleSystem* system = NewScriptSystem(native);
    // The deprecated five-value form spreads its arguments over the record: the single size 0.5
    // fills three axes, and the lifetime 3 becomes both the remaining and the start lifetime. It
    // takes no seed, yet the stored seed must be 5.
    system->EmitAt(QuarnEngine::Vector3(1.0f, 2.0f, 3.0f), QuarnEngine::Vector3(0.0f, 1.0f, 0.0f), 0.5f, 3.0f,
                   QuarnEngine::Color32(10, 20, 30, 40));
    ASSERT_EQ(native->GetParticleCount(), 1);
    ParticleScriptRecord record;
    ReadParticleRecords(native->GetParticles(), &record, 1, 0);
    EXPECT_EQ(record.remainingLifetime, 3.0f);
    EXPECT_EQ(record.startLifetime, 3.0f);
    EXPECT_EQ(record.startSize, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(record.randomSeed, 5u);
    EXPECT_EQ(record.position, Vector3f(1.0f, 2.0f, 3.0f));
    // Red sits in the lowest byte and alpha in the highest: 10, 20, 30, 40 are 0x0A, 0x14, 0x1E,
    // 0x28, which packs to 0x281E140A.
    EXPECT_EQ(record.color, 0x281E140Au);
    EXPECT_TRUE(native->GetState().invalidateProcedural);

    // A value in the particle counts as an override only together with its flag, so the position
    // is written and positionSet raised.
    QuarnEngine::ParticleSystem::EmitParams params{};
    params.particle.m_Position = QuarnEngine::Vector3(4.0f, 0.0f, 0.0f);
    params.positionSet = true;
    system->EmitWithParams(params, 3);
    ASSERT_EQ(native->GetParticleCount(), 4);
    // Positions are stored per axis, so the first index picks x and the second the particle. One
    // particle existed and three were added, making index 3 the last of the new ones.
    EXPECT_EQ(native->GetParticles().position[0][3], 4.0f);

    KavexClass* klass = gKavexClassSlot<QuarnEngine::ParticleSystem>;
    // The third argument is the parameter count. Where two overloads share a count, the fourth
    // picks between them: for Emit with one parameter, 0 is the int form and 1 the single-particle
    // form.
    EXPECT_EQ(ObsoleteText(ManagedMethod(klass, "Emit", 5)),
              "Emit with specific parameters is deprecated. Pass a ParticleSystem.EmitParams parameter instead, which allows you to "
              "override some/all of the emission properties");
    EXPECT_EQ(ObsoleteText(ManagedMethod(klass, "Emit", 1, 1)),
              "Emit with a single particle structure is deprecated. Pass a ParticleSystem.EmitParams parameter instead, which allows you "
              "to override some/all of the emission properties");
    EXPECT_EQ(ObsoleteText(ManagedMethod(klass, "get_startDelay", 0)),
              "startDelay property is deprecated. Use main.startDelay or main.startDelayMultiplier instead.");
    EXPECT_EQ(ObsoleteText(ManagedMethod(klass, "Emit", 1, 0)), "") << "Emit (int) is current";
}

TEST_F(ParticleSystemScriptTest, TheStartDelayIsHeldAtZeroOrMoreAndAModuleOfNoSystemReadsZero)
{
    ParticleSystem* native = nullptr;
    QuarnEngine::ParticleSystem* system = NewScriptSystem(native);
    // Negative delays are clamped on write, so -2 must be stored as 0.
    system->get_main().set_startDelayMultiplier(-2.0f);
    EXPECT_EQ(native->GetStartDelayMultiplier(), 0.0f);
    EXPECT_TRUE(native->GetState().invalidateProcedural);
    // Comparisons with NaN are false, so a plain "less than zero" check would let it through. It
    // has to end up as 0 as well.
    system->get_main().set_startDelayMultiplier(NAN);
    EXPECT_EQ(native->GetStartDelayMultiplier(), 0.0f) << "a delay that is not a number would hold the system forever";
    // The deprecated property on the system itself must still work in both directions.
    system->set_startDelay(1.5f);
    EXPECT_EQ(system->get_startDelay(), 1.5f);

    KavexClass* mainClass = gKavexClassSlot<QuarnEngine::ParticleSystem::MainModule>;
    // A module with a null system is what a script gets by creating one itself. Reading from it
    // quietly gives 0, while writing raises and tells the script where modules come from.
    QuarnEngine::ParticleSystem::MainModule orphanModule{nullptr};
    // Boxed so that the module can be the receiver of CallManaged, which reports an exception as a
    // name and message in its result.
    KavexObject* orphan = KavexValueBox(mainClass, &orphanModule);
    EXPECT_EQ(Unboxed<float>(CallManaged(ManagedMethod(mainClass, "get_startDelayMultiplier", 0), orphan)), 0.0f);
    float value = 1.0f;
    const ManagedCallResult write = CallManaged(ManagedMethod(mainClass, "set_startDelayMultiplier", 1), orphan, {&value});
    EXPECT_EQ(write.exception, "NullReferenceException");
    EXPECT_EQ(write.message, "Do not create your own module instances, get them from a ParticleSystem instance");

    // A system that is gone raises for every call.
    KavexClass* klass = gKavexClassSlot<QuarnEngine::ParticleSystem>;
    // Taken and boxed while the system still lives; fetching it after the destruction below would
    // need the very system that is gone.
    QuarnEngine::ParticleSystem::MainModule staleModule = system->get_main();
    KavexObject* stale = KavexValueBox(mainClass, &staleModule);
    DestroySingleObject(native);
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "Stop", 0), system).exception, "NullReferenceException");
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "Play", 0), system).exception, "NullReferenceException");
    int32_t count = 3;
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "Emit", 1, 0), system, {&count}).exception, "NullReferenceException");
    // The module differs from the system's own methods: its getter answers 0 for a destroyed
    // system, just as for a null one, and only its setter raises.
    EXPECT_EQ(Unboxed<float>(CallManaged(ManagedMethod(mainClass, "get_startDelayMultiplier", 0), stale)), 0.0f);
    EXPECT_EQ(CallManaged(ManagedMethod(mainClass, "set_startDelayMultiplier", 1), stale, {&value}).exception, "NullReferenceException");
}

TEST_F(ParticleSystemScriptTest, TheRendererHandsItsUsableMeshesIntoTheArray)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    auto* native = NewRegisteredObject<ParticleSystemRenderer>();
    gameObject->AddComponentInternal(native);
    Mesh* a = NewRegisteredObject<Mesh>();
    Mesh* b = NewRegisteredObject<Mesh>();
    // Slots 1 and 2 are filled and slot 0 is left alone. The results below start at element 0 with
    // the first mesh, so the array is packed and does not mirror slot numbers.
    native->SetMeshInstanceID(1, a->GetInstanceID());
    native->SetMeshInstanceID(2, b->GetInstanceID());
    // A mesh of two sub-meshes is not usable: it is not reported.
    Mesh* split = NewRegisteredObject<Mesh>();
    split->SetSubMeshCount(2);
    {
        // The capture covers this one assignment, which must log exactly one message. The later
        // counts of 2 show that the mesh in slot 3 is left out.
        ScopedLogCapture capture;
        native->SetMeshInstanceID(3, split->GetInstanceID());
        EXPECT_EQ(capture.Count(), 1u);
    }
    auto* renderer = reinterpret_cast<QuarnEngine::ParticleSystemRenderer*>(Scripting::ScriptingWrapperFor(native));
    ASSERT_NE(renderer, nullptr);
    auto newArray = [](uintptr_t length) {
        return static_cast<KavexArrayOf<QuarnEngine::Mesh*>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::Mesh>, length));
    };
    auto* wrapperA = reinterpret_cast<QuarnEngine::Mesh*>(Scripting::ScriptingWrapperFor(a));
    auto* wrapperB = reinterpret_cast<QuarnEngine::Mesh*>(Scripting::ScriptingWrapperFor(b));

    KavexArrayOf<QuarnEngine::Mesh*>* two = newArray(2);
    EXPECT_EQ(renderer->GetMeshes(two), 2);
    EXPECT_EQ((*two)[0], wrapperA);
    EXPECT_EQ((*two)[1], wrapperB);
    // An array shorter than the mesh list is filled as far as it goes, and the return value is the
    // number written, not the number available.
    KavexArrayOf<QuarnEngine::Mesh*>* one = newArray(1);
    EXPECT_EQ(renderer->GetMeshes(one), 1);
    EXPECT_EQ((*one)[0], wrapperA);
    KavexArrayOf<QuarnEngine::Mesh*>* five = newArray(5);
    // Storing references into a managed array goes through the write barrier so that the collector
    // learns of them. The three elements past the two meshes are filled beforehand to show that
    // GetMeshes leaves them alone.
    for (uintptr_t i = 2; i < 5; ++i)
        KavexGCWriteBarrier(&(*five)[i], wrapperB);
    EXPECT_EQ(renderer->GetMeshes(five), 2);
    for (uintptr_t i = 2; i < 5; ++i)
        EXPECT_EQ((*five)[i], wrapperB) << "element " << i << " keeps what it held";

    KavexClass* klass = gKavexClassSlot<QuarnEngine::ParticleSystemRenderer>;
    // A null array must raise an exception that names the parameter. References are passed as the
    // pointer itself, unlike the float and int arguments above, which are passed by address.
    KavexArray* none = nullptr;
    const ManagedCallResult result = CallManaged(ManagedMethod(klass, "GetMeshes", 1), renderer, {none});
    EXPECT_EQ(result.exception, "ArgumentNullException");
    EXPECT_NE(result.message.find("meshes"), std::string::npos);
}
} // namespace ParticleSystemScriptTests
