#pragma once
// How an item plays its audio tracks: per track a volume, and optionally a
// tap that takes the track's samples instead of the platform.
#include <cstdint>
#include <vector>
#include "Platform/Media/MediaAudioTap.h"
#include "Platform/Media/MediaRefCounted.h"

struct MediaAudioMixInputParameters
{
    // The asset track's index.
    int32_t trackIndex = -1;
    float volume = 1.0f;
    MediaRef<MediaAudioTap> tap;
};

struct MediaAudioMix
{
    std::vector<MediaAudioMixInputParameters> inputParameters;

    // The parameters of the track, null when the mix holds none.
    const MediaAudioMixInputParameters* ParametersOf(int32_t trackIndex) const
    {
        for (const MediaAudioMixInputParameters& parameters : inputParameters)
            if (parameters.trackIndex == trackIndex)
                return &parameters;
        return nullptr;
    }
};

// Where the platform's own playback of a track goes: the media layer has no
// sound output, so its owner gives it one. Interleaved frames, the mix's
// volume applied; called on the item's decoding thread.
class MediaDirectAudioSink
{
public:
    virtual ~MediaDirectAudioSink() = default;
    virtual void PlayDirectAudio(int32_t trackIndex, const float* interleaved, uint32_t frames, uint16_t channels, uint32_t sampleRate) = 0;
    // A seek: what was queued no longer follows.
    virtual void DirectAudioDiscontinuity() = 0;
};
