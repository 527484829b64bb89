/*
 * Runs Net::WebSession against loopback servers and checks what it sends, what it reports and
 * which error number each failure gives. RunTransfer takes a session through create, start, wait
 * and destroy, while RecordingWebEvents collects the callbacks and signals body data and
 * completion through condition variables. The cancel test drives those steps itself because it has
 * to act in the middle of a transfer. The last tests call the error mapping and header parsing
 * functions directly, without a connection. Limits and the CA bundle path are shared settings, so
 * tests that change them put the old values back.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Net/NetSettings.h"
#include "Platform/Net/WebSession.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/TLSTestCertificates.h"

namespace
{
// Records a transfer's events and waits for its end.
class RecordingWebEvents : public Net::WebSessionEvents
{
public:
    // This and the other unlocked fields are meant to be read after WaitForComplete: it takes the
    // same mutex as OnComplete, which makes earlier writes from the transfer's thread visible.
    void OnResponseStatus(int value) override { status = value; }
    void OnResponseHeader(const char* name, const char* value) override { headers.emplace_back(name, value); }
    void OnResponseComplete(int64_t) override { ++headerBlocks; }
    void OnResponseData(const uint8_t* bytes, uint32_t length, int64_t) override
    {
        // The body is guarded because WaitForBody looks at its size while the transfer is still
        // adding to it.
        std::lock_guard<std::mutex> lock(mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
        dataArrived.notify_all();
    }
    // The size comes in as the room available and goes out as the bytes offered. With 5000 bytes
    // to upload, 4096 consumed and room for 4096, it offers 904; once all is consumed it offers 0.
    // The position moves only in ConsumeUpload, so asking twice offers the same bytes again.
    const uint8_t* GetUploadChunk(uint32_t* inOutSize) override
    {
        const size_t left = upload.size() - uploadPosition;
        *inOutSize = static_cast<uint32_t>(std::min<size_t>(*inOutSize, left));
        return reinterpret_cast<const uint8_t*>(upload.data() + uploadPosition);
    }
    void ConsumeUpload(uint32_t bytes) override { uploadPosition += bytes; }
    void OnError(int webError) override { error = webError; }
    void OnComplete() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        complete = true;
        done.notify_all();
    }

    bool WaitForComplete(int seconds = 20)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a transfer that completed before the wait began. The result is
        // false on a timeout.
        return done.wait_for(lock, std::chrono::seconds(seconds), [this] { return complete; });
    }
    bool WaitForBody(size_t bytes)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return dataArrived.wait_for(lock, std::chrono::seconds(20), [&] { return body.size() >= bytes; });
    }
    // Finds the first match, ignoring case. An absent header and an empty one both give "", and
    // repeated headers have to be counted in the list itself.
    std::string Header(const char* name) const
    {
        for (const auto& [key, value] : headers)
            if (strcasecmp(key.c_str(), name) == 0)
                return value;
        return "";
    }

    int status = 0;
    int headerBlocks = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string upload;
    size_t uploadPosition = 0;
    int error = 0;
    bool complete = false;
    std::mutex mutex;
    std::condition_variable done;
    std::condition_variable dataArrived;
};

void RunTransfer(RecordingWebEvents& events, const std::string& url, const char* method = "GET",
                 Net::WebSessionHeaders headers = {{"Content-Length", "0"}}, bool hasBody = false)
{
    Net::WebSession* session = Net::CreateWebSession(&events, method, std::move(headers), url.c_str());
    Net::StartWebSessionTask(session, hasBody);
    // An EXPECT rather than an ASSERT, so the session is destroyed even when the wait times out.
    // The events object belongs to the caller and outlives the session.
    EXPECT_TRUE(events.WaitForComplete()) << url;
    Net::DestroyWebSession(session);
}

// Binding with port 0 lets the system pick a free port, and getsockname reads back which one. The
// socket never listens and is closed, so a connection to that port is refused.
int UnusedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}
} // namespace

TEST(WebSession, AGetReachesTheServerWithItsHeadersAndRepeatedResponseHeadersArriveSeparately)
{
    LoopbackHTTPServer server([](const std::string&) {
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "hello", "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n")};
    });
    RecordingWebEvents events;
    RunTransfer(events, server.Url("/get"), "GET", {{"Content-Length", "0"}, {"X-Quarn-Version", "1.0"}, {"X-Empty", ""}});
    EXPECT_EQ(events.error, 0);
    EXPECT_EQ(events.status, 200);
    EXPECT_EQ(events.headerBlocks, 1);
    EXPECT_EQ(events.body, "hello");
    // Header returns only the first match, so the list is counted to show that the two cookies
    // were not merged.
    int cookies = 0;
    for (const auto& [name, value] : events.headers)
        cookies += name == "Set-Cookie";
    EXPECT_EQ(cookies, 2);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /get HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nX-Quarn-Version: 1.0\r\n"), std::string::npos);
    // libcurl takes a header with nothing after the colon as an order to leave it out, so an empty
    // value needs special treatment to reach the server.
    EXPECT_NE(requests[0].find("\r\nX-Empty:"), std::string::npos);
    EXPECT_EQ(requests[0].find("Expect:"), std::string::npos);
}

TEST(WebSession, ABodyIsStreamedFromTheUploadCallbacks)
{
    LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(201, "Created", "")}; });
    RecordingWebEvents events;
    // Has to match the Content-Length passed below, as the session is given the length only
    // through that header.
    events.upload = std::string(5000, 'x');
    RunTransfer(events, server.Url("/post"), "POST", {{"Content-Length", "5000"}}, true);
    EXPECT_EQ(events.status, 201);
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.rfind("POST /post HTTP/1.1\r\n", 0), 0u);
    // Skips the four characters of the blank line that ends the headers, leaving just the body.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), events.upload);
}

TEST(WebSession, ARedirectIsReportedAndNotFollowedAndA404KeepsItsBody)
{
    LoopbackHTTPServer server([](const std::string& request) {
        if (request.rfind("GET /old", 0) == 0)
            return LoopbackAnswer{LoopbackHTTPServer::Response(301, "Moved Permanently", "", "Location: /new\r\n")};
        return LoopbackAnswer{LoopbackHTTPServer::Response(404, "Not Found", "missing")};
    });
    RecordingWebEvents redirect;
    RunTransfer(redirect, server.Url("/old"));
    EXPECT_EQ(redirect.status, 301);
    EXPECT_EQ(redirect.Header("Location"), "/new");
    // A single request shows that /new was never asked for.
    EXPECT_EQ(server.Requests().size(), 1u);

    RecordingWebEvents missing;
    RunTransfer(missing, server.Url("/gone"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "missing");
    // An HTTP error status is still a completed transfer, so no web error is reported.
    EXPECT_EQ(missing.error, 0);
}

TEST(WebSession, FailuresMapToTheirWebErrors)
{
    // A refused connection.
    RecordingWebEvents refused;
    RunTransfer(refused, "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/");
    EXPECT_EQ(refused.error, 8);

    // Only http and https are spoken.
    RecordingWebEvents otherScheme;
    RunTransfer(otherScheme, "ftp://127.0.0.1/file");
    EXPECT_EQ(otherScheme.error, 5);

    // A silent server ends at the low-speed limit (lowered here).
    const Net::WebSessionLimits previous = Net::GetWebSessionLimits();
    Net::SetWebSessionLimits({2, 1, 1});
    {
        LoopbackHTTPServer silent([](const std::string&) { return LoopbackAnswer{"", true}; });
        RecordingWebEvents timedOut;
        RunTransfer(timedOut, silent.Url("/"));
        EXPECT_EQ(timedOut.error, 14);
    }
    Net::SetWebSessionLimits(previous);
}

TEST(WebSession, CancellingMidTransferEndsItAsAborted)
{
    LoopbackHTTPServer server([](const std::string&) {
        // Announces 100000 bytes but sends the 7 of "partial", so the transfer cannot finish by
        // itself and is surely under way once WaitForBody(7) returns.
        return LoopbackAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial", true};
    });
    RecordingWebEvents events;
    Net::WebSession* session = Net::CreateWebSession(&events, "GET", {}, server.Url("/slow").c_str());
    Net::StartWebSessionTask(session, false);
    ASSERT_TRUE(events.WaitForBody(7));
    Net::CancelWebSessionTask(session);
    // A cancelled session still reports completion, and the test waits for it before destroying
    // the session.
    EXPECT_TRUE(events.WaitForComplete());
    EXPECT_EQ(events.error, 17);
    Net::DestroyWebSession(session);
}

TEST(WebSession, MapCurlErrorTable)
{
    // The curl code alone does not always decide. A failed connect gives 8 or 38 depending on the
    // errno, and CURLE_PROXY gives 6 or 27 depending on the proxy code.
    const struct
    {
        int code;
        long osErrno;
        int proxy;
        int web;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, 0, 7},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, 0, 6},
        {CURLE_PROXY, 0, CURLPX_BAD_VERSION, 6},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, 0, 8},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, 0, 38},
        {CURLE_RECV_ERROR, 0, 0, 8},
        {CURLE_PARTIAL_FILE, 0, 0, 22},
        {CURLE_OPERATION_TIMEDOUT, 0, 0, 14},
        {CURLE_SSL_CONNECT_ERROR, 0, 0, 16},
        {CURLE_PEER_FAILED_VERIFICATION, 0, 0, 23},
        {CURLE_BAD_CONTENT_ENCODING, 0, 0, 26},
        {CURLE_PROXY, 0, CURLPX_USER_REJECTED, 27},
        {CURLE_URL_MALFORMAT, 0, 0, 5},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, 0, 5},
        {CURLE_WRITE_ERROR, 0, 0, 11},
        {CURLE_READ_ERROR, 0, 0, 12},
        {CURLE_ABORTED_BY_CALLBACK, 0, 0, 17},
        {CURLE_OUT_OF_MEMORY, 0, 0, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Net::MapCurlError(c.code, c.osErrno, c.proxy), c.web) << c.code << " " << c.osErrno;
}

TEST(WebSession, HttpsToOurOwnTLSServerVerifiesAgainstTheBundleSetting)
{
    TestCertificateAuthority authority("Quarn Net Test Root");
    const TestIssuedCertificate leaf = authority.Issue("localhost");
    LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "secure")}; },
                              leaf.certificateDer, leaf.keyDer);
    const std::string previous = Net::GetCABundlePath();

    // Debian's bundle does not know the test CA.
    RecordingWebEvents untrusted;
    RunTransfer(untrusted, server.Url("/"));
    // The same number the table above gives for CURLE_PEER_FAILED_VERIFICATION.
    EXPECT_EQ(untrusted.error, 23);

    const std::string bundle = ::testing::TempDir() + "quarn_net_test_bundle.pem";
    FILE* file = fopen(bundle.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string pem = authority.CertificatePem();
    fwrite(pem.data(), 1, pem.size(), file);
    // Closing flushes the certificate to disk, which has to happen before a session reads the
    // bundle.
    fclose(file);
    Net::SetCABundlePath(bundle);
    RecordingWebEvents trusted;
    RunTransfer(trusted, server.Url("/"));
    // Restored before the checks, so the shared setting is back whatever they find.
    Net::SetCABundlePath(previous);
    remove(bundle.c_str());
    EXPECT_EQ(trusted.error, 0);
    EXPECT_EQ(trusted.status, 200);
    EXPECT_EQ(trusted.body, "secure");
}

TEST(WebSession, ResponseLineParsing)
{
    std::string name, value;
    EXPECT_TRUE(Net::ParseResponseHeaderLine("Content-Type:  text/plain \r\n", 27, name, value));
    EXPECT_EQ(name, "Content-Type");
    EXPECT_EQ(value, "text/plain");
    // An empty value is accepted, but an empty name is not, as the second line of the list below
    // shows.
    EXPECT_TRUE(Net::ParseResponseHeaderLine("X-Empty:\r\n", 10, name, value));
    EXPECT_EQ(value, "");
    for (const char* line : {"\r\n", ": no name\r\n", "No colon\r\n", "HTTP/1.1 200 OK\r\n"})
        EXPECT_FALSE(Net::ParseResponseHeaderLine(line, strlen(line), name, value)) << line;
    // A status needs exactly three digits, so 20 and 2000 both give -1. The reason phrase may be
    // missing, as in the HTTP/2 line.
    const struct
    {
        const char* line;
        int status;
    } statuses[] = {{"HTTP/1.1 200 OK\r\n", 200}, {"HTTP/2 404\r\n", 404}, {"HTTP/1.1 20\r\n", -1},
                    {"HTTP/1.1 2000 x\r\n", -1}, {"Content-Length: 3\r\n", -1}};
    for (const auto& s : statuses)
        EXPECT_EQ(Net::ParseResponseStatusLine(s.line, strlen(s.line)), s.status) << s.line;
    // Only a number too large for int64_t counts as impossible: 9223372036854775807 is the largest
    // that fits, and one more is flagged. Surrounding spaces are ignored, and text that is not a
    // single number is not flagged.
    const struct
    {
        const char* value;
        bool impossible;
    } lengths[] = {{"9223372036854775807", false}, {"9223372036854775808", true}, {" 100000000000000000000 ", true},
                   {"0", false}, {"", false}, {"abc", false}, {"12, 12", false}};
    for (const auto& l : lengths)
        EXPECT_EQ(Net::IsImpossibleContentLength(l.value), l.impossible) << "[" << l.value << "]";
}
