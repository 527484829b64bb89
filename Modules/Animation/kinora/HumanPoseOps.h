#pragma once
// The operations on human poses: reset, copies, masked copies and clears,
// add and subtract for additive layers, weighting, weighted accumulation,
// masked blends and mirroring. All work in place and cannot fail.
//
// A mask bit k (word k / 32, bit k % 32): 0 the root, 1-55 the muscles,
// 56-59 the goals, 60 and 61 the left and right fingers, 62-82 the
// translation channels.
#include <cstdint>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/HumanPose.h"

namespace kinora
{
inline constexpr HumanPoseMask kFullHumanPoseMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFu};

bool HumanPoseMaskBit(const HumanPoseMask& mask, uint32_t bit);
bool IsFullHumanPoseMask(const HumanPoseMask& mask);

void HumanPoseReset(HumanPose& pose);
void HumanPoseClearForAccumulation(HumanPose& pose);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly);
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseClearMasked(HumanPose& pose, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w);
void HumanPoseAccumulate(HumanPose& acc, const HumanPose& src, float w);
// A total weight below 1 is completed with the identity rotation.
void HumanPoseFinishAccumulation(HumanPose& acc, float totalWeight);
void HumanPoseBlendMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
void HumanPoseAddMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
void HumanPoseMirror(HumanPose& pose);
// The rotation target matching multiplies on the right of goal g (0-3).
float4 HumanGoalAxesOffset(int32_t goal);
} // namespace kinora
