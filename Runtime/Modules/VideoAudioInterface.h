#pragma once
// What video playback asks of the audio module: sample providers to queue a
// video's sound into, the kit voices that play them, and where those voices
// play (through a scene's audio source, or straight into the output group
// that follows the listener's volume, "FX_UseVol"). Null while the audio
// module is not loaded. Providers are used from the video's decoding thread
// (queueing) and the main thread (everything else).
#include <cstdint>

class AudioSampleProvider;
class AudioSampleProviderChannel;
class Object;

class IVideoAudio
{
public:
    virtual ~IVideoAudio() = default;
    // The new provider's id; 0 for no channels or rate, or without audio.
    virtual uint32_t CreateSampleProvider(uint16_t channels, uint32_t sampleRate) = 0;
    // Drops the registry's reference.
    virtual bool RemoveSampleProvider(uint32_t id) = 0;
    // Replaces *reference (releasing the old one) by a counted reference.
    virtual bool AcquireSampleProvider(uint32_t id, AudioSampleProvider** reference) = 0;
    virtual void ReleaseSampleProvider(AudioSampleProvider* provider) = 0;
    virtual uint32_t GetSampleProviderId(AudioSampleProvider* provider) = 0;
    virtual uint16_t GetSampleProviderChannelCount(AudioSampleProvider* provider) = 0;
    virtual uint32_t GetSampleProviderSampleRate(AudioSampleProvider* provider) = 0;
    // The frames accepted.
    virtual uint32_t QueueSampleFrames(AudioSampleProvider* provider, const float* interleaved, uint32_t frames) = 0;
    // What was queued is skipped.
    virtual void FlushSampleProvider(AudioSampleProvider* provider) = 0;
    virtual void SetSampleProviderPadAtStart(AudioSampleProvider* provider, bool pad) = 0;

    // A voice playing the provider, paused until routed; null on failure.
    virtual AudioSampleProviderChannel* CreateSampleProviderChannel(uint32_t providerId) = 0;
    virtual void DestroySampleProviderChannel(AudioSampleProviderChannel* channel) = 0;
    // Through the audio source (an AudioSource object); false when it is not one.
    virtual bool PlayThroughAudioSource(AudioSampleProviderChannel* channel, Object* audioSource) = 0;
    // Into "FX_UseVol".
    virtual bool PlayThroughOutputGroup(AudioSampleProviderChannel* channel) = 0;
};

IVideoAudio* GetVideoAudioInterface();
void SetVideoAudioInterface(IVideoAudio* audio);
