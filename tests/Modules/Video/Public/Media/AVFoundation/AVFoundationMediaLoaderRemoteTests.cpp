// http and https videos over the real web request transport, served by a
// loopback server of the test's own: fetched into a temporary file that the
// loader plays, or a failure that ends in the loader's error report with no
// copy left behind.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include "Platform/Net/NetSettings.h"
#include "tests/Modules/Video/Public/Media/AVFoundation/MediaLoaderTestSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/RemoteMediaFetch.h"
#include "tests/Support/TLSTestCertificates.h"

namespace AVFoundationMediaLoaderRemoteTests
{
// Each test starts a loopback server whose handler decides the answer, opens its address with the
// loader and pumps the update queue until the loader is ready or has reported an error. Downloads
// are directed into a folder that holds nothing else, so counting its entries shows whether a copy
// exists. The set-up writes one small movie and keeps its bytes as the body that servers send.
// Closing the loader is what removes a copy, and it also drops the callbacks, so a loader that is
// used again goes through Reset.
class MediaLoaderRemoteTest : public MediaLoaderTest
{
protected:
    void SetUp() override
    {
        MediaLoaderTest::SetUp();
        // The folder has to exist before it is named as the download target and before CopiesLeft
        // walks it. The source movie is written outside it and is not counted.
        std::filesystem::create_directory(m_Copies);
        m_Fetch = std::make_unique<ScopedRemoteMediaFetch>(m_Copies);
        const std::string source = Movie(TestMovie(), "source.mp4");
        const std::vector<uint8_t> bytes = ReadTestFile(source);
        m_Clip.assign(bytes.begin(), bytes.end());
    }
    void TearDown() override
    {
        // Closed while the fetch override still exists, so an unfinished download ends before its
        // folder setting goes away. The loader can be null if the base set-up failed.
        if (m_Loader)
            m_Loader->Close();
        m_Fetch.reset();
        MediaLoaderTest::TearDown();
    }
    size_t CopiesLeft() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_Copies), std::filesystem::directory_iterator()));
    }
    // Plays 0.35 s of the clip at the URL: the picture then shown is frame 3.
    void ExpectPlays(const std::string& url)
    {
        ASSERT_TRUE(m_Loader->OpenWithURL(url.c_str(), MediaURLOrigin::kData));
        m_Loader->Play();
        ASSERT_TRUE(FlushUntil([this] { return m_Loader->IsReady(); })) << url;
        EXPECT_EQ(m_Loader->GetWidth(), 64u);
        // The copy must remain while the clip is open, since the loader plays from it.
        EXPECT_EQ(CopiesLeft(), 1u);
        // At ten frames a second 0.35 s is 3.5 frames in, the middle of frame 3, so small timing
        // differences do not change the picture.
        PlayFor(0.35);
        MediaPixelBuffer* frame = m_Loader->CopyPixelBufferForItemTime(m_Loader->GetCurrentTime());
        ASSERT_NE(frame, nullptr) << url;
        EXPECT_EQ(TestMovieFrameOfGrey(frame->GetBaseAddress()[1]), 3);
        // The copied buffer belongs to the caller and is released here.
        frame->Release();
        Reset();
        EXPECT_EQ(CopiesLeft(), 0u) << "the copy goes with the clip";
    }
    // Closing forgets the callbacks: the next clip gets them again.
    void Reset()
    {
        m_Loader->Close();
        m_Loader->SetErrorCallback(&RecordError, this);
    }

    std::unique_ptr<ScopedRemoteMediaFetch> m_Fetch;
    const std::string m_Copies = m_Folder.File("copies");
    std::string m_Clip;
};

TEST_F(MediaLoaderRemoteTest, HttpAndHttpsClipsPlayFromTheirDownloadedCopy)
{
    const std::string clip = m_Clip;
    // Captures the clip by value, so both servers can answer from their own copy.
    const auto serve = [clip](const std::string&) {
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", clip, "Content-Type: video/mp4\r\n")};
    };
    LoopbackHTTPServer plain(serve);
    ExpectPlays(plain.Url("/clips/intro.mp4"));
    const std::vector<std::string> requests = plain.Requests();
    ASSERT_EQ(requests.size(), 1u) << "fetched once for every reader of the clip";
    EXPECT_EQ(requests[0].rfind("GET /clips/intro.mp4 HTTP/1.1\r\n", 0), 0u);

    // The root is made for this test and no system store knows it, so the https clip can only be
    // verified through the bundle written below.
    TestCertificateAuthority authority("Quarn Video Test Root");
    const TestIssuedCertificate leaf = authority.Issue("localhost");
    LoopbackHTTPServer secure(serve, leaf.certificateDer, leaf.keyDer);
    const std::string bundle = m_Folder.File("bundle.pem");
    const std::string pem = authority.CertificatePem();
    WriteTestFile(bundle, std::vector<uint8_t>(pem.begin(), pem.end()));
    // The bundle path is a global setting, so the old value is kept and put back. A fatal check
    // inside ExpectPlays leaves only that helper, so the restore still runs.
    const std::string previous = Net::GetCABundlePath();
    Net::SetCABundlePath(bundle);
    ExpectPlays(secure.Url("/clips/intro.mp4"));
    Net::SetCABundlePath(previous);
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(MediaLoaderRemoteTest, ARefusedOrFailedDownloadEndsInTheErrorReportWithItsReasonAndNothingKept)
{
    std::string refusedUrl;
    {
        // The server lives only for this block. Afterwards nothing listens at its address, and
        // connecting there is refused.
        LoopbackHTTPServer closed([](const std::string&) { return LoopbackAnswer{}; });
        refusedUrl = closed.Url("/intro.mp4");
    }
    const std::string clip = m_Clip;
    LoopbackHTTPServer server([clip](const std::string& request) {
        if (request.rfind("GET /missing", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(404, "Not Found", "no such clip")};
        // The connection closes halfway through the announced body.
        return LoopbackAnswer{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(clip.size()) + "\r\nConnection: close\r\n\r\n" +
                              clip.substr(0, clip.size() / 2)};
    });
    // One failure for each stage: no connection, an answer with an error status, and a body that
    // ends too early. The reason is the last part of the report.
    const struct
    {
        std::string url;
        const char* reason;
    } failures[] = {
        {refusedUrl, "Cannot connect to destination host"},
        {server.Url("/missing.mp4"), "HTTP/1.1 404 Not Found"},
        {server.Url("/truncated.mp4"), "Failed to receive data"},
    };
    for (const auto& [url, reason] : failures)
    {
        m_Errors.clear();
        ASSERT_TRUE(m_Loader->OpenWithURL(url.c_str(), MediaURLOrigin::kData));
        ASSERT_TRUE(FlushUntil([this] { return !m_Errors.empty(); })) << url;
        ASSERT_EQ(m_Errors.size(), 1u);
        EXPECT_EQ(m_Errors[0], "Player failed to load \"" + url + "\"\ncannot fetch \"" + url + "\": " + reason);
        EXPECT_EQ(m_Loader->GetStatus(), AVFoundationMediaLoader::kStatusFailed);
        EXPECT_FALSE(m_Loader->IsReady());
        EXPECT_EQ(CopiesLeft(), 0u) << url;
        Reset();
    }
    // Two of the three clips reach this server, five times each; the refused address belongs to
    // the other one.
    EXPECT_EQ(server.Requests().size(), 10u) << "each failing clip is tried five times, as a missing file is";
}
TEST_F(MediaLoaderRemoteTest, ADownloadPastTheRemoteClipSizeLimitIsFetchedOnceAndReportedWithItsReasonAndNoCopyLeft)
{
    LoopbackHTTPServer endless([](const std::string&) {
        // No Content-Length is sent, so the size shows only as bytes arrive. The 256 KiB exceed
        // the limit of 64 KiB, which is the 65536 bytes in the message.
        return LoopbackAnswer{"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n\r\n" + std::string(256 * 1024, 'x'), true};
    });
    SetRemoteClipSizeLimit(64 * 1024);
    const std::string url = endless.Url("/endless.mp4");
    ASSERT_TRUE(m_Loader->OpenWithURL(url.c_str(), MediaURLOrigin::kData));
    const bool reported = FlushUntil([this] { return !m_Errors.empty(); });
    // Restored before the first fatal check after the wait, so a failure here does not carry the
    // small limit into later tests.
    SetRemoteClipSizeLimit(kDefaultRemoteClipSizeLimit);
    ASSERT_TRUE(reported);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0], "Player failed to load \"" + url + "\"\ncannot fetch \"" + url +
                               "\": the download is larger than the limit of 65536 bytes");
    EXPECT_EQ(m_Loader->GetStatus(), AVFoundationMediaLoader::kStatusFailed);
    EXPECT_EQ(endless.Requests().size(), 1u) << "a refusal is not fetched again";
    EXPECT_EQ(CopiesLeft(), 0u);
    Reset();
}

TEST_F(MediaLoaderRemoteTest, ClosingWhileASilentServerHoldsTheDownloadAbortsIt)
{
    // The empty answer with the connection held open leaves the download waiting for a first byte.
    LoopbackHTTPServer silent([](const std::string&) { return LoopbackAnswer{"", true}; });
    ASSERT_TRUE(m_Loader->OpenWithURL(silent.Url("/stalled.mp4").c_str(), MediaURLOrigin::kData));
    // Waits until the request has arrived, so the close meets a transfer under way and not one
    // still to start.
    ASSERT_TRUE(FlushUntil([&silent] { return !silent.Requests().empty(); }));
    const auto start = std::chrono::steady_clock::now();
    Reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "not held until the transfer times out";
    EXPECT_EQ(CopiesLeft(), 0u);
    // An abort by closing is not a failure and reports nothing.
    EXPECT_TRUE(m_Errors.empty());
}
} // namespace AVFoundationMediaLoaderRemoteTests
