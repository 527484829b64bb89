#pragma once
// The engine's side of one playing voice. A channel exists before its kit
// voice does: values set meanwhile wait in a parameter buffer and reach the
// voice, in a fixed order, the moment it arrives, before the voice is
// unpaused. Holders keep SoundChannel, a weak reference that yields null
// once the voice has ended. Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/sound/SoundUserData.h"
#include "Platform/Audio/KitChannel.h"

class SoundChannelInstance;
class SoundManager;
class WeakPtrSharedData;

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    // A new channel on the sound (empty for a voice that plays a unit); it
    // joins the manager of the sound, else the given one.
    static SoundChannel Create(const SoundHandle& sound, bool paused, SoundManager* manager = nullptr);

    SoundChannelInstance* operator->() const;
    SoundChannelInstance* Get() const;
    bool IsValid() const { return Get() != nullptr; }

private:
    WeakPtrSharedData* m_Data = nullptr;
};

class SoundChannelInstance
{
public:
    // Values waiting for the kit voice, each with its dirty bit.
    struct ParameterBuffer
    {
        enum DirtyA : uint16_t
        {
            kPosition3D = 1 << 0,
            kVelocity = 1 << 1,
            kMinDistance = 1 << 6,
            kMaxDistance = 1 << 7,
            kSpread = 1 << 8,
            kChannelGroup = 1 << 10,
            kDelayHighFirst = 1 << 11, // one bit per delay type
        };
        enum DirtyB : uint16_t
        {
            kDelayLowFirst = 1 << 0, // one bit per delay type
            kPositionPCM = 1 << 4,
            kPriority = 1 << 5,
            kReverb = 1 << 6,
            kMute = 1 << 7,
            kLoop = 1 << 8,
            kPending = 1 << 9,
        };

        // Applies every dirty value to the voice in the fixed order; nothing
        // while nothing is pending.
        void Apply(KitChannel* channel);

        KitVector position = {};
        KitVector velocity = {};
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float spread = 0.0f;
        KitChannelGroup* channelGroup = nullptr;
        uint32_t delayHigh[kKitDelayTypeCount] = {};
        uint32_t delayLow[kKitDelayTypeCount] = {};
        uint32_t positionPCM = 0;
        int32_t priority = 0;
        KitReverbChannelProperties reverb;
        bool mute = false;
        bool loop = false;
        uint16_t dirtyA = 0;
        uint16_t dirtyB = 0;
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused, SoundManager* manager);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // Setters: buffered without a voice, else passed on (failures logged).
    KitResult set3DAttributes(const KitVector* position, const KitVector* velocity);
    KitResult set3DMinMaxDistance(float minDistance, float maxDistance);
    KitResult set3DSpread(float degrees);
    KitResult setChannelGroup(KitChannelGroup* group);
    KitResult setDelay(int32_t type, uint32_t high, uint32_t low);
    KitResult setMute(bool mute);
    KitResult setPriority(int32_t priority);
    KitResult setReverbProperties(const KitReverbChannelProperties* properties);
    // A seek the voice is not ready for is retried every frame; always OK.
    KitResult SetPositionPCM(uint32_t samples);
    KitResult SetLoop(bool loop);

    KitResult getDelay(int32_t type, uint32_t* high, uint32_t* low) const;
    KitResult getReverbProperties(KitReverbChannelProperties* properties) const;
    KitResult isPlaying(bool* playing) const;
    KitResult isVirtual(bool* isVirtual) const;

    // The composed values: set the factor fields, then call these.
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void UpdateStereoPan();
    void Update3DPanLevel();

    // The voice arrives: the buffer is applied, then the pause state.
    void SetKitChannel(KitChannel* channel);
    void ApplyBufferedParameters();
    // Once a frame: retries a waiting seek.
    void Update();
    // The ambisonic decoder's unit for this voice, made once.
    KitDSP* AttachEffectDSP(uint32_t flagMask, void* parameters);
    KitDSP* GetEffectDSP() const { return m_EffectDSP; }
    // Ends the voice; without one the instance is destroyed at once.
    void Stop();
    static KitResult KitChannelCallback(KitChannel* channel, int32_t type, void* data1, void* data2);

    KitChannel* GetKitChannel() const { return m_KitChannel; }
    const SoundHandle& GetSound() const { return m_Sound; }
    WeakPtrSharedData* GetWeakData() const { return m_WeakData; }

    // The factors the audio source writes before calling the matching update.
    float m_Volume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    float m_StereoPan = 0.0f;
    float m_SpatialBlend = 1.0f;
    float m_DistanceVolume = 1.0f;
    bool m_Paused;
    float m_DecoderVolume = 1.0f;
    bool m_IsOneShot = false;

private:
    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    KitChannel* m_KitChannel = nullptr;
    SoundHandle m_Sound;
    SoundManager* m_Manager;
    KitDSP* m_EffectDSP = nullptr;
    WeakPtrSharedData* m_WeakData = nullptr;
};
