/*
 * Ties a playable graph output to an Animator and keeps that Animator's list of bound outputs in
 * step with it. Changes of source, source port or target run the same sequence: detach from the
 * current target, change the field, resolve the animation node anew, attach again. A topology
 * change only resolves and refreshes, since the binding itself stays.
 */
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

void PrepareAnimatorOutputs(PlayableOutput* const* outputs, uint32_t count)
{
    Animator::PrepareAnimators(outputs, count);
}

void EvaluateAnimatorOutputs(PlayableOutput* const* outputs, uint32_t count)
{
    Animator::EvaluateAnimators(outputs, count);
}

AnimationPlayableOutput::AnimationPlayableOutput(PlayableGraph& graph, const char* name)
    : PlayableOutput(graph, kPlayableDataAnimation), m_Name(name ? name : "", kMemDirector)
{
}

AnimationPlayableOutput::~AnimationPlayableOutput()
{
    Detach();
}

ScriptingClassPtr AnimationPlayableOutput::GetPlayableOutputType() const
{
    return GetAnimationPlayableClass("AnimationPlayableOutput");
}

bool AnimationPlayableOutput::IsOutputOfType(ScriptingClassPtr klass) const
{
    return klass == GetPlayableOutputType() || PlayableOutput::IsOutputOfType(klass);
}

void AnimationPlayableOutput::CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>& entries)
{
    // Without a target the output counts as not physics-driven and lands in phases 3 and 4.
    // Prepare takes the lower phase number of each pair.
    const bool physics = m_Target && m_Target->GetUpdateMode() == 1;
    entries.push_back(PlayableOutputProcessorEntry{&PrepareAnimatorOutputs, physics ? 0u : 3u});
    entries.push_back(PlayableOutputProcessorEntry{&EvaluateAnimatorOutputs, physics ? 1u : 4u});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    Detach();
    const bool set = PlayableOutput::SetSourcePlayable(playable);
    // Runs even if the base refused the playable, because Detach has already taken the output off
    // the target's list.
    ResolveAndAttach();
    return set;
}

void AnimationPlayableOutput::ReleaseReferencesTo(Object* object)
{
    // The null test keeps a null object from matching an unset target. SetTarget still calls into
    // the old Animator to detach, so the object must be alive here.
    if (object && object == m_Target)
        SetTarget(nullptr);
}

void AnimationPlayableOutput::SetSourceOutputPort(int32_t port)
{
    Detach();
    PlayableOutput::SetSourceOutputPort(port);
    ResolveAndAttach();
}

void AnimationPlayableOutput::OnTopologyChanged()
{
    Resolve();
    if (m_Target)
        m_Target->RefreshBoundOutput(*this);
}

void AnimationPlayableOutput::OnDestroy()
{
    Detach();
    // Cleared after detaching, which needs the pointer; the destructor's own Detach then finds no
    // target and does nothing.
    m_Target = nullptr;
}

void AnimationPlayableOutput::SetTarget(Animator* animator)
{
    Detach();
    m_Target = animator;
    ResolveAndAttach();
}

void AnimationPlayableOutput::Detach()
{
    if (m_Target)
        m_Target->RemoveBoundOutput(*this);
}

void AnimationPlayableOutput::Resolve()
{
    Playable* source = GetSourcePlayable();
    const int32_t port = GetSourceOutputPort() < 0 ? 0 : GetSourceOutputPort();
    // The port matters only for a source of another data type: port -1 becomes 0 and leads to that
    // playable's input 0. An animation node is taken as it is.
    m_ResolvedSource = !source ? nullptr
                       : source->GetDataType() == kPlayableDataAnimation
                           ? static_cast<AnimationPlayable*>(source)
                           : AnimationPlayable::GetAnimationInput(source, port);
}

void AnimationPlayableOutput::ResolveAndAttach()
{
    // Resolving comes first so that the Animator sees the new node when the output is added; that
    // node may be null.
    Resolve();
    if (m_Target)
        m_Target->AddBoundOutput(*this);
}
