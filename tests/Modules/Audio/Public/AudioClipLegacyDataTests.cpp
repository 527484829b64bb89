// Clips that play a download or a movie's PCM: the URL's type rules and
// their errors, a download that gets its sound once complete, and the
// movie's queue of PCM bytes.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClipLegacyData.h"
#include "Platform/Audio/KitBank.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Modules/Audio/Public/FakeDownloadStream.h"
#include "tests/Support/LogCapture.h"

namespace AudioClipLegacyDataTests
{
TEST(AudioClipLegacyDataTypes, TheURLsExtensionDecidesTheTypeAndWhetherItStreams)
{
    struct Case
    {
        const char* url;
        int32_t type;
        bool supported;
    };
    const Case cases[] = {
        {"http://host/song.MP3", kAudioSoundTypeMPEG, false}, {"http://host/a.mp2", kAudioSoundTypeMPEG, false},
        {"http://host/loop.OGG", kAudioSoundTypeOggVorbis, true}, {"file:///x/y.wav", kAudioSoundTypeWAV, true},
        {"http://host/tune.xm", kAudioSoundTypeXM, true},     {"http://host/t.it", kAudioSoundTypeIT, true},
        {"http://host/t.s3m", kAudioSoundTypeS3M, true},      {"http://host/t.Mod", kAudioSoundTypeMOD, true},
        {"http://host.ogg/stream", kAudioSoundTypeUnknown, false}, {"http://host/clip", kAudioSoundTypeUnknown, false},
        {"http://host/clip.flac", kAudioSoundTypeUnknown, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const std::string extension = AudioURLExtension(c.url);
        EXPECT_EQ(AudioSoundTypeOfExtension(extension), c.type);
        EXPECT_EQ(IsSupportedStreamType(extension), c.supported);
    }
    EXPECT_TRUE(IsSupportedStreamType("OGG"));
}

class AudioClipLegacyDataTest : public AudioClipFolderTest
{
protected:
    AudioClipLegacyDataTest() : AudioClipFolderTest("quarn-legacy-clips") {}
    void TearDown() override
    {
        AudioClipFolderTest::TearDown();
        EXPECT_EQ(m_Stream.m_References, 1) << "every clip let go of the stream";
    }
    // The bytes of a bank of one mono tone of 1024 frames.
    static std::vector<uint8_t> ToneBankBytes()
    {
        std::vector<float> tone(1024, 0.5f);
        std::vector<uint8_t> payload(tone.size() * sizeof(float));
        std::memcpy(payload.data(), tone.data(), payload.size());
        std::vector<KitBankEntry> entries{{KitBankCodec::Float, 1, 44100, tone.size(), 0, 0}};
        return KitWriteBank(entries, {payload});
    }

    FakeDownloadStream m_Stream;
};

TEST_F(AudioClipLegacyDataTest, ADownloadWithoutAPlayableTypeIsRefusedWithItsError)
{
    struct Case
    {
        const char* url;
        bool streamed;
        int32_t type;
        const char* error;
    };
    const Case cases[] = {
        {"http://host/clip", false, kAudioSoundTypeUnknown,
         "Unable to determine the audio type from the URL (http://host/clip). Please specify the type."},
        {"http://host/tune.xm", true, kAudioSoundTypeUnknown,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/clip", true, kAudioSoundTypeIT,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        ScopedLogCapture capture;
        EXPECT_FALSE(Clip()->InitFromStream(&m_Stream, c.url, nullptr, c.streamed, false, c.type));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.error);
        EXPECT_EQ(m_Stream.m_References, 1);
    }
    EXPECT_TRUE(Clip()->InitFromStream(&m_Stream, "http://host/tune.xm", nullptr, false, false, 0)) << "a whole tracker download plays";
}

TEST_F(AudioClipLegacyDataTest, ADownloadClipHasNoSoundUntilTheDownloadIsCompleteAndThenPlaysIt)
{
    AudioClip* clip = Clip();
    const std::vector<uint8_t> bank = ToneBankBytes();
    {
        ScopedLogCapture capture;
        ASSERT_TRUE(clip->InitFromStream(&m_Stream, "http://host/tone.wav", nullptr, false, false, kAudioSoundTypeUnknown));
        EXPECT_EQ(capture.Count(), 0u) << "not ready is no failure";
    }
    EXPECT_EQ(m_Stream.m_References, 2);
    EXPECT_EQ(clip->GetLegacyData()->soundType, kAudioSoundTypeWAV);
    EXPECT_FALSE(clip->GetSound().IsValid());
    m_Stream.KnowSize(static_cast<uint32_t>(bank.size()));
    m_Stream.Append(std::vector<uint8_t>(bank.begin(), bank.begin() + bank.size() / 2));
    EXPECT_FALSE(clip->ReloadSound());

    m_Stream.Append(std::vector<uint8_t>(bank.begin() + bank.size() / 2, bank.end()));
    ASSERT_TRUE(clip->ReloadSound());
    EXPECT_EQ(clip->GetSound().GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(clip->CreateChannel(true, 0).IsValid());
}

TEST_F(AudioClipLegacyDataTest, AMoviesQueueHandsOutWholeRequestsOnlyAndKeepsWhatIsTooShort)
{
    AudioClip* clip = Clip();
    {
        ScopedLogCapture capture;
        uint8_t out[4];
        EXPECT_FALSE(clip->GetQueuedAudioData(out, 4));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!");
    }
    int movie = 0;
    clip->SetMovie(&movie);
    EXPECT_EQ(clip->GetMovie(), &movie);
    EXPECT_EQ(clip->m_Frequency, 22050);
    EXPECT_EQ(clip->m_Channels, 1);
    EXPECT_EQ(clip->m_BitsPerSample, 16);
    EXPECT_EQ(clip->GetLegacyData()->soundType, kAudioSoundTypeRaw);

    const std::vector<uint8_t> pcm{1, 2, 3, 4, 5, 6};
    clip->QueueAudioData(pcm.data(), 6);
    uint8_t out[8] = {};
    EXPECT_FALSE(clip->GetQueuedAudioData(out, 8)) << "too short: not ready";
    ASSERT_TRUE(clip->GetQueuedAudioData(out, 4)) << "the queue was kept";
    EXPECT_EQ(out[3], 4);
    ASSERT_TRUE(clip->GetQueuedAudioData(out, 2));
    EXPECT_EQ(out[0], 5);
    EXPECT_FALSE(clip->GetQueuedAudioData(out, 1));
}
} // namespace AudioClipLegacyDataTests
