// The audio manager's part in mixer routing: when a mixer's graph is built
// or re-routed, the sources and mixers that send into it follow.
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"

namespace AudioManagerRoutingDetail
{
// The group resolves and its mixer resolves to that mixer.
bool BelongsTo(const AudioMixerGroup* group, const AudioMixer* mixer)
{
    const AudioMixer* owner = group ? group->GetAudioMixer() : nullptr;
    return owner && owner == mixer;
}
} // namespace AudioManagerRoutingDetail

void AudioManager::RerouteIntoMixer(AudioMixer* mixer)
{
    using AudioManagerRoutingDetail::BelongsTo;
    m_Sources.ForEach([&](AudioFrameClient& client) {
        AudioSource& source = static_cast<AudioSource&>(client);
        if (!mixer || BelongsTo(source.GetOutputAudioMixerGroup(), mixer))
            source.ApplyOutputRouting(*this);
    });
    m_Mixers.ForEach([&](AudioFrameClient& client) {
        AudioMixer& other = static_cast<AudioMixer&>(client);
        if (!mixer || BelongsTo(other.GetOutputGroup(), mixer))
            other.RouteOutput();
    });
}
