/*
 * Routes a state machine's per-state calls to the blend tree that currently plays the named state,
 * and reorders the three inputs when a transition is interrupted or ends. Calls aimed at a side
 * that holds no blend tree do nothing, or return false or 0. m_PoseInputIndex tells the normal
 * layout (2) from the interrupted one (0), so the code that reconnects inputs also has to update
 * it. MarkInterruptionInput looks the pose playable up through that index, so it works in either
 * layout.
 */
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"

void AnimationStateMachineMixerPlayable::SetInputWeight(int32_t input, float weight)
{
    AnimationMixerPlayable::SetInputWeight(input, weight);
}

void AnimationStateMachineMixerPlayable::SetPoseInputIndex(int32_t index)
{
    // The remainder keeps the sign of index, so the second modulo lifts negative values: -1 gives
    // (-1 + 3) % 3 = 2, and 5 gives (2 + 3) % 3 = 2.
    m_PoseInputIndex = ((index % 3) + 3) % 3;
}

AnimationPlayable* AnimationStateMachineMixerPlayable::GetSideInput(int32_t side) const
{
    return GetAnimationInput(this, side == 0 ? 1 : 0);
}

AnimationPlayable* AnimationStateMachineMixerPlayable::GetPoseInput() const
{
    return GetAnimationInput(this, m_PoseInputIndex);
}

AnimationBlendTreePlayable* AnimationStateMachineMixerPlayable::GetStateInput(Which which) const
{
    // The current state is side 1, which GetSideInput maps to input 0; any other value goes
    // through side 0 to input 1. With the pose at input 0 the cast finds no blend tree, which is
    // why the callers below test for null.
    return NodeAs<AnimationBlendTreePlayable>(GetSideInput(which == kCurrentState ? 1 : 0));
}

void AnimationStateMachineMixerPlayable::BindMotions(Which which, const kinora::StateConstant& state, const kinora::BlendTreeConstant* tree,
                                                     const void* clipTable)
{
    if (AnimationBlendTreePlayable* blendTree = GetStateInput(which))
        blendTree->BindStateMotions(tree, &state, static_cast<const kinora::AnimationSet*>(clipTable));
}

void AnimationStateMachineMixerPlayable::ClearStateInputWeights(Which which)
{
    if (AnimationBlendTreePlayable* blendTree = GetStateInput(which))
        blendTree->ClearClipInputWeights();
}

void AnimationStateMachineMixerPlayable::ApplyBlendTree(Which which, const kinora::BlendTreeOutput& leaves, bool mirror, float cycleOffset)
{
    if (AnimationBlendTreePlayable* blendTree = GetStateInput(which))
        blendTree->ApplyBlendTree(leaves, mirror, cycleOffset);
}

bool AnimationStateMachineMixerPlayable::SetStateTimes(Which which, const kinora::StateConstant&, float stateTime, float clipTime, float previousTime,
                                                       bool timeFromParameter, float& length, float& speedParameter)
{
    AnimationBlendTreePlayable* blendTree = GetStateInput(which);
    // False without a blend tree; length and speedParameter are then left as the caller set them.
    return blendTree && blendTree->SetStateTimes(length, speedParameter, timeFromParameter, clipTime, stateTime, previousTime);
}

void AnimationStateMachineMixerPlayable::SetFallbackInputWeight(Which which, float weight)
{
    // The weight is reduced to a switch: 0.3 turns the fallback on, 0 turns it off.
    if (AnimationBlendTreePlayable* blendTree = GetStateInput(which))
        blendTree->SetFallbackInput(weight > 0.0f);
}

uint32_t AnimationStateMachineMixerPlayable::CountActiveInputs(Which which) const
{
    const AnimationBlendTreePlayable* blendTree = GetStateInput(which);
    return blendTree ? blendTree->CountActiveClipInputs() : 0;
}

void AnimationStateMachineMixerPlayable::CaptureInterruptionPose(bool ikOnFeet, bool currentStateEmpty)
{
    // Both this flag and the foot IK setting are updated before the layout test, so a second
    // interruption that finds the pose already at input 0 still refreshes them.
    m_CurrentWasEmpty = currentStateEmpty ? 1 : 0;
    if (AnimationPosePlayable* pose = NodeAs<AnimationPosePlayable>(GetPoseInput()))
        pose->SetFootIK(ikOnFeet);
    if (m_PoseInputIndex == 0 || GetInputCount() < 3)
        return;
    // Both playables are fetched before disconnecting, since the slots no longer lead to them
    // afterwards.
    Playable* current = GetInput(0);
    Playable* pose = GetInput(m_PoseInputIndex);
    DisconnectInput(0);
    DisconnectInput(m_PoseInputIndex);
    ConnectInternal(pose, this, 0, 0);
    ConnectInternal(current, this, 0, 2);
    // The old current state stays connected at input 2 but must not contribute, as the pose now
    // stands for it.
    AnimationMixerPlayable::SetInputWeight(2, 0.0f);
    m_PoseInputIndex = 0;
}

void AnimationStateMachineMixerPlayable::ReleaseInterruptionPose()
{
    if (GetInputCount() < 3)
        return;
    if (m_PoseInputIndex != 0)
    {
        Playable* current = GetInput(0);
        Playable* next = GetInput(1);
        DisconnectInput(0);
        DisconnectInput(1);
        // A transition that ran to its end: the next state moves to input 0 and the finished one
        // to input 1, where it can serve as the next state again. The pose stays at input 2.
        ConnectInternal(next, this, 0, 0);
        ConnectInternal(current, this, 0, 1);
        // The state that finished plays nothing until it is bound again.
        if (AnimationBlendTreePlayable* finished = NodeAs<AnimationBlendTreePlayable>(current))
        {
            finished->ClearClipInputWeights();
            for (int32_t i = 0; i < finished->GetClipInputCount(); ++i)
                if (AnimationClipPlayable* clipNode = finished->GetClipInput(i))
                    clipNode->SetClip(nullptr);
        }
    }
    else
    {
        Playable* pose = GetInput(0);
        Playable* next = GetInput(1);
        Playable* interrupted = GetInput(2);
        DisconnectInput(0);
        DisconnectInput(1);
        DisconnectInput(2);
        // All three inputs rotate by one place: the next state moves to 0, the interrupted state
        // to 1 and the pose back to 2.
        ConnectInternal(next, this, 0, 0);
        ConnectInternal(interrupted, this, 0, 1);
        ConnectInternal(pose, this, 0, 2);
        m_PoseInputIndex = 2;
        if (AnimationPosePlayable* posePlayable = NodeAs<AnimationPosePlayable>(pose))
            posePlayable->SetFootIK(false);
    }
    // Only input 0 may still contribute after the release, so the other two are silenced in both
    // layouts.
    AnimationMixerPlayable::SetInputWeight(1, 0.0f);
    AnimationMixerPlayable::SetInputWeight(2, 0.0f);
}

void AnimationStateMachineMixerPlayable::MarkInterruptionInput()
{
    if (AnimationPosePlayable* pose = NodeAs<AnimationPosePlayable>(GetPoseInput()))
        pose->RequestCapture();
}
