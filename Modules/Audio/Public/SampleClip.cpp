/*
 * Ties a clip's sound handle to the clip's life and to whether audio runs. CreateChannel loads the
 * sound on demand through the virtual CreateSoundFromResource, and GetSoundSource gives the sound
 * layer a view of the clip's fields.
 */
#include "Modules/Audio/Public/SampleClip.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace SampleClipDetail
{
Type gSampleClipType;
} // namespace SampleClipDetail

bool IsClipAudioEnabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled();
}

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

SampleClip::~SampleClip() = default;

using SampleClipDetail::gSampleClipType;
QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(SampleClip, NamedObject, 271, .isAbstract = true)

template <class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(SampleClip)

void SampleClip::CleanupBeforeDelete()
{
    // The sound goes before the base class cleans up, while the clip it points back to is still
    // whole.
    m_Sound.Release();
    NamedObject::CleanupBeforeDelete();
}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (!IsClipAudioEnabled())
        return SoundHandle::kLoadStateNone;
    return m_Sound.GetLoadState();
}

const SoundClipSource& SampleClip::GetSoundSource()
{
    // Refilled at each call, so a later field change shows only after the next call. The struct
    // points into this clip and must not be used beyond its life.
    m_SoundSource.instanceId = GetInstanceID();
    m_SoundSource.compressionFormat = m_CompressionFormat;
    m_SoundSource.lengthSeconds = m_Length;
    m_SoundSource.frequency = m_Frequency;
    m_SoundSource.playHandle = &m_Sound;
    m_SoundSource.owner = this;
    return m_SoundSource;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (!IsClipAudioEnabled())
        return SoundChannel();
    // The base version loads nothing, so a derived clip must fill m_Sound here.
    if (!m_Sound.IsValid())
        CreateSoundFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // Zero means no delay. The kit takes the 64-bit clock as two halves: 0x100000002 is passed as
    // high 1 and low 2.
    if (channel.IsValid() && startTime != 0)
        AudioKitCallCheck(channel->setDelay(kKitDelayTypeDSPClockStart, static_cast<uint32_t>(startTime >> 32), static_cast<uint32_t>(startTime)),
                          __FILE__, __LINE__, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Quarn_HiWord(startTime), Quarn_LoWord(startTime))");
    return channel;
}

void SampleClip::ReleaseHandleIfCurrent(const SoundHandle& handle)
{
    // A handle to an earlier sound does not match, so a newer sound is kept.
    if (m_Sound.Get() == handle.Get())
        m_Sound.Release();
}
