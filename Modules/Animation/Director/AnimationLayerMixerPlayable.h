#pragma once
// Stacks its inputs as layers: input 0 is the base layer and each further
// input overrides or adds to the result of the inputs below it, within the
// layer's skeleton mask (turned into a value mask when the node binds) and
// human mask. Every layer's last result is kept; a controller hands them to
// the pose snapshots of its state machines.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"

namespace kinora
{
struct SkeletonMask;
}

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeLayerMixer;

    struct LayerRecord
    {
        // A private copy; null for none.
        kinora::SkeletonMask* m_SkeletonMask = nullptr;
        kinora::HumanPoseMask m_HumanMask;
        float m_Weight = 0.0f;
        uint8_t m_Reserved = 0;
        uint8_t m_Additive = 0;
    };

    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    void SetInputCount(int32_t count) override;
    bool SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort) override;
    // The input's weight and the layer's weight alike.
    void SetInputWeight(int32_t index, float weight) override;
    // Frees the skeleton mask copies, then as the animation base.
    void Cleanup() override;
    ScriptingClassPtr GetPlayableType() const override;
    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    // Only the connected layers of positive weight gather.
    void GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight) override;
    void BindBuffers(const AnimationEvalConstant& constant) override;
    void UnbindBuffers() override;

    // Ignored for an index past the layers.
    void SetLayerWeight(int32_t index, float weight);
    void SetLayerAdditive(int32_t index, bool additive);
    // The human mask and a copy of the skeleton mask (null: none); the
    // value masks follow at the next binding.
    void SetLayerMask(int32_t index, const kinora::HumanPoseMask& humanMask, const kinora::SkeletonMask* skeletonMask);
    // Null past the layers.
    const LayerRecord* GetLayer(int32_t index) const;
    int32_t GetLayerCount() const { return int32_t(m_Layers.size()); }
    // While bound: the layer's last result, its value mask and whether it
    // moves the root; null or false otherwise.
    const kinora::AnimationNodeOutput* GetLayerResult(int32_t index) const;
    const kinora::ValueArrayMask* GetLayerValueMask(int32_t index) const;
    bool LayerAffectsRoot(int32_t index) const;

private:
    void ResizeLayers();
    void FreeSkeletonMasks();
    void Layer(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output, bool rootMotion);
    void EvaluateSingleLayer(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output, bool rootMotion);
    void BuildLayerValueMask(const AnimationEvalConstant& constant, const kinora::SkeletonMask& mask, kinora::ValueArrayMask& values) const;
    bool ComputeAffectsRoot(const AnimationEvalConstant& constant, const LayerRecord& layer) const;

    dynamic_array<kinora::AnimationNodeOutput*> m_LayerResults;
    dynamic_array<kinora::ValueArrayMask*> m_LayerValueMasks;
    dynamic_array<uint8_t> m_AffectsRoot;
    // 1 where the layer's value mask comes from a skeleton mask; the others
    // are all set, and and-ing with them changes no mask.
    dynamic_array<uint8_t> m_LayerMaskSelects;
    kinora::ValueArray* m_LayerDefaults = nullptr;
    dynamic_array<LayerRecord> m_Layers;
};
