#pragma once
// The two evaluation passes an Animator's batch update runs per animator on
// job threads: a root-motion pass and an animation pass, both walking the
// animation outputs of its playable graph, evaluating each output's playable
// tree and blending the outputs by weight. Before its pass each output's
// subtree binds the buffers of the nodes that need it.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/kinora/AnimationNodeState.h"
#include "Runtime/Utilities/dynamic_array.h"

// What the passes read of an animator's bound values.
struct AnimatorBindingsConstant
{
    uint32_t m_ValueCount = 0;
    const float* m_DefaultValues = nullptr;
    // The value that carries root motion; -1 for none.
    int32_t m_RootMotionValueIndex = -1;
    bool m_IsHuman = false;
};

struct AnimationPlayableOutputEntry
{
    float m_Weight = 1.0f;
    // The output's resolved animation node; skipped once the handle is stale.
    HPlayable m_Handle = kNullPlayableHandle;
    int32_t m_Mode = 0;
};

struct AnimatorEvaluationWorkspace
{
    int32_t m_OutputMode = 0;
    // The values unwritten entries take; null means the bindings' defaults.
    const float* m_DefaultValues = nullptr;
    bool m_Skip = false;
    bool m_HasHumanPose = false;
    bool m_RootMotion = false;
    // The pass's masks (1 - r, and r on the root-motion value) and values.
    dynamic_array<uint8_t> m_Masks{kMemAnimation};
    dynamic_array<float> m_Values{kMemAnimation};
    kinora::MotionOutput m_Motion;
    const void* m_AnimatorMemory = nullptr;
    const void* m_AnimatorData = nullptr;
    const void* m_AnimatorValue = nullptr;
    // Temporary states made by the walks; the single-output shortcut makes none.
    uint32_t m_TemporaryStatesMade = 0;

    const float* DefaultValues(const AnimatorBindingsConstant& bindings) const
    {
        return m_DefaultValues ? m_DefaultValues : bindings.m_DefaultValues;
    }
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
    // The final state's two human flags after the animation pass.
    bool m_HumanFlags[2] = {false, false};
};

struct AnimatorJobRecord
{
    dynamic_array<AnimationPlayableOutputEntry> m_Outputs{kMemAnimation};
    AnimatorRootMotionRecord* m_Animator = nullptr;
    AnimatorEvaluationWorkspace* m_Workspace = nullptr;
    const AnimatorBindingsConstant* m_Bindings = nullptr;
    kinora::AnimationNodeState* m_Output = nullptr;
};

struct AnimatorPassCallbacks
{
    void (*prepare)(AnimationPlayable& playable, const AnimatorBindingsConstant& bindings);
    void (*begin)(const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace, kinora::AnimationNodeState& target);
    void (*blend)(kinora::AnimationNodeState& accumulator, const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace,
                  const kinora::AnimationNodeState& source, float weight);
    void (*end)(const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace, kinora::AnimationNodeState& target);
    // The playable's evaluation: one of its virtual operations.
    void (AnimationPlayable::*method)(const AnimatorBindingsConstant&, AnimatorEvaluationWorkspace&, kinora::AnimationNodeState&);
};

void EvaluatePlayableGraphForAnimator(AnimatorJobRecord& job, const AnimatorBindingsConstant& bindings, AnimatorEvaluationWorkspace& workspace,
                                      kinora::AnimationNodeState& finalTarget, const AnimatorPassCallbacks& callbacks);
// Unbinds and binds again every node of the subtree that needs reallocation
// or was never bound, clearing the subtree marks on the way.
void BindAnimationPlayableSubtree(AnimationPlayable& playable, const AnimatorBindingsConstant& bindings);
void PrepareAnimatorEvaluation(const void* animatorMemory, const AnimatorBindingsConstant& bindings, const void* data, const void* value,
                               AnimatorEvaluationWorkspace& workspace, bool hasHumanoid, bool rootMotion);
void EvaluateRootMotionPass(AnimatorRootMotionRecord& animator, AnimatorJobRecord& job);
void EvaluateAnimationPass(AnimatorJobRecord& job);
