#pragma once
// HTTP and HTTPS transfers through libcurl. One multi handle runs every
// transfer on one thread (the web operation queue, ".WebOperationQueue");
// each session is one transfer whose events reach its WebSessionEvents on
// that thread. Redirects are never followed here (the caller follows them);
// only http and https are spoken; peers are verified against the CA bundle
// setting (NetSettings.h), or, when the session asks for it, by its events'
// ValidateServerCertificate alone. An answer that is no whole HTTP/1.x
// response ends the transfer with an error naming that, never as a host that
// could not be reached: one that cannot be read (a status line without a
// number, a head line without a colon, a body whose chunks cannot be read,
// no status line at all) or that does not arrive whole (cut inside its head,
// a head beyond curl's limits, a body shorter than announced or a length no
// transfer can hold, a connection lost after the answer began).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Net
{
class WebSessionEvents
{
public:
    virtual ~WebSessionEvents() = default;
    virtual void OnResponseStatus(int status) = 0;
    virtual void OnResponseHeader(const char* name, const char* value) = 0;
    // The header block of a final (not 1xx) response is complete.
    virtual void OnResponseComplete(int64_t estimatedLength) = 0;
    virtual void OnResponseData(const uint8_t* bytes, uint32_t length, int64_t estimatedLength) = 0;
    // Up to *inOutSize bytes of the body; *inOutSize 0 ends it.
    virtual const uint8_t* GetUploadChunk(uint32_t* inOutSize) = 0;
    virtual void ConsumeUpload(uint32_t bytes) = 0;
    // A web error code (MapCurlError and the answer checks above).
    virtual void OnError(int webError) = 0;
    virtual void OnComplete() = 0;
    // Sessions started with wantCertificateCallback: whether the server's
    // certificate (DER), whatever its verification found, is accepted.
    virtual bool ValidateServerCertificate(const uint8_t* /*der*/, uint32_t /*length*/) { return false; }
};

using WebSessionHeaders = std::vector<std::pair<std::string, std::string>>;
class WebSession;

// The transfer is made but not started.
WebSession* CreateWebSession(WebSessionEvents* events, const char* method, WebSessionHeaders headers,
                             const char* url);
// Queues the transfer on the web operation queue: 0, or the web error that
// kept it from starting (3 when the queue's thread cannot be started; the
// session then gets no events). A timeout above 0 ends the transfer with 14
// that many milliseconds after this call, whatever the server does. With
// wantCertificateCallback the events' ValidateServerCertificate decides on
// the server's certificate, and the connection is neither reused nor kept.
int StartWebSessionTask(WebSession* session, bool hasBody, uint64_t timeoutMs = 0, bool wantCertificateCallback = false);
// Any thread, never blocks: the transfer ends as cancelled.
void CancelWebSessionTask(WebSession* session);
// Ends the transfer and frees it; no event reaches the session's events
// once this returns (from the queue's own thread: once its callback returns).
void DestroyWebSession(WebSession* session);

// The web error of a failed transfer: curl's result, the OS error of the
// last connection attempt and curl's proxy error code.
int MapCurlError(int curlCode, long osErrno, int proxyError);

// Limits of every new transfer: the connect timeout, and the low-speed
// limit (bytes per second) that may last at most lowSpeedSeconds.
struct WebSessionLimits
{
    long connectTimeoutSeconds = 30;
    long lowSpeedLimit = 1;
    long lowSpeedSeconds = 60;
};
WebSessionLimits GetWebSessionLimits();
void SetWebSessionLimits(const WebSessionLimits& limits);

// One raw response header line ("Name: value\r\n"): true with the name and
// the value stripped of surrounding spaces and tabs; false for status lines,
// blank lines and lines without a name.
bool ParseResponseHeaderLine(const char* line, size_t length, std::string& name, std::string& value);
// "HTTP/x[.y] NNN ...": the status, or -1.
int ParseResponseStatusLine(const char* line, size_t length);
// A "Content-Length" value that no transfer can hold: decimal digits (with
// spaces or tabs around them) beyond 2^63 - 1.
bool IsImpossibleContentLength(const char* value);

// Tests: ends the web operation queue's thread once no transfer is under
// way (false, and nothing changes, while one is); the next start starts a
// new one.
bool StopWebOperationQueueForTests();
} // namespace Net
