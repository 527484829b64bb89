// The audio source's playback: its groups in the kit's mix tree, the main
// voice and the one-shots, the schedule and the pause, and the per-frame work.
#include <algorithm>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptFilterWalk.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioSourcePlaybackDetail
{
// Returns null when audio is disabled or the kit system is missing, so a caller that passes the
// null check can use GetKitSystem() without testing it again, as PlayCustomFilter does.
AudioManager* EnabledAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && !manager->IsAudioDisabled() && manager->GetKitSystem() ? manager : nullptr;
}

// Asks for the current parent first, so routing can be applied again and again without moving a
// group that is already in place.
void Reparent(KitChannelGroup& child, KitChannelGroup& parent)
{
    KitChannelGroup* current = nullptr;
    AUDIO_KIT_CHECK(child.GetParentGroup(&current));
    if (current != &parent)
        AUDIO_KIT_CHECK(parent.AddGroup(&child));
}

// Without a game object or a transform the position is the origin.
KitVector WorldPosition(const GameObject* gameObject)
{
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return KitVector{};
    const Vector3f position = transform->GetPosition();
    return KitVector{position.x, position.y, position.z};
}
} // namespace AudioSourcePlaybackDetail
using namespace AudioSourcePlaybackDetail;

// Either resumes a main voice that is still held, or builds a new one, gives it groups, filters
// and settings, and queues the source in the manager's scheduled list. Nothing is heard from a new
// voice here; the queue entry and m_ScheduledTime are what this call leaves behind.
void AudioSource::Play(double time)
{
    AudioManager* manager = EnabledAudioManager();
    if (!manager)
        return;
    if (!IsAddedToManager())
    {
        Warn("Can not play a disabled audio source");
        return;
    }
    AudioClip* clip = ResolveClip();
    if (clip && clip->m_Ambisonic && m_Spatialize)
        Warn("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance attenuation, "
             "and SetSpatializerFloat script calls may not work as expected.");
    // A clip-less source claims its script filter before the chain is built around it.
    if (!clip && !m_Channel.IsValid())
        ClaimCustomFilter();
    // Comes after the claim because it can run ApplyFilters, which puts each unrouted script
    // filter except the claimed one on the wet group. A filter routed that way no longer counts as
    // unrouted and could not be claimed as the sound.
    CreateChannelGroups(*manager);
    if (clip && clip->GetLoadState() == SoundHandle::kLoadStateNone)
        clip->LoadAudioData();

    // A live voice is either resumed, if paused, or stopped and replaced. On the resume path the
    // function returns before m_ScheduledTime is written, so the time passed in is not used.
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->setChannelGroup(m_DryGroup);
        // Not started yet (or held by a pause): resumed rather than restarted.
        if (channel->m_Paused)
        {
            ApplySettings();
            ApplyCacheToChannel(*channel, false);
            UpdateSpatializerData();
            UpdateAmbisonicData();
            ApplyPause();
            return;
        }
        // Also gives up a claimed script filter, which is why PlayCustomFilter claims again.
        // One-shots play on.
        Stop(false);
    }

    if (clip)
        m_Channel = clip->CreateChannel(true, 0);
    else if (!PlayCustomFilter(*manager))
        return;
    // Clip voices can fail to be created; the lines below dereference m_Channel and need it live.
    if (!m_Channel.IsValid())
        return;
    m_Channel->setChannelGroup(m_DryGroup);
    if (clip && clip->m_Ambisonic)
        SetupAmbisonicDecoder(*m_Channel.Get());
    ReactivateEffects(ApplyFiltersAndSettings(m_Channel));

    // Unlinked before it is pushed, so a source that is already waiting moves to the back of the
    // queue with its new time.
    m_ScheduleLink.Unlink();
    m_ScheduledTime = time;
    manager->GetScheduledSources().PushBack(m_ScheduleLink);
}

void AudioSource::ClaimCustomFilter()
{
    if (m_PlayingCustomFilter)
        return;
    // The walk goes on after a match, so the null test in the lambda is what keeps the first
    // unrouted filter rather than the last.
    ForEachAudioScriptFilter(GetGameObjectPtr(), [&](AudioCustomFilter& filter, KitDSP& dsp) {
        if (!m_PlayingCustomFilter && IsUnroutedAudioFilterDSP(dsp))
            m_PlayingCustomFilter = &filter;
    });
    if (!m_PlayingCustomFilter)
        return;
    // The claim is recorded on both sides. StopCustomFilter has to clear both, or the filter would
    // go on pointing at a source that no longer plays it.
    m_PlayingCustomFilter->m_PlayingSource = this;
    MarkFiltersDirty();
}

// Plays the claimed filter's unit itself as the main voice. Each failure path releases the claim,
// so the filter can go back into the ordinary chain at the next ApplyFilters.
bool AudioSource::PlayCustomFilter(AudioManager& manager)
{
    ClaimCustomFilter();
    KitDSP* dsp = m_PlayingCustomFilter ? m_PlayingCustomFilter->GetDSP() : nullptr;
    if (!dsp)
    {
        StopCustomFilter();
        return false;
    }
    KitChannel* kitChannel = nullptr;
    const KitResult result = manager.GetKitSystem()->PlayDSP(dsp, nullptr, true, &kitChannel);
    // Running out of channels is only a warning; other kit failures are logged as errors that
    // carry the source's instance id.
    if (result == kKitErrChannelAlloc)
    {
        Warn("Ran out of virtual channels. Sound will not be played.");
        StopCustomFilter();
        return false;
    }
    if (result != kKitOK)
    {
        const core::string message = Format("Sound could not be played. FMOD Error: %s", KitErrorString(result));
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeErrorWithFileLine, __FILE__, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        StopCustomFilter();
        return false;
    }
    AUDIO_KIT_CHECK(kitChannel->SetMode(kKitModeSoftware | kKitMode3D | kKitModeLoopNormal));
    // A unit has no clip to give a sample rate, so the voice runs at the rate of the kit's
    // software output.
    int32_t rate = 0;
    AUDIO_KIT_CHECK(manager.GetKitSystem()->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    AUDIO_KIT_CHECK(kitChannel->SetFrequency(static_cast<float>(rate)));
    // The instance is built on an empty sound handle and given its kit channel directly, so it
    // never waits for a sound to load.
    m_Channel = SoundChannel::Create(SoundHandle(), true, manager.GetSoundManager());
    m_Channel->SetKitChannel(kitChannel);
    return true;
}

// Takes no part in the schedule: the voice is created, fully set up, and then let go by ApplyPause
// at the end. The main voice is not replaced and its m_Channel handle stays as it is.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = EnabledAudioManager();
    if (!manager)
        return;
    if (!IsAddedToManager())
    {
        Warn("Can not play a disabled audio source");
        return;
    }
    if (clip.m_Ambisonic && m_Spatialize)
        Warn("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance attenuation, "
             "and SetSpatializerFloat script calls will not work as expected.");
    CreateChannelGroups(*manager);
    if (clip.GetLoadState() == SoundHandle::kLoadStateNone)
        clip.LoadAudioData();
    SoundChannel oneShot = clip.CreateChannel(true, 0);
    SoundChannelInstance* channel = oneShot.Get();
    if (!channel)
        return;
    // The flag and the scale are set before UpdateVolume so that the first volume sent already
    // includes them.
    channel->m_IsOneShot = true;
    channel->m_OneShotVolume = volumeScale;
    channel->UpdateVolume();
    channel->SetLoop(false);
    if (clip.m_Ambisonic)
        SetupAmbisonicDecoder(*channel);
    ApplyFilters();
    if (m_DryGroup)
        channel->setChannelGroup(m_DryGroup);
    const KitVector position = WorldPosition(GetGameObjectPtr());
    channel->set3DAttributes(&position, nullptr);
    // Stored before the settings and the pause are applied, because ApplyPause finds one-shots
    // only through this list.
    m_OneShots.insert(m_OneShots.begin(), oneShot);
    ApplySettings();
    const bool isVirtual = ApplyCacheToChannel(*channel, true);
    UpdateSpatializerData();
    UpdateAmbisonicData();
    ReactivateEffects(isVirtual);
    // Being in the source list brings the per-frame update, which moves the voice and later drops
    // it once it has ended.
    manager->GetSources().PushFront(m_AudioLink);
    ApplyPause();
}

// Clears the pending play-on-awake and the start delay as well, so a source stopped before its
// first update does not start afterwards.
void AudioSource::Stop(bool stopOneShots)
{
    m_PlayOnAwakePending = false;
    m_HasScheduledStartDelay = false;
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->Stop();
    // The handle must be emptied before RemoveFromManagerIfIdle, which keeps the source linked
    // while m_Channel is valid.
    m_Channel = SoundChannel();
    if (stopOneShots)
    {
        for (const SoundChannel& oneShot : m_OneShots)
            if (SoundChannelInstance* channel = oneShot.Get())
                channel->Stop();
        m_OneShots.clear();
    }
    StopCustomFilter();
    RemoveFromManagerIfIdle();
}

void AudioSource::StopCustomFilter()
{
    if (!m_PlayingCustomFilter)
        return;
    // Disconnecting the unit lets IsUnroutedAudioFilterDSP accept it again, for a new claim or for
    // the wet group's chain.
    if (KitDSP* dsp = m_PlayingCustomFilter->GetDSP())
        AUDIO_KIT_CHECK(dsp->DisconnectAll(false, true));
    m_PlayingCustomFilter->m_PlayingSource = nullptr;
    m_PlayingCustomFilter = nullptr;
    MarkFiltersDirty();
}

// Unlinks the source from both manager lists, but only when no main voice, one-shot or external
// voice is live. The flag makes external voices not count, which MuteExternalChannels uses when
// the source is being shut down.
void AudioSource::RemoveFromManagerIfIdle(bool ignoreExternalChannels)
{
    if (m_Channel.IsValid() || GetOneShotCount() > 0)
        return;
    DropDeadExternalChannels();
    if (!ignoreExternalChannels && !m_ExternalChannels.empty())
        return;
    // With nothing left to hear, the spatializer is switched off; ReactivateEffects turns it on
    // again when a later voice needs it.
    if (const AudioManager* manager = GetAudioManagerPtr(); manager && manager->GetVirtualizeEffects())
    {
        SetEffectsActive(false);
        m_EffectsVirtualized = true;
    }
    m_ScheduleLink.Unlink();
    m_AudioLink.Unlink();
}

// Counts valid handles rather than the list's size, since ended one-shots stay in the list until
// CollectChannels erases them.
int32_t AudioSource::GetOneShotCount() const
{
    return static_cast<int32_t>(std::count_if(m_OneShots.begin(), m_OneShots.end(), [](const SoundChannel& c) { return c.IsValid(); }));
}

// The schedule link is tested first because a queued voice can still be paused, and would
// otherwise read as not playing. A paused main voice gives false only when no one-shot or external
// voice is live.
bool AudioSource::IsPlaying() const
{
    if (m_ScheduleLink.IsLinked() || GetOneShotCount() > 0)
        return true;
    if (std::any_of(m_ExternalChannels.begin(), m_ExternalChannels.end(), [](const SoundChannel& c) { return c.IsValid(); }))
        return true;
    SoundChannelInstance* channel = m_Channel.Get();
    if (!channel)
        return m_PlayOnAwakePending;
    if (channel->m_Paused)
        return false;
    bool playing = false;
    if (channel->isPlaying(&playing) == kKitOK && playing)
        return true;
    // Still waiting in the sound layer for its sound or its kit voice.
    return channel->GetKitChannel() == nullptr;
}

// Tests the voice handle, not the kit channel below it: it is already true while GetKitChannel()
// still returns null.
bool AudioSource::HasKitChannel() const
{
    return m_Channel.IsValid();
}

void AudioSource::SetScheduledStartDelay(uint64_t dspTick)
{
    // The kit takes the 64-bit tick as two halves: tick 4294967301 is sent as high 1 and low 5.
    if (SoundChannelInstance* channel = m_Channel.Get())
        channel->setDelay(kKitDelayTypeDSPClockStart, static_cast<uint32_t>(dspTick >> 32), static_cast<uint32_t>(dspTick));
}

void AudioSource::ShiftScheduledDelays(uint64_t ticks)
{
    SoundChannelInstance* channel = m_Channel.Get();
    if (!m_HasScheduledStartDelay || !channel)
        return;
    uint32_t high = 0, low = 0;
    channel->getDelay(kKitDelayTypeDSPClockStart, &high, &low);
    // The halves are joined before adding so that a carry is kept: high 0, low 4294967295 plus 1
    // tick gives high 1, low 0.
    const uint64_t shifted = ((static_cast<uint64_t>(high) << 32) | low) + ticks;
    channel->setDelay(kKitDelayTypeDSPClockStart, static_cast<uint32_t>(shifted >> 32), static_cast<uint32_t>(shifted));
}

// Works out one pause state from the application's and the manager's, and gives it to the main
// voice and the one-shots. External voices are left alone. m_PausedSinceDSPClock holds the clock
// at which the pause began, with 0 meaning not paused.
void AudioSource::ApplyPause()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    const uint64_t now = manager->GetDSPClock();
    bool paused = true;
    if (manager->GetIsApplicationPaused())
    {
        // Only the first pause is recorded. If the application resumes while the manager is still
        // paused, the earlier clock stays and the whole span is counted once.
        if (m_PausedSinceDSPClock == 0)
            m_PausedSinceDSPClock = now;
    }
    else
    {
        paused = manager->GetIsPaused();
        if (!paused && m_PausedSinceDSPClock != 0)
        {
            // A scheduled start moves by the length of the pause: paused at 48000 and resumed at
            // 96000, a start due at 100000 becomes 148000.
            ShiftScheduledDelays(now - m_PausedSinceDSPClock);
            m_PausedSinceDSPClock = 0;
        }
        else if (paused && m_PausedSinceDSPClock == 0)
            m_PausedSinceDSPClock = now;
    }
    if (SoundChannelInstance* channel = m_Channel.Get())
    {
        channel->m_Paused = paused;
        channel->UpdatePauseState();
    }
    for (const SoundChannel& oneShot : m_OneShots)
        if (SoundChannelInstance* channel = oneShot.Get())
        {
            channel->m_Paused = paused;
            channel->UpdatePauseState();
        }
}

// Makes only what does not exist yet, so each entry point that needs the groups can call it. It
// also brings the spatializer in line with m_Spatialize, then routes the groups and wakes the
// mixer.
void AudioSource::CreateChannelGroups(AudioManager& manager)
{
    KitSystem* system = manager.GetKitSystem();
    if (!m_DryGroup && system)
    {
        AUDIO_KIT_CHECK(system->CreateChannelGroup("ASrcDryGroup", &m_DryGroup));
        // A new group holds no units, so the chain has to be put on it again.
        MarkFiltersDirty();
    }
    if (!m_WetGroup && system)
    {
        AUDIO_KIT_CHECK(system->CreateChannelGroup("ASrcWetGroup", &m_WetGroup));
        MarkFiltersDirty();
    }
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (!m_SpatializerDSP && !manager.GetSpatializerPlugin().empty())
    {
        // Reached only when the project names a spatializer. After a failure m_SpatializerDSP
        // stays null, so the next call tries again.
        if (const AudioEffectInternal* definition = manager.GetSpatializerDefinition())
        {
            // Creates the unit and fills m_SpatializerData with the block it reads; the two are
            // dropped together in ReleaseSpatializer.
            m_SpatializerDSP = definition->CreateDSP(system, nullptr, nullptr, nullptr, &m_SpatializerData);
            MarkFiltersDirty();
            if (m_SpatializerDSP)
                ApplyFilters();
            else
                Warn("Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure that "
                     "the selected spatializer is compatible with the target.");
        }
        else
            Warn("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, but "
                 "the associated plugin was not found or initialized properly. Please make sure that the selected spatializer is compatible "
                 "with the target.");
    }
    ApplyOutputRouting(manager);
    // A source playing into a mixer wakes it and the mixers its output leads into.
    if (AudioMixerGroup* group = GetOutputAudioMixerGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            mixer->ResumeChain();
}

AudioMixerGroup* AudioSource::GetOutputAudioMixerGroup() const
{
    // Resolved from the stored id at each call; no pointer to the group is kept.
    return PPtr<AudioMixerGroup>::FromInstanceID(m_OutputAudioMixerGroupID).Resolve();
}

void AudioSource::SetOutputAudioMixerGroup(const AudioMixerGroup* group)
{
    // Only the id changes here. The groups move at the next ApplyOutputRouting.
    m_OutputAudioMixerGroupID = group ? group->GetInstanceID() : 0;
}

// Falls back to the manager's groups when there is no mixer group, no mixer, or no channel group
// for it. The listener-effects bypass matters only in that fallback.
KitChannelGroup* AudioSource::ChooseOutputGroup(AudioManager& manager)
{
    if (AudioMixerGroup* group = GetOutputAudioMixerGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            if (KitChannelGroup* mixerGroup = mixer->GetGroupChannelGroup(group->GetGroupID()))
                return mixerGroup;
    return m_BypassListenerEffects ? manager.GetChannelGroup_NoFX_UseVolume() : manager.GetChannelGroup_FX_UseVolume();
}

void AudioSource::ApplyOutputRouting(AudioManager& manager)
{
    if (!m_DryGroup || !m_WetGroup)
        return;
    KitChannelGroup* output = ChooseOutputGroup(manager);
    if (!output)
        return;
    // When effects are bypassed, the dry group skips the wet group, so the script filters there no
    // longer receive the voices. Both groups still end up below the same output.
    Reparent(*m_DryGroup, m_BypassEffects ? *output : *m_WetGroup);
    Reparent(*m_WetGroup, *output);
    ApplyFilters();
}

// Does nothing until MarkFiltersDirty has been called. Since only unrouted units are added, a
// rebuild never inserts one that is already in the chain.
void AudioSource::ApplyFilters()
{
    if (!m_WetGroup || !m_FiltersDirty)
        return;
    // Each unit goes to the chain's head, so the last component ends up on
    // top and the samples pass the filters in component order.
    ForEachAudioScriptFilter(GetGameObjectPtr(), [&](AudioCustomFilter& filter, KitDSP& dsp) {
        // The claimed filter is the sound itself, feeding the dry group as a voice, so it must not
        // also sit in the chain behind it.
        if (&filter != m_PlayingCustomFilter && IsUnroutedAudioFilterDSP(dsp))
            AUDIO_KIT_CHECK(m_WetGroup->AddDSP(&dsp, nullptr));
    });
    // After the filters, on the wet group's head, when it spatializes what they made.
    if (m_SpatializerDSP && IsUnroutedAudioFilterDSP(*m_SpatializerDSP))
    {
        // With effects bypassed the wet group gets nothing from the voices, so the spatializer
        // goes on the dry group even if it is set to run after the effects.
        KitChannelGroup* group = !m_BypassEffects && m_SpatializePostEffects ? m_WetGroup : m_DryGroup;
        AUDIO_KIT_CHECK(group->AddDSP(m_SpatializerDSP, nullptr));
    }
    // A unit just added takes the current state, so a spatializer made while the voices are
    // virtual starts switched off.
    SetEffectsActive(!m_EffectsVirtualized);
    m_FiltersDirty = false;
}

void AudioSource::MarkFiltersDirty()
{
    m_FiltersDirty = true;
    m_DspCon = nullptr;
}

void AudioSource::SetEffectsActive(bool active)
{
    if (m_SpatializerDSP)
        AUDIO_KIT_CHECK(m_SpatializerDSP->SetActive(active));
}

void AudioSource::ReactivateEffects(bool isVirtual)
{
    const AudioManager* manager = GetAudioManagerPtr();
    // The effects stay off only if the new voice is virtual and the manager virtualizes effects;
    // one audible voice is enough to bring them back.
    if (!(isVirtual && manager && manager->GetVirtualizeEffects()) && m_EffectsVirtualized)
    {
        SetEffectsActive(true);
        m_EffectsVirtualized = false;
    }
}

void AudioSource::ReleaseSpatializer()
{
    // The data block came with the unit from CreateDSP, so it is only forgotten here, not freed.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP)
        AUDIO_KIT_CHECK(m_SpatializerDSP->Release());
    m_SpatializerDSP = nullptr;
    m_DspCon = nullptr;
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Compares with the unit's existence, not the old setting. Calling it again with true
    // therefore retries a spatializer that could not be made, and ApplySettings relies on this
    // call to do so.
    if (spatialize == (m_SpatializerDSP != nullptr))
        return;
    MarkFiltersDirty();
    if (AudioManager* manager = EnabledAudioManager())
        CreateChannelGroups(*manager);
}

// The order matters: ApplySettings refreshes the cache, ApplyCacheToChannel hands it to the voice,
// and the spatializer and ambisonic blocks are updated last. The voice must be live, which Play
// checks first.
bool AudioSource::ApplyFiltersAndSettings(SoundChannel& voice)
{
    voice->setChannelGroup(m_DryGroup);
    ApplyFilters();
    ApplySettings();
    const bool isVirtual = ApplyCacheToChannel(*voice.Get(), false);
    UpdateSpatializerData();
    UpdateAmbisonicData();
    return isVirtual;
}

// Holds the stored values in range and passes pitch, loop and spatialize through their setters, so
// that their side effects happen again.
void AudioSource::ApplySettings()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        ApplyOutputRouting(*manager);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    SetPitch(m_Pitch);
    m_Priority = std::clamp(m_Priority, 0, 256);
    // The minimum gives way to the maximum: 10 and 5 become 5 and 5. The next line then lifts a
    // maximum that lies below a minimum just raised to 0.
    m_MinDistance = m_MinDistance < 0.0f ? 0.0f : std::min(m_MinDistance, m_MaxDistance);
    m_MaxDistance = std::max(m_MinDistance, m_MaxDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    UpdateParameterCache();
}

void AudioSource::AudioFrameUpdate()
{
    if (m_PlayOnAwakePending)
    {
        // Cleared before Play so that the request is served once, even if Play returns early.
        m_PlayOnAwakePending = false;
        UpdateParameterCache();
        Play(0.0);
    }
    // A source whose main voice is paused also gets here, but RemoveFromManagerIfIdle keeps it
    // linked because its voice is still valid.
    if (!IsPlaying())
    {
        RemoveFromManagerIfIdle();
        return;
    }
    ResolveVelocityUpdateMode();
    const TimeManager* time = GetTimeManagerPtr();
    // A step of 0.02 s gives 50. With no time manager or a zero step the inverse is 0, which
    // avoids a division by zero.
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic)
        UpdateChannels(time && time->GetDeltaTime() > 0.0f ? 1.0f / time->GetDeltaTime() : 0.0f);
}

// The counterpart of the frame update: the mode lets only one of the two move the voices. Starting
// on awake and leaving the lists when idle stay with the frame update in either mode.
void AudioSource::AudioFixedStepUpdate()
{
    ResolveVelocityUpdateMode();
    const TimeManager* time = GetTimeManagerPtr();
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        UpdateChannels(time && time->GetFixedDeltaTime() > 0.0f ? 1.0f / time->GetFixedDeltaTime() : 0.0f);
}

void AudioSource::ResolveVelocityUpdateMode()
{
    // Once the automatic mode has been resolved, the result is kept and not asked for again while
    // it is something other than automatic.
    if (m_VelocityUpdateMode == kVelocityUpdateAuto && GetGameObjectPtr())
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(*GetGameObjectPtr());
}

// Gathers the main voice, the one-shots and the external voices in that order, pruning ended ones
// on the way. Each handle it returns was valid when collected, so UpdateChannels dereferences them
// without a test.
bool AudioSource::CollectChannels(std::vector<SoundChannel>& channels)
{
    if (m_Channel.IsValid())
        channels.push_back(m_Channel);
    else
    {
        // Stop(false) leaves the source linked while a one-shot still plays, so an old schedule
        // entry can remain; kept, it would make IsPlaying stay true.
        m_HasScheduledStartDelay = false;
        m_ScheduleLink.Unlink();
    }
    // Ended one-shots are dropped here.
    m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(), [](const SoundChannel& c) { return !c.IsValid(); }),
                     m_OneShots.end());
    channels.insert(channels.end(), m_OneShots.begin(), m_OneShots.end());
    DropDeadExternalChannels();
    channels.insert(channels.end(), m_ExternalChannels.begin(), m_ExternalChannels.end());
    return !channels.empty();
}

void AudioSource::UpdateChannels(float inverseStep)
{
    if (!IsAddedToManager())
        return;
    const AudioManager* manager = GetAudioManagerPtr();
    const bool virtualizeEffects = manager && manager->GetVirtualizeEffects();
    std::vector<SoundChannel> channels;
    if (!CollectChannels(channels))
    {
        if (virtualizeEffects && !m_EffectsVirtualized)
        {
            SetEffectsActive(false);
            m_EffectsVirtualized = true;
        }
        return;
    }
    UpdateParameterCache(inverseStep);
    bool allVirtual = true;
    // ApplyCacheToChannel stands left of the && so that it runs for each voice, even after an
    // audible one was found. Every voice other than the main one, external ones included, is
    // treated as a one-shot.
    for (const SoundChannel& channel : channels)
        allVirtual = ApplyCacheToChannel(*channel.Get(), channel.Get() != m_Channel.Get()) && allVirtual;
    // Every voice virtual: nobody hears the spatializer, so it stops costing.
    allVirtual = allVirtual && virtualizeEffects;
    // The kit is called only when the state changes, not on every update.
    if (allVirtual != m_EffectsVirtualized)
    {
        SetEffectsActive(!allVirtual);
        m_EffectsVirtualized = allVirtual;
    }
    UpdateSpatializerData();
    UpdateAmbisonicData();
}

// The voice gets the source's group, filters and settings like a one-shot. Its play state is
// untouched, and a dead voice or disabled audio makes the call do nothing.
void AudioSource::AddExternalChannel(const SoundChannel& channel)
{
    AudioManager* manager = EnabledAudioManager();
    SoundChannelInstance* voice = channel.Get();
    if (!manager || !voice)
        return;
    CreateChannelGroups(*manager);
    voice->setChannelGroup(m_DryGroup);
    ApplyFilters();
    ApplySettings();
    const bool isVirtual = ApplyCacheToChannel(*voice, true);
    UpdateSpatializerData();
    UpdateAmbisonicData();
    ReactivateEffects(isVirtual);
    manager->GetSources().PushFront(m_AudioLink);
    m_ExternalChannels.push_back(channel);
}

void AudioSource::ReattachExternalChannels()
{
    DropDeadExternalChannels();
    AudioManager* manager = EnabledAudioManager();
    if (m_ExternalChannels.empty() || !manager)
        return;
    // Cleanup released the old groups, so new ones have to exist before the voices can be moved
    // into them.
    CreateChannelGroups(*manager);
    for (const SoundChannel& channel : m_ExternalChannels)
    {
        channel->setChannelGroup(m_DryGroup);
        ApplyCacheToChannel(*channel.Get(), true);
        // Undoes the mute set by MuteExternalChannels, unless the source itself is muted.
        channel->setMute(m_Mute);
    }
    ApplyFilters();
    ApplySettings();
    UpdateSpatializerData();
    UpdateAmbisonicData();
}

// Silences the voices without stopping them and keeps their handles, so ReattachExternalChannels
// can pick them up later. The source still leaves the manager's lists.
void AudioSource::MuteExternalChannels()
{
    DropDeadExternalChannels();
    for (const SoundChannel& channel : m_ExternalChannels)
        channel->setMute(true);
    RemoveFromManagerIfIdle(true);
}

void AudioSource::DropDeadExternalChannels()
{
    m_ExternalChannels.erase(std::remove_if(m_ExternalChannels.begin(), m_ExternalChannels.end(), [](const SoundChannel& c) { return !c.IsValid(); }),
                             m_ExternalChannels.end());
}

// Tears down from the voices outwards: voices first, then the filter and spatializer units, then
// the groups that held them. Stop has to come before the script filter units are released, because
// it disconnects the claimed one.
void AudioSource::Cleanup()
{
    Stop(true);
    ReleaseAudioScriptFilterDSPs(GetGameObjectPtr());
    ReleaseSpatializer();
    ReleaseAmbisonicData();
    if (m_DryGroup)
        AUDIO_KIT_CHECK(m_DryGroup->Release());
    if (m_WetGroup)
        AUDIO_KIT_CHECK(m_WetGroup->Release());
    // Null pointers make CreateChannelGroups build new groups at the next use, and the dirty mark
    // below has the filters put on them again.
    m_DryGroup = m_WetGroup = nullptr;
    MuteExternalChannels();
    MarkFiltersDirty();
}
