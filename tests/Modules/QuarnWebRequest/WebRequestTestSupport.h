#pragma once
// Requests of the web request tests: an asynchronous test transport that
// answers each attempt from the test's script on a thread of its own (or
// holds it until aborted), a download handler that counts what it is told,
// and files made in a temporary folder.
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestTransport.h"

// What the test transport was asked, one entry per attempt.
struct TestWebAttempt
{
    std::string url;
    uint32_t method = 0;
    std::string customMethod;
    bool hasBody = false;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The value of a request header of the attempt, "" when absent.
    std::string Header(const char* name) const;
};

// How the test transport answers an attempt.
struct TestWebResponse
{
    int64_t status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    QuarnWebRequestError error = kWebErrorOK;
    // Answers only once aborted (with 17).
    bool hold = false;
};

// A status with a body; an attempt held until aborted; a failure without response.
TestWebResponse WebAnswer(int64_t status, const std::string& body = "");
TestWebResponse WebHold();
TestWebResponse WebFailure(QuarnWebRequestError error);

class TestWebTransport : public QuarnWebRequestTransport
{
public:
    ~TestWebTransport() override;
    void Abort() override;
    void Close() override {}
    void CompleteTransfer() override {}
    QuarnWebRequestError GetError() override { return m_Aborted.load() ? kWebErrorAborted : kWebErrorOK; }
    QuarnWebRequestError Perform(const TransportRequestInfo& info) override;
    QuarnWebRequestError GetResultError() override { return m_Status.load() >= 400 ? kWebErrorGenericHTTPError : kWebErrorOK; }
    int64_t GetResponseCode() override { return m_Status.load(); }
    bool IsSynchronous() override { return false; }
    bool CanRedirectTo(const core::string& url) override;

private:
    void Answer(TestWebResponse response, QuarnWebRequest* request, StatusHelper* record, DownloadHandler* download);

    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_AbortSignal;
    std::atomic<bool> m_Aborted{false};
    std::atomic<int64_t> m_Status{0};
};

// Counts the calls the request makes; may take fewer bytes than offered or
// ask for the main thread's completion.
class CountingDownloadHandler : public DownloadHandlerBuffer
{
public:
    uint64_t OnReceiveData(const uint8_t* data, uint64_t length) override;
    void OnCompleteContent() override;
    bool NeedsMainThreadCompletion() override { return mainThreadCompletion; }
    QuarnWebRequestError OnStart() override;
    void OnAbort() override;
    QuarnWebRequestError GetError() override { return error; }
    void OnResponseBegin(int64_t statusCode) override;

    std::atomic<int> starts{0};
    std::atomic<int> responseBegins{0};
    // The status of the last response that began.
    std::atomic<int64_t> begunStatus{0};
    std::atomic<int> aborts{0};
    std::atomic<int> completions{0};
    std::atomic<bool> completedOnMainThread{false};
    bool mainThreadCompletion = false;
    // Offers of more bytes are cut to this many (when set).
    uint64_t takeAtMost = ~uint64_t(0);
    QuarnWebRequestError startError = kWebErrorOK;
    QuarnWebRequestError error = kWebErrorOK;
};

class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A request for the URL with a buffer handler (or the one given), set up but not begun.
    QuarnWebRequest* MakeRequest(const std::string& url, DownloadHandler* download = nullptr);
    // Runs main-thread jobs until the request is done and its transfer has let it go.
    bool Finish(QuarnWebRequest& request);
    // A file of the bytes in the test's folder; its path.
    std::string MakeFile(const std::string& name, const std::string& bytes);
    std::string TextOf(DownloadHandler& handler) const;

    std::string m_Folder;
    bool m_ManagerWasInitialized = false;
};

// The test transport's script and log.
void SetTestWebScript(std::function<TestWebResponse(const TestWebAttempt&)> script);
std::vector<TestWebAttempt> TakeTestWebAttempts();
