#pragma once
// A voice of the kit: one sound (or one unit) playing into a channel group.
// Voices come from KitSystem::PlaySound and KitSystem::PlayDSP; the system
// owns them and frees a voice once its end has been reported, so a caller
// drops its pointer in the end callback.
//
// Mixing: each block the live voices are ranked by priority (lower first),
// then by audibility (volume × the group volumes up to the master, 0 while
// muted); the first software-channel count of them are real and mixed, the
// others are virtual: they keep their position moving and are not heard.
// A sound is read at the voice's frequency with linear interpolation.
//
// Pan law: a pan p in -1..1 gives the left side min(1, 1 - p) and the right
// side min(1, 1 + p), so a centred mono voice plays at gain 1 on both sides;
// a stereo voice's left channel takes the left gain and its right channel the
// right gain. A 3D voice's pan is the 2D pan blended with the listener-relative
// pan by the 3D pan level; the spread (0..360 degrees) narrows the
// listener-relative pan by spread / 360.
//
// Threads: the operations run on the main thread under the graph lock; the
// end callback runs on the main thread inside KitSystem::Update or Stop.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Platform/Audio/KitTypes.h"

class KitChannel;
class KitSound;
class KitDSPConnection;

constexpr uint32_t kKitTimeUnitMS = 1;

// Delay types: a delay in milliseconds (stored only) and three points of the
// DSP clock, in frames since Init, at which the voice starts, ends or pauses.
enum : int32_t
{
    kKitDelayTypeEndMS = 0,
    kKitDelayTypeDSPClockStart = 1,
    kKitDelayTypeDSPClockEnd = 2,
    kKitDelayTypeDSPClockPause = 3,
    kKitDelayTypeCount = 4,
};

enum : int32_t
{
    kKitChannelCallbackEnd = 0,
};
using KitChannelCallback = KitResult (*)(KitChannel* channel, int32_t type, void* data1, void* data2);
// Sees every change a voice is asked for, by operation name, in order.
using KitChannelTraceCallback = void (*)(const KitChannel* channel, const char* operation);

struct KitReverbChannelProperties
{
    int32_t direct = 0;
    int32_t room = 0;
    uint32_t flags = 0;
    KitDSP* connectionPoint = nullptr;
};

constexpr int32_t kKitDefaultPriority = 128;
constexpr int32_t kKitLowestPriority = 256;

class KitChannel
{
public:
    // Ends the voice now: the end callback runs before this returns.
    KitResult Stop();
    KitResult IsPlaying(bool* playing) const;
    KitResult IsVirtual(bool* isVirtual) const;
    KitResult GetAudibility(float* audibility) const;
    KitResult GetCurrentSound(KitSound** sound) const;
    KitResult GetCurrentDSP(KitDSP** dsp) const;
    KitResult GetSystemObject(KitSystem** system) const;

    KitResult SetPaused(bool paused);
    KitResult GetPaused(bool* paused) const;
    KitResult SetVolume(float volume);
    KitResult GetVolume(float* volume) const;
    // Frames of the sound per second; 0 holds the voice still.
    KitResult SetFrequency(float frequency);
    KitResult GetFrequency(float* frequency) const;
    KitResult SetPan(float pan);
    KitResult GetPan(float* pan) const;
    KitResult SetMute(bool mute);
    KitResult GetMute(bool* mute) const;
    // 0 (most important) to 256.
    KitResult SetPriority(int32_t priority);
    KitResult GetPriority(int32_t* priority) const;
    // Loop bits (off, normal, bidirectional as normal) and 2D / 3D.
    KitResult SetMode(uint32_t mode);
    KitResult GetMode(uint32_t* mode) const;
    KitResult SetPosition(uint32_t position, uint32_t timeUnit);
    KitResult GetPosition(uint32_t* position, uint32_t timeUnit) const;
    KitResult SetDelay(int32_t type, uint32_t high, uint32_t low);
    KitResult GetDelay(int32_t type, uint32_t* high, uint32_t* low) const;
    KitResult SetChannelGroup(KitChannelGroup* group);
    KitResult GetChannelGroup(KitChannelGroup** group) const;

    KitResult Set3DAttributes(const KitVector* position, const KitVector* velocity);
    KitResult Get3DAttributes(KitVector* position, KitVector* velocity) const;
    KitResult Set3DMinMaxDistance(float minDistance, float maxDistance);
    KitResult Get3DMinMaxDistance(float* minDistance, float* maxDistance) const;
    KitResult Set3DSpread(float degrees);
    KitResult Get3DSpread(float* degrees) const;
    KitResult Set3DPanLevel(float level);
    KitResult Get3DPanLevel(float* level) const;
    KitResult SetReverbProperties(const KitReverbChannelProperties* properties);
    KitResult GetReverbProperties(KitReverbChannelProperties* properties) const;

    // Runs the unit on the voice's output, after its volume and pan.
    KitResult AddDSP(KitDSP* dsp, KitDSPConnection** connection);
    KitResult SetUserData(void* userData);
    KitResult GetUserData(void** userData) const;
    KitResult SetCallback(KitChannelCallback callback);

    // Installs the observer of voice changes (null: none); for tests of callers.
    static void SetTraceCallback(KitChannelTraceCallback callback);
    // The gains of a pan under the pan law above.
    static void PanGains(float pan, float* left, float* right);

private:
    friend class KitSystem;
    friend class KitChannelGroup;
    KitChannel(KitSystem* system, KitSound* sound, KitDSP* dsp, KitChannelGroup* group, bool paused);
    ~KitChannel();

    // The mixer's side (graph lock held).
    static KitResult ReadVoice(KitDSPState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t outChannels);
    void Render(const float* in, float* out, uint32_t frames, int32_t channels, uint64_t blockClock, int32_t outputRate);
    // Adds the sound's frames of [first, last) at the gains; true once the sound has ended.
    bool ReadSound(float* out, int32_t channels, uint32_t first, uint32_t last, int32_t outputRate, float left, float right);
    // The sound's frame at index (channels floats), or null past its end (a
    // stream's: past the frames decoded so far).
    const float* SoundFrame(uint64_t index);
    bool Looping() const;
    uint64_t LoopStart() const;
    uint64_t LoopEnd() const;
    uint64_t SoundLength() const;
    float EffectivePan() const;
    float RankingAudibility() const;
    void MarkEnded() { m_Ended.store(true, std::memory_order_release); }

    KitSystem* m_System;
    KitSound* m_Sound;
    KitDSP* m_DSP;
    KitChannelGroup* m_Group;
    // The unit that renders this voice into its group.
    KitDSP* m_VoiceUnit = nullptr;
    // Units added with AddDSP, the newest first in the chain.
    std::vector<KitDSP*> m_Effects;
    uint64_t m_Order = 0;
    bool m_Paused;
    bool m_Mute = false;
    bool m_Virtual = false;
    std::atomic<bool> m_Ended{false};
    bool m_Finishing = false;
    float m_Volume = 1.0f;
    float m_Frequency = 0.0f;
    float m_Pan = 0.0f;
    int32_t m_Priority = kKitDefaultPriority;
    uint32_t m_Mode = 0;
    double m_Position = 0.0;
    uint32_t m_DelayHigh[kKitDelayTypeCount] = {};
    uint32_t m_DelayLow[kKitDelayTypeCount] = {};
    KitVector m_3DPosition = {};
    KitVector m_3DVelocity = {};
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    float m_Spread = 0.0f;
    float m_PanLevel = 1.0f;
    KitReverbChannelProperties m_Reverb;
    void* m_UserData = nullptr;
    KitChannelCallback m_Callback = nullptr;
    // A user sound's frames around the read position.
    std::vector<float> m_UserWindow;
    uint64_t m_UserWindowStart = 0;
    std::vector<float> m_Scratch;
};
