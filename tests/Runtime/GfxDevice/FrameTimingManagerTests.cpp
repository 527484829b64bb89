/*
 * Checks a frame timing history that is filled by RecordFrame and copied out by the capture calls.
 * A test manager stamps every field of a record with its frame number, so the order of captured
 * frames and any mix of two records can be read from the values. The base manager, which records
 * nothing, is checked to report zeros.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/FrameTimingManager.h"

namespace
{
// Numbers the frames it records from 1; every field of a record holds that number.
class NumberedFrameTimingManager : public FrameTimingManagerBuffered
{
protected:
    void FillFrameTiming(FrameTiming& out) override
    {
        // Counting starts at 1, so a record that was never filled cannot pass for a frame.
        const uint64_t frame = ++m_Frames;
        out.frameStartTimestamp = frame;
        out.cpuFrameTime = static_cast<double>(frame);
        out.presentTimestamp = frame;
        out.gpuFrameTime = static_cast<double>(frame);
        out.heightScale = static_cast<float>(frame);
        out.widthScale = static_cast<float>(frame);
        out.syncInterval = static_cast<uint32_t>(frame);
    }

private:
    uint64_t m_Frames = 0;
};

std::vector<uint64_t> CapturedFrameNumbers(const FrameTimingManager& manager)
{
    std::vector<uint64_t> frames;
    for (uint32_t i = 0; i < manager.GetCapturedCount(); ++i)
        frames.push_back(manager.GetCaptured(i).frameStartTimestamp);
    return frames;
}

TEST(FrameTimingManager, CapturesReportTheNewestRecordedFramesFirst)
{
    struct CaptureCase
    {
        int recorded;
        uint32_t capture;
        std::vector<uint64_t> expected;
    };
    // Frames recorded, frames asked for, and the numbers expected, newest first. A capture returns
    // no more than was recorded, and no more than three: asking for 8 after 4 frames gives 4, 3,
    // 2.
    const CaptureCase cases[] = {
        {0, 3, {}},
        {2, 3, {2, 1}},
        {5, 3, {5, 4, 3}},
        {5, 1, {5}},
        {4, 8, {4, 3, 2}},
    };
    for (const CaptureCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.recorded << " frames, capture " << test.capture);
        NumberedFrameTimingManager manager;
        for (int i = 0; i < test.recorded; ++i)
            manager.RecordFrame();
        manager.CaptureFrameTimingsCount(test.capture);
        EXPECT_EQ(CapturedFrameNumbers(manager), test.expected);
    }
    NumberedFrameTimingManager manager;
    for (int i = 0; i < 4; ++i)
        manager.RecordFrame();
    // The call without a count takes the full three records.
    manager.CaptureFrameTimings();
    EXPECT_EQ(CapturedFrameNumbers(manager), (std::vector<uint64_t>{4, 3, 2}));
}

TEST(FrameTimingManager, TheBaseManagerNeverReports)
{
    FrameTimingManager manager;
    manager.CaptureFrameTimings();
    manager.CaptureFrameTimingsCount(3);
    EXPECT_EQ(manager.GetCapturedCount(), 0u);
    EXPECT_EQ(manager.GetDisplayRefreshRate(), 0.0f);
    EXPECT_EQ(manager.GetReservedTimingValueA(), 0u);
    EXPECT_EQ(manager.GetReservedTimingValueB(), 0u);
}

TEST(FrameTimingManager, CaptureOnAnotherThreadSeesWholeRecords)
{
    NumberedFrameTimingManager manager;
    std::atomic<bool> done{false};
    std::thread presenter([&] {
        for (int i = 0; i < 20000; ++i)
            manager.RecordFrame();
        done = true;
    });
    // Counts both kinds of damage: a record whose fields differ, and neighbours that are not
    // consecutive frames. The numbers stay at or below 20000, which a double holds exactly, so the
    // comparisons need no tolerance.
    int torn = 0;
    while (!done)
    {
        // The presenter goes on recording while the loop below reads, so the captured records have
        // to be a copy that later RecordFrame calls do not touch.
        manager.CaptureFrameTimings();
        for (uint32_t i = 0; i < manager.GetCapturedCount(); ++i)
        {
            const FrameTiming& record = manager.GetCaptured(i);
            const uint64_t frame = record.frameStartTimestamp;
            if (record.presentTimestamp != frame || record.syncInterval != frame || record.cpuFrameTime != static_cast<double>(frame) ||
                record.gpuFrameTime != static_cast<double>(frame))
                ++torn;
            // Entry i is one frame older than entry i - 1: after 12 at index 0, index 1 must hold
            // 11.
            if (i > 0 && frame + 1 != manager.GetCaptured(i - 1).frameStartTimestamp)
                ++torn;
        }
    }
    presenter.join();
    EXPECT_EQ(torn, 0);
}
} // namespace
