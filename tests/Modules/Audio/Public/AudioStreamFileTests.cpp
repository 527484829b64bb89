// The kit's file callbacks over download streams: only registered streams
// open, an open that waits for the size gives up after five seconds, reads
// tell bytes still to come from the end of a failed download, and seeks wait
// for the whole download.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/AudioStreamFile.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Modules/Audio/Public/FakeDownloadStream.h"
#include "tests/Support/LogCapture.h"

namespace AudioStreamFileTests
{
// The tests' clock in seconds. It is global because the time source is a plain function pointer,
// and it stands still unless a test moves it, so the five-second limit is checked without waiting.
double gStreamFileNow = 0.0;
double StreamFileNow()
{
    return gStreamFileNow;
}

class AudioStreamFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gStreamFileNow = 100.0;
        SetTimeSinceStartupSource(&StreamFileNow);
        // The stream is registered for every test; its name opens nothing otherwise.
        AudioStreamFile::Register(&m_Stream);
    }
    void TearDown() override
    {
        AudioStreamFile::Unregister(&m_Stream);
        SetTimeSinceStartupSource(nullptr);
    }
    // Opens the fixture's stream through the module's hook, by name as the kit does, so the choice
    // between stream and ordinary file is covered too.
    KitResult Open(void** handle, uint32_t* size)
    {
        return AudioKitFileOpen(AudioStreamFile::NameOf(&m_Stream).c_str(), 0, size, handle, nullptr);
    }

    FakeDownloadStream m_Stream;
};

TEST_F(AudioStreamFileTest, OnlyARegisteredStreamsNameOpensIt)
{
    FakeDownloadStream other;
    uint32_t size = 0;
    void* handle = nullptr;
    ScopedLogCapture capture;
    // NameOf gives an unregistered stream a name as well; the refusal comes when that name is
    // opened.
    const std::string name = AudioStreamFile::NameOf(&other);
    EXPECT_EQ(AudioStreamFile::Open(name.c_str(), 0, &size, &handle, nullptr), kKitErrInvalidParam);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Error obtaining IWWWStream from formatted string: " + name);
    // Through the module's hooks such a name is only a file name, and no file has it.
    EXPECT_EQ(AudioKitFileOpen(name.c_str(), 0, &size, &handle, nullptr), kKitErrFileNotFound);
    m_Stream.m_Failed = true;
    EXPECT_EQ(Open(&handle, &size), kKitErrFileEOF) << "a failed download opens as its end";
    // Two clips of one stream: the first to let go leaves it to the other.
    AudioStreamFile::Register(&m_Stream);
    // SetUp registered the stream once already, so this takes back one of two registrations and
    // the name still resolves. TearDown takes back the other.
    AudioStreamFile::Unregister(&m_Stream);
    EXPECT_EQ(AudioStreamFile::StreamNamed(AudioStreamFile::NameOf(&m_Stream).c_str()), &m_Stream);
}

TEST_F(AudioStreamFileTest, AnOpenWaitingForTheSizeAnswersNotReadyForFiveSecondsThenWarnsAndTimesOutAndTheNextWaitsAnew)
{
    uint32_t size = 0;
    void* handle = nullptr;
    // Ten bytes and a progress of 0.25 are what the warning below prints as 10/? and 25.00%.
    m_Stream.Append(std::vector<uint8_t>(10, 1));
    m_Stream.m_Progress = 0.25f;
    ScopedLogCapture capture;
    // These ticks are read apart from the test's clock, which stands still and could not show a
    // sleep.
    const uint64_t before = GetTimeTicks();
    EXPECT_EQ(Open(&handle, &size), kKitErrNotReady);
    EXPECT_LT(TicksToSeconds(GetTimeTicks() - before), 1.0) << "the open itself does not sleep";
    // Exactly 5 seconds after the first open at 100 still counts as waiting; only more than that,
    // 5.1 at 105.1, times out.
    gStreamFileNow = 105.0;
    EXPECT_EQ(Open(&handle, &size), kKitErrNotReady);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FALSE(m_Stream.HasOpenTimedOut());
    gStreamFileNow = 105.1;
    EXPECT_EQ(Open(&handle, &size), kKitErrNetTimeout);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Playback of audio clip not yet possible; headers are not done, 10/? (25.00%) bytes downloaded but size is still not known");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_TRUE(m_Stream.HasOpenTimedOut());

    EXPECT_EQ(Open(&handle, &size), kKitErrNotReady) << "the next open waits anew";
    // The new wait began at 105.1, so this is 4.9 seconds in and 110.2 is 5.1. Measured from the
    // first open, both would have timed out.
    gStreamFileNow = 110.0;
    EXPECT_EQ(Open(&handle, &size), kKitErrNotReady);
    gStreamFileNow = 110.2;
    EXPECT_EQ(Open(&handle, &size), kKitErrNetTimeout);
    EXPECT_EQ(capture.Count(), 2u);

    // Once the size is known the open succeeds, although only 10 of the 40 bytes are there.
    m_Stream.KnowSize(40);
    ASSERT_EQ(Open(&handle, &size), kKitOK);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(AudioKitFileClose(handle, nullptr), kKitOK);
}

TEST_F(AudioStreamFileTest, ReadsAndSeeksFollowTheDownloadedBytes)
{
    m_Stream.KnowSize(8);
    m_Stream.Append({1, 2, 3, 4, 5});
    uint32_t size = 0;
    void* handle = nullptr;
    ASSERT_EQ(Open(&handle, &size), kKitOK);
    uint8_t buffer[8] = {};
    uint32_t read = 0;
    // A read past the downloaded bytes is no error as long as it delivers something: it hands over
    // the 5 that are there and says so in the count.
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), kKitOK);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(buffer[4], 5);
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), kKitErrNotReady) << "the rest is still to come";
    EXPECT_EQ(AudioKitFileSeek(handle, 0, nullptr), kKitErrFileCouldNotSeek) << "no seek while incomplete";
    // The same read at the same position now answers end of file instead of not ready, since
    // nothing more will come.
    m_Stream.m_Failed = true;
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), kKitErrFileEOF) << "a failed download ends where it stopped";
    m_Stream.m_Failed = false;

    // These three bytes complete the declared size of 8, which turns the next empty read into a
    // true end and allows seeking.
    m_Stream.Append({6, 7, 8});
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), kKitOK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), kKitErrFileEOF);
    // Position 9 lies beyond the 8 bytes.
    EXPECT_EQ(AudioKitFileSeek(handle, 9, nullptr), kKitErrFileEOF);
    ASSERT_EQ(AudioKitFileSeek(handle, 2, nullptr), kKitOK);
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), kKitOK);
    // From position 2, 8 - 2 = 6 bytes remain, and the first of them is 3.
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(AudioKitFileClose(handle, nullptr), kKitOK);
    // Closing ends the handle's registration; the old pointer is only looked up here, as a value.
    EXPECT_FALSE(AudioStreamFile::IsStreamHandle(handle));
}
} // namespace AudioStreamFileTests
