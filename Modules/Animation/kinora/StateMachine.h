#pragma once
// State machine evaluation. A controller layer plays one state machine of
// the controller constant; once per frame its evaluation advances the
// current state, applies a pending goto request, searches the transitions
// (any-state first, then the lists the running transition's interruption
// source names), runs the cross-fade and reports what happened.
//
// The state machine samples nothing itself: per motion set it drives one
// state machine mixer (input 0 the current state, input 1 the next state,
// input 2 a frozen pose that stands in for the current state while an
// interrupted transition runs) through the StateMachineMixer operations.
#include <cstdint>
#include "Modules/Animation/kinora/ControllerMemory.h"

class StateMachineBehaviourPlayer;

namespace kinora
{
// The state machine mixer of one motion set, as the evaluation drives it.
class StateMachineMixer
{
public:
    enum Which : int32_t
    {
        kCurrentState = 0,
        kNextState = 1,
    };

    // The weight of input 0 (current), 1 (next) or 2 (pose).
    virtual void SetInputWeight(int32_t input, float weight) = 0;
    // Binds the clip inputs of the current or next state mixer to the
    // state's blend tree on this motion set (none: no motion).
    virtual void BindMotions(Which which, const StateConstant& state, const BlendTreeConstant* tree, const void* clipTable) = 0;
    // Every clip input of the state mixer to weight 0.
    virtual void ClearStateInputWeights(Which which) = 0;
    // The weighted leaves of the state's blend tree onto the state mixer's clip inputs.
    virtual void ApplyBlendTree(Which which, const BlendTreeOutput& leaves, bool mirror, float cycleOffset) = 0;
    // Times the clip inputs; true when one of them has a positive weight.
    virtual bool SetStateTimes(Which which, const StateConstant& state, float stateTime, float clipTime, float previousTime, bool timeFromParameter,
                               float& length, float& speedParameter) = 0;
    // The state mixer's reserved last input, used when nothing else plays.
    virtual void SetFallbackInputWeight(Which which, float weight) = 0;
    // Inputs of the state mixer whose weight is not 0.
    virtual uint32_t CountActiveInputs(Which which) const = 0;
    // Freezes the pose at input 0 and moves the current state to input 2.
    virtual void CaptureInterruptionPose(bool ikOnFeet, bool currentStateEmpty) = 0;
    virtual void ReleaseInterruptionPose() = 0;
    // The last capture found the current state without active inputs.
    virtual bool CapturedEmptyCurrentState() const = 0;
    // The fallback marker on the interruption input.
    virtual void MarkInterruptionInput() = 0;

protected:
    ~StateMachineMixer() = default;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    // The controller's clip table, handed on when motions are bound, and the
    // length of each of its clips for the blend trees.
    const void* m_ClipTable = nullptr;
    const float* m_ClipLengths = nullptr;
    uint32_t m_ClipCount = 0;
    float m_SpeedMultiplier = 1.0f;
    const ValueArray* m_Values = nullptr;
    // Per motion set: 1 for the layer's own, the layer weight for a synced
    // layer that affects timing, else 0. Null: motion set 0 alone counts.
    const float* m_MotionSetTimingWeights = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr;
    int32_t m_UpdateStage = 0;
    StateMachineBehaviourPlayer* m_BehaviourPlayer = nullptr;
    int32_t m_LayerIndex = 0;
};

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace);
// At controller set-up: binds and updates the current state with no time passing.
void InitializeStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace);
// The first state whose full path, path or name id is the id; -1 for none.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
// The running transition; null for none.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// A behaviour player is given and reports itself no longer valid.
bool BehaviourPlayerInvalid(const StateMachineInput& input);
// The search pass in which the running transition's own list is tested
// (kind 0 any-state, 1 from the current state, 2 from the next); -1 for none.
int32_t InterruptionPassOf(uint32_t interruptionSource, int32_t kind);
} // namespace kinora
