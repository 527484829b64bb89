#pragma once
// The leaf of every animation graph: samples one clip at the playable's
// local time and writes the values, the frame's root motion and, for a
// humanoid, the human pose into the output it is given. Under a controller
// the blend tree playable sets its clip, speed, mirror, cycle offset, time
// and state every frame; standing directly under a mixer or an output it
// plays with its defaults. It also gives the Animator the range of the
// clip's time line whose events fire this frame.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/ClipMuscle.h"
#include "Modules/Animation/kinora/ClipValues.h"

namespace kinora
{
struct AnimationSetClip;
struct StateMachineMemory;
} // namespace kinora

class AnimationClipPlayable : public AnimationPlayable
{
public:
    static constexpr AnimationNodeKind kNodeKind = kAnimationNodeClip;

    // What binding allocates, freed again by unbinding.
    class Memory
    {
    public:
        virtual ~Memory();

        const kinora::ClipMuscleConstant* m_CompiledClip = nullptr;
        // Which curve of the clip writes which value.
        const kinora::AnimationSetClip* m_ClipBindings = nullptr;
        kinora::StreamedClipCache* m_Cache = nullptr;
        kinora::CurveOutput* m_Samples = nullptr;
        kinora::ClipRootState* m_RootState = nullptr;
        // The same for the previous time.
        kinora::StreamedClipCache* m_PreviousCache = nullptr;
        kinora::CurveOutput* m_PreviousSamples = nullptr;
        // The position inside the current cycle of the last sample.
        float m_CyclePosition = 0.0f;
        uint8_t m_SampledThisFrame = 0;
    };

    AnimationClipPlayable() { m_NodeKind = kNodeKind; }

    void SetTime(double time) override;
    void AdvanceTime(double delta) override;
    Object* GetAsset() override;
    ScriptingClassPtr GetPlayableType() const override;
    void EvaluateRootMotionPass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    void EvaluatePosePass(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output) override;
    // The pose pass of a mixer input of weight w as a source of the mixer's
    // sums: samples as the pass would (scratch takes what sampling writes on
    // the way) and describes them in source, whose defaults stay null when
    // the pass would write nothing. False, with nothing done, for a human
    // binding or a clip without compiled data: the mixer evaluates the
    // input into its scratch output then.
    bool PreparePoseSource(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& scratch, float w,
                           kinora::ClipSampleSource& source);
    void GatherClips(dynamic_array<AnimationClip*>& clips) override;
    void GatherEventRanges(dynamic_array<AnimationClipEventInfo>& ranges, float weight) override;
    void GatherClipNodes(dynamic_array<AnimationPlayable*>& clipNodes) override;
    void BindBuffers(const AnimationEvalConstant& constant) override;
    void UnbindBuffers() override;
    void SetLastEventWeight(float weight) override { m_LastEventWeight = weight; }

    // A different clip marks the node for reallocation; the same one does nothing.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    void SetStateInfo(const AnimatorStateInfo& info) { m_StateInfo = info; }
    const AnimatorStateInfo& GetStateInfo() const { return m_StateInfo; }
    void SetStateMemory(const kinora::StateMachineMemory* memory) { m_StateMemory = memory; }
    void SetWriteDefaultValues(bool write) { m_WriteDefaultValues = write; }
    void SetFootIK(bool footIK) { m_FootIK = footIK; }
    // Normalized times a state's time parameter gives; negative for none.
    void SetTimeParameterTimes(float previous, float current)
    {
        m_TimeParameterPrevious = previous;
        m_TimeParameterCurrent = current;
    }
    float GetTimeParameterPrevious() const { return m_TimeParameterPrevious; }
    float GetTimeParameterCurrent() const { return m_TimeParameterCurrent; }
    float GetSpeed() const { return m_Speed; }
    bool GetMirror() const { return m_Mirror; }
    float GetCycleOffset() const { return m_CycleOffset; }
    bool GetWriteDefaultValues() const { return m_WriteDefaultValues; }
    const Memory& GetMemory() const { return m_Memory; }
    float GetPreviousTime() const { return m_PreviousTime; }
    // The local time the next event range starts from.
    void SetPreviousTime(float time) { m_PreviousTime = time; }
    float GetLastEventWeight() const { return m_LastEventWeight; }
    // The compiled clip's stop minus start time; 0 without a compiled clip.
    float GetClipLength() const;

private:
    kinora::ClipSampleParams SampleParams(const AnimationEvalInput& input) const;
    // Samples at a normalized time into the given cache and samples; the
    // position inside the cycle.
    float Sample(float normalizedTime, kinora::StreamedClipCache& cache, kinora::CurveOutput& samples) const;
    const kinora::ValueArray* Defaults(const AnimationEvalConstant& constant, const AnimationEvalInput& input) const;
    AnimationClipEventInfo MakeEventRange(const kinora::ClipMuscleConstant& compiled, float weight, bool becameActive, bool becameInactive) const;

    Memory m_Memory;
    float m_PreviousTime = 0.0f;
    float m_LastEventWeight = 0.0f;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaultValues = true;
    float m_TimeParameterPrevious = -1.0f;
    float m_TimeParameterCurrent = -1.0f;
    bool m_Loop = false;
    const kinora::StateMachineMemory* m_StateMemory = nullptr;
    AnimatorStateInfo m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    bool m_FootIK = true;
    bool m_HasHumanoidCurves = false;
    bool m_HasMotionOrRootCurves = false;
    bool m_GenericRootMotion = false;
};
