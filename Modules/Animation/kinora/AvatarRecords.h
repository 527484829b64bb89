#pragma once
// The per-animator avatar records: the input of a frame, the memory kept
// from frame to frame and the workspace of the human passes. Each is created
// from the runtime allocator and released through the same one.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"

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
    bool m_Reserved0 = false;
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
    bool m_Reserved = false;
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
// The constant has a human with a non-empty skeleton.
bool AvatarIsHuman(const AvatarConstant& constant);
} // namespace kinora
