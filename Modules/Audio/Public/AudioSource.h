#pragma once
// The sound-making component. Every voice of a source (its main channel, its
// one-shots) plays into the source's own dry group, which sits below its wet
// group (or, bypassing effects, straight below the output group); the wet
// group holds the script filters and feeds one of the audio manager's output
// groups. While anything plays, the source is in the manager's source list
// and is updated once a frame or fixed step. Main thread only.
#include <cstdint>
#include <vector>
#include "Modules/Audio/Public/AudioFrameClient.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"

class AudioClip;
class AudioCustomFilter;
class AudioManager;
class AudioMixerGroup;
class KitChannelGroup;
class KitDSP;
class KitDSPConnection;
struct AmbisonicDecoderData;
struct AudioSpatializerData;

// The base of the audio components.
class AudioBehaviour : public Behaviour
{
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
};

class AudioSource : public AudioBehaviour, public AudioFrameClient
{
public:
    enum VelocityUpdateMode : int32_t
    {
        kVelocityUpdateAuto = 0,
        kVelocityUpdateFixed = 1,
        kVelocityUpdateDynamic = 2,
    };

    // What one refresh computes and every voice of the source takes.
    struct ParameterCache
    {
        Vector3f position;
        Vector3f velocity;
        float distance;
        Vector3f relativeVelocity;
        Vector3f relativePosition;
        float spatialBlend;
        float spread;
        float stereoPan;
        float minDistance, maxDistance;
        float reverbZoneMix;
        int32_t reverbLevel;
        float dopplerPitch;
        float dopplerLevel;
        // The source's local-to-world matrix and the first listener's (the
        // source's own without a listener), column-major.
        float sourceMatrix[16];
        float listenerMatrix[16];
        // Channels of the kit output's speaker mode.
        int32_t speakerChannels;
        float attenuation;
        float volume;
        bool mute;
        int32_t priority;
    };

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    // The distance gain in [0, 1] of a rolloff mode; the rolloff scale
    // stretches the logarithmic distance beyond the minimum.
    static float ComputeRolloff(int32_t mode, float distance, float minDistance, float maxDistance, float rolloffScale,
                                const AnimationCurve& customCurve);
    // Millibels sent to the reverb zones for a mix already held in [0, 1.1].
    static int32_t ReverbLevelForMix(float mix);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // The component messages that rebuild the filter chain.
    static void InitializeClass();

    // Time 0: now; positive: an absolute time on the audio clock in seconds;
    // negative: a delay of -time seconds. The voice starts at the next update.
    void Play(double time);
    // One more voice of the clip over whatever plays, started at once.
    void PlayOneShot(AudioClip& clip, float volumeScale);
    // Stops the main voice, and the one-shots too when asked.
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    // Live one-shot voices.
    int32_t GetOneShotCount() const;

    float GetVolume() const { return m_Volume; }
    // Clamped to [0, 1]; reaches the voices at the next update.
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    // Infinite and NaN pitches are refused, negative ones unless the clip's
    // data is plain samples in memory; a movie-fed clip holds it in [0, 3].
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    // The main voice loops with it; one-shots never loop.
    void SetLoop(bool loop);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute) { m_Mute = mute; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    // 0 plays 2D, 1 fully 3D, at every distance.
    void SetSpatialBlend(float blend);
    bool GetSpatialize() const { return m_Spatialize; }
    // With audio running, a change makes or releases the project's spatializer.
    void SetSpatialize(bool spatialize);
    bool GetSpatializePostEffects() const { return m_SpatializePostEffects; }
    void SetSpatializePostEffects(bool post) { m_SpatializePostEffects = post; }
    int32_t GetAudioClipInstanceID() const { return m_AudioClip.GetInstanceID(); }
    // The same clip changes nothing; another stops the main voice, one-shots play on.
    void SetAudioClip(int32_t clipInstanceID);

    // The source's groups and main voice, for the mix tree's users.
    KitChannelGroup* GetDryGroup() const { return m_DryGroup; }
    KitChannelGroup* GetWetGroup() const { return m_WetGroup; }
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    // The project's spatializer on the source and the block it reads, while they exist.
    KitDSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    // Made when an ambisonic clip first plays.
    const AmbisonicDecoderData* GetAmbisonicData() const { return m_AmbisonicData; }
    // The spatializer is switched off because every voice is virtual.
    bool GetEffectsVirtualized() const { return m_EffectsVirtualized; }
    const std::vector<SoundChannel>& GetOneShotChannels() const { return m_OneShots; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    const ParameterCache& GetParameterCache() const { return m_Cache; }
    // Refreshes the cache from the transform, the first listener and the
    // manager's factors; the velocity is the rigidbody's on the game object
    // (asked of the physics module), else the move since the last refresh
    // times the inverse step.
    void UpdateParameterCache(float inverseStep = 0.0f);

    // Stored settings read by the spatial parameters.
    int32_t GetPriority() const { return m_Priority; }
    // 0 most important to 256 least; held in range when applied.
    void SetPriority(int32_t priority) { m_Priority = priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetPan2D() const { return m_Pan2D; }
    // The stereo pan of a 2D sound, -1 (left) to 1 (right); held in range when applied.
    void SetPan2D(float pan) { m_Pan2D = pan; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    const AnimationCurve& GetRolloffCurve() const { return m_RolloffCustomCurve; }
    const AnimationCurve& GetPanLevelCurve() const { return m_PanLevelCustomCurve; }
    const AnimationCurve& GetSpreadCurve() const { return m_SpreadCustomCurve; }
    const AnimationCurve& GetReverbZoneMixCurve() const { return m_ReverbZoneMixCustomCurve; }
    bool IsLoadedFromOldVersion() const { return m_LoadedFromOldVersion; }
    // The mixer group the source sends its output to; null: the manager's groups.
    AudioMixerGroup* GetOutputAudioMixerGroup() const;
    void SetOutputAudioMixerGroup(const AudioMixerGroup* group);

    // Routes a voice made elsewhere (the sound of a video) through the
    // source; the source never pauses or stops it, its clean-up mutes it.
    void AddExternalChannel(const SoundChannel& channel);
    const std::vector<SoundChannel>& GetExternalChannels() const { return m_ExternalChannels; }
    // Re-applies every setting to the groups and voices.
    void ApplySettings();
    // The groups move under the output group when they are not there yet.
    void ApplyOutputRouting(AudioManager& manager);
    // Adds the ticks to the main voice's start delay when it has one.
    void ShiftScheduledDelays(uint64_t ticks);
    // Releases every kit object of the source.
    void Cleanup();
    // A component came or went on the game object: the filter chain is rebuilt.
    void OnComponentsChanged();

    // Repairs after a load: ranges, distances and curves without keys.
    void CheckConsistency() override;
    // The stored defaults; the clip and the output group are kept.
    void Reset() override;
    void CleanupBeforeDelete() override;
    // A live source re-applies its settings (from the current position on an
    // activation or a creation); the filter chain is rebuilt at the next use.
    void AwakeFromLoad(int32_t mode) override;
    DECLARE_OBJECT_TRANSFER();

    // What the audio manager calls.
    void AudioFrameUpdate() override;
    void AudioFixedStepUpdate() override;
    void ApplyPause() override;
    bool HasKitChannel() const override;
    void SetScheduledStartDelay(uint64_t dspTick) override;

protected:
    // Enabled in a playing world, a play-on-awake source starts; disabled, it
    // stops everything and releases its groups.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void Warn(const char* message) const;
    AudioClip* ResolveClip() const;
    void CreateChannelGroups(AudioManager& manager);
    // The output mixer group's channel group (its mixer built on demand), else one of the manager's.
    KitChannelGroup* ChooseOutputGroup(AudioManager& manager);
    void ApplyFilters();
    // Set whenever the chain changes; the spatializer's input link is fetched again.
    void MarkFiltersDirty();
    // The main voice's start: true when it is virtual.
    bool ApplyFiltersAndSettings(SoundChannel& channel);
    // The voice takes the cache, the pitch and the loop; true when it is virtual.
    bool ApplyCacheToChannel(SoundChannelInstance& channel, bool oneShot) const;
    float LookupCurve(const AnimationCurve& curve) const;
    // The rolloff gain, or the spatializer's own when it has a distance callback.
    float ComputeDistanceAttenuation(float distance);
    // The volume for the voices; the spatializer's input mix and the dry
    // group's audibility follow the spatializer's kind.
    float ComputeVolume(float attenuation);
    void SetSpatializerInputMix(float gain);
    void SetEffectsActive(bool active);
    void ReleaseSpatializer();
    // After a voice started: the spatializer comes back on unless every voice is virtual.
    void ReactivateEffects(bool isVirtual);
    void UpdateSpatializerData();
    void UpdateAmbisonicData();
    // Makes the decoder's data block and puts the project's decoder on the voice.
    void SetupAmbisonicDecoder(SoundChannelInstance& channel);
    void ReleaseAmbisonicData();
    // The first script filter that feeds nothing yet becomes the source's sound.
    void ClaimCustomFilter();
    bool PlayCustomFilter(AudioManager& manager);
    void StopCustomFilter();
    void RemoveFromManagerIfIdle(bool ignoreExternalChannels = false);
    // After a re-enable: the live external voices go back into the groups.
    void ReattachExternalChannels();
    void MuteExternalChannels();
    void DropDeadExternalChannels();
    void ResolveVelocityUpdateMode();
    void UpdateChannels(float inverseStep);
    bool CollectChannels(std::vector<SoundChannel>& channels);
    // Version-1 data: the rolloff curve from the old factor and volume limits.
    void ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);

    // Settings.
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    int32_t m_Priority;
    bool m_SpatializePostEffects = false;
    bool m_BypassReverbZones = false;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int32_t m_RolloffMode = 0;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;
    // The instance id of the output AudioMixerGroup.
    int32_t m_OutputAudioMixerGroupID = 0;
    PPtr<AudioClip> m_AudioClip;
    bool m_LoadedFromOldVersion = false;

    // Runtime state.
    ParameterCache m_Cache = {};
    SoundChannel m_Channel;
    std::vector<SoundChannel> m_OneShots;
    std::vector<SoundChannel> m_ExternalChannels;
    KitChannelGroup* m_DryGroup = nullptr;
    KitChannelGroup* m_WetGroup = nullptr;
    AudioCustomFilter* m_PlayingCustomFilter = nullptr;
    bool m_FiltersDirty = true;
    bool m_EffectsVirtualized = false;
    KitDSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    AmbisonicDecoderData* m_AmbisonicData = nullptr;
    // The spatializer's input link; dropped whenever the chain is dirty.
    KitDSPConnection* m_DspCon = nullptr;
    bool m_PlayOnAwakePending = false;
    int32_t m_VelocityUpdateMode = kVelocityUpdateAuto;
    uint64_t m_PausedSinceDSPClock = 0;
};
