#pragma once
// The frames of a sound that plays while it decodes. The decoding thread
// appends them; the mixer and the main thread read the frames published so
// far without waiting. Frames never move once written: they lie in
// segments, each as large as all before it together (the first as large as
// the header promises, where that is plausible).
#include <atomic>
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

class KitStreamFrames
{
public:
    KitStreamFrames() = default;
    ~KitStreamFrames();
    KitStreamFrames(const KitStreamFrames&) = delete;
    KitStreamFrames& operator=(const KitStreamFrames&) = delete;

    // The decoding thread's side. Begin comes first; Append is false when
    // no memory is left for the frames; Finish ends the stream, complete
    // (kKitOK) or broken off by the error.
    void Begin(uint32_t channels, uint64_t expectedFrames);
    bool Append(const float* frames, uint64_t count);
    void Finish(KitResult result);

    // Any thread. Read IsFinished before Available: a finished stream's
    // count read after it is its whole length.
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    KitResult Result() const { return IsFinished() ? m_Result : kKitOK; }
    uint64_t Available() const { return m_Available.load(std::memory_order_acquire); }
    // The published frame at index (channels floats), or null at Available() and past.
    const float* Frame(uint64_t index) const;

private:
    static constexpr uint32_t kMaxSegments = 48;
    // The segments' least size, and their largest (the kit's allocator takes 32-bit sizes).
    static constexpr uint64_t kMinSegmentFrames = 4096;
    static constexpr uint64_t kMaxSegmentBytes = uint64_t(1) << 30;
    bool AddSegment(uint64_t frames);

    uint32_t m_Channels = 0;
    uint64_t m_ExpectedFrames = 0;
    float* m_Segments[kMaxSegments] = {};
    uint64_t m_SegmentStart[kMaxSegments] = {};
    uint64_t m_SegmentFrames[kMaxSegments] = {};
    std::atomic<uint32_t> m_SegmentCount{0};
    std::atomic<uint64_t> m_Available{0};
    std::atomic<bool> m_Finished{false};
    KitResult m_Result = kKitOK;
};
