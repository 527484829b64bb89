#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include <cmath>
#include "Modules/Animation/kinora/memory/Allocator.h"

using kinora::AnimationNodeState;
using kinora::float3;
using kinora::float4;

namespace
{
float3 Scale(const float3& v, float h, const float3& s)
{
    return float3{h * v.x * s.x, h * v.y * s.y, h * v.z * s.z, 0.0f};
}


float3 Add(const float3& a, const float3& b)
{
    return float3{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}

// The identity when the length is too small to normalise.
float4 NormalizeOrIdentity(const float4& q)
{
    const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(squared > 1e-30f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float inverse = 1.0f / std::sqrt(squared);
    return float4{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// The angular velocity of a rotation over dt: its axis times its angle / dt.
float3 AngularVelocity(const float4& deltaQ, float dt)
{
    const float4 q = NormalizeOrIdentity(deltaQ);
    const float sine = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (dt == 0.0f || sine < 1e-12f)
        return float3{};
    const float angle = 2.0f * std::atan2(sine, q.w);
    const float factor = angle / (sine * dt);
    return float3{q.x * factor, q.y * factor, q.z * factor, 0.0f};
}

// Root motion pass: a root whose controller needs a pose snapshot takes it first.
void PrepareRootMotion(AnimationPlayable& playable, const AnimatorBindingsConstant& bindings)
{
    if (playable.m_SnapshotNeeded)
        playable.SnapshotPass(bindings, nullptr);
}

void BeginRootMotion(const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace, AnimationNodeState& target)
{
    if (workspace.m_Skip)
        return;
    kinora::ResetMotion(target.m_Motion);
    if (bindings.m_RootMotionValueIndex >= 0 || workspace.m_HasHumanPose)
        kinora::ClearMasks(target);
}

void BlendRootMotion(AnimationNodeState& accumulator, const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace,
                     const AnimationNodeState& source, float weight)
{
    kinora::BlendMotion(source.m_Motion, accumulator.m_Motion, weight);
    const int32_t root = bindings.m_RootMotionValueIndex;
    const float* defaults = workspace.DefaultValues(bindings);
    if (root >= 0 && uint32_t(root) < accumulator.m_ValueCount && !source.m_Masks[root] && defaults)
    {
        // An unwritten root-motion value counts with its default.
        accumulator.m_Values[root] = (accumulator.m_Masks[root] ? accumulator.m_Values[root] : 0.0f) + weight * defaults[root];
        accumulator.m_Masks[root] = 1;
    }
    if (workspace.m_HasHumanPose)
    {
        kinora::ClearMasks(accumulator);
        kinora::BlendValues(source, accumulator, weight);
    }
}

void EndRootMotion(const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace, AnimationNodeState& target)
{
    kinora::CopyDefaultsWhereUnwritten(workspace.DefaultValues(bindings), workspace.m_Masks.empty() ? nullptr : workspace.m_Masks.data(), target);
}

// Animation pass.
void BeginAnimation(const AnimatorBindingsConstant&, AnimatorEvaluationWorkspace& workspace, AnimationNodeState& target)
{
    if (workspace.m_Skip)
        return;
    kinora::ClearMasks(target);
    if (workspace.m_HasHumanPose)
        kinora::ResetHumanPose(target);
}

void BlendAnimation(AnimationNodeState& accumulator, const AnimatorBindingsConstant&, AnimatorEvaluationWorkspace& workspace,
                    const AnimationNodeState& source, float weight)
{
    if (workspace.m_HasHumanPose)
    {
        accumulator.m_HumanFlags[0] = accumulator.m_HumanFlags[0] || source.m_HumanFlags[0];
        accumulator.m_HumanFlags[1] = accumulator.m_HumanFlags[1] || source.m_HumanFlags[1];
        if (source.m_HasHumanPose)
            kinora::BlendHumanPose(source, accumulator, weight);
    }
    kinora::BlendValues(source, accumulator, weight);
}

void EndAnimation(const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace, AnimationNodeState& target)
{
    kinora::CopyDefaultsWhereUnwritten(workspace.DefaultValues(bindings), nullptr, target);
}

void ResetFinalState(AnimationNodeState& state)
{
    kinora::ResetMotion(state.m_Motion);
    kinora::ClearMasks(state);
}
} // namespace

void BindAnimationPlayableSubtree(AnimationPlayable& playable, const AnimatorBindingsConstant& bindings)
{
    if (playable.m_NeedsReallocation || !playable.m_Allocated)
    {
        playable.UnbindBuffers();
        playable.BindBuffers(bindings);
    }
    for (int32_t i = 0; i < playable.GetInputCount(); ++i)
        if (AnimationPlayable* input = AnimationPlayable::GetAnimationInput(&playable, i))
            BindAnimationPlayableSubtree(*input, bindings);
    playable.m_SubtreeNeedsReallocation = 0;
}

void EvaluatePlayableGraphForAnimator(AnimatorJobRecord& job, const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace,
                                      AnimationNodeState& finalTarget, const AnimatorPassCallbacks& callbacks)
{
    const bool single = job.m_Outputs.size() == 1 && job.m_Outputs[0].m_Weight == 1.0f;
    kinora::memory::HeapAllocator allocator(kMemTempJobAlloc);
    AnimationNodeState* evaluation = nullptr;
    AnimationNodeState* accumulator = nullptr;
    if (!single)
    {
        evaluation = kinora::CreateAnimationNodeState(bindings.m_ValueCount, allocator);
        accumulator = kinora::CreateAnimationNodeState(bindings.m_ValueCount, allocator);
        if (!evaluation || !accumulator)
        {
            kinora::DestroyAnimationNodeState(evaluation, allocator);
            kinora::DestroyAnimationNodeState(accumulator, allocator);
            return;
        }
        workspace.m_TemporaryStatesMade += 2;
    }
    bool first = true;
    for (const AnimationPlayableOutputEntry& output : job.m_Outputs)
    {
        Playable* root = GetPlayableFromHandle(output.m_Handle);
        if (!root || root->GetDataType() != kPlayableDataAnimation)
            continue;
        AnimationPlayable& playable = *static_cast<AnimationPlayable*>(root);
        workspace.m_OutputMode = output.m_Mode;
        if (playable.m_NeedsReallocation || playable.m_SubtreeNeedsReallocation || !playable.m_Allocated)
            BindAnimationPlayableSubtree(playable, bindings);
        if (callbacks.prepare)
            callbacks.prepare(playable, bindings);
        AnimationNodeState& target = single ? finalTarget : *evaluation;
        if (!single)
        {
            workspace.m_DefaultValues = first ? nullptr : accumulator->m_Values;
            // Mode 1 evaluates on top of what the earlier outputs gave.
            if (!first && output.m_Mode == 1)
                kinora::CopyNodeState(*accumulator, *evaluation, bindings.m_IsHuman);
        }
        callbacks.begin(bindings, workspace, target);
        (playable.*callbacks.method)(bindings, workspace, target);
        callbacks.end(bindings, workspace, target);
        if (!single)
            callbacks.blend(*accumulator, bindings, workspace, *evaluation, output.m_Weight);
        first = false;
    }
    if (!single)
    {
        workspace.m_DefaultValues = nullptr;
        callbacks.blend(finalTarget, bindings, workspace, *accumulator, 1.0f);
        kinora::DestroyAnimationNodeState(evaluation, allocator);
        kinora::DestroyAnimationNodeState(accumulator, allocator);
    }
}

void PrepareAnimatorEvaluation(const void* animatorMemory, const AnimatorBindingsConstant& bindings, const void* data, const void* value,
                               AnimatorEvaluationWorkspace& workspace, bool hasHumanoid, bool rootMotion)
{
    const uint8_t mask = rootMotion ? 0 : 1;
    workspace.m_Masks.resize_filled(bindings.m_ValueCount, mask);
    workspace.m_Values.resize_filled(bindings.m_ValueCount, 0.0f);
    for (uint32_t i = 0; i < bindings.m_ValueCount && bindings.m_DefaultValues; ++i)
        workspace.m_Values[i] = bindings.m_DefaultValues[i];
    workspace.m_RootMotion = false;
    if (bindings.m_RootMotionValueIndex >= 0 && uint32_t(bindings.m_RootMotionValueIndex) < bindings.m_ValueCount)
    {
        workspace.m_Masks[uint32_t(bindings.m_RootMotionValueIndex)] = rootMotion ? 1 : 0;
        workspace.m_RootMotion = rootMotion;
    }
    kinora::ResetMotion(workspace.m_Motion);
    workspace.m_AnimatorMemory = animatorMemory;
    workspace.m_AnimatorData = data;
    workspace.m_AnimatorValue = value;
    workspace.m_HasHumanPose = hasHumanoid;
}

void EvaluateRootMotionPass(AnimatorRootMotionRecord& animator, AnimatorJobRecord& job)
{
    animator.m_DeltaPosition = float3{};
    animator.m_Velocity = float3{};
    animator.m_AngularVelocity = float3{};
    animator.m_DeltaRotation = float4{0.0f, 0.0f, 0.0f, 1.0f};
    if (!job.m_Bindings || !job.m_Workspace || !job.m_Output)
        return;
    const AnimatorBindingsConstant& bindings = *job.m_Bindings;
    AnimatorEvaluationWorkspace& workspace = *job.m_Workspace;
    AnimationNodeState& output = *job.m_Output;
    const bool humanoid = animator.m_IsHuman || bindings.m_IsHuman;
    PrepareAnimatorEvaluation(nullptr, bindings, nullptr, nullptr, workspace, humanoid, true);
    ResetFinalState(output);
    const AnimatorPassCallbacks callbacks{&PrepareRootMotion, &BeginRootMotion, &BlendRootMotion, &EndRootMotion,
                                          &AnimationPlayable::EvaluateRootMotionPass};
    EvaluatePlayableGraphForAnimator(job, bindings, workspace, output, callbacks);
    if (!workspace.m_RootMotion)
        return;

    kinora::MotionOutput& motion = output.m_Motion;
    const float h = humanoid ? animator.m_HumanScale : 1.0f;
    motion.m_RootT = Scale(motion.m_RootT, h, float3{1.0f, 1.0f, 1.0f, 0.0f});
    const float4& q = animator.m_AvatarRotation;
    const float3& s = animator.m_AvatarScale;
    const float dt = motion.m_DeltaTime;
    animator.m_DeltaPosition = kinora::QuaternionRotate(q, Scale(motion.m_DeltaT, h, s));
    animator.m_DeltaRotation = NormalizeOrIdentity(motion.m_DeltaQ);
    const float perSecond = dt != 0.0f ? 1.0f / dt : 0.0f;
    animator.m_Velocity = kinora::QuaternionRotate(q, Scale(motion.m_DeltaT, h * perSecond, s));
    animator.m_AngularVelocity = kinora::QuaternionRotate(q, AngularVelocity(motion.m_DeltaQ, dt));
    animator.m_RootPosition = Add(animator.m_AvatarPosition, kinora::QuaternionRotate(q, Scale(motion.m_RootT, 1.0f, s)));
    animator.m_RootRotation = NormalizeOrIdentity(kinora::QuaternionMultiply(q, motion.m_RootQ));
    animator.m_BodyPosition = Add(animator.m_AvatarPosition, kinora::QuaternionRotate(q, Scale(animator.m_BodyT, h, s)));
}

void EvaluateAnimationPass(AnimatorJobRecord& job)
{
    if (!job.m_Bindings || !job.m_Workspace || !job.m_Output)
        return;
    const AnimatorBindingsConstant& bindings = *job.m_Bindings;
    AnimatorEvaluationWorkspace& workspace = *job.m_Workspace;
    AnimationNodeState& output = *job.m_Output;
    const bool humanoid = bindings.m_IsHuman || (job.m_Animator && job.m_Animator->m_IsHuman);
    PrepareAnimatorEvaluation(nullptr, bindings, nullptr, nullptr, workspace, humanoid, false);
    ResetFinalState(output);
    const AnimatorPassCallbacks callbacks{nullptr, &BeginAnimation, &BlendAnimation, &EndAnimation, &AnimationPlayable::EvaluatePosePass};
    EvaluatePlayableGraphForAnimator(job, bindings, workspace, output, callbacks);
    if (humanoid && job.m_Animator)
    {
        job.m_Animator->m_HumanFlags[0] = output.m_HumanFlags[0];
        job.m_Animator->m_HumanFlags[1] = output.m_HumanFlags[1];
    }
}
