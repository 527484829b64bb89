/*
 * Turns a clip's settings and data source into a sound handle and lets go of both in order. A clip
 * with a resource is opened by the sound manager, possibly through a preload begun in
 * AfterDataRead and taken over in AwakeFromLoad; script clips, downloads and movies keep their
 * state in lazily created legacy data. CreateSound picks among these sources, and ReloadSound
 * releases the old sound before calling it. The queued bytes are shared under one mutex and leave
 * in the order they came.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include <cstring>
#include "Modules/Audio/Public/AudioClipLegacyData.h"
#include "Modules/Audio/Public/AudioDownloadStream.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioStreamFile.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitSound.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioClipDetail
{
Type gAudioClipType;
constexpr const char* kSourceFile = "Modules/Audio/Public/AudioClip";
// AwakeFromLoad's flag for objects the threaded loader read.
constexpr int32_t kLoadedByThreadedLoader = 2;
constexpr float kShortStreamSeconds = 0.5f;
constexpr size_t kQueuedDataReserve = 65536;

// The instance ID ties the entry to the clip, and the line is passed in so that the entry points
// at the caller and not at this helper.
void ClipLog(const char* message, int32_t mode, int32_t instanceId, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kSourceFile, line);
    entry.instanceID = instanceId;
    SubmitLogEntry(entry);
}

// Null without an audio manager and also while audio is disabled, so one null test in a caller
// covers both.
SoundManager* ClipSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager->GetSoundManager() : nullptr;
}
} // namespace AudioClipDetail

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    // After CleanupBeforeDelete the legacy data is gone and this does nothing; it matters for a
    // clip destroyed without that step.
    ReleaseStream();
    if (m_PreloadedInstance == nullptr)
        return;
    // Deleted before its preload was put into service: the manager disposes
    // the instance once its load has ended (a read may still be in flight).
    if (SoundManager* manager = AudioClipDetail::ClipSoundManager())
        manager->IntegrateKitSound(m_PreloadedInstance, m_Resource, GetSoundFlags(), m_SubsoundIndex, SoundHandle::kLoadStateLoadingBank);
    else
        delete m_PreloadedInstance;
}

using AudioClipDetail::gAudioClipType;
QUARN_IMPLEMENT_CLASS(AudioClip, SampleClip, 83)

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // One template serves every transfer function, so base fields, clip fields and alignment steps
    // keep the same order whichever of them runs.
    SampleClip::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Transfer(m_Ambisonic, "m_Ambisonic");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioClip)

uint32_t AudioClip::GetKitMode() const
{
    // Exactly one of the hardware and software bits is set: these three formats get the first, all
    // others the second.
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    uint32_t mode = kKitModeLoopNormal | kKitMode3D | (hardware ? kKitModeHardware : kKitModeSoftware);
    if (m_IsTrackerFormat)
    {
        // Tracker clips never get the non-blocking bit. One that asks for background loading is
        // reported and then loads blocking.
        mode |= kKitModeAccurateTime;
        if (m_LoadInBackground)
            AudioClipDetail::ClipLog("At present background loading of tracked music files is not supported and will therefore block the "
                                     "system. Consider changing the load type of the AudioClip such that it is loaded when the scene is "
                                     "initialized.",
                                     kLogModeError, GetInstanceID(), __LINE__);
    }
    else if (m_LoadInBackground)
        mode |= kKitModeNonBlocking;
    // Adjusted in a copy, so the serialized setting stays. A stereo stream of 0.4 s becomes
    // compressed in memory, while one of exactly 0.5 s stays a stream. Six channels compressed in
    // memory become a stream unless the compression format is 0.
    int32_t loadType = m_LoadType;
    if (m_Channels < 3 && loadType == kStreaming && m_Length < AudioClipDetail::kShortStreamSeconds)
        loadType = kCompressedInMemory;
    else if (m_Channels >= 3 && loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    // A load type outside these three adds no creation bit.
    if (loadType == kStreaming)
        mode |= kKitModeCreateStream;
    else if (loadType == kCompressedInMemory)
        mode |= kKitModeCreateCompressedSample;
    else if (loadType == kDecompressOnLoad)
        mode |= kKitModeCreateSample;
    return mode;
}

uint32_t AudioClip::GetSoundFlags() const
{
    // Asks for the resolved mode and not m_LoadType: a stereo clip set to streaming but only 0.3 s
    // long is no stream here and gets no flag from this test.
    const bool stream = (GetKitMode() & kKitModeCreateStream) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? kSoundFlagOneChannel : 0;
}

void AudioClip::CreateSoundFromResource()
{
    // Without a resource the present handle is kept, so this does not disturb the sound of a
    // script clip or a download.
    if (AudioClipDetail::ClipSoundManager() != nullptr && !m_Resource.m_Source.empty())
        m_Sound = CreateSound();
}

SoundHandle AudioClip::CreateSound()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    // Script clips are tested before external ones, and both before the resource. Without a
    // manager both tests fail and the function ends at the empty handle below.
    if (manager != nullptr && m_LegacyData && m_LegacyData->isScriptClip)
        return CreateScriptSound(*manager);
    if (manager != nullptr && m_LegacyData && m_LegacyData->isExternal)
    {
        // A stream takes precedence over a movie. For a movie the audio manager does the creating
        // and the caller still receives an empty handle.
        if (m_LegacyData->stream)
            return CreateDownloadSound(*manager);
        if (m_LegacyData->movie)
            GetAudioManagerPtr()->CreateKitSoundFromMovie(this);
        return SoundHandle();
    }
    if (manager == nullptr || m_Resource.m_Source.empty())
        return SoundHandle();
    return manager->GetHandle(m_Resource, m_SubsoundIndex, GetKitMode(), GetSoundFlags(), &GetSoundSource(), false);
}

bool AudioClip::LoadAudioData()
{
    // The result is true even when audio is disabled or no sound came of it, so callers must check
    // the sound itself.
    if (IsClipAudioEnabled())
        CreateSoundFromResource();
    return true;
}

bool AudioClip::UnloadAudioData()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    if (manager == nullptr)
        return true;
    // Taken before the release, while the handle still refers to the sound. Loading that has
    // ended, well or badly, gives no warning.
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    if (m_Sound.IsValid() && state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
        AudioClipDetail::ClipLog("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts "
                                 "may be doing too many dynamic load/unload operations which will negatively affect performance.",
                                 kLogModeWarningWithFileLine, GetInstanceID(), __LINE__);
    // The clip's own handle goes first, then the manager drops what it holds for this sound
    // source.
    m_Sound.Release();
    manager->UnloadClip(&GetSoundSource());
    return true;
}

bool AudioClip::ReloadSound()
{
    if (!IsClipAudioEnabled())
        return false;
    // The old sound is gone before the new one is tried, so a failed reload leaves the clip
    // without a sound.
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

void AudioClip::ReleaseSound()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    if (manager == nullptr)
        return;
    m_Sound.Release();
    // A download's sounds read the stream the clip may let go next: they go now.
    if (!m_Resource.m_Source.empty() || (m_LegacyData && m_LegacyData->stream))
        manager->UnloadClip(&GetSoundSource());
}

void AudioClip::CleanupBeforeDelete()
{
    // The sound must go before the stream: ReleaseSound looks at the stream to decide whether to
    // unload, and the sound may still be reading it. The legacy data holds the stream pointer and
    // goes after both.
    ReleaseSound();
    ReleaseStream();
    m_LegacyData.reset();
    SampleClip::CleanupBeforeDelete();
}

AudioClipLegacyData& AudioClip::LegacyData()
{
    // Created on first use. The reference stays good until CleanupBeforeDelete resets the data.
    if (!m_LegacyData)
        m_LegacyData = std::make_unique<AudioClipLegacyData>();
    return *m_LegacyData;
}

void AudioClip::ReleaseStream()
{
    if (!m_LegacyData || !m_LegacyData->stream)
        return;
    // Unregistered while the clip's reference still keeps the stream alive; the release may be the
    // last one.
    AudioStreamFile::Unregister(m_LegacyData->stream);
    m_LegacyData->stream->Release();
    m_LegacyData->stream = nullptr;
}

bool AudioClip::InitFromStream(AudioDownloadStream* stream, const char* url, void* movie, bool streamed, bool compressed, int32_t soundType)
{
    AudioClipLegacyData& data = LegacyData();
    if (stream)
    {
        // A type given by the caller wins; the URL's extension is consulted only when it is
        // unknown. Both refusals below return before the clip's current stream is touched.
        const int32_t type = soundType != kAudioSoundTypeUnknown ? soundType : AudioSoundTypeOfExtension(AudioURLExtension(url));
        if (type == kAudioSoundTypeUnknown)
        {
            const core::string message =
                Format("Unable to determine the audio type from the URL (%s). Please specify the type.", url ? url : "");
            AudioClipDetail::ClipLog(message.c_str(), kLogModeErrorWithFileLine, GetInstanceID(), __LINE__);
            return false;
        }
        if (IsTrackerSoundType(type) && streamed)
        {
            AudioClipDetail::ClipLog("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they "
                                     "can play.",
                                     kLogModeErrorWithFileLine, GetInstanceID(), __LINE__);
            return false;
        }
        // Retained before the old stream is released, so that passing the stream the clip already
        // holds does not destroy it in between.
        stream->Retain();
        ReleaseStream();
        data.stream = stream;
        data.soundType = type;
        AudioStreamFile::Register(stream);
        data.isExternal = true;
        data.streamStreamed = streamed;
        data.streamCompressed = compressed;
        {
            // Only capacity is reserved, and bytes already queued stay. The lock is needed because
            // growing the vector moves them.
            Mutex::AutoLock guard(AudioQueuedDataMutex());
            data.queuedData.reserve(AudioClipDetail::kQueuedDataReserve);
        }
        // The outcome is not checked: a download that is not streamed usually has no sound yet at
        // this point, and the clip is still set up.
        ReloadSound();
    }
    // Also called with null, which clears an earlier movie and returns before the stream is
    // released, so the stream set above survives.
    SetMovie(movie);
    if (movie)
        ReloadSound();
    return true;
}

void AudioClip::SetMovie(void* movie)
{
    if (!IsClipAudioEnabled())
        return;
    AudioClipLegacyData& data = LegacyData();
    data.movie = movie;
    if (!movie)
        return;
    data.isExternal = true;
    // CreateSound prefers a stream to a movie, so a stream left here would hide the movie.
    ReleaseStream();
    // Movie sound has one fixed format, 16-bit mono at 22050 Hz, which makes 44100 bytes a second.
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    data.sampleFormat = kAudioSampleFormatPCM16;
    data.soundType = kAudioSoundTypeRaw;
}

void* AudioClip::GetMovie() const
{
    return IsClipAudioEnabled() && m_LegacyData ? m_LegacyData->movie : nullptr;
}

void AudioClip::QueueAudioData(const void* data, uint32_t size)
{
    if (!IsClipAudioEnabled() || data == nullptr)
        return;
    // The first call creates the legacy data, so a clip can be fed before anything else set it up;
    // GetQueuedAudioData reports its absence as an error instead.
    AudioClipLegacyData& legacy = LegacyData();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    Mutex::AutoLock guard(AudioQueuedDataMutex());
    legacy.queuedData.insert(legacy.queuedData.end(), bytes, bytes + size);
}

bool AudioClip::GetQueuedAudioData(void* out, uint32_t size)
{
    if (!IsClipAudioEnabled())
        return false;
    if (!m_LegacyData)
    {
        const core::string message =
            Format("Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        AudioClipDetail::ClipLog(message.c_str(), kLogModeErrorWithFileLine, GetInstanceID(), __LINE__);
        return false;
    }
    std::vector<uint8_t>& queue = m_LegacyData->queuedData;
    Mutex::AutoLock guard(AudioQueuedDataMutex());
    // All or nothing: with 100 bytes queued, a request for 40 takes the first 40 and leaves 60,
    // while one for 150 returns false and leaves the queue whole.
    if (queue.size() < size || (out == nullptr && size != 0))
        return false;
    std::memcpy(out, queue.data(), size);
    queue.erase(queue.begin(), queue.begin() + size);
    return true;
}

SoundHandle AudioClip::CreateDownloadSound(SoundManager& manager)
{
    AudioDownloadStream* stream = m_LegacyData->stream;
    // A download played while it arrives is a stream that the kit opens on
    // its own thread, waiting there for the size and the header, and
    // decodes as the bytes come. Any other starts once it is complete; until
    // then the clip has no sound and its owner's next ReloadSound tries again.
    const bool streamed = m_LegacyData->streamStreamed;
    // A failed download never gets a sound, streamed or not.
    if (stream->HasError() || (!streamed && !stream->IsComplete()))
        return SoundHandle();
    const uint32_t mode = kKitModeLoopNormal | kKitMode3D | kKitModeSoftware |
                          (streamed ? kKitModeCreateStream | kKitModeNonBlocking : kKitModeCreateSample);
    KitCreateSoundInfo info;
    info.suggestedSoundType = kKitSoundTypeUnknown; // told by the bytes
    SoundHandle::Instance* instance = nullptr;
    // The stream reaches the loader only as this name, which is why InitFromStream registers it
    // before it reloads the sound.
    const std::string name = AudioStreamFile::NameOf(stream);
    if (manager.LoadKitSound(&instance, name.c_str(), mode, &GetSoundSource(), 0, 0, &info) != kKitOK)
        return SoundHandle();
    // A download has no resource or subsound to refer to, hence the empty resource, no flags and
    // index -1.
    return manager.IntegrateKitSound(instance, StreamedResource(), 0, -1, SoundHandle::kLoadStateLoadingBank);
}

void AudioClip::AfterDataRead()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    // Streams are not preloaded. An instance already held also ends this, since a second preload
    // would overwrite the only pointer to the first.
    if (manager == nullptr || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty() || m_PreloadedInstance)
        return;
    SoundHandle::Instance* instance = nullptr;
    // On success the clip holds the instance until AwakeFromLoad hands it to the manager, or the
    // destructor does.
    if (manager->PreloadKitSound(&instance, m_Resource.m_Source.c_str(), GetKitMode(), &GetSoundSource(), m_Resource.m_Size,
                                 m_Resource.m_Offset) == kKitOK)
        m_PreloadedInstance = instance;
}

void AudioClip::AwakeFromLoad(int32_t mode)
{
    SampleClip::AwakeFromLoad(mode);
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    if (manager == nullptr)
        return;
    if (mode & AudioClipDetail::kLoadedByThreadedLoader)
    {
        // Without a preload the clip stays without a sound here, as a streaming clip does;
        // CreateSoundFromResource can make one later.
        if (m_PreloadedInstance == nullptr)
            return;
        m_Sound = manager->IntegrateKitSound(m_PreloadedInstance, m_Resource, GetSoundFlags(), m_SubsoundIndex,
                                             SoundHandle::kLoadStateLoadingBank);
        // Cleared because the manager has it now; the destructor would otherwise hand it over a
        // second time.
        m_PreloadedInstance = nullptr;
        return;
    }
    // Objects loaded any other way create their sound at once, under the same rule that leaves
    // streams out.
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}
