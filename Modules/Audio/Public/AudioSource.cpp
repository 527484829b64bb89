#include "Modules/Audio/Public/AudioSource.h"
#include <cmath>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Audio/AudioSource";
// The stored form's version; the fields not kept yet are read and written by later versions of the class.
constexpr int32_t kAudioSourceVersion = 4;
constexpr float kMaximumPitch = 3.0f;
Type gAudioBehaviourType;
Type gAudioSourceType;

float ClampedVolume(float volume)
{
    if (volume < 0.0f)
        return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}
} // namespace

const Type* AudioBehaviour::GetClassType()
{
    return &gAudioBehaviourType;
}

const Type* AudioBehaviour::GetType() const
{
    return &gAudioBehaviourType;
}

void AudioBehaviour::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gAudioBehaviourType, Behaviour::GetClassType(), "AudioBehaviour", "", 180, sizeof(AudioBehaviour), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false), m_Playing(false),
      m_OneShotCount(0), m_ClipInstanceID(0)
{
}

const Type* AudioSource::GetClassType()
{
    return &gAudioSourceType;
}

const Type* AudioSource::GetType() const
{
    return &gAudioSourceType;
}

void AudioSource::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gAudioSourceType, AudioBehaviour::GetClassType(), "AudioSource", "", 82, sizeof(AudioSource), false, true);
    desc.init.factory = &ProduceObjectOfClass<AudioSource>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void AudioSource::Warn(const char* message) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, __LINE__);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

void AudioSource::Play(double)
{
    if (!IsAddedToManager())
    {
        Warn("Can not play a disabled audio source");
        return;
    }
    m_Playing = true;
}

void AudioSource::PlayOneShot(int32_t, float)
{
    if (!IsAddedToManager())
    {
        Warn("Can not play a disabled audio source");
        return;
    }
    ++m_OneShotCount;
}

void AudioSource::Stop(bool stopOneShots)
{
    m_Playing = false;
    if (stopOneShots)
        m_OneShotCount = 0;
}

bool AudioSource::IsPlaying() const
{
    return m_Playing || m_OneShotCount > 0;
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = ClampedVolume(volume);
}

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
    // Backwards play needs clip data decompressed in memory, which no clip has yet.
    if (pitch < 0.0f)
    {
        Warn("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
             "AudioClips which are stored in an uncompressed format or will be decompressed at load time.");
        return;
    }
    m_Pitch = pitch;
}

void AudioSource::SetAudioClip(int32_t clipInstanceID)
{
    if (m_ClipInstanceID == clipInstanceID)
        return;
    m_ClipInstanceID = clipInstanceID;
    m_Playing = false;
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = ClampedVolume(m_Volume);
    if (m_Pitch < -kMaximumPitch)
        m_Pitch = -kMaximumPitch;
    else if (m_Pitch > kMaximumPitch)
        m_Pitch = kMaximumPitch;
}

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kAudioSourceVersion);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioSource)
