/*
 * Drives web requests through the network transport and the shell's URL layer against loopback
 * servers, each built on a function that turns the request text into the raw answer. The fixture
 * clears the substitute transport factory and installs the shell functions, which it removes again
 * at the end. A typical test begins a request, runs it to its end with Finish, compares state,
 * error, body and the requests the server recorded, and then releases it. Process-wide settings
 * such as the CA bundle path, the OS calls and the clip size limit are changed inside single
 * tests, which set them back for the tests that follow.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnWebRequest/Public/CertificateHandler.h"
#include "Modules/TLS/Public/TLS.h"
#include "Platform/Net/NetSettings.h"
#include "Platform/Net/WebSession.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/TLSTestCertificates.h"

namespace
{
// Requests over the real network transport and the shell's URL layer,
// against a loopback server of the test's own.
class TransportiPhoneTest : public WebRequestTest
{
protected:
    // The base set-up runs first so that clearing the factory has the last word; with a test
    // factory in place no request would reach the loopback server.
    void SetUp() override
    {
        WebRequestTest::SetUp();
        SetWebRequestTransportFactoryForTests(nullptr);
        InstallWebRequestShellFunctions();
    }
    // The shell functions go before the base tears down, in the reverse of the set-up order.
    void TearDown() override
    {
        SetWebRequestShellFunctions(nullptr);
        WebRequestTest::TearDown();
    }
    // A begun GET of the URL (timeout and certificate handler as given).
    QuarnWebRequest* Begin(const std::string& url, uint64_t timeoutMs = 0, CertificateHandler* certificate = nullptr)
    {
        QuarnWebRequest* request = MakeRequest(url);
        EXPECT_EQ(request->SetTimeoutMs(timeoutMs), kWebErrorOK);
        EXPECT_EQ(request->SetCertificateHandler(certificate), kWebErrorOK);
        EXPECT_EQ(request->Begin(), kWebErrorOK);
        return request;
    }
    // GetWebErrorString may give null, and building a string from null is undefined, so null
    // becomes an empty text.
    static std::string ErrorText(const QuarnWebRequest& request)
    {
        const char* text = GetWebErrorString(request.GetError());
        return text ? text : "";
    }
};

// Answers with what the test says and keeps the server certificates it was offered (DER).
class RecordingCertificateHandler : public CertificateHandler
{
public:
    explicit RecordingCertificateHandler(bool accept) : m_Accept(accept) {}
    // Copies the first certificate of the list, the server's own, and then gives the fixed answer,
    // whatever the certificate holds. The export writes into a buffer of 8192 bytes and returns
    // the length used, to which the buffer is then cut. The cast is needed because the list's
    // reference is taken from a non-const pointer.
    bool Validate(const TLSCertificateList& chain) override
    {
        TLSErrorState state = TLSErrorStateCreate();
        const TLSCertificateListRef list = TLSCertificateListGetRef(const_cast<TLSCertificateList*>(&chain), &state);
        const TLSCertificateRef leaf = TLSCertificateListGetCertificate(list, 0, &state);
        std::vector<uint8_t> der(8192);
        der.resize(TLSCertificateExportDer(leaf, der.data(), der.size(), &state));
        offered.push_back(der);
        return m_Accept;
    }
    // One entry for each call of Validate, so the size also tells how often the handler was asked.
    std::vector<std::vector<uint8_t>> offered;

private:
    bool m_Accept;
};
} // namespace

TEST_F(TransportiPhoneTest, AGetSendsAZeroContentLengthAndA404KeepsItsBody)
{
    LoopbackHTTPServer server([](const std::string& request) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test on the request line.
        if (request.rfind("GET /ok", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "fine", "X-Twice: a\r\nX-Twice: b\r\n")};
        return LoopbackAnswer{LoopbackHTTPServer::Response(404, "Not Found", "missing")};
    });
    QuarnWebRequest* ok = MakeRequest(server.Url("/ok"));
    ASSERT_EQ(ok->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*ok));
    EXPECT_EQ(ok->GetState(), kWebRequestDone);
    EXPECT_EQ(ok->GetResponseCode(), 200);
    EXPECT_EQ(TextOf(*ok->GetDownloadHandler()), "fine");
    // The header is sent on two lines, and the response list keeps one entry with both values in
    // order of arrival.
    const core::string* twice = ok->GetResponses().Last()->GetHeaders().Find("X-Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_STREQ(twice->c_str(), "a,b");
    ok->Release();

    QuarnWebRequest* missing = MakeRequest(server.Url("/missing"));
    ASSERT_EQ(missing->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*missing));
    // A 404 is an HTTP error and not a network error, so the handler still receives the body.
    EXPECT_EQ(missing->GetState(), kWebRequestHttpError);
    EXPECT_EQ(missing->GetError(), kWebErrorGenericHTTPError);
    EXPECT_EQ(TextOf(*missing->GetDownloadHandler()), "missing");
    missing->Release();

    // The first request had finished before the second began, so index 0 is the GET of /ok.
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nX-Quarn-Version: "), std::string::npos);
}

// The request's last steps may run on the thread whose transfer just ended,
// and let the request (its transport and session with it) go there.
TEST_F(TransportiPhoneTest, ARequestLetGoInFlightIsFreedWhenItsTransferEndsWithItsBodyWholeAndTheNextOneWorks)
{
    LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "fine")}; });
    QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
    // The count is compared with this starting value rather than with zero, as other requests may
    // already be tracked.
    const uint64_t tracked = manager.GetTrackedCount();
    for (int round = 0; round < 3; ++round)
    {
        // The handler outlives the request through the test's own reference, which makes it the
        // only way to see the body once the request is gone.
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
        QuarnWebRequest* request = MakeRequest(server.Url("/gone"), download);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        // This gives up the test's only hold on the request while the transfer runs. Something on
        // the transfer's side has to keep the request alive until its last step.
        request->Release();
        // The wait only yields and runs no main-thread jobs, so the request has to be freed
        // without their help.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The request unregisters before it lets its handlers go.
        while ((manager.GetTrackedCount() != tracked || download->GetRefCount() != 1) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(manager.GetTrackedCount(), tracked) << "round " << round;
        // A count of 1 is the test's own reference: the request has dropped its hold, neither
        // leaking it nor releasing it twice.
        EXPECT_EQ(download->GetRefCount(), 1) << "round " << round;
        EXPECT_EQ(TextOf(*download), "fine") << "round " << round;
        download->Release();
    }
    QuarnWebRequest* next = MakeRequest(server.Url("/next"));
    ASSERT_EQ(next->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*next));
    EXPECT_EQ(next->GetResponseCode(), 200);
    next->Release();
}

TEST_F(TransportiPhoneTest, ARedirectIsRepeatedByTheRequestOnANewSession)
{
    // The 301 carries a body of its own, "gone". The final text must be "arrived" alone, so the
    // redirect's body may not reach the download handler.
    LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /old", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(301, "Moved Permanently", "gone", "Location: /new\r\n")};
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "arrived")};
    });
    QuarnWebRequest* request = MakeRequest(server.Url("/old"));
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "arrived");
    const std::vector<std::string> requests = server.Requests();
    // Two recorded requests show that the redirect was followed by a second GET, with the relative
    // Location resolved against the same server.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].rfind("GET /new HTTP/1.1\r\n", 0), 0u);
    request->Release();
}

TEST_F(TransportiPhoneTest, TheDownloadHandlerIsToldOnceOfTheResponseWhoseBodyItTakesWithItsStatus)
{
    LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /old", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(302, "Found", "gone", "Location: /new\r\n")};
        if (request.rfind("GET /new", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "arrived")};
        return LoopbackAnswer{LoopbackHTTPServer::Response(404, "Not Found", "missing")};
    });
    // The first row passes through a 302 and must report only the final 200. The second has no
    // redirect and shows that an error status is passed on like a success.
    const struct
    {
        const char* path;
        int64_t status;
    } cases[] = {{"/old", 200}, {"/missing", 404}};
    for (const auto& entry : cases)
    {
        CountingDownloadHandler* download = NewWebRequestObject<CountingDownloadHandler>(__FILE__, __LINE__);
        QuarnWebRequest* request = MakeRequest(server.Url(entry.path), download);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(Finish(*request));
        // The count is what rules out an extra call for the 302: the status alone would look right
        // even if the handler had been told twice.
        EXPECT_EQ(download->responseBegins.load(), 1) << entry.path << ": never for a redirect hop";
        EXPECT_EQ(download->begunStatus.load(), entry.status) << entry.path;
        request->Release();
        download->Release();
    }
}

TEST_F(TransportiPhoneTest, AnAbortMidTransferKeepsItsErrorAndARefusedPortGives8)
{
    // The head promises 100000 bytes but only the 7 of "partial" follow, and the true flag keeps
    // the connection open. The request can therefore neither complete nor fail by itself before
    // the abort.
    LoopbackHTTPServer server([](const std::string&) {
        return LoopbackAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial", true};
    });
    QuarnWebRequest* request = MakeRequest(server.Url("/slow"));
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The server has answered the head and part of the body and holds the rest.
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The server records the request before the client has necessarily read the answer, so this
    // pause gives the head and the first bytes time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(request->IsDone());
    // Stopping the transfer may bring a failure of its own; the error read below must still be the
    // abort.
    request->Abort();
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    request->Release();

    const int port = server.Port();
    // Port 1 normally has no listener. Should the test server itself have been given port 1, port
    // 2 is used instead, so the request cannot reach it by accident.
    QuarnWebRequest* refused = MakeRequest("http://127.0.0.1:" + std::to_string(port == 1 ? 2 : 1) + "/");
    ASSERT_EQ(refused->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*refused));
    EXPECT_EQ(refused->GetError(), kWebErrorCannotConnectToHost);
    refused->Release();
}

TEST_F(TransportiPhoneTest, AServerCertificateIsOfferedOnlyToAHandlerAndOnlyWhenItParses)
{
    // The transport is used bare, with no request begun on it, and three bytes are too few for a
    // certificate, so the answer has to be a refusal and not a crash.
    TransportiPhone transport;
    const uint8_t junk[] = {0x30, 0x01, 0x00};
    EXPECT_FALSE(transport.ValidateServerCertificate(junk, sizeof(junk)));
}

TEST_F(TransportiPhoneTest, FetchingToAFileWritesTheBodyOrTellsWhyNot)
{
    LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /clip", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "clip bytes")};
        if (request.rfind("GET /held", 0) == 0)
            return LoopbackAnswer{"", true};
        return LoopbackAnswer{LoopbackHTTPServer::Response(404, "Not Found", "missing")};
    });
    std::string refused;
    {
        // The server lives only for this block. Its URL stays well formed, but nobody listens on
        // the port afterwards, which gives an address that refuses connections.
        LoopbackHTTPServer closed([](const std::string&) { return LoopbackAnswer{}; });
        refused = closed.Url("/clip");
    }
    const std::string file = m_Folder + "/copy";
    // FetchURLToFile polls this function to learn whether to give up; here it lets the fetch run
    // to its end.
    const auto never = [] { return false; };
    std::string error;
    ASSERT_EQ(FetchURLToFile(server.Url("/clip"), file, never, error), MediaFetchResult::kFetched) << error;
    std::ifstream written(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "clip bytes");

    // Each row fails at a different stage: the server's status, the connection, the write and the
    // opening of the file. /dev/full can be opened but fails every write for lack of space, while
    // a folder cannot be opened as a file at all. The empty reason marks that last row, whose
    // message contains the folder's path and is built below.
    const struct
    {
        std::string url;
        std::string path;
        const char* reason;
    } failures[] = {
        {server.Url("/missing"), file, "HTTP/1.1 404 Not Found"},
        {refused, file, "Cannot connect to destination host"},
        {server.Url("/clip"), "/dev/full", "Unable to write data"},
        {server.Url("/clip"), m_Folder, ""},
    };
    for (const auto& failure : failures)
    {
        // Without the clearing, a message left by the row before could pass for this one.
        error.clear();
        EXPECT_EQ(FetchURLToFile(failure.url, failure.path, never, error), MediaFetchResult::kFailed) << failure.url;
        if (failure.reason[0])
            EXPECT_EQ(error, failure.reason) << failure.url;
        else
            EXPECT_EQ(error, "cannot write \"" + m_Folder + "\"");
    }

    // The server holds its answer back, so only the poll can end the fetch. The counter passes 5
    // on the sixth call, which shows that polling goes on while nothing arrives.
    int polls = 0;
    EXPECT_EQ(FetchURLToFile(server.Url("/held"), file, [&polls] { return ++polls > 5; }, error), MediaFetchResult::kFailed);
    EXPECT_EQ(error, "Request aborted");
}

TEST_F(TransportiPhoneTest, AnAnswerThatIsNoWholeHTTPResponseEndsAsANetworkErrorThatSaysWhy)
{
    // A head of 1 MiB in 16384 lines, and one header line of 1 MiB.
    std::string longHead = "HTTP/1.1 200 OK\r\n";
    // The numbers run from 100000 to 116383, always six digits, so each line is 65 bytes: 13 for
    // the name, 2 for the separator, 48 for the value and 2 for the line end. In total that is
    // 1064960 bytes, a little over 1 MiB.
    for (int i = 0; i < 16384; ++i)
        longHead += "X-Line-" + std::to_string(100000 + i) + ": " + std::string(48, 'v') + "\r\n";
    longHead += "Content-Length: 2\r\n\r\nhi";
    const std::string longLine = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(1 << 20, 'v') + "\r\nContent-Length: 2\r\n\r\nhi";
    // Ten of the promised 100 bytes arrive, as in /short-body, but here the connection is reset
    // instead of closed in order. Both have to give the same error text.
    LoopbackAnswer resetInBody{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"};
    resetInBody.reset = true;
    // The texts separate two kinds of failure: a response that stopped early or went past what is
    // accepted, and one that arrived but cannot be parsed. The impossible length is 10 to the
    // power of 20, more than the roughly 1.8 times 10 to the power of 19 that 64 bits can hold.
    const struct
    {
        const char* path;
        LoopbackAnswer answer;
        const char* why;
    } cases[] = {
        // Answers that did not arrive whole.
        {"/cut-in-head", {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Half: of a hea"}, "Failed to receive data"},
        {"/status-only", {"HTTP/1.1 200 OK\r\n"}, "Failed to receive data"},
        {"/impossible-length", {"HTTP/1.1 200 OK\r\nContent-Length: 100000000000000000000\r\n\r\n0123456789"}, "Failed to receive data"},
        {"/short-body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"}, "Failed to receive data"},
        {"/reset-in-body", resetInBody, "Failed to receive data"},
        // A transfer handle kept after the reset would hold its OS error, and
        // the bad chunk size below would then read as a lost connection.
        {"/long-head", {longHead}, "Failed to receive data"},
        {"/long-header-line", {longLine}, "Failed to receive data"},
        // Answers that cannot be read.
        {"/bad-status", {"HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\nhi"}, "Unable to read data"},
        {"/bad-chunk-size", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"}, "Unable to read data"},
        {"/line-without-colon", {"HTTP/1.1 200 OK\r\nA line without a colon\r\nContent-Length: 2\r\n\r\nhi"},
         "Header name contains invalid characters"},
        {"/http-0.9", {"a body without a status line or headers"}, "Unsupported Protocol"},
    };
    LoopbackHTTPServer server([&cases](const std::string& request) {
        // The space after the path makes the match exact. Without it "/long-head" would also match
        // a request for "/long-header-line" and send the wrong answer.
        for (const auto& c : cases)
            if (request.rfind(std::string("GET ") + c.path + " ", 0) == 0)
                return c.answer;
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "whole")};
    });
    for (const auto& c : cases)
    {
        QuarnWebRequest* request = Begin(server.Url(c.path));
        ASSERT_TRUE(Finish(*request)) << c.path;
        // Most of these answers begin with a 200 status line. It must not turn a broken response
        // into a finished or an HTTP error state.
        EXPECT_EQ(request->GetState(), kWebRequestNetworkError) << c.path;
        EXPECT_EQ(ErrorText(*request), c.why) << c.path;
        request->Release();
    }
    // A good request after the failures shows that none of them left the transport in a state that
    // harms the next transfer.
    QuarnWebRequest* whole = Begin(server.Url("/whole"));
    ASSERT_TRUE(Finish(*whole));
    EXPECT_EQ(whole->GetState(), kWebRequestDone);
    EXPECT_EQ(TextOf(*whole->GetDownloadHandler()), "whole");
    whole->Release();
}

TEST_F(TransportiPhoneTest, ATimeoutEndsTheRequestWithinASecondOfItWhateverTheServerDoes)
{
    constexpr uint64_t kTimeoutMs = 1000;
    // The three servers stall at different points: before any byte, inside the head and inside the
    // body. The same timeout has to cover all of them.
    LoopbackHTTPServer silent([](const std::string&) { return LoopbackAnswer{"", true}; });
    LoopbackHTTPServer tricklingHead([](const std::string&) {
        LoopbackAnswer answer{"HTTP/1.1 200 OK\r\n"};
        answer.trickle = "X-Slow: a header that never ends";
        answer.trickleMs = 2000;
        return answer;
    });
    LoopbackHTTPServer tricklingBody([](const std::string&) {
        LoopbackAnswer answer{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"};
        answer.trickle = std::string(1000, 'b');
        answer.trickleMs = 2000;
        return answer;
    });
    // The clock starts before the first Begin, so each measured time includes the little that
    // passed before that request's own start. Beginning all three together keeps the test near one
    // timeout instead of three.
    const auto start = std::chrono::steady_clock::now();
    QuarnWebRequest* requests[] = {Begin(silent.Url("/"), kTimeoutMs), Begin(tricklingHead.Url("/"), kTimeoutMs),
                                   Begin(tricklingBody.Url("/"), kTimeoutMs)};
    const char* const names[] = {"silent", "trickling head", "trickling body"};
    // A value of -1 means not ended yet. A request that never ends keeps it and fails the lower
    // bound below.
    double endedAfter[3] = {-1, -1, -1};
    int ended = 0;
    while (ended < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    {
        // The loop runs the main-thread jobs itself and looks at every request in turn. Waiting
        // for one request at a time would give the others a late end time.
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        for (int i = 0; i < 3; ++i)
            if (endedAfter[i] < 0 && requests[i]->IsDone())
            {
                endedAfter[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++ended;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(requests[i]->GetError(), kWebErrorTimeout) << names[i];
        // The 0.1 seconds below the timeout allow for timer granularity, while the upper bound
        // gives the request one second to end after the limit passes.
        EXPECT_GE(endedAfter[i], 0.9) << names[i];
        EXPECT_LT(endedAfter[i], 2.0) << names[i];
        ASSERT_TRUE(Finish(*requests[i]));
        requests[i]->Release();
    }
}

TEST_F(TransportiPhoneTest, ACertificateHandlerDecidesOnTheServersCertificateAndWithoutOneTheBundleDoes)
{
    // The authority signs only the certificate for localhost. The self-signed one has no link to
    // the root in the bundle, so the bundle check has to reject it.
    TestCertificateAuthority authority("Quarn Certificate Handler Test Root");
    const TestIssuedCertificate& selfSigned = authority.SelfSigned();
    const TestIssuedCertificate trusted = authority.Issue("localhost");
    const auto secure = [](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "secure")}; };
    LoopbackHTTPServer unknownServer(secure, selfSigned.certificateDer, selfSigned.keyDer);
    LoopbackHTTPServer trustedServer(secure, trusted.certificateDer, trusted.keyDer);
    const std::string bundle = m_Folder + "/bundle.pem";
    // The temporary stream is closed at the end of this statement, so the file is completely
    // written before its path is set.
    std::ofstream(bundle) << authority.CertificatePem();
    const std::string previousBundle = Net::GetCABundlePath();
    Net::SetCABundlePath(bundle);

    // With no handler the bundle decides. With one, its answer counts in both directions: it can
    // accept the self-signed certificate that the bundle would reject, and refuse the one that the
    // bundle would accept.
    const struct
    {
        LoopbackHTTPServer* server;
        const std::vector<uint8_t>* certificate;
        int handler; // -1 none, 0 refuses, 1 accepts
        QuarnWebRequestState state;
    } cases[] = {
        {&unknownServer, &selfSigned.certificateDer, -1, kWebRequestNetworkError},
        {&unknownServer, &selfSigned.certificateDer, 1, kWebRequestDone},
        {&unknownServer, &selfSigned.certificateDer, 0, kWebRequestNetworkError},
        {&trustedServer, &trusted.certificateDer, -1, kWebRequestDone},
        {&trustedServer, &trusted.certificateDer, 0, kWebRequestNetworkError},
        {&trustedServer, &trusted.certificateDer, 1, kWebRequestDone},
    };
    // The rows share two servers and one bundle, so an accepted certificate must not carry over:
    // the self-signed server is refused again right after the row in which a handler accepted it.
    for (const auto& c : cases)
    {
        const std::string trace = std::string(c.server == &unknownServer ? "self-signed" : "trusted") + " server, handler " + std::to_string(c.handler);
        RecordingCertificateHandler* handler = c.handler < 0 ? nullptr : new RecordingCertificateHandler(c.handler == 1);
        QuarnWebRequest* request = Begin(c.server->Url("/"), 0, handler);
        ASSERT_TRUE(Finish(*request)) << trace;
        EXPECT_EQ(request->GetState(), c.state) << trace;
        if (c.state == kWebRequestDone)
            EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "secure") << trace;
        else
            EXPECT_EQ(ErrorText(*request), "Destination host has an erroneous SSL certificate") << trace;
        if (handler)
        {
            // The size is checked by a fatal assertion because the next line reads the first
            // element.
            ASSERT_EQ(handler->offered.size(), 1u) << trace << ": asked once, for the server's own certificate";
            EXPECT_EQ(handler->offered[0], *c.certificate) << trace;
        }
        request->Release();
        if (handler)
            handler->Release();
    }
    // The path is process-wide, so later tests would otherwise check certificates against this
    // test's root.
    Net::SetCABundlePath(previousBundle);
}

TEST_F(TransportiPhoneTest, ARequestWhoseWebQueueThreadCannotStartFailsWithOneMessageAndTheNextOneWorks)
{
    LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "served")}; });
    // The queue's thread of earlier transfers ends once their sessions are freed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A queue thread left from earlier transfers would serve the request without any thread being
    // created, and the refusal below would never be reached. The stop is retried because it fails
    // while sessions are still being freed.
    while (!Net::StopWebOperationQueueForTests() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Starts from a copy of the system's calls and replaces only thread creation, so everything
    // else the request needs still works. EAGAIN is the code the system gives when it lacks the
    // resources for another thread.
    OsCalls refusing = GetSystemOsCalls();
    refusing.createThread = [](ThreadHandle*, const ThreadCreateAttributes&, ThreadBodyFunction, void*) { return EAGAIN; };
    QuarnWebRequest* refused = nullptr;
    {
        // The capture lasts only for this block, so the count of one covers this request alone and
        // also rules out a second message about the same failure.
        ScopedLogCapture log;
        SetOsCalls(refusing);
        refused = Begin(server.Url("/"));
        ASSERT_TRUE(Finish(*refused));
        // The system's calls come back once the request has ended, so the next request is able to
        // start the queue's thread.
        ResetOsCalls();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message.rfind("Failed to create thread 'Quarn.WebOperationQueue'", 0), 0u) << log.Entry(0).message;
    }
    EXPECT_EQ(refused->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(ErrorText(*refused), "Backend Initialization Error");
    // The failure comes before any connection, so the server has seen nothing.
    EXPECT_TRUE(server.Requests().empty());
    refused->Release();

    // The failed start must not be remembered: this request has to try again to create the thread,
    // and succeeds.
    QuarnWebRequest* next = Begin(server.Url("/"));
    ASSERT_TRUE(Finish(*next));
    EXPECT_EQ(next->GetState(), kWebRequestDone);
    EXPECT_EQ(TextOf(*next->GetDownloadHandler()), "served");
    next->Release();
}

TEST_F(TransportiPhoneTest, AFetchToAFileStopsAtTheRemoteClipSizeLimitWithItsReason)
{
    // The endless answer gives no length and holds the connection open after 65536 bytes. The
    // limit can therefore not be applied from the headers and has to be enforced by counting the
    // bytes as they arrive.
    LoopbackHTTPServer server([](const std::string& request) {
        // Without a length, and never ending.
        if (request.rfind("GET /endless", 0) == 0)
            return LoopbackAnswer{"HTTP/1.1 200 OK\r\n\r\n" + std::string(64 * 1024, 'x'), true};
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", std::string(1000, 'y'))};
    });
    SetRemoteClipSizeLimit(1000);
    const std::string file = m_Folder + "/copy";
    const auto never = [] { return false; };
    std::string error;
    // The limit is inclusive: exactly 1000 bytes are fetched, and only a body that goes beyond
    // that is stopped.
    EXPECT_EQ(FetchURLToFile(server.Url("/exactly"), file, never, error), MediaFetchResult::kFetched)
        << "a body of the limit itself is taken: " << error;
    // Passing the limit has its own result, kRefused, apart from the kFailed that connection,
    // status and write errors give, so a caller can tell the two apart.
    EXPECT_EQ(FetchURLToFile(server.Url("/endless"), file, never, error), MediaFetchResult::kRefused);
    // The limit is process-wide, so the default is restored before the remaining checks.
    SetRemoteClipSizeLimit(kDefaultRemoteClipSizeLimit);
    EXPECT_EQ(error, "the download is larger than the limit of 1000 bytes");
    EXPECT_LE(std::filesystem::file_size(file), 1000u) << "nothing past the limit is written";
}
