/*
 * Keeps decoded frames in segments that stay where they are, so one thread can append while others
 * read without a lock. Append fills the newest segment, has AddSegment make another when it is
 * full, and publishes each span by storing m_Available; Frame tests that count before it looks for
 * the segment. Begin has to come first, because AddSegment fails while the channel count is zero.
 */
#include "Platform/Audio/KitStreamFrames.h"
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitMemory.h"

KitStreamFrames::~KitStreamFrames()
{
    const uint32_t count = m_SegmentCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
        KitRelease(m_Segments[i], kKitMemoryStreamDecode);
}

void KitStreamFrames::Begin(uint32_t channels, uint64_t expectedFrames)
{
    m_Channels = channels;
    m_ExpectedFrames = expectedFrames;
}

bool KitStreamFrames::AddSegment(uint64_t frames)
{
    const uint32_t count = m_SegmentCount.load(std::memory_order_relaxed);
    if (count == kMaxSegments || m_Channels == 0)
        return false;
    const uint64_t frameBytes = uint64_t(m_Channels) * sizeof(float);
    // The cap is applied last and so wins over the minimum. For stereo a frame is 8 bytes: an
    // expected count of 0 becomes 4096 frames, and a huge one stops at 134217728.
    frames = std::min(std::max(frames, kMinSegmentFrames), kMaxSegmentBytes / frameBytes);
    float* segment = static_cast<float*>(KitAllocate(static_cast<size_t>(frames * frameBytes), kKitMemoryStreamDecode));
    if (segment == nullptr)
        return false;
    m_Segments[count] = segment;
    m_SegmentStart[count] = count == 0 ? 0 : m_SegmentStart[count - 1] + m_SegmentFrames[count - 1];
    m_SegmentFrames[count] = frames;
    // Readers see the entry whole once they see the count.
    m_SegmentCount.store(count + 1, std::memory_order_release);
    return true;
}

bool KitStreamFrames::Append(const float* frames, uint64_t count)
{
    uint64_t written = m_Available.load(std::memory_order_relaxed);
    while (count > 0)
    {
        const uint32_t segments = m_SegmentCount.load(std::memory_order_relaxed);
        const uint64_t end = segments == 0 ? 0 : m_SegmentStart[segments - 1] + m_SegmentFrames[segments - 1];
        // With no expected count the segments hold 4096, 4096, 8192, 16384 frames and so on. On
        // failure, the spans this call has already copied stay published.
        if (written == end && !AddSegment(segments == 0 ? m_ExpectedFrames : end))
            return false;
        const uint32_t last = m_SegmentCount.load(std::memory_order_relaxed) - 1;
        const uint64_t offset = written - m_SegmentStart[last];
        const uint64_t span = std::min(count, m_SegmentFrames[last] - offset);
        std::memcpy(m_Segments[last] + offset * m_Channels, frames, static_cast<size_t>(span * m_Channels * sizeof(float)));
        frames += span * m_Channels;
        count -= span;
        written += span;
        // The frames are in place before any reader may read them.
        m_Available.store(written, std::memory_order_release);
    }
    return true;
}

void KitStreamFrames::Finish(KitResult result)
{
    // The plain m_Result is written before the flag is released, and Result reads it only after
    // seeing the flag.
    m_Result = result;
    m_Finished.store(true, std::memory_order_release);
}

const float* KitStreamFrames::Frame(uint64_t index) const
{
    if (index >= Available())
        return nullptr;
    const uint32_t count = m_SegmentCount.load(std::memory_order_acquire);
    // The search runs from the newest segment back, so the first start not above index marks the
    // segment that holds it.
    for (uint32_t i = count; i-- > 0;)
        if (index >= m_SegmentStart[i])
            return m_Segments[i] + (index - m_SegmentStart[i]) * m_Channels;
    return nullptr;
}
