/*
 * Reads a generated movie back through an asset reader and a track output. The fixture loads the
 * asset and creates both objects but leaves the output unattached, so each test decides whether to
 * add it. The working order is to set the range, add the output, start, then copy samples until
 * null comes back.
 */
#include <gtest/gtest.h>
#include "Platform/Media/MediaAssetReader.h"
#include "tests/Platform/Media/MediaTestSupport.h"

namespace
{
class MediaAssetReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mp4"), TestMovie(), error)) << error;
        m_Asset = LoadTestAsset(MediaURL::FileURLWithPath(m_Folder.File("movie.mp4")));
        m_Reader = MediaRef<MediaAssetReader>::Adopt(MediaAssetReader::Create(m_Asset.Get(), &error));
        ASSERT_TRUE(m_Reader);
        m_Output = MediaRef<MediaAssetReaderTrackOutput>::Adopt(
            new MediaAssetReaderTrackOutput(m_Asset->TracksWithMediaType(MediaType::kVideo).at(0), kMediaPixelFormat32BGRA));
    }

    TestMediaFolder m_Folder;
    MediaRef<MediaAsset> m_Asset;
    MediaRef<MediaAssetReader> m_Reader;
    MediaRef<MediaAssetReaderTrackOutput> m_Output;
};
} // namespace

TEST_F(MediaAssetReaderTest, ReadsEveryFrameOfTheRangeInOrderThenCompletes)
{
    // The second time is a duration, so the range runs from 0.3 to 0.8 seconds. With a frame every
    // 0.1 seconds that gives frames 3 to 7; frame 8 starts at the end and is left out.
    m_Reader->SetTimeRange(MediaTimeMakeWithSeconds(0.3, 10), MediaTimeMakeWithSeconds(0.5, 10));
    ASSERT_TRUE(m_Reader->CanAddOutput(*m_Output.Get()));
    m_Reader->AddOutput(m_Output.Get());
    EXPECT_FALSE(m_Reader->CanAddOutput(*m_Output.Get()));
    ASSERT_TRUE(m_Reader->StartReading());
    std::vector<int32_t> frames;
    while (MediaSampleBuffer* sample = m_Output->CopyNextSampleBuffer())
    {
        frames.push_back(FrameOfPicture(sample->GetImageBuffer()));
        EXPECT_NEAR(MediaTimeGetSeconds(sample->GetPresentationTimeStamp()), 0.1 * frames.back(), 1e-6);
        // The copy belongs to the caller, so each round gives its sample back.
        sample->Release();
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(m_Reader->GetStatus(), kMediaAssetReaderStatusCompleted);
}

TEST_F(MediaAssetReaderTest, OnlyADecodableBGRAVideoOutputIsTakenAndAStartWithoutOneFails)
{
    MediaAssetReaderTrackOutput other(m_Asset->TracksWithMediaType(MediaType::kVideo).at(0), kMediaPixelFormat420YpCbCr8BiPlanarVideoRange);
    EXPECT_FALSE(m_Reader->CanAddOutput(other));
    // The fixture's output was never added, so there is nothing to read into. The copy below must
    // then return null.
    EXPECT_FALSE(m_Reader->StartReading());
    EXPECT_EQ(m_Reader->GetStatus(), kMediaAssetReaderStatusFailed);
    EXPECT_EQ(m_Output->CopyNextSampleBuffer(), nullptr);
}
