// The legacy Animation component as scripts reach it: its states by index,
// built on first need, one managed wrapper per state that loses its native
// side when the state goes, the enumerator, destroyed components; and the
// state machine behaviour base creating its native object.
#include <gtest/gtest.h>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AnimationScriptTests
{
// One constant serves both the image list in SetUp and the KX_CLASS entries at the end, so the
// test classes and the started manager agree on the image name.
inline constexpr char kImage[] = "AnimationScriptTests.dll";

// A behaviour one class removed from the base, and one two classes removed.
struct NearBehaviour : QuarnEngine::StateMachineBehaviour {};
struct FarBehaviour : NearBehaviour {};
// Nothing in the struct marks it as shared; the attribute added in its KX_CLASS block at the end
// does that.
struct SharedBehaviour : QuarnEngine::StateMachineBehaviour {};

// The method of that name and parameter count, extern or not.
KavexMethod* AnyMethod(KavexClass* klass, const char* name, int32_t parameterCount)
{
    // The iterator starts null and the class walk advances it until no method is left. The first
    // match wins, so two overloads with the same name and parameter count can't be told apart
    // here.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameterCount)
            return method;
    }
    // A non-fatal failure: the test is marked failed but goes on, and the caller receives null.
    ADD_FAILURE() << "no " << name;
    return nullptr;
}

// Gives each test one active game object whose Animation holds three legacy clips, together with
// the managed wrapper of that component.
class AnimationScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kAnimationModuleImage, 2}, {kImage, 0}});
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        m_Native = NewRegisteredObject<Animation>();
        gameObject->AddComponentInternal(m_Native);
        gameObject->Activate();
        dynamic_array<PPtr<AnimationClip>> clips(kMemTempAlloc);
        for (const char* name : {"Idle", "Walk", "Run"})
        {
            // Three clips give three states, so indexes 0 to 2 are valid and 3 is the first one
            // outside. The tests rely on that count.
            AnimationClip* clip = NewRegisteredObject<AnimationClip>();
            clip->SetLegacy(true);
            clip->SetName(name);
            clips.push_back(PPtr<AnimationClip>::FromInstanceID(clip->GetInstanceID()));
        }
        // Handing over the clips builds no states yet: the first test still counts 0 after a
        // negative index.
        m_Native->SetClips(clips);
        m_Script = reinterpret_cast<QuarnEngine::Animation*>(Scripting::ScriptingWrapperFor(m_Native));
        ASSERT_NE(m_Script, nullptr);
    }
    ManagedCallResult StateAt(int32_t index)
    {
        // The index is passed by address, as a value argument of a managed call. CallManaged
        // reports a raised exception by name and message in its result, so the test can compare
        // both.
        return CallManaged(AnyMethod(gKavexClassSlot<QuarnEngine::Animation>, "GetStateAtIndex", 1), m_Script, {&index});
    }

    Animation* m_Native = nullptr;
    QuarnEngine::Animation* m_Script = nullptr;
};

// The order of calls matters: the count of 0 can only be seen before any call has built the
// states, so the negative index comes first.
TEST_F(AnimationScriptTest, StatesAreBuiltOnFirstNeedAndAnIndexOutsideThemRaises)
{
    const ManagedCallResult negative = StateAt(-1);
    EXPECT_EQ(negative.exception, "QuarnException");
    EXPECT_EQ(negative.message, "Animation State out of bounds!");
    EXPECT_EQ(m_Native->GetStateCount(), 0) << "a negative index builds nothing";
    // Index 3 gets past the check for negative values and has the states built; only then is it
    // compared with the count of 3 and refused.
    EXPECT_EQ(StateAt(3).exception, "QuarnException");
    EXPECT_EQ(m_Native->GetStateCount(), 3) << "built before the count is known";
    EXPECT_EQ(m_Script->GetStateCount(), 3);

    QuarnEngine::AnimationState* walk = m_Script->GetStateAtIndex(1);
    ASSERT_NE(walk, nullptr);
    // The managed state holds the address of its native state, which is how the two sides are
    // matched here.
    EXPECT_EQ(walk->m_Ptr, m_Native->GetStateAtIndex(1));
    EXPECT_EQ(m_Script->GetStateAtIndex(1), walk) << "one managed object per state";
    EXPECT_NE(m_Script->GetStateAtIndex(0), walk);
}

TEST_F(AnimationScriptTest, TheEnumeratorYieldsEveryStateAndThenRaisesAndDestroyedComponentsRaise)
{
    auto* enumerator = static_cast<QuarnEngine::AnimationEnumerator*>(m_Script->GetEnumerator());
    int32_t seen = 0;
    // MoveNext has to succeed before each read of the current state. The index is raised once per
    // state, so the loop also proves that the enumerator follows index order.
    while (enumerator->MoveNext())
        EXPECT_EQ(static_cast<QuarnEngine::AnimationState*>(enumerator->get_Current())->m_Ptr, m_Native->GetStateAtIndex(seen++));
    EXPECT_EQ(seen, 3);
    // The enumerator now stands past the last state, so reading it raises the same message as an
    // index out of range. The call goes through CallManaged because it's expected to raise.
    KavexMethod* current = ManagedMethod(gKavexClassSlot<QuarnEngine::AnimationEnumerator>, "get_Current", 0);
    EXPECT_EQ(CallManaged(current, enumerator).message, "Animation State out of bounds!");
    enumerator->Reset();
    EXPECT_TRUE(enumerator->MoveNext());

    // Fetched before the component is destroyed, because the check below needs a managed state
    // whose native side existed and then went away.
    QuarnEngine::AnimationState* idle = m_Script->GetStateAtIndex(0);
    // A wrapper that never had a native component, in contrast to m_Script, which loses its own
    // below. Both must end in the same exception.
    auto* orphan = static_cast<QuarnEngine::Animation*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Animation>));
    KavexMethod* count = AnyMethod(gKavexClassSlot<QuarnEngine::Animation>, "GetStateCount", 0);
    EXPECT_EQ(CallManaged(count, orphan).exception, "NullReferenceException");
    // From here on m_Native points to a destroyed object and must not be used; only the managed
    // objects are still examined.
    DestroySingleObject(m_Native);
    EXPECT_EQ(idle->m_Ptr, nullptr) << "the state went with its component";
    EXPECT_EQ(CallManaged(count, m_Script).exception, "NullReferenceException");
}

TEST_F(AnimationScriptTest, AStateMachineBehaviourConstructorMakesItsNativeObject)
{
    // This allocates the object without running its constructor, so the native pointer is still
    // null until the constructor is called explicitly below.
    auto* behaviour = static_cast<FarBehaviour*>(KavexObjectNew(gKavexClassSlot<FarBehaviour>));
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(behaviour), nullptr);
    // The constructor comes from the base class but runs on an instance two levels below it, so it
    // has to work for derived classes as well.
    KavexMethod* ctor = ManagedMethod(gKavexClassSlot<QuarnEngine::StateMachineBehaviour>, ".ctor", 0);
    ScopedLogCapture log;
    EXPECT_EQ(CallManaged(ctor, behaviour).exception, "");
    EXPECT_EQ(log.CountContaining("must be instantiated using the ScriptableObject.CreateInstance method"), 1u) << "made by new, as scripts may";
    EXPECT_NE(Scripting::GetCachedPtrFromScriptingWrapper(behaviour), nullptr);
    // Nothing is called here; the line only looks up the overload with three parameters.
    ManagedMethod(gKavexClassSlot<QuarnEngine::StateMachineBehaviour>, "OnStateEnter", 3);
}

TEST_F(AnimationScriptTest, ScriptCachesFlagStateMachineBehavioursAtAnyDepthAndTheSharedOnes)
{
    // Registered for this test alone and taken back at the end. The loop uses EXPECT checks, which
    // don't leave the function, so a mismatch still reaches the unregistering.
    RegisterAnimationScriptMessages();
    struct Case
    {
        KavexClass* klass;
        bool behaviour;
        bool shared;
    };
    // The first class reaches the behaviour base through another class, the second derives
    // directly and carries the attribute, and the third isn't a behaviour, so both flags must stay
    // false.
    const Case cases[] = {{gKavexClassSlot<FarBehaviour>, true, false},
                          {gKavexClassSlot<SharedBehaviour>, true, true},
                          {gKavexClassSlot<QuarnEngine::Animation>, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(KavexClassGetName(c.klass));
        KavexScriptCache* cache = KavexScriptCache::PopulateMethods(c.klass, nullptr, 0);
        EXPECT_EQ(cache->isStateMachineBehaviour, c.behaviour);
        EXPECT_EQ(cache->isSharedBetweenAnimators, c.shared);
        // The test holds a reference to the cache it asked for and gives it back in each round.
        cache->Release();
    }
    UnregisterAnimationScriptMessages();
}
} // namespace AnimationScriptTests

using AnimationScriptTests::FarBehaviour;
using AnimationScriptTests::kImage;
using AnimationScriptTests::NearBehaviour;
using AnimationScriptTests::SharedBehaviour;

// FarBehaviour names NearBehaviour as its managed base below, which gives the chain of two steps
// up to StateMachineBehaviour that the depth check needs. The managed bases repeat those of the
// C++ structs and must change with them.
KX_CLASS(kImage, "AnimationScriptTests", "NearBehaviour", NearBehaviour, QuarnEngine::StateMachineBehaviour)
KX_END()
KX_CLASS(kImage, "AnimationScriptTests", "FarBehaviour", FarBehaviour, NearBehaviour)
KX_END()
KX_CLASS(kImage, "AnimationScriptTests", "SharedBehaviour", SharedBehaviour, QuarnEngine::StateMachineBehaviour)
    kx.ClassAttribute<QuarnEngine::SharedBetweenAnimatorsAttribute>();
KX_END()
