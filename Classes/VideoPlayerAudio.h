#pragma once
// The shell video player's sound: each audio track of the movie plays
// through a sample provider whose voice sits in the listener-volume output
// group. The voices are made and destroyed on the main thread; the player's
// decoding thread queues the tracks' samples into them.
#include <mutex>
#include <vector>
#include "Platform/Media/MediaAudioMix.h"
#include "Platform/Media/MediaTrackInfo.h"

class AudioSampleProvider;
class AudioSampleProviderChannel;

class VideoPlayerAudio : public MediaDirectAudioSink
{
public:
    ~VideoPlayerAudio() override { Stop(); }

    // Main thread: voices for the tracks (none without the audio module).
    void Start(const std::vector<MediaTrackInfo>& tracks);
    // Main thread, once nothing decodes into it any more.
    void Stop();

    void PlayDirectAudio(int32_t trackIndex, const float* interleaved, uint32_t frames, uint16_t channels, uint32_t sampleRate) override;
    void DirectAudioDiscontinuity() override;

private:
    struct Voice
    {
        int32_t trackIndex = -1;
        uint32_t providerId = 0;
        AudioSampleProvider* provider = nullptr;
        AudioSampleProviderChannel* channel = nullptr;
    };

    std::mutex m_Lock;
    std::vector<Voice> m_Voices;
};
