#pragma once
// Sample providers carry interleaved float frames from one producer thread
// to one consumer thread (the mixer) through a lock-free ring of one second.
// They notify the producer when free space crosses a threshold, report
// overflow, skip what was queued on a flush with a short crossfade, pad with
// silence when starved, and play at a changed speed. Providers live in a
// registry under 32-bit ids; other code holds counted references.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Scripting/ScriptingGCHandle.h"

class AudioSampleProvider
{
public:
    using FramesAvailableHandler = void (*)(void* userData, uint32_t id, uint32_t frames);
    using ConsumerHandler = void (*)(void* userData, uint32_t id, uint32_t freeFrames);
    using OverflowHandler = void (*)(void* userData, uint32_t id, uint32_t discardedFrames);
    using DestroyedHandler = void (*)(void* userData, AudioSampleProvider* provider);
    // Fades and crossfades span this many frames.
    static constexpr uint32_t kFadeFrames = 64;

    // The new provider's id; 0 for no channels or rate.
    static uint32_t Create(uint16_t channels, uint32_t sampleRate);
    static bool Remove(uint32_t id);
    // Replaces *reference (releasing the old one) by a counted reference to the provider.
    static bool Acquire(uint32_t id, AudioSampleProvider** reference);
    static bool Exists(uint32_t id);
    // The id counter's last value, so tests can reach its wrap.
    static void SetLastIdForTests(uint32_t id);

    void Retain();
    void Release();

    // Producer side: the frames accepted.
    uint32_t QueueSampleFrames(const float* samples, uint32_t frames);
    // Consumer side: fills up to sampleCount samples; the frames written.
    uint32_t ConsumeSampleFrames(float* buffer, uint32_t sampleCount);
    void Flush();

    uint32_t GetId() const { return m_Id; }
    uint16_t GetChannelCount() const { return m_Channels; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    uint32_t AvailableFrames() const;
    uint32_t FreeFrames() const;
    void SetEnabled(bool enabled) { m_Enabled.store(enabled, std::memory_order_relaxed); }
    void SetPadWithSilence(bool pad);
    void SetPadAtStart(bool pad) { m_PadAtStart = pad; }
    void SetSpeed(float speed) { m_Speed.store(speed < 0.0f ? 0.0f : speed, std::memory_order_relaxed); }
    void SetFreeFrameLowThreshold(uint32_t frames) { m_LowThreshold = frames; }
    void SetFramesAvailableHandler(FramesAvailableHandler handler, void* userData);
    void SetConsumerHandler(ConsumerHandler handler, void* userData);
    void SetOverflowHandler(OverflowHandler handler, void* userData);
    void SetDestroyedHandler(DestroyedHandler handler, void* userData);
    // The provider's managed wrapper, held strongly until replaced or cleared
    // (null) or until the provider goes. It hears of overflows always and of
    // available frames while managed events are raised.
    void SetScriptingObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptingObject() const { return m_ScriptingObject.GetCachedTarget(); }
    void SetRaiseManagedEvents(bool raise) { m_RaiseManagedEvents = raise; }

private:
    AudioSampleProvider(uint32_t id, uint16_t channels, uint32_t sampleRate);
    ~AudioSampleProvider();
    uint64_t Readable() const;
    // Reads frames through the speed path; the frames produced.
    uint32_t ReadAtSpeed(float* out, uint32_t frames);
    void CopyOut(float* out, uint64_t samples);
    void NotifyConsumer();
    void NotifyManaged(const char* methodName, uint32_t frames) const;

    std::atomic<int32_t> m_RefCount{1};
    uint32_t m_Id;
    uint16_t m_Channels;
    uint32_t m_SampleRate;
    ScriptingGCHandle m_ScriptingObject;
    bool m_RaiseManagedEvents = false;
    uint32_t m_LowThreshold = 0;
    uint32_t m_LastNotifiedThreshold = 0;
    FramesAvailableHandler m_FramesAvailable = nullptr;
    void* m_FramesAvailableData = nullptr;
    ConsumerHandler m_Consumer = nullptr;
    void* m_ConsumerData = nullptr;
    OverflowHandler m_Overflow = nullptr;
    void* m_OverflowData = nullptr;
    DestroyedHandler m_Destroyed = nullptr;
    void* m_DestroyedData = nullptr;
    std::atomic<int64_t> m_SkipFrames{0};
    std::atomic<uint64_t> m_ReadIndex{0};
    std::atomic<uint64_t> m_WriteIndex{0};
    std::vector<float> m_Ring;
    bool m_PadWithSilence = false;
    std::atomic<bool> m_FadeInPending{true};
    double m_Phase = 0.0; // fractional read position of the speed path, in frames
    std::atomic<bool> m_Enabled{true};
    bool m_PadAtStart = true;
    std::atomic<float> m_Speed{1.0f};
};
