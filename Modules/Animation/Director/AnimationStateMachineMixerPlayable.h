#pragma once
// The mixer a controller layer's state machine drives: input 0 the current
// state, input 1 the next state, input 2 a pose playable. While an
// interrupted transition runs, the pose stands in for the current state at
// input 0 and the interrupted state waits at input 2; completing or
// releasing the transition puts the layout back.
#include <cstdint>
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "Modules/Animation/kinora/StateMachine.h"

class AnimationBlendTreePlayable;

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable, public kinora::StateMachineMixer
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeStateMachineMixer;

    AnimationStateMachineMixerPlayable() { m_NodeKind = kNodeKind; }

    // The playable's input weight, for the graph and the state machine alike.
    void SetInputWeight(int32_t input, float weight) override;

    // i mod 3.
    void SetPoseInputIndex(int32_t index);
    int32_t GetPoseInputIndex() const { return m_PoseInputIndex; }
    // Side 0 is the next state (input 1), side 1 the current one (input 0).
    AnimationPlayable* GetSideInput(int32_t side) const;
    AnimationPlayable* GetPoseInput() const;
    // The blend tree of the current or next state; null while the pose
    // stands in for the current state.
    AnimationBlendTreePlayable* GetStateInput(Which which) const;

    void BindMotions(Which which, const kinora::StateConstant& state, const kinora::BlendTreeConstant* tree, const void* clipTable) override;
    void ClearStateInputWeights(Which which) override;
    void ApplyBlendTree(Which which, const kinora::BlendTreeOutput& leaves, bool mirror, float cycleOffset) override;
    bool SetStateTimes(Which which, const kinora::StateConstant& state, float stateTime, float clipTime, float previousTime, bool timeFromParameter,
                       float& length, float& speedParameter) override;
    void SetFallbackInputWeight(Which which, float weight) override;
    uint32_t CountActiveInputs(Which which) const override;
    // From [current, next, pose] to [pose, next, old current].
    void CaptureInterruptionPose(bool ikOnFeet, bool currentStateEmpty) override;
    // The next state becomes current; from the interrupted layout
    // [pose, next, old current] to [next, old current, pose].
    void ReleaseInterruptionPose() override;
    bool CapturedEmptyCurrentState() const override { return m_CurrentWasEmpty != 0; }
    // The pose playable takes the layer's result at the next snapshot.
    void MarkInterruptionInput() override;

private:
    int32_t m_PoseInputIndex = 2;
    uint8_t m_CurrentWasEmpty = 0;
};
