#pragma once
// Frame times folded in once per frame while performance reporting is
// active: moving averages of the device's draw calls and batches, running
// mean and variance, long frames against the target frame rate and a
// histogram of frames per second. Each rendering-information event takes
// what was gathered since the previous one.
#include <cstdint>

namespace QuarnEngine
{
namespace Analytics
{
class BaseAnalyticsEventWithParam;

class FrameStatistics
{
public:
    static constexpr int32_t kBucketCount = 25;

    FrameStatistics() { Init(); }
    void Init();
    // Seconds; reads the real device's counters and the target frame rate.
    void AddFrame(float deltaTime);
    // The frame counts given instead of read from the device.
    void AddFrame(float deltaTime, uint32_t drawCalls, uint32_t batches, int32_t targetFrameRate);
    void Write(BaseAnalyticsEventWithParam& event) const;
    // The totals since creation stay.
    void Reset();

    int32_t GetTotalFrames() const { return m_TotalFrames; }
    int32_t GetFramesSinceReset() const { return m_FramesSinceReset; }
    int32_t GetBucketCount(int32_t index) const { return m_BucketCounts[index]; }
    float GetDrawCallAverage() const { return m_DrawCallAverage; }
    float GetBatchAverage() const { return m_BatchAverage; }

private:
    float m_DrawCallAverage = 0.0f;
    float m_BatchAverage = 0.0f;
    int32_t m_TotalFrames = 0;
    int32_t m_TotalLongFrames = 0;
    int32_t m_FramesSinceReset = 0;
    int32_t m_LongFramesSinceReset = 0;
    float m_TimeSinceReset = 0.0f;
    float m_Mean = 0.0f;
    float m_M2 = 0.0f;
    float m_Min = 0.0f;
    float m_Max = 0.0f;
    float m_WindowLength = 1.0f;
    float m_WindowTime = 0.0f;
    int32_t m_WindowFrames = 0;
    int32_t m_BucketBounds[kBucketCount] = {};
    int32_t m_BucketCounts[kBucketCount] = {};
};
} // namespace Analytics
} // namespace QuarnEngine
