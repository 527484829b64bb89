#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitSound.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioClipDetail
{
Type gAudioClipType;
constexpr const char* kSourceFile = "Modules/Audio/Public/AudioClip";
// AwakeFromLoad's flag for objects the threaded loader read.
constexpr int32_t kLoadedByThreadedLoader = 2;
constexpr float kShortStreamSeconds = 0.5f;

void ClipLog(const char* message, int32_t mode, int32_t instanceId, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kSourceFile, line);
    entry.instanceID = instanceId;
    SubmitLogEntry(entry);
}

SoundManager* ClipSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager->GetSoundManager() : nullptr;
}
} // namespace AudioClipDetail

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    if (m_PreloadedInstance == nullptr)
        return;
    // Deleted before its preload was put into service: the manager disposes
    // the instance once its load has ended (a read may still be in flight).
    if (SoundManager* manager = AudioClipDetail::ClipSoundManager())
        manager->IntegrateKitSound(m_PreloadedInstance, m_Resource, GetSoundFlags(), m_SubsoundIndex, SoundHandle::kLoadStateLoadingBank);
    else
        delete m_PreloadedInstance;
}

const Type* AudioClip::GetClassType()
{
    return &AudioClipDetail::gAudioClipType;
}

const Type* AudioClip::GetType() const
{
    return &AudioClipDetail::gAudioClipType;
}

void AudioClip::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&AudioClipDetail::gAudioClipType, SampleClip::GetClassType(), "AudioClip", "", 83, sizeof(AudioClip), false);
    desc.init.factory = &ProduceObjectOfClass<AudioClip>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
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
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    uint32_t mode = kKitModeLoopNormal | kKitMode3D | (hardware ? kKitModeHardware : kKitModeSoftware);
    if (m_IsTrackerFormat)
    {
        mode |= kKitModeAccurateTime;
        if (m_LoadInBackground)
            AudioClipDetail::ClipLog("At present background loading of tracked music files is not supported and will therefore block the "
                                     "system. Consider changing the load type of the AudioClip such that it is loaded when the scene is "
                                     "initialized.",
                                     kLogModeError, GetInstanceID(), __LINE__);
    }
    else if (m_LoadInBackground)
        mode |= kKitModeNonBlocking;
    int32_t loadType = m_LoadType;
    if (m_Channels < 3 && loadType == kStreaming && m_Length < AudioClipDetail::kShortStreamSeconds)
        loadType = kCompressedInMemory;
    else if (m_Channels >= 3 && loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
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
    const bool stream = (GetKitMode() & kKitModeCreateStream) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? kSoundFlagOneChannel : 0;
}

void AudioClip::CreateSoundFromResource()
{
    if (AudioClipDetail::ClipSoundManager() != nullptr && !m_Resource.m_Source.empty())
        m_Sound = CreateSound();
}

SoundHandle AudioClip::CreateSound()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    if (manager == nullptr || m_Resource.m_Source.empty())
        return SoundHandle();
    return manager->GetHandle(m_Resource, m_SubsoundIndex, GetKitMode(), GetSoundFlags(), &GetSoundSource(), false);
}

bool AudioClip::LoadAudioData()
{
    if (IsClipAudioEnabled())
        CreateSoundFromResource();
    return true;
}

bool AudioClip::UnloadAudioData()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    if (manager == nullptr)
        return true;
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    if (m_Sound.IsValid() && state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
        AudioClipDetail::ClipLog("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts "
                                 "may be doing too many dynamic load/unload operations which will negatively affect performance.",
                                 kLogModeWarningWithFileLine, GetInstanceID(), __LINE__);
    m_Sound.Release();
    manager->UnloadClip(&GetSoundSource());
    return true;
}

bool AudioClip::ReloadSound()
{
    if (!IsClipAudioEnabled())
        return false;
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
    if (!m_Resource.m_Source.empty())
        manager->UnloadClip(&GetSoundSource());
}

void AudioClip::CleanupBeforeDelete()
{
    ReleaseSound();
    SampleClip::CleanupBeforeDelete();
}

void AudioClip::AfterDataRead()
{
    SoundManager* manager = AudioClipDetail::ClipSoundManager();
    if (manager == nullptr || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty() || m_PreloadedInstance)
        return;
    SoundHandle::Instance* instance = nullptr;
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
        if (m_PreloadedInstance == nullptr)
            return;
        m_Sound = manager->IntegrateKitSound(m_PreloadedInstance, m_Resource, GetSoundFlags(), m_SubsoundIndex,
                                             SoundHandle::kLoadStateLoadingBank);
        m_PreloadedInstance = nullptr;
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}
