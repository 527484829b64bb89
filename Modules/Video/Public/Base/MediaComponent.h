#pragma once
// The base of a platform video playback: the table of the video's audio
// tracks, each with where its samples go (an AudioSource in the scene, or
// scripts only), the sample provider they are queued into and the voice
// that plays it. The media loader's audio taps query and prepare tracks
// through it. IsTrackEnabled is read on the decoding thread and
// ClearSampleProviders runs there; the rest is main-thread.
#include <cstdint>
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioSampleProvider;
class AudioSampleProviderChannel;
class Object;

class MediaComponent
{
public:
    struct AudioTrack
    {
        // The target AudioSource's instance id; 0 for none.
        int32_t targetAudioSourceInstanceID = 0;
        bool outputToAudioSource = false;
        AudioSampleProviderChannel* channel = nullptr;
        // A counted reference; null when none.
        AudioSampleProvider* provider = nullptr;
        bool enabled = false;
        bool providerReady = false;
        // The samples are for scripts only and are not played.
        bool apiOnly = false;
    };

    MediaComponent();
    virtual ~MediaComponent();
    MediaComponent(const MediaComponent&) = delete;
    MediaComponent& operator=(const MediaComponent&) = delete;

    // The owner's answer is each new sample provider's pad-at-start switch.
    virtual bool GetPadSampleProvidersAtStart() const = 0;

    // The owner's configuration of the table (new tracks disabled, no target).
    void SetAudioTrackCount(uint16_t count);
    uint16_t GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioTracks.size()); }
    // Null beyond the table.
    AudioTrack* GetAudioTrack(uint16_t track);
    void SetTrackEnabled(uint16_t track, bool enabled);

    // Inside the table and enabled.
    bool IsTrackEnabled(uint16_t track) const;
    // Inside the table and API only, or its target AudioSource resolves.
    bool HasAudioTarget(uint16_t track) const;
    // The track's provider once ready; otherwise one shared null reference.
    AudioSampleProvider* const& GetSampleProviderHandle(uint16_t track) const;
    uint32_t GetSampleProviderId(uint16_t track) const;
    // A provider for the format, and the voice that plays it through the
    // target (or the listener-volume output group); true for no channels or
    // rate, with nothing made. The answer is the track's readiness.
    bool PrepareAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate);
    // The track's AudioSource (loaded by instance id when not in memory), or null.
    Object* GetTargetAudioSource(const AudioTrack& track) const;
    // Every provider skips what it has queued.
    void ClearSampleProviders();

private:
    void ReleaseTrack(AudioTrack& track);

    dynamic_array<AudioTrack> m_AudioTracks;
    // Guards the providers' references against ClearSampleProviders on the decoding thread.
    mutable ReadWriteSpinLock m_ProviderLock;
};
