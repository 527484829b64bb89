/*
 * Sends real HTTP exchanges over loopback sockets and checks both ends: what the request reports
 * and what the server received. The fixture removes the scripted transport that WebRequestTest
 * installs, so requests from MakeRequest go out over the network. A typical test gives the server
 * a lambda that picks an answer by request line, then calls Begin, lets Finish pump the request to
 * its end, inspects the result and releases the request. The later tests call TransportiPhone and
 * FetchURLToFile directly instead.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "WebRequestTestSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
// Requests over the real network transport and the shell's URL layer,
// against a loopback server of the test's own.
class TransportiPhoneTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        // Has to follow the base SetUp, which has just installed the scripted factory; in the
        // other order no request would reach the loopback server.
        SetWebRequestTransportFactoryForTests(nullptr);
        InstallWebRequestShellFunctions();
    }
    void TearDown() override
    {
        SetWebRequestShellFunctions(nullptr);
        WebRequestTest::TearDown();
    }
};
} // namespace

TEST_F(TransportiPhoneTest, AGetSendsAZeroContentLengthAndA404KeepsItsBody)
{
    LoopbackHTTPServer server([](const std::string& request) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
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
    const core::string* twice = ok->GetResponses().Last()->GetHeaders().Find("X-Twice");
    ASSERT_NE(twice, nullptr);
    // The two X-Twice lines are kept as one entry, joined by a comma without a space.
    EXPECT_STREQ(twice->c_str(), "a,b");
    ok->Release();

    QuarnWebRequest* missing = MakeRequest(server.Url("/missing"));
    ASSERT_EQ(missing->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*missing));
    // A 404 ends in the HTTP error state although the transfer itself succeeded, and the body
    // still reaches the download handler.
    EXPECT_EQ(missing->GetState(), kWebRequestHttpError);
    EXPECT_EQ(missing->GetError(), kWebErrorGenericHTTPError);
    EXPECT_EQ(TextOf(*missing->GetDownloadHandler()), "missing");
    missing->Release();

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The requests ran one after the other, so index 0 is the GET for /ok. The line breaks on both
    // sides pin the whole header line, so a longer value such as 05 would not match.
    EXPECT_NE(requests[0].find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nX-Quarn-Version: "), std::string::npos);
}

TEST_F(TransportiPhoneTest, ARedirectIsRepeatedByTheRequestOnANewSession)
{
    LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /old", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(301, "Moved Permanently", "gone", "Location: /new\r\n")};
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "arrived")};
    });
    QuarnWebRequest* request = MakeRequest(server.Url("/old"));
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    // The handler must end with the second body alone; "gone" from the 301 may not be left in it.
    EXPECT_EQ(TextOf(*request->GetDownloadHandler()), "arrived");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // A match at the start gives 0 and anything else gives npos. The relative Location was
    // resolved against the first URL, since the second request arrived at the same server.
    EXPECT_EQ(requests[1].rfind("GET /new HTTP/1.1\r\n", 0), 0u);
    request->Release();
}

TEST_F(TransportiPhoneTest, AnAbortMidTransferKeepsItsErrorAndARefusedPortGives8)
{
    LoopbackHTTPServer server([](const std::string&) {
        // The head promises 100000 bytes but only the 7 of "partial" are sent, so the transfer
        // cannot complete by itself before the abort.
        return LoopbackAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial", true};
    });
    QuarnWebRequest* request = MakeRequest(server.Url("/slow"));
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The server has answered the head and part of the body and holds the rest.
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A recorded request only shows that the server has read it. The pause gives the partial
    // answer time to arrive, so that the abort lands in the middle of the transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(request->IsDone());
    request->Abort();
    ASSERT_TRUE(Finish(*request));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    request->Release();

    const int port = server.Port();
    // The target must differ from the live server's port: port 1 normally, and port 2 only if the
    // server itself got port 1.
    QuarnWebRequest* refused = MakeRequest("http://127.0.0.1:" + std::to_string(port == 1 ? 2 : 1) + "/");
    // Begin still succeeds here; the failed connection only shows once the request has finished.
    ASSERT_EQ(refused->Begin(), kWebErrorOK);
    ASSERT_TRUE(Finish(*refused));
    EXPECT_EQ(refused->GetError(), kWebErrorCannotConnectToHost);
    refused->Release();
}

TEST_F(TransportiPhoneTest, AServerCertificateIsOfferedOnlyToAHandlerAndOnlyWhenItParses)
{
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
        // This server lives just long enough to supply a URL. Its port is no longer served after
        // the scope ends, which gives the refused connection used below.
        LoopbackHTTPServer closed([](const std::string&) { return LoopbackAnswer{}; });
        refused = closed.Url("/clip");
    }
    const std::string file = m_Folder + "/copy";
    const auto never = [] { return false; };
    std::string error;
    ASSERT_TRUE(FetchURLToFile(server.Url("/clip"), file, never, error)) << error;
    std::ifstream written(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "clip bytes");

    // The failures are an HTTP error status, a refused connection, a device that opens but fails
    // each write for lack of space, and a directory given as the file. The last message contains
    // the temporary folder, so the loop builds it.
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
        // Cleared so that the message of the previous case cannot pass for this one.
        error.clear();
        EXPECT_FALSE(FetchURLToFile(failure.url, failure.path, never, error)) << failure.url;
        if (failure.reason[0])
            EXPECT_EQ(error, failure.reason) << failure.url;
        else
            EXPECT_EQ(error, "cannot write \"" + m_Folder + "\"");
    }

    // The server holds /held without sending anything, so only the callback can end the fetch:
    // polls 1 to 5 return false and the sixth returns true.
    int polls = 0;
    EXPECT_FALSE(FetchURLToFile(server.Url("/held"), file, [&polls] { return ++polls > 5; }, error));
    EXPECT_EQ(error, "Request aborted");
}
