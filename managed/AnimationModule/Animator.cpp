// QuarnEngine.Animator: the script interface of the state-machine player,
// and the records it hands out (controller parameters, transition info).
#include <cstring>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Selectors of the state-info call.
constexpr int32_t kCurrentState = 0;
// The number itself crosses into the engine as the second argument of GetAnimatorStateInfo, so the
// two selectors cannot be renumbered on this side alone.
constexpr int32_t kNextState = 1;

// Shared by Animator::StringToHash and AnimatorControllerParameter::get_nameHash, so a parameter's
// hash comes from the same engine call as one a script asks for by name.
const KavexInternalCallSite<int32_t(KavexString*)>& StringToHashSite()
{
    static const KavexInternalCallSite<int32_t(KavexString*)> site(&gKavexClassSlot<Animator>, "StringToHash", 1);
    return site;
}

// Backs both the current and the next state queries, which differ only in the selector they pass.
AnimatorStateInfo StateInfo(Animator* self, int32_t layer, int32_t selector)
{
    // The trailing 3 counts layer, selector and the record passed by reference. The Animator
    // itself is not counted, and the same holds for the other instance calls: SetFloatID has 2 and
    // get_parameters has 0.
    static const KavexInternalCallSite<void(Animator*, int32_t, int32_t, AnimatorStateInfo&)> site(&gKavexClassSlot<Animator>,
                                                                                                    "GetAnimatorStateInfo", 3);
    // The record is cleared first because the engine fills it through a reference. Whatever the
    // call leaves unwritten reads as zero instead of stack contents.
    AnimatorStateInfo info{};
    site(self, layer, selector, info);
    return info;
}

// Compares the text of two script strings code unit by code unit, so case matters and no culture
// rules apply.
bool SameText(const KavexString* a, const KavexString* b)
{
    // Covers the same object on both sides and also two null names, which count as equal.
    if (a == b)
        return true;
    // From here at most one side is null, and null never equals a string, not even an empty one.
    // The length test also keeps the comparison below inside both buffers.
    if (!a || !b || a->m_Length != b->m_Length)
        return false;
    // The length counts UTF-16 units, so it is scaled to bytes: two names of 5 units compare 10
    // bytes. Only equality with zero is used, so byte order within a unit does not matter.
    return std::memcmp(a->m_Chars, b->m_Chars, size_t(a->m_Length) * sizeof(char16_t)) == 0;
}
} // namespace

// The two SetTrigger overloads share a script name but reach differently named engine calls,
// SetTriggerString here and SetTriggerID for the integer form.
void Animator::SetTrigger(KavexString* name)
{
    static const KavexInternalCallSite<void(Animator*, KavexString*)> site(&gKavexClassSlot<Animator>, "SetTriggerString", 1);
    site(this, name);
}

void Animator::SetTrigger(int32_t id)
{
    static const KavexInternalCallSite<void(Animator*, int32_t)> site(&gKavexClassSlot<Animator>, "SetTriggerID", 1);
    site(this, id);
}

void Animator::ResetTrigger(KavexString* name)
{
    static const KavexInternalCallSite<void(Animator*, KavexString*)> site(&gKavexClassSlot<Animator>, "ResetTriggerString", 1);
    site(this, name);
}

void Animator::SetFloat(int32_t id, float value)
{
    static const KavexInternalCallSite<void(Animator*, int32_t, float)> site(&gKavexClassSlot<Animator>, "SetFloatID", 2);
    site(this, id, value);
}

float Animator::GetFloat(int32_t id)
{
    static const KavexInternalCallSite<float(Animator*, int32_t)> site(&gKavexClassSlot<Animator>, "GetFloatID", 1);
    return site(this, id);
}

void Animator::SetBool(int32_t id, bool value)
{
    static const KavexInternalCallSite<void(Animator*, int32_t, bool)> site(&gKavexClassSlot<Animator>, "SetBoolID", 2);
    site(this, id, value);
}

bool Animator::GetBool(int32_t id)
{
    static const KavexInternalCallSite<bool(Animator*, int32_t)> site(&gKavexClassSlot<Animator>, "GetBoolID", 1);
    return site(this, id);
}

void Animator::SetInteger(int32_t id, int32_t value)
{
    static const KavexInternalCallSite<void(Animator*, int32_t, int32_t)> site(&gKavexClassSlot<Animator>, "SetIntegerID", 2);
    site(this, id, value);
}

int32_t Animator::GetInteger(int32_t id)
{
    static const KavexInternalCallSite<int32_t(Animator*, int32_t)> site(&gKavexClassSlot<Animator>, "GetIntegerID", 1);
    return site(this, id);
}

int32_t Animator::StringToHash(KavexString* name)
{
    return StringToHashSite()(name);
}

// The hash, layer and time go to the engine as given. No range check or default is applied on the
// way.
void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    static const KavexInternalCallSite<void(Animator*, int32_t, int32_t, float)> site(&gKavexClassSlot<Animator>, "Play", 3);
    site(this, stateNameHash, layer, normalizedTime);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer)
{
    return StateInfo(this, layer, kCurrentState);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layer)
{
    return StateInfo(this, layer, kNextState);
}

// Transitions have their own engine call without a selector, so it takes two arguments where the
// state query takes three.
AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int32_t layer)
{
    static const KavexInternalCallSite<void(Animator*, int32_t, AnimatorTransitionInfo&)> site(&gKavexClassSlot<Animator>,
                                                                                              "GetAnimatorTransitionInfo", 2);
    AnimatorTransitionInfo info{};
    site(this, layer, info);
    return info;
}

bool Animator::IsInTransition(int32_t layer)
{
    static const KavexInternalCallSite<bool(Animator*, int32_t)> site(&gKavexClassSlot<Animator>, "IsInTransition", 1);
    return site(this, layer);
}

// Nothing is cached here: each call asks the engine again, so a loop over the parameters does
// better to fetch the array once.
KavexArrayOf<AnimatorControllerParameter*>* Animator::get_parameters()
{
    static const KavexInternalCallSite<KavexArrayOf<AnimatorControllerParameter*>*(Animator*)> site(&gKavexClassSlot<Animator>,
                                                                                                   "get_parameters", 0);
    return site(this);
}

bool Animator::get_hasBoundPlayables()
{
    static const KavexInternalCallSite<bool(Animator*)> site(&gKavexClassSlot<Animator>, "get_hasBoundPlayables", 0);
    return site(this);
}

// Gives a new parameter a name object, so GetHashCode works on it without raising. The store goes
// through the write barrier because it puts a reference into an object on the collected heap.
void AnimatorControllerParameter::ctor()
{
    KavexGCWriteBarrier(&m_Name, KavexStringNew(""));
}

// Computed on each call and not stored, so it follows the current m_Name at the price of an engine
// call.
int32_t AnimatorControllerParameter::get_nameHash()
{
    return StringToHashSite()(m_Name);
}

// Value equality over all five fields, for use together with GetHashCode.
bool AnimatorControllerParameter::Equals(KavexObject* other)
{
    // The class test must come before the cast below, which does no checking of its own. Null and
    // objects of unrelated classes are simply unequal and raise nothing.
    if (!other || !KavexClassIsSubclassOf(KavexObjectGetClass(other), gKavexClassSlot<AnimatorControllerParameter>, false))
        return false;
    const auto* parameter = static_cast<const AnimatorControllerParameter*>(other);
    // All three defaults count, whatever the parameter type: two float parameters alike except for
    // default ints of 0 and 1 are unequal. Floats compare with ==, so 0.0 equals -0.0, while a NaN
    // default makes a parameter unequal even to itself.
    return SameText(m_Name, parameter->m_Name) && m_ParameterType == parameter->m_ParameterType && m_DefaultFloatValue == parameter->m_DefaultFloatValue &&
           m_DefaultIntValue == parameter->m_DefaultIntValue && m_DefaultBoolValue == parameter->m_DefaultBoolValue;
}

// Only the name is hashed. Equal parameters have equal names, so this agrees with Equals, and
// parameters that differ just in type or defaults share a hash and are told apart by Equals.
int32_t AnimatorControllerParameter::GetHashCode()
{
    // A null name raises here, although Equals accepts null names on both sides.
    if (!m_Name)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    return int32_t(System::Collections::Generic::DictionaryStringHash(m_Name));
}
} // namespace QuarnEngine

using QuarnEngine::Animator;
using QuarnEngine::AnimatorControllerParameter;
using QuarnEngine::AnimatorStateInfo;
using QuarnEngine::AnimatorTransitionInfo;

// Within these blocks Self is the C++ struct and kx its builder. Each Field line ties the name the
// runtime sees to the C++ member that holds the value.
KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimatorTransitionInfo", AnimatorTransitionInfo, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_FullPath", &Self::m_FullPath, kKavexFieldPrivate);
    kx.Field("m_UserName", &Self::m_UserName, kKavexFieldPrivate);
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Field("m_HasFixedDuration", &Self::m_HasFixedDuration, kKavexFieldPrivate);
    kx.Field("m_Duration", &Self::m_Duration, kKavexFieldPrivate);
    kx.Field("m_NormalizedTime", &Self::m_NormalizedTime, kKavexFieldPrivate);
    kx.Field("m_AnyState", &Self::m_AnyState, kKavexFieldPrivate);
    kx.Field("m_TransitionType", &Self::m_TransitionType, kKavexFieldPrivate);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimatorControllerParameter", AnimatorControllerParameter, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Field("m_ParameterType", &Self::m_ParameterType, kKavexFieldPrivate);
    kx.Field("m_DefaultFloatValue", &Self::m_DefaultFloatValue, kKavexFieldPrivate);
    kx.Field("m_DefaultIntValue", &Self::m_DefaultIntValue, kKavexFieldPrivate);
    kx.Field("m_DefaultBoolValue", &Self::m_DefaultBoolValue, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_name)
    KX_METHOD(get_nameHash)
    KX_METHOD(get_type)
    KX_METHOD(get_defaultFloat)
    KX_METHOD(get_defaultInt)
    KX_METHOD(get_defaultBool)
    kx.Method<&Self::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    // Flagged virtual, like Equals, so that calls made through the base object type, as hashed
    // collections make them, arrive here. The two have to change together.
    kx.Method<&Self::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "Animator", Animator, QuarnEngine::Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Declares the engine calls that the call sites above look up by name. The signatures leave
    // out the Animator, and their parameter counts must match those given at the sites: three
    // here, and 3 in StateInfo.
    kx.InternalCall<void(int32_t, int32_t, AnimatorStateInfo&)>("GetAnimatorStateInfo");
    kx.InternalCall<void(int32_t, AnimatorTransitionInfo&)>("GetAnimatorTransitionInfo");
    kx.InternalCall<bool(int32_t)>("IsInTransition");
    kx.InternalCall<KavexArrayOf<AnimatorControllerParameter*>*()>("get_parameters");
    kx.InternalCall<void(int32_t, int32_t, float)>("Play");
    kx.InternalCall<bool()>("get_hasBoundPlayables");
    // Declared static, so the site's signature has no leading Animator argument.
    kx.StaticInternalCall<int32_t(KavexString*)>("StringToHash");
    kx.InternalCall<void(int32_t, float)>("SetFloatID");
    kx.InternalCall<float(int32_t)>("GetFloatID");
    kx.InternalCall<void(int32_t, bool)>("SetBoolID");
    kx.InternalCall<bool(int32_t)>("GetBoolID");
    kx.InternalCall<void(int32_t, int32_t)>("SetIntegerID");
    kx.InternalCall<int32_t(int32_t)>("GetIntegerID");
    kx.InternalCall<void(KavexString*)>("SetTriggerString");
    kx.InternalCall<void(int32_t)>("SetTriggerID");
    kx.InternalCall<void(KavexString*)>("ResetTriggerString");
    // Play, IsInTransition, get_parameters, get_hasBoundPlayables and
    // StringToHash are the externs themselves.
    kx.Method<static_cast<void (Animator::*)(KavexString*)>(&Self::SetTrigger)>("SetTrigger");
    // The cast picks one overload, since the bare member name would be ambiguous as a template
    // argument. Scripts see both under one name and tell them apart by parameter type.
    kx.Method<static_cast<void (Animator::*)(int32_t)>(&Self::SetTrigger)>("SetTrigger");
    KX_METHOD(ResetTrigger)
    KX_METHOD(SetFloat)
    KX_METHOD(GetFloat)
    KX_METHOD(SetBool)
    KX_METHOD(GetBool)
    KX_METHOD(SetInteger)
    KX_METHOD(GetInteger)
    KX_METHOD(GetCurrentAnimatorStateInfo)
    KX_METHOD(GetNextAnimatorStateInfo)
    KX_METHOD(GetAnimatorTransitionInfo)
KX_END()
