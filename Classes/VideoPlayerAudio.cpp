/*
 * Feeds the decoded sound of a movie into one voice per audio track. Start builds the voices and
 * Stop takes them down, while PlayDirectAudio and DirectAudioDiscontinuity look them up by way of
 * the same list under m_Lock.
 */
#include "Classes/VideoPlayerAudio.h"
#include "Runtime/Modules/VideoAudioInterface.h"

void VideoPlayerAudio::Start(const std::vector<MediaTrackInfo>& tracks)
{
    Stop();
    IVideoAudio* audio = GetVideoAudioInterface();
    if (!audio)
        return;
    std::vector<Voice> voices;
    for (const MediaTrackInfo& track : tracks)
    {
        Voice voice;
        voice.trackIndex = track.index;
        voice.providerId = audio->CreateSampleProvider(track.channels, track.sampleRate);
        // A track that gets no provider is skipped and the others still play. A provider that was
        // created but could not be acquired is removed again.
        if (!voice.providerId || !audio->AcquireSampleProvider(voice.providerId, &voice.provider))
        {
            if (voice.providerId)
                audio->RemoveSampleProvider(voice.providerId);
            continue;
        }
        voice.channel = audio->CreateSampleProviderChannel(voice.providerId);
        if (voice.channel)
            audio->PlayThroughOutputGroup(voice.channel);
        voices.push_back(voice);
    }
    // The list is built outside the lock and swapped in whole, so the decoding thread can't see a
    // half-made one.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Voices.swap(voices);
}

void VideoPlayerAudio::Stop()
{
    std::vector<Voice> voices;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Emptying the list under the lock comes first: from then on no samples can reach the
        // voices destroyed below.
        voices.swap(m_Voices);
    }
    IVideoAudio* audio = GetVideoAudioInterface();
    if (!audio)
        return;
    for (const Voice& voice : voices)
    {
        // Taken down in the reverse order of Start: channel, provider reference, provider.
        if (voice.channel)
            audio->DestroySampleProviderChannel(voice.channel);
        audio->ReleaseSampleProvider(voice.provider);
        audio->RemoveSampleProvider(voice.providerId);
    }
}

void VideoPlayerAudio::PlayDirectAudio(int32_t trackIndex, const float* interleaved, uint32_t frames, uint16_t, uint32_t)
{
    IVideoAudio* audio = GetVideoAudioInterface();
    // Held while queueing, so Stop can't release a provider in the middle of the call.
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const Voice& voice : m_Voices)
        if (voice.trackIndex == trackIndex && audio)
            audio->QueueSampleFrames(voice.provider, interleaved, frames);
}

void VideoPlayerAudio::DirectAudioDiscontinuity()
{
    IVideoAudio* audio = GetVideoAudioInterface();
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const Voice& voice : m_Voices)
        if (audio)
            audio->FlushSampleProvider(voice.provider);
}
