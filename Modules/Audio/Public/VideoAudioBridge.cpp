/*
 * Lets video code reach sample providers and their channels through an interface, without calling
 * the audio classes directly. A provider is created and removed by id, while Acquire hands out a
 * reference for the calls that queue, flush or query, to be given back through
 * ReleaseSampleProvider. A channel made for a provider is then routed either to an audio source or
 * to the manager's output group.
 */
#include "Modules/Audio/Public/VideoAudioBridge.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Modules/VideoAudioInterface.h"

namespace
{
class VideoAudioBridge final : public IVideoAudio
{
public:
    uint32_t CreateSampleProvider(uint16_t channels, uint32_t sampleRate) override
    {
        // Id 0 stands for no provider, which is also what GetSampleProviderId answers for null.
        return GetAudioManagerPtr() ? AudioSampleProvider::Create(channels, sampleRate) : 0;
    }
    bool RemoveSampleProvider(uint32_t id) override { return AudioSampleProvider::Remove(id); }
    bool AcquireSampleProvider(uint32_t id, AudioSampleProvider** reference) override { return AudioSampleProvider::Acquire(id, reference); }
    void ReleaseSampleProvider(AudioSampleProvider* provider) override
    {
        // Null is accepted here and in the other calls that take a provider, so callers need not
        // test a failed acquire.
        if (provider)
            provider->Release();
    }
    uint32_t GetSampleProviderId(AudioSampleProvider* provider) override { return provider ? provider->GetId() : 0; }
    uint16_t GetSampleProviderChannelCount(AudioSampleProvider* provider) override { return provider ? provider->GetChannelCount() : 0; }
    uint32_t GetSampleProviderSampleRate(AudioSampleProvider* provider) override { return provider ? provider->GetSampleRate() : 0; }
    uint32_t QueueSampleFrames(AudioSampleProvider* provider, const float* interleaved, uint32_t frames) override
    {
        return provider ? provider->QueueSampleFrames(interleaved, frames) : 0;
    }
    void FlushSampleProvider(AudioSampleProvider* provider) override
    {
        if (provider)
            provider->Flush();
    }
    void SetSampleProviderPadAtStart(AudioSampleProvider* provider, bool pad) override
    {
        if (provider)
            provider->SetPadAtStart(pad);
    }
    AudioSampleProviderChannel* CreateSampleProviderChannel(uint32_t providerId) override
    {
        return AudioSampleProviderChannel::Create(providerId);
    }
    void DestroySampleProviderChannel(AudioSampleProviderChannel* channel) override { AudioSampleProviderChannel::Destroy(channel); }
    bool PlayThroughAudioSource(AudioSampleProviderChannel* channel, Object* audioSource) override
    {
        // The type test must come before the cast below, since the caller passes a plain Object.
        // False means nothing was attached.
        if (!channel || !audioSource || !audioSource->Is<AudioSource>() || !channel->GetSoundChannel().IsValid())
            return false;
        static_cast<AudioSource*>(audioSource)->AddExternalChannel(channel->GetSoundChannel());
        return true;
    }
    bool PlayThroughOutputGroup(AudioSampleProviderChannel* channel) override
    {
        AudioManager* manager = GetAudioManagerPtr();
        SoundChannelInstance* voice = channel ? channel->GetSoundChannel().Get() : nullptr;
        // The voice, the manager and its group must all exist before the voice is moved; otherwise
        // it stays in its present group and the caller gets false.
        if (!manager || !voice || !manager->GetChannelGroup_FX_UseVolume())
            return false;
        AUDIO_KIT_CHECK(voice->setChannelGroup(manager->GetChannelGroup_FX_UseVolume()));
        return true;
    }
};

// The single instance; its address is what removal compares.
VideoAudioBridge gBridge;
} // namespace

void InstallVideoAudioBridge()
{
    SetVideoAudioInterface(&gBridge);
}

void RemoveVideoAudioBridge()
{
    // An interface that someone else has installed since is left in place.
    if (GetVideoAudioInterface() == &gBridge)
        SetVideoAudioInterface(nullptr);
}
