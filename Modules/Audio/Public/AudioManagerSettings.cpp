// The audio settings: the manager's stored fields, their repair, the
// version upgrade, and applying them after load.
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace AudioSettingsRanges
{
template <class T>
T Clamp(T value, T low, T high)
{
    // Both bounds are inclusive.
    return value < low ? low : value > high ? high : value;
}
} // namespace AudioSettingsRanges

// Fills only the stored settings, each number inside the range CheckConsistency allows; the device
// GUIDs are left to Reset.
void AudioManager::SetDefaultSettings()
{
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_SpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_RequestedDSPBufferSize = 0;
}

void AudioManager::Reset()
{
    GlobalGameManager::Reset();
    SetDefaultSettings();
    m_CurrentDeviceGUID = GUID();
    m_PreferredDeviceGUID = GUID();
}

// Pulls out-of-range settings to the nearest bound instead of rejecting them: a rolloff scale of
// 25 becomes 10, a speaker mode of 0 becomes 1. Zero survives for the sample rate and both buffer
// sizes, whose ranges start there, while the voice counts come out as at least 1.
void AudioManager::CheckConsistency()
{
    using AudioSettingsRanges::Clamp;
    GlobalGameManager::CheckConsistency();
    // NaN fails both comparisons of Clamp; it reads as the lower bound.
    m_Volume = m_Volume == m_Volume ? Clamp(m_Volume, 0.0f, 1.0f) : 0.0f;
    m_RolloffScale = m_RolloffScale == m_RolloffScale ? Clamp(m_RolloffScale, 0.0f, 10.0f) : 0.0f;
    m_DopplerFactor = m_DopplerFactor == m_DopplerFactor ? Clamp(m_DopplerFactor, 0.0f, 10.0f) : 0.0f;
    m_SpeakerMode = Clamp(m_SpeakerMode, 1, 7);
    m_SampleRate = Clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
    m_RequestedDSPBufferSize = Clamp(m_RequestedDSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

// One body serves each transfer function it is instantiated with, so field order, name strings and
// alignment together fix the stored layout; changing one affects data already saved.
template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    // The two bools above need not end on an int boundary, so the stream is aligned before the
    // next integer.
    transfer.Align();
    // Transferred before the upgrade check below, which overwrites it for old data: version 1 with
    // a DSP buffer size of 1024 ends with 1024 requested too.
    transfer.Transfer(m_RequestedDSPBufferSize, "m_RequestedDSPBufferSize");
    // Settings stored before the requested size existed asked for the size they had.
    if (transfer.IsVersionAtMost(1))
        m_RequestedDSPBufferSize = m_DSPBufferSize;
}

IMPLEMENT_OBJECT_TRANSFER(AudioManager)

bool AudioManager::ConfigurationDiffers() const
{
    // Compares with the values last applied, slot by slot, so the code that fills m_AppliedConfig
    // must keep this order. Volume, rolloff and doppler are absent because a change in them needs
    // no kit restart.
    return m_AppliedConfig[0] != m_SpeakerMode || m_AppliedConfig[1] != m_SampleRate || m_AppliedConfig[2] != m_DSPBufferSize ||
           m_AppliedConfig[3] != m_VirtualVoiceCount || m_AppliedConfig[4] != m_RealVoiceCount ||
           m_AppliedRequestedDSPBufferSize != m_RequestedDSPBufferSize;
}

// The caller must have a live m_KitSystem; AwakeFromLoad returns first when there is none. The
// channel groups may be null and are then skipped.
void AudioManager::ApplyVolumeAnd3DSettings()
{
    m_AppliedVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume)
        AUDIO_KIT_CHECK(m_ChannelGroup_FX_UseVolume->SetVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume)
        AUDIO_KIT_CHECK(m_ChannelGroup_NoFX_UseVolume->SetVolume(m_AppliedVolume));
    // The kit applies no doppler: sources compute their own from the doppler factor.
    AUDIO_KIT_CHECK(m_KitSystem->Set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

void AudioManager::AwakeFromLoad(int32_t mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // Disabled audio stops here, before a kit is created, restarted or given settings.
    if (m_DisableAudio)
        return;
    if (!m_KitSystem)
    {
        InitKit(kKitOutputAutoDetect);
        m_IsPaused = false;
        if (!m_KitSystem)
            return;
    }
    else if (ConfigurationDiffers())
    {
        ReinitializeAudioSystem();
        if (!m_KitSystem)
            return;
    }
    ApplyVolumeAnd3DSettings();
}
