#pragma once
// The pose of a humanoid: the root, the look-at target, four limb goals, two
// hands and the muscle values. Record layouts are those of the compiled
// clip's memory block.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/kinora/KinoraMath.h"

namespace kinora
{
struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    static constexpr uint64_t kMinimumSerializedSize = 64;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HandPose
{
    static constexpr uint32_t kDoFCount = 20;

    xform m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HumanPose
{
    static constexpr uint32_t kGoalCount = 4;
    static constexpr uint32_t kDoFCount = 55;
    static constexpr uint32_t kTDoFCount = 21;
    static constexpr int32_t kVersion = 2;

    // Identity root and goals, zero look-at, weights, hints and values.
    HumanPose() = default;

    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};
    float3 m_TDoFArray[kTDoFCount];

    // Version 1 kept 20 translation values in an older order: the entries
    // from the stored count up to the last are cleared, then 7 goes to 17,
    // 6 to 13, 5 to 9 and 4 to 5.
    static void UpgradeTDoFArray(HumanPose& pose, int32_t storedCount);

    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

static_assert(sizeof(HumanGoal) == 96 && sizeof(HandPose) == 144 && sizeof(HumanPose) == 1312);
static_assert(offsetof(HumanPose, m_GoalArray) == 80 && offsetof(HumanPose, m_LeftHandPose) == 464 &&
              offsetof(HumanPose, m_RightHandPose) == 608 && offsetof(HumanPose, m_DoFArray) == 752 &&
              offsetof(HumanPose, m_TDoFArray) == 976);
} // namespace kinora
