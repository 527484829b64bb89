#pragma once
// Adds its inputs by weight. Each pass collects the inputs that play (a
// positive weight, a node, no delay running), evaluates each into a scratch
// buffer and accumulates it; what the weights leave missing is filled from
// the defaults unless the pass is additive. One input of weight exactly 1
// is evaluated straight into the caller's output.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeMixer;

    AnimationMixerPlayable();

    void SetInputCount(int32_t count) override;
    bool SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort) override;
    ScriptingClassPtr GetPlayableType() const override;
    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void BindBuffers(const AnimationEvalConstant& constant) override;
    void UnbindBuffers() override;

private:
    void Mix(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output, bool rootMotion);
    void CollectActiveInputs();

    kinora::ValueArrayWeight* m_WeightSums = nullptr;
    kinora::ValueArrayMask* m_SavedFloatMask = nullptr;
    kinora::AnimationNodeOutput* m_Scratch = nullptr;
    dynamic_array<float> m_ActiveWeights;
    dynamic_array<AnimationPlayable*> m_ActiveInputs;
};
