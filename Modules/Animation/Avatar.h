#pragma once
// What an Avatar asset keeps for the builders: its compiled constant, whether
// it is a humanoid, and the human description it was imported with.
#include <cstdint>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace kinora
{
struct AvatarConstant;
}

// Which transform plays which body part, and the part's rotation limits (degrees).
struct HumanBone
{
    core::string m_TransformName;
    core::string m_BodyPartName;
    Vector3f m_LimitMin{0.0f, 0.0f, 0.0f};
    Vector3f m_LimitMax{0.0f, 0.0f, 0.0f};
    Vector3f m_LimitCenter{0.0f, 0.0f, 0.0f};
    float m_LimitAxisLength = 0.0f;
    bool m_UseLimits = false;
};

// A transform's reference pose, by name.
struct SkeletonBone
{
    core::string m_TransformName;
    core::string m_ParentTransformName;
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    Quaternionf m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
};

struct HumanDescription
{
    std::vector<HumanBone> m_HumanBones;
    std::vector<SkeletonBone> m_SkeletonBones;
    // Arm twist, forearm twist, upper leg twist, leg twist, arm stretch, leg stretch, feet spacing.
    float m_HumanTuning[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f};
    float m_ExtraScale = 1.0f;
    core::string m_RootMotionBone;
    bool m_TranslationFlag = false;
    bool m_SkeletonHasParents = true;
};

struct Avatar
{
    core::string m_Name;
    kinora::AvatarConstant* m_Constant = nullptr;
    bool m_IsHuman = false;
    HumanDescription m_HumanDescription;
};
