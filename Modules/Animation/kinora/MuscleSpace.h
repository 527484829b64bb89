#pragma once
// Human muscle space: a human bone turns about up to three axes of its joint
// frame, each turn a muscle value (0 in the reference pose, ±1 at the
// limits). The conversions between a node's local rotation and its muscle
// triple, the set-up of a joint frame, the retargeting of a human pose onto
// the human skeleton, the translation channels, the folding of absent bones'
// muscles and the twist distribution along the limbs.
//
// Everything works in place on caller-owned poses and cannot fail; a bone the
// avatar lacks, or a node without axes, is left alone.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/HumanPose.h"

namespace kinora
{
// How a bone's joint frame is set up: the pre-rotation (a quaternion, not
// necessarily unit), the axis the frame's Y is taken across, the limits in
// degrees (x, y, z), the sign of each axis, the axes type and the bone-axis
// selector (0 the direction to the child; 1, 2, 3 +X, +Y, +Z; -1, -2 -X, -Y;
// any other value -Z).
struct AxesDescription
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_MainAxis{0.0f, 0.0f, 1.0f, 0.0f};
    // One radian each way, which the limit step reads as no limit.
    float4 m_LimitMin{57.29578f, 57.29578f, 57.29578f, 0.0f};
    float4 m_LimitMax{-57.29578f, -57.29578f, -57.29578f, 0.0f};
    float4 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Type = 1;
    int32_t m_BoneAxis = 0;
};

// The description every body bone starts from: twist about the bone then
// swing, identity pre-rotation, no limit (muscles are angles in radians until
// the avatar's own limits replace them).
const AxesDescription& GetHumanBodyAxesDescription();

// The muscle index driving axis x, y, z of a body bone's joint frame; -1
// where the axis has no muscle or outside the range.
int32_t GetHumanBoneMuscle(int32_t bone, int32_t axis);

// Joint-frame rotation and muscle triple of one axes record, both ways.
float4 AxesQuaternionToMuscles(const Axes& axes, const float4& rotation);
float4 AxesMusclesToQuaternion(const Axes& axes, const float4& muscles);

// The node's muscle triple (lanes x, y, z) from its local rotation; a node
// without axes gives its rotation divided by w.
float4 AxesRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& localPose, int32_t node);
// Writes the node's local rotation; a node without axes gets
// normalize(m.x, m.y, m.z, 1).
void AxesMusclesToRotation(const Skeleton& skeleton, SkeletonPose& localPose, const float4& muscles, int32_t node);

// Fills the node's axes from a description, in the global reference pose;
// the child's direction (times scale) gives the bone axis and the length.
// Flag 0 sets up the mirrored side (x and z signs and the pre-rotation's w
// negated). Returns the pre-rotation; the identity for a node without axes.
float4 SkeletonSetupAxes(Skeleton& skeleton, const SkeletonPose& globalPose, const AxesDescription& description, int32_t node,
                         int32_t child, int32_t flag, float scale);

void HumanApplyBoneMuscles(const Human& human, const HumanPose& humanPose, SkeletonPose& localPose, int32_t humanBone);
// Bones 1 to 24, then the fingers of each hand the human has.
void HumanApplyMuscles(const Human& human, const HumanPose& humanPose, SkeletonPose& localPose);
// The finger muscles of one hand onto its phalanx nodes.
void HandPoseToSkeleton(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& localPose);
// The muscles of absent optional bones (neck, upper chest, chest, shoulders)
// into their neighbours.
void HumanFoldMissingBoneMuscles(const Human& human, HumanPose& humanPose);
// Offsets bones by the 21 translation channels; globalPose is scratch.
void HumanApplyTranslationChannels(const Human& human, const HumanPose& humanPose, const SkeletonPose& defaultPose, SkeletonPose& localPose,
                                   SkeletonPose& globalPose);
// The human skeleton's local pose from a human pose placed by bodyX;
// overridePose (may be null) gives the goals and, after the hips are placed,
// the muscles. scratchHumanPose receives the scaled and placed pose;
// globalPose is scratch.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& humanPose, const HumanPose* overridePose, const xform& bodyX,
                             HumanPose& scratchHumanPose, SkeletonPose& localPose, SkeletonPose& globalPose);

// The default hint of goal 0-3: the elbow, or in front of the knee.
float3 HumanComputeHintPosition(const Human& human, const SkeletonPose& globalPose, int32_t goal);
// rotation · the node's post-rotation (and its inverse), normalised; a node
// without axes keeps the rotation.
float4 HumanJointFrameRotation(const Human& human, int32_t node, const float4& rotation);
float4 HumanJointFrameRotationInverse(const Human& human, int32_t node, const float4& rotation);

// The new local rotation turned so that the bone axis stays where the old
// rotation had it; unchanged for a node without axes.
float4 AxesKeepBoneAxis(const Skeleton& skeleton, const float4& oldRotation, const float4& rotation, int32_t node);
// Moves part of the twist of each upper and lower limb segment into its
// child by the human's twist factors; globalPose is scratch.
void HumanFixTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& globalPose);

// out[bone] = the bone's default mass plus its children's sub-tree masses;
// returns out[bone]. out holds 25 entries.
float HumanSubtreeMass(int32_t humanBone, float* out);
} // namespace kinora
