#pragma once
// The steps that turn a frame's evaluated values, root motion and human
// poses into the avatar's transforms: the feet pivot, the root motion
// accumulation, the human pass (with the optional per-foot stabilisation),
// the IK pass and the write of the human skeleton into the avatar skeleton;
// for generic rigs the moves between values and skeleton poses and the
// extraction of the root motion bone's motion. The humanoid steps do nothing
// for a constant without a human skeleton.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarRecords.h"

namespace kinora
{
// The first-frame flag stays set only while every update had no time.
void UpdateFirstFrame(AvatarMemory& memory, float deltaTime);
void FeetPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output);
void AccumulateRootMotion(const AvatarConstant& constant, const AvatarInput& input, const AvatarOutput& output, AvatarMemory& memory);
void HumanPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
               bool poseReady);
// left: the left foot (goal 0), else the right (goal 1). With no delta
// time the speed limits cannot be applied: the animated goal is kept.
void StabilizeFoot(bool left, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory, const AvatarWorkspace& workspace,
                   AvatarOutput& output);
// Runs only when the workspace's IK flag is set.
void HumanIKPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace,
                 bool hints);
void WriteHumanToAvatarPose(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output, const AvatarMemory& memory,
                            AvatarWorkspace& workspace);

// Each node from firstNode on (nodes the human node map marks as human
// bones skipped) from the values where bound, else from the default pose.
void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const TransformIndices* bindings,
                          SkeletonPose& pose, const int32_t* humanNodeMap, uint32_t firstNode);
// Every bound component of every node into the values.
void SkeletonPoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const TransformIndices* bindings, ValueArray& values);
// The root motion bone's motion taken out of the values of its chain
// (bindings are per avatar node); chainPose and chainGlobalPose hold the
// chain's node count. Nothing without a root motion chain.
void ExtractGenericRootMotion(const AvatarConstant& constant, const TransformIndices* bindings, const xform& rootX, ValueArray& values,
                              SkeletonPose& chainPose, SkeletonPose& chainGlobalPose);
} // namespace kinora
