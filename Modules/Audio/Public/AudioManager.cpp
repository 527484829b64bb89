/*
 * Starts the kit, shuts it down and restarts it, and keeps the error state and device choice that
 * go with it. InitKit creates the system when there is none, tries up to three output set-ups,
 * then hangs the master DSP and four channel groups below the kit's master group. CloseKit
 * releases these before closing the system but keeps the system object, so ReinitializeAudioSystem
 * can run InitKit on it again. KitSystemCallback turns device changes into flags, and
 * ProcessConfigurationChange turns those into native and script notifications. Through
 * gAudioHostState the sample rate, block length and running tick are published without a call into
 * the manager.
 */
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include <cstring>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioHostState.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Modules/Audio/Public/Director/AudioPlayable.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// The fields used here are atomics accessed with relaxed order. Each value can be read on its own,
// but seeing a new sample rate does not imply that the new block length is visible too.
AudioHostState gAudioHostState;

namespace AudioManagerDetails
{
const char* const kSourceFile = "Modules/Audio/Public/AudioManager";
const char* const kCallbacksSource = "Modules/Audio/Public/AudioManager.Callbacks";
constexpr uint32_t kStreamBufferBytes = 64000;
constexpr uint32_t kMixerThreadStackSize = 1048576;
constexpr uint32_t kOutputRecorderVersion = 0x10000;
Type gAudioManagerType;

// Ones sit at indices 0, 5, 10 and 15. An identity matrix equals its transpose, so it reads the
// same in row or column order.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A gain of 1 at whatever distance keeps the kit's own 3D rolloff from changing a volume.
float NoKitRolloff(void*, float)
{
    return 1.0f;
}

// The output recorder: registered and made at every initialisation, it stays idle.
KitResult RecorderDriverCount(KitOutputPluginState*, int32_t* count)
{
    *count = 1;
    return kKitOK;
}

KitResult RecorderDriverName(KitOutputPluginState*, int32_t, char* name, int32_t length)
{
    // strncpy adds no terminator when it fills the space, so the last byte is written by hand.
    // With length 8 it copies the seven characters "QuarnAu" and puts the terminator at index 7.
    // The check on length also keeps length - 1 from going negative.
    if (name && length > 0)
    {
        std::strncpy(name, "QuarnAudioRenderer", static_cast<size_t>(length) - 1);
        name[length - 1] = '\0';
    }
    return kKitOK;
}

// Holds what the latest RecorderInit call received. There is one global instance, so a further
// init overwrites the values of the one before.
struct RecorderOutput
{
    void* state;
    int32_t rate;
    int32_t channels;
};
RecorderOutput gRecorderOutput{};

KitResult RecorderInit(KitOutputPluginState* state, int32_t, uint32_t, int32_t* rate, int32_t channels, int32_t* format, int32_t, void*)
{
    gRecorderOutput = {state, rate ? *rate : 0, channels};
    // The recorder picks the sample format itself and reports it back as float PCM, whatever the
    // kit passed in.
    if (format)
        *format = kKitSoundFormatPCMFloat;
    return kKitOK;
}

// The kit is handed the address of this description, which has static storage and so stays valid
// across every restart.
const KitOutputPluginDescription kOutputRecorder = {"QuarnAudioRenderer", kOutputRecorderVersion, 0, &RecorderDriverCount,
                                                    &RecorderDriverName, &RecorderInit, nullptr};

// The master DSP counts every block's frames into the host tick and passes the block on.
int32_t MasterDSPProcess(AudioEffectState*, float* in, float* out, uint32_t length, int32_t inChannels, int32_t)
{
    // A separate load and store is not an atomic add, so a second thread writing at the same time
    // could lose a count. InitKit therefore stores its starting tick before it creates the DSP.
    // The count is in frames, not samples: a block of 1024 stereo frames moves the tick from 48000
    // to 49024.
    gAudioHostState.dspTick.store(gAudioHostState.dspTick.load(std::memory_order_relaxed) + length, std::memory_order_relaxed);
    // The size is frames times channels times four bytes, so 1024 stereo frames copy 8192 bytes.
    // It is taken from the input's channel count, so the output buffer must hold at least that
    // many channels.
    std::memcpy(out, in, static_cast<size_t>(length) * static_cast<size_t>(inChannels) * sizeof(float));
    return 0;
}

AudioEffectDefinition MasterDSPDefinition()
{
    // Value-initialisation leaves the flags at zero and every field not set below at zero or null.
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
    std::strcpy(definition.name, "MasterDSP");
    definition.process = &MasterDSPProcess;
    return definition;
}

// The script buffers are made again once the scripting runtime is ready.
void RemakeScriptBuffers()
{
    // The scripting callback is global and can fire when no manager exists, hence the null check.
    // GetScriptBufferManager is called for its side effect: it sizes the buffers again on each
    // call while audio is enabled.
    if (AudioManager* manager = GetAudioManagerPtr())
        if (!manager->IsAudioDisabled())
            manager->GetScriptBufferManager();
}

// The line is a parameter because __LINE__ written in here would give this helper's place instead
// of the caller's.
void Warn(const char* message, const char* source, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, source, line));
}

void Error(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}
} // namespace AudioManagerDetails

// Only logs a failure. Unlike CheckKitResult it returns nothing and leaves the last error
// untouched, so callers go on afterwards and must give their out parameters a usable start value,
// such as 0 or null.
void AudioKitCallCheck(KitResult result, const char* file, int32_t line, const char* callText)
{
    if (result == kKitOK)
        return;
    // The log names the source by its place in the tree, not the build machine's path.
    if (const char* inTree = std::strstr(file, "Modules/"))
        file = inTree;
    const core::string message = Format("%s(%d) : Error executing %s (%s)", file, line, callText, KitErrorString(result));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, file, line));
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_PluginEffects(kMemDynamicArray)
{
    // The struct has no initialiser in the class, so it is cleared first. The matrices follow,
    // since clearing after them would wipe the identities.
    std::memset(&m_SpatializerListenerData, 0, sizeof(m_SpatializerListenerData));
    std::memcpy(m_SpatializerListenerData.listenerMatrix, AudioManagerDetails::kIdentity, sizeof(AudioManagerDetails::kIdentity));
    std::memcpy(m_SpatializerListenerData.sourceMatrix, AudioManagerDetails::kIdentity, sizeof(AudioManagerDetails::kIdentity));
    SetDefaultSettings();
    // The callback list is global and outlives a single manager. The check keeps the function from
    // being entered twice and then run twice per event; CleanupBeforeDelete takes it out again.
    CallbackArray<>& ready = GlobalCallbacks::Get().scriptingManagerReady;
    if (!ready.IsRegistered(&AudioManagerDetails::RemakeScriptBuffers))
        ready.Register(&AudioManagerDetails::RemakeScriptBuffers);
}

// Frees none of the objects held by raw pointer. CleanupBeforeDelete must have run before this, as
// the kit system, the effects and the script buffers are released there.
AudioManager::~AudioManager() = default;

using AudioManagerDetails::gAudioManagerType;
QUARN_IMPLEMENT_CLASS(AudioManager, GlobalGameManager, kPersistentTypeID, .isSealed = true)

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromIndex(kManagerAudioManager));
}

AudioManager& GetAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        AudioManagerDetails::Error("The audio manager is missing", __LINE__);
    return *manager;
}

// Returns whether the call succeeded, so a set-up step can stop on false. A success does not clear
// the recorded error: GetLastErrorString and GetLastErrorCode tell of the latest failure, not of
// the latest call.
bool AudioManager::CheckKitResult(KitResult result, const char* file, int32_t line, const char* message)
{
    if (result == kKitOK)
        return true;
    m_LastErrorString = KitErrorString(result);
    m_LastErrorCode = result;
    const core::string text = Format("%s: \"%s\" (%d)", message, m_LastErrorString.c_str(), result);
    SubmitLogEntry(MakeLogEntry(text.c_str(), kLogModeError, file, line));
    return false;
}

bool AudioManager::CheckKitResultNoLocation(KitResult result, const char* message)
{
    return CheckKitResult(result, "", 0, message);
}

uint64_t AudioManager::GetDSPClock() const
{
    if (!m_KitSystem)
        return 0;
    uint32_t high = 0, low = 0;
    m_KitSystem->GetDSPClock(&high, &low);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. With high 1 and low 5 the clock is 4294967301.
    return (static_cast<uint64_t>(high) << 32) | low;
}

int32_t AudioManager::GetOutputSampleRate() const
{
    if (!m_KitSystem)
        return 0;
    // The kit's result is not looked at, so the rate stays 0 if the kit leaves it unset.
    int32_t rate = 0;
    m_KitSystem->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

int32_t AudioManager::GetNumOutputDrivers() const
{
    if (!m_KitSystem)
        return 0;
    int32_t numDrivers = 0;
    AUDIO_KIT_CHECK(m_KitSystem->GetNumDrivers(&numDrivers));
    return numDrivers;
}

int32_t AudioManager::GetDSPBufferLength() const
{
    if (!m_KitSystem)
        return 0;
    // Asks the kit for the block length now in force. m_DSPBufferSize can differ from it, since
    // its setter changes only the member.
    uint32_t blockSize = 0;
    AUDIO_KIT_CHECK(m_KitSystem->GetDSPBufferSize(&blockSize, NULL));
    return static_cast<int32_t>(blockSize);
}

// Creates the buffer manager on the first call, even with audio disabled, but sizes its buffers
// only while audio is enabled. Without a kit system the sizes passed on are all 0. The returned
// object stays owned by this manager.
AudioScriptBufferManager* AudioManager::GetScriptBufferManager()
{
    if (!m_ScriptBufferManager)
    {
        // Memory from AllocateMemory with placement new must be given back by an explicit
        // destructor call and FreeMemory under the same label, as CleanupBeforeDelete does; a
        // plain delete would not match.
        void* memory = AllocateMemory(sizeof(AudioScriptBufferManager), alignof(AudioScriptBufferManager), kMemAudio, 0,
                                      AudioManagerDetails::kSourceFile, __LINE__);
        m_ScriptBufferManager = new (memory) AudioScriptBufferManager();
    }
    if (!m_DisableAudio)
    {
        int32_t outputChannels = 0, maxInputChannels = 0;
        if (m_KitSystem)
            m_KitSystem->GetSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
        m_ScriptBufferManager->Reallocate(static_cast<uint32_t>(GetDSPBufferLength()), outputChannels, maxInputChannels);
    }
    return m_ScriptBufferManager;
}

// Expects a manager that was never started or one that CloseKit has just closed: the groups, the
// master DSP and the SoundManager are assigned without releasing earlier ones. A restart skips the
// creation step because the system object survives CloseKit.
bool AudioManager::InitKit(int32_t outputType)
{
    using namespace AudioManagerDetails;
    if (m_DisableAudio)
        return false;
    if (!m_KitSystem)
    {
        // The memory hooks go in before the system is created so that they can already serve its
        // creation. The file hooks take the created system as their argument and have to follow
        // it.
        InstallAudioKitMemoryHooks();
        if (!CheckKitResult(KitSystem::Create(&m_KitSystem), kSourceFile, __LINE__, "Kit failed to create System object ... "))
        {
            // Null is the sign for "no kit" that the queries and CloseKit test, so the pointer is
            // reset in case the failed call wrote to it.
            m_KitSystem = nullptr;
            return false;
        }
        InstallAudioKitFileHooks(m_KitSystem);
    }
    uint32_t version = 0;
    AUDIO_KIT_CHECK(m_KitSystem->GetVersion(&version));
    if (!CheckKitResult(m_KitSystem->RegisterOutputPlugin(&kOutputRecorder, &m_OutputRecorderHandle), kSourceFile, __LINE__,
                        "Kit failed to register internal output recorder ... "))
        return false;
    // Registration yields the handle that this call needs, so the two cannot change places. The
    // instance belongs to the manager until CloseKit releases it.
    if (!CheckKitResult(m_KitSystem->CreateOutputPluginInstance(m_OutputRecorderHandle, &m_OutputRecorder), kSourceFile, __LINE__,
                        "Kit failed to create internal output recorder ... "))
        return false;
    if (!CheckKitResult(m_KitSystem->SetStreamBufferSize(kStreamBufferBytes, kKitTimeUnitRawBytes), kSourceFile, __LINE__,
                        "Kit failed to set stream buffer size ... "))
        return false;
    if (!CheckKitResult(m_KitSystem->SetCallback(&AudioManager::KitSystemCallback), kSourceFile, __LINE__,
                        "Kit failed to setup system callbacks ... "))
        return false;
    if (!CheckKitResult(m_KitSystem->Set3DRolloffCallback(&NoKitRolloff), kSourceFile, __LINE__, "Kit failed to setup 3D rolloffs ... "))
        return false;

    // Each attempt runs only if the one before it failed: the requested output with the preferred
    // sample rates, the same output at the driver's rate, then the no-sound output. Falling back
    // to no sound still counts as a successful start.
    bool noSound = false;
    if (!SetupOutputAndInit(false, outputType) && !SetupOutputAndInit(true, outputType))
    {
        if (!SetupOutputAndInit(false, kKitOutputNoSound))
        {
            Error("Unable to initalize any audio device (even Kit nosound device), please check your audio drivers and/or hardware for "
                  "malfunction",
                  __LINE__);
            // CloseKit needs the system to release the recorder and to close, so it comes before
            // ReleaseKitSystem. With m_DisableAudio set, later InitKit calls return at once until
            // SetDisableAudio clears it.
            CloseKit();
            ReleaseKitSystem();
            m_DisableAudio = true;
            return false;
        }
        noSound = true;
    }
    ++m_KitInitializationCount;
    if (noSound)
    {
        if (IsInteractiveSession())
        {
            // One line says so; the retry at the first resume, still without a device, says nothing again.
            if (!m_NoSoundFallback)
                ConsolePrintf("No audio output device could be opened: audio is off.\n");
            m_NoSoundFallback = true;
        }
        else
            ConsolePrintf("Kit initialized on nosound output\n");
    }
    if (!CheckKitResult(m_KitSystem->GetMasterChannelGroup(&m_ChannelGroup_KitMaster), kSourceFile, __LINE__,
                        "Kit failed to setup master channel groups ... "))
        return false;

    int32_t samplerate = 0, outputChannels = 0;
    AUDIO_KIT_CHECK(m_KitSystem->GetSoftwareFormat(&samplerate, NULL, &outputChannels, NULL, NULL, NULL));
    gAudioHostState.sampleRate.store(static_cast<uint32_t>(samplerate), std::memory_order_relaxed);
    gAudioHostState.dspBufferLength.store(static_cast<uint32_t>(GetDSPBufferLength()), std::memory_order_relaxed);
    // The tick starts from the kit's clock instead of 0, so it continues from the same point as
    // GetDSPClock. This has to happen before the master DSP is attached and begins to add to it.
    gAudioHostState.dspTick.store(GetDSPClock(), std::memory_order_relaxed);

    // The effect object outlives a restart, while the DSP made from it belongs to one run of the
    // kit. CloseKit releases the DSP; the effect goes in CleanupBeforeDelete.
    if (!m_MasterDSPEffect)
    {
        void* memory = AllocateMemory(sizeof(AudioEffectInternal), alignof(AudioEffectInternal), kMemAudio, 0, kSourceFile, __LINE__);
        m_MasterDSPEffect = new (memory) AudioEffectInternal(MasterDSPDefinition());
    }
    m_MasterDSP = m_MasterDSPEffect->CreateDSP(m_KitSystem, nullptr, nullptr, nullptr, nullptr);
    // Start-up goes on without a master DSP, but the host tick then stays at the value stored
    // above.
    if (m_MasterDSP)
        AUDIO_KIT_CHECK(m_ChannelGroup_KitMaster->AddDSP(m_MasterDSP, NULL));

    if (!CreateOutputGroups())
        return false;
    RerouteReverbUnits();

    // Taken after SetupOutputAndInit, which has replaced m_DSPBufferSize with the length the kit
    // really uses. Entry 2 is thus the actual block length, not the requested one.
    m_AppliedConfig[0] = m_SpeakerMode;
    m_AppliedConfig[1] = m_SampleRate;
    m_AppliedConfig[2] = m_DSPBufferSize;
    m_AppliedConfig[3] = m_VirtualVoiceCount;
    m_AppliedConfig[4] = m_RealVoiceCount;

    void* memory = AllocateMemory(sizeof(SoundManager), alignof(SoundManager), kMemAudio, 0, kSourceFile, __LINE__);
    m_SoundManager = new (memory) SoundManager(m_KitSystem);
    return true;
}

// Builds two chains below the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
// NoFX_UseVol. A group's settings reach the groups inside it but not the one around it, so a
// volume on the inner groups leaves sounds in the outer ones alone.
bool AudioManager::CreateOutputGroups()
{
    using namespace AudioManagerDetails;
    const char* const failure = "Kit failed to setup channel groups ... ";
    // Evaluation stops at the first failure, so one error is logged. Groups already created stay
    // in their members, where CloseKit finds and releases them.
    if (!CheckKitResult(m_KitSystem->CreateChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kSourceFile, __LINE__, failure) ||
        !CheckKitResult(m_KitSystem->CreateChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kSourceFile, __LINE__, failure) ||
        !CheckKitResult(m_KitSystem->CreateChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kSourceFile, __LINE__, failure) ||
        !CheckKitResult(m_KitSystem->CreateChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kSourceFile, __LINE__, failure))
        return false;
    return CheckKitResult(m_ChannelGroup_KitMaster->AddGroup(m_ChannelGroup_FX_IgnoreVolume), kSourceFile, __LINE__, failure) &&
           CheckKitResult(m_ChannelGroup_FX_IgnoreVolume->AddGroup(m_ChannelGroup_FX_UseVolume), kSourceFile, __LINE__, failure) &&
           CheckKitResult(m_ChannelGroup_KitMaster->AddGroup(m_ChannelGroup_NoFX_IgnoreVolume), kSourceFile, __LINE__, failure) &&
           CheckKitResult(m_ChannelGroup_NoFX_IgnoreVolume->AddGroup(m_ChannelGroup_NoFX_UseVolume), kSourceFile, __LINE__, failure);
}

// Makes one attempt to open an output. The output type, speaker mode, block size, rate and voice
// counts are all set before Init. A false return undoes nothing, so the next attempt sets
// everything again from the start.
bool AudioManager::SetupOutputAndInit(bool forceDriverRate, int32_t outputType)
{
    using namespace AudioManagerDetails;
    CheckConsistency();
    const int32_t type = m_DisableAudio ? kKitOutputNoSound : outputType;
    if (!CheckKitResult(m_KitSystem->SetOutput(type), kSourceFile, __LINE__,
                        Format("Kit was unable to select requested output: %d", type).c_str()))
        return false;
    // An output without drivers fails here without a log entry, as the count itself was read
    // correctly; InitKit then moves on to its next attempt.
    int32_t numDrivers = 0;
    if (!CheckKitResult(m_KitSystem->GetNumDrivers(&numDrivers), kSourceFile, __LINE__, "Kit failed to get number of drivers ... ") ||
        numDrivers < 1)
        return false;
    int32_t driver = 0;
    if (!CheckKitResult(m_KitSystem->GetDriver(&driver), kSourceFile, __LINE__, "Kit failed to get driver the current driver ... "))
        return false;
    int32_t driverRate = 0;
    if (!CheckKitResult(m_KitSystem->GetDriverCaps(driver, &m_DriverCaps, &driverRate, &m_ControlPanelSpeakerMode), kSourceFile, __LINE__,
                        "Kit failed to get driver capabilities ... "))
        return false;

    // Starts again from the request, because the end of an earlier attempt stored the actual
    // length in m_DSPBufferSize.
    m_DSPBufferSize = m_RequestedDSPBufferSize;
    m_AppliedRequestedDSPBufferSize = m_RequestedDSPBufferSize;
    // A setting numerically above the driver's own mode is lowered to that mode, except for the
    // stereo downmix, which is passed on as it is. The local copy leaves the project setting
    // unchanged, so a later device can still get the full mode.
    int32_t speakerMode = m_SpeakerMode;
    if (m_SpeakerMode != kKitSpeakerModeStereoDownmix && m_ControlPanelSpeakerMode < speakerMode)
        speakerMode = m_ControlPanelSpeakerMode;

    if (m_KitSystem->SetSpeakerMode(speakerMode) != kKitOK)
    {
        Warn(Format("Kit could not set speaker mode to the one specified in the project settings (%d). Falling back to stereo.", m_SpeakerMode)
                 .c_str(),
             kSourceFile, __LINE__);
        if (!CheckKitResult(m_KitSystem->SetSpeakerMode(kKitSpeakerModeStereo), kSourceFile, __LINE__, "Kit failed to set speaker mode ... "))
            return false;
    }

    uint32_t bufferLength = 0;
    int32_t bufferCount = 0;
    if (!CheckKitResult(m_KitSystem->GetDSPBufferSize(&bufferLength, &bufferCount), kSourceFile, __LINE__, "Kit failed to get number of DSP buffers"))
        return false;
    // The kit's default is read only once, before a size is ever set. Later the kit would report
    // the last size set: with a default of 1024 and a request of 256, going back to a request of 0
    // must give 1024 and not 256.
    if (m_DefaultDSPBufferSize == 0)
        m_DefaultDSPBufferSize = static_cast<int32_t>(bufferLength);
    const uint32_t length = static_cast<uint32_t>(m_RequestedDSPBufferSize != 0 ? m_DSPBufferSize : m_DefaultDSPBufferSize);
    if (!CheckKitResult(m_KitSystem->SetDSPBufferSize(length, bufferCount), kSourceFile, __LINE__, "Kit failed to set DSP Buffer size ... "))
        return false;

    // Format and resampler are read only to be handed back unchanged, since SetSoftwareFormat
    // takes them together with the rate.
    int32_t kitRate = 0, format = 0, resampler = 0;
    if (!CheckKitResult(m_KitSystem->GetSoftwareFormat(&kitRate, &format, nullptr, nullptr, &resampler, nullptr), kSourceFile, __LINE__,
                        "Kit failed to get software format ... "))
        return false;
    // Up to three rates are tried in order. With a custom rate of 96000, a kit rate of 48000 and a
    // driver rate of 44100, the calls go 96000, 48000, 44100 until one is accepted. A custom rate
    // of 0 skips the first, and forceDriverRate skips the first two. m_SampleRate keeps the
    // setting; GetOutputSampleRate gives the rate in force.
    bool formatSet = false;
    if (!forceDriverRate)
    {
        if (m_SampleRate != 0)
        {
            formatSet = m_KitSystem->SetSoftwareFormat(m_SampleRate, format, 0, kKitMaxInputChannels, resampler) == kKitOK;
            if (!formatSet)
                Warn(Format("Kit failed to set the software format to the custom sample rate %d, trying software fallback rate %d", m_SampleRate,
                            kitRate)
                         .c_str(),
                     kSourceFile, __LINE__);
        }
        if (!formatSet)
        {
            formatSet = m_KitSystem->SetSoftwareFormat(kitRate, format, 0, kKitMaxInputChannels, resampler) == kKitOK;
            if (!formatSet)
                Warn(Format("Kit failed to set the software format to the previously acquired software sample rate %d, trying device driver's "
                            "system output rate %d",
                            kitRate, driverRate)
                         .c_str(),
                     kSourceFile, __LINE__);
        }
    }
    if (!formatSet)
    {
        Warn(Format("Forced to initialize Kit to to the device driver's system output rate %d, this may impact performance and/or give "
                    "inconsistent experiences compared to selected sample rate %d",
                    driverRate, m_SampleRate != 0 ? m_SampleRate : kitRate)
                 .c_str(),
             kSourceFile, __LINE__);
        // This is the last rate left, so a refusal is an error that ends the attempt, where the
        // earlier ones were only warnings.
        if (!CheckKitResult(m_KitSystem->SetSoftwareFormat(driverRate, format, 0, kKitMaxInputChannels, resampler), kSourceFile, __LINE__,
                            "Kit failed to set the software format to the device driver's system output rate"))
            return false;
    }
    if (!CheckKitResult(m_KitSystem->SetSoftwareChannels(m_RealVoiceCount), kSourceFile, __LINE__, "Kit failed to set software channel count ... "))
        return false;
    KitAdvancedSettings advanced{};
    // The struct carries its own size, and every field not set here stays zero. The result is not
    // checked, so a refusal of these settings does not stop the start.
    advanced.cbSize = sizeof(advanced);
    advanced.mixerThreadStackSize = kMixerThreadStackSize;
    m_KitSystem->SetAdvancedSettings(&advanced);
    // Takes the number of virtual voices; the number of real, mixed voices was set by
    // SetSoftwareChannels and has to be in place by now.
    if (!CheckKitResult(m_KitSystem->Init(m_VirtualVoiceCount, 0, nullptr), kSourceFile, __LINE__, "Kit failed to initialize the output device."))
        return false;
    uint32_t actualLength = 0;
    // The kit may settle on a length other than the one asked for, so the member takes the actual
    // value. If the query fails it keeps the request.
    if (m_KitSystem->GetDSPBufferSize(&actualLength, nullptr) == kKitOK)
        m_DSPBufferSize = static_cast<int32_t>(actualLength);
    return true;
}

// Starts from the head unit of the master group. Its first output is the parent whose inputs are
// searched, and the unit two steps down its first inputs is the new target. If one of these units
// is missing, the graph is left as it is.
void AudioManager::RerouteReverbUnits()
{
    m_KitSystem->Update();
    KitDSP* dspMaster = nullptr;
    AUDIO_KIT_CHECK(m_ChannelGroup_KitMaster->GetDSPHead(&dspMaster));
    if (!dspMaster)
        return;
    KitDSP* dspMasterParent = nullptr;
    AUDIO_KIT_CHECK(dspMaster->GetOutput(0, &dspMasterParent, NULL));
    KitDSP* dspTarget = nullptr;
    AUDIO_KIT_CHECK(dspMaster->GetInput(0, &dspTarget, NULL));
    if (!dspMasterParent || !dspTarget)
        return;
    KitDSP* below = nullptr;
    AUDIO_KIT_CHECK(dspTarget->GetInput(0, &below, NULL));
    dspTarget = below;
    if (!dspTarget)
        return;
    int32_t numInputs = 0;
    AUDIO_KIT_CHECK(dspMasterParent->GetNumInputs(&numInputs));
    // Moving a unit shortens the parent's inputs: walk them from the end.
    for (int32_t n = numInputs - 1; n >= 0; --n)
    {
        KitDSP* dspToBeRerouted = nullptr;
        AUDIO_KIT_CHECK(dspMasterParent->GetInput(n, &dspToBeRerouted, NULL));
        if (!dspToBeRerouted)
            continue;
        // Zeroed so that a failed GetInfo leaves an empty name, which does not match and leaves
        // the unit where it is.
        char namebuf[32] = {};
        AUDIO_KIT_CHECK(dspToBeRerouted->GetInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // The unit is cut from its old parent before it joins the target; otherwise its output
        // would reach the mix by both paths.
        AUDIO_KIT_CHECK(dspToBeRerouted->DisconnectAll(false, true));
        AUDIO_KIT_CHECK(dspTarget->AddInput(dspToBeRerouted, NULL));
    }
}

// Static because the kit takes a plain function pointer, so the manager is looked up globally and
// may be absent. It only selects a driver and sets flags; restarts and announcements happen
// elsewhere.
KitResult AudioManager::KitSystemCallback(KitSystem* system, int32_t type, void*, void* data2)
{
    if (type == kKitSystemCallbackDeviceListChanged)
    {
        int32_t numDrivers = 0;
        system->GetNumDrivers(&numDrivers);
        AudioManager* manager = GetAudioManagerPtr();
        if (numDrivers < 1 || !manager)
            return kKitOK;
        // SetOutputDevice writes m_CurrentDeviceGUID, so it is given a copy instead of a pointer
        // to the member it may change.
        const GUID current = manager->m_CurrentDeviceGUID;
        if (manager->SetOutputDevice(&current))
        {
            // Set here as well because SetOutputDevice also returns true without raising the
            // flags, when it picks driver 0 or finds the device already selected.
            manager->m_ConfigurationChanged = true;
            manager->m_DeviceWasChanged = true;
        }
        else
        {
            AudioManagerDetails::Warn("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound "
                                      "system.",
                                      AudioManagerDetails::kCallbacksSource, __LINE__);
            // Leaves only a request, because a restart from here would close the system while it
            // is still inside its own callback.
            manager->m_ResetRequested = true;
        }
        return kKitOK;
    }
    if (type == kKitSystemCallbackThreadCreated)
        return data2 ? kKitErrInvalidPosition : kKitOK;
    return kKitOK;
}

// True means the wanted device is selected, whether or not a switch was needed. The flags are
// raised only when a device is found by its GUID and switched to, so asking for the current device
// causes no announcement.
bool AudioManager::SetOutputDevice(const GUID* guid)
{
    if (!m_KitSystem)
        return false;
    if (!guid || !guid->IsValid())
    {
        m_CurrentDeviceGUID = GUID();
        return m_KitSystem->SetDriver(0) == kKitOK;
    }
    int32_t count = 0, current = 0;
    m_KitSystem->GetNumDrivers(&count);
    m_KitSystem->GetDriver(&current);
    char name[64];
    GUID currentGUID;
    if (m_KitSystem->GetDriverInfo(current, name, sizeof(name), &currentGUID) == kKitOK && currentGUID == *guid)
        return true;
    for (int32_t driver = 0; driver < count; ++driver)
    {
        GUID driverGUID;
        if (m_KitSystem->GetDriverInfo(driver, name, sizeof(name), &driverGUID) != kKitOK || !(driverGUID == *guid))
            continue;
        const KitResult selected = m_KitSystem->SetDriver(driver);
        if (selected == kKitOK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_CurrentDeviceGUID = *guid;
            return true;
        }
        // When the device was found but could not be opened, the former driver is selected again
        // and the search ends. Other errors let the loop go on to the remaining drivers.
        if (selected == kKitErrOutputInit)
        {
            m_KitSystem->SetDriver(current);
            return false;
        }
    }
    return false;
}

// Everything made from the system is released before the system is closed. The system object
// itself remains for InitKit to reuse; ReleaseKitSystem is the step that lets go of it.
void AudioManager::CloseKit()
{
    if (!m_KitSystem)
        return;
    if (m_OutputRecorder)
    {
        m_KitSystem->ReleaseOutputPluginInstance(m_OutputRecorder);
        m_OutputRecorder = nullptr;
    }
    // Script filters let go of their units (each keeps its bypass for the
    // reopen). Sources, listeners and sample-provider channels release their
    // kit objects here once their classes are in the build.
    dynamic_array<Object*> sources(kMemTempAlloc);
    // Searching by type also reaches sources that are not linked in m_Sources at the moment.
    Object::FindObjectsOfType(AudioSource::GetClassType(), sources);
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->Cleanup();
    AudioCustomFilter::ReleaseAllDSPs();
    AudioSampleProviderChannel::ReleaseAll();
    // The zones stay linked, since ReinitializeAudioSystem walks the same list to create their
    // reverbs again. The cast holds only as long as nothing but reverb zones is linked here.
    m_ReverbZones.ForEach([](AudioFrameClient& zone) { static_cast<AudioReverbZone&>(zone).ReleaseReverb(); });
    dynamic_array<Object*> mixers(kMemTempAlloc);
    Object::FindObjectsOfType(AudioMixer::GetClassType(), mixers);
    for (Object* mixer : mixers)
        static_cast<AudioMixer*>(mixer)->ReleaseRuntime();
    m_AudioPlayableOutputs.ForEach(
        [this](AudioFrameClient& output) { ReleaseAudioPlayableResources(static_cast<AudioPlayableOutput&>(output), m_KitSystem); });
    // Emptied after the release, so a second close does not release the same outputs again.
    m_AudioPlayableOutputs.Clear();
    // Holds the addresses of the members, so the loop can set each one to null after releasing its
    // group. A start that failed halfway leaves some of them null, hence the check inside.
    KitChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
                                  &m_ChannelGroup_NoFX_UseVolume};
    for (KitChannelGroup** group : groups)
    {
        if (*group)
            AUDIO_KIT_CHECK((*group)->Release());
        *group = nullptr;
    }
    if (m_MasterDSP)
        AUDIO_KIT_CHECK(m_MasterDSP->Release());
    m_MasterDSP = nullptr;
    // The master group was obtained from the kit, not created here, so the pointer is dropped
    // without a Release.
    m_ChannelGroup_KitMaster = nullptr;
    if (m_SoundManager)
    {
        m_SoundManager->~SoundManager();
        FreeMemory(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    AUDIO_KIT_CHECK(m_KitSystem->Close());
}

// Call CloseKit first: it needs the system pointer that is cleared here.
void AudioManager::ReleaseKitSystem()
{
    if (!m_KitSystem)
        return;
    m_KitSystem->Release();
    m_KitSystem = nullptr;
}

// Does nothing without a system, so it restarts a kit but never starts the first one. Reverbs are
// created only after InitKit, as they need a running system.
void AudioManager::ReinitializeAudioSystem()
{
    if (!m_KitSystem)
        return;
    CloseKit();
    InitKit(kKitOutputAutoDetect);
    // Clips reload, sources awake again, listeners re-apply their filters and
    // script filters get their bypass back once their classes are in the
    // build; mixers rebuild their runtimes on first use.
    m_ReverbZones.ForEach([](AudioFrameClient& zone) { static_cast<AudioReverbZone&>(zone).CreateReverb(); });
    // Only this flag is set, so handlers are told of a device change only if one was already
    // pending. The announcement does not depend on InitKit's result.
    m_ConfigurationChanged = true;
    ProcessConfigurationChange();
}

void AudioManager::ProcessConfigurationChange()
{
    if (!m_ConfigurationChanged)
        return;
    // The flags are copied and cleared before the handlers run. A change made by a handler raises
    // them anew and is not wiped out afterwards.
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChanged = false;
    m_DeviceWasChanged = false;
    // Handlers may change the configuration and so come back here. The outermost call sees depth 0
    // and a nested one sees 1, and both announce; a third sees 2 and only logs. The depth rises in
    // either branch, which is why the decrement stands after both.
    if (m_ConfigurationChangeDepth++ < 2)
    {
        GlobalCallbacks::Get().audioConfigurationChanged.Invoke();
        ScriptingInvocation invocation("QuarnEngine.AudioModule.dll", "QuarnEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
        // Native callbacks have already run by now; if the script method is not found, only the
        // script part is skipped.
        if (invocation.GetMethod())
        {
            invocation.Arguments().AddBoolean(deviceWasChanged);
            invocation.AdjustArgumentCount();
            invocation.Invoke();
        }
    }
    else
        AudioManagerDetails::Error("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been "
                                   "aborted after two recursions. Use the deviceWasChanged argument to only call "
                                   "AudioSettings.SetConfiguration in response to device changes.",
                                   __LINE__);
    --m_ConfigurationChangeDepth;
}

// The order matters: CloseKit walks the object lists, so they are cleared after it, and the
// effects are destroyed only once the DSPs made from them are gone. The base class clean-up comes
// last.
void AudioManager::CleanupBeforeDelete()
{
    if (m_KitSystem)
    {
        CloseKit();
        ReleaseKitSystem();
    }
    m_Sources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    m_Mixers.Clear();
    m_AudioPlayableOutputs.Clear();
    m_ReverbZones.Clear();
    if (m_ScriptBufferManager)
    {
        m_ScriptBufferManager->~AudioScriptBufferManager();
        FreeMemory(m_ScriptBufferManager, kMemAudio);
        m_ScriptBufferManager = nullptr;
    }
    AudioEffectInternal* owned[] = {m_MasterDSPEffect};
    for (AudioEffectInternal* effect : owned)
        if (effect)
        {
            effect->~AudioEffectInternal();
            FreeMemory(effect, kMemAudio);
        }
    m_MasterDSPEffect = nullptr;
    // The array owns its effects, so whatever is put in through GetPluginEffects must be allocated
    // under kMemAudio and must not be freed by anyone else.
    for (AudioEffectInternal* effect : m_PluginEffects)
    {
        effect->~AudioEffectInternal();
        FreeMemory(effect, kMemAudio);
    }
    m_PluginEffects.clear_dealloc();
    GlobalCallbacks::Get().scriptingManagerReady.Unregister(&AudioManagerDetails::RemakeScriptBuffers);
    GlobalGameManager::CleanupBeforeDelete();
}

// The newest listener goes to the front and so takes over as the first one. Adding the one already
// in front changes nothing.
void AudioManager::AddAudioListener(AudioFrameClient& listener)
{
    if (m_Listeners.Front() == &listener)
        return;
    m_Listeners.PushFront(listener.m_AudioLink);
}

void AudioManager::RemoveAudioListener(AudioFrameClient& listener)
{
    listener.m_AudioLink.Unlink();
}

dynamic_array<AudioEffectInternal*>& AudioManager::GetPluginEffects()
{
    return m_PluginEffects;
}

namespace AudioManagerDetails
{
// The name matches byte for byte over the setting's length and ends there.
bool DefinitionNamed(const AudioEffectInternal& effect, const core::string& name)
{
    // The terminator check rejects longer names: "Reverb" matches the first six characters of
    // "Reverb2", but index 6 holds '2'. A shorter definition name already fails in strncmp, so the
    // index is not read past its end.
    const char* definitionName = effect.GetDefinition().name;
    return std::strncmp(definitionName, name.c_str(), name.size()) == 0 && definitionName[name.size()] == '\0';
}

// Returns the first registered effect that fits both name and flags, so with duplicate names the
// earlier one wins. With a mask of 6 and flags of 2, the test for all flags fails (2 is not 6)
// while the test for any flag passes. Null means an empty setting or no match; the effect stays
// owned by the registry's side.
const AudioEffectInternal* FindDefinition(const core::string& name, uint32_t flagMask, bool allFlags)
{
    if (name.empty())
        return nullptr;
    int32_t count = 0;
    AudioEffectInternal** effects = AudioEffectInternal::GetRegisteredEffects(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t flags = effects[i]->GetDefinition().flags;
        const bool flagged = allFlags ? (flags & flagMask) == flagMask : (flags & flagMask) != 0;
        if (flagged && DefinitionNamed(*effects[i], name))
            return effects[i];
    }
    return nullptr;
}
} // namespace AudioManagerDetails

const AudioEffectInternal* AudioManager::GetSpatializerDefinition()
{
    return AudioManagerDetails::FindDefinition(m_SpatializerPlugin, kAudioEffectFlagSpatializer, true);
}

// One flag out of the mask is enough here, whereas the spatializer lookup asks for its whole mask.
const AudioEffectInternal* AudioManager::GetAmbisonicDecoderDefinition(uint32_t flagMask)
{
    return AudioManagerDetails::FindDefinition(m_AmbisonicDecoderPlugin, flagMask, false);
}

void* AudioManager::CreateKitSoundFromCallbacks(void*, int32_t, int32_t, int32_t, int32_t, bool, bool, void*)
{
    if (!m_KitSystem)
        return nullptr;
    // Kit sounds come with the sound layer; until then the request fails as unsupported.
    m_LastErrorString = KitErrorString(kKitErrUnsupported);
    m_LastErrorCode = kKitErrUnsupported;
    return nullptr;
}

void* AudioManager::CreateKitSoundFromMovie(void*)
{
    if (!m_KitSystem)
        return nullptr;
    // Going through CheckKitResult both records the error and logs it, while
    // CreateKitSoundFromCallbacks only records it.
    CheckKitResult(kKitErrUnsupported, AudioManagerDetails::kSourceFile, __LINE__, "Failed to create Kit sound from movie");
    return nullptr;
}
