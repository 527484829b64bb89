#pragma once
// Holds a copy of an earlier result and plays it back. A capture request is
// served at the next snapshot pass, which copies the buffer it is handed
// (the layer's previous result); from then on both passes give the held
// pose, a state machine mixer putting it in place of an interrupted state.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodePose;

    AnimationPosePlayable() { m_NodeKind = kNodeKind; }

    ScriptingClassPtr GetPlayableType() const override;
    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    // The buffer is an AnimationNodeOutput (or null: nothing to take).
    void SnapshotPass(const AnimationEvalConstant& constant, void* buffer) override;
    void BindBuffers(const AnimationEvalConstant& constant) override;
    void UnbindBuffers() override;

    void RequestCapture() { m_CaptureRequested = 1; }
    bool IsCaptureRequested() const { return m_CaptureRequested != 0; }
    void SetFootIK(bool footIK) { m_FootIK = footIK ? 1 : 0; }
    bool GetFootIK() const { return m_FootIK != 0; }
    const kinora::AnimationNodeOutput* GetPose() const { return m_Pose; }

private:
    kinora::AnimationNodeOutput* m_Pose = nullptr;
    uint8_t m_CaptureRequested = 0;
    uint8_t m_Reserved = 0;
    uint8_t m_FootIK = 0;
};
