#include "Modules/Animation/Animator.h"
#include <algorithm>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
Type gAnimatorType;
} // namespace

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Parameters(kMemAnimation), m_SetTriggers(kMemAnimation), m_TriggerSetCount(0), m_LastPlayedStateHash(0),
      m_HasBoundPlayables(false), m_HasTransformHierarchy(true), m_HasSkeleton(false), m_SkeletonNameHashes(kMemAnimation),
      m_AvatarName(kMemAnimation)
{
}

const Type* Animator::GetClassType()
{
    return &gAnimatorType;
}

const Type* Animator::GetType() const
{
    return &gAnimatorType;
}

void Animator::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gAnimatorType, Behaviour::GetClassType(), "Animator", "", 95, sizeof(Animator), false, true);
    desc.init.factory = &ProduceObjectOfClass<Animator>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

int32_t Animator::StringToHash(const char* text, uint64_t length)
{
    if (!text)
        return 0;
    return int32_t(Crc32Finish(Crc32UpdateWithTable(Crc32Init(), text, size_t(length))));
}

void Animator::AddParameter(const core::string& name, int32_t type, float defaultFloat, int32_t defaultInt, bool defaultBool)
{
    Parameter parameter;
    parameter.name.assign(name.c_str(), name.size());
    parameter.nameHash = StringToHash(name);
    parameter.type = type;
    parameter.floatValue = parameter.defaultFloat = defaultFloat;
    parameter.intValue = parameter.defaultInt = defaultInt;
    parameter.boolValue = parameter.defaultBool = defaultBool;
    m_Parameters.push_back(parameter);
}

void Animator::SetParameterControlledByCurve(int32_t id, bool controlled)
{
    if (Parameter* parameter = FindParameter(id))
        parameter->controlledByCurve = controlled;
}

Animator::Parameter* Animator::FindParameter(int32_t id)
{
    for (Parameter& parameter : m_Parameters)
    {
        if (parameter.nameHash == id)
            return &parameter;
    }
    return nullptr;
}

const Animator::Parameter* Animator::FindParameter(int32_t id) const
{
    return const_cast<Animator*>(this)->FindParameter(id);
}

AnimatorParameterStatus Animator::Writable(int32_t id, int32_t type, Parameter*& out)
{
    out = FindParameter(id);
    if (!out)
        return kAnimatorParameterNotFound;
    if (out->type != type)
        return kAnimatorParameterTypeMismatch;
    if (out->controlledByCurve)
        return kAnimatorParameterControlledByCurve;
    return kAnimatorParameterSuccess;
}

template <class T>
AnimatorParameterStatus Animator::SetValue(int32_t id, int32_t type, T Parameter::*field, T value)
{
    Parameter* parameter = nullptr;
    const AnimatorParameterStatus status = Writable(id, type, parameter);
    if (status == kAnimatorParameterSuccess)
        parameter->*field = value;
    return status;
}

template <class T>
AnimatorParameterStatus Animator::GetValue(int32_t id, int32_t type, T Parameter::*field, T& value) const
{
    const Parameter* parameter = FindParameter(id);
    if (!parameter)
        return kAnimatorParameterNotFound;
    if (parameter->type != type)
        return kAnimatorParameterTypeMismatch;
    value = parameter->*field;
    return kAnimatorParameterSuccess;
}

AnimatorParameterStatus Animator::SetFloat(int32_t id, float value)
{
    return SetValue(id, kAnimatorParameterFloat, &Parameter::floatValue, value);
}

AnimatorParameterStatus Animator::GetFloat(int32_t id, float& value) const
{
    return GetValue(id, kAnimatorParameterFloat, &Parameter::floatValue, value);
}

AnimatorParameterStatus Animator::SetBool(int32_t id, bool value)
{
    return SetValue(id, kAnimatorParameterBool, &Parameter::boolValue, value);
}

AnimatorParameterStatus Animator::GetBool(int32_t id, bool& value) const
{
    // A trigger reads as whether it is set.
    if (const Parameter* parameter = FindParameter(id); parameter && parameter->type == kAnimatorParameterTrigger)
    {
        value = IsTriggerSet(id);
        return kAnimatorParameterSuccess;
    }
    return GetValue(id, kAnimatorParameterBool, &Parameter::boolValue, value);
}

AnimatorParameterStatus Animator::SetInteger(int32_t id, int32_t value)
{
    return SetValue(id, kAnimatorParameterInt, &Parameter::intValue, value);
}

AnimatorParameterStatus Animator::GetInteger(int32_t id, int32_t& value) const
{
    return GetValue(id, kAnimatorParameterInt, &Parameter::intValue, value);
}

AnimatorParameterStatus Animator::SetTrigger(int32_t id)
{
    if (const Parameter* parameter = FindParameter(id); parameter && parameter->type != kAnimatorParameterTrigger)
        return kAnimatorParameterTypeMismatch;
    if (!IsTriggerSet(id))
        m_SetTriggers.push_back(id);
    ++m_TriggerSetCount;
    return kAnimatorParameterSuccess;
}

AnimatorParameterStatus Animator::ResetTrigger(int32_t id)
{
    if (const Parameter* parameter = FindParameter(id); parameter && parameter->type != kAnimatorParameterTrigger)
        return kAnimatorParameterTypeMismatch;
    int32_t* found = std::find(m_SetTriggers.begin(), m_SetTriggers.end(), id);
    if (found != m_SetTriggers.end())
        m_SetTriggers.erase(found);
    return kAnimatorParameterSuccess;
}

bool Animator::IsTriggerSet(int32_t id) const
{
    return std::find(m_SetTriggers.begin(), m_SetTriggers.end(), id) != m_SetTriggers.end();
}

void Animator::GetAnimatorStateInfo(int32_t, int32_t, AnimatorStateInfo& out) const
{
    out = AnimatorStateInfo();
}

void Animator::GetAnimatorTransitionInfo(int32_t, AnimatorTransitionInfo& out) const
{
    out = AnimatorTransitionInfo();
}

bool Animator::IsInTransition(int32_t) const
{
    return false;
}

void Animator::Play(int32_t, int32_t stateNameHash, float)
{
    m_LastPlayedStateHash = stateNameHash;
}

void Animator::AddBoundOutput(AnimationPlayableOutput& output)
{
    RemoveBoundOutput(output);
    m_BoundOutputs.push_back(&output);
    m_BoundOutputsNeedRebind = true;
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput& output)
{
    auto it = std::find(m_BoundOutputs.begin(), m_BoundOutputs.end(), &output);
    if (it != m_BoundOutputs.end())
    {
        m_BoundOutputs.erase(it);
        m_BoundOutputsNeedRebind = true;
    }
}

void Animator::RefreshBoundOutput(AnimationPlayableOutput& output)
{
    const AnimationPlayable* root = output.GetResolvedSource();
    if (root && AnimationPlayable::SubtreeHasInputsChanged(*root))
        m_BoundOutputsNeedRebind = true;
}

void Animator::CleanupBeforeDelete()
{
    // Each release detaches the output, which takes it off the list.
    while (!m_BoundOutputs.empty())
    {
        AnimationPlayableOutput* output = m_BoundOutputs.back();
        output->ReleaseReferencesTo(this);
        if (!m_BoundOutputs.empty() && m_BoundOutputs.back() == output)
            m_BoundOutputs.pop_back();
    }
    Behaviour::CleanupBeforeDelete();
}

void Animator::SetAvatarSkeleton(const core::string& avatarName, const uint32_t* nodeNameHashes, uint64_t count)
{
    m_AvatarName.assign(avatarName.c_str(), avatarName.size());
    m_SkeletonNameHashes.clear();
    m_SkeletonNameHashes.insert(m_SkeletonNameHashes.end(), nodeNameHashes, count);
    m_HasSkeleton = true;
}

void Animator::ClearAvatarSkeleton()
{
    m_AvatarName.clear();
    m_SkeletonNameHashes.clear_dealloc();
    m_HasSkeleton = false;
}

bool Animator::SkinningHook(const SkinPoseJobInput&)
{
    return false;
}

// Parameters, set triggers and the avatar stand-in are play state and are not stored.
template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(Animator)
