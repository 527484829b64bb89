#pragma once
// The human description's set-up: default bone masses and the folding of
// absent bones' masses, the centre of mass and body rotation of a global
// pose, and the initialisation from the reference pose.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"

namespace kinora
{
enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

// The default mass of each body part (before normalising to shares).
float GetHumanDefaultBoneMass(int32_t bone);
// The default masses divided by their sum (82.5).
void SetDefaultHumanBoneMasses(Human& human);
// Each absent optional bone's mass into its parent, cascading: Neck and
// both shoulders into UpperChest, UpperChest into Chest, Chest into Spine,
// each toe into its foot.
void HumanFoldMissingBoneMasses(Human& human);

// The point that carries a bone's mass, from a global pose of the human
// skeleton.
float3 HumanBoneCenter(const Human& human, const SkeletonPose& globalPose, int32_t bone);
// The mass-weighted mean of the present bones' centres; 0 without mass.
float3 HumanCenterOfMass(const Human& human, const SkeletonPose& globalPose);
// The body frame of the hips, legs and arms, relative to the human's root
// rotation.
float4 HumanBodyRotation(const Human& human, const SkeletonPose& globalPose);

// The node whose direction sets up a bone's joint axes and the length
// factor, from the bones present; -1 when the bone has no child to aim at.
int32_t HumanAxesChild(const Human& human, const SkeletonPose& globalPose, int32_t bone, float& factor);

// The reference body from a global reference pose: root transform and
// scale (the centre of mass's height), the default pose in local form and
// every present bone's joint axes. The global pose must not be the human's
// own default pose.
void InitHuman(Human& human, const SkeletonPose& referenceGlobalPose);
} // namespace kinora
