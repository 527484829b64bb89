#pragma once
// A kit voice that plays a sample provider: a unit whose read callback
// consumes the provider's frames (silence while it runs dry) plays paused on
// a free voice, wrapped in a SoundChannel that whoever routes it (an audio
// source, or an output group) un-pauses. Every channel is kept in one set,
// so the audio system's close can release their kit objects. Main thread,
// except the read callback (the mixer thread).
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundChannel.h"

class AudioSampleProvider;
class KitDSP;
struct KitDSPState;

class AudioSampleProviderChannel
{
public:
    // Null (the half-built channel destroyed) when the provider is unknown or the kit refuses.
    static AudioSampleProviderChannel* Create(uint32_t providerId);
    // Stops the voice, releases the unit and the provider.
    static void Destroy(AudioSampleProviderChannel* channel);
    // Stops and drops every channel's voice and unit; the channels stay.
    static void ReleaseAll();

    const SoundChannel& GetSoundChannel() const { return m_Channel; }
    AudioSampleProvider* GetProvider() const { return m_Provider; }

private:
    AudioSampleProviderChannel() = default;
    ~AudioSampleProviderChannel();
    bool Start();
    void ReleaseKitObjects();
    static KitResult ReadCallback(KitDSPState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t outChannels);

    KitDSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    AudioSampleProvider* m_Provider = nullptr;
};
