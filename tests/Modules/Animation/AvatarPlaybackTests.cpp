// The Animator's recorder: the ring it records into, playback by time, the
// copies it hands out and recording without a set-up.
#include <gtest/gtest.h>
#include "Modules/Animation/AvatarPlayback.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Numbered records are fed into the recorder, and the tests read the numbers back to see which
// records survived and which one a given time selects. The same number goes into the first float
// of the output and of the controller memory, so a frame whose two halves come from different
// records is noticed. A ring has to be set up before it records, and playing moves the cursor that
// the tests then read. The fixture owns one controller memory and a layout of a single float, both
// reused for every record.
class AvatarPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Memory = kinora::CreateControllerMemory(*ControllerFixture::MakeConstant(m_Records), m_Allocator);
        m_Layout = kinora::CreateUniformValueArrayConstant(kinora::kFloatType, 1, m_Allocator);
    }
    void TearDown() override
    {
        // Both objects go back to the allocator they came from. The constant behind the memory
        // lives in m_Records, a member that outlasts this call.
        kinora::DestroyControllerMemory(m_Memory, m_Allocator);
        kinora::DestroyValueArrayConstant(m_Layout, m_Allocator);
    }

    // Record n is an output whose first value is n, at dt 0.5 after the previous.
    void Record(AvatarPlayback& playback, int32_t first, int32_t last)
    {
        for (int32_t n = first; n <= last; ++n)
        {
            kinora::AvatarOutput output;
            // A fatal assertion leaves Record alone, not the test that called it; the caller would
            // go on with fewer frames.
            ASSERT_TRUE(kinora::CreateAvatarOutputValues(output, *m_Layout, m_Allocator));
            output.m_Values->m_FloatValues[0] = float(n);
            // The shared memory is overwritten for each record and the output is destroyed right
            // after it. A recorder that kept pointers would show the last number in every frame's
            // memory, so the tests depend on real copies.
            m_Memory->m_Values->m_FloatValues[0] = float(n);
            playback.RecordFrame(output, m_Memory, 0.5f);
            kinora::DestroyAvatarOutputValues(output, m_Allocator);
        }
    }

    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};
    kinora::memory::ChainedAllocator m_Records{4096, kMemAnimation};
    kinora::ControllerMemory* m_Memory = nullptr;
    kinora::ValueArrayConstant* m_Layout = nullptr;
};
} // namespace

TEST_F(AvatarPlaybackTest, ARingOfThreeRecordedFiveTimesKeepsTheLastThree)
{
    AvatarPlayback playback(kMemAnimation);
    playback.SetupRecording(3);
    Record(playback, 1, 5);
    ASSERT_EQ(playback.GetFrames().size(), 3u);
    const auto& frames = playback.GetFrames();
    // Frames are looked up through the start and stop index, since the order of the slots need not
    // be the order in time once the ring has wrapped.
    EXPECT_FLOAT_EQ(frames[uint64_t(playback.GetStartIndex())].m_AvatarOutput->m_Values->m_FloatValues[0], 3.0f);
    EXPECT_FLOAT_EQ(frames[uint64_t(playback.GetStopIndex())].m_AvatarOutput->m_Values->m_FloatValues[0], 5.0f);
    EXPECT_FLOAT_EQ(playback.GetStopTime(), 2.0f) << "record 5 at 4 x 0.5";
    EXPECT_FLOAT_EQ(playback.GetCursorTime(), 2.0f);
    for (const AvatarFrame& frame : frames)
        EXPECT_FLOAT_EQ(frame.m_ControllerMemory->m_Values->m_FloatValues[0], frame.m_AvatarOutput->m_Values->m_FloatValues[0]) << "deep copies";
}

TEST_F(AvatarPlaybackTest, PlayingPicksTheFrameAtOrBeforeTheTimeAndMarksItsMemoryForResync)
{
    AvatarPlayback playback(kMemAnimation);
    playback.SetupRecording(3);
    Record(playback, 1, 5); // records 3, 4, 5 at 1.0, 1.5, 2.0
    struct Case
    {
        float time;
        float record;
        float frameTime;
    };
    // The window runs from 1.0 to 2.0. 0.2 lies before it and gets the oldest frame, 9.0 lies
    // after it and gets the newest, 1.5 hits a frame exactly, and 1.7 falls back to the frame at
    // 1.5 without blending towards 2.0.
    for (const Case& c : {Case{0.2f, 3.0f, 1.0f}, Case{9.0f, 5.0f, 2.0f}, Case{1.5f, 4.0f, 1.5f}, Case{1.7f, 4.0f, 1.5f}})
    {
        kinora::AvatarOutput* output = nullptr;
        kinora::ControllerMemory* memory = nullptr;
        EXPECT_FLOAT_EQ(playback.PlayFrame(c.time, output, memory), c.frameTime) << c.time;
        ASSERT_NE(output, nullptr);
        ASSERT_NE(memory, nullptr);
        EXPECT_FLOAT_EQ(output->m_Values->m_FloatValues[0], c.record) << c.time;
        // The cursor takes the time of the chosen frame, not the requested one: after asking for
        // 1.7 it reads 1.5.
        EXPECT_FLOAT_EQ(playback.GetCursorTime(), c.frameTime);
        ASSERT_EQ(memory->m_StateMachineCount, 1u);
        EXPECT_TRUE(memory->m_StateMachineMemory[0]->m_RebindMotions);
    }
}

TEST_F(AvatarPlaybackTest, TheFirstFrameIsAtZeroAndRecordingNeedsASetUp)
{
    AvatarPlayback playback(kMemAnimation);
    // The address serves as a marker and is not dereferenced. Being non-null, it reveals whether a
    // failed PlayFrame writes to its output arguments, even a null.
    kinora::AvatarOutput* output = reinterpret_cast<kinora::AvatarOutput*>(&playback);
    kinora::ControllerMemory* memory = nullptr;
    {
        ScopedLogCapture capture;
        Record(playback, 1, 2);
        EXPECT_EQ(capture.CountContaining("Could not record Animator. Frame allocation has failed."), 2u);
    }
    EXPECT_TRUE(playback.GetFrames().empty());
    // With nothing recorded, playing returns 0 and leaves the cursor at -1.
    EXPECT_FLOAT_EQ(playback.PlayFrame(1.0f, output, memory), 0.0f);
    EXPECT_EQ(output, reinterpret_cast<kinora::AvatarOutput*>(&playback)) << "outputs left as they were";
    EXPECT_FLOAT_EQ(playback.GetCursorTime(), -1.0f);

    playback.SetupRecording(4);
    kinora::AvatarOutput first;
    // An output without values and a null memory are accepted, and the null is kept in the frame.
    // The first record defines time zero, so its step of 7 is not counted.
    playback.RecordFrame(first, nullptr, 7.0f);
    EXPECT_FLOAT_EQ(playback.GetStopTime(), 0.0f) << "whatever dt";
    EXPECT_EQ(playback.GetFrames()[0].m_ControllerMemory, nullptr);

    // A size of 0 reads back as -1, and the start index of -1 shows that the frame recorded before
    // is gone.
    playback.SetupRecording(0);
    EXPECT_EQ(playback.GetFrameCount(), -1);
    EXPECT_EQ(playback.GetStartIndex(), -1);
    {
        ScopedLogCapture capture;
        // A request above the maximum is cut down to it with one log message. The frame array has
        // its full 10000 entries at once, before anything is recorded.
        playback.SetupRecording(20000);
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_EQ(playback.GetFrameCount(), AvatarPlayback::kMaxFrameCount);
    EXPECT_EQ(playback.GetFrames().size(), 10000u);
    playback.Clear();
    ScopedLogCapture capture;
    playback.RecordFrame(first, nullptr, 0.1f);
    EXPECT_EQ(capture.CountContaining("Could not record Animator."), 1u) << "a cleared ring records nothing";
}
