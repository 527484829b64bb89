#pragma once
// The audio subsystem's global manager (manager table slot 3): owns the kit
// system from the first AwakeFromLoad until clean-up, builds the fixed tree
// of output groups with the engine's master DSP, closes and restarts the
// kit on configuration and device changes and announces them, and runs the
// per-frame update, scheduled starts and pause. Main thread only, except
// where a member says otherwise.
#include <cstdint>
#include "Modules/Audio/Public/AudioFrameClient.h"
#include "Modules/Audio/Public/AudioPluginInterface.h"
#include "Platform/Audio/KitTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioEffectInternal;
class AudioMixer;
class GameObject;
class AudioScriptBufferManager;
class SoundManager;
struct KitOutputPluginInstance;

class AudioManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 11;
    static constexpr int32_t kSerializedVersion = 2;

    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    // Kit objects; null while the audio system is not running.
    KitSystem* GetKitSystem() const { return m_KitSystem; }
    KitChannelGroup* GetChannelGroup_KitMaster() const { return m_ChannelGroup_KitMaster; }
    KitChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    KitChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    KitChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    KitChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    KitDSP* GetMasterDSP() const { return m_MasterDSP; }
    KitOutputPluginInstance* GetOutputRecorder() const { return m_OutputRecorder; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    AudioScriptBufferManager* GetScriptBufferManager();

    // Settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetRolloffScale() const { return m_RolloffScale; }
    int32_t GetSpeakerMode() const { return m_SpeakerMode; }
    void SetSpeakerMode(int32_t mode) { m_SpeakerMode = mode; }
    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int32_t size) { m_DSPBufferSize = size; }
    int32_t GetRequestedDSPBufferSize() const { return m_RequestedDSPBufferSize; }
    void SetRequestedDSPBufferSize(int32_t size) { m_RequestedDSPBufferSize = size; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int32_t count) { m_VirtualVoiceCount = count; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int32_t count) { m_RealVoiceCount = count; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    void SetSpatializerPlugin(const char* name) { m_SpatializerPlugin = name; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    void SetAmbisonicDecoderPlugin(const char* name) { m_AmbisonicDecoderPlugin = name; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    bool GetIsPaused() const { return m_IsPaused; }
    bool GetIsApplicationPaused() const { return m_IsApplicationPaused; }
    bool GetNoSoundFallback() const { return m_NoSoundFallback; }
    bool IsResetRequested() const { return m_ResetRequested; }
    const GUID& GetCurrentDeviceGUID() const { return m_CurrentDeviceGUID; }
    void SetPreferredDeviceGUID(const GUID& guid) { m_PreferredDeviceGUID = guid; }
    const GUID& GetPreferredDeviceGUID() const { return m_PreferredDeviceGUID; }
    const core::string& GetLastErrorString() const { return m_LastErrorString; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    const AudioSpatializerData& GetSpatializerListenerData() const { return m_SpatializerListenerData; }
    AudioSpatializerData& GetSpatializerListenerDataForChange() { return m_SpatializerListenerData; }

    // Kit queries; 0 without a kit system.
    uint64_t GetDSPClock() const;
    int32_t GetOutputSampleRate() const;
    int32_t GetNumOutputDrivers() const;
    int32_t GetDSPBufferLength() const;

    bool InitKit(int32_t outputType);
    void CloseKit();
    void ReinitializeAudioSystem();
    void ProcessConfigurationChange();
    // Null or all-zero: driver 0.
    bool SetOutputDevice(const GUID* guid);
    static KitResult KitSystemCallback(KitSystem* system, int32_t type, void* data1, void* data2);
    // False with the kit's text and code recorded and logged for a failing result.
    bool CheckKitResult(KitResult result, const char* file, int32_t line, const char* message);
    bool CheckKitResultNoLocation(KitResult result, const char* message);

    // Lists (Parts of the audio system link their objects here).
    void AddAudioListener(AudioFrameClient& listener);
    void RemoveAudioListener(AudioFrameClient& listener);
    // Listener 0's 3D attributes; the first listener's transform becomes the
    // spatializer plug-ins' listener matrix.
    void UpdateListenerAttributes(const KitVector& position, const KitVector& velocity, const KitVector& forward, const KitVector& up);
    // 1 (fixed-step velocity) when the object or an ancestor has a Rigidbody, else 2 (per frame).
    static int32_t GetAutomaticUpdateMode(const GameObject& gameObject);
    AudioList& GetSources() { return m_Sources; }
    AudioList& GetListeners() { return m_Listeners; }
    AudioList& GetScheduledSources() { return m_ScheduledSources; }
    AudioList& GetMixers() { return m_Mixers; }
    AudioList& GetAudioPlayableOutputs() { return m_AudioPlayableOutputs; }
    AudioList& GetReverbZones() { return m_ReverbZones; }

    // The frame's work and pause.
    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    void SetApplicationPause(bool pause);
    void UpdatePauseState();
    void ProcessScheduledSources();
    // The DSP tick a scheduled time starts at: t > 0 is absolute DSP time
    // (shifted by the ticks spent paused), t < 0 a delay from the clock.
    static uint64_t ScheduledStartTick(double time, int32_t rate, uint64_t pausedTicks, uint64_t clock);

    // Plug-in effects.
    dynamic_array<AudioEffectInternal*>& GetPluginEffects();
    const AudioEffectInternal* GetSpatializerDefinition();
    const AudioEffectInternal* GetAmbisonicDecoderDefinition(uint32_t flagMask);

    // Sound creation; null without a kit system (sounds arrive with the sound layer).
    void* CreateKitSoundFromCallbacks(void* clip, int32_t typeCode, int32_t sampleFormat, int32_t frequency, int32_t channels, bool stream,
                                      bool compressed, void* ownerClip);
    void* CreateKitSoundFromMovie(void* clip);

    // Counts of kit work, for tests: initialisations that reached the output.
    int32_t GetKitInitializationCount() const { return m_KitInitializationCount; }

    // The kit's "SFX Reverb" units below the master's parent move below the master group.
    void RerouteReverbUnits();
    // Sources and mixers whose output group belongs to the mixer (every one for null) route their output again.
    void RerouteIntoMixer(AudioMixer* mixer);

private:
    void SetDefaultSettings();
    bool SetupOutputAndInit(bool forceDriverRate, int32_t outputType);
    bool CreateOutputGroups();
    void ApplyVolumeAnd3DSettings();
    void ReleaseKitSystem();
    bool ConfigurationDiffers() const;

    // Settings (serialized).
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int32_t m_SpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    int32_t m_RequestedDSPBufferSize;

    // Runtime state.
    float m_AppliedVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_IsApplicationPaused = false;
    AudioList m_Sources;
    AudioList m_Listeners;
    AudioList m_ScheduledSources;
    AudioList m_Mixers;
    AudioList m_AudioPlayableOutputs;
    AudioList m_ReverbZones;
    KitSystem* m_KitSystem = nullptr;
    KitChannelGroup* m_ChannelGroup_KitMaster = nullptr;
    KitChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    KitChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    KitChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    KitChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    uint32_t m_DriverCaps = 0;
    int32_t m_ControlPanelSpeakerMode = 2;
    int32_t m_AppliedRequestedDSPBufferSize = 0;
    AudioSpatializerData m_SpatializerListenerData;
    // {speaker mode, sample rate, DSP buffer size, virtual voices, real voices} of the last initialisation.
    int32_t m_AppliedConfig[5] = {2, 0, 0, 512, 32};
    core::string m_LastErrorString;
    int32_t m_LastErrorCode = 0;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartDSPClock = 0;
    int32_t m_DefaultDSPBufferSize = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int32_t m_ConfigurationChangeDepth = 0;
    KitDSP* m_MasterDSP = nullptr;
    AudioEffectInternal* m_MasterDSPEffect = nullptr;
    dynamic_array<AudioEffectInternal*> m_PluginEffects;
    GUID m_PreferredDeviceGUID;
    GUID m_CurrentDeviceGUID;
    bool m_NoSoundFallback = false;
    uint32_t m_OutputRecorderHandle = 0;
    KitOutputPluginInstance* m_OutputRecorder = nullptr;
    AudioScriptBufferManager* m_ScriptBufferManager = nullptr;
    int32_t m_KitInitializationCount = 0;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();
