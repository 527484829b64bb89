/*
 * Tests the REST client from its parts upward: the header map, the upload and download handlers,
 * the sinks that take a response body, and then whole requests against scripted answers. In the
 * request tests a body goes from the client through the upload handler to the test web script, and
 * the answer comes back through the download handler to the sink, which tells its listener. The
 * request tests must call Finish before they look at the outcome, because answers arrive
 * asynchronously.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestRestClient.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestUploadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"

namespace RestClientTests
{
using namespace QuarnEngine::Analytics;

// Counts end notices of both kinds, done and error alike; a test tells them apart through the
// sink's flags. The counter is atomic so that it holds whichever thread reports the end.
struct Finished : IRestDownloaderListener
{
    void OnRestDownloadFinished(RestDownloader*) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

// Counts what reaches it, so a detached handler can be seen forwarding nothing.
struct CountingSink : RestDownloader
{
    // The overrides keep their own counts and do not call the base, so this sink sets no base
    // flags and notifies no listener.
    uint64_t Write(const void* data, uint64_t length) override
    {
        body.append(static_cast<const char*>(data), length);
        return length;
    }
    void OnContentLength(uint64_t length) override { contentLength = length; }
    void OnDone() override { ++done; }
    void OnError() override { ++errors; }
    std::string body;
    uint64_t contentLength = 0;
    int done = 0;
    int errors = 0;
};

TEST(WebRequestRestHeaderMap, NamesIgnoreCaseAndReplaceOrJoin)
{
    struct Case
    {
        const char* first;
        const char* second;
        bool replace;
        const char* lookup;
        const char* value;
    };
    // The first Set stores "a" and the second brings "b". With replace the value becomes "b";
    // without it the two are joined as "a,b". The last row uses two different names, so X-One must
    // keep its "a".
    const Case cases[] = {
        {"ETag", "ETag", true, "etag", "b"},
        {"ETag", "etag", true, "ETAG", "b"},
        {"Accept", "ACCEPT", false, "accept", "a,b"},
        {"X-One", "X-Two", true, "x-one", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        WebRequestRestHeaderMap map;
        map.Set(c.first, "a", true);
        map.Set(c.second, "b", c.replace);
        const core::string* found = map.Find(c.lookup);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->c_str(), c.value);
        // Names that differ only in case share one entry; just the X-One and X-Two row leaves two.
        EXPECT_EQ(map.Count(), strcmp(c.first, "X-One") == 0 ? 2u : 1u);
    }
}

TEST(WebRequestUploadHandler, ReadsInPiecesAndReportsProgress)
{
    char data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = static_cast<char>(i);
    WebRequestUploadHandler* handler = WebRequestUploadHandler::Create(data, sizeof(data), "application/json");
    EXPECT_STREQ(handler->GetContentType().c_str(), "application/json");
    char out[100];
    // The 100 bytes come out as 64, then the 36 that are left, then 0. Progress after the first
    // read is 64 / 100 = 0.64.
    EXPECT_EQ(handler->Read(out, 1, 64), 64u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.64f);
    EXPECT_EQ(handler->Read(out + 64, 1, 64), 36u);
    EXPECT_EQ(handler->Read(out, 1, 64), 0u);
    EXPECT_EQ(memcmp(out, data, 100), 0);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    uint64_t size = 10;
    // At the end GetChunk returns null and also overwrites the requested size, here 10, with 0.
    EXPECT_EQ(handler->GetChunk(&size), nullptr);
    EXPECT_EQ(size, 0u);

    handler->Rewind();
    // Each byte equals its index, so the chunk at position 95 must begin with 95. Only 5 of the 10
    // bytes asked for remain, and size is cut to that.
    handler->Advance(95);
    size = 10;
    const uint8_t* chunk = handler->GetChunk(&size);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(chunk[0], 95);
    // GetChunk only looks: the position moves with Advance, not with the chunk handed out.
    EXPECT_EQ(handler->GetPosition(), 95u);
    // 95 + 20 would pass the end at 100; the position stops there, so the remaining count is 0 and
    // does not wrap around.
    handler->Advance(20);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handler->GetData()) % 16, 0u);
    handler->Release();

    WebRequestUploadHandler* empty = WebRequestUploadHandler::Create(nullptr, 0, "");
    // A handler made without data answers with kNoDataRead, while one that has been read to its
    // end answers 0. Its progress counts as complete from the start.
    EXPECT_EQ(empty->Read(out, 1, 64), WebRequestUploadHandler::kNoDataRead);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetRemaining(), 0u);
    empty->Release();
}

TEST(WebRequestDownloadHandler, ForwardsOneEndUntilDetachedWithProgress)
{
    CountingSink sink;
    WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(&sink);
    // Without a content length the progress stays at a fixed 0.5, however many bytes have come.
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    handler->OnReceiveData(reinterpret_cast<const uint8_t*>("abcd"), 4);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    handler->OnReceiveContentLength(8);
    EXPECT_EQ(sink.contentLength, 8u);
    // This 0.5 is now computed, 4 of 8 bytes; two more bytes give 6 / 8 = 0.75.
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.5f);
    handler->OnReceiveData(reinterpret_cast<const uint8_t*>("ef"), 2);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.75f);
    handler->OnCompleteContent();
    // Completion sets the progress to 1 even though only 6 of the 8 announced bytes arrived.
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_EQ(sink.body, "abcdef");
    EXPECT_EQ(sink.done, 1);
    // Only one end reaches the sink.
    handler->OnAbort();
    EXPECT_EQ(sink.errors, 0);

    handler->Detach();
    // A detached handler still reports both bytes as taken, so the transfer sees no short write,
    // but the sink's body stays "abcdef".
    EXPECT_EQ(handler->OnReceiveData(reinterpret_cast<const uint8_t*>("gh"), 2), 2u);
    handler->OnReceiveContentLength(99);
    handler->OnCompleteContent();
    handler->OnAbort();
    EXPECT_EQ(sink.body, "abcdef");
    EXPECT_EQ(sink.contentLength, 8u);
    EXPECT_EQ(sink.done, 1);
    EXPECT_EQ(sink.errors, 0);
    handler->Release();

    CountingSink aborted;
    WebRequestDownloadHandler* abortedHandler = WebRequestDownloadHandler::Create(&aborted);
    abortedHandler->OnAbort();
    // The second abort must not reach the sink, just as an abort after completion does not.
    abortedHandler->OnAbort();
    EXPECT_EQ(aborted.errors, 1);
    abortedHandler->Release();
}

TEST(RestDownloader, FlagsAndListener)
{
    Finished listener;
    RestDownloader sink;
    sink.SetListener(&listener);
    EXPECT_EQ(sink.Write("xyz", 3), 3u);
    sink.OnDone();
    EXPECT_TRUE(sink.IsDone());
    EXPECT_FALSE(sink.HasError());
    // Clears the done and error flags but keeps the listener, which is why the error below brings
    // the count to 2.
    sink.ResetFlags();
    sink.OnError();
    // An error also counts as done, so waiting on IsDone ends in both cases; HasError tells which
    // it was.
    EXPECT_TRUE(sink.IsDone());
    EXPECT_TRUE(sink.HasError());
    EXPECT_EQ(listener.calls.load(), 2);
    sink.ResetFlags();
    EXPECT_FALSE(sink.IsDone());
    EXPECT_FALSE(sink.HasError());
}

// Gives each test a fresh folder of its own and removes it with everything in it afterwards.
class RestFileDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the X characters in place with the name
        // it chose.
        char pattern[] = "/tmp/quarn-rest-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string m_Folder;
};

TEST_F(RestFileDownloaderTest, MakesFoldersAndTruncatesOnFirstWrite)
{
    const std::string path = m_Folder + "/a/b/config";
    Finished listener;
    RestFileDownloader sink;
    sink.SetListener(&listener);
    // Setting the path already creates the missing folders a and b and the file itself, before a
    // byte is written.
    ASSERT_TRUE(sink.SetFilePath(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    { std::ofstream(path, std::ios::binary) << "an older and longer body"; }
    // The older text was put in after SetFilePath, so only a truncation at the first Write can
    // remove it. The second Write must append: "new" and "er" give "newer", 5 bytes, with no tail
    // of the longer text.
    EXPECT_EQ(sink.Write("new", 3), 3u);
    EXPECT_EQ(sink.Write("er", 2), 2u);
    sink.OnDone();
    EXPECT_EQ(Read(path), "newer");
    EXPECT_EQ(sink.GetBytesWritten(), 5u);
    EXPECT_EQ(listener.calls.load(), 1);
}

TEST_F(RestFileDownloaderTest, UnopenableFileTakesNothing)
{
    // A folder stands where the file would be.
    const std::string path = m_Folder + "/taken";
    std::filesystem::create_directories(path);
    RestFileDownloader sink;
    sink.SetFilePath(path.c_str());
    // A sink that cannot open its file takes 0 bytes, on the first write and on the next, and
    // counts nothing as written.
    EXPECT_EQ(sink.Write("abc", 3), 0u);
    EXPECT_EQ(sink.Write("abc", 3), 0u);
    EXPECT_EQ(sink.GetBytesWritten(), 0u);
    // A parent that is a file cannot be made.
    { std::ofstream(m_Folder + "/file") << "x"; }
    EXPECT_FALSE(sink.SetFilePath((m_Folder + "/file/child").c_str()));
}

class RestClientTest : public WebRequestTest
{
protected:
    // Runs main-thread jobs until the client's request is done and let go by its transfer.
    bool Finish(WebRequestRestClient& client)
    {
        // Fails at once when the client holds no request. This method hides the base's Finish, so
        // the base version has to be named in full, here and in the tests.
        return client.GetWebRequest() && WebRequestTest::Finish(*client.GetWebRequest());
    }
};

TEST_F(RestClientTest, PostSendsBodyHeadersAndReadsTheAnswer)
{
    SetTestWebScript([](const TestWebAttempt&) {
        TestWebResponse answer = WebAnswer(201, "ok");
        // The answer spells the name in lower case while the lookup below asks for "ETag", so the
        // response lookup must ignore case too.
        answer.headers = {{"etag", "\"v1\""}};
        return answer;
    });
    Finished listener;
    CountingSink sink;
    WebRequestRestClient client;
    client.SetURL("http://collect.test/events");
    client.SetDownloadSink(&sink);
    client.SetRequestHeader("Content-Type", "text/plain");
    // Replaces text/plain set above. Together with event_count that leaves the two request headers
    // counted at the end, and the upload handler's content type must match this later value.
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("event_count", "2");
    const char body[] = "{\"a\":1}";
    // strlen leaves out the terminating zero, so 7 bytes are sent.
    client.SetUploadData(body, strlen(body));
    // Before a request has been answered the response code reads 0.
    EXPECT_EQ(client.GetResponseCode(), 0u);
    ASSERT_TRUE(client.Post());
    ASSERT_TRUE(Finish(client));
    EXPECT_TRUE(client.IsDone());
    EXPECT_EQ(client.GetResponseCode(), 201u);
    const core::string* etag = client.GetResponseHeader("ETag");
    ASSERT_NE(etag, nullptr);
    EXPECT_STREQ(etag->c_str(), "\"v1\"");
    EXPECT_EQ(sink.body, "ok");
    EXPECT_EQ(sink.done, 1);

    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].method, static_cast<uint32_t>(kWebRequestMethodPost));
    EXPECT_EQ(attempts[0].body, body);
    EXPECT_EQ(attempts[0].Header("event_count"), "2");
    EXPECT_EQ(attempts[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(client.GetRequestHeaders().Count(), 2u);
    ASSERT_NE(client.GetUploadHandler(), nullptr);
    EXPECT_STREQ(client.GetUploadHandler()->GetContentType().c_str(), "application/json");
}

TEST_F(RestClientTest, PostWithoutDataHasNoBodyAndGetReleasesThePrevious)
{
    // The GET's answer waits until the test has seen the code the new request starts with.
    std::atomic<bool> answerGet{false};
    // Method 0 is the GET here, so the POST is answered with 200 at once and the GET with 404 when
    // released. The ten-second limit keeps a failing test from blocking for ever.
    SetTestWebScript([&answerGet](const TestWebAttempt& attempt) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (attempt.method == 0 && !answerGet.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return WebAnswer(attempt.method == 0 ? 404 : 200);
    });
    WebRequestRestClient client;
    client.SetURL("http://collect.test/x");
    ASSERT_TRUE(client.Post());
    // A Post with neither upload data nor a download sink creates no handlers.
    EXPECT_EQ(client.GetUploadHandler(), nullptr);
    EXPECT_EQ(client.GetDownloadHandler(), nullptr);
    ASSERT_TRUE(Finish(client));
    EXPECT_EQ(client.GetResponseCode(), 200u);
    QuarnWebRequest* first = client.GetWebRequest();
    // Keeps the first request alive past Get, which drops the client's reference, so that its
    // count can still be read. Finish has to come first, as a running transfer would hold a
    // reference as well.
    first->AddRef();

    ASSERT_TRUE(client.Get());
    // The client let the first request go: only the test's reference is left.
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    // The code belongs to the current request: the 200 of the POST is gone, and the GET's answer
    // is still held back.
    EXPECT_EQ(client.GetResponseCode(), 0u);
    answerGet.store(true);
    ASSERT_TRUE(Finish(client));
    EXPECT_EQ(client.GetResponseCode(), 404u);
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_FALSE(attempts[0].hasBody);
    EXPECT_EQ(attempts[1].method, static_cast<uint32_t>(kWebRequestMethodGet));
}

TEST_F(RestClientTest, AbortOfARunningRequestReachesTheSinkAndCleansUp)
{
    // The held answer keeps the request running, so the end seen below comes from the abort.
    SetTestWebScript([](const TestWebAttempt&) { return WebHold(); });
    // The listener and sink are declared before the client, so they are destroyed after it.
    Finished listener;
    RestDownloader sink;
    sink.SetListener(&listener);
    WebRequestRestClient client;
    client.SetURL("http://collect.test/hang");
    client.SetDownloadSink(&sink);
    ASSERT_TRUE(client.Post());
    QuarnWebRequest* request = client.GetWebRequest();
    // Abort makes the client forget the request; this reference lets the test go on watching it
    // until it ends.
    request->AddRef();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the running state, so that the abort meets a transfer under way and not a request
    // still waiting to start.
    while (request->GetState() != kWebRequestInProgress && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    client.Abort();
    // The client lets go at once and reads as if it had no request, with code 0 and not done,
    // while the aborted transfer may still be winding down.
    EXPECT_EQ(client.GetWebRequest(), nullptr);
    EXPECT_EQ(client.GetResponseCode(), 0u);
    EXPECT_FALSE(client.IsDone());
    // Only after this is the sink's error certain to have arrived, and the listener must have been
    // told exactly once.
    EXPECT_TRUE(WebRequestTest::Finish(*request));
    EXPECT_TRUE(sink.HasError());
    EXPECT_EQ(listener.calls.load(), 1);
    request->Release();
}
} // namespace RestClientTests
