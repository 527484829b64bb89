#pragma once
// Human IK on the human skeleton: the look-at of spine, chest, neck, head and
// eyes, then the four limb goals (position with stretch and a two-bone solve,
// the knee or elbow hint, the end rotation with its twist handed to the
// middle bone). Weights are clamped to [0, 1]; a weight of 0 skips its stage.
//
// The local and global poses must agree on entry; the solver keeps them in
// step along the chains it changes. The scratch pose (of the same skeleton)
// is overwritten. Nothing here fails.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/HumanPose.h"

namespace kinora
{
void HumanSolveIK(const Human& human, const HumanPose& humanPose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose);

// The partial rotation (about the bone's position) that turns the reference's
// look point, reached along -axis in its rotation at the target's distance,
// towards the target; weight scales the vector part before normalising.
float4 HumanAimRotation(const float3& bonePosition, const float3& referencePosition, const float4& referenceRotation, const float3& axis,
                        const float3& target, float weight);

// Nodes top, middle and end of one limb. Stretch lengthens the middle and
// end bones by up to 1 + stretch when the target is beyond reach.
void HumanLimbStretch(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& target, float stretch,
                      SkeletonPose& localPose, SkeletonPose& globalPose);
// The two-bone solve of the limb towards the goal's position, by weight.
void HumanLimbSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const xform& goalX, SkeletonPose& localPose,
                    SkeletonPose& globalPose, float weight);
// Swings the limb about its top-to-end line towards the hint; a limb within
// threshold × its length of straight is left alone, and up to twice that it
// swings partly.
void HumanLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& hintPosition, SkeletonPose& localPose,
                   SkeletonPose& globalPose, float weight, float threshold);
// Gives the end bone of goal 0-3 this global rotation and hands its twist to
// the middle bone.
void HumanSetEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& localPose, SkeletonPose& globalPose,
                         SkeletonPose& scratchPose);
// Moves the end node's rotation relative to its rest into the middle node's
// twist, the end keeping its orientation under the middle's parent.
void HumanLimbTwistHandover(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t middle, int32_t end,
                            int32_t iterations, float thresholdDegrees);
} // namespace kinora
