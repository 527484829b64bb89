/*
 * Manages the audio side of video playback: each track can own a sample provider and a channel
 * that plays it. PrepareAudioTrack discards what a track held, creates a provider and routes it to
 * an audio source, to scripts or to the output group; ReleaseTrack undoes this. Provider pointers
 * change under m_ProviderLock, which flushing and the enabled check take for reading. The handle
 * and id getters report a provider only once its routing has succeeded.
 */
#include "Modules/Video/Public/Base/MediaComponent.h"
#include <atomic>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Modules/VideoAudioInterface.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Video/Public/Base/MediaComponent";

// The flag is written on the main thread and read on the decoding thread.
bool LoadEnabled(const bool& flag)
{
    return std::atomic_ref<const bool>(flag).load(std::memory_order_relaxed);
}
} // namespace

MediaComponent::MediaComponent() : m_AudioTracks(kMemVideo)
{
}

MediaComponent::~MediaComponent()
{
    for (AudioTrack& track : m_AudioTracks)
        ReleaseTrack(track);
}

// The channel goes before the provider it plays. Null members are skipped, so a track that was
// never prepared or is already released can be passed again.
void MediaComponent::ReleaseTrack(AudioTrack& track)
{
    IVideoAudio* audio = GetVideoAudioInterface();
    if (audio && track.channel)
        audio->DestroySampleProviderChannel(track.channel);
    track.channel = nullptr;
    track.providerReady = false;
    AudioSampleProvider* provider = nullptr;
    {
        // The pointer is detached under the write lock, so ClearSampleProviders cannot be flushing
        // it; the release itself then runs outside the lock.
        ReadWriteSpinLock::AutoWriteLock lock(m_ProviderLock);
        provider = track.provider;
        track.provider = nullptr;
    }
    if (audio && provider)
    {
        // The id is read first because the provider is not touched after its release.
        const uint32_t id = audio->GetSampleProviderId(provider);
        audio->ReleaseSampleProvider(provider);
        audio->RemoveSampleProvider(id);
    }
}

void MediaComponent::SetAudioTrackCount(uint16_t count)
{
    // Going from 4 tracks to 2 releases tracks 2 and 3; growing releases none. This runs before
    // the lock is taken because ReleaseTrack takes the same lock for writing.
    for (size_t i = count; i < m_AudioTracks.size(); ++i)
        ReleaseTrack(m_AudioTracks[i]);
    ReadWriteSpinLock::AutoWriteLock lock(m_ProviderLock);
    m_AudioTracks.resize_filled(count, AudioTrack());
}

// The pointer is into the array, so do not keep it across SetAudioTrackCount, which may move the
// elements.
MediaComponent::AudioTrack* MediaComponent::GetAudioTrack(uint16_t track)
{
    return track < m_AudioTracks.size() ? &m_AudioTracks[track] : nullptr;
}

void MediaComponent::SetTrackEnabled(uint16_t track, bool enabled)
{
    if (track < m_AudioTracks.size())
        std::atomic_ref<bool>(m_AudioTracks[track].enabled).store(enabled, std::memory_order_relaxed);
}

bool MediaComponent::IsTrackEnabled(uint16_t track) const
{
    // The lock keeps SetAudioTrackCount from resizing the array between the range check and the
    // read.
    ReadWriteSpinLock::AutoReadLock lock(m_ProviderLock);
    return track < m_AudioTracks.size() && LoadEnabled(m_AudioTracks[track].enabled);
}

bool MediaComponent::HasAudioTarget(uint16_t track) const
{
    if (track >= m_AudioTracks.size())
        return false;
    const AudioTrack& entry = m_AudioTracks[track];
    return entry.apiOnly || GetTargetAudioSource(entry) != nullptr;
}

AudioSampleProvider* const& MediaComponent::GetSampleProviderHandle(uint16_t track) const
{
    // Static because the function returns a reference: returning nullptr directly would bind it to
    // a temporary that dies at the return.
    static AudioSampleProvider* const kNone = nullptr;
    if (track < m_AudioTracks.size() && m_AudioTracks[track].providerReady)
        return m_AudioTracks[track].provider;
    return kNone;
}

uint32_t MediaComponent::GetSampleProviderId(uint16_t track) const
{
    AudioSampleProvider* provider = GetSampleProviderHandle(track);
    IVideoAudio* audio = GetVideoAudioInterface();
    return provider && audio ? audio->GetSampleProviderId(provider) : 0;
}

bool MediaComponent::PrepareAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate)
{
    // Without channels or a sample rate there is nothing to prepare; this counts as success and
    // leaves the track as it is.
    if (channelCount == 0 || sampleRate == 0)
        return true;
    // Also rejects an index past the end, which makes the unchecked m_AudioTracks[track] below
    // valid.
    if (!IsTrackEnabled(track))
        return false;
    IVideoAudio* audio = GetVideoAudioInterface();
    if (!audio)
        return false;
    AudioTrack& entry = m_AudioTracks[track];
    ReleaseTrack(entry);
    const uint32_t id = audio->CreateSampleProvider(channelCount, sampleRate);
    AudioSampleProvider* provider = nullptr;
    // Id 0 means creation failed. An id that was created but could not be acquired is removed
    // again, so it does not linger.
    if (id == 0 || !audio->AcquireSampleProvider(id, &provider))
    {
        if (id != 0)
            audio->RemoveSampleProvider(id);
        return false;
    }
    audio->SetSampleProviderPadAtStart(provider, GetPadSampleProvidersAtStart());
    {
        // From here ClearSampleProviders can flush the provider, but GetSampleProviderHandle still
        // returns null until providerReady is set at the end.
        ReadWriteSpinLock::AutoWriteLock lock(m_ProviderLock);
        entry.provider = provider;
    }
    bool ready = false;
    if (entry.outputToAudioSource)
    {
        Object* target = GetTargetAudioSource(entry);
        // A persistent object is an asset and not a scene instance, so it is not played through.
        // The track stays not ready, and the warning carries the object's id.
        if (target && target->IsPersistent())
        {
            LogEntry warning = MakeLogEntry("Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene.",
                                            kLogModeWarningWithFileLine, kSourceFile, __LINE__);
            warning.instanceID = target->GetInstanceID();
            SubmitLogEntry(warning);
        }
        else if (target)
        {
            entry.channel = audio->CreateSampleProviderChannel(id);
            if (entry.channel)
                audio->PlayThroughAudioSource(entry.channel, target);
            ready = entry.channel != nullptr;
        }
    }
    else if (entry.apiOnly)
        ready = true;
    else
    {
        // Neither a source nor scripts: it plays with the listener's volume.
        entry.channel = audio->CreateSampleProviderChannel(id);
        if (entry.channel)
            audio->PlayThroughOutputGroup(entry.channel);
        ready = entry.channel != nullptr;
    }
    entry.providerReady = ready;
    return ready;
}

// Resolved anew on each call, so a target that no longer resolves or is not an AudioSource gives
// null. Id 0 means no target was set.
Object* MediaComponent::GetTargetAudioSource(const AudioTrack& track) const
{
    if (track.targetAudioSourceInstanceID == 0)
        return nullptr;
    Object* object = ResolvePPtrInstanceID(track.targetAudioSourceInstanceID);
    const Type* audioSource = FindTypeByNameGlobal("AudioSource");
    return object && audioSource && object->IsDerivedFrom(audioSource) ? object : nullptr;
}

// Only flushes the providers; they and their channels stay in place. Holding the read lock
// throughout keeps ReleaseTrack from detaching a provider during its flush.
void MediaComponent::ClearSampleProviders()
{
    IVideoAudio* audio = GetVideoAudioInterface();
    if (!audio)
        return;
    ReadWriteSpinLock::AutoReadLock lock(m_ProviderLock);
    for (const AudioTrack& track : m_AudioTracks)
        if (track.provider)
            audio->FlushSampleProvider(track.provider);
}
