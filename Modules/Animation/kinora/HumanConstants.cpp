/*
 * Serves the humanoid name tables, and the parent and constant value of each bone, through
 * bounds-checked lookups. The tables are constant and local to this file, so the getters can be
 * called in any order. Body bones take their parent from a table, while finger parents are
 * computed from the layout of three consecutive bones per finger and fifteen per hand, left hand
 * first.
 */
#include "Modules/Animation/kinora/HumanConstants.h"

namespace kinora
{
namespace
{
// The order matches the HumanBone enum, and kBodyBoneParents uses the same indices, so a bone
// moved here must move in all three.
const char* const kBodyBones[kHumanBodyBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest",
    "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};

// Trunk and head take indices 0-20, the left leg 21-28, the right leg 29-36, the left arm 37-45
// and the right arm 46-54. There are also 55 bones in the full list, but the two numberings are
// unrelated.
const char* const kBodyMuscles[kHumanBodyMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
    "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close",
    "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out",
    "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
    "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
    "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out"};

const char* const kFingers[kHumanFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanges[kHumanPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerMuscles[kHumanFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Parents of the body bones; the fingers hang from the hands.
const int8_t kBodyBoneParents[kHumanBodyBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};
constexpr int32_t kLeftHandBone = 18;
constexpr int32_t kRightHandBone = 19;

// T is deduced from both the table and the fallback, so the two must agree exactly. A bare nullptr
// would deduce a different type and not compile, hence the casts in the getters.
template <class T, int32_t N>
T Pick(const T (&table)[N], int32_t index, T outside)
{
    return index >= 0 && index < N ? table[index] : outside;
}
} // namespace

const char* GetHumanBodyBoneBaseName(int32_t index)
{
    return Pick(kBodyBones, index, static_cast<const char*>(nullptr));
}

const char* GetHumanBodyMuscleBaseName(int32_t index)
{
    return Pick(kBodyMuscles, index, static_cast<const char*>(nullptr));
}

const char* GetHumanFingerBaseName(int32_t finger)
{
    return Pick(kFingers, finger, static_cast<const char*>(nullptr));
}

const char* GetHumanPhalanxBaseName(int32_t phalanx)
{
    return Pick(kPhalanges, phalanx, static_cast<const char*>(nullptr));
}

const char* GetHumanFingerMuscleBaseName(int32_t muscle)
{
    return Pick(kFingerMuscles, muscle, static_cast<const char*>(nullptr));
}

int32_t GetHumanBoneParent(int32_t bone)
{
    if (bone < 0 || bone >= kHumanBoneCount)
        return -1;
    if (bone < kHumanBodyBoneCount)
        return kBodyBoneParents[bone];
    // The remainder folds both hands onto 0-14. Bone 41 gives 16 % 15 = 1, not a multiple of 3, so
    // its parent is 40; bone 40 gives 0 and hangs from the right hand, 19.
    const int32_t handBone = (bone - kHumanBodyBoneCount) % kHumanHandBoneCount;
    const int32_t hand = bone < kHumanBodyBoneCount + kHumanHandBoneCount ? kLeftHandBone : kRightHandBone;
    // The proximal phalanx hangs from the hand, the others from the previous phalanx.
    return handBone % kHumanPhalanxCount == 0 ? hand : bone - 1;
}

float GetHumanBoneConstantValue(int32_t bone)
{
    return bone >= 0 && bone < kHumanBoneCount ? 1.0f : 0.0f;
}
} // namespace kinora
