#include "Modules/Audio/Public/Director/AudioPlayable.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitChannelGroup.h"

namespace
{
// The port by which child is continued when reached from parent: its last
// output that is parent when it has two or more outputs, else every input.
int32_t PortOfParentAmongOutputs(const PlayableNode& child, const PlayableNode* parent)
{
    if (child.m_OutputCount < 2)
        return -1;
    int32_t port = -1;
    for (uint32_t i = 0; i < child.m_OutputCount; ++i)
        if (child.m_Outputs[i] == parent)
            port = static_cast<int32_t>(i);
    return port;
}

void ReleaseAudioPlayablePreVisit(AudioPlayable& playable, AudioPlayableWalkContext& context)
{
    playable.ReleaseResources(context.system);
}

void ReleaseAudioPlayablePostVisit(AudioPlayable& playable, AudioPlayableWalkContext&)
{
    if (playable.m_OwnsChannelGroup && playable.m_ChannelGroup && GetAudioManagerPtr())
        AUDIO_KIT_CHECK(playable.m_ChannelGroup->Release());
    playable.m_ChannelGroup = nullptr;
    playable.m_OwnsChannelGroup = false;
}
} // namespace

void AudioPlayableWalk(AudioPlayableVisit preVisit, AudioPlayableVisit postVisit, AudioPlayableWalkContext context)
{
    PlayableNode* current = context.current;
    if (!current)
        return;
    AudioPlayable* audio = current->m_Kind == kPlayableKindAudio ? static_cast<AudioPlayable*>(current) : nullptr;
    if (audio && preVisit)
        preVisit(*audio, context);
    for (uint32_t i = 0; i < current->m_InputCount; ++i)
    {
        if (context.port != -1 && static_cast<int32_t>(i) != context.port)
            continue;
        PlayableNode* child = current->m_Inputs[i].playable;
        if (!child)
            continue;
        AudioPlayableWalkContext childContext = context;
        childContext.current = child;
        childContext.port = PortOfParentAmongOutputs(*child, current);
        AudioPlayableWalk(preVisit, postVisit, childContext);
    }
    if (audio && postVisit)
        postVisit(*audio, context);
}

PlayableNode* GetAudioPlayableOutputSource(const AudioPlayableOutput& output)
{
    if (!PlayableHandleIsValid(output.source) || !output.source.m_Node->m_Alive)
        return nullptr;
    return output.source.m_Node;
}

void ReleaseAudioPlayableResources(AudioPlayableOutput& output, KitSystem* system)
{
    if (PlayableNode* source = GetAudioPlayableOutputSource(output))
    {
        AudioPlayableWalkContext context;
        context.system = system;
        context.current = source;
        AudioPlayableWalk(&ReleaseAudioPlayablePreVisit, &ReleaseAudioPlayablePostVisit, context);
    }
    output.needsAudioSetup = true;
}
