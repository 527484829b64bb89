#pragma once
// Measures one marker's begin/end pairs: live values accumulate while enabled;
// Collect closes a period and publishes its elapsed ticks and sample count.
// Samples still open at collection are split at that moment and continue into
// the next period.
#include <atomic>
#include <cstdint>
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class ProfilerManager;

class alignas(64) ProfilerRecorder
{
public:
    ProfilerRecorder(const ProfilerRecorder&) = delete;
    ProfilerRecorder& operator=(const ProfilerRecorder&) = delete;

    // Disabling collects (open samples stay open and carry on into the next
    // period); enabling starts from empty live values.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return (m_Enabled.load(std::memory_order_acquire) & 1) != 0; }
    // Only events on this thread count.
    void SetThreadFilter(ThreadId thread);
    void ClearThreadFilter();

    void Collect();
    int64_t GetLastElapsedTicks();
    int64_t GetLastSampleCount();
    // Samples begun in the current period, open ones included.
    int64_t GetLiveSampleCount();
    int32_t GetOpenSampleCount();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int64_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    const ProfilerMarker* GetMarker() const { return m_Marker; }

private:
    friend class ProfilerManager;

    ProfilerRecorder(ProfilerManager& manager, ProfilerMarker& marker);
    static void OnEvent(const ProfilerMarker* marker, uint16_t eventKind, uint16_t dataCount, const void* data, void* userData);
    uint64_t Now() const;

    ProfilerEventCallbackNode m_Node;
    std::atomic<int32_t> m_Enabled{0};
    std::atomic<bool> m_FilterThread{false};
    ThreadId m_ThreadFilter{};
    int32_t m_OpenSamples = 0;
    alignas(64) ReadWriteSpinLock m_LiveLock;
    int64_t m_LiveElapsed = 0;
    int64_t m_LiveCount = 0;
    alignas(64) ReadWriteSpinLock m_LastLock;
    int64_t m_LastElapsed = 0;
    int64_t m_LastCount = 0;
    alignas(64) ProfilerMarker* m_Marker;
    ProfilerManager* m_Manager;
    std::atomic<int64_t> m_RefCount{1};
};
