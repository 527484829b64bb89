#pragma once
// The mixer of one controller state: its first inputs are clip playables
// bound to the leaves of the state's blend tree, weighted by the tree's
// evaluation and timed by the state machine; its last input is a pose
// playable that plays the layer's previous result when a state that keeps
// unwritten values has nothing to play.
#include <cstdint>
#include "Modules/Animation/Director/AnimationMixerPlayable.h"

class AnimationClipPlayable;
class AnimationPosePlayable;
namespace kinora
{
struct AnimationSet;
struct BlendTreeConstant;
struct BlendTreeOutput;
struct StateConstant;
struct StateMachineMemory;
} // namespace kinora

class AnimationBlendTreePlayable : public AnimationMixerPlayable
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeBlendTree;

    AnimationBlendTreePlayable() { m_NodeKind = kNodeKind; }

    // Each clip-naming leaf of the tree, in node order, binds the next clip
    // input to the clip table's entry and to the state; the clip inputs
    // after them lose their clips. Nothing without a tree or a state.
    void BindStateMotions(const kinora::BlendTreeConstant* tree, const kinora::StateConstant* state, const kinora::AnimationSet* clipTable);
    // The weighted leaves onto the bound clip inputs: weight, speed, mirror
    // (flipped by the state's) and cycle offset (half a cycle more for a
    // mirrored state).
    void ApplyBlendTree(const kinora::BlendTreeOutput& leaves, bool stateMirror, float stateCycleOffset);
    // Times every weighted clip input from the state's normalized times and
    // hands it the state's information; true when one has a positive weight.
    bool SetStateTimes(float stateLength, float speedParameter, bool usesTimeParameter, float clipTime, float stateTime, float previousStateTime);
    // The pose input at weight 1, asked to capture; or at weight 0.
    void SetFallbackInput(bool use);
    // Every clip input to weight 0.
    void ClearClipInputWeights();
    // Clip inputs whose weight is not 0.
    uint32_t CountActiveClipInputs() const;

    void SetStateMemory(const kinora::StateMachineMemory* memory) { m_StateMemory = memory; }
    uint32_t GetBoundLeafCount() const { return m_BoundLeafCount; }
    // Null past the clip inputs or for another kind of playable.
    AnimationClipPlayable* GetClipInput(int32_t index) const;
    AnimationPosePlayable* GetFallbackInput() const;
    int32_t GetClipInputCount() const { return GetInputCount() > 0 ? GetInputCount() - 1 : 0; }

private:
    uint8_t m_IKOnFeet = 0;
    uint8_t m_WriteDefaultValues = 1;
    float m_StateSpeed = 1.0f;
    uint32_t m_BoundLeafCount = 0;
    const kinora::StateMachineMemory* m_StateMemory = nullptr;
};
