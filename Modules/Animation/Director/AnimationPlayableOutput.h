#pragma once
// The output that feeds an Animator: it resolves the animation node below
// its source (looking through playables of other data types, as the
// animation nodes do for their inputs) and keeps its target Animator's list
// of bound outputs current, detaching and re-attaching on every change of
// source, source port or target.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Director/PlayableOutput.h"

class AnimationPlayable;
class Animator;

// The Animator's two processors of an animation output: the prepare pass
// and the evaluate pass of its batched update.
void PrepareAnimatorOutputs(PlayableOutput* const* outputs, uint32_t count);
void EvaluateAnimatorOutputs(PlayableOutput* const* outputs, uint32_t count);

class AnimationPlayableOutput : public PlayableOutput
{
public:
    explicit AnimationPlayableOutput(PlayableGraph& graph, const char* name = "");
    ~AnimationPlayableOutput() override;

    // The managed "AnimationPlayableOutput".
    ScriptingClassPtr GetPlayableOutputType() const override;
    bool IsOutputOfType(ScriptingClassPtr klass) const override;
    // The prepare and evaluate passes, in phases 0 and 1 for a target that
    // updates with physics (update mode 1), else in phases 3 and 4.
    void CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>& entries) override;
    bool SetSourcePlayable(Playable* playable) override;
    void ReleaseReferencesTo(Object* object) override;
    void SetSourceOutputPort(int32_t port) override;
    // Re-resolves the source and has the target refresh this output.
    void OnTopologyChanged() override;
    void OnDestroy() override;

    void SetTarget(Animator* animator);
    Animator* GetTarget() const { return m_Target; }
    // The animation node the output feeds its target from; null for none.
    AnimationPlayable* GetResolvedSource() const { return m_ResolvedSource; }
    const core::string& GetName() const { return m_Name; }

private:
    void Detach();
    // A negative source port counts as 0.
    void Resolve();
    void ResolveAndAttach();

    Animator* m_Target = nullptr;
    AnimationPlayable* m_ResolvedSource = nullptr;
    core::string m_Name;
};
