// The media loader's audio output: every audio track the owner enables and
// gives a target (a scene AudioSource, or scripts) gets a tap that takes
// its samples, interleaves them and queues them into the track's sample
// provider; an enabled track without a target is played by the platform
// with a volume and mute of its own, here through a sample provider whose
// voice plays in the listener-volume output group. The loader is not ready
// until every tap has been set up on the main thread.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Modules/VideoAudioInterface.h"

namespace
{
const char kSourceFile[] = "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoaderAudio";
} // namespace

struct AVFoundationMediaLoader::AudioTapStorage
{
    PlayerPriv* playerPriv = nullptr;
    // Sized on the decoding thread when the tap is prepared.
    dynamic_array<float> buffer{kMemVideo};
    uint16_t trackIndex = 0;
    std::atomic<bool> stopped{false};
    std::atomic<AudioSampleProvider*> provider{nullptr};
};

struct AVFoundationMediaLoader::DirectAudioOutput
{
    int32_t assetTrack = -1;
    uint32_t providerId = 0;
    AudioSampleProvider* provider = nullptr;
    AudioSampleProviderChannel* channel = nullptr;
};

std::vector<MediaTrackInfo> AVFoundationMediaLoader::AssetAudioTracks() const
{
    return m_PlayerItem ? m_PlayerItem->GetAsset()->TracksWithMediaType(MediaType::kAudio) : std::vector<MediaTrackInfo>();
}

bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    const std::vector<MediaTrackInfo> tracks = AssetAudioTracks();
    if (tracks.empty())
        return true;
    AVFoundationVideoPlayback* owner = m_PlayerPriv.load() ? m_PlayerPriv.load()->playback : nullptr;
    m_AudioFormats.assign(tracks.size(), MediaAudioFormat());
    for (size_t i = 0; i < tracks.size(); ++i)
        m_AudioFormats[i] = MediaAudioFormat{static_cast<double>(tracks[i].sampleRate), tracks[i].channels};
    m_AudioTaps.resize_filled(tracks.size(), nullptr);
    m_PendingAudioTaps = 0;
    auto mix = std::make_shared<MediaAudioMix>();
    std::vector<bool> enabled(tracks.size(), false);
    bool anyDirect = false;
    IVideoAudio* audio = GetVideoAudioInterface();
    // The taps and the direct outputs exist before any track is enabled: the decoding thread starts using them then.
    for (uint16_t i = 0; i < tracks.size(); ++i)
    {
        enabled[i] = tracks[i].decodable && GetAudioFormat(i) && owner && owner->IsTrackEnabled(i);
        if (!enabled[i])
            continue;
        if (owner->HasAudioTarget(i))
        {
            MediaAudioTapCallbacks callbacks;
            callbacks.clientInfo = m_PlayerPriv.load();
            callbacks.init = &AudioTapInit;
            callbacks.finalize = &AudioTapFinalize;
            callbacks.prepare = &AudioTapPrepare;
            callbacks.process = &AudioTapProcess;
            MediaAudioTap* tap = nullptr;
            if (MediaAudioTap::Create(callbacks, kMediaAudioTapCreationFlagPostEffects, &tap) != 0 || !tap)
                return false;
            ++m_PendingAudioTaps;
            static_cast<AudioTapStorage*>(tap->GetStorage())->trackIndex = i;
            m_AudioTaps[i] = tap;
            MediaAudioMixInputParameters parameters;
            parameters.trackIndex = tracks[i].index;
            parameters.tap = MediaRef<MediaAudioTap>(tap);
            mix->inputParameters.push_back(parameters);
            continue;
        }
        anyDirect = true;
        if (!audio)
            continue;
        DirectAudioOutput* output = new DirectAudioOutput();
        output->assetTrack = tracks[i].index;
        output->providerId = audio->CreateSampleProvider(tracks[i].channels, tracks[i].sampleRate);
        if (output->providerId && audio->AcquireSampleProvider(output->providerId, &output->provider))
        {
            output->channel = audio->CreateSampleProviderChannel(output->providerId);
            if (output->channel)
                audio->PlayThroughOutputGroup(output->channel);
        }
        std::lock_guard<std::mutex> lock(m_DirectAudioLock);
        m_DirectAudioOutputs.push_back(output);
    }
    if (anyDirect)
        m_DirectAudioInfos.resize_filled(tracks.size(), DirectAudioInfo());
    for (uint16_t i = 0; i < tracks.size(); ++i)
        m_PlayerItem->SetTrackEnabled(tracks[i].index, enabled[i]);
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

void AVFoundationMediaLoader::ReleaseAudioOutputs()
{
    ++m_TapGeneration;
    for (MediaAudioTap* tap : m_AudioTaps)
        if (tap)
            tap->Release();
    m_AudioTaps.clear();
    m_AudioFormats.clear();
    std::vector<DirectAudioOutput*> outputs;
    {
        std::lock_guard<std::mutex> lock(m_DirectAudioLock);
        outputs.swap(m_DirectAudioOutputs);
    }
    IVideoAudio* audio = GetVideoAudioInterface();
    for (DirectAudioOutput* output : outputs)
    {
        if (audio)
        {
            if (output->channel)
                audio->DestroySampleProviderChannel(output->channel);
            if (output->provider)
                audio->ReleaseSampleProvider(output->provider);
            if (output->providerId)
                audio->RemoveSampleProvider(output->providerId);
        }
        delete output;
    }
}

void AVFoundationMediaLoader::AudioTapInit(MediaAudioTap*, void* clientInfo, void** storageOut)
{
    AudioTapStorage* storage = new (AllocateMemory(sizeof(AudioTapStorage), 8, kMemVideo, 0, kSourceFile, __LINE__)) AudioTapStorage();
    storage->playerPriv = static_cast<PlayerPriv*>(clientInfo);
    *storageOut = storage;
}

void AVFoundationMediaLoader::AudioTapFinalize(MediaAudioTap* tap)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(tap->GetStorage());
    if (!storage)
        return;
    if (AudioSampleProvider* provider = storage->provider.exchange(nullptr))
        if (IVideoAudio* audio = GetVideoAudioInterface())
            audio->ReleaseSampleProvider(provider);
    storage->~AudioTapStorage();
    FreeMemory(storage, kMemVideo);
}

void AVFoundationMediaLoader::MarkAudioTapStopped(MediaAudioTap* tap)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(tap->GetStorage());
    if (!storage)
        return;
    storage->stopped = true;
    // What the tap queued before the stop is not heard either.
    FlushStoppedTapProvider(*storage);
}

void AVFoundationMediaLoader::FlushStoppedTapProvider(AudioTapStorage& storage)
{
    if (AudioSampleProvider* provider = storage.provider.load())
        if (IVideoAudio* audio = GetVideoAudioInterface())
            audio->FlushSampleProvider(provider);
}

void AVFoundationMediaLoader::AudioTapPrepare(MediaAudioTap* tap, uint32_t maxFrames, const MediaAudioFormat& format)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(tap->GetStorage());
    const uint16_t channels = static_cast<uint16_t>(format.channelsPerFrame);
    const uint32_t sampleRate = static_cast<uint32_t>(format.sampleRate);
    // The process callback that follows on this thread writes here.
    storage->buffer.resize_uninitialized(size_t(maxFrames) * channels);
    AVFoundationMediaLoader* loader = storage->playerPriv ? storage->playerPriv->loader : nullptr;
    if (!loader)
        return;
    const uint64_t generation = loader->m_TapGeneration;
    loader->UpdateQueueAdd([loader, tap, generation, maxFrames, channels, sampleRate] {
        loader->AudioTapSetUp(tap, generation, maxFrames, channels, sampleRate);
    });
}

void AVFoundationMediaLoader::AudioTapSetUp(MediaAudioTap* tap, uint64_t tapGeneration, uint32_t, uint16_t channels, uint32_t sampleRate)
{
    // A tap of before the last Close is gone.
    if (tapGeneration != m_TapGeneration || std::find(m_AudioTaps.begin(), m_AudioTaps.end(), tap) == m_AudioTaps.end())
        return;
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(tap->GetStorage());
    AVFoundationVideoPlayback* owner = storage->playerPriv ? storage->playerPriv->playback : nullptr;
    if (!owner || !owner->PrepareAudioTrack(storage->trackIndex, channels, sampleRate))
        return;
    if (IVideoAudio* audio = GetVideoAudioInterface())
    {
        AudioSampleProvider* provider = nullptr;
        if (audio->AcquireSampleProvider(owner->GetSampleProviderId(storage->trackIndex), &provider))
            if (AudioSampleProvider* previous = storage->provider.exchange(provider))
                audio->ReleaseSampleProvider(previous);
    }
    --m_PendingAudioTaps;
    if (m_PlayState == kPlayRequested)
        owner->Play();
}

void AVFoundationMediaLoader::AudioTapProcess(MediaAudioTap* tap, uint32_t frames, uint32_t, MediaAudioBufferList* bufferList, uint32_t* framesOut,
                                              uint32_t* flagsOut)
{
    // The platform plays nothing of a tapped track.
    *framesOut = 0;
    MediaTimeRange range;
    uint32_t obtained = 0;
    if (tap->GetSourceAudio(frames, bufferList, flagsOut, &range, &obtained) != 0)
        return;
    const uint32_t channels = bufferList->numberBuffers;
    if (channels == 0)
        return;
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(tap->GetStorage());
    if (storage->buffer.size() < size_t(obtained) * channels)
        obtained = static_cast<uint32_t>(storage->buffer.size() / channels);
    float* interleaved = storage->buffer.data();
    for (uint32_t c = 0; c < channels; ++c)
    {
        const float* source = bufferList->buffers[c].data;
        for (uint32_t j = 0; j < obtained; ++j)
            interleaved[size_t(j) * channels + c] = source[j];
        bufferList->buffers[c].dataByteSize = 0;
    }
    AVFoundationVideoPlayback* owner = storage->playerPriv ? storage->playerPriv->playback : nullptr;
    if (storage->stopped || !owner || !owner->IsTrackEnabled(storage->trackIndex))
        return;
    const bool valid = MediaTimeIsValid(range.start) && MediaTimeIsValid(range.duration) && range.duration.flags == kMediaTimeFlagValid &&
                       MediaTimeCompare(range.duration, kMediaTimeZero) >= 0;
    if (!valid || MediaTimeCompare(range.duration, kMediaTimeZero) == 0)
    {
        // A seek: what every track queued no longer follows.
        owner->ClearSampleProviders();
        return;
    }
    if (AudioSampleProvider* provider = storage->provider.load())
        if (IVideoAudio* audio = GetVideoAudioInterface())
            audio->QueueSampleFrames(provider, interleaved, obtained);
    // A stop that came between the check above and the queueing has
    // flushed already: drop this slice too.
    if (storage->stopped)
        FlushStoppedTapProvider(*storage);
}

void AVFoundationMediaLoader::PlayDirectAudio(int32_t trackIndex, const float* interleaved, uint32_t frames, uint16_t, uint32_t)
{
    IVideoAudio* audio = GetVideoAudioInterface();
    std::lock_guard<std::mutex> lock(m_DirectAudioLock);
    for (DirectAudioOutput* output : m_DirectAudioOutputs)
        if (output->assetTrack == trackIndex && output->provider && audio)
            audio->QueueSampleFrames(output->provider, interleaved, frames);
}

void AVFoundationMediaLoader::DirectAudioDiscontinuity()
{
    IVideoAudio* audio = GetVideoAudioInterface();
    std::lock_guard<std::mutex> lock(m_DirectAudioLock);
    for (DirectAudioOutput* output : m_DirectAudioOutputs)
        if (output->provider && audio)
            audio->FlushSampleProvider(output->provider);
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track) const
{
    const std::vector<MediaTrackInfo> tracks = AssetAudioTracks();
    if (track >= tracks.size() || tracks[track].languageCode.empty())
        return core::string(kMemString);
    return core::string(tracks[track].languageCode.c_str(), kMemVideo);
}

AudioSampleProvider* AVFoundationMediaLoader::GetSampleProvider(uint16_t track) const
{
    MediaAudioTap* tap = GetAudioTap(track);
    AudioTapStorage* storage = tap ? static_cast<AudioTapStorage*>(tap->GetStorage()) : nullptr;
    AudioSampleProvider* provider = storage ? storage->provider.load() : nullptr;
    IVideoAudio* audio = GetVideoAudioInterface();
    AudioSampleProvider* reference = nullptr;
    if (provider && audio)
        audio->AcquireSampleProvider(audio->GetSampleProviderId(provider), &reference);
    return reference;
}

const MediaAudioFormat* AVFoundationMediaLoader::GetAudioFormat(uint16_t track) const
{
    if (track >= m_AudioFormats.size() || m_AudioFormats[track].channelsPerFrame == 0 || m_AudioFormats[track].sampleRate <= 0.0)
        return nullptr;
    return &m_AudioFormats[track];
}

bool AVFoundationMediaLoader::HasEnabledAudioSource(uint16_t track) const
{
    PlayerPriv* priv = m_PlayerPriv.load();
    if (!priv || !priv->playback || !GetAudioTap(track))
        return false;
    return priv->playback->IsTrackEnabled(track) && priv->playback->HasAudioTarget(track);
}

uint16_t AVFoundationMediaLoader::GetAudioChannelCount(uint16_t track) const
{
    if (!IsReady())
        return 0;
    if (HasEnabledAudioSource(track))
    {
        AudioSampleProvider* provider = GetSampleProvider(track);
        IVideoAudio* audio = GetVideoAudioInterface();
        const uint16_t channels = provider && audio ? audio->GetSampleProviderChannelCount(provider) : 0;
        if (provider && audio)
            audio->ReleaseSampleProvider(provider);
        return channels;
    }
    const MediaAudioFormat* format = GetAudioFormat(track);
    return format ? static_cast<uint16_t>(format->channelsPerFrame) : 0;
}

uint32_t AVFoundationMediaLoader::GetAudioSampleRate(uint16_t track) const
{
    if (!IsReady())
        return 0;
    if (HasEnabledAudioSource(track))
    {
        AudioSampleProvider* provider = GetSampleProvider(track);
        IVideoAudio* audio = GetVideoAudioInterface();
        const uint32_t rate = provider && audio ? audio->GetSampleProviderSampleRate(provider) : 0;
        if (provider && audio)
            audio->ReleaseSampleProvider(provider);
        return rate;
    }
    const MediaAudioFormat* format = GetAudioFormat(track);
    return format ? static_cast<uint32_t>(format->sampleRate) : 0;
}

void AVFoundationMediaLoader::ApplyDirectVolume(uint16_t track, float volume)
{
    const std::vector<MediaTrackInfo> tracks = AssetAudioTracks();
    if (!m_PlayerItem || track >= tracks.size())
        return;
    // The other tracks keep their parameters (their taps above all): only this one's volume changes.
    auto mix = std::make_shared<MediaAudioMix>();
    if (std::shared_ptr<const MediaAudioMix> current = m_PlayerItem->GetAudioMix())
        *mix = *current;
    for (MediaAudioMixInputParameters& parameters : mix->inputParameters)
        if (parameters.trackIndex == tracks[track].index)
        {
            parameters.volume = volume;
            m_PlayerItem->SetAudioMix(mix);
            return;
        }
    MediaAudioMixInputParameters parameters;
    parameters.trackIndex = tracks[track].index;
    parameters.volume = volume;
    mix->inputParameters.push_back(parameters);
    m_PlayerItem->SetAudioMix(mix);
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ApplyDirectVolume(track, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || (m_DirectAudioInfos[track].mute != 0.0f) == mute)
        return;
    m_DirectAudioInfos[track].mute = mute ? 1.0f : 0.0f;
    ApplyDirectVolume(track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}
