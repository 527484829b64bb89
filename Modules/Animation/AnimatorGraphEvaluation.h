#pragma once
// The two evaluation passes an Animator's batch update runs per animator on
// job threads: a root-motion pass and an animation pass, both walking the
// animation outputs of its playable graph, evaluating each output's playable
// tree and blending the outputs by weight. Before its pass each output's
// subtree binds the buffers of the nodes that need it.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Runtime/Utilities/dynamic_array.h"

struct AnimationPlayableOutputEntry
{
    float m_Weight = 1.0f;
    // The output's resolved animation node; skipped once the handle is stale.
    HPlayable m_Handle = kNullPlayableHandle;
    int32_t m_Mode = 0;
};

// What the root-motion pass reads of the Animator and writes back to it.
struct AnimatorRootMotionRecord
{
    bool m_IsHuman = false;
    float m_HumanScale = 1.0f;
    kinora::float3 m_AvatarPosition;
    kinora::float4 m_AvatarRotation{0.0f, 0.0f, 0.0f, 1.0f};
    kinora::float3 m_AvatarScale{1.0f, 1.0f, 1.0f, 0.0f};
    // The avatar output's body translation.
    kinora::float3 m_BodyT;

    kinora::float3 m_DeltaPosition;
    kinora::float4 m_DeltaRotation{0.0f, 0.0f, 0.0f, 1.0f};
    kinora::float3 m_Velocity;
    kinora::float3 m_AngularVelocity;
    kinora::float3 m_RootPosition;
    kinora::float4 m_RootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    kinora::float3 m_BodyPosition;
    // The final output's foot-IK and playable-IK requests after the animation pass.
    bool m_HumanFlags[2] = {false, false};
};

struct AnimatorJobRecord
{
    dynamic_array<AnimationPlayableOutputEntry> m_Outputs{kMemAnimation};
    AnimatorRootMotionRecord* m_Animator = nullptr;
    // The input record, its buffers made by CreateEvalInputBuffers.
    AnimationEvalInput* m_Input = nullptr;
    const AnimationEvalConstant* m_Constant = nullptr;
    AnimationEvalOutput* m_Output = nullptr;
    // Temporary outputs made by the walks; the single-output shortcut makes none.
    uint32_t m_TemporaryOutputsMade = 0;
};

struct AnimatorPassCallbacks
{
    void (*prepare)(AnimationPlayable& playable, const AnimationEvalConstant& constant);
    // The playable's evaluation: one of its virtual operations.
    void (AnimationPlayable::*method)(const AnimationEvalConstant&, const AnimationEvalInput&, AnimationEvalOutput&);
};

// Every bound output into finalTarget, through temporary outputs blended by
// output weight unless one output of weight 1 is evaluated straight in.
void EvaluatePlayableGraphForAnimator(AnimatorJobRecord& job, const AnimationEvalConstant& constant, AnimationEvalInput& input,
                                      AnimationEvalOutput& finalTarget, const AnimatorPassCallbacks& callbacks);
// Unbinds and binds again every node of the subtree that needs reallocation
// or was never bound, clearing the subtree marks on the way.
void BindAnimationPlayableSubtree(AnimationPlayable& playable, const AnimationEvalConstant& constant);
// The input record for one pass: the root-motion pass produces the root
// transform and the gravity-weight float, the pose pass everything else.
void PrepareAnimatorEvaluation(const AnimationEvalConstant& constant, AnimationEvalInput& input, bool rootMotion);
void EvaluateRootMotionPass(AnimatorRootMotionRecord& animator, AnimatorJobRecord& job);
void EvaluateAnimationPass(AnimatorJobRecord& job);
