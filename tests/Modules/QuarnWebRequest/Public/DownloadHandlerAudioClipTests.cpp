// Audio clips fetched by URL: a WAV file served on loopback becomes a clip
// that an audio source plays sample for sample as libsndfile decodes the
// file, and a download past the remote clip size limit, or one whose type
// cannot be told, makes no clip and says why. A streamed download's clip,
// made while the download runs, plays on when the request and its handler
// are let go; destroyed before the download ends, it gets no successor; and
// an error status makes none.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandlerAudioClip.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioDownloadClipTestFixture.h"
#include "tests/Modules/Audio/Public/LiveAudioSource.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
class DownloadHandlerAudioClipTest : public AudioDownloadClipTest
{
protected:
    DownloadHandlerAudioClipTest() : AudioDownloadClipTest("quarn-web-audio") {}
    void SetUp() override
    {
        AudioDownloadClipTest::SetUp();
        QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
        m_ManagerWasInitialized = manager.IsInitialized();
        manager.Initialize();
        InstallWebRequestShellFunctions();
    }
    void TearDown() override
    {
        SetRemoteClipSizeLimit(kDefaultRemoteClipSizeLimit);
        SetWebRequestShellFunctions(nullptr);
        if (!m_ManagerWasInitialized)
            GetQuarnWebRequestManager().Shutdown();
        AudioDownloadClipTest::TearDown();
    }
    // Waits until the request is done (its main-thread completion run),
    // notes its state and error, and lets it go.
    void Finish(QuarnWebRequest* request)
    {
        EXPECT_TRUE(RunMainThreadUntil([&] { return request->IsDone() && request->GetRefCount() == 1; }));
        m_State = request->GetState();
        const char* text = GetWebErrorString(request->GetError());
        m_Error = text ? text : "";
        request->Release();
    }
    // The request's handler once the request is done; the request is let go.
    DownloadHandlerAudioClip* Download(const std::string& url, bool streamed = false)
    {
        DownloadHandlerAudioClip* handler = DownloadHandlerAudioClip::Create(nullptr, url.c_str(), 0, streamed);
        Finish(Begin(url, handler));
        return handler;
    }
    void MixBlock()
    {
        ShellClockAdvance(Manager().GetDSPBufferLength() / static_cast<double>(Manager().GetOutputSampleRate()));
        GetIAudio()->Update();
        ++m_MixedBlocks;
    }
    // The mix of every block so far and then these (stereo floats), read back from the WAV sink.
    std::vector<float> Mix(int32_t blocks)
    {
        for (int32_t i = 0; i < blocks; ++i)
            MixBlock();
        return ReadWavSinkMix(Manager(), m_Wav, m_MixedBlocks);
    }
    struct UnsizedDownload
    {
        std::vector<float> decoded;
        std::unique_ptr<LoopbackHTTPServer> server;
        DownloadHandlerAudioClip* handler = nullptr;
        QuarnWebRequest* request = nullptr;
    };
    // Begins a streamed download of a WAV of 2048 frames that the server
    // sends at once without a length, so that the body ends only when the
    // server stops, and waits for its clip.
    void BeginUnsizedDownload(UnsizedDownload& download)
    {
        const std::string wav = WavFile(2048, download.decoded);
        download.server = std::make_unique<LoopbackHTTPServer>(
            [wav](const std::string&) { return LoopbackAnswer("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\n\r\n" + wav, true); });
        const std::string url = download.server->Url("/sounds/served.wav");
        download.handler = DownloadHandlerAudioClip::Create(nullptr, url.c_str(), 0, true);
        download.request = Begin(url, download.handler);
        EXPECT_TRUE(RunMainThreadUntil([&] { return download.handler->GetAudioClip() != nullptr; }));
    }
    AudioSource* LiveSource(AudioClip* clip)
    {
        AudioSource* source = NewLiveAudioSource(clip);
        m_Objects.push_back(source->GetGameObjectPtr());
        return source;
    }
    // A mono 16-bit WAV of the frames at the output's rate, and what libsndfile decodes of it.
    std::string WavFile(int frames, std::vector<float>& decoded)
    {
        const std::filesystem::path path = m_Folder / "served.wav";
        SF_INFO info{};
        info.samplerate = static_cast<int>(Manager().GetOutputSampleRate());
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<short> samples(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[static_cast<size_t>(i)] = static_cast<short>(12000 - (i * 37) % 24000);
        sf_writef_short(out, samples.data(), frames);
        sf_close(out);
        SF_INFO readInfo{};
        SNDFILE* in = sf_open(path.c_str(), SFM_READ, &readInfo);
        decoded.assign(static_cast<size_t>(readInfo.frames), 0.0f);
        sf_readf_float(in, decoded.data(), readInfo.frames);
        sf_close(in);
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    bool m_ManagerWasInitialized = false;
    QuarnWebRequestState m_State = kWebRequestCreated;
    std::string m_Error;
    int32_t m_MixedBlocks = 0;
};
} // namespace

TEST_F(DownloadHandlerAudioClipTest, AClipFetchedByURLPlaysTheSamplesOfTheFilesDecode)
{
    std::vector<float> decoded;
    const std::string wav = WavFile(2048, decoded);
    LoopbackHTTPServer server([wav](const std::string&) {
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", wav, "Content-Type: audio/wav\r\n")};
    });
    DownloadHandlerAudioClip* handler = Download(server.Url("/sounds/served.wav"));
    EXPECT_EQ(m_State, kWebRequestDone) << m_Error;
    AudioClip* clip = handler->GetAudioClip();
    ASSERT_NE(clip, nullptr);
    m_Objects.push_back(clip);
    AudioSource* source = LiveSource(clip);
    source->SetSpatialBlend(0.0f);
    source->Play(0.0);
    const int32_t blocks = static_cast<int32_t>(2048 / Manager().GetDSPBufferLength()) + 4;
    const std::vector<float> mix = Mix(blocks);
    size_t start = 0;
    while (start < mix.size() / 2 && mix[start * 2] == 0.0f)
        ++start;
    ASSERT_LT(start + decoded.size(), mix.size() / 2) << "the clip sounds within the mix";
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        ASSERT_EQ(mix[(start + i) * 2], decoded[i]) << "left, frame " << i;
        ASSERT_EQ(mix[(start + i) * 2 + 1], decoded[i]) << "right, frame " << i;
    }
    EXPECT_EQ(mix[(start + decoded.size()) * 2], 0.0f) << "and ends with the file";
    handler->Release();
}

TEST_F(DownloadHandlerAudioClipTest, ADownloadPastTheSizeLimitOrOfNoKnownTypeMakesNoClipAndSaysWhy)
{
    SetRemoteClipSizeLimit(1000);
    LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /endless.wav", 0) == 0)
            return LoopbackAnswer{"HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\n\r\n" + std::string(4096, 'x'), true};
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", std::string(100, 'x'))};
    });
    {
        ScopedLogCapture log;
        DownloadHandlerAudioClip* endless = Download(server.Url("/endless.wav"));
        EXPECT_EQ(m_State, kWebRequestNetworkError);
        EXPECT_EQ(m_Error, "Unable to write data");
        EXPECT_EQ(endless->GetAudioClip(), nullptr);
        EXPECT_LE(endless->GetDataSize(), 1000u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "The audio clip download of \"" + server.Url("/endless.wav") +
                                            "\" is larger than the limit of 1000 bytes and was stopped");
        endless->Release();
    }
    {
        ScopedLogCapture log;
        DownloadHandlerAudioClip* untyped = Download(server.Url("/sound"));
        EXPECT_EQ(m_State, kWebRequestDone);
        EXPECT_EQ(untyped->GetAudioClip(), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Unable to determine the audio type from the URL (" + server.Url("/sound") + "). Please specify the type.");
        untyped->Release();
    }
}

TEST_F(DownloadHandlerAudioClipTest, AStreamedClipPlaysTheWholeFileWhenItsRequestAndHandlerAreLetGoWhileItDownloads)
{
    UnsizedDownload download;
    BeginUnsizedDownload(download);
    AudioClip* clip = download.handler->GetAudioClip();
    ASSERT_NE(clip, nullptr);
    m_Objects.push_back(clip);
    AudioSource* source = LiveSource(clip);
    source->SetSpatialBlend(0.0f);
    source->Play(0.0);
    download.request->Release();
    download.handler->Release();

    download.server.reset();
    ASSERT_TRUE(RunMainThreadUntil([&] {
        MixBlock();
        return clip->GetLoadState() == SoundHandle::kLoadStateLoaded && !source->IsPlaying();
    }));
    const std::vector<float> mix = Mix(4);
    // The voice may wait for frames as they decode, silent meanwhile; none of the file's samples is 0.
    size_t sounding = 0;
    for (size_t i = 0; i < mix.size(); i += 2)
        sounding += mix[i] != 0.0f;
    EXPECT_EQ(sounding, download.decoded.size());
}

TEST_F(DownloadHandlerAudioClipTest, AStreamedClipDestroyedWhileItDownloadsLetsItsStreamGoAtOnceAndGetsNoSuccessor)
{
    UnsizedDownload download;
    BeginUnsizedDownload(download);
    DownloadHandlerAudioClip* handler = download.handler;
    ASSERT_NE(handler->GetAudioClip(), nullptr);
    const uint64_t before = GetTimeTicks();
    DestroySingleObject(handler->GetAudioClip());
    EXPECT_LT(TicksToSeconds(GetTimeTicks() - before), 2.5) << "its stream's wait for the size is not waited out";
    EXPECT_EQ(handler->GetAudioClip(), nullptr);

    download.server.reset();
    Finish(download.request);
    EXPECT_EQ(m_State, kWebRequestDone) << m_Error;
    EXPECT_EQ(handler->GetAudioClip(), nullptr) << "completion makes no second clip";
    EXPECT_EQ(handler->GetRefCount(), 1) << "the clip let its stream go";
    handler->Release();
}

TEST_F(DownloadHandlerAudioClipTest, AStreamedDownloadAnsweredWithAnErrorStatusMakesNoClip)
{
    auto server = std::make_unique<LoopbackHTTPServer>(
        [](const std::string&) { return LoopbackAnswer("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\nmissing", true); });
    const std::string url = server->Url("/sounds/missing.wav");
    DownloadHandlerAudioClip* handler = DownloadHandlerAudioClip::Create(nullptr, url.c_str(), 0, true);
    QuarnWebRequest* request = Begin(url, handler);
    // The response began before its body came: its main-thread job is queued.
    ASSERT_TRUE(RunMainThreadUntil([&] { return handler->GetReceivedBytes() == 7; }));
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_EQ(handler->GetAudioClip(), nullptr) << "while its body comes";

    server.reset();
    Finish(request);
    EXPECT_EQ(m_State, kWebRequestHttpError);
    EXPECT_EQ(handler->GetAudioClip(), nullptr);
    handler->Release();
}
