/*
 * Advances a layered state machine by one step and sets the mixer weights that blend its current
 * and next states. EvaluateStateMachine updates the current state first, then applies a goto
 * request or searches the transition lists, then advances and cross-fades the running transition,
 * and finally promotes the next state to current once progress reaches 1. Everything that lasts
 * between calls lives in StateMachineMemory, while an Evaluation only bundles references for one
 * call. A start is handed over through m_StartPending and the GotoStateInfo request:
 * TestTransitions fills them with state id 0, and the following StateUpdate of the next state
 * consumes them. The behaviour player can turn inactive during its callbacks, so its validity is
 * tested again after each step that may call it.
 */
#include "Modules/Animation/kinora/StateMachine.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Animation/StateMachineBehaviourPlayer.h"

namespace kinora
{
namespace
{
// Length of a state whose speed is 0. Dividing a time by it gives 0, but multiplying 0 by it gives
// NaN, hence the isinf tests below.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kCodeEnterMoveIK = kStateCodeEnter | kStateCodeMove | kStateCodeIK;   // 25
constexpr uint32_t kCodeExitMoveIK = kStateCodeExit | kStateCodeMove | kStateCodeIK;     // 26
constexpr uint32_t kCodeUpdateMoveIK = kStateCodeUpdate | kStateCodeMove | kStateCodeIK; // 28

using Which = StateMachineMixer::Which;

// A list of transitions: any-state's or a state's.
struct TransitionList
{
    // Points into the constant data and is not owned; the entries stand in priority order, as the
    // first that passes wins.
    const OffsetPtr<TransitionConstant>* entries = nullptr;
    uint32_t count = 0;
};

// The time window a list is tested over.
struct TransitionWindow
{
    // Normalised state time: 1.0 is one loop, so 2.25 is a quarter into the third.
    float time;
    float previousTime;
    // Only the sign is used: 0 or more tests the exit time forwards, below 0 backwards.
    float direction;
};

// One evaluation's working set.
struct Evaluation
{
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;
    // The exit-time overshoot of the last transition the search evaluated.
    float lastOvershoot = 0.0f;

    // Does no range check. The entry functions reject state indices from memory that are past the
    // states before they build an Evaluation.
    const StateConstant& State(uint32_t index) const { return *constant.m_StateConstantArray[index]; }
    // Null when there are no mixers, the index is past the motion sets or the slot is empty, so
    // each caller has to test the result.
    StateMachineMixer* Mixer(uint32_t motionSet) const
    {
        return output.m_Mixers && motionSet < memory.m_MotionSetCount ? output.m_Mixers[motionSet] : nullptr;
    }
    uint32_t MotionSetCount() const { return memory.m_MotionSetCount; }
    bool PlayerInvalid() const { return BehaviourPlayerInvalid(input); }

    // The parameter an id names; null for id 0 or a miss.
    const ValueConstant* Parameter(uint32_t id) const
    {
        // Requiring m_Values here lets callers read the value arrays without a test of their own
        // once they hold a non-null result.
        if (id == 0 || !workspace.m_ValuesConstant || !input.m_Values)
            return nullptr;
        const int32_t index = FindValueIndex(*workspace.m_ValuesConstant, id);
        return index < 0 ? nullptr : &workspace.m_ValuesConstant->m_ValueArray[index];
    }
    // Leaves value untouched when it fails. Callers load the default first and may ignore the
    // result, as StateUpdate does with the cycle offset.
    bool FloatParameter(uint32_t id, float& value) const
    {
        const ValueConstant* p = Parameter(id);
        if (!p || p->m_Type != kFloatType || p->m_Index >= input.m_Values->m_FloatCount)
            return false;
        value = input.m_Values->m_FloatValues[p->m_Index];
        return true;
    }
    // Triggers share the bool storage, so both types are accepted. As with the float form, value
    // keeps its default on failure.
    bool BoolParameter(uint32_t id, bool& value) const
    {
        const ValueConstant* p = Parameter(id);
        if (!p || (p->m_Type != kBoolType && p->m_Type != kTriggerType) || p->m_Index >= input.m_Values->m_BoolCount)
            return false;
        value = input.m_Values->m_BoolValues[p->m_Index];
        return true;
    }

    uint32_t ActiveInputs(uint32_t motionSet, Which which) const
    {
        // A captured interruption pose stands in for the current state's motions and counts as one
        // input, whatever the mixer's own count is.
        if (which == StateMachineMixer::kCurrentState && memory.m_InterruptionPoseActive)
            return 1;
        const StateMachineMixer* mixer = Mixer(motionSet);
        return mixer ? mixer->CountActiveInputs(which) : 0;
    }

    void BindMotions(uint32_t stateIndex, Which which)
    {
        const StateConstant& state = State(stateIndex);
        for (uint32_t i = 0; i < MotionSetCount(); ++i)
            if (StateMachineMixer* mixer = Mixer(i))
                mixer->BindMotions(which, state, GetStateBlendTree(state, i), input.m_ClipTable);
    }

    // Also stores the speed parameter in memory, where the transition search later reads it as the
    // window's direction. The sign of the state's own speed is dropped, so only the multiplier and
    // the parameter can make the result negative: multiplier 1, parameter -2 and state speed -1.5
    // give -3.
    float StateSpeed(const StateConstant& state, Which which)
    {
        float s = 1.0f;
        FloatParameter(state.m_SpeedParamID, s);
        (which == StateMachineMixer::kCurrentState ? memory.m_CurrentSpeedParameter : memory.m_NextSpeedParameter) = s;
        return input.m_SpeedMultiplier * s * std::fabs(state.m_Speed);
    }

    float TimingWeight(uint32_t motionSet) const
    {
        // Without weights the first motion set alone decides the state's duration.
        if (input.m_MotionSetTimingWeights)
            return input.m_MotionSetTimingWeights[motionSet];
        return motionSet == 0 ? 1.0f : 0.0f;
    }

    void StateUpdate(uint32_t stateIndex, Which which, uint32_t& code, bool restart);
    bool EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window);
    bool ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count) const;
    void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count);
    uint32_t ResolveDestination(uint32_t destination);
    bool TestTransitions(const TransitionList& list, uint32_t limit, const TransitionWindow& window, int32_t sourceIndex);
    TransitionList ListOf(int32_t stateIndex) const
    {
        // A negative index selects the any-state list, the same convention that m_TransitionSource
        // uses.
        if (stateIndex < 0)
            return TransitionList{constant.m_AnyStateTransitionConstantArray.Get(), constant.m_AnyStateTransitionConstantCount};
        const StateConstant& state = State(uint32_t(stateIndex));
        return TransitionList{state.m_TransitionConstantArray.Get(), state.m_TransitionConstantCount};
    }
};

// Moves one state's time on by a step. The blend trees of the motion sets give a duration,
// duration and speed give the length and the normalised step, and the resulting time goes to the
// mixers. restart makes the state begin at m_NextTime instead of continuing from its stored time.
void Evaluation::StateUpdate(uint32_t stateIndex, Which which, uint32_t& code, bool restart)
{
    const StateConstant& state = State(stateIndex);
    const bool current = which == StateMachineMixer::kCurrentState;
    bool mirror = state.m_Mirror;
    BoolParameter(state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    FloatParameter(state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);

    // Each motion set's duration counts by its timing weight, less what the
    // later motion sets with a motion take.
    float duration = 0.0f;
    for (uint32_t i = 0; i < MotionSetCount(); ++i)
    {
        StateMachineMixer* mixer = Mixer(i);
        // Runs before the tests that skip a motion set, so a set without a blend tree in this
        // state is cleared too.
        if (mixer)
            mixer->ClearStateInputWeights(which);
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (!tree || i >= workspace.m_MotionSetCount)
            continue;
        MotionSetBlendTree& records = workspace.m_BlendTrees[i];
        if (!records.m_Output || !records.m_Workspace)
            continue;
        records.m_Input.m_ValuesConstant = workspace.m_ValuesConstant;
        records.m_Input.m_Values = input.m_Values;
        EvaluateBlendTree(*tree, records.m_Input, *records.m_Output, *records.m_Workspace, input.m_ClipLengths, input.m_ClipCount);
        if (mixer)
            mixer->ApplyBlendTree(which, *records.m_Output, mirror, cycleOffset);
        // With timing weights 1 and 0.25 and durations 2 and 4, the first set counts 1 * (1 -
        // 0.25) * 2 = 1.5 and the second 0.25 * 4 = 1, which makes 2.5. A later set without a tree
        // in this state takes nothing away.
        float factor = TimingWeight(i);
        for (uint32_t j = i + 1; j < MotionSetCount(); ++j)
            if (GetStateBlendTree(state, j))
                factor *= 1.0f - TimingWeight(j);
        duration += records.m_Output->m_Duration * factor;
    }
    // A state without any motion still needs a running time, and the duration is a divisor below.
    if (duration == 0.0f)
        duration = 1.0f;
    // Kept for the evaluations in which an interruption pose replaces the current state: no blend
    // tree runs for it then, and its length is derived from this value.
    if (!current)
        memory.m_NextMotionDuration = duration;

    const float speed = StateSpeed(state, which);
    // Duration 2 at speed 0.5 gives length 4, and a delta time of 0.1 then moves the normalised
    // time by 0.5 * 0.1 / 2 = 0.025. The length is never negative; the direction is carried by
    // delta alone.
    const float length = speed == 0.0f ? kInfinity : duration / std::fabs(speed);
    (current ? memory.m_CurrentLength : memory.m_NextLength) = length;
    const float delta = speed * input.m_DeltaTime / duration;

    float& storedTime = current ? memory.m_CurrentTime : memory.m_NextTime;
    GotoStateInfo* request = input.m_GotoStateInfo;
    float time;
    // State id 0 marks a request filled in by TestTransitions. A request with another id is a goto
    // and is left for EvaluateStateMachine to look up.
    if (memory.m_StartPending && request && request->m_StateID == 0)
    {
        // A transition just started: its offset and exit-time overshoot.
        const float offset = speed < 0.0f ? -request->m_TimeOffset : request->m_TimeOffset;
        // The offset is a time and becomes loops through the length: start 0.1, offset 0.2 and
        // length 2 give 0.2. An infinite length drops the offset.
        time = request->m_NormalizedTime + offset / length;
        // Stored one step behind, so the mixer sees the same previous-to-present span as in an
        // ordinary update.
        storedTime = time - delta;
        // Cleared together with the offset so that the next update continues normally instead of
        // starting again.
        memory.m_StartPending = false;
        request->m_TimeOffset = 0.0f;
    }
    else if (restart)
    {
        // The goto branch has put the requested normalised time into m_NextTime before this runs.
        time = memory.m_NextTime + (request ? request->m_TimeOffset : 0.0f) / length;
        storedTime = time - delta;
        if (request)
            request->m_TimeOffset = 0.0f;
    }
    else
    {
        time = storedTime + delta;
    }

    float& lengthSlot = current ? memory.m_CurrentLength : memory.m_NextLength;
    float& speedSlot = current ? memory.m_CurrentSpeedParameter : memory.m_NextSpeedParameter;
    for (uint32_t i = 0; i < MotionSetCount(); ++i)
    {
        StateMachineMixer* mixer = Mixer(i);
        float clipTime = time;
        // A time parameter replaces only the time given to the clips. The state's own time keeps
        // advancing, and exit times are tested against that.
        const bool fromParameter = FloatParameter(state.m_TimeParamID, clipTime);
        const bool positive = mixer && mixer->SetStateTimes(which, state, time, clipTime, storedTime, fromParameter, lengthSlot, speedSlot);
        // Without a mixer positive is false, so the fallback then depends on m_WriteDefaultValues
        // alone.
        const bool fallback = !state.m_WriteDefaultValues && !positive;
        if (mixer)
            mixer->SetFallbackInputWeight(which, fallback ? 1.0f : 0.0f);
        output.m_FallbackInputUsed = fallback;
    }
    // A code set beforehand is kept: a started transition or goto has already written the enter
    // code for the next state.
    if (code == kStateCodeNone)
        code = input.m_UpdateStage == 1 ? kCodeEnterMoveIK : kCodeUpdateMoveIK;
    // Written after the loop because SetStateTimes needs the previous time for every motion set.
    storedTime = time;
    output.m_IKOnFeet = output.m_IKOnFeet || state.m_IKOnFeet;
}

// All conditions must hold, and an empty list holds. A condition whose parameter is missing, has
// an index past its value array or does not support the mode fails the whole list.
bool Evaluation::ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        const ValueConstant* p = Parameter(condition.m_EventID);
        if (!p)
            return false;
        const ValueArray& values = *input.m_Values;
        const float threshold = condition.m_EventThreshold;
        bool holds = false;
        switch (p->m_Type)
        {
            // Floats support only greater and less; any other mode leaves holds false.
            case kFloatType:
                if (p->m_Index < values.m_FloatCount)
                {
                    const float v = values.m_FloatValues[p->m_Index];
                    holds = (condition.m_ConditionMode == kConditionGreater && v > threshold) ||
                            (condition.m_ConditionMode == kConditionLess && v < threshold);
                }
                break;
            case kIntType:
                if (p->m_Index < values.m_IntCount)
                {
                    // Compared as a float because the threshold is one. Ints are the only type
                    // that takes the equals and not-equal modes.
                    const float v = float(values.m_IntValues[p->m_Index]);
                    switch (condition.m_ConditionMode)
                    {
                        case kConditionGreater: holds = v > threshold; break;
                        case kConditionLess: holds = v < threshold; break;
                        case kConditionEquals: holds = v == threshold; break;
                        case kConditionNotEqual: holds = v != threshold; break;
                        default: break;
                    }
                }
                break;
            case kBoolType:
            case kTriggerType:
                if (p->m_Index < values.m_BoolCount)
                {
                    const bool v = values.m_BoolValues[p->m_Index];
                    // A trigger can only be tested for being set; the if-not mode works for plain
                    // bools alone.
                    holds = (condition.m_ConditionMode == kConditionIf && v) ||
                            (condition.m_ConditionMode == kConditionIfNot && p->m_Type == kBoolType && !v);
                }
                break;
            default: break;
        }
        if (!holds)
            return false;
    }
    return true;
}

// Marks the triggers by their bool index and leaves the values themselves alone, so a condition
// tested later in the same evaluation still sees the trigger set. Call it only for a list whose
// conditions have just held.
void Evaluation::ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count)
{
    if (!workspace.m_ConsumedTriggers)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* p = Parameter(condition.m_EventID);
        if (p && p->m_Type == kTriggerType && p->m_Index < input.m_Values->m_BoolCount)
            workspace.m_ConsumedTriggers[p->m_Index] = 1;
    }
}

// Tells whether a transition may start in this window. With an exit time, the conditions count
// only in the step that crosses it: one that becomes true later waits for the next crossing.
bool Evaluation::EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window)
{
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    const uint32_t count = transition.m_ConditionConstantCount;
    lastOvershoot = 0.0f;
    // With neither exit time nor conditions a transition does not fire. With an exit time an empty
    // condition list passes, as the crossing itself is the cause.
    if (!transition.m_HasExitTime)
        return count > 0 && ConditionsHold(conditions, count);
    const float exit = transition.m_ExitTime;
    const bool forward = window.direction >= 0.0f;
    // One end is open and the other closed, so an exit time that falls exactly on a step boundary
    // counts once: for exit 0.5 the step 0.4 to 0.5 crosses it and 0.5 to 0.6 does not.
    auto crosses = [&](float a, float b) { return forward ? (a < exit && b >= exit) : (a > exit && b <= exit); };
    bool reached = false;
    float overshoot = 0.0f;
    if (exit > 1.0f)
    {
        // Once, when the time passes it.
        reached = crosses(window.previousTime, window.time);
        overshoot = window.time - exit;
    }
    else
    {
        // Every loop: in the previous time's loop, then in the time's.
        const float previousLoop = std::trunc(window.previousTime);
        const float loop = std::trunc(window.time);
        // Both times are measured from the start of the previous time's loop. For exit 0.9, the
        // step 1.8 to 2.1 becomes 0.8 to 1.1, which crosses it with an overshoot of 0.2.
        float b = window.time - previousLoop;
        reached = crosses(window.previousTime - previousLoop, b);
        if (!reached && previousLoop != loop)
        {
            // An exit time early in the new loop needs a second test. For exit 0.05, the step 1.95
            // to 2.1 becomes 0.95 to 1.1 and misses, then -0.05 to 0.1 and crosses with an
            // overshoot of 0.05.
            b = window.time - loop;
            reached = crosses(window.previousTime - loop, b);
        }
        overshoot = b - exit;
    }
    if (!reached)
        return false;
    lastOvershoot = overshoot;
    return ConditionsHold(conditions, count);
}

// Follows a destination through entry and exit selectors until it names a state. On the way it
// adds transition type bits, sends messages and consumes triggers, so it must run only for a
// transition that is already chosen.
uint32_t Evaluation::ResolveDestination(uint32_t destination)
{
    // Selectors that lead to each other would loop for ever: after as many
    // hops as there are selectors the result is state 0, as for a selector
    // whose transitions all fail.
    for (uint32_t hops = 0;; ++hops)
    {
        if (PlayerInvalid() || destination == kNoDestination)
            return 0;
        if (!IsSelectorDestination(destination))
            return destination;
        const uint32_t index = DestinationIndex(destination);
        // With two selectors that lead to each other, hops 0 and 1 are followed and hop 2 returns
        // state 0.
        if (hops >= constant.m_SelectorStateConstantCount || index >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[index];
        // Adds to the type that TestTransitions has just set, so a path through several selectors
        // collects the bits of each.
        memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        StateMachineBehaviourPlayer* player = input.m_BehaviourPlayer;
        if (player && player->IsActive())
        {
            player->FireStateMachineMessage(int32_t(selector.m_FullPathID), input.m_LayerIndex,
                                            selector.m_IsEntry ? kStateMachineCodeEnter : kStateMachineCodeExit);
            // The message may have made the player inactive; nothing more is evaluated then, and
            // the caller makes the same test.
            if (PlayerInvalid())
                return 0;
        }
        const SelectorTransitionConstant* passing = nullptr;
        // The first selector transition whose conditions hold wins, so their order is their
        // priority.
        for (uint32_t k = 0; k < selector.m_TransitionConstantCount && !passing; ++k)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[k];
            if (ConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount))
                passing = &transition;
        }
        if (!passing)
            return 0;
        ConsumeTriggers(passing->m_ConditionConstantArray.Get(), passing->m_ConditionConstantCount);
        destination = passing->m_Destination;
    }
}

// Starts the first transition among the first limit entries that passes, and records it in memory
// and in the request. False can also mean that the player became inactive on the way, so the
// caller has to test PlayerInvalid before it trusts the result. limit must not exceed the list's
// count.
bool Evaluation::TestTransitions(const TransitionList& list, uint32_t limit, const TransitionWindow& window, int32_t sourceIndex)
{
    for (uint32_t k = 0; k < limit; ++k)
    {
        const TransitionConstant& transition = *list.entries[k];
        if (!EvaluateTransition(transition, window))
            continue;
        // Tested before any trigger is consumed, so a transition rejected here leaves its triggers
        // for the following entries. The destination is compared as stored, before selectors are
        // resolved.
        if (!transition.m_CanTransitionToSelf && !memory.m_InTransition && transition.m_DestinationState == memory.m_CurrentState)
            continue;
        const float overshoot = lastOvershoot;
        ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount);
        memory.m_InTransition = true;
        // Must come before ResolveDestination, which adds its entry and exit bits to this value.
        memory.m_TransitionType = kTransitionTypeTransition;
        memory.m_NextState = ResolveDestination(transition.m_DestinationState);
        if (PlayerInvalid())
            return false;
        // Index and source together identify the running transition for GetActiveTransition in
        // later evaluations.
        memory.m_TransitionIndex = int32_t(k);
        memory.m_TransitionSource = sourceIndex;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionProgress = 0.0f;
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : window.time;
        memory.m_StartPending = true;
        memory.m_FixedDuration = transition.m_HasFixedDuration;
        if (GotoStateInfo* request = input.m_GotoStateInfo)
        {
            request->m_StateID = 0;
            request->m_NormalizedTime = transition.m_TransitionOffset;
            // The overshoot is counted in loops, so the length turns it into time: 0.1 loops of
            // length 2 give 0.2. For an infinite length the product could be NaN or infinite,
            // hence 0.
            request->m_TimeOffset = std::isinf(memory.m_CurrentLength) ? 0.0f : overshoot * memory.m_CurrentLength;
        }
        output.m_NextStateCode = kCodeEnterMoveIK;
        return true;
    }
    return false;
}
} // namespace

// The id may be any of the three ids of a state. The first state in array order that matches one
// of them wins, so an earlier state's name id goes before a later state's full path id. Returns -1
// when none matches.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

// Finds the running transition from its index and source, where a negative source means the
// any-state list. Null without a transition, during a goto, which has index -1, and when the
// stored numbers lie outside the constant.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSource < 0)
        return index < constant.m_AnyStateTransitionConstantCount ? constant.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    if (uint32_t(memory.m_TransitionSource) >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = *constant.m_StateConstantArray[uint32_t(memory.m_TransitionSource)];
    return index < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

bool BehaviourPlayerInvalid(const StateMachineInput& input)
{
    // A missing player is not invalid; only one that is present and inactive stops an evaluation.
    return input.m_BehaviourPlayer && !input.m_BehaviourPlayer->IsActive();
}

// Gives the pass of the search that tests the running transition's own list. kind is 0 for an
// any-state transition, 1 for one from the current state and 2 for one from another state. Source
// 4 searches any-state, next, current, so kind 1 gives pass 2. -1 means that none of the passes
// covers that list.
int32_t InterruptionPassOf(uint32_t source, int32_t kind)
{
    if (kind == 0)
        return 0;
    switch (source)
    {
        case 1: return kind == 1 ? 1 : -1;
        case 2: return kind == 2 ? 1 : -1;
        case 3: return kind == 1 ? 1 : kind == 2 ? 2 : -1;
        case 4: return kind == 2 ? 1 : kind == 1 ? 2 : -1;
        default: return -1;
    }
}

// Binds and updates the current state only, without searching or advancing transitions. An invalid
// current state leaves everything untouched.
void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace)
{
    if (constant.m_StateConstantCount == 0 || memory.m_CurrentState >= constant.m_StateConstantCount)
        return;
    Evaluation e{constant, input, output, memory, workspace};
    e.BindMotions(memory.m_CurrentState, StateMachineMixer::kCurrentState);
    e.StateUpdate(memory.m_CurrentState, StateMachineMixer::kCurrentState, output.m_CurrentStateCode, false);
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        memory.m_SynchronizedLayerAutoWeightArray[i] = e.ActiveInputs(i, StateMachineMixer::kCurrentState) ? 1.0f : 0.0f;
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    // A state index past the states would only come from a memory of
    // another controller: it plays nothing, as a machine without states.
    if (constant.m_StateConstantCount == 0 || memory.m_CurrentState >= constant.m_StateConstantCount ||
        (memory.m_InTransition && memory.m_NextState >= constant.m_StateConstantCount))
    {
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            memory.m_SynchronizedLayerAutoWeightArray[i] = 0.0f;
        return;
    }
    Evaluation e{constant, input, output, memory, workspace};
    const Which current = StateMachineMixer::kCurrentState;
    const Which next = StateMachineMixer::kNextState;
    // Taken before a goto or the search sets m_InTransition, since only a start during a running
    // transition is an interruption.
    const bool wasInTransition = memory.m_InTransition;
    output.m_TransitionCompleted = false;
    output.m_CurrentStateCode = output.m_NextStateCode = output.m_InterruptedStateCode = kStateCodeNone;

    // Has to come before the input counts below: as long as the flag is set, ActiveInputs reports
    // the pose instead of the state's motions and the state would not be bound again.
    if (memory.m_ReleaseInterruptionPose)
    {
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            if (StateMachineMixer* mixer = e.Mixer(i))
                mixer->ReleaseInterruptionPose();
        memory.m_ReleaseInterruptionPose = false;
        memory.m_InterruptionPoseActive = false;
    }
    if (e.ActiveInputs(0, current) == 0 || (memory.m_RebindMotions && !memory.m_InterruptionPoseActive))
        e.BindMotions(memory.m_CurrentState, current);
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        if (StateMachineMixer* mixer = e.Mixer(i))
        {
            // The current state plays alone unless the cross-fade at the end overwrites these
            // weights.
            mixer->SetInputWeight(0, 1.0f);
            mixer->SetInputWeight(1, 0.0f);
        }
    // StateUpdate overwrites the time, and the transition window needs where it started.
    const float previousCurrentTime = memory.m_CurrentTime;

    // The interrupted state is frozen: its time stays put, so the window has equal ends and no
    // exit time is crossed. Its length is still refreshed because a transition duration can be
    // measured in it.
    if (memory.m_InterruptionPoseActive)
    {
        const float speed = e.StateSpeed(e.State(memory.m_CurrentState), current);
        memory.m_CurrentLength = speed == 0.0f ? kInfinity : memory.m_NextMotionDuration / std::fabs(speed);
        output.m_CurrentStateCode = kCodeUpdateMoveIK;
    }
    else
    {
        e.StateUpdate(memory.m_CurrentState, current, output.m_CurrentStateCode, false);
    }
    // Saved now because a goto or a transition found below may replace the next state.
    if (memory.m_InTransition)
    {
        memory.m_InterruptedState = memory.m_NextState;
        memory.m_InterruptedTime = memory.m_NextTime;
        memory.m_InterruptedLength = memory.m_NextLength;
        memory.m_InterruptedSpeedParameter = memory.m_NextSpeedParameter;
    }
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        memory.m_SynchronizedLayerAutoWeightArray[i] = e.ActiveInputs(i, current) ? 1.0f : 0.0f;

    // A goto request.
    bool gotoApplied = false;
    if (GotoStateInfo* request = input.m_GotoStateInfo; memory.m_StartPending && request)
    {
        const int32_t found = FindStateIndex(constant, request->m_StateID);
        if (found >= 0)
        {
            output.m_Interrupted = memory.m_InTransition;
            // Marks the request as taken, so the next evaluation does not apply it again.
            memory.m_StartPending = false;
            memory.m_InTransition = true;
            // Keeps the transition search off until the goto has completed.
            memory.m_GotoInProgress = true;
            memory.m_NextState = uint32_t(found);
            // A goto has no transition constant, so GetActiveTransition returns null for it and
            // its duration settings come from memory.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSource = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentTime;
            // A goto may begin part-way through its fade.
            memory.m_TransitionProgress = request->m_TransitionTime;
            memory.m_FixedDuration = request->m_FixedDuration;
            memory.m_NextTime = request->m_NormalizedTime;
            output.m_NextStateCode = kCodeEnterMoveIK;
            gotoApplied = true;
        }
    }
    // Without a player the evaluation ends here: the current state has advanced, but nothing is
    // searched, faded or completed.
    if (!input.m_BehaviourPlayer)
        return;

    // The transition search.
    const TransitionConstant* active = GetActiveTransition(constant, memory);
    // Without a running transition two passes: any-state, then the current state's list.
    int32_t passCount = 2;
    int32_t ownPass = -1;
    int32_t kind = -1;
    uint32_t interruptionSource = 0;
    if (active)
    {
        kind = memory.m_TransitionSource < 0 ? 0 : uint32_t(memory.m_TransitionSource) == memory.m_CurrentState ? 1 : 2;
        interruptionSource = uint32_t(active->m_InterruptionSource);
        // Source 0 cannot be interrupted, 1 and 2 add one state's list to any-state's, and 3 and 4
        // add both states' lists.
        passCount = interruptionSource == 0 ? 0 : interruptionSource <= 2 ? 2 : interruptionSource <= 4 ? 3 : 0;
        ownPass = InterruptionPassOf(interruptionSource, kind);
    }
    bool fired = false;
    if (passCount > 0 && !gotoApplied && !memory.m_GotoInProgress)
    {
        const int32_t activeIndex = memory.m_TransitionIndex;
        for (int32_t pass = 0; pass < passCount && !fired && !memory.m_GotoInProgress; ++pass)
        {
            bool nextList = false;
            if (pass > 0 && active)
            {
                // Source 2 tests the next state's list, 3 the current and then the next, 4 the
                // next and then the current. Source 1 stays with the current state.
                switch (interruptionSource)
                {
                    case 2: nextList = true; break;
                    case 3: nextList = pass == 2; break;
                    case 4: nextList = pass == 1; break;
                    default: break;
                }
            }
            const int32_t sourceIndex = pass == 0 ? -1 : nextList ? int32_t(memory.m_NextState) : int32_t(memory.m_CurrentState);
            const TransitionList list = e.ListOf(sourceIndex);
            uint32_t limit = list.count;
            // An ordered interruption admits only transitions that rank above the running one. If
            // that is entry 3 of the current state's list, any-state is tested in full, then
            // entries 0 to 2, and no later pass. For kind 2 the index was counted in a list that
            // need not be the present next state's, so it does not cut that list.
            if (memory.m_InTransition && active && active->m_OrderedInterruption)
            {
                if (pass > ownPass)
                    limit = 0;
                else if (pass == ownPass && kind != 2)
                    limit = std::min(limit, uint32_t(std::max(activeIndex, 0)));
            }
            // The next state has not been updated in this call and no earlier time of it is
            // stored, so the window's start is rebuilt by one step: time 0.5, delta time 0.1,
            // multiplier 1 and length 2 give 0.45.
            const TransitionWindow window =
                nextList ? TransitionWindow{memory.m_NextTime, memory.m_NextTime - input.m_DeltaTime * input.m_SpeedMultiplier / memory.m_NextLength,
                                            memory.m_NextSpeedParameter}
                         : TransitionWindow{memory.m_CurrentTime, previousCurrentTime, memory.m_CurrentSpeedParameter};
            fired = e.TestTransitions(list, limit, window, sourceIndex);
            if (e.PlayerInvalid())
                return;
            output.m_Interrupted = wasInTransition && fired;
        }
    }

    if (output.m_Interrupted)
    {
        output.m_InterruptedStateCode = kCodeExitMoveIK;
        // A pose already captured is kept when a further interruption arrives, and is only marked
        // again.
        if (!memory.m_InterruptionPoseActive)
        {
            for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
                if (StateMachineMixer* mixer = e.Mixer(i))
                    mixer->CaptureInterruptionPose(output.m_IKOnFeet, e.ActiveInputs(i, current) == 0);
            // Set after the loop, because ActiveInputs would otherwise report 1 for the current
            // state and hide that it was empty.
            memory.m_InterruptionPoseActive = true;
        }
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            if (StateMachineMixer* mixer = e.Mixer(i))
                mixer->MarkInterruptionInput();
    }
    if (!memory.m_InTransition)
        return;
    // Follows the capture above, which has to see the inputs before the new next state is bound to
    // them.
    if (fired || gotoApplied || memory.m_RebindMotions)
        e.BindMotions(memory.m_NextState, next);

    // Progress.
    active = GetActiveTransition(constant, memory);
    // The search may have replaced the running transition, so it is looked up again. For a goto
    // the flag in memory alone decides.
    const bool fixed = memory.m_FixedDuration || (active && active->m_HasFixedDuration);
    // A fixed duration is measured in time, any other in loops of the current state. With length
    // 2, a delta time of 0.1 is a step of 0.05 loops, and a duration of 0.25 then gains 0.2
    // progress.
    float unit = fixed ? 1.0f : memory.m_CurrentLength;
    if (unit == 0.0f)
        unit = 1.0f;
    // A transition that has just fired starts from its overshoot alone, not from a whole step.
    const float step = fired ? 0.0f : input.m_DeltaTime * input.m_SpeedMultiplier / unit;
    const float overshoot = e.lastOvershoot * (fixed ? (std::isinf(memory.m_CurrentLength) ? 1.0f : memory.m_CurrentLength) : 1.0f);
    // A duration of 0 completes the transition within this call.
    memory.m_TransitionProgress += memory.m_TransitionDuration == 0.0f ? 1.0f : (step + overshoot) / memory.m_TransitionDuration;

    // A fired transition starts through m_StartPending inside StateUpdate, so only a goto asks for
    // a restart.
    e.StateUpdate(memory.m_NextState, next, output.m_NextStateCode, gotoApplied);

    // Cross-fade weights.
    const float w = std::clamp(memory.m_TransitionProgress, 0.0f, 1.0f);
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        StateMachineMixer* mixer = e.Mixer(i);
        // With a captured pose ActiveInputs always reports 1, so a pose taken from an empty state
        // has to be excluded separately.
        const bool c = e.ActiveInputs(i, current) > 0 && !(mixer && mixer->CapturedEmptyCurrentState());
        const bool n = e.ActiveInputs(i, next) > 0;
        float weightCurrent = 1.0f - w, weightNext = w;
        float& automatic = memory.m_SynchronizedLayerAutoWeightArray[i];
        // With motion on one side only, that side keeps full input weight and the fade moves to
        // the layer's weight: at w 0.3 with just the current state playing, the inputs are 1 and 0
        // and the layer weight is 0.7. With motion on both sides the layer weight stays at the 1
        // set earlier.
        if (c && !n)
        {
            weightCurrent = 1.0f;
            weightNext = 0.0f;
            automatic = 1.0f - w;
        }
        else if (n && !c)
        {
            weightCurrent = 0.0f;
            weightNext = 1.0f;
            automatic = w;
        }
        else if (!c && !n)
            automatic = 0.0f;
        if (mixer)
        {
            mixer->SetInputWeight(0, weightCurrent);
            mixer->SetInputWeight(1, weightNext);
        }
    }

    // The outgoing state is copied to the previous fields before the next state overwrites the
    // current ones. The mixer weights set above for w = 1 stay in force for this step.
    if (memory.m_TransitionProgress >= 1.0f)
    {
        output.m_TransitionCompleted = true;
        memory.m_PreviousTime = memory.m_CurrentTime;
        memory.m_PreviousState = memory.m_CurrentState;
        memory.m_PreviousLength = memory.m_CurrentLength;
        memory.m_PreviousSpeedParameter = memory.m_CurrentSpeedParameter;
        // Replaces the update code with exit, as this output still speaks of the state being left.
        output.m_CurrentStateCode = kCodeExitMoveIK;
        memory.m_InTransition = false;
        memory.m_GotoInProgress = false;
        memory.m_TransitionProgress = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSource = -1;
        memory.m_TransitionOffset = 0.0f;
        memory.m_CurrentState = memory.m_NextState;
        memory.m_CurrentTime = memory.m_NextTime;
        memory.m_CurrentLength = memory.m_NextLength;
        memory.m_CurrentSpeedParameter = memory.m_NextSpeedParameter;
        // The release waits for the start of the next evaluation, so the mixer keeps its inputs
        // for the step just computed.
        memory.m_ReleaseInterruptionPose = true;
    }
}
} // namespace kinora
