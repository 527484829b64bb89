/*
 * Runs an animator's root-motion and pose passes through one shared walk over its playable
 * outputs. Each pass resets the input record with PrepareAnimatorEvaluation, then the walk binds
 * buffers where needed and calls the pass's method on each live output. A lone output of weight 1
 * writes straight into the final target; otherwise an OutputBlend accumulates each result by
 * weight and copies the blend out at the end. Values nobody wrote are then filled from defaults.
 * The root-motion pass goes on to turn the blended motion sample into deltas, velocities and root
 * and body positions on the animator record.
 */
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include <cmath>
#include <memory>
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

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
float4 NormalizeFloat4OrIdentity(const float4& q)
{
    const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also ends in the identity; a plain
    // "less than" test would let NaN through.
    if (!(squared > 1e-30f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float inverse = 1.0f / std::sqrt(squared);
    return float4{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// The angular velocity of a rotation over dt: its axis times its angle / dt.
float3 AngularVelocity(const float4& deltaQ, float dt)
{
    const float4 q = NormalizeFloat4OrIdentity(deltaQ);
    // For a unit quaternion the length of the vector part is the sine of half the angle, hence the
    // doubling below. Dividing by it turns the vector part into the axis. For (0, 0, 0.7071,
    // 0.7071) and dt 0.5 the angle is 1.5708 and the factor about 4.443, giving 3.1416 radians per
    // second about z.
    const float sine = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Without a time step or a usable axis the division below would blow up, so such input counts
    // as no rotation.
    if (dt == 0.0f || sine < 1e-12f)
        return float3{};
    const float angle = 2.0f * std::atan2(sine, q.w);
    const float factor = angle / (sine * dt);
    return float3{q.x * factor, q.y * factor, q.z * factor, 0.0f};
}

// Root motion pass: a root whose controller needs a pose snapshot takes it first.
void PrepareRootMotion(AnimationPlayable& playable, const AnimationEvalConstant& constant)
{
    if (playable.m_SnapshotNeeded)
        playable.SnapshotPass(constant, nullptr);
}

bool IsRootMotionPass(const AnimatorPassCallbacks& callbacks)
{
    return callbacks.method == &AnimationPlayable::EvaluateRootMotionPass;
}

// Nothing written, no motion, and for a humanoid no pose.
void BeginPass(const AnimationEvalConstant& constant, AnimationEvalOutput& target, bool rootMotion)
{
    kinora::AnimationNodeOutput& output = *target.m_Output;
    kinora::ValueArrayMaskFill(*output.m_ValuesMask, 0);
    if (rootMotion)
        kinora::ResetAnimationNodeMotion(output);
    else if (constant.m_IsHuman)
        kinora::ResetAnimationNodeHumanPoses(output);
}

// Values the output did not write take the defaults; its mask stays as it is.
void FillUnwrittenFromDefaults(const kinora::ValueArray* defaults, kinora::AnimationNodeOutput& output)
{
    if (defaults)
        kinora::ValueArrayUnmaskedCopy(*defaults, *output.m_Values, *output.m_ValuesMask);
}

// The temporary outputs of a blend of several outputs, from "TempJobAlloc".
struct OutputBlend
{
    // Creation can fail, so the caller has to check Valid() before Begin. The order is then Begin
    // once, Add for each evaluated output, End once.
    explicit OutputBlend(const AnimationEvalConstant& constant) : m_Constant(constant)
    {
        const kinora::ValueArrayConstant& layout = *constant.m_ValueConstant;
        m_Evaluation = kinora::CreateAnimationNodeOutput(layout, constant.m_IsHuman, constant.m_NoSecondPose, m_Allocator);
        m_Accumulator = kinora::CreateAnimationNodeOutput(layout, constant.m_IsHuman, constant.m_NoSecondPose, m_Allocator);
        m_Weight = kinora::CreateValueArrayWeight(layout, m_Allocator);
    }
    ~OutputBlend()
    {
        kinora::DestroyAnimationNodeOutput(m_Evaluation, m_Allocator);
        kinora::DestroyAnimationNodeOutput(m_Accumulator, m_Allocator);
        if (m_Weight)
            kinora::DestroyValueArrayWeight(m_Weight, m_Allocator);
    }
    bool Valid() const { return m_Evaluation && m_Accumulator && m_Weight; }

    // Empties the accumulator but leaves m_WeightSum alone, so one object serves one walk; a
    // second walk would add to the first one's sum.
    void Begin(bool human)
    {
        kinora::ValueArrayMaskFill(*m_Accumulator->m_ValuesMask, 0);
        kinora::ClearMotionSample(m_Accumulator->m_MotionSample, human);
        m_Accumulator->m_HasMotion = false;
        if (m_Accumulator->m_HumanPose)
            kinora::HumanPoseClearForAccumulation(*m_Accumulator->m_HumanPose);
        // Serves here as the mark that a human pose has been accumulated: Add sets it, and End
        // finishes and copies the pose only when it is set.
        m_Accumulator->m_Reserved = 0;
    }

    void Add(const AnimationEvalOutput& source, const kinora::HumanPoseMask& mask, float w, AnimationEvalOutput& target)
    {
        const kinora::AnimationNodeOutput& from = *source.m_Output;
        kinora::AnimationNodeOutput& to = *m_Accumulator;
        kinora::ValueArrayAccumulate(*from.m_Values, *from.m_ValuesMask, *to.m_Values, *to.m_ValuesMask, *m_Weight, w);
        kinora::AccumulateMotionSample(to.m_MotionSample, from.m_MotionSample, m_Constant.m_IsHuman, mask, w);
        // The time step is taken over, not blended: the last output with a positive weight decides
        // it. With weights 0.7, 0.3 and 0 it comes from the second.
        if (w > 0.0f)
            to.m_MotionSample.m_DeltaTime = from.m_MotionSample.m_DeltaTime;
        to.m_HasMotion = to.m_HasMotion || from.m_HasMotion;
        if (to.m_HumanPose && from.m_HumanPose && from.m_Reserved)
        {
            kinora::HumanPoseAccumulate(*to.m_HumanPose, *from.m_HumanPose, w);
            to.m_Reserved = 1;
        }
        // Counts every added output, even one that brought no motion or pose. Weights 0.5 and 0.25
        // hand 0.75 to the finishing calls in End.
        m_WeightSum += w;
        // Requests are merged whatever the weight and go directly to the final target, bypassing
        // the accumulator, so they add to whatever the target already held.
        target.m_FootIKRequested |= source.m_FootIKRequested;
        target.m_PlayableIKRequested |= source.m_PlayableIKRequested;
    }

    // The accumulated result, quaternions normalised, into the target.
    void End(const kinora::HumanPoseMask& mask, AnimationEvalOutput& target)
    {
        kinora::AnimationNodeOutput& to = *m_Accumulator;
        const bool human = m_Constant.m_IsHuman;
        // No defaults are passed at this point; the walk fills unwritten values itself after End,
        // guided by the mask copied out here.
        kinora::ValueArrayCompleteWithDefault(nullptr, *to.m_ValuesMask, *m_Weight, *to.m_Values);
        kinora::FinishMotionSample(to.m_MotionSample, human, mask, m_WeightSum);
        if (to.m_HumanPose && to.m_Reserved)
            kinora::HumanPoseFinishAccumulation(*to.m_HumanPose, m_WeightSum);
        kinora::AnimationNodeOutput& final = *target.m_Output;
        // The result has to be copied because the accumulator is destroyed with this object. The
        // human pose goes along only if some output supplied one.
        kinora::CopyAnimationNodeOutput(final, to, human, mask, human && to.m_Reserved);
        final.m_HasMotion = to.m_HasMotion;
        final.m_Reserved = to.m_Reserved;
    }

    const AnimationEvalConstant& m_Constant;
    kinora::memory::HeapAllocator m_Allocator{kMemTempJobAlloc};
    kinora::AnimationNodeOutput* m_Evaluation = nullptr;
    kinora::AnimationNodeOutput* m_Accumulator = nullptr;
    kinora::ValueArrayWeight* m_Weight = nullptr;
    float m_WeightSum = 0.0f;
};
} // namespace

void BindAnimationPlayableSubtree(AnimationPlayable& playable, const AnimationEvalConstant& constant)
{
    if (playable.m_NeedsReallocation || !playable.m_Allocated)
    {
        playable.UnbindBuffers();
        playable.BindBuffers(constant);
    }
    // Descends even when this node needed nothing, since a node further down may. The walk looks
    // only at the root's own marks, so a change deep in the tree is picked up only if the root is
    // marked too.
    for (int32_t i = 0; i < playable.GetInputCount(); ++i)
        if (AnimationPlayable* input = AnimationPlayable::GetAnimationInput(&playable, i))
            BindAnimationPlayableSubtree(*input, constant);
    playable.m_SubtreeNeedsReallocation = 0;
}

void EvaluatePlayableGraphForAnimator(AnimatorJobRecord& job, const AnimationEvalConstant& constant, AnimationEvalInput& input,
                                      AnimationEvalOutput& finalTarget, const AnimatorPassCallbacks& callbacks)
{
    if (!constant.m_ValueConstant || !finalTarget.m_Output)
        return;
    const bool rootMotion = IsRootMotionPass(callbacks);
    const kinora::HumanPoseMask& humanMask = GetEvalHumanMask(input);
    // A single output of any other weight, such as 0.5, still goes through the blend. So does an
    // empty list, which ends with an empty mask and therefore with defaults.
    const bool single = job.m_Outputs.size() == 1 && job.m_Outputs[0].m_Weight == 1.0f;
    std::unique_ptr<OutputBlend> blend;
    AnimationEvalOutput evaluation;
    if (!single)
    {
        blend = std::make_unique<OutputBlend>(constant);
        if (!blend->Valid())
            return;
        job.m_TemporaryOutputsMade += 2;
        blend->Begin(constant.m_IsHuman);
        evaluation.m_Output = blend->m_Evaluation;
    }
    // Kept because the loop overwrites this field for each blended output; it is restored before
    // the final fill, which reads it again.
    const kinora::ValueArray* callerOverride = input.m_DefaultValuesOverride;
    bool first = true;
    for (const AnimationPlayableOutputEntry& output : job.m_Outputs)
    {
        Playable* root = GetPlayableFromHandle(output.m_Handle);
        // The type check is what makes the static_cast below valid.
        if (!root || root->GetDataType() != kPlayableDataAnimation)
            continue;
        AnimationPlayable& playable = *static_cast<AnimationPlayable*>(root);
        input.m_OutputMode = output.m_Mode;
        if (playable.m_NeedsReallocation || playable.m_SubtreeNeedsReallocation || !playable.m_Allocated)
            BindAnimationPlayableSubtree(playable, constant);
        // Comes after binding, so that a snapshot is taken from a tree whose buffers exist.
        if (callbacks.prepare)
            callbacks.prepare(playable, constant);
        AnimationEvalOutput& target = single ? finalTarget : evaluation;
        if (!single)
        {
            // Later outputs fall back on the accumulator's running values instead of the caller's.
            // Skipped outputs do not count: the first one actually evaluated gets the caller's
            // override.
            input.m_DefaultValuesOverride = first ? callerOverride : blend->m_Accumulator->m_Values;
            // Mode 1 evaluates on top of the values the earlier outputs gave;
            // only what this output writes counts as written.
            if (!first && output.m_Mode == 1)
                kinora::CopyAnimationNodeOutput(*evaluation.m_Output, *blend->m_Accumulator, constant.m_IsHuman, humanMask, constant.m_IsHuman);
            // The temporary output record is reused, so each output starts with no requests of its
            // own.
            evaluation.m_FootIKRequested = 0;
            evaluation.m_PlayableIKRequested = 0;
        }
        // Has to follow the copy above: clearing the mask afterwards leaves the copied values in
        // place without marking them as written.
        BeginPass(constant, target, rootMotion);
        (playable.*callbacks.method)(constant, input, target);
        if (!single)
            blend->Add(evaluation, humanMask, output.m_Weight, finalTarget);
        first = false;
    }
    if (!single)
    {
        input.m_DefaultValuesOverride = callerOverride;
        blend->End(humanMask, finalTarget);
    }
    // Applies to both the direct and the blended path. The input's override wins over the
    // constant's defaults; with neither, unwritten values stay as they are.
    FillUnwrittenFromDefaults(input.m_DefaultValuesOverride ? input.m_DefaultValuesOverride : constant.m_DefaultValues, *finalTarget.m_Output);
}

void PrepareAnimatorEvaluation(const AnimationEvalConstant& constant, AnimationEvalInput& input, bool rootMotion)
{
    if (input.m_Mask)
    {
        kinora::ValueArrayMask& mask = *input.m_Mask;
        // The two passes get complementary masks: root motion starts from nothing and switches on
        // the root transform and gravity weight, the pose pass starts from everything and switches
        // those off. Changing one side alone would make a value be produced twice or not at all.
        kinora::ValueArrayMaskFill(mask, rootMotion ? 0 : 1);
        kinora::ValueArrayTransformMaskFill(mask, constant.m_Root, rootMotion ? 1 : 0);
        const int32_t gravity = constant.m_GravityWeightIndex;
        // A negative index means there is no such float; it is ruled out before the unsigned
        // comparison, where it would become a huge number.
        if (gravity >= 0 && uint32_t(gravity) < mask.m_FloatCount)
            mask.m_FloatValues[gravity] = rootMotion ? 1 : 0;
    }
    input.m_PartialFloats = rootMotion;
    input.m_Additive = false;
    input.m_HumanMaskStorage = kinora::FullHumanPoseMask();
    // Points into the record itself, so a copy of the record would still refer to the original's
    // storage until prepared again.
    input.m_HumanMask = &input.m_HumanMaskStorage;
    input.m_EvaluateMotion = rootMotion;
    input.m_EvaluateHuman = false;
    input.m_DefaultValuesOverride = nullptr;
    input.m_KeptValues = nullptr;
}

void EvaluateRootMotionPass(AnimatorRootMotionRecord& animator, AnimatorJobRecord& job)
{
    // Cleared ahead of every early return, so an animator that yields no root motion reports
    // standing still instead of repeating its last step. The root and body positions and the root
    // rotation are not cleared and keep their earlier values.
    animator.m_DeltaPosition = float3{};
    animator.m_Velocity = float3{};
    animator.m_AngularVelocity = float3{};
    animator.m_DeltaRotation = float4{0.0f, 0.0f, 0.0f, 1.0f};
    if (!job.m_Constant || !job.m_Input || !job.m_Output || !job.m_Output->m_Output)
        return;
    const AnimationEvalConstant& constant = *job.m_Constant;
    AnimationEvalInput& input = *job.m_Input;
    PrepareAnimatorEvaluation(constant, input, true);
    const AnimatorPassCallbacks callbacks{&PrepareRootMotion, &AnimationPlayable::EvaluateRootMotionPass};
    EvaluatePlayableGraphForAnimator(job, constant, input, *job.m_Output, callbacks);
    if (!constant.m_RootAnimated)
        return;

    const kinora::MotionSample& motion = job.m_Output->m_Output->m_MotionSample;
    const bool humanoid = animator.m_IsHuman || constant.m_IsHuman;
    const float h = humanoid ? animator.m_HumanScale : 1.0f;
    // Only the human scale is applied here; the avatar scale follows where the root position is
    // computed, so each counts once.
    const float3 rootT = Scale(motion.m_AuxRootX.t, h, float3{1.0f, 1.0f, 1.0f, 0.0f});
    const float4& q = animator.m_AvatarRotation;
    const float3& s = animator.m_AvatarScale;
    const float dt = motion.m_DeltaTime;
    animator.m_DeltaPosition = kinora::QuaternionRotate(q, Scale(motion.m_DeltaX.t, h, s));
    animator.m_DeltaRotation = NormalizeFloat4OrIdentity(motion.m_DeltaX.q);
    // A zero time step gives zero velocity instead of a division by zero. With a delta of 0.1,
    // unit scales and dt 0.02 the factor is 50 and the speed 5 units per second.
    const float perSecond = dt != 0.0f ? 1.0f / dt : 0.0f;
    animator.m_Velocity = kinora::QuaternionRotate(q, Scale(motion.m_DeltaX.t, h * perSecond, s));
    animator.m_AngularVelocity = kinora::QuaternionRotate(q, AngularVelocity(motion.m_DeltaX.q, dt));
    // Root and body are points, so they get the avatar position added after scaling and rotation;
    // the delta and velocities above are only directions and do not.
    animator.m_RootPosition = Add(animator.m_AvatarPosition, kinora::QuaternionRotate(q, Scale(rootT, 1.0f, s)));
    animator.m_RootRotation = NormalizeFloat4OrIdentity(kinora::QuaternionMultiply(q, motion.m_AuxRootX.q));
    animator.m_BodyPosition = Add(animator.m_AvatarPosition, kinora::QuaternionRotate(q, Scale(animator.m_BodyT, h, s)));
}

void EvaluateAnimationPass(AnimatorJobRecord& job)
{
    if (!job.m_Constant || !job.m_Input || !job.m_Output || !job.m_Output->m_Output)
        return;
    const AnimationEvalConstant& constant = *job.m_Constant;
    AnimationEvalInput& input = *job.m_Input;
    PrepareAnimatorEvaluation(constant, input, false);
    // Cleared before the walk because the blend only ever ORs requests in; one left from an
    // earlier evaluation would never go away.
    job.m_Output->m_FootIKRequested = 0;
    job.m_Output->m_PlayableIKRequested = 0;
    const AnimatorPassCallbacks callbacks{nullptr, &AnimationPlayable::EvaluatePosePass};
    EvaluatePlayableGraphForAnimator(job, constant, input, *job.m_Output, callbacks);
    const bool humanoid = constant.m_IsHuman || (job.m_Animator && job.m_Animator->m_IsHuman);
    if (humanoid && job.m_Animator)
    {
        // Written for humanoids only; for other animators the flags keep what they held.
        job.m_Animator->m_HumanFlags[0] = job.m_Output->m_FootIKRequested != 0;
        job.m_Animator->m_HumanFlags[1] = job.m_Output->m_PlayableIKRequested != 0;
    }
}
