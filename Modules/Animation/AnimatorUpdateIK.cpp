// The evaluate pass's human steps: the evaluated human pose retargeted onto
// the human skeleton, then one IK pass per controller layer. Each IK pass
// lets the scripts and the layer's behaviours set goals ("OnAnimatorIK",
// OnStateIK) on the main thread, then solves and writes the poses as job
// passes. A callback may destroy or rebind an Animator: items are looked up
// again after each one, and a gone one is skipped.
#include <algorithm>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/AnimatorUpdateScopes.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/AvatarSteps.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"

namespace
{
AnimatorEvaluationData& HumanEvaluationOf(const AnimatorWorkItem& item)
{
    return *const_cast<AnimatorEvaluationData*>(item.m_Animator->GetEvaluationData());
}

// Set up with its avatar's human, with the records the human steps use.
bool IsHumanWorkItem(const AnimatorWorkItem& item)
{
    const Animator& animator = *item.m_Animator;
    if (!animator.IsHuman())
        return false;
    const AnimatorEvaluationData& data = *animator.GetEvaluationData();
    const kinora::AvatarConstant* constant = data.m_AvatarConstant;
    return constant && constant->m_Human && constant->m_Human->m_Skeleton && constant->m_Human->m_Skeleton->m_Count > 0 &&
           data.m_AvatarWorkspace && data.m_AvatarWorkspace->m_HumanLocalPose && data.m_AvatarOutput && data.m_AvatarOutput->m_HumanPose &&
           data.m_AvatarOutput->m_HumanPoseIK && data.m_AvatarOutput->m_SkeletonPose;
}

// Every bound output feeds one controller playable, none with more than one layer.
bool AllControllersSingleLayer(const Animator& animator)
{
    const dynamic_array<AnimatorControllerPlayable*>& playables = animator.GetControllerPlayables();
    if (playables.empty() || playables.size() != animator.GetBoundPlayables().size())
        return false;
    for (const AnimatorControllerPlayable* playable : playables)
        if (playable->GetLayerCount() > 1)
            return false;
    return true;
}

bool LayerWantsIK(const Animator& animator, int32_t layer)
{
    for (const AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
    {
        if (!playable->IsValid() || layer >= playable->GetLayerCount())
            continue;
        const kinora::ControllerConstant* constant = playable->GetMemory().m_Constant;
        if (constant && uint32_t(layer) < constant->m_LayerCount && constant->m_LayerArray[layer]->m_IKPass)
            return true;
    }
    return false;
}

// Job: the evaluated human pose onto the human skeleton.
void HumanPoseStep(AnimatorWorkItem& item)
{
    if (!item.m_Animator)
        return;
    AnimatorEvaluationData& data = HumanEvaluationOf(item);
    kinora::AvatarOutput& output = *data.m_AvatarOutput;
    if (data.m_PoseOutput && data.m_PoseOutput->m_HumanPose)
        *output.m_HumanPose = *data.m_PoseOutput->m_HumanPose;
    kinora::HumanPass(*data.m_AvatarConstant, *data.m_AvatarInput, output, *data.m_AvatarMemory, *data.m_AvatarWorkspace, item.m_HumanDirectWrite);
}

// Job: while IK is on, the goals solved and the human skeleton written into the avatar's.
void HumanIKStep(AnimatorWorkItem& item)
{
    if (!item.m_Animator)
        return;
    AnimatorEvaluationData& data = HumanEvaluationOf(item);
    kinora::AvatarWorkspace& workspace = *data.m_AvatarWorkspace;
    if (!workspace.m_IKEnabled)
        return;
    kinora::HumanIKPass(*data.m_AvatarConstant, *data.m_AvatarInput, *data.m_AvatarOutput, *data.m_AvatarMemory, workspace, workspace.m_IKHints);
    kinora::WriteHumanToAvatarPose(*data.m_AvatarConstant, *data.m_AvatarInput, *data.m_AvatarOutput, *data.m_AvatarMemory, workspace);
}
} // namespace

void Animator::DispatchAnimatorIK(AnimatorWorkItem& item, int32_t layer)
{
    if (!item.m_Animator)
        return;
    AnimatorProcessingScope solving(*item.m_Animator, kProcessingIK);
    GameObject* gameObject = item.m_Animator->GetGameObjectPtr();
    if (gameObject && gameObject->WillHandleMessage(kOnAnimatorIK))
    {
        MessageData data;
        data.type = GetMessageParameterType(kMessageParameterInt);
        data.value = uint64_t(uint32_t(layer));
        gameObject->SendMessageAny(kOnAnimatorIK, data);
        if (!RevalidateAnimatorWorkItem(item))
            return;
    }
    // Sent with the animation callbacks' restriction.
    DispatchStateMachineMessages(item, kOnStateIK, layer);
}

bool HasHumanWorkItem(std::vector<AnimatorWorkItem>& items)
{
    for (AnimatorWorkItem& item : items)
        if (item.m_RunPose && RevalidateAnimatorWorkItem(item) && IsHumanWorkItem(item))
            return true;
    return false;
}

void RunAnimatorHumanPasses(std::vector<AnimatorWorkItem>& items)
{
    int32_t passCount = 0;
    AnimatorWorkItemList human;
    for (AnimatorWorkItem& item : items)
    {
        if (!item.m_RunPose || !RevalidateAnimatorWorkItem(item))
            continue;
        const Animator& animator = *item.m_Animator;
        AnimatorEvaluationData& data = HumanEvaluationOf(item);
        const int32_t candidate = animator.GetMaxLayerCount() > 0 ? animator.GetMaxLayerCount() : (data.m_AvatarInput->m_IKRequested ? 1 : 0);
        passCount = std::max(passCount, candidate);
        if (!IsHumanWorkItem(item))
            continue;
        item.m_HumanDirectWrite = data.m_AvatarInput->m_DirectWrite || AllControllersSingleLayer(animator);
        // The first solve also places the hints.
        data.m_AvatarWorkspace->m_IKHints = true;
        data.m_AvatarWorkspace->m_IKEnabled = true;
        human.push_back(&item);
    }
    if (human.empty())
        return;
    std::vector<AnimatorWorkItemGroup> groups;
    GroupWorkItemsByHierarchy(human, groups);
    RunAnimatorJobPass(&HumanPoseStep, human);
    RunAnimatorJobPass(&HumanIKStep, human);
    RunAnimatorGroupJobPass(&WriteAnimatorTransforms, groups);

    for (int32_t layer = 0; layer < passCount; ++layer)
    {
        for (AnimatorWorkItem* item : human)
        {
            if (!RevalidateAnimatorWorkItem(*item))
                continue;
            const bool requested = layer == 0 && HumanEvaluationOf(*item).m_AvatarInput->m_IKRequested;
            const bool active = LayerWantsIK(*item->m_Animator, layer) || requested;
            if (active)
                Animator::DispatchAnimatorIK(*item, layer);
            if (!RevalidateAnimatorWorkItem(*item) || !IsHumanWorkItem(*item))
            {
                item->m_Animator = nullptr;
                item->m_NeedsWrite = false;
                continue;
            }
            kinora::AvatarWorkspace& workspace = *HumanEvaluationOf(*item).m_AvatarWorkspace;
            workspace.m_IKHints = false;
            workspace.m_IKEnabled = active;
            item->m_NeedsWrite = active;
        }
        RunAnimatorJobPass(&HumanIKStep, human);
        RunAnimatorGroupJobPass(&WriteAnimatorTransforms, groups);
    }
}
