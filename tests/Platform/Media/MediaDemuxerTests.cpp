/*
 * Opens a generated movie, lists posing as movies and damaged bytes through MediaDemuxer, and
 * checks the tracks, packets and errors that come back. Each test opens its own demuxer over a
 * byte source, either a file or memory. A refusal shows as a null demuxer with the reason in the
 * error string.
 */
#include <gtest/gtest.h>
#include <fstream>
#include "Platform/Media/MediaDemuxer.h"
#include "tests/Support/MediaFixtures.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
// A path that cannot be opened gives a null source, which is passed on as it is: Open answers it
// with an error of its own.
std::unique_ptr<MediaDemuxer> OpenFile(const std::string& path, std::string& error)
{
    return MediaDemuxer::Open(MediaFileByteSource::Open(path), &error);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class MediaDemuxerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMovie movie;
        movie.audio.resize(2);
        movie.audio[0].language = "eng";
        movie.audio[1].channels = 1;
        // 22050 frames at 22050 a second last one second, so this track ends together with the
        // others.
        movie.audio[1].sampleRate = 22050;
        movie.audio[1].frames = 22050;
        std::string error;
        ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mov"), movie, error)) << error;
    }

    TestMediaFolder m_Folder;
};
} // namespace

TEST_F(MediaDemuxerTest, ReportsTheVideoAndAudioTracksOfAMovie)
{
    std::string error;
    std::unique_ptr<MediaDemuxer> demuxer = OpenFile(m_Folder.File("movie.mov"), error);
    ASSERT_NE(demuxer, nullptr) << error;
    const std::vector<MediaTrackInfo>& tracks = demuxer->GetTracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].type, MediaType::kVideo);
    EXPECT_TRUE(tracks[0].decodable);
    EXPECT_EQ(tracks[0].width, 64u);
    EXPECT_EQ(tracks[0].height, 48u);
    EXPECT_DOUBLE_EQ(tracks[0].nominalFrameRate, 10.0);
    EXPECT_NEAR(tracks[0].durationSeconds, 1.0, 1e-6);
    EXPECT_GT(tracks[0].estimatedDataRate, 0.0f);
    EXPECT_EQ(tracks[1].type, MediaType::kAudio);
    EXPECT_EQ(tracks[1].channels, 2);
    EXPECT_EQ(tracks[1].sampleRate, 48000u);
    EXPECT_EQ(tracks[1].languageCode, "eng");
    EXPECT_EQ(tracks[2].channels, 1);
    EXPECT_EQ(tracks[2].sampleRate, 22050u);
    EXPECT_NEAR(demuxer->GetDurationSeconds(), 1.0, 0.01);
}

TEST_F(MediaDemuxerTest, ReadsEveryPacketToTheEndAndSeeksBack)
{
    std::string error;
    std::unique_ptr<MediaDemuxer> demuxer = OpenFile(m_Folder.File("movie.mov"), error);
    ASSERT_NE(demuxer, nullptr) << error;
    // One packet serves all reads. Its data has to be released with av_packet_unref after each
    // one, and the packet itself is freed at the end.
    AVPacket* packet = av_packet_alloc();
    int videoPackets = 0;
    while (demuxer->ReadPacket(packet))
    {
        // Stream 0 is the video track; the comparison adds 1 for each of its packets. One second
        // at ten frames a second gives the ten expected.
        videoPackets += packet->stream_index == 0;
        av_packet_unref(packet);
    }
    // A false ReadPacket alone does not say why the reading stopped; this confirms that it was the
    // end.
    EXPECT_TRUE(demuxer->AtEnd());
    EXPECT_EQ(videoPackets, 10);
    ASSERT_TRUE(demuxer->SeekToSeconds(0.0, 0));
    EXPECT_FALSE(demuxer->AtEnd());
    EXPECT_TRUE(demuxer->ReadPacket(packet));
    av_packet_free(&packet);
}

// The library itself has the playlist and concatenation demuxers; only
// the whitelist keeps data from reaching them, and through them other files.
TEST_F(MediaDemuxerTest, PlaylistsAndConcatenationListsAreRefusedThoughTheLibraryHasTheirDemuxers)
{
    // Without these two checks the refusals below could pass merely because the library was built
    // without the demuxers.
    ASSERT_NE(av_find_input_format("hls"), nullptr);
    ASSERT_NE(av_find_input_format("concat"), nullptr);
    const std::string movie = m_Folder.File("movie.mov");
    // Both lists name a movie that exists, so a refusal cannot come from a target that fails to
    // open.
    const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + movie + "\n#EXT-X-ENDLIST\n";
    const std::string concatenation = "ffconcat version 1.0\nfile '" + movie + "'\n";
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"list.m3u8", playlist},
        {"list.ffconcat", concatenation},
        // The name does not matter: the bytes are what the library probes.
        {"disguised.mp4", concatenation},
        {"disguised.mov", playlist},
    };
    for (const auto& entry : cases)
    {
        WriteText(m_Folder.File(entry.name), entry.text);
        std::string error;
        EXPECT_EQ(OpenFile(m_Folder.File(entry.name), error), nullptr) << entry.name;
        EXPECT_NE(error.find("not a supported media container"), std::string::npos) << entry.name << ": " << error;
    }
}

TEST_F(MediaDemuxerTest, MalformedBytesGiveAClearErrorAndNoDemuxer)
{
    const std::vector<uint8_t> whole = ReadTestFile(m_Folder.File("movie.mov"));
    // Makes the 40-byte piece below a real truncation and keeps its end iterator inside the
    // vector.
    ASSERT_GT(whole.size(), 64u);
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        std::vector<uint8_t>(4096, 0xAB),
        std::vector<uint8_t>(whole.begin(), whole.begin() + 40),
    };
    for (const std::vector<uint8_t>& bytes : inputs)
    {
        std::string error;
        // The empty vector may give a null data pointer with size 0, which the source and the
        // demuxer have to cope with.
        EXPECT_EQ(MediaDemuxer::Open(std::make_unique<MediaMemoryByteSource>(bytes.data(), bytes.size()), &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(MediaDemuxer::Open(nullptr, &error), nullptr);
    EXPECT_EQ(error, "no byte source");
    EXPECT_EQ(MediaFileByteSource::Open(m_Folder.File("missing.mp4")), nullptr);
    EXPECT_EQ(MediaFileByteSource::Open(m_Folder.Path()), nullptr) << "a folder is not a file";
}
