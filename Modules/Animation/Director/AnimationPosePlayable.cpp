/*
 * Holds one captured pose and plays it back as an animation node. SnapshotPass copies the
 * evaluated buffer into m_Pose when a capture was requested, and the two evaluation passes later
 * write that copy into their output. The root-motion pass delivers the motion sample and the root
 * transform, the pose pass the remaining values and the human poses. Without a bound buffer
 * neither pass writes a pose.
 */
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/kinora/HumanPoseOps.h"
#include "Modules/Animation/kinora/MotionSample.h"

void AnimationPosePlayable::BindBuffers(const AnimationEvalConstant& constant)
{
    // An allocated node keeps its buffer and the captured pose in it; a changed layout takes
    // effect only after UnbindBuffers.
    if (!m_Allocated && constant.m_ValueConstant)
    {
        m_Pose = kinora::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_IsHuman, constant.m_NoSecondPose, m_NodeAllocator);
        // Out of memory: the node stays unbound and plays nothing.
        if (!m_Pose)
            return;
    }
    AnimationPlayable::BindBuffers(constant);
}

void AnimationPosePlayable::UnbindBuffers()
{
    kinora::DestroyAnimationNodeOutput(m_Pose, m_NodeAllocator);
    // The captured pose goes with the buffer, and the passes rely on null to know that there is
    // nothing to play.
    m_Pose = nullptr;
    AnimationPlayable::UnbindBuffers();
}

void AnimationPosePlayable::SnapshotPass(const AnimationEvalConstant& constant, void* buffer)
{
    if (m_CaptureRequested && m_Pose && buffer)
    {
        const kinora::AnimationNodeOutput& source = *static_cast<const kinora::AnimationNodeOutput*>(buffer);
        kinora::CopyAnimationNodeOutput(*m_Pose, source, constant.m_IsHuman, kinora::kFullHumanPoseMask, true);
        m_Pose->m_HasMotion = source.m_HasMotion;
        m_Pose->m_Reserved = source.m_Reserved;
        // A pose pass clears the root's mask entries in its output, so the copied mask may lack
        // them. They are set again because the root-motion pass hands them on with the root
        // values.
        if (constant.m_RootAnimated)
            kinora::ValueArrayTransformMaskFill(*m_Pose->m_ValuesMask, constant.m_Root, 1);
    }
    m_CaptureRequested = 0;
    AnimationPlayable::SnapshotPass(constant, buffer);
}

ScriptingClassPtr AnimationPosePlayable::GetPlayableType() const
{
    return GetAnimationPlayableClass("AnimationPosePlayable");
}

void AnimationPosePlayable::EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    kinora::AnimationNodeOutput& out = *output.m_Output;
    out.m_HasMotion = input.m_EvaluateMotion;
    if (!m_Pose)
        return;
    if (input.m_EvaluateMotion)
        kinora::CopyMotionSample(out.m_MotionSample, m_Pose->m_MotionSample, constant.m_IsHuman,
                                 GetEvalHumanMask(input));
    if (constant.m_RootAnimated)
    {
        kinora::ValueArrayTransformCopy(*m_Pose->m_Values, *out.m_Values, constant.m_Root);
        kinora::ValueArrayTransformMaskCopy(*m_Pose->m_ValuesMask, *out.m_ValuesMask, constant.m_Root);
    }
    if (input.m_PartialFloats)
    {
        // The mask-or takes its target first, the copy its source first. Only floats marked in the
        // stored pose are copied, so others in the output keep their values.
        kinora::ValueArrayFloatMaskOr(*out.m_ValuesMask, *m_Pose->m_ValuesMask);
        kinora::ValueArrayFloatMaskedCopy(*m_Pose->m_Values, *out.m_Values, *m_Pose->m_ValuesMask);
    }
}

void AnimationPosePlayable::EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    if (!m_Pose)
        return;
    kinora::AnimationNodeOutput& out = *output.m_Output;
    kinora::ValueArrayMaskOr(*out.m_ValuesMask, *m_Pose->m_ValuesMask);
    // Must precede the masked copy: with the root's entries at 0, the copy leaves alone the root
    // transform that the root-motion pass wrote.
    if (constant.m_RootAnimated)
        kinora::ValueArrayTransformMaskFill(*out.m_ValuesMask, constant.m_Root, 0);
    kinora::ValueArrayMaskedCopy(*m_Pose->m_Values, *out.m_Values, *out.m_ValuesMask);
    if (constant.m_IsHuman)
    {
        kinora::CopyAnimationNodeHumanPoses(out, *m_Pose, GetEvalHumanMask(input));
        out.m_Reserved = 1;
        output.m_FootIKRequested = m_FootIK;
    }
}
