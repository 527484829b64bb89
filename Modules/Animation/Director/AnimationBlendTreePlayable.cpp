/*
 * Binds the clip inputs of a state's mixer to the leaves of its blend tree, then weights and times
 * them as the state plays. BindStateMotions hands out clips by leaf position and stores the leaf
 * count and state speed that ApplyBlendTree relies on, so binding has to come first. SetStateTimes
 * skips inputs without weight, so the weights must be in place before it runs. The last input
 * stands apart: the clip loops leave it out, and SetFallbackInput alone sets its weight.
 */
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/BlendTree.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"

namespace
{
// Stop minus start time of the clip's compiled data; 0 without it.
float CompiledClipLength(const AnimationClip& clip)
{
    const kinora::ClipMuscleConstant* compiled = clip.GetMuscleClipIfBuilt();
    return compiled ? compiled->m_StopTime - compiled->m_StartTime : 0.0f;
}
} // namespace

AnimationClipPlayable* AnimationBlendTreePlayable::GetClipInput(int32_t index) const
{
    // With four inputs, 0 to 2 are clip inputs; index 3, the pose input, already yields null.
    if (index < 0 || index >= GetClipInputCount())
        return nullptr;
    return NodeAs<AnimationClipPlayable>(GetAnimationInput(this, index));
}

AnimationPosePlayable* AnimationBlendTreePlayable::GetFallbackInput() const
{
    return GetInputCount() > 0 ? NodeAs<AnimationPosePlayable>(GetAnimationInput(this, GetInputCount() - 1)) : nullptr;
}

void AnimationBlendTreePlayable::BindStateMotions(const kinora::BlendTreeConstant* tree, const kinora::StateConstant* state,
                                                  const kinora::AnimationSet* clipTable)
{
    if (!tree || !state)
        return;
    int32_t bound = 0;
    for (uint32_t i = 0; i < tree->m_NodeCount && bound < GetClipInputCount(); ++i)
    {
        const kinora::BlendTreeNodeConstant& node = *tree->m_NodeArray[i];
        // Inner nodes use up no input. The nodes inner, leaf, leaf bind inputs 0 and 1, the
        // positions that ApplyBlendTree looks up by leaf ordinal.
        if (!node.IsLeaf())
            continue;
        if (AnimationClipPlayable* clipNode = GetClipInput(bound))
        {
            const bool inTable = clipTable && clipTable->m_ClipConstant && node.m_ClipID < clipTable->m_ClipCount;
            // An id outside the table clears the clip, so nothing from an earlier state keeps
            // playing.
            clipNode->SetClip(inTable ? clipTable->m_ClipConstant[node.m_ClipID].m_Clip : nullptr);
            // Changed in place, because SetStateTimes keeps times and speeds in the same
            // structure.
            AnimatorStateInfo info = clipNode->GetStateInfo();
            info.m_Name = int32_t(state->m_NameID);
            info.m_Path = int32_t(state->m_PathID);
            info.m_FullPath = int32_t(state->m_FullPathID);
            info.m_Tag = int32_t(state->m_TagID);
            info.m_Loop = state->m_Loop ? 1 : 0;
            clipNode->SetStateInfo(info);
        }
        // Counts the leaf even if its input is no clip playable, so later leaves keep their
        // positions.
        ++bound;
    }
    m_BoundLeafCount = uint32_t(bound);
    // Weights are left as they are here; ClearClipInputWeights resets them.
    for (int32_t i = bound; i < GetClipInputCount(); ++i)
        if (AnimationClipPlayable* clipNode = GetClipInput(i))
            clipNode->SetClip(nullptr);
    m_IKOnFeet = state->m_IKOnFeet ? 1 : 0;
    m_WriteDefaultValues = state->m_WriteDefaultValues ? 1 : 0;
    m_StateSpeed = state->m_Speed;
}

void AnimationBlendTreePlayable::ApplyBlendTree(const kinora::BlendTreeOutput& leaves, bool stateMirror, float stateCycleOffset)
{
    if (m_BoundLeafCount == 0 || !leaves.m_Leaves)
        return;
    for (uint32_t i = 0; i < leaves.m_LeafCapacity && i < m_BoundLeafCount; ++i)
    {
        const kinora::BlendTreeLeaf& leaf = leaves.m_Leaves[i];
        // An id of -1 ends the list, while a bad ordinal below skips just its own leaf.
        if (leaf.m_ClipID == -1)
            break;
        const int32_t input = leaf.m_LeafOrdinal;
        if (input < 0 || uint32_t(input) >= m_BoundLeafCount)
            continue;
        SetInputWeight(input, leaf.m_Weight);
        if (AnimationClipPlayable* clipNode = GetClipInput(input))
        {
            clipNode->SetSpeed(m_StateSpeed * leaf.m_Speed);
            // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            clipNode->SetMirror(leaf.m_Mirror != stateMirror);
            clipNode->SetCycleOffset(leaf.m_CycleOffset + stateCycleOffset + (stateMirror ? 0.5f : 0.0f));
        }
    }
}

bool AnimationBlendTreePlayable::SetStateTimes(float stateLength, float speedParameter, bool usesTimeParameter, float clipTime, float stateTime,
                                               float previousStateTime)
{
    bool anyPositive = false;
    for (int32_t i = 0; i < GetClipInputCount(); ++i)
    {
        const float weight = GetInputWeight(i);
        AnimationClipPlayable* clipNode = weight != 0.0f ? GetClipInput(i) : nullptr;
        if (!clipNode || !clipNode->GetClip())
            continue;
        // A negative weight still gets its times but does not count towards the result.
        anyPositive = anyPositive || weight > 0.0f;
        clipNode->SetFootIK(m_IKOnFeet != 0);
        if (usesTimeParameter)
        {
            if (clipNode->GetTimeParameterPrevious() != clipTime)
                clipNode->SetTimeParameterTimes(clipNode->GetTimeParameterCurrent(), clipTime);
        }
        else
            clipNode->SetTimeParameterTimes(-1.0f, clipNode->GetTimeParameterCurrent());
        // Asked of the clip itself, since the playable's own length stays 0 until its buffers are
        // bound.
        const float length = CompiledClipLength(*clipNode->GetClip());
        clipNode->SetTime(double(length * clipTime));
        // Has to follow SetTime, which overwrites the previous time. For a 2 second clip, clip
        // time 0.75 and previous state time 0.5 give 1.5 and 1.0 seconds.
        clipNode->SetPreviousTime(length * previousStateTime);
        clipNode->SetStateMemory(m_StateMemory);
        clipNode->SetWriteDefaultValues(m_WriteDefaultValues != 0);
        AnimatorStateInfo info = clipNode->GetStateInfo();
        info.m_NormalizedTime = stateTime;
        info.m_Length = stateLength;
        info.m_Speed = m_StateSpeed;
        info.m_SpeedMultiplier = speedParameter;
        clipNode->SetStateInfo(info);
    }
    return anyPositive;
}

void AnimationBlendTreePlayable::SetFallbackInput(bool use)
{
    if (GetInputCount() == 0)
        return;
    SetInputWeight(GetInputCount() - 1, use ? 1.0f : 0.0f);
    // A capture is requested only when the pose is put to use; turning it off just drops the
    // weight.
    if (use)
        if (AnimationPosePlayable* pose = GetFallbackInput())
            pose->RequestCapture();
}

void AnimationBlendTreePlayable::ClearClipInputWeights()
{
    for (int32_t i = 0; i < GetClipInputCount(); ++i)
        SetInputWeight(i, 0.0f);
}

uint32_t AnimationBlendTreePlayable::CountActiveClipInputs() const
{
    uint32_t count = 0;
    for (int32_t i = 0; i < GetClipInputCount(); ++i)
        count += GetInputWeight(i) != 0.0f ? 1u : 0u;
    return count;
}
