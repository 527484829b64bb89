// The Animators' batched update. Each pass gathers one work item per
// Animator from the outputs bound to it, runs the evaluations as a job pass
// over the items and does everything that reaches scripts or other
// components on the main thread between job passes. Script callbacks may
// destroy an Animator at any point: items hold it by instance id and are
// looked up again after each callback, a gone one being skipped.
#include <algorithm>
#include <cmath>
#include <vector>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorBindings.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/AnimatorUpdateScopes.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/AvatarSteps.h"
#include "Modules/Animation/kinora/MotionSample.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
Transform* AnimatorTransform(const Animator& animator)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

AnimatorEvaluationData* EvaluationOf(const AnimatorWorkItem& item)
{
    return item.m_Animator ? const_cast<AnimatorEvaluationData*>(item.m_Animator->GetEvaluationData()) : nullptr;
}

void AddWorkItemSource(AnimatorWorkItem& item, const AnimationPlayableOutput& output)
{
    AnimationPlayableOutputEntry entry;
    entry.m_Weight = output.GetWeight();
    entry.m_Handle = output.GetResolvedSource()->GetHandle();
    Animator& animator = *item.m_Animator;
    dynamic_array<AnimationPlayableOutputEntry>& sources = item.m_Job.m_Outputs;
    const bool own = static_cast<Playable*>(output.GetResolvedSource()) == static_cast<Playable*>(animator.GetOwnControllerPlayable());
    if (own)
        sources.insert(sources.begin(), entry);
    else
        sources.push_back(entry);
}

// Reads the Animator transform's world pose into the avatar root, as the
// evaluation starts from it.
void ReadRootPose(AnimatorWorkItem& item)
{
    AnimatorEvaluationData& data = *EvaluationOf(item);
    Transform* root = AnimatorTransform(*item.m_Animator);
    if (!root || !data.m_AvatarMemory)
        return;
    const Vector3f p = root->GetPosition();
    const Quaternionf q = root->GetRotation();
    const Vector3f s = root->GetWorldScaleLossy();
    kinora::xform& x = data.m_AvatarMemory->m_AvatarX;
    x.t = kinora::float3{p.x, p.y, p.z, 0.0f};
    x.q = kinora::float4{q.x, q.y, q.z, q.w};
    x.s = kinora::float3{s.x, s.y, s.z, 1.0f};
    AnimatorRootMotionRecord& record = data.m_RootMotion;
    record.m_AvatarPosition = x.t;
    record.m_AvatarRotation = x.q;
    record.m_AvatarScale = x.s;
}

// Points the item's job record at the Animator's evaluation records; false
// when there is nothing to evaluate into.
bool PrepareJob(AnimatorWorkItem& item)
{
    AnimatorEvaluationData* data = EvaluationOf(item);
    if (!data)
        return false;
    if (!item.m_Job.m_Output)
        return false;
    item.m_Job.m_Animator = &data->m_RootMotion;
    item.m_Job.m_Input = &data->m_Input;
    item.m_Job.m_Constant = &data->m_Constant;
    return data->m_Constant.m_ValueConstant != nullptr;
}

// The root-motion pass's motion becomes the avatar output's, and moves the
// avatar root from where the Animator stood: a humanoid's feet pivot first
// corrects it. Without the pass or an animated root the motion is none.
void AccumulateAvatarRoot(AnimatorWorkItem& item, bool evaluated)
{
    AnimatorEvaluationData* evaluation = EvaluationOf(item);
    if (!evaluation)
        return;
    AnimatorEvaluationData& data = *evaluation;
    kinora::AvatarOutput* output = data.m_AvatarOutput;
    if (!data.m_AvatarConstant || !output || !output->m_MotionSample || !data.m_AvatarMemory || !data.m_AvatarInput || !data.m_AvatarWorkspace)
        return;
    const AnimationEvalOutput* pass = item.m_Job.m_Output;
    if (!evaluated || !item.m_Job.m_Constant || !item.m_Job.m_Constant->m_RootAnimated || !pass || !pass->m_Output)
    {
        kinora::InitMotionSample(*output->m_MotionSample);
        return;
    }
    *output->m_MotionSample = pass->m_Output->m_MotionSample;
    kinora::FeetPivot(*data.m_AvatarConstant, *data.m_AvatarInput, *data.m_AvatarMemory, *data.m_AvatarWorkspace, *output);
    kinora::AccumulateRootMotion(*data.m_AvatarConstant, *data.m_AvatarInput, *output, *data.m_AvatarMemory);
}

// Prepare job: the root motion when asked for, then the frame's event ranges.
void PrepareStep(AnimatorWorkItem& item)
{
    if (item.m_RunRootMotion)
        EvaluateRootMotionPass(*item.m_Job.m_Animator, item.m_Job);
    AccumulateAvatarRoot(item, item.m_RunRootMotion);
    if (!item.m_GatherEvents)
        return;
    for (const AnimationPlayableOutputEntry& source : item.m_Job.m_Outputs)
    {
        Playable* playable = GetPlayableFromHandle(source.m_Handle);
        if (playable && playable->GetDataType() == kPlayableDataAnimation)
            static_cast<AnimationPlayable*>(playable)->GatherEventRanges(item.m_Events, 1.0f);
    }
}

void PoseStep(AnimatorWorkItem& item)
{
    if (item.m_RunPose)
        EvaluateAnimationPass(item.m_Job);
}

void PoseAndWriteStep(AnimatorWorkItem& item)
{
    PoseStep(item);
    WriteAnimatorTransforms(item);
}

// Without bone transforms the skeleton pose is what skinned meshes read:
// each node from the evaluated values over the avatar's scene pose, node 0
// where the avatar stands. A humanoid's pose comes from its human steps.
void StoreOptimizedSkeletonPose(AnimatorEvaluationData& data)
{
    const kinora::AvatarConstant* constant = data.m_AvatarConstant;
    kinora::AvatarOutput* output = data.m_AvatarOutput;
    const AnimatorGenericBindings& generic = *data.m_GenericBindings;
    if (!constant || !constant->m_AvatarSkeleton || !output || !output->m_SkeletonPose || !data.m_AvatarMemory)
        return;
    if (!kinora::AvatarIsHuman(*constant))
    {
        if (!constant->m_DefaultPose || !generic.m_SkeletonIndices || generic.m_SkeletonIndexCount < constant->m_AvatarSkeleton->m_Count ||
            output->m_SkeletonPose->m_Count == 0)
            return;
        kinora::ValuesToSkeletonPose(*constant->m_AvatarSkeleton, *constant->m_DefaultPose, *data.m_PoseOutput->m_Values,
                                     generic.m_SkeletonIndices, *output->m_SkeletonPose, nullptr, 1);
        output->m_SkeletonPose->m_X[0] = data.m_AvatarMemory->m_AvatarX;
    }
    data.m_AvatarMemory->m_TransformsWritten = true;
}

void QueueHierarchyChange(const TransformAccess& access)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch && access.hierarchy)
        dispatch->QueueHierarchy(*access.hierarchy);
}
} // namespace

void WriteAnimatorTransforms(AnimatorWorkItem& item)
{
    if (!item.m_NeedsWrite)
        return;
    item.m_NeedsWrite = false;
    // An IK callback may have destroyed or rebound the Animator since the pose.
    AnimatorEvaluationData* data = EvaluationOf(item);
    if (!data || !data->m_PoseOutput || data->m_PoseOutputVersion != item.m_Animator->GetBindingsVersion() || !data->m_GenericBindings)
        return;
    if (!item.m_Animator->HasTransformHierarchy())
    {
        StoreOptimizedSkeletonPose(*data);
        return;
    }
    const kinora::AvatarConstant* constant = data->m_AvatarConstant;
    const bool human = constant && constant->m_Human && constant->m_Human->m_Skeleton && constant->m_Human->m_Skeleton->m_Count > 0;
    // Node 0 is the Animator's own transform, which the root writes move.
    if (human && data->m_AvatarBindings && data->m_AvatarOutput && data->m_AvatarOutput->m_SkeletonPose)
        WriteAvatarTransforms(*data->m_AvatarBindings, *data->m_AvatarOutput->m_SkeletonPose, 1, item.m_ExtraChangeMask);
    WriteTransformBindings(*data->m_GenericBindings, *data->m_PoseOutput->m_Values, AnimatorTransform(*item.m_Animator), item.m_ExtraChangeMask);
}

bool RevalidateAnimatorWorkItem(AnimatorWorkItem& item)
{
    Object* object = Object::IDToPointer(item.m_AnimatorID);
    Animator* animator = object && object->Is<Animator>() ? static_cast<Animator*>(object) : nullptr;
    const AnimatorEvaluationData* data = animator ? animator->GetEvaluationData() : nullptr;
    if (!data || !data->m_AvatarInitialized || !data->m_GenericBindings || !animator->GetGameObjectPtr())
        animator = nullptr;
    item.m_Animator = animator;
    return animator != nullptr;
}

float AnimatorStepDeltaTime(int32_t updateMode, bool worldPlaying, float deltaTime, float unscaledDeltaTime)
{
    return updateMode == kAnimatorUnscaledTimeUpdate && worldPlaying ? unscaledDeltaTime : deltaTime;
}

void BuildAnimatorWorkItems(PlayableOutput* const* outputs, uint32_t count, bool prepare, bool force, std::vector<AnimatorWorkItem>& items)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!outputs[i] || outputs[i]->GetDataType() != kPlayableDataAnimation)
            continue;
        const AnimationPlayableOutput& output = *static_cast<AnimationPlayableOutput*>(outputs[i]);
        Animator* animator = output.GetTarget();
        if (!animator || !output.GetResolvedSource() || (!animator->GetEnabled() && !force))
            continue;
        if (!animator->EnsureBound())
            continue;
        const AnimatorEvaluationData& data = *animator->GetEvaluationData();
        const bool firstEvaluation = data.m_AvatarMemory && data.m_AvatarMemory->m_FirstFrame;
        const bool include = prepare ? firstEvaluation || animator->IsVisible() || animator->GetCullingMode() != kAnimatorCullCompletely
                                     : animator->IsVisible();
        if (!include)
            continue;
        AnimatorWorkItem* existing = nullptr;
        if (animator->GetBoundPlayables().size() > 1)
            for (AnimatorWorkItem& item : items)
                if (item.m_Animator == animator)
                    existing = &item;
        if (existing)
        {
            AddWorkItemSource(*existing, output);
            continue;
        }
        AnimatorWorkItem& item = items.emplace_back();
        item.m_AnimatorID = animator->GetInstanceID();
        item.m_Animator = animator;
        // Moves of a physics-driven Animator also reach the systems that follow animation changes.
        const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
        item.m_ExtraChangeMask = animator->GetUpdateMode() == kAnimatorAnimatePhysics && dispatch
                                     ? dispatch->GetSystemsForChangeKinds(1u << kTransformChangeAnimation)
                                     : 0;
        AddWorkItemSource(item, output);
        if (Transform* transform = AnimatorTransform(*animator))
            item.m_Access = transform->GetTransformAccess();
        if (prepare)
        {
            item.m_FireEvents = animator->HasAnimationEvents();
            item.m_HasBehaviours = animator->HasStateMachineBehaviours();
        }
    }
}

void Animator::PrepareAnimators(PlayableOutput* const* outputs, uint32_t count)
{
    UpdateAnimators(outputs, count, true, false, false);
}

void Animator::EvaluateAnimators(PlayableOutput* const* outputs, uint32_t count)
{
    UpdateAnimators(outputs, count, false, true, false);
}

bool Animator::SupportsOnAnimatorMove()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->WillHandleMessage(kOnAnimatorMove);
}

kinora::AnimationNodeOutput* Animator::EnsurePoseOutput()
{
    if (!m_Evaluation)
        return nullptr;
    AnimatorEvaluationData& data = *m_Evaluation;
    if (data.m_PoseOutput && data.m_PoseOutputVersion == m_BindingsVersion)
        return data.m_PoseOutput;
    ReleasePoseOutput();
    if (!data.m_GenericBindings || !data.m_GenericBindings->m_ValueConstant)
        return nullptr;
    // A human Animator's graph also gives the human pose.
    const bool human = data.m_AvatarConstant && data.m_AvatarConstant->m_Human;
    data.m_PoseOutput = kinora::CreateAnimationNodeOutput(*data.m_GenericBindings->m_ValueConstant, human, true, data.m_Allocator);
    if (data.m_PoseOutput && data.m_GenericBindings->m_DefaultValues)
        kinora::ValueArrayCopy(*data.m_GenericBindings->m_DefaultValues, *data.m_PoseOutput->m_Values);
    data.m_PoseOutputVersion = m_BindingsVersion;
    return data.m_PoseOutput;
}

void Animator::ReleasePoseOutput()
{
    if (!m_Evaluation)
        return;
    kinora::DestroyAnimationNodeOutput(m_Evaluation->m_PoseOutput, m_Evaluation->m_Allocator);
    m_Evaluation->m_PoseOutput = nullptr;
    m_Evaluation->m_PoseOutputVersion = 0;
}

void Animator::BeginPrepareStep(AnimatorWorkItem& item, float deltaTime, float unscaledDeltaTime)
{
    AnimatorEvaluationData& data = *m_Evaluation;
    data.m_AvatarInput->m_DeltaTime = AnimatorStepDeltaTime(m_UpdateMode, IsWorldPlayingThisFrame(), deltaTime, unscaledDeltaTime);
    SyncFence(m_PendingJobFence);
    m_PendingJobFence = JobFence();
    if (data.m_AvatarMemory)
        data.m_AvatarMemory->m_TransformsWritten = false;
    BindPoseTarget(item);
}

void Animator::BindPoseTarget(AnimatorWorkItem& item)
{
    RefreshEvaluationConstants();
    item.m_Job.m_Output = nullptr;
    if (kinora::AnimationNodeOutput* output = EnsurePoseOutput())
    {
        item.m_PoseTarget.m_Output = output;
        item.m_Job.m_Output = &item.m_PoseTarget;
    }
}

void Animator::UpdateRootTransform(AnimatorWorkItem& item)
{
    AnimatorProcessingScope moving(*item.m_Animator, kProcessingRootMotion);
    bool handled = false;
    if (item.m_Animator->SupportsOnAnimatorMove())
    {
        MessageData none;
        item.m_Animator->GetGameObjectPtr()->SendMessageAny(kOnAnimatorMove, none);
        handled = true;
        if (!RevalidateAnimatorWorkItem(item))
            return;
    }
    // An OnStateMove behaviour that is called moves the Animator itself.
    if (DispatchStateMachineMessages(item, kOnStateMove, -1))
        handled = true;
    if (!RevalidateAnimatorWorkItem(item))
        return;
    Animator& animator = *item.m_Animator;
    if (!handled && animator.m_ApplyRootMotion)
    {
        animator.ApplyBuiltinRootMotion();
        if (!RevalidateAnimatorWorkItem(item))
            return;
    }
    const AnimatorEvaluationData& data = *animator.m_Evaluation;
    Transform* root = AnimatorTransform(animator);
    if (!root || !data.m_PoseOutput || data.m_PoseOutputVersion != animator.m_BindingsVersion)
        return;
    // Moved by script, behaviours or root motion, the root keeps its place and turn.
    const bool skip = handled || animator.m_ApplyRootMotion;
    item.m_Access = root->GetTransformAccess();
    if (WriteRootTransform(*data.m_GenericBindings, *data.m_PoseOutput->m_Values, item.m_Access, skip, item.m_ExtraChangeMask))
        QueueHierarchyChange(item.m_Access);
}

void Animator::ApplyBuiltinRootMotion()
{
    AnimatorEvaluationData& data = *m_Evaluation;
    if (!data.m_AvatarInitialized || !data.m_AvatarMemory)
        return;
    Transform* root = AnimatorTransform(*this);
    if (!root)
        return;
    // Where the root motion of the frame took the avatar root from where the
    // Animator stood when the pass began; the body moved by a receiver gets
    // the delta, that rotation and the motion's gravity weight.
    const kinora::xform avatar = data.m_AvatarMemory->m_AvatarX;
    const kinora::float4& q = avatar.q;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const Quaternionf rotation = lengthSquared > 1e-30f ? Quaternionf(q.x, q.y, q.z, q.w) * (1.0f / std::sqrt(lengthSquared))
                                                        : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const AnimatorRootMotionRecord& motion = data.m_RootMotion;
    RootMotionData record;
    record.deltaPosition = Vector3f(motion.m_DeltaPosition.x, motion.m_DeltaPosition.y, motion.m_DeltaPosition.z);
    record.targetRotation = rotation;
    const kinora::AvatarOutput* output = data.m_AvatarOutput;
    record.gravityWeight = output && output->m_MotionSample ? output->m_MotionSample->m_GravityWeight : 0.0f;
    const int32_t id = GetInstanceID();
    MessageData message = MessageData::FromPointer(GetMessageParameterType(kMessageParameterRootMotionData), &record);
    GetGameObjectPtr()->SendMessageAny(kOnAnimatorMoveBuiltin, message);
    // A body that moved itself, or a receiver that destroyed the Animator, ends it.
    if (record.handled || Object::IDToPointer(id) != this)
        return;
    root = AnimatorTransform(*this);
    if (!root)
        return;
    const Vector3f position(avatar.t.x, avatar.t.y, avatar.t.z);
    if (position != root->GetPosition() || !(rotation == root->GetRotation()))
        root->SetPositionAndRotation(position, rotation);
}

void Animator::PostEvaluate(float deltaTime)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive() || !m_BindingsReady || !m_Evaluation || !m_Evaluation->m_PoseOutput)
        return;
    const AnimatorEvaluationData& data = *m_Evaluation;
    const int32_t id = GetInstanceID();
    AnimatorProcessingScope writing(*this, kProcessingWriteBack);
    const kinora::ValueArray& values = *data.m_PoseOutput->m_Values;
    WriteFloatBindings(*data.m_GenericBindings, values);
    // A property write may reach a script that unbinds or destroys the Animator.
    if (Object::IDToPointer(id) != this || !m_BindingsReady || !m_Evaluation || !m_Evaluation->m_GenericBindings)
        return;
    WriteObjectReferenceBindings(*m_Evaluation->m_GenericBindings, values);
    WriteIntegerBindings(*m_Evaluation->m_GenericBindings, values);
    // The write jobs could not queue it; the change dispatch takes it now.
    if (Transform* root = AnimatorTransform(*this))
        QueueHierarchyChange(root->GetTransformAccess());
    if (deltaTime != 0.0f && m_Evaluation->m_AvatarMemory)
        m_Evaluation->m_AvatarMemory->m_FirstFrame = false;
}

void Animator::UpdateAnimators(PlayableOutput* const* outputs, uint32_t count, bool prepare, bool evaluate, bool force)
{
    const PlayableGraph* graph = count > 0 && outputs[0] ? outputs[0]->GetGraph() : nullptr;
    const float deltaTime = graph ? float(graph->GetLastDeltaTime()) : 0.0f;
    const TimeManager* time = GetTimeManagerPtr();
    const float unscaledDeltaTime = time ? time->GetUnscaledDeltaTime() : 0.0f;

    std::vector<HPlayableOutput> handles;
    if (prepare && evaluate)
        for (uint32_t i = 0; i < count; ++i)
            if (outputs[i])
                handles.push_back(outputs[i]->GetHandle());

    if (prepare)
        RunPreparePass(outputs, count, force, deltaTime, unscaledDeltaTime);

    if (evaluate)
    {
        // A callback of the prepare pass may have destroyed outputs (an
        // Animator's own graph goes with it): only those still alive go on.
        std::vector<PlayableOutput*> alive;
        if (prepare)
        {
            for (const HPlayableOutput& handle : handles)
                if (PlayableOutput* output = handle.GetTarget())
                    alive.push_back(output);
            outputs = alive.data();
            count = uint32_t(alive.size());
        }
        RunEvaluatePass(outputs, count, force, deltaTime);
    }
}

void Animator::RunPreparePass(PlayableOutput* const* outputs, uint32_t count, bool force, float deltaTime, float unscaledDeltaTime)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!outputs[i] || outputs[i]->GetDataType() != kPlayableDataAnimation)
            continue;
        const AnimationPlayableOutput& output = *static_cast<AnimationPlayableOutput*>(outputs[i]);
        if (output.GetTarget() && !output.GetSourcePlayable())
            output.GetTarget()->EnsureBound();
    }
    std::vector<AnimatorWorkItem> items;
    items.reserve(count);
    BuildAnimatorWorkItems(outputs, count, true, force, items);
    for (AnimatorWorkItem& item : items)
    {
        if (!RevalidateAnimatorWorkItem(item))
            continue;
        Animator& animator = *item.m_Animator;
        animator.BeginPrepareStep(item, deltaTime, unscaledDeltaTime);
        ReadRootPose(item);
        // The root-motion pass also gives the root's own animated values,
        // which are written when nothing else moves it.
        item.m_RunRootMotion =
            PrepareJob(item) && (animator.m_ApplyRootMotion || animator.SupportsOnAnimatorMove() || item.m_Job.m_Constant->m_RootAnimated);
        // Without events in its motions there is nothing to gather; an event
        // handler that updates its own Animator gathers no second time.
        item.m_GatherEvents = item.m_FireEvents && !(animator.m_ProcessingFlags & kProcessingEvents);
    }
    // Without a root-motion pass or events to gather the step only clears
    // the avatars' motion: too little to wake the workers for.
    if (std::any_of(items.begin(), items.end(), [](const AnimatorWorkItem& item) { return item.m_RunRootMotion || item.m_GatherEvents; }))
        RunAnimatorJobPass(&PrepareStep, items);
    else
        for (AnimatorWorkItem& item : items)
            PrepareStep(item);
    {
        MessageRestriction restriction(kRestrictAnimationCallbacks);
        for (AnimatorWorkItem& item : items)
        {
            if (item.m_FireEvents && RevalidateAnimatorWorkItem(item))
                FireAnimationEvents(item);
            if (item.m_HasBehaviours && RevalidateAnimatorWorkItem(item))
                DispatchStateMachineMessages(item, kOnStateEnter | kOnStateExit | kOnStateUpdate, -1);
        }
    }
    for (AnimatorWorkItem& item : items)
    {
        if (!RevalidateAnimatorWorkItem(item))
            continue;
        for (AnimatorControllerPlayable* playable : item.m_Animator->GetControllerPlayables())
            playable->AdvanceStage();
        UpdateRootTransform(item);
        if (!RevalidateAnimatorWorkItem(item))
            continue;
        AnimatorEvaluationData& data = *EvaluationOf(item);
        if (!item.m_Animator->IsVisible() && deltaTime != 0.0f)
            data.m_AvatarMemory->m_FirstFrame = false;
    }
}

void Animator::RunEvaluatePass(PlayableOutput* const* outputs, uint32_t count, bool force, float deltaTime)
{
    std::vector<AnimatorWorkItem> items;
    items.reserve(count);
    BuildAnimatorWorkItems(outputs, count, false, force, items);
    std::vector<AnimatorWorkItemGroup> groups;
    GroupWorkItemsByHierarchy(items, groups);
    for (AnimatorWorkItem& item : items)
    {
        if (!RevalidateAnimatorWorkItem(item))
            continue;
        item.m_Animator->BindPoseTarget(item);
        ReadRootPose(item);
        item.m_RunPose = PrepareJob(item);
    }
    for (AnimatorWorkItem& item : items)
        item.m_NeedsWrite = item.m_RunPose;
    if (HasHumanWorkItem(items))
    {
        RunAnimatorJobPass(&PoseStep, items);
        RunAnimatorHumanPasses(items);
        RunAnimatorGroupJobPass(&WriteAnimatorTransforms, groups);
    }
    else
    {
        // Nothing comes between a generic Animator's pose and its writes, and
        // the pose reads no transform: one job pass poses and writes each
        // hierarchy's Animators.
        RunAnimatorGroupJobPass(&PoseAndWriteStep, groups);
    }
    MessageRestriction restriction(kRestrictAnimationCallbacks);
    for (AnimatorWorkItem& item : items)
        if (item.m_RunPose && RevalidateAnimatorWorkItem(item))
            item.m_Animator->PostEvaluate(deltaTime);
}
