// QuarnEngine.Animation, the legacy animation component, with the
// enumerator over its states and QuarnEngine.AnimationState; and the base of
// state machine behaviours with its attribute.
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Walks the states of a legacy animation component by index and registers this file's classes with
// the Kavex runtime. GetEnumerator hands out an enumerator that holds only the component and an
// index, no copy of the states. MoveNext and get_Current go back through the component to the
// engine's internal calls, so they see its states as they are at that moment. MoveNext has to
// answer true before get_Current is read.
AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    // Static, so the site is built on the first call and shared by all components. The last number
    // counts the parameters without the component itself: 1 here for the index, 0 in
    // GetStateCount.
    static const KavexInternalCallSite<AnimationState*(Animation*, int32_t)> site(&gKavexClassSlot<Animation>, "GetStateAtIndex", 1);
    return site(this, index);
}

int32_t Animation::GetStateCount()
{
    static const KavexInternalCallSite<int32_t(Animation*)> site(&gKavexClassSlot<Animation>, "GetStateCount", 0);
    return site(this);
}

KavexObject* Animation::GetEnumerator()
{
    auto* enumerator = static_cast<AnimationEnumerator*>(KavexObjectNew(gKavexClassSlot<AnimationEnumerator>));
    // The component goes in through the write barrier, because the collector must learn of a
    // reference stored into a heap object.
    KavexGCWriteBarrier(&enumerator->m_Outer, this);
    // The position before the first state; a zeroed index would make the first MoveNext skip state
    // 0.
    enumerator->m_CurrentIndex = -1;
    return enumerator;
}

bool AnimationEnumerator::MoveNext()
{
    if (!m_Outer)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // Asked anew at each step and before the index moves. With two states the index goes from -1
    // to 0 and 1, answering true, then to 2, answering false.
    const int32_t count = m_Outer->GetStateCount();
    return ++m_CurrentIndex < count;
}

KavexObject* AnimationEnumerator::get_Current()
{
    if (!m_Outer)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // The index is passed on as it stands, which is -1 before the first MoveNext or after Reset.
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

void StateMachineBehaviour::ctor()
{
    // Bound to ScriptableObject, not to the behaviour class. The object travels as an ordinary
    // argument, hence the count of 1.
    static const KavexInternalCallSite<void(ScriptableObject*)> site(&gKavexClassSlot<ScriptableObject>, "CreateScriptableObject", 1);
    site(this);
}

namespace
{
// The messages a state machine sends its behaviours; scripts override them.
struct StateMachineBehaviourMessages : StateMachineBehaviour
{
    // One empty body serves the five state messages, which differ only in the name they are
    // registered under.
    void OnState(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMachine(Animator*, int32_t) {}
};
} // namespace
} // namespace QuarnEngine

using QuarnEngine::Animation;
using QuarnEngine::AnimationEnumerator;
using QuarnEngine::AnimationState;
using QuarnEngine::SharedBetweenAnimatorsAttribute;
using QuarnEngine::StateMachineBehaviour;
using QuarnEngine::StateMachineBehaviourMessages;

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimationState", AnimationState, QuarnEngine::TrackedReference)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "Animation", Animation, QuarnEngine::Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The signature leaves out the component that the call site lists first; the name must match
    // the one given there.
    kx.InternalCall<AnimationState*(int32_t)>("GetStateAtIndex");
    kx.InternalCall<int32_t()>("GetStateCount");
    KX_METHOD(GetEnumerator)
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "Enumerator", AnimationEnumerator, KavexObject)
    kx.Flags(kKavexClassSealed);
    // Managed code sees this type as Animation's nested Enumerator, not under its C++ name.
    kx.NestedIn<Animation>();
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Outer", &Self::m_Outer, kKavexFieldPrivate);
    kx.Field("m_CurrentIndex", &Self::m_CurrentIndex, kKavexFieldPrivate);
    // Virtual, like the next two, so that calls through IEnumerator can reach them.
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "StateMachineBehaviour", StateMachineBehaviour, QuarnEngine::ScriptableObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&Self::ctor>(".ctor");
    // Virtual, so that a script class can override any message and inherit the empty body for the
    // rest.
    constexpr uint32_t kMessage = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Method<&StateMachineBehaviourMessages::OnState>("OnStateEnter", kMessage);
    kx.Method<&StateMachineBehaviourMessages::OnState>("OnStateUpdate", kMessage);
    kx.Method<&StateMachineBehaviourMessages::OnState>("OnStateExit", kMessage);
    kx.Method<&StateMachineBehaviourMessages::OnState>("OnStateMove", kMessage);
    kx.Method<&StateMachineBehaviourMessages::OnState>("OnStateIK", kMessage);
    kx.Method<&StateMachineBehaviourMessages::OnStateMachine>("OnStateMachineEnter", kMessage);
    kx.Method<&StateMachineBehaviourMessages::OnStateMachine>("OnStateMachineExit", kMessage);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "SharedBetweenAnimatorsAttribute", SharedBetweenAnimatorsAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
