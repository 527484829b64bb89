/*
 * Replaces the network and prepares the environment for the web request tests. Perform logs what
 * the request asked for, gets an answer from the current script and starts a thread that plays it
 * back through the response record, the download handler and finally OnTransportComplete. The
 * script and the log are globals shared by all transports, so the fixture resets them in SetUp. A
 * test sets its script before Begin, calls Finish to run the main-thread jobs, and then takes the
 * logged attempts.
 */
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
// Guards the script and the log below. Perform holds it while the script runs and it is not
// recursive, so a script must not call SetTestWebScript or TakeTestWebAttempts.
std::mutex gTestWebMutex;
std::function<TestWebResponse(const TestWebAttempt&)> gTestWebScript;
std::vector<TestWebAttempt> gTestWebAttempts;

QuarnWebRequestTransport* MakeTestWebTransport(QuarnWebRequest&)
{
    return NewWebRequestObject<TestWebTransport>(__FILE__, __LINE__);
}
} // namespace

// Names are compared case-sensitively and the first match wins. An empty value looks the same as a
// missing header.
std::string TestWebAttempt::Header(const char* name) const
{
    for (const auto& [key, value] : headers)
    {
        if (key == name)
            return value;
    }
    return "";
}

TestWebResponse WebAnswer(int64_t status, const std::string& body)
{
    TestWebResponse response;
    response.status = status;
    response.body = body;
    return response;
}

TestWebResponse WebHold()
{
    TestWebResponse response;
    response.hold = true;
    return response;
}

TestWebResponse WebFailure(QuarnWebRequestError error)
{
    TestWebResponse response;
    // The default is 200, which GetResponseCode would otherwise report for a failed attempt.
    response.status = 0;
    response.error = error;
    return response;
}

void SetTestWebScript(std::function<TestWebResponse(const TestWebAttempt&)> script)
{
    std::lock_guard<std::mutex> lock(gTestWebMutex);
    gTestWebScript = std::move(script);
}

std::vector<TestWebAttempt> TakeTestWebAttempts()
{
    std::lock_guard<std::mutex> lock(gTestWebMutex);
    // Reads and empties the log in one step under the lock, so no attempt is lost or returned
    // twice.
    return std::exchange(gTestWebAttempts, {});
}

TestWebTransport::~TestWebTransport()
{
    // Destroying a joinable std::thread would terminate the process. A held answer has to be
    // aborted first, or this join never returns.
    if (m_Thread.joinable())
        m_Thread.join();
}

void TestWebTransport::Abort()
{
    {
        // The flag is atomic but is still set under the mutex. Otherwise the store and the notify
        // could fall between the waiter's check and its sleep, and a held answer would never wake.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Aborted.store(true);
    }
    m_AbortSignal.notify_all();
}

bool TestWebTransport::CanRedirectTo(const core::string& url)
{
    return IsHTTPURL(url);
}

QuarnWebRequestError TestWebTransport::Perform(const TransportRequestInfo& info)
{
    // Assigning to a joinable std::thread terminates the process, so the thread of an earlier
    // attempt has to end before m_Thread is reused.
    if (m_Thread.joinable())
        m_Thread.join();
    // The flag is never cleared: once aborted, this transport refuses further attempts without
    // logging them.
    if (m_Aborted.load())
        return kWebErrorAborted;
    TestWebAttempt attempt;
    attempt.url = info.url.c_str();
    attempt.method = info.method;
    attempt.customMethod = info.customMethod.c_str();
    for (const WebRequestHeader& header : info.headers->GetEntries())
        attempt.headers.emplace_back(header.name.c_str(), header.value.c_str());
    if (info.upload)
    {
        attempt.hasBody = true;
        for (;;)
        {
            // Asking for at most 7 bytes makes longer bodies pass through several GetChunk and
            // Advance rounds; 16 bytes could come as 7, 7 and 2. The size is passed by pointer so
            // that the handler can report a shorter chunk, and null ends the body.
            uint64_t size = 7;
            const uint8_t* chunk = info.upload->GetChunk(&size);
            if (!chunk)
                break;
            attempt.body.append(reinterpret_cast<const char*>(chunk), size);
            info.upload->Advance(size);
        }
    }
    TestWebResponse response;
    {
        std::lock_guard<std::mutex> lock(gTestWebMutex);
        // Without a script the default answer stands: status 200 with an empty body.
        if (gTestWebScript)
            response = gTestWebScript(attempt);
        gTestWebAttempts.push_back(attempt);
    }
    // The OK returned below only means that the attempt has started; its outcome arrives later
    // through OnTransportComplete.
    m_Thread = std::thread(&TestWebTransport::Answer, this, std::move(response), info.request, info.response, info.download);
    return kWebErrorOK;
}

void TestWebTransport::Answer(TestWebResponse response, QuarnWebRequest* request, StatusHelper* record, DownloadHandler* download)
{
    if (response.hold)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AbortSignal.wait(lock, [this] { return m_Aborted.load(); });
        // Released before the callback, so that an Abort made from within it would not block on
        // the same mutex.
        lock.unlock();
        request->OnTransportComplete(kWebErrorAborted);
        return;
    }
    for (const auto& [name, value] : response.headers)
        record->GetHeaders().Set(name.c_str(), value.c_str(), false);
    m_Status.store(response.status);
    // Asked only after the headers and status are stored. A redirect's body is kept from the
    // handler, so it cannot mix with the final response.
    const bool redirect = record->IsRedirect();
    if (download && !redirect)
    {
        download->SetResponseReceived();
        download->OnReceiveHeaders(record->GetHeaders());
        if (!response.body.empty())
            download->OnReceiveData(reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size());
    }
    // Must stay the last step, because the test may release the request once it is complete. A 404
    // from WebAnswer passes OK here and shows up through GetResultError instead.
    request->OnTransportComplete(response.error);
}

uint64_t CountingDownloadHandler::OnReceiveData(const uint8_t* data, uint64_t length)
{
    // With takeAtMost at 3, an offer of 10 bytes passes only the first 3 to the buffer, and the
    // result tells the caller how many were taken.
    return DownloadHandlerBuffer::OnReceiveData(data, length < takeAtMost ? length : takeAtMost);
}

void CountingDownloadHandler::OnCompleteContent()
{
    completions.fetch_add(1);
    completedOnMainThread.store(IsMainThread());
    DownloadHandlerBuffer::OnCompleteContent();
}

QuarnWebRequestError CountingDownloadHandler::OnStart()
{
    starts.fetch_add(1);
    // The base still prepares its buffer, but its result is dropped in favour of startError.
    DownloadHandlerBuffer::OnStart();
    return startError;
}

void CountingDownloadHandler::OnAbort()
{
    aborts.fetch_add(1);
    DownloadHandlerBuffer::OnAbort();
}

void CountingDownloadHandler::OnResponseBegin(int64_t statusCode)
{
    // Stored before the count is raised, so a thread that sees the new count also sees this
    // status.
    begunStatus.store(statusCode);
    responseBegins.fetch_add(1);
}

void WebRequestTest::SetUp()
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
    // Read before Initialize, so that TearDown shuts the manager down only if this test started
    // it.
    m_ManagerWasInitialized = manager.IsInitialized();
    manager.Initialize();
    SetWebRequestTransportFactoryForTests(&MakeTestWebTransport);
    SetTestWebScript(nullptr);
    TakeTestWebAttempts();
    // mkdtemp replaces the X characters in place, so it needs a writable array.
    char pattern[] = "/tmp/quarn-web-request-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
}

void WebRequestTest::TearDown()
{
    SetWebRequestTransportFactoryForTests(nullptr);
    // A script may have captured locals of the test body, which are gone by now.
    SetTestWebScript(nullptr);
    if (!m_ManagerWasInitialized)
        GetQuarnWebRequestManager().Shutdown();
    std::filesystem::remove_all(m_Folder);
}

// The caller owns the returned request and must release it. A handler passed in stays the caller's
// to release, while the reference to the default buffer is dropped here once the request has it.
QuarnWebRequest* WebRequestTest::MakeRequest(const std::string& url, DownloadHandler* download)
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    EXPECT_EQ(request->SetUrl(url.c_str()), kWebErrorOK);
    if (download)
        EXPECT_EQ(request->SetDownloadHandler(download), kWebErrorOK);
    else
    {
        DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
        EXPECT_EQ(request->SetDownloadHandler(buffer), kWebErrorOK);
        buffer->Release();
    }
    return request;
}

bool WebRequestTest::Finish(QuarnWebRequest& request)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        // IsDone can hold while the transfer still has a reference, so the count must also fall to
        // the caller's single one. A caller holding a second reference would wait the full 20
        // seconds and get false.
        if (request.IsDone() && request.GetRefCount() == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::string WebRequestTest::MakeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = m_Folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string WebRequestTest::TextOf(DownloadHandler& handler) const
{
    const uint8_t* data = handler.GetData();
    // Null data gives an empty string, and the explicit size keeps zero bytes inside the body.
    return data ? std::string(reinterpret_cast<const char*>(data), handler.GetDataSize()) : std::string();
}
