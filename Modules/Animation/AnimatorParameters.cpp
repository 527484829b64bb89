// The Animator's parameter, state and play operations: each goes to the
// controller playables below its bound outputs, and a failing status can be
// reported with the parameter it concerns.
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kParametersSourceFile[] = "Modules/Animation/AnimatorParameters.cpp";

// Null for a status without a text: success, nothing done, unbound, an
// invalid controller and combinations of several playables' statuses.
const char* ParameterStatusText(int32_t status)
{
    // Matches the whole value, not single bits: success from one playable and "not found" from
    // another make 1 | 4 = 5, which has no text.
    switch (status)
    {
        case kAnimatorParameterTypeMismatch: return "Parameter type '%s' does not match.";
        case kAnimatorParameterNotFound: return "Parameter '%s' does not exist.";
        case kAnimatorParameterControlledByCurve: return "Parameter '%s' is controlled by a curve.";
        default: return nullptr;
    }
}
} // namespace

template <class Operation>
AnimatorParameterStatus Animator::SetOnEveryController(const Operation& operation)
{
    // Unbound answers 64, while bound outputs without a controller playable fall through the loop
    // and answer 0.
    if (m_BoundPlayables.empty())
        return kAnimatorParameterNotBound;
    int32_t status = kAnimatorParameterNothingDone;
    // A failure does not stop the loop, so the later playables still get the value.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        status |= operation(*playable);
    return AnimatorParameterStatus(status);
}

AnimatorParameterStatus Animator::SetFloatID(int32_t id, float value)
{
    // The cast keeps the bits of the id: -1 becomes 4294967295, so ids that are negative as signed
    // numbers still match.
    return SetOnEveryController([&](AnimatorControllerPlayable& playable) { return playable.SetFloat(uint32_t(id), value); });
}

AnimatorParameterStatus Animator::SetBoolID(int32_t id, bool value)
{
    return SetOnEveryController([&](AnimatorControllerPlayable& playable) { return playable.SetBool(uint32_t(id), value); });
}

AnimatorParameterStatus Animator::SetIntegerID(int32_t id, int32_t value)
{
    return SetOnEveryController([&](AnimatorControllerPlayable& playable) { return playable.SetInteger(uint32_t(id), value); });
}

AnimatorParameterStatus Animator::SetTriggerID(int32_t id)
{
    return SetOnEveryController([&](AnimatorControllerPlayable& playable) { return playable.SetTrigger(uint32_t(id)); });
}

AnimatorParameterStatus Animator::ResetTriggerID(int32_t id)
{
    return SetOnEveryController([&](AnimatorControllerPlayable& playable) { return playable.ResetTrigger(uint32_t(id)); });
}

AnimatorParameterStatus Animator::GetFloatID(int32_t id, float& value) const
{
    // Set before the check, so the caller reads zero rather than an old value when the Animator is
    // not driven.
    value = 0.0f;
    // Setters reach all controller playables, but a read asks only the first, so it can differ
    // from what another one holds. IsDriven has to come first, since element 0 is read without a
    // further check.
    return IsDriven() ? m_ControllerPlayables[0]->GetFloat(uint32_t(id), value) : kAnimatorParameterNotBound;
}

AnimatorParameterStatus Animator::GetBoolID(int32_t id, bool& value) const
{
    value = false;
    return IsDriven() ? m_ControllerPlayables[0]->GetBool(uint32_t(id), value) : kAnimatorParameterNotBound;
}

AnimatorParameterStatus Animator::GetIntegerID(int32_t id, int32_t& value) const
{
    value = 0;
    return IsDriven() ? m_ControllerPlayables[0]->GetInteger(uint32_t(id), value) : kAnimatorParameterNotBound;
}

dynamic_array<AnimatorControllerParameter> Animator::GetParameters() const
{
    if (!IsDriven())
        return dynamic_array<AnimatorControllerParameter>(kMemAnimation);
    return m_ControllerPlayables[0]->GetParameters();
}

bool Animator::IsInTransition(int32_t layer) const
{
    return IsDriven() && m_ControllerPlayables[0]->IsInTransition(layer);
}

bool Animator::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const
{
    // Unlike the parameter getters, this leaves out untouched when the Animator is not driven, so
    // the caller must test the result before reading it.
    return IsDriven() && m_ControllerPlayables[0]->GetStateInfo(layer, which, out);
}

bool Animator::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& out) const
{
    return IsDriven() && m_ControllerPlayables[0]->GetTransitionInfo(layer, out);
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    if (!HasControllerPlayable())
        return;
    // The playable takes the layer before the state hash, the reverse of this method. Both are
    // int32_t here, so a mix-up would still compile.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->Play(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}

void Animator::ReportParameterStatus(int32_t status, const char* parameterName) const
{
    const char* text = ParameterStatusText(status);
    if (!text)
        return;
    // Each text holds exactly one %s, and a null pointer must not reach it, so a missing name is
    // printed as an empty one.
    const core::string message = Format(text, parameterName ? parameterName : "");
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeAssetWarning, kParametersSourceFile, __LINE__);
    // Ties the warning to this Animator, so the log entry can be traced to its object.
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

void Animator::ReportParameterStatusForID(int32_t status, int32_t id) const
{
    // Tested here as well, so that the usual success returns before a string is formatted.
    if (!ParameterStatusText(status))
        return;
    // Stands in for the name when only the id is known: id 42 with status 4 reads "Parameter 'Hash
    // 42' does not exist." The temporary string lives until the call returns.
    ReportParameterStatus(status, Format("Hash %d", id).c_str());
}
