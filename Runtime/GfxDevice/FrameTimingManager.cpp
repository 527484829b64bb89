/*
 * Records frames into a ring and copies them out newest first, both under one mutex.
 */
#include "Runtime/GfxDevice/FrameTimingManager.h"

void FrameTimingManagerBuffered::RecordFrame()
{
    Mutex::AutoLock lock(m_Mutex);
    // The head steps backwards, 0, 2, 1, 0, so counting up from it goes from newest to oldest.
    m_RingHead = m_RingHead == 0 ? kMaxFrames - 1 : m_RingHead - 1;
    FillFrameTiming(m_Ring[m_RingHead]);
    if (m_RingFilled < kMaxFrames)
        ++m_RingFilled;
}

void FrameTimingManagerBuffered::CaptureFrameTimingsCount(uint32_t count)
{
    Mutex::AutoLock lock(m_Mutex);
    for (uint32_t i = 0; i < kMaxFrames; ++i)
        m_Captured[i] = m_Ring[(m_RingHead + i) % kMaxFrames];
    m_CapturedCount = m_RingFilled < count ? m_RingFilled : count;
}

void FrameTimingManagerBuffered::CaptureFrameTimings()
{
    CaptureFrameTimingsCount(kMaxFrames);
}
