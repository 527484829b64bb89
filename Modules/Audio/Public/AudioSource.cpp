// The audio source as a component: its class, settings, stored form and
// lifecycle. Playback and the per-frame work are in AudioSourcePlayback.cpp,
// the stored form in AudioSourceSettings.cpp.
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include <algorithm>
#include <cmath>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioSourceComponentDetail
{
// Warn reports this path together with its own line number, so all warnings of the source carry
// the same place.
const char kSourceFile[] = "Modules/Audio/AudioSource";
Type gAudioBehaviourType;
Type gAudioSourceType;
constexpr float kMaximumMoviePitch = 3.0f;

float ClampedVolume(float volume)
{
    if (volume < 0.0f)
        return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

// The cast relies on InitializeClass registering this callback for the audio source type only.
void OnComponentsChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->OnComponentsChanged();
}
} // namespace AudioSourceComponentDetail
using namespace AudioSourceComponentDetail;

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(AudioBehaviour, Behaviour, 180, .isAbstract = true)

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false), m_Mute(false), m_Spatialize(false),
      m_BypassEffects(false), m_BypassListenerEffects(false), m_Priority(128), m_RolloffCustomCurve(kMemAudio),
      m_PanLevelCustomCurve(kMemAudio), m_SpreadCustomCurve(kMemAudio), m_ReverbZoneMixCustomCurve(kMemAudio)
{
    // Each curve gets one key at time 0, so none of these three starts out empty: pan level and
    // reverb zone mix at 1, spread at 0.
    m_PanLevelCustomCurve.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(AnimationCurve::KeyframeType(0.0f, 0.0f));
    m_ReverbZoneMixCustomCurve.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
}

AudioSource::~AudioSource()
{
    // The links sit in lists outside this object, so they must be out before its memory goes, even
    // if CleanupBeforeDelete did not run.
    m_ScheduleLink.Unlink();
    m_AudioLink.Unlink();
    ReleaseAmbisonicData();
}

QUARN_IMPLEMENT_CLASS(AudioSource, AudioBehaviour, 82, .isSealed = true,
                      .initializeClass = &AudioSource::InitializeClass)

void AudioSource::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Adding and removing any component both lead to OnComponentsChanged, since either can change
    // the set or order of filters on the game object.
    handler.RegisterMessageCallback(&gAudioSourceType, kOnDidAddComponent, &OnComponentsChangedMessage, Component::GetClassType());
    handler.RegisterMessageCallback(&gAudioSourceType, kOnDidRemoveComponent, &OnComponentsChangedMessage, Component::GetClassType());
}

void AudioSource::Warn(const char* message) const
{
    // The instance id ties the log entry to this particular source.
    LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, __LINE__);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

AudioClip* AudioSource::ResolveClip() const
{
    return m_AudioClip.Resolve();
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = ClampedVolume(volume);
}

// A refused value leaves the old pitch in place, both in the setting and on the playing voices. An
// accepted one reaches the main channel and every one-shot at once.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        Warn("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        Warn("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    // Backwards play needs the clip's samples in memory. Without a clip
    // nothing plays backwards yet, so the value is kept for the next clip.
    AudioClip* clip = ResolveClip();
    // A movie feeds its clip in real time: neither backwards nor faster than it decodes.
    if (clip && clip->GetMovie())
        pitch = std::clamp(pitch, 0.0f, AudioSourceComponentDetail::kMaximumMoviePitch);
    // Tested after the movie clamp, so a movie clip given -1 ends up at 0 without a warning.
    // Otherwise a negative pitch is refused only if the clip has a nonzero compression format and
    // is not decompressed on load.
    if (pitch < 0.0f && clip && clip->m_CompressionFormat != 0 && clip->m_LoadType != kDecompressOnLoad)
    {
        Warn("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
             "AudioClips which are stored in an uncompressed format or will be decompressed at load time.");
        return;
    }
    m_Pitch = pitch;
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
    for (const SoundChannel& oneShot : m_OneShots)
        if (SoundChannelInstance* channel = oneShot.Get())
        {
            channel->m_Pitch = pitch;
            channel->UpdatePitch();
        }
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->SetLoop(loop);
    // One-shots never loop, whatever the source's setting; only the main channel follows it.
    for (const SoundChannel& oneShot : m_OneShots)
        if (SoundChannelInstance* channel = oneShot.Get())
            channel->SetLoop(false);
}

void AudioSource::SetAudioClip(int32_t clipInstanceID)
{
    // Setting the same clip again returns early, so it does not interrupt playback.
    if (m_AudioClip.GetInstanceID() == clipInstanceID)
        return;
    // Stopped while the old clip is still assigned; the new one is not started here.
    Stop(false);
    m_AudioClip.SetInstanceID(clipInstanceID);
}

void AudioSource::AddToManager()
{
    // Play on awake happens only in a playing world. With a listener present the source plays at
    // once; without one it is marked pending and put into the manager's source list, and its clip
    // starts loading meanwhile. Without a manager neither happens.
    if (m_PlayOnAwake && IsWorldPlaying())
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager && !manager->GetListeners().IsEmpty())
        {
            m_PlayOnAwakePending = false;
            Play(0.0);
        }
        else if (manager)
        {
            // Without a listener the source waits for the next audio update.
            m_PlayOnAwakePending = true;
            if (AudioClip* clip = ResolveClip())
                clip->LoadAudioData();
            manager->GetSources().PushFront(m_AudioLink);
        }
    }
    // Runs in every case, whether or not the source plays on awake.
    ReattachExternalChannels();
}

void AudioSource::RemoveFromManager()
{
    Cleanup();
}

void AudioSource::CleanupBeforeDelete()
{
    // External channels are stopped and forgotten here, ahead of the general cleanup. A voice that
    // is already gone resolves to null and is skipped.
    for (const SoundChannel& channel : m_ExternalChannels)
        if (SoundChannelInstance* voice = channel.Get())
            voice->Stop();
    m_ExternalChannels.clear();
    Cleanup();
    // Unlinked after Cleanup and before the base class takes over, so no list still refers to the
    // source.
    m_ScheduleLink.Unlink();
    m_AudioLink.Unlink();
    AudioBehaviour::CleanupBeforeDelete();
}

void AudioSource::AwakeFromLoad(int32_t mode)
{
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    // A source already added applies its settings right away. One not yet added only refreshes its
    // cached parameters, and only if it has a transform and a listener exists.
    if (IsAddedToManager())
    {
        // The next velocity estimate starts here rather than jumping from the old place.
        if ((mode & (1 | kAwakeFromLoadCreatedFromCode | kAwakeFromLoadActivation)) != 0 && transform)
            m_Cache.position = transform->GetPosition();
        ApplySettings();
    }
    else if (AudioManager* manager = GetAudioManagerPtr(); transform && manager && !manager->GetListeners().IsEmpty())
        UpdateParameterCache();
    AudioBehaviour::AwakeFromLoad(mode);
    // Marked last, whichever branch ran, so the filters are looked at again after loading.
    MarkFiltersDirty();
}

void AudioSource::OnComponentsChanged()
{
    // The mark comes first so that ApplyFilters, called straight after, sees the filters as
    // changed instead of waiting for a later update.
    MarkFiltersDirty();
    ApplyFilters();
}
