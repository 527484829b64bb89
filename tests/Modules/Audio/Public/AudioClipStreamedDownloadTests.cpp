// A clip of a download set to stream, fetched through its download handler
// alone from a loopback server that sends the file's start at once and
// trickles the rest: an audio source plays its first samples before the
// last byte has come and the whole file sample for sample; a download that
// breaks off part-way fails the clip with its error once what had come has
// played; and a download that tells no length gives its stream five seconds
// to learn it, then plays whole once complete.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandlerAudioClip.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Modules/Audio/Public/AudioDownloadClipTestFixture.h"
#include "tests/Modules/Audio/Public/LiveAudioSource.h"
#include "tests/Platform/Audio/Pcm16WavFile.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/RemoteMediaFetch.h"

namespace AudioClipStreamedDownloadTestSupport
{
// The frames that come at once (two of the decoder's chunks), and those trickled after them.
constexpr int kFirstFrames = 2048;
constexpr int kTrickledFrames = 128;
constexpr int kFrames = kFirstFrames + kTrickledFrames;
constexpr size_t kWavHeader = 44;

class AudioClipStreamedDownloadTest : public AudioDownloadClipTest
{
protected:
    AudioClipStreamedDownloadTest() : AudioDownloadClipTest("quarn-streamed-download") {}
    void SetUp() override
    {
        AudioDownloadClipTest::SetUp();
        m_Fetch = std::make_unique<ScopedRemoteMediaFetch>();
        for (int i = 0; i < kFrames; ++i)
            m_Samples.push_back(static_cast<int16_t>(40 * (i % 397 + 1) * (i % 2 ? 1 : -1)));
    }
    void TearDown() override
    {
        if (m_Request)
        {
            RunMainThreadUntil([&] { return m_Request->IsDone() && m_Request->GetRefCount() == 1; });
            m_Request->Release();
        }
        DestroyTestObjects();
        if (m_Handler)
            m_Handler->Release();
        m_Fetch.reset();
        AudioDownloadClipTest::TearDown();
    }
    // A mono 16-bit WAV of the samples at the output's rate.
    std::string WavFile()
    {
        const std::vector<uint8_t> bytes = Pcm16WavFile(m_Samples, Manager().GetOutputSampleRate());
        return std::string(bytes.begin(), bytes.end());
    }
    // The response's head and the file's first frames at once, then the rest as the answer says.
    static LoopbackAnswer Answer(const std::string& wav)
    {
        LoopbackAnswer answer("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + std::to_string(wav.size()) + "\r\n\r\n" +
                              wav.substr(0, kWavHeader + 2 * kFirstFrames));
        answer.holdOpen = true;
        return answer;
    }
    // Begins the download and plays the clip its handler makes while it runs.
    AudioSource* PlayWhileDownloading(const std::string& url)
    {
        m_Handler = DownloadHandlerAudioClip::Create(nullptr, url.c_str(), 0, true);
        m_Request = Begin(url, m_Handler);
        EXPECT_TRUE(RunMainThreadUntil([&] { return m_Handler->GetAudioClip() != nullptr; })) << "the clip is made as the response begins";
        m_Clip = m_Handler->GetAudioClip();
        if (m_Clip == nullptr)
            return nullptr;
        m_Objects.push_back(m_Clip);
        AudioSource* source = NewLiveAudioSource(m_Clip);
        m_Objects.push_back(source->GetGameObjectPtr());
        source->SetSpatialBlend(0.0f);
        source->Play(0.0);
        return source;
    }
    // Mixes one block and notes how much of the download had come by then
    // (the count the transport keeps, which any thread may read).
    void MixBlock()
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        m_DownloadedAtBlock.push_back(m_Handler->GetReceivedBytes());
        ShellClockAdvance(Manager().GetDSPBufferLength() / static_cast<double>(Manager().GetOutputSampleRate()));
        GetIAudio()->Update();
    }
    // The left side of the mix so far, and the first frame that sounds in
    // it. The output is a few blocks behind the mixer: they are mixed first.
    std::vector<float> LeftOfMix(size_t* firstSounding)
    {
        for (int i = 0; i < 4; ++i)
            MixBlock();
        const std::vector<float> mix = ReadWavSinkMix(Manager(), m_Wav, static_cast<int32_t>(m_DownloadedAtBlock.size()));
        std::vector<float> left;
        for (size_t i = 0; i + 1 < mix.size(); i += 2)
        {
            EXPECT_EQ(mix[i], mix[i + 1]) << "frame " << i / 2;
            left.push_back(mix[i]);
        }
        *firstSounding = 0;
        while (*firstSounding < left.size() && left[*firstSounding] == 0.0f)
            ++*firstSounding;
        return left;
    }
    float Sample(size_t frame) const { return static_cast<float>(m_Samples[frame]) / 32768.0f; }
    // The file sample for sample in the mix from its first sounding frame.
    // Silence in the mix is the voice waiting for frames: none of the file's samples is 0.
    void ExpectTheWholeFileFrom(const std::vector<float>& left, size_t first) const
    {
        std::vector<float> heard;
        for (size_t i = first; i < left.size(); ++i)
            if (left[i] != 0.0f)
                heard.push_back(left[i]);
        ASSERT_EQ(heard.size(), m_Samples.size());
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], Sample(i)) << "frame " << i;
    }

    std::unique_ptr<ScopedRemoteMediaFetch> m_Fetch;
    std::vector<int16_t> m_Samples;
    DownloadHandlerAudioClip* m_Handler = nullptr;
    QuarnWebRequest* m_Request = nullptr;
    AudioClip* m_Clip = nullptr;
    std::vector<uint64_t> m_DownloadedAtBlock;
};

TEST_F(AudioClipStreamedDownloadTest, AStreamedClipPlaysItsFirstSamplesBeforeTheLastByteComesAndTheWholeFileSampleForSample)
{
    const std::string wav = WavFile();
    LoopbackHTTPServer server([wav](const std::string&) {
        LoopbackAnswer answer = Answer(wav);
        answer.trickle = wav.substr(kWavHeader + 2 * kFirstFrames);
        answer.trickleMs = 1;
        return answer;
    });
    AudioSource* source = PlayWhileDownloading(server.Url("/sounds/served.wav"));
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(RunMainThreadUntil([&] {
        MixBlock();
        return m_Request->IsDone() && !source->IsPlaying();
    }));
    EXPECT_EQ(m_Request->GetState(), kWebRequestDone);
    EXPECT_EQ(m_Handler->GetAudioClip(), m_Clip) << "completion keeps the clip";

    size_t first = 0;
    const std::vector<float> left = LeftOfMix(&first);
    ASSERT_LT(first, left.size()) << "the clip sounds";
    const size_t block = Manager().GetDSPBufferLength();
    EXPECT_LT(m_DownloadedAtBlock[first / block], wav.size()) << "its first samples play before the last byte has come";
    ExpectTheWholeFileFrom(left, first);
}

TEST_F(AudioClipStreamedDownloadTest, ADownloadThatBreaksOffPartWayFailsTheClipWithItsErrorOnceWhatCameHasPlayed)
{
    const std::string wav = WavFile();
    auto server = std::make_unique<LoopbackHTTPServer>([wav](const std::string&) { return Answer(wav); });
    AudioSource* source = PlayWhileDownloading(server->Url("/sounds/served.wav"));
    ASSERT_NE(source, nullptr);
    const size_t block = Manager().GetDSPBufferLength();
    const size_t blocks = kFirstFrames / block + 4;
    size_t mixedSinceLoaded = 0;
    ASSERT_TRUE(RunMainThreadUntil([&] {
        MixBlock();
        return m_Clip->GetLoadState() == SoundHandle::kLoadStateLoaded && ++mixedSinceLoaded >= blocks;
    }));
    EXPECT_TRUE(source->IsPlaying()) << "it waits for the rest";

    ScopedLogCapture log;
    server.reset();
    ASSERT_TRUE(RunMainThreadUntil([&] {
        MixBlock();
        return m_Request->IsDone() && m_Clip->GetLoadState() == SoundHandle::kLoadStateFailed && !source->IsPlaying();
    }));
    EXPECT_EQ(m_Request->GetState(), kWebRequestNetworkError);
    size_t errors = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        errors += log.Entry(i).message ==
                  "The audio clip's stream broke off before its end (The end of the file was reached while reading.); the clip cannot play on.";
    EXPECT_EQ(errors, 1u);

    size_t first = 0;
    const std::vector<float> left = LeftOfMix(&first);
    ASSERT_LE(first + kFirstFrames, left.size());
    for (size_t i = 0; i < kFirstFrames; ++i)
        ASSERT_EQ(left[first + i], Sample(i)) << "frame " << i;
    for (size_t i = first + kFirstFrames; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0.0f) << "nothing plays after what had come, frame " << i;
}

// The clock of the open's wait for a size, which the kit's own thread reads.
std::atomic<double> gOpenClock{100.0};
double OpenClockNow()
{
    return gOpenClock.load();
}

struct ScopedOpenClock
{
    ScopedOpenClock() { SetTimeSinceStartupSource(&OpenClockNow); }
    ~ScopedOpenClock() { SetTimeSinceStartupSource(nullptr); }
};

TEST_F(AudioClipStreamedDownloadTest, AStreamThatLearnsNoLengthGivesUpAfterFiveSecondsAndTheClipPlaysTheWholeFileOnceComplete)
{
    const std::string wav = WavFile();
    // No length: the body ends with the connection, when the server stops.
    auto server = std::make_unique<LoopbackHTTPServer>(
        [wav](const std::string&) { return LoopbackAnswer("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\n\r\n" + wav, true); });
    ScopedOpenClock clock;
    ScopedLogCapture log;
    AudioSource* source = PlayWhileDownloading(server->Url("/sounds/unsized.wav"));
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(RunMainThreadUntil([&] { return m_Handler->GetReceivedBytes() == wav.size(); }));
    ASSERT_TRUE(RunMainThreadUntil([&] {
        gOpenClock.store(gOpenClock.load() + 1.0);
        MixBlock();
        return !m_Clip->GetSound().IsValid();
    })) << "the stream gives up";
    EXPECT_FALSE(m_Request->IsDone());
    const std::string warning = "Playback of audio clip not yet possible; headers are done, " + std::to_string(wav.size()) + "/? (";
    ASSERT_EQ(log.CountContaining(warning.c_str()), 1u);
    EXPECT_EQ(log.CountContaining("%) bytes downloaded but size is still not known"), 1u);

    server.reset();
    ASSERT_TRUE(RunMainThreadUntil([&] {
        MixBlock();
        return m_Request->IsDone();
    }));
    EXPECT_EQ(m_Request->GetState(), kWebRequestDone);
    EXPECT_EQ(m_Handler->GetAudioClip(), m_Clip) << "completion keeps the clip";
    source->Play(0.0);
    ASSERT_TRUE(RunMainThreadUntil([&] {
        MixBlock();
        return m_Clip->GetLoadState() == SoundHandle::kLoadStateLoaded && !source->IsPlaying();
    })) << "completion gives the clip its sound";
    size_t first = 0;
    const std::vector<float> left = LeftOfMix(&first);
    ExpectTheWholeFileFrom(left, first);
}
} // namespace AudioClipStreamedDownloadTestSupport
