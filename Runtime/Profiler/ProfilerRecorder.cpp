/*
 * Turns a marker's begin and end events into elapsed ticks and a sample count. OnEvent, reached
 * through the node set up in the constructor, updates the live values under m_LiveLock. Collect
 * moves them to the last values, which have their own lock, so reading results does not hold up
 * events.
 */
#include "Runtime/Profiler/ProfilerRecorder.h"
#include "Runtime/Profiler/ProfilerManager.h"

ProfilerRecorder::ProfilerRecorder(ProfilerManager& manager, ProfilerMarker& marker)
    : m_Marker(&marker)
    , m_Manager(&manager)
{
    m_Node.callback = &ProfilerRecorder::OnEvent;
    m_Node.userData = this;
}

uint64_t ProfilerRecorder::Now() const
{
    return m_Manager->GetTicksFunction()();
}

void ProfilerRecorder::OnEvent(const ProfilerMarker*, uint16_t eventKind, uint16_t, const void*, void* userData)
{
    ProfilerRecorder& recorder = *static_cast<ProfilerRecorder*>(userData);
    if (!recorder.IsEnabled())
        return;
    if (recorder.m_FilterThread.load(std::memory_order_acquire) && !IsCurrentThread(recorder.m_ThreadFilter))
        return;
    const int64_t now = static_cast<int64_t>(recorder.Now());
    ReadWriteSpinLock::AutoWriteLock lock(recorder.m_LiveLock);
    // An end that arrives with no sample open, such as one begun before enabling, is dropped, so
    // the open count can't go negative.
    if (eventKind == kProfilerEventBegin)
    {
        // Begin subtracts the clock and end adds it, so no start times are stored: 100 then 130
        // leaves -100 + 130 = 30, and overlapping samples simply sum.
        recorder.m_LiveElapsed -= now;
        ++recorder.m_LiveCount;
        ++recorder.m_OpenSamples;
    }
    else if (eventKind == kProfilerEventEnd && recorder.m_OpenSamples > 0)
    {
        recorder.m_LiveElapsed += now;
        --recorder.m_OpenSamples;
    }
}

void ProfilerRecorder::SetEnabled(bool enabled)
{
    const int32_t value = enabled ? 1 : 0;
    if (m_Enabled.load(std::memory_order_acquire) == value)
        return;
    if (enabled)
    {
        // Ends were not seen while disabled: start from nothing.
        ReadWriteSpinLock::AutoWriteLock lock(m_LiveLock);
        m_OpenSamples = 0;
        m_LiveElapsed = 0;
        m_LiveCount = 0;
    }
    // Stored after the reset, so an event that sees this store starts from the cleared values.
    m_Enabled.store(value, std::memory_order_release);
    if (!enabled)
        Collect();
}

void ProfilerRecorder::SetThreadFilter(ThreadId thread)
{
    m_ThreadFilter = thread;
    // Published after the id, so an event that sees this store also sees the id.
    m_FilterThread.store(true, std::memory_order_release);
}

void ProfilerRecorder::ClearThreadFilter()
{
    m_FilterThread.store(false, std::memory_order_release);
}

void ProfilerRecorder::Collect()
{
    const int64_t now = static_cast<int64_t>(Now());
    int64_t elapsed;
    int64_t count;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_LiveLock);
        elapsed = m_LiveElapsed;
        count = m_LiveCount;
        // Open samples end here for this period and begin again for the next.
        const int64_t open = m_OpenSamples;
        m_LiveCount = open;
        // A sample begun at 100 and collected at 150 publishes 50 and leaves -150; its end at 170
        // gives the next period 20. It counts as one sample in both periods.
        m_LiveElapsed = -(now * open);
        elapsed += now * open;
    }
    ReadWriteSpinLock::AutoWriteLock lock(m_LastLock);
    m_LastElapsed = elapsed;
    m_LastCount = count;
}

int64_t ProfilerRecorder::GetLastElapsedTicks()
{
    ReadWriteSpinLock::AutoReadLock lock(m_LastLock);
    return m_LastElapsed;
}

int64_t ProfilerRecorder::GetLastSampleCount()
{
    ReadWriteSpinLock::AutoReadLock lock(m_LastLock);
    return m_LastCount;
}

int64_t ProfilerRecorder::GetLiveSampleCount()
{
    ReadWriteSpinLock::AutoReadLock lock(m_LiveLock);
    return m_LiveCount;
}

int32_t ProfilerRecorder::GetOpenSampleCount()
{
    ReadWriteSpinLock::AutoReadLock lock(m_LiveLock);
    return m_OpenSamples;
}
