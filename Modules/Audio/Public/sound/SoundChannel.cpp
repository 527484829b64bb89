/*
 * Plays a sound through a kit channel that may arrive late or go away early. SoundChannel is a
 * counted handle to weak data, so it outlives the SoundChannelInstance it points at and then
 * yields null. Setters store their value in the instance's buffer and either pass it to the kit
 * channel or mark it dirty; SetKitChannel later hooks up the channel and sends what was marked.
 * Volume, pitch, pause, pan and blend are computed from members instead. An instance ends through
 * Stop or the kit's end callback, both of which delete it.
 */
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include <algorithm>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/AudioMainThread.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "Runtime/Utilities/WeakPtr.h"

namespace SoundChannelDetail
{
constexpr const char* kSourceFile = "Modules/Audio/Public/sound/SoundChannel";

// Hands the result back after the check, so a caller can report a failure and return it in one
// expression.
KitResult Checked(KitResult result, int32_t line, const char* callText)
{
    AudioKitCallCheck(result, kSourceFile, line, callText);
    return result;
}

// The delay types the buffer re-applies, with their call texts.
struct BufferedDelay
{
    int32_t type;
    const char* callText;
};
constexpr BufferedDelay kBufferedDelays[] = {
    {kKitDelayTypeDSPClockStart,
     "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])"},
    {kKitDelayTypeDSPClockEnd,
     "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])"},
    {kKitDelayTypeDSPClockPause,
     "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])"},
};

// Each delay type owns one bit in a run of consecutive bits: type 0 has the first, type 2 the one
// two places higher. The cast undoes the promotion to int, and type must already be in range.
uint16_t DelayHighBit(int32_t type)
{
    return static_cast<uint16_t>(SoundChannelInstance::ParameterBuffer::kDelayHighFirst << type);
}

uint16_t DelayLowBit(int32_t type)
{
    return static_cast<uint16_t>(SoundChannelInstance::ParameterBuffer::kDelayLowFirst << type);
}
} // namespace SoundChannelDetail

// A macro, so that __LINE__ is the line of the kit call and not one inside Checked.
#define SOUND_CHANNEL_CHECK(call, text) SoundChannelDetail::Checked((call), __LINE__, text)

// The handle counts references to the weak data, not to the instance: holding a SoundChannel does
// not keep the sound playing or the instance alive.
SoundChannel::SoundChannel(SoundChannelInstance* instance) : m_Data(instance ? instance->GetWeakData() : nullptr)
{
    if (m_Data)
        m_Data->Retain();
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Data(other.m_Data)
{
    if (m_Data)
        m_Data->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // Retaining before releasing keeps self-assignment correct: with a single reference, the
    // opposite order would drop the data before it is taken again.
    if (other.m_Data)
        other.m_Data->Retain();
    if (m_Data)
        m_Data->Release();
    m_Data = other.m_Data;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Data)
        m_Data->Release();
}

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused, SoundManager* manager)
{
    SoundHandle::Instance* instance = sound.Get();
    // A sound that has an instance decides the manager; the argument counts only when the handle
    // is empty.
    SoundManager* owner = instance != nullptr ? &instance->GetManager() : manager;
    return SoundChannel(new SoundChannelInstance(sound, paused, owner));
}

// Checks the thread but not the pointer: once the instance is gone this returns null, so callers
// that may hold an old handle need to test Get first.
SoundChannelInstance* SoundChannel::operator->() const
{
    CheckAudioMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return Get();
}

SoundChannelInstance* SoundChannel::Get() const
{
    return m_Data ? static_cast<SoundChannelInstance*>(m_Data->GetTarget()) : nullptr;
}

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused, SoundManager* manager)
    : m_Paused(paused), m_Sound(sound), m_Manager(manager), m_WeakData(WeakPtrSharedData::Create(this, kMemAudio))
{
    // The kit stores only a bare pointer per channel. The tag lets KitChannelCallback confirm that
    // the pointer leads to one of these instances before it uses the object.
    m_UserData.tag = SoundUserDataChannelTag();
    m_UserData.object = this;
    m_UserData.typeString = kSoundUserDataChannelText;
    if (m_Manager)
        m_Manager->AddChannelInstance(this);
}

// Undoes every link to this instance: its effect DSP, the sound's and the manager's records and,
// last, the weak data. It does not stop a kit channel; that is done by Stop before the end
// callback gets here.
SoundChannelInstance::~SoundChannelInstance()
{
    if (m_EffectDSP)
        AUDIO_KIT_CHECK(m_EffectDSP->Release());
    m_EffectDSP = nullptr;
    SoundHandle::Instance* sound = m_Sound.Get();
    if (sound)
        sound->ForgetChannel(this);
    if (m_Manager)
        m_Manager->RemoveChannelInstance(this);
    // A stream is freed with its voice: the clip's next play opens a fresh one.
    if (sound && (sound->GetMode() & kKitModeCreateStream) && sound->GetResource().m_Size != 0)
        if (const SoundClipSource* clip = sound->GetClip())
            if (clip->playHandle && clip->playHandle->Get() == sound)
                clip->playHandle->Release();
    if (m_WeakData)
    {
        // Handles may still hold the weak data. Clearing the target makes their Get return null,
        // and the release gives up only this instance's own reference.
        m_WeakData->ClearTarget();
        m_WeakData->Release();
    }
}

namespace SoundChannelDetail
{
// Stores a buffered value: with a voice, the call's result; without, the dirty bits.
template <class Call>
KitResult Buffered(KitChannel* channel, uint16_t& mask, uint16_t bits, uint16_t& pendingMask, Call call)
{
    // Without a channel the value waits in the buffer. kPending is kept apart from the value bits
    // because ParameterBuffer::Apply tests it first and skips everything when it is clear.
    if (channel == nullptr)
    {
        mask |= bits;
        pendingMask |= SoundChannelInstance::ParameterBuffer::kPending;
        return kKitOK;
    }
    // The new value goes out right now, so an older mark is dropped; otherwise a later Apply would
    // send the value a second time. mask and pendingMask may be the same variable.
    mask &= static_cast<uint16_t>(~bits);
    return call(channel);
}
} // namespace SoundChannelDetail

KitResult SoundChannelInstance::set3DAttributes(const KitVector* position, const KitVector* velocity)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    // Either pointer may be null, and only what was given is stored and marked. A live channel
    // gets the pointers as they came, nulls included.
    uint16_t bits = 0;
    if (position)
    {
        m_Buffer.position = *position;
        bits |= ParameterBuffer::kPosition3D;
    }
    if (velocity)
    {
        m_Buffer.velocity = *velocity;
        bits |= ParameterBuffer::kVelocity;
    }
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyA, bits, m_Buffer.dirtyB, [&](KitChannel* channel) {
        return SOUND_CHANNEL_CHECK(channel->Set3DAttributes(position, velocity), "m_FMODChannel->set3DAttributes(pos, vel)");
    });
}

KitResult SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyA, ParameterBuffer::kMinDistance | ParameterBuffer::kMaxDistance,
                                        m_Buffer.dirtyB, [&](KitChannel* channel) {
                                            // The minimum is raised to 0 and the maximum to the
                                            // minimum, so the kit gets an ordered pair: (-1, 5)
                                            // becomes (0, 5) and (10, 4) becomes (10, 10). The
                                            // buffer keeps the values as given.
                                            const float low = std::max(minDistance, 0.0f);
                                            const float high = std::max(maxDistance, low);
                                            return SOUND_CHANNEL_CHECK(channel->Set3DMinMaxDistance(low, high),
                                                                       "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
                                        });
}

KitResult SoundChannelInstance::set3DSpread(float degrees)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = degrees;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyA, ParameterBuffer::kSpread, m_Buffer.dirtyB, [&](KitChannel* channel) {
        return SOUND_CHANNEL_CHECK(channel->Set3DSpread(std::clamp(degrees, 0.0f, 360.0f)), "m_FMODChannel->set3DSpread(spread)");
    });
}

KitResult SoundChannelInstance::setChannelGroup(KitChannelGroup* group)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    // Only the pointer is kept, so the group has to exist still when a channel arrives and the
    // buffer is applied.
    m_Buffer.channelGroup = group;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyA, ParameterBuffer::kChannelGroup, m_Buffer.dirtyB,
                                        [&](KitChannel* channel) {
                                            return SOUND_CHANNEL_CHECK(channel->SetChannelGroup(group), "m_FMODChannel->setChannelGroup(group)");
                                        });
}

KitResult SoundChannelInstance::setDelay(int32_t type, uint32_t high, uint32_t low)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The type indexes the delay arrays and shifts the dirty bits, so it is checked before either
    // happens.
    if (type < 0 || type >= kKitDelayTypeCount)
        return kKitErrInvalidParam;
    m_Buffer.delayHigh[type] = high;
    m_Buffer.delayLow[type] = low;
    if (m_KitChannel == nullptr)
    {
        // Buffered cannot serve here because it marks one mask, while a delay has its high half in
        // dirtyA and its low half in dirtyB.
        m_Buffer.dirtyA |= SoundChannelDetail::DelayHighBit(type);
        m_Buffer.dirtyB |= SoundChannelDetail::DelayLowBit(type) | ParameterBuffer::kPending;
        return kKitOK;
    }
    m_Buffer.dirtyA &= static_cast<uint16_t>(~SoundChannelDetail::DelayHighBit(type));
    m_Buffer.dirtyB &= static_cast<uint16_t>(~SoundChannelDetail::DelayLowBit(type));
    return SOUND_CHANNEL_CHECK(m_KitChannel->SetDelay(type, high, low), "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

KitResult SoundChannelInstance::setMute(bool mute)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyB, ParameterBuffer::kMute, m_Buffer.dirtyB, [&](KitChannel* channel) {
        return SOUND_CHANNEL_CHECK(channel->SetMute(mute), "m_FMODChannel->setMute(mute)");
    });
}

KitResult SoundChannelInstance::setPriority(int32_t priority)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyB, ParameterBuffer::kPriority, m_Buffer.dirtyB, [&](KitChannel* channel) {
        return SOUND_CHANNEL_CHECK(channel->SetPriority(priority), "m_FMODChannel->setPriority(priority)");
    });
}

KitResult SoundChannelInstance::setReverbProperties(const KitReverbChannelProperties* properties)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    // Null is accepted as nothing to do: the buffered properties and their mark stay as they were.
    // getReverbProperties, in contrast, reports null as an invalid parameter.
    if (properties == nullptr)
        return kKitOK;
    m_Buffer.reverb = *properties;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyB, ParameterBuffer::kReverb, m_Buffer.dirtyB, [&](KitChannel* channel) {
        return SOUND_CHANNEL_CHECK(channel->SetReverbProperties(properties), "m_FMODChannel->setReverbProperties(reverbproperties)");
    });
}

KitResult SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.positionPCM = samples;
    if (m_KitChannel == nullptr)
    {
        m_Buffer.dirtyB |= ParameterBuffer::kPositionPCM | ParameterBuffer::kPending;
        return kKitOK;
    }
    m_Buffer.dirtyB &= static_cast<uint16_t>(~ParameterBuffer::kPositionPCM);
    const KitResult result = m_KitChannel->SetPosition(samples, kKitTimeUnitPCM);
    // A channel that cannot seek yet is no error: the position is marked again and Update retries
    // it. Other failures are reported through the check, but the caller gets kKitOK in either
    // case.
    if (result == kKitErrNotReady)
        m_Buffer.dirtyB |= ParameterBuffer::kPositionPCM | ParameterBuffer::kPending;
    else
        SOUND_CHANNEL_CHECK(result, "result");
    return kKitOK;
}

KitResult SoundChannelInstance::SetLoop(bool loop)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    return SoundChannelDetail::Buffered(m_KitChannel, m_Buffer.dirtyB, ParameterBuffer::kLoop, m_Buffer.dirtyB, [&](KitChannel* channel) {
        // Looping is a mode of the kit channel, so the flag is translated into one of two mode
        // values.
        return SOUND_CHANNEL_CHECK(channel->SetMode(loop ? kKitModeLoopNormal : kKitModeLoopOff),
                                   "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
    });
}

KitResult SoundChannelInstance::getDelay(int32_t type, uint32_t* high, uint32_t* low) const
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (type < 0 || type >= kKitDelayTypeCount)
        return kKitErrInvalidParam;
    // Answers from the buffer and never asks the kit. The setter stores the halves with or without
    // a channel, so this is the last delay set; either output may be null.
    if (high)
        *high = m_Buffer.delayHigh[type];
    if (low)
        *low = m_Buffer.delayLow[type];
    return kKitOK;
}

KitResult SoundChannelInstance::getReverbProperties(KitReverbChannelProperties* properties) const
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties == nullptr)
        return kKitErrInvalidParam;
    *properties = m_Buffer.reverb;
    if (m_KitChannel == nullptr)
        return kKitOK;
    // The output already holds the buffered properties when the kit call starts; with a channel,
    // the kit's answer is the one returned.
    return SOUND_CHANNEL_CHECK(m_KitChannel->GetReverbProperties(properties), "m_FMODChannel->getReverbProperties(reverbproperties)");
}

KitResult SoundChannelInstance::isPlaying(bool* playing) const
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (playing == nullptr)
        return kKitErrInvalidParam;
    *playing = false;
    // Without a channel the answer is a successful false, so an instance still waiting for its
    // channel reports that it is not playing.
    if (m_KitChannel == nullptr)
        return kKitOK;
    return SOUND_CHANNEL_CHECK(m_KitChannel->IsPlaying(playing), "m_FMODChannel->isPlaying(playing)");
}

KitResult SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (isVirtual == nullptr)
        return kKitErrInvalidParam;
    *isVirtual = true;
    // An instance without a channel counts as virtual, since nothing of it can be heard.
    if (m_KitChannel == nullptr)
        return kKitOK;
    return SOUND_CHANNEL_CHECK(m_KitChannel->IsVirtual(isVirtual), "m_FMODChannel->isVirtual(isVirtual)");
}

void SoundChannelInstance::UpdateVolume()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_KitChannel == nullptr)
        return;
    // The factors multiply: a distance volume of 0.5 and a volume of 0.8 give 0.4, and a one-shot
    // volume of 0.5 halves that to 0.2. For other sounds the one-shot volume is ignored.
    float mixVolume = m_DistanceVolume * m_Volume;
    if (m_IsOneShot)
        mixVolume *= m_OneShotVolume;
    SOUND_CHANNEL_CHECK(m_KitChannel->SetVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_KitChannel == nullptr)
        return;
    // The kit takes a frequency, not a ratio: a pitch of 1.5 without Doppler shift on a base of
    // 44100 Hz sets 66150 Hz. The base is read in SetKitChannel, which therefore has to come
    // first.
    SOUND_CHANNEL_CHECK(m_KitChannel->SetFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency),
                        "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdatePauseState()");
    // Nothing is marked dirty here, since m_Paused itself holds the state and
    // ApplyBufferedParameters calls this again once a channel exists.
    if (m_KitChannel == nullptr)
        return;
    SOUND_CHANNEL_CHECK(m_KitChannel->SetPaused(m_Paused), "m_FMODChannel->setPaused(paused)");
}

void SoundChannelInstance::UpdateStereoPan()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdateStereoPan()");
    if (m_KitChannel == nullptr)
        return;
    // The member keeps the value as set; only what the kit gets is limited, so a pan of 1.7 is
    // sent as 1.
    SOUND_CHANNEL_CHECK(m_KitChannel->SetPan(std::clamp(m_StereoPan, -1.0f, 1.0f)), "m_FMODChannel->setPan(pan)");
}

void SoundChannelInstance::Update3DPanLevel()
{
    CheckAudioMainThread("void SoundChannelInstance::Update3DPanLevel()");
    if (m_KitChannel == nullptr)
        return;
    uint32_t mode = 0;
    // The pan level applies to 3D channels only. A 2D channel, or one whose mode cannot be read,
    // is skipped without a report.
    if (m_KitChannel->GetMode(&mode) != kKitOK || (mode & kKitMode2D))
        return;
    SOUND_CHANNEL_CHECK(m_KitChannel->Set3DPanLevel(std::clamp(m_SpatialBlend, 0.0f, 1.0f)), "m_FMODChannel->set3DPanLevel(spatialLevel)");
}

void SoundChannelInstance::SetKitChannel(KitChannel* channel)
{
    CheckAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    // Null only detaches the instance: later setters go back to marking the buffer until another
    // channel is set.
    m_KitChannel = channel;
    if (channel == nullptr)
        return;
    // An effect attached before there was a channel was only created; it joins the channel here.
    if (m_EffectDSP)
        AUDIO_KIT_CHECK(channel->AddDSP(m_EffectDSP, nullptr));
    // The user data goes in before the callback, so the callback can find this instance from its
    // first call on. The base frequency must be known before the last step, because UpdatePitch
    // multiplies by it.
    SOUND_CHANNEL_CHECK(channel->SetUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    SOUND_CHANNEL_CHECK(channel->SetCallback(&SoundChannelInstance::KitChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    SOUND_CHANNEL_CHECK(channel->GetFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    CheckAudioMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_KitChannel == nullptr)
        return;
    // The buffer sends only what was marked, while the five updates after it run every time, since
    // their values carry no dirty bits.
    m_Buffer.Apply(m_KitChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    UpdateStereoPan();
    Update3DPanLevel();
}

void SoundChannelInstance::ParameterBuffer::Apply(KitChannel* channel)
{
    using namespace SoundChannelDetail;
    if ((dirtyB & kPending) == 0)
        return;
    dirtyB &= static_cast<uint16_t>(~kPending);
    // Tests and clears in one step, so a marked value is sent once and then forgotten.
    const auto take = [](uint16_t& mask, uint16_t bits) {
        const bool set = (mask & bits) != 0;
        mask &= static_cast<uint16_t>(~bits);
        return set;
    };
    if (take(dirtyB, kMute))
        SOUND_CHANNEL_CHECK(channel->SetMute(mute), "channel->setMute(mute)");
    if (take(dirtyB, kLoop))
        channel->SetMode(loop ? kKitModeLoopNormal : kKitModeLoopOff);
    if (take(dirtyB, kPositionPCM))
        SOUND_CHANNEL_CHECK(channel->SetPosition(positionPCM, kKitTimeUnitPCM), "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    if (take(dirtyA, kChannelGroup))
        SOUND_CHANNEL_CHECK(channel->SetChannelGroup(channelGroup), "channel->setChannelGroup(group)");
    if (take(dirtyB, kPriority))
        SOUND_CHANNEL_CHECK(channel->SetPriority(priority), "channel->setPriority(priority)");
    if (take(dirtyB, kReverb))
        SOUND_CHANNEL_CHECK(channel->SetReverbProperties(&reverb), "channel->setReverbProperties(&reverbproperties)");
    for (const BufferedDelay& delay : kBufferedDelays)
        if (take(dirtyA, DelayHighBit(delay.type)))
        {
            // The high bit stands for the whole delay, as setDelay marks both halves together. The
            // low bit is cleared with it because one kit call sends both.
            take(dirtyB, DelayLowBit(delay.type));
            SOUND_CHANNEL_CHECK(channel->SetDelay(delay.type, delayHigh[delay.type], delayLow[delay.type]), delay.callText);
        }
    if (take(dirtyA, kPosition3D))
    {
        // Position and velocity travel in one call, so the velocity's mark is settled here too.
        take(dirtyA, kVelocity);
        SOUND_CHANNEL_CHECK(channel->Set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
    }
    if (take(dirtyA, kMinDistance))
    {
        // The setter marks both distances together, so testing the minimum is enough.
        take(dirtyA, kMaxDistance);
        SOUND_CHANNEL_CHECK(channel->Set3DMinMaxDistance(minDistance, maxDistance), "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (take(dirtyA, kSpread))
        SOUND_CHANNEL_CHECK(channel->Set3DSpread(spread), "channel->set3DSpread(spread)");
}

// Retries a position the channel was not ready to take. The mark goes only when the kit accepts
// it, so a refused seek is tried again on the next call, without a report.
void SoundChannelInstance::Update()
{
    if (m_KitChannel == nullptr || (m_Buffer.dirtyB & ParameterBuffer::kPositionPCM) == 0)
        return;
    if (m_KitChannel->SetPosition(m_Buffer.positionPCM, kKitTimeUnitPCM) == kKitOK)
        m_Buffer.dirtyB &= static_cast<uint16_t>(~ParameterBuffer::kPositionPCM);
}

KitDSP* SoundChannelInstance::AttachEffectDSP(uint32_t flagMask, void* parameters)
{
    CheckAudioMainThread("FMOD::DSP *SoundChannelInstance::AttachEffectDSP(UInt32, void *)");
    AudioManager* manager = GetAudioManagerPtr();
    const AudioEffectInternal* definition = manager ? manager->GetAmbisonicDecoderDefinition(flagMask) : nullptr;
    // At most one effect is made per instance: a later call returns the existing DSP whatever its
    // arguments. The result is null when there is no manager, no matching decoder or no kit
    // system.
    if (definition && m_EffectDSP == nullptr && manager->GetKitSystem())
    {
        m_EffectDSP = definition->CreateDSP(manager->GetKitSystem(), parameters, nullptr, nullptr, nullptr);
        // Without a channel the DSP is only kept, and SetKitChannel adds it later.
        if (m_EffectDSP && m_KitChannel)
            AUDIO_KIT_CHECK(m_KitChannel->AddDSP(m_EffectDSP, nullptr));
    }
    return m_EffectDSP;
}

// Ends the instance in either branch, so a caller must not touch it afterwards; a SoundChannel
// handle then gives null.
void SoundChannelInstance::Stop()
{
    CheckAudioMainThread("void SoundChannelInstance::Stop()");
    if (m_EffectDSP)
    {
        AUDIO_KIT_CHECK(m_EffectDSP->Release());
        // The destructor releases any DSP it still finds, so the pointer is cleared here to
        // prevent a second release.
        m_EffectDSP = nullptr;
    }
    if (m_KitChannel == nullptr)
    {
        // With no channel there is no end callback to wait for, so the instance deletes itself.
        delete this;
        return;
    }
    // The end callback destroys this instance.
    SOUND_CHANNEL_CHECK(m_KitChannel->Stop(), "m_FMODChannel->stop()");
}

KitResult SoundChannelInstance::KitChannelCallback(KitChannel* channel, int32_t type, void*, void*)
{
    void* userData = nullptr;
    SOUND_CHANNEL_CHECK(channel->GetUserData(&userData), "fmodchannel->getUserData((void**)&userData)");
    // Other callback types leave the instance alone; only the end of the channel destroys it.
    if (type != kKitChannelCallbackEnd)
        return kKitOK;
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(SoundUserDataObject(userData, SoundUserDataChannelTag()));
    // Null here means that the user data did not lead to a channel instance, for example because
    // it was already cleared.
    if (instance == nullptr)
        return kKitOK;
    // The kit's pointer leads into the instance about to be deleted, so it is cleared first; a
    // later callback on this channel then finds nothing.
    SOUND_CHANNEL_CHECK(channel->SetUserData(nullptr), "fmodchannel->setUserData(NULL)");
    // Cleared before the delete, so code the destructor calls sees an instance without a channel.
    instance->m_KitChannel = nullptr;
    delete instance;
    return kKitOK;
}
