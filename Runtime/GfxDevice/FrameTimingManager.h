#pragma once
// CPU and GPU times of recent frames. The base manager reports nothing; the
// buffered manager keeps the last three frames in a ring under a mutex, so a
// capture on one thread sees whole records while another thread records.
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

// One frame's record, copied as a whole.
struct FrameTiming
{
    uint64_t frameStartTimestamp = 0;
    double cpuFrameTime = 0.0; // milliseconds
    uint64_t presentTimestamp = 0;
    double gpuFrameTime = 0.0; // milliseconds
    float heightScale = 0.0f;
    float widthScale = 0.0f;
    uint32_t syncInterval = 0;
};

// What the device is told for the records of the frames to come.
struct FrameTimingParams
{
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int32_t syncInterval = 0;
};

class FrameTimingManager
{
public:
    static constexpr uint32_t kMaxFrames = 3;

    FrameTimingManager() = default;
    virtual ~FrameTimingManager() = default;
    FrameTimingManager(const FrameTimingManager&) = delete;
    FrameTimingManager& operator=(const FrameTimingManager&) = delete;

    virtual void CaptureFrameTimings() {}
    virtual void CaptureFrameTimingsCount(uint32_t /*count*/) {}
    virtual float GetDisplayRefreshRate() { return 0.0f; }
    virtual uint64_t GetReservedTimingValueA() { return 0; }
    virtual uint64_t GetReservedTimingValueB() { return 0; }

    // The last capture, newest first.
    uint32_t GetCapturedCount() const { return m_CapturedCount; }
    const FrameTiming& GetCaptured(uint32_t index) const { return m_Captured[index]; }

protected:
    FrameTiming m_Captured[kMaxFrames];
    uint32_t m_CapturedCount = 0;
};

class FrameTimingManagerBuffered : public FrameTimingManager
{
public:
    FrameTimingManagerBuffered() = default;

    void CaptureFrameTimings() override;
    void CaptureFrameTimingsCount(uint32_t count) override;
    // Once per presented frame, on the presenting thread: the concrete
    // manager fills the ring's new newest record.
    void RecordFrame();

protected:
    virtual void FillFrameTiming(FrameTiming& out) = 0;

private:
    FrameTiming m_Ring[kMaxFrames];
    uint32_t m_RingHead = 0;
    uint32_t m_RingFilled = 0;
    Mutex m_Mutex;
};
