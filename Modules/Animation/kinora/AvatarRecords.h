#pragma once
// The per-animator avatar records: the input of a frame, the memory kept
// from frame to frame, the workspace of the human passes and the output the
// evaluation writes. Each is created from the runtime allocator and released
// through the same one.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/HumanPose.h"
#include "Modules/Animation/kinora/MotionSample.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/ValueArray.h"

class RuntimeBaseAllocator;

namespace kinora
{
struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_Weight = 1.0f;
    // Scales the feet pivot's correction of the root motion.
    float m_FeetPivotWeight = 1.0f;
    // Lets the per-foot pass pull the feet back towards where they were.
    bool m_BlendFeet = false;
    // Makes the human pass write straight into the first human pose.
    bool m_DirectWrite = false;
    // A playable asked for an IK pass on layer 0.
    bool m_IKRequested = false;
    // Runs the per-foot pass after the human pass.
    bool m_StabilizeFeet = false;
    bool m_Reserved1 = false;
};

// Plain data: a copy restores it.
struct AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    // Set until an update with a non-zero delta time.
    bool m_FirstFrame = true;
    // Without a transform hierarchy: the skeleton pose was stored since the
    // last prepare pass.
    bool m_TransformsWritten = false;
};

struct AvatarWorkspace
{
    // Human skeleton poses: local, global and scratch; null for a rig
    // without a human skeleton.
    SkeletonPose* m_HumanLocalPose = nullptr;
    SkeletonPose* m_HumanGlobalPose = nullptr;
    SkeletonPose* m_HumanScratchPose = nullptr;
    // The avatar transform the frame will end with (written by the feet
    // pivot).
    xform m_PredictedAvatarX;
    // Handed to the IK pass: also compute the default hints.
    bool m_IKHints = false;
    // An IK pass is wanted this frame.
    bool m_IKEnabled = false;
    bool m_Reserved = false;
};

// What an animator's evaluation produces: the evaluated values and their
// mask, the avatar skeleton pose (local, and as affine transforms), the root
// motion, and for a humanoid three human poses: the one retargeted, the
// evaluated one and the one the IK callbacks set.
struct AvatarOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    SkeletonPoseAffine* m_SkeletonPoseAffine = nullptr;
    MotionSample* m_MotionSample = nullptr;
    HumanPose* m_HumanPoseBase = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_HumanPoseIK = nullptr;
};

// Null when the allocator gives nothing; Destroy ignores null.
AvatarInput* CreateAvatarInput(RuntimeBaseAllocator& allocator);
void DestroyAvatarInput(AvatarInput* input, RuntimeBaseAllocator& allocator);
AvatarMemory* CreateAvatarMemory(RuntimeBaseAllocator& allocator);
// A copy of memory made from the allocator.
AvatarMemory* CloneAvatarMemory(const AvatarMemory& memory, RuntimeBaseAllocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, RuntimeBaseAllocator& allocator);
// The human poses only when the constant has an avatar skeleton and a human
// with a non-empty skeleton.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& allocator);
// skeletonOnly: only the skeleton pose, and only for a humanoid; else the
// skeleton pose and the affine pose whenever the avatar skeleton has nodes.
// A humanoid gets its three human poses either way. No values yet.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool skeletonOnly, RuntimeBaseAllocator& allocator);
// The values, mask and motion sample, for the value layout; false when the
// allocator gives nothing.
bool CreateAvatarOutputValues(AvatarOutput& output, const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarOutputValues(AvatarOutput& output, RuntimeBaseAllocator& allocator);
// Releases the values too.
void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& allocator);
// A deep copy of every part the output has; null when the allocator gives
// nothing.
AvatarOutput* CloneAvatarOutput(const AvatarOutput& output, RuntimeBaseAllocator& allocator);

// What one playable node produces: values and their mask, root motion, and
// for humanoids its human pose (and a second one unless excluded).
struct AnimationNodeOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    MotionSample m_MotionSample;
    bool m_HasMotion = false;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
    int32_t m_Reserved = 0;
};

AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, bool human, bool excludeSecondPose,
                                               RuntimeBaseAllocator& allocator);
void DestroyAnimationNodeOutput(AnimationNodeOutput* output, RuntimeBaseAllocator& allocator);
void CopyAnimationNodeMotion(AnimationNodeOutput& dst, const AnimationNodeOutput& src, bool human, const HumanPoseMask& mask);
// The second pose only where both have one.
void CopyAnimationNodeHumanPoses(AnimationNodeOutput& dst, const AnimationNodeOutput& src, const HumanPoseMask& mask);
void CopyAnimationNodeOutput(AnimationNodeOutput& dst, const AnimationNodeOutput& src, bool human, const HumanPoseMask& mask, bool humanPoses);
// The motion sample as new and the flag cleared.
void ResetAnimationNodeMotion(AnimationNodeOutput& output);
// The human poses reset and the last field cleared.
void ResetAnimationNodeHumanPoses(AnimationNodeOutput& output);

// The grab transform identity, every degree of freedom and the rest zero.
void ResetHandPose(HandPose& pose);
void CopyHandPoseDoF(HandPose& dst, const HandPose& src);

// The constant has a human with a non-empty skeleton.
bool AvatarIsHuman(const AvatarConstant& constant);
} // namespace kinora
