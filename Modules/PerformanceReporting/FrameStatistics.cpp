/*
 * Folds frame times and draw counters into running figures and writes them into an analytics
 * event. AddFrame updates the averages, the mean and variance, and a time window whose frame count
 * picks a histogram bucket when the window closes. Write leaves the figures as they are, so a
 * caller that wants separate intervals calls Reset after it. The bucket bounds come from Init,
 * which the constructor runs.
 */
#include "Modules/PerformanceReporting/FrameStatistics.h"
#include <cmath>
#include <cstring>
#include <utility>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/Format.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// Exclusive upper bounds in ascending order, as the search takes the first one above the count. No
// count lies below 0, so the first bucket stays empty; the last one takes counts of 170 and up.
constexpr int32_t kBounds[FrameStatistics::kBucketCount] = {0,  5,  10, 15,  20,  25,  30,  35,  40,  45,  50,  55,        60,
                                                            70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 2147483647};

// Seconds to whole milliseconds, toward zero.
uint64_t Milliseconds(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Zero and negative times give 0, because a float of -1 or less has no defined conversion to
    // an unsigned type. 0.0167 s gives 16.
    return ms > 0.0f ? static_cast<uint64_t>(ms) : 0;
}
} // namespace

void FrameStatistics::Init()
{
    m_TotalFrames = 0;
    m_TotalLongFrames = 0;
    m_WindowLength = 1.0f;
    for (int32_t i = 0; i < kBucketCount; ++i)
        m_BucketBounds[i] = kBounds[i];
    Reset();
}

void FrameStatistics::Reset()
{
    m_DrawCallAverage = 0.0f;
    m_BatchAverage = 0.0f;
    m_TimeSinceReset = 0.0f;
    m_Mean = 0.0f;
    // The largest float and the smallest positive normal one, so the first frame of ordinary
    // length replaces both.
    m_Min = 3.4028235e38f;
    m_Max = 1.17549435e-38f;
    m_FramesSinceReset = 0;
    m_LongFramesSinceReset = 0;
    m_M2 = 0.0f;
    m_WindowTime = 0.0f;
    m_WindowFrames = 0;
    for (int32_t& count : m_BucketCounts)
        count = 0;
}

void FrameStatistics::AddFrame(float deltaTime)
{
    uint32_t drawCalls = 0;
    uint32_t batches = 0;
    // Without a device the counts are 0 and both averages decay toward 0.
    if (IsGfxDeviceCreated())
    {
        const GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
        drawCalls = stats.drawCalls;
        batches = stats.dynamicBatches;
    }
    AddFrame(deltaTime, drawCalls, batches, GetTargetFrameRate());
}

void FrameStatistics::AddFrame(float dt, uint32_t drawCalls, uint32_t batches, int32_t targetFrameRate)
{
    m_TimeSinceReset += dt;
    // 1 - 0.9 in single precision, not 0.1.
    m_DrawCallAverage = m_DrawCallAverage * 0.9f + static_cast<float>(drawCalls) * 0.100000024f;
    // The averages start from 0 after a reset: a steady 100 batches reads as 10 after one frame
    // and 19 after two.
    m_BatchAverage = m_BatchAverage * 0.9f + static_cast<float>(batches) * 0.100000024f;
    m_TotalFrames += 1;
    m_FramesSinceReset += 1;
    // A target of 0 would divide by zero and a negative one would make every frame long, so
    // neither counts long frames. At 60 the limit is about 16.7 ms: a 17 ms frame is long, a 16 ms
    // frame is not.
    if (targetFrameRate >= 1 && dt > 1.0f / static_cast<float>(targetFrameRate))
    {
        m_TotalLongFrames += 1;
        m_LongFramesSinceReset += 1;
    }
    if (dt < m_Min)
        m_Min = dt;
    if (dt > m_Max)
        m_Max = dt;
    // Welford's method: the sum of squares needs the mean from before and from after this frame.
    // Frames of 0.010 and 0.020 s give means of 0.010 and 0.015 and a sum of 0.010 x 0.005 =
    // 0.00005.
    const float oldMean = m_Mean;
    m_Mean = m_Mean + (dt - m_Mean) / static_cast<float>(m_FramesSinceReset);
    m_M2 = m_M2 + (dt - oldMean) * (dt - m_Mean);
    // The frame that closes the window is left out of the count: a window of 60 frames gives 59
    // and lands under 60, and a lone frame longer than the window gives 0 and lands under 5.
    const int32_t framesBefore = m_WindowFrames;
    m_WindowFrames += 1;
    m_WindowTime += dt;
    if (m_WindowTime >= m_WindowLength)
    {
        int32_t bucket = kBucketCount - 1;
        for (int32_t i = 0; i < kBucketCount; ++i)
        {
            if (m_BucketBounds[i] > framesBefore)
            {
                bucket = i;
                break;
            }
        }
        m_BucketCounts[bucket] += 1;
        // The remainder carries over: a 2.3 s frame in an empty window adds one histogram entry
        // and leaves 0.3 s.
        m_WindowTime = std::fmod(m_WindowTime, m_WindowLength);
        m_WindowFrames = 0;
    }
}

void FrameStatistics::Write(BaseAnalyticsEventWithParam& event) const
{
    JSONWrite& writer = event.GetParamWriter();
    const int32_t target = GetTargetFrameRate();
    uint64_t targetRate = target > 0 ? static_cast<uint64_t>(target) : 0;
    writer.TransferUInt64(targetRate, "target_frame_rate");
    int32_t totalFrames = m_TotalFrames;
    int32_t totalLong = m_TotalLongFrames;
    int32_t frames = m_FramesSinceReset;
    int32_t longFrames = m_LongFramesSinceReset;
    writer.TransferInt32(totalFrames, "total_frames");
    writer.TransferInt32(totalLong, "total_long_frames");
    writer.TransferInt32(frames, "frames_since_reset");
    writer.TransferInt32(longFrames, "long_frames_since_reset");
    uint64_t timeSinceReset = Milliseconds(m_TimeSinceReset);
    uint64_t mean = Milliseconds(m_Mean);
    // With no frames m_Min still holds its start value; times 1000 that overflows to infinity,
    // which has no defined integer conversion.
    uint64_t minimum = frames != 0 ? Milliseconds(m_Min) : 0;
    uint64_t maximum = frames != 0 ? Milliseconds(m_Max) : 0;
    // One frame has a sum of 0 and two would divide by 1, so the division matters from three
    // frames on.
    const float variance = frames >= 3 ? m_M2 * 1000.0f / static_cast<float>(frames - 1) : m_M2 * 1000.0f;
    uint64_t varianceMs = variance > 0.0f ? static_cast<uint64_t>(variance) : 0;
    uint64_t drawCalls = m_DrawCallAverage > 0.0f ? static_cast<uint64_t>(m_DrawCallAverage) : 0;
    uint64_t batches = m_BatchAverage > 0.0f ? static_cast<uint64_t>(m_BatchAverage) : 0;
    writer.TransferUInt64(timeSinceReset, "time_since_reset_dtms");
    writer.TransferUInt64(mean, "mean_dtms");
    writer.TransferUInt64(minimum, "min_dtms");
    writer.TransferUInt64(maximum, "max_dtms");
    writer.TransferUInt64(varianceMs, "variance_dtms");
    writer.TransferUInt64(drawCalls, "draw_calls");
    writer.TransferUInt64(batches, "batches");
    // Names in byte order: "10" < "100" < ... < "15" < ... < "5".
    int32_t order[kBucketCount];
    core::string names[kBucketCount];
    for (int32_t i = 0; i < kBucketCount; ++i)
    {
        order[i] = i;
        names[i] = Format("%d", m_BucketBounds[i]);
    }
    // An insertion sort that moves the indices alone, so names and m_BucketCounts stay matched by
    // bucket.
    for (int32_t i = 1; i < kBucketCount; ++i)
    {
        for (int32_t j = i; j > 0 && std::strcmp(names[order[j]].c_str(), names[order[j - 1]].c_str()) < 0; --j)
            std::swap(order[j], order[j - 1]);
    }
    JSONValue* parent = writer.BeginField("frame_count_by_second", 0);
    writer.GetCurrentNode().SetObject();
    for (int32_t index : order)
    {
        int32_t count = m_BucketCounts[index];
        // Empty buckets are left out, so a missing name stands for 0.
        if (count != 0)
            writer.TransferInt32(count, names[index].c_str());
    }
    writer.EndField(parent);
}
} // namespace Analytics
} // namespace QuarnEngine
