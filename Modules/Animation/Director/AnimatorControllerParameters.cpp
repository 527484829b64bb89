// The controller playable's parameter access, state and transition queries
// and play requests. None of them evaluates anything: a request is recorded
// and the layer's next state machine evaluation applies it.
#include <cmath>
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "Modules/Animation/kinora/StateMachine.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/Director/AnimatorControllerPlayable";

// The instance id ties the log entry to the controller asset; callers pass 0 when there is none.
void WarnForController(const char* message, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeAssetWarning, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Triggers are stored in the bool array, so the bool accessors accept both types.
bool IsBoolType(uint32_t type)
{
    return type == kAnimatorParameterBool || type == kAnimatorParameterTrigger;
}
} // namespace

// Gives the position in the value layout, not the slot in a typed array, and a negative number for
// an unknown id. It reads the constant directly, so the caller checks IsValid first, as FindSlot
// does.
int32_t AnimatorControllerPlayable::FindParameter(uint32_t id) const
{
    return kinora::FindValueIndex(m_Memory.m_Constant->m_Values.Get(), id);
}

// The gate for the six getters and setters: it checks controller, id, curve control and type in
// that order, and writes slot only on success. Because curve control comes before type, writing a
// curve-driven parameter as the wrong type reports the curve, not the mismatch.
AnimatorParameterStatus AnimatorControllerPlayable::FindSlot(uint32_t id, int32_t type, bool write, uint32_t& slot) const
{
    if (!IsValid())
        return kAnimatorParameterInvalidController;
    const int32_t index = FindParameter(id);
    if (index < 0)
        return kAnimatorParameterNotFound;
    // Reading a curve-driven parameter is allowed; only writes are refused.
    if (write && CurveDriven(index))
        return kAnimatorParameterControlledByCurve;
    // Two indices are in play: index finds the parameter's description, and its m_Index finds the
    // value in the array of its type. A parameter at position 3 with m_Index 0, for example, uses
    // the first element of its typed array.
    const kinora::ValueConstant& parameter = m_Memory.m_Constant->m_Values->m_ValueArray[index];
    const kinora::ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    uint32_t count = 0;
    bool matches = false;
    switch (type)
    {
        case kAnimatorParameterFloat:
            matches = parameter.m_Type == kAnimatorParameterFloat, count = values.m_FloatCount;
            break;
        case kAnimatorParameterInt:
            matches = parameter.m_Type == kAnimatorParameterInt, count = values.m_IntCount;
            break;
        default:
            matches = IsBoolType(parameter.m_Type), count = values.m_BoolCount;
            break;
    }
    // A slot past its array only comes from a constant that does not match its memory.
    if (!matches || parameter.m_Index >= count)
        return kAnimatorParameterTypeMismatch;
    slot = parameter.m_Index;
    return kAnimatorParameterSuccess;
}

AnimatorParameterStatus AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    uint32_t slot = 0;
    const AnimatorParameterStatus status = FindSlot(id, kAnimatorParameterFloat, false, slot);
    // A failed read gives 0, which is also a legal value, so only the status tells the two apart.
    // GetInteger and GetBool follow the same pattern.
    value = status == kAnimatorParameterSuccess ? m_Memory.m_ControllerMemory->m_Values->m_FloatValues[slot] : 0.0f;
    return status;
}

AnimatorParameterStatus AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    uint32_t slot = 0;
    const AnimatorParameterStatus status = FindSlot(id, kAnimatorParameterInt, false, slot);
    value = status == kAnimatorParameterSuccess ? m_Memory.m_ControllerMemory->m_Values->m_IntValues[slot] : 0;
    return status;
}

AnimatorParameterStatus AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    uint32_t slot = 0;
    // Asking for bool also reads a trigger, true while it is set in the bool array.
    const AnimatorParameterStatus status = FindSlot(id, kAnimatorParameterBool, false, slot);
    value = status == kAnimatorParameterSuccess ? m_Memory.m_ControllerMemory->m_Values->m_BoolValues[slot] : false;
    return status;
}

AnimatorParameterStatus AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t slot = 0;
    const AnimatorParameterStatus status = FindSlot(id, kAnimatorParameterFloat, true, slot);
    // The value goes straight into the controller memory; on any other status nothing is written.
    if (status == kAnimatorParameterSuccess)
        m_Memory.m_ControllerMemory->m_Values->m_FloatValues[slot] = value;
    return status;
}

AnimatorParameterStatus AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t slot = 0;
    const AnimatorParameterStatus status = FindSlot(id, kAnimatorParameterInt, true, slot);
    if (status == kAnimatorParameterSuccess)
        m_Memory.m_ControllerMemory->m_Values->m_IntValues[slot] = value;
    return status;
}

AnimatorParameterStatus AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    uint32_t slot = 0;
    // Works on triggers as well as bools, since FindSlot treats them as one type.
    const AnimatorParameterStatus status = FindSlot(id, kAnimatorParameterBool, true, slot);
    if (status == kAnimatorParameterSuccess)
        m_Memory.m_ControllerMemory->m_Values->m_BoolValues[slot] = value;
    return status;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    // An invalid controller counts as having no layers.
    return IsValid() ? int32_t(m_Memory.m_Constant->m_LayerCount) : 0;
}

// The range check the layer queries and GotoState share. An invalid controller fails silently,
// whereas a bad index on a valid one is logged: with 2 layers, both -1 and 2 give a warning.
bool AnimatorControllerPlayable::CheckLayerIndex(int32_t layer) const
{
    if (!IsValid())
        return false;
    if (layer >= 0 && layer < GetLayerCount())
        return true;
    WarnForController(Format("Invalid Layer Index '%d'", layer).c_str(), m_Controller ? m_Controller->GetInstanceID() : 0, __LINE__);
    return false;
}

// The layer must have passed CheckLayerIndex, as it is used unchecked here. The memory is found
// through the layer's state machine index, not the layer index. Null means the layer has no usable
// state machine, which includes an index of -1 stored as unsigned.
const kinora::StateMachineMemory* AnimatorControllerPlayable::LayerMemory(int32_t layer) const
{
    const uint32_t machine = m_Memory.m_Constant->m_LayerArray[layer]->m_StateMachineIndex;
    if (machine >= m_Memory.m_Constant->m_StateMachineCount)
        return nullptr;
    return m_Memory.m_ControllerMemory->m_StateMachineMemory[machine].Get();
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const kinora::StateMachineMemory* memory = LayerMemory(layer);
    return memory && memory->m_InTransition;
}

// Copies one of the four states the machine's memory records, combining its running values with
// the name hashes, speed and loop flag from the constant. On false, info is left untouched.
bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const kinora::StateMachineMemory* memory = LayerMemory(layer);
    if (!memory)
        return false;
    uint32_t state = 0;
    float time = 0.0f, length = 0.0f, speedParameter = 0.0f;
    switch (which)
    {
        case kCurrentStateInfo:
            state = memory->m_CurrentState, time = memory->m_CurrentTime, length = memory->m_CurrentLength;
            speedParameter = memory->m_CurrentSpeedParameter;
            break;
        case kNextStateInfo:
            // The next state's fields count only during a transition. The previous and interrupted
            // states have no such test and rely on the index check further down.
            if (!memory->m_InTransition)
                return false;
            state = memory->m_NextState, time = memory->m_NextTime, length = memory->m_NextLength;
            speedParameter = memory->m_NextSpeedParameter;
            break;
        case kPreviousStateInfo:
            state = memory->m_PreviousState, time = memory->m_PreviousTime, length = memory->m_PreviousLength;
            speedParameter = memory->m_PreviousSpeedParameter;
            break;
        case kInterruptedStateInfo:
            state = memory->m_InterruptedState, time = memory->m_InterruptedTime, length = memory->m_InterruptedLength;
            speedParameter = memory->m_InterruptedSpeedParameter;
            break;
        default:
            return false;
    }
    // LayerMemory returned non-null, so the state machine index is already known to be within the
    // array.
    const kinora::StateMachineConstant& machine = *m_Memory.m_Constant->m_StateMachineArray[m_Memory.m_Constant->m_LayerArray[layer]->m_StateMachineIndex];
    // Rejects a recorded index that names no state of this machine before it is used on the
    // constant array.
    if (state >= machine.m_StateConstantCount)
        return false;
    const kinora::StateConstant& constant = *machine.m_StateConstantArray[state];
    info.m_Name = int32_t(constant.m_NameID);
    info.m_Path = int32_t(constant.m_PathID);
    info.m_FullPath = int32_t(constant.m_FullPathID);
    info.m_NormalizedTime = time;
    info.m_Length = length;
    info.m_Speed = constant.m_Speed;
    info.m_SpeedMultiplier = speedParameter;
    info.m_Tag = int32_t(constant.m_TagID);
    info.m_Loop = constant.m_Loop ? 1 : 0;
    return true;
}

// Answers only while a transition runs. The duration, progress and fixed-duration flag come from
// the memory, so they are filled in even when there is no transition record to take hashes from.
bool AnimatorControllerPlayable::GetTransitionInfo(int32_t layer, AnimatorTransitionInfo& info) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const kinora::StateMachineMemory* memory = LayerMemory(layer);
    if (!memory || !memory->m_InTransition)
        return false;
    const uint32_t machine = m_Memory.m_Constant->m_LayerArray[layer]->m_StateMachineIndex;
    // A cross-fade a play request started has no transition record.
    const kinora::TransitionConstant* transition = kinora::GetActiveTransition(*m_Memory.m_Constant->m_StateMachineArray[machine], *memory);
    info.m_FullPath = transition ? int32_t(transition->m_FullPathID) : 0;
    info.m_UserName = transition ? int32_t(transition->m_UserID) : 0;
    info.m_Name = transition ? int32_t(transition->m_ID) : 0;
    info.m_HasFixedDuration = memory->m_FixedDuration ? 1 : 0;
    info.m_Duration = memory->m_TransitionDuration;
    info.m_NormalizedTime = memory->m_TransitionProgress;
    // Set when the transition's source is -1, and also when there is no record at all.
    info.m_AnyState = !transition || memory->m_TransitionSource == -1 ? 1 : 0;
    info.m_TransitionType = transition ? int32_t(memory->m_TransitionType) : 0;
    return true;
}

// Lists the parameters in layout order with their default values, not the live ones. Without a
// controller the result is empty, and without default values the entries keep their initial ones.
dynamic_array<AnimatorControllerParameter> AnimatorControllerPlayable::GetParameters() const
{
    dynamic_array<AnimatorControllerParameter> parameters(kMemAnimation);
    if (!IsValid() || !m_Memory.m_Constant->m_Values.Get())
        return parameters;
    const kinora::ValueArrayConstant& layout = *m_Memory.m_Constant->m_Values;
    const kinora::ValueArray* defaults = m_Memory.m_Constant->m_DefaultValues.Get();
    parameters.reserve(layout.m_Count);
    for (uint32_t i = 0; i < layout.m_Count; ++i)
    {
        const kinora::ValueConstant& value = layout.m_ValueArray[i];
        AnimatorControllerParameter entry;
        // The constant holds only the hash; the readable name comes from the controller asset and
        // stays unset without one.
        if (m_Controller)
            entry.m_Name = m_Controller->StringFromID(value.m_ID);
        entry.m_NameHash = int32_t(value.m_ID);
        entry.m_Type = int32_t(value.m_Type);
        // Only the default of the parameter's own type; a trigger keeps none.
        if (defaults && value.m_Type == kAnimatorParameterFloat && value.m_Index < defaults->m_FloatCount)
            entry.m_DefaultFloat = defaults->m_FloatValues[value.m_Index];
        else if (defaults && value.m_Type == kAnimatorParameterInt && value.m_Index < defaults->m_IntCount)
            entry.m_DefaultInt = defaults->m_IntValues[value.m_Index];
        else if (defaults && value.m_Type == kAnimatorParameterBool && value.m_Index < defaults->m_BoolCount)
            entry.m_DefaultBool = defaults->m_BoolValues[value.m_Index];
        parameters.push_back(entry);
    }
    return parameters;
}

// Records a request to play a state and returns true once it is recorded, or when there is nothing
// to do. Layer -1 means the first layer that has the state. When a layer is given, the id is not
// looked up here but recorded as it is.
bool AnimatorControllerPlayable::GotoState(int32_t layer, int32_t stateID, bool fixedDuration, float time, float transitionDuration,
                                           float transitionTime)
{
    if (!IsValid() || !m_Memory.m_Constant)
        return false;
    const kinora::ControllerConstant& constant = *m_Memory.m_Constant;
    const int32_t controllerID = m_Controller ? m_Controller->GetInstanceID() : 0;
    if (layer == -1)
    {
        // State id 0 names no particular state, so there is nothing to search for and the first
        // layer is taken.
        if (stateID == 0)
            layer = 0;
        // The test on layer ends the search at the first match, so lower layers win when several
        // contain the state.
        for (uint32_t i = 0; layer == -1 && i < constant.m_LayerCount; ++i)
        {
            const kinora::LayerConstant& candidate = *constant.m_LayerArray[i];
            // Synchronized layers are passed over because a request on one is refused below;
            // layers without a valid state machine have nothing to search.
            if (candidate.m_StateMachineSynchronizedLayerIndex != 0 || candidate.m_StateMachineIndex >= constant.m_StateMachineCount)
                continue;
            if (kinora::FindStateIndex(*constant.m_StateMachineArray[candidate.m_StateMachineIndex], uint32_t(stateID)) >= 0)
                layer = int32_t(i);
        }
        // The layer is still -1 after this warning, so CheckLayerIndex turns the request down.
        if (layer == -1)
            WarnForController("Animator.GotoState: State could not be found", controllerID, __LINE__);
    }
    if (!CheckLayerIndex(layer))
        return false;
    const kinora::LayerConstant& target = *constant.m_LayerArray[layer];
    // An index of -1 marks a layer without a state machine, which is refused quietly. The test
    // comes before the range check, which would also catch it but log a warning.
    if (target.m_StateMachineIndex == uint32_t(-1))
        return false;
    if (target.m_StateMachineIndex >= constant.m_StateMachineCount)
    {
        WarnForController("Animator.GotoState: Cannot find statemachine", controllerID, __LINE__);
        return false;
    }
    if (target.m_StateMachineSynchronizedLayerIndex != 0)
    {
        WarnForController("Calling Animator.GotoState on Synchronize layer", controllerID, __LINE__);
        return false;
    }
    kinora::StateMachineMemory& memory = *m_Memory.m_ControllerMemory->m_StateMachineMemory[target.m_StateMachineIndex];
    // Negative infinity starts the state unless it already plays.
    if (std::isinf(time) && time < 0.0f)
    {
        AnimatorStateInfo current;
        // During a transition the state does not count as already playing, so the request goes
        // ahead. The id may be the hash of the full path, the path or the name.
        if (!memory.m_InTransition && GetStateInfo(layer, kCurrentStateInfo, current) &&
            (stateID == current.m_FullPath || stateID == current.m_Path || stateID == current.m_Name))
            return true;
        // The infinity was only a marker and must not reach the request, so the state starts from
        // its beginning.
        time = 0.0f;
    }
    // The flag belongs to the state machine's memory, while the request details are kept per layer
    // in the playback data.
    memory.m_StartPending = true;
    // There is one record per layer, so a second request made before the next evaluation replaces
    // the first.
    kinora::GotoStateInfo& request = m_Memory.m_Playback->m_GotoStateInfos[layer];
    request.m_StateID = uint32_t(stateID);
    // The time goes into one of two fields and the other is zeroed. With time 0.5, a fixed
    // duration gives a time offset of 0.5 and a normalized time of 0; otherwise it is the other
    // way round.
    request.m_NormalizedTime = fixedDuration ? 0.0f : time;
    request.m_TimeOffset = fixedDuration ? time : 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    request.m_FixedDuration = fixedDuration;
    return true;
}
