#pragma once
// Root motion as it travels through the playable graph: one sample per node,
// mixed by weight (clear, accumulate each input, finish with the weight sum),
// blended for layers and cross-fades, and read back as a velocity.
//
// The sample's groups: the root (delta, gravity weight, auxiliary root), the
// left foot and the right foot (transform, delta and speeds), selected by
// mask bits 0, 56 and 57. Without the human flag only the root group is
// handled; the horizontal weight goes with the human flag, outside the mask.
// The delta time is never blended.
#include <cstdint>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/KinoraMath.h"

namespace kinora
{
// The root motion from the previous sample to this one, in the previous
// root's frame; no scale.
struct MotionDeltaX
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
};

struct MotionSample
{
    float m_DeltaTime = 0.0f;
    MotionDeltaX m_DeltaX;
    float m_GravityWeight = 0.0f;
    xform m_LeftFootX;
    xform m_RightFootX;
    xform m_LeftFootDeltaX;
    xform m_RightFootDeltaX;
    float m_HorizontalWeight = 0.0f;
    float m_LeftFootSpeed = 0.0f;
    float m_LeftFootAngularSpeed = 0.0f;
    float m_RightFootSpeed = 0.0f;
    float m_RightFootAngularSpeed = 0.0f;
    xform m_AuxRootX;
};

bool HasLeftFootGoal(const HumanPoseMask& mask);
bool HasRightFootGoal(const HumanPoseMask& mask);
HumanPoseMask FullHumanPoseMask();

// Zero delta time, weights and speeds, identity transforms.
void InitMotionSample(MotionSample& sample);
// As InitMotionSample, the gravity and horizontal weights kept.
void ResetMotionSampleKeepWeights(MotionSample& sample);
// An empty accumulator: zero translations and rotations, unit scales.
void ClearMotionSample(MotionSample& sample, bool human);
void CopyMotionSample(MotionSample& dst, const MotionSample& src, bool human, const HumanPoseMask& mask);
// Adds weight × src (rotations on the side of acc's); foot speeds take the
// larger of the two.
void AccumulateMotionSample(MotionSample& acc, const MotionSample& src, bool human, const HumanPoseMask& mask, float weight);
// The identity fills a weight sum below 1; the weights are divided by the
// sum, the translations are not.
void FinishMotionSample(MotionSample& acc, bool human, const HumanPoseMask& mask, float weightSum);
// dst toward src by w; w ≥ 1 copies. Foot speeds take the larger of the two.
void BlendMotionSample(MotionSample& dst, const MotionSample& src, bool human, const HumanPoseMask& mask, float w);

inline float3 GetMotionDeltaPosition(const MotionSample& sample) { return sample.m_DeltaX.t; }
inline float4 GetMotionDeltaRotation(const MotionSample& sample) { return sample.m_DeltaX.q; }
xform GetMotionDeltaX(const MotionSample& sample);
inline void SetMotionDeltaPosition(MotionSample& sample, const float3& t) { sample.m_DeltaX.t = t; }
void SetMotionDeltaX(MotionSample& sample, const xform& x);
// Per second; zero for a zero delta time.
float4 GetMotionVelocity(const MotionSample& sample);
float4 GetMotionAngularVelocity(const MotionSample& sample);
} // namespace kinora
