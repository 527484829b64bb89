/*
 * Walks a playable graph from an output's source with an explicit stack and uses that walk to
 * release kit objects. The pre-visit frees a playable's own resources on the way down, and the
 * post-visit frees its channel group once everything reached beneath it is finished. Both work on
 * shared playable fields, which the post-visit clears.
 */
#include "Modules/Audio/Public/Director/AudioPlayable.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The port by which child is continued when reached from parent: its last
// output that is parent when it has two or more outputs, else every input.
int32_t PortOfParentAmongOutputs(const Playable& child, const Playable* parent)
{
    if (child.GetOutputCount() < 2)
        return -1;
    // Stays -1 when the parent is not among the outputs, and the walk then takes every input. For
    // outputs A, B, A and parent A the result is 2.
    int32_t port = -1;
    for (int32_t i = 0; i < child.GetOutputCount(); ++i)
        if (child.GetOutput(i) == parent)
            port = i;
    return port;
}

void ReleaseAudioPlayablePreVisit(AudioPlayable& playable, AudioPlayableWalkContext& context)
{
    playable.ReleaseResources(context.system);
}

void ReleaseAudioPlayablePostVisit(AudioPlayable& playable, AudioPlayableWalkContext&)
{
    // Without an audio manager the kit is not called, but the fields are still cleared. Clearing
    // them also keeps a playable reached by two branches from releasing its group twice.
    if (playable.m_OwnsChannelGroup && playable.m_ChannelGroup && GetAudioManagerPtr())
        AUDIO_KIT_CHECK(playable.m_ChannelGroup->Release());
    playable.m_ChannelGroup = nullptr;
    playable.m_OwnsChannelGroup = false;
}

// One level of the walk; audio is null for a playable that is passed through without visits, and
// nextInput is where the level resumes.
struct AudioWalkFrame
{
    AudioPlayableWalkContext context;
    AudioPlayable* audio;
    int32_t nextInput;
};

} // namespace

void AudioPlayableWalk(AudioPlayableVisit preVisit, AudioPlayableVisit postVisit, AudioPlayableWalkContext context)
{
    if (!context.current)
        return;
    dynamic_array<AudioWalkFrame> stack(kMemTempAlloc);
    // A playable met again on its own path is a cycle: the walk does not go round it.
    core::hash_set<PlayablePortPair, PlayablePortPairHash> path(kMemTempAlloc);
    auto enter = [&](AudioPlayableWalkContext entering) {
        // The key includes the port, so a playable may recur on the path through a different port.
        // On a repeat nothing is pushed and the parent goes on to its next input.
        if (!path.insert(PlayablePortPair{entering.current, entering.port}).second)
            return;
        AudioPlayable* audio = entering.current->GetDataType() == kPlayableDataAudio ? dynamic_cast<AudioPlayable*>(entering.current) : nullptr;
        stack.push_back(AudioWalkFrame{entering, audio, 0});
        if (audio && preVisit)
            preVisit(*audio, stack.back().context);
    };
    enter(context);
    while (!stack.empty())
    {
        AudioWalkFrame& frame = stack.back();
        Playable* const current = frame.context.current;
        Playable* child = nullptr;
        while (!child && frame.nextInput < current->GetInputCount())
        {
            const int32_t i = frame.nextInput++;
            // With port 1 and three inputs, inputs 0 and 2 are skipped.
            if (frame.context.port != -1 && i != frame.context.port)
                continue;
            child = current->GetInputPort(i).source;
        }
        if (child)
        {
            // Copied from the parent's frame, so changes a pre-visit made to its context carry
            // down. The frame reference must not be used after enter, whose push may move the
            // stack's storage.
            AudioPlayableWalkContext childContext = frame.context;
            childContext.current = child;
            childContext.port = PortOfParentAmongOutputs(*child, current);
            enter(childContext);
            continue;
        }
        // Copied because the pop ends the frame's life. Erasing the path entry lets another branch
        // enter the same playable later.
        AudioWalkFrame done = frame;
        stack.pop_back();
        path.erase(PlayablePortPair{done.context.current, done.context.port});
        if (done.audio && postVisit)
            postVisit(*done.audio, done.context);
    }
}

Playable* GetAudioPlayableOutputSource(const AudioPlayableOutput& output)
{
    return output.GetSourcePlayable();
}

void ReleaseAudioPlayableResources(AudioPlayableOutput& output, KitSystem* system)
{
    if (Playable* source = GetAudioPlayableOutputSource(output))
    {
        AudioPlayableWalkContext context;
        context.system = system;
        context.current = source;
        AudioPlayableWalk(&ReleaseAudioPlayablePreVisit, &ReleaseAudioPlayablePostVisit, context);
    }
    // Set even when there was no source to walk.
    output.needsAudioSetup = true;
}
