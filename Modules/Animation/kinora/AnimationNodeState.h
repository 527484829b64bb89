#pragma once
// The animation runtime's evaluation records: a node state (float values
// with their written-masks, a motion record, a human pose) and the blend
// arithmetic over them. The layouts are small value arrays; the human pose
// is a fixed run of muscle values.
#include <cstdint>
#include "Modules/Animation/kinora/KinoraMath.h"

class RuntimeBaseAllocator;

namespace kinora
{
inline constexpr uint32_t kNodeStateHumanValueCount = 8;

struct MotionOutput
{
    float m_DeltaTime = 0.0f;
    float3 m_DeltaT;
    float4 m_DeltaQ{0.0f, 0.0f, 0.0f, 1.0f};
    float3 m_RootT;
    float4 m_RootQ{0.0f, 0.0f, 0.0f, 1.0f};
    // The weight blended in so far; 0 for a motion written directly.
    float m_BlendedWeight = 0.0f;
};

struct AnimationNodeState
{
    uint32_t m_ValueCount = 0;
    float* m_Values = nullptr;
    uint8_t* m_Masks = nullptr;
    MotionOutput m_Motion;
    float m_HumanPose[kNodeStateHumanValueCount] = {};
    bool m_HasHumanPose = false;
    // The two human flags (left and right hand poses written).
    bool m_HumanFlags[2] = {false, false};
};

// Values 0, masks clear, the identity motion; null when the allocator gives nothing.
AnimationNodeState* CreateAnimationNodeState(uint32_t valueCount, RuntimeBaseAllocator& allocator);
void DestroyAnimationNodeState(AnimationNodeState* state, RuntimeBaseAllocator& allocator);

void ResetMotion(MotionOutput& motion);
void ClearMasks(AnimationNodeState& state);
void ResetHumanPose(AnimationNodeState& state);
// Values, masks, motion and, when asked, the human pose.
void CopyNodeState(const AnimationNodeState& source, AnimationNodeState& target, bool withHumanPose);
// Each value the source wrote: weighted into the target, which counts as written.
void BlendValues(const AnimationNodeState& source, AnimationNodeState& target, float weight);
void BlendMotion(const MotionOutput& source, MotionOutput& target, float weight);
void BlendHumanPose(const AnimationNodeState& source, AnimationNodeState& target, float weight);
// Where the target's masks are clear (and the filter's set, when given), the defaults.
void CopyDefaultsWhereUnwritten(const float* defaults, const uint8_t* filter, AnimationNodeState& target);
} // namespace kinora
