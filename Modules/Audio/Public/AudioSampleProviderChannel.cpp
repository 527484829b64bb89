/*
 * Connects a sample provider to the audio kit: Create takes a counted reference to the provider,
 * and Start builds a unit around ReadCallback and plays it on a voice wrapped in a SoundChannel.
 * From then on the mixer pulls frames by way of the callback, which finds its channel through the
 * unit's user data. Teardown runs the other way, voice first, then unit, then provider, because
 * the callback reads from the provider. A list of live channels lets ReleaseAll reach them all.
 */
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"

namespace
{
std::vector<AudioSampleProviderChannel*>& LiveChannels()
{
    static std::vector<AudioSampleProviderChannel*> channels;
    return channels;
}

// The kit's result for a unit that has nothing to read from.
constexpr KitResult kNoProvider = 33;
} // namespace

AudioSampleProviderChannel* AudioSampleProviderChannel::Create(uint32_t providerId)
{
    AudioSampleProviderChannel* channel = new AudioSampleProviderChannel();
    // Listed before anything can fail, so the failure path can use the ordinary destructor, which
    // copes with a missing provider, unit or voice. An unknown id also keeps Start from running,
    // as it needs m_Provider.
    LiveChannels().push_back(channel);
    if (!AudioSampleProvider::Acquire(providerId, &channel->m_Provider) || !channel->Start())
    {
        Destroy(channel);
        return nullptr;
    }
    return channel;
}

void AudioSampleProviderChannel::Destroy(AudioSampleProviderChannel* channel)
{
    delete channel;
}

void AudioSampleProviderChannel::ReleaseAll()
{
    // ReleaseKitObjects does not touch the list, so the iteration stays valid; the channels keep
    // their provider references.
    for (AudioSampleProviderChannel* channel : LiveChannels())
        channel->ReleaseKitObjects();
}

AudioSampleProviderChannel::~AudioSampleProviderChannel()
{
    // Must precede the provider's release, since the read callback uses m_Provider for as long as
    // the unit plays.
    ReleaseKitObjects();
    std::vector<AudioSampleProviderChannel*>& channels = LiveChannels();
    channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
    if (m_Provider)
        m_Provider->Release();
}

bool AudioSampleProviderChannel::Start()
{
    AudioManager* manager = GetAudioManagerPtr();
    KitSystem* system = manager && !manager->IsAudioDisabled() ? manager->GetKitSystem() : nullptr;
    if (!system)
        return false;
    // ReadCallback ignores how many frames were consumed, so the provider itself has to fill the
    // whole block when it runs dry.
    m_Provider->SetPadWithSilence(true);
    // Zeroed first, so the name stays terminated even if strncpy fills all the bytes it is given.
    KitDSPDescription description{};
    std::strncpy(description.name, "AudioSampleProviderChannel", sizeof(description.name) - 1);
    description.channels = m_Provider->GetChannelCount();
    description.read = &AudioSampleProviderChannel::ReadCallback;
    description.userData = this;
    AUDIO_KIT_CHECK(system->CreateDSP(&description, &m_Dsp));
    if (!m_Dsp)
        return false;
    KitChannel* kitChannel = nullptr;
    AUDIO_KIT_CHECK(system->PlayDSP(m_Dsp, nullptr, true, &kitChannel));
    if (!kitChannel)
    {
        ReleaseKitObjects();
        return false;
    }
    AUDIO_KIT_CHECK(kitChannel->SetMode(kKitModeLoopNormal | kKitMode3D | kKitModeSoftware));
    // The voice runs at the provider's own rate, which leaves matching the output rate to the kit.
    AUDIO_KIT_CHECK(kitChannel->SetFrequency(static_cast<float>(m_Provider->GetSampleRate())));
    m_Channel = SoundChannel::Create(SoundHandle(), true, manager->GetSoundManager());
    if (!m_Channel.IsValid())
    {
        ReleaseKitObjects();
        return false;
    }
    m_Channel->SetKitChannel(kitChannel);
    m_Channel->m_Paused = false;
    m_Channel->UpdatePauseState();
    return true;
}

// Stops the voice before releasing the unit it plays. Both members are reset, so a second call,
// such as the destructor's after ReleaseAll, finds nothing left to do.
void AudioSampleProviderChannel::ReleaseKitObjects()
{
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->Stop();
    m_Channel = SoundChannel();
    if (m_Dsp)
        AUDIO_KIT_CHECK(m_Dsp->Release());
    m_Dsp = nullptr;
}

KitResult AudioSampleProviderChannel::ReadCallback(KitDSPState* state, float*, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    void* userData = nullptr;
    state->instance->GetUserData(&userData);
    AudioSampleProviderChannel* channel = static_cast<AudioSampleProviderChannel*>(userData);
    if (!channel || !channel->m_Provider)
        return kNoProvider;
    // The unit was made with the provider's channel count; a block of another shape stays silent.
    if (outChannels != channel->m_Provider->GetChannelCount())
    {
        // Length counts frames, so 1024 frames of 2 channels clear 2048 floats; a negative channel
        // count clears nothing.
        std::memset(out, 0, sizeof(float) * length * static_cast<uint32_t>(std::max(outChannels, 0)));
        return kKitOK;
    }
    channel->m_Provider->ConsumeSampleFrames(out, length * static_cast<uint32_t>(outChannels));
    return kKitOK;
}
