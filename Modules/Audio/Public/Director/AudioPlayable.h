#pragma once
// Audio playables and the walk that frees their kit objects when the audio
// system closes: depth first from an audio output's source, a pre-visit and
// a post-visit on every audio playable met, a pass-through playable with
// several outputs continued only through the input matching the output by
// which it was reached.
#include <cstdint>
#include "Modules/Audio/Public/AudioFrameClient.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableOutput.h"

class KitChannelGroup;
class KitSystem;

class AudioPlayable : public Playable
{
public:
    AudioPlayable() : Playable(kPlayableDataAudio) {}
    // Frees what the playable holds in the kit besides its channel group.
    virtual void ReleaseResources(KitSystem*) {}
    KitChannelGroup* m_ChannelGroup = nullptr;
    bool m_OwnsChannelGroup = false;
};

struct AudioPlayableWalkContext
{
    KitSystem* system = nullptr;
    Playable* current = nullptr;
    // -1: continue through every input; otherwise through that input only.
    int32_t port = -1;
};

using AudioPlayableVisit = void (*)(AudioPlayable& playable, AudioPlayableWalkContext& context);
// Keeps its own stack: a chain of any length is walked.
void AudioPlayableWalk(AudioPlayableVisit preVisit, AudioPlayableVisit postVisit, AudioPlayableWalkContext context);

// The audio output of a playable graph. The audio manager's list link lets
// the manager release the output's playables when the audio system closes.
class AudioPlayableOutput : public PlayableOutput, public AudioFrameClient
{
public:
    explicit AudioPlayableOutput(PlayableGraph& graph) : PlayableOutput(graph, kPlayableDataAudio) {}
    // The output mixes no audio of its own in the player loop.
    void CollectProcessors(dynamic_array<PlayableOutputProcessorEntry>&) override {}
    void OnTopologyChanged() override {}

    bool needsAudioSetup = false;
};

// The output's source while its handle is valid and the playable is not being destroyed; null otherwise.
Playable* GetAudioPlayableOutputSource(const AudioPlayableOutput& output);
// Releases the kit objects of every audio playable under the output and
// marks the output as needing its audio set up again.
void ReleaseAudioPlayableResources(AudioPlayableOutput& output, KitSystem* system);
