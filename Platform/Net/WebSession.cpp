#include "Platform/Net/WebSession.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <thread>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include "Platform/Net/NetSettings.h"
#include "Runtime/Threads/Thread.h"

namespace Net
{
class WebSession
{
public:
    // Set once destroyed: no event reaches the events after that, and the
    // destroyer waits while a callback is under way (callbacks run only on
    // the queue's thread, so one flag each way suffices).
    std::atomic<bool> detached{false};
    std::atomic<bool> inCallback{false};
    WebSessionEvents* events = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string method;
    std::string url;
    std::atomic<bool> cancelled{false};
    // Set by the queue's thread once the transfer has ended and its last
    // event has been delivered: the queue never touches the session again.
    std::atomic<bool> finished{false};
    // The queue's own record that the transfer ended (its thread only).
    bool ended = false;
    bool inMulti = false;
    bool wantCertificate = false;
    int status = 0;
    // What the queue's thread saw of the answer: a status line, the final
    // head's end, and the error of an answer that is no HTTP/1.x response.
    bool statusSeen = false;
    bool headComplete = false;
    int answerError = 0;
    // The certificate handler's answer for this connection: -1 not asked yet.
    int certificateAnswer = -1;
    // The body's "Content-Length", -1 when none was given (chunked).
    int64_t bodyLength = -1;
    char errorText[CURL_ERROR_SIZE] = {};
};
} // namespace Net

namespace
{
using Net::WebSession;
using Net::WebSessionEvents;

// Web errors of this layer's own verdicts.
constexpr int kWebErrorBackendInitialization = 3;
constexpr int kWebErrorUnsupportedProtocol = 4;
constexpr int kWebErrorCannotConnect = 8;
constexpr int kWebErrorUnreadableAnswer = 12;
constexpr int kWebErrorAborted = 17;
constexpr int kWebErrorFailedToReceive = 22;
constexpr int kWebErrorCertificate = 23;
constexpr int kWebErrorHeaderParse = 32;

// What a transfer reads from its connection at once: a large body arrives in
// a few hundred reads and callbacks instead of thousands of 16 KiB ones.
// Each kept handle holds one such buffer.
constexpr long kReceiveBufferBytes = 512 * 1024;

std::mutex gLimitsMutex;
Net::WebSessionLimits gLimits;
thread_local bool gOnWebQueue = false;

// Runs call with the session's events unless the session was destroyed.
template <class Call>
bool WithEvents(WebSession& session, Call call)
{
    if (session.detached.load())
        return false;
    session.inCallback.store(true);
    if (session.detached.load())
    {
        session.inCallback.store(false);
        return false;
    }
    call(*session.events);
    session.inCallback.store(false);
    return true;
}

bool IsInformational(int status)
{
    return status >= 100 && status < 200;
}

int64_t EstimatedLength(WebSession& session)
{
    curl_off_t length = -1;
    curl_easy_getinfo(session.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length > 0 ? static_cast<int64_t>(length) : 0;
}

size_t HeaderCallback(char* line, size_t size, size_t count, void* userData)
{
    WebSession& session = *static_cast<WebSession*>(userData);
    const size_t length = size * count;
    WithEvents(session, [&](WebSessionEvents& events) {
        const int status = Net::ParseResponseStatusLine(line, length);
        if (status >= 0)
        {
            session.status = status;
            session.statusSeen = true;
            if (!IsInformational(status))
                events.OnResponseStatus(status);
            return;
        }
        if (IsInformational(session.status))
            return;
        if (length <= 2 && (length == 0 || line[0] == '\r' || line[0] == '\n'))
        {
            session.headComplete = true;
            events.OnResponseComplete(EstimatedLength(session));
            return;
        }
        std::string name, value;
        if (!Net::ParseResponseHeaderLine(line, length, name, value))
            return;
        // curl would read such an answer to its end as if it had no length.
        if (strcasecmp(name.c_str(), "Content-Length") == 0 && Net::IsImpossibleContentLength(value.c_str()))
        {
            session.answerError = kWebErrorFailedToReceive;
            return;
        }
        events.OnResponseHeader(name.c_str(), value.c_str());
    });
    // A refused answer ends the transfer here.
    return session.answerError != 0 ? 0 : length;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    WebSession& session = *static_cast<WebSession*>(userData);
    const size_t length = size * count;
    // Bytes before any status line: an answer of HTTP/0.9, whose body curl
    // hands over as it stands. None of it is taken.
    if (!session.statusSeen)
    {
        session.answerError = kWebErrorUnsupportedProtocol;
        return 0;
    }
    if (length > 0)
        WithEvents(session, [&](WebSessionEvents& events) {
            events.OnResponseData(reinterpret_cast<const uint8_t*>(data), static_cast<uint32_t>(length),
                                  EstimatedLength(session));
        });
    return length;
}

size_t ReadCallback(char* buffer, size_t size, size_t count, void* userData)
{
    WebSession& session = *static_cast<WebSession*>(userData);
    if (session.cancelled.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    size_t result = CURL_READFUNC_ABORT;
    WithEvents(session, [&](WebSessionEvents& events) {
        uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size * count, 1u << 20));
        const uint8_t* bytes = events.GetUploadChunk(&chunk);
        if (bytes == nullptr || chunk == 0)
        {
            result = 0;
            return;
        }
        memcpy(buffer, bytes, chunk);
        events.ConsumeUpload(chunk);
        result = chunk;
    });
    return result;
}

int ProgressCallback(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<WebSession*>(userData)->cancelled.load(std::memory_order_acquire) ? 1 : 0;
}

// Where a connection's TLS context keeps its session.
int SessionIndexOfTLSContext()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// OpenSSL's verdict on each certificate of the server's chain, overruled
// by the session's own: the server's certificate (depth 0) is offered to
// the events once, and their answer is the connection's; the chain above it
// neither accepts nor refuses.
int VerifyServerCertificate(int, X509_STORE_CTX* store)
{
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    WebSession* session = ssl ? static_cast<WebSession*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SessionIndexOfTLSContext())) : nullptr;
    if (session == nullptr)
        return 0;
    if (X509_STORE_CTX_get_error_depth(store) > 0)
    {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    if (session->certificateAnswer < 0)
    {
        session->certificateAnswer = 0;
        unsigned char* der = nullptr;
        const int length = i2d_X509(X509_STORE_CTX_get_current_cert(store), &der);
        if (length > 0)
            WithEvents(*session, [&](WebSessionEvents& events) {
                session->certificateAnswer = events.ValidateServerCertificate(der, static_cast<uint32_t>(length)) ? 1 : 0;
            });
        OPENSSL_free(der);
    }
    if (session->certificateAnswer == 1)
        X509_STORE_CTX_set_error(store, X509_V_OK);
    return session->certificateAnswer;
}

CURLcode PrepareTLSContext(CURL*, void* context, void* userData)
{
    SSL_CTX* tls = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(tls, SessionIndexOfTLSContext(), userData);
    SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, &VerifyServerCertificate);
    return CURLE_OK;
}

// Transfer handles of ended sessions, reset and kept for the next ones: a
// handle keeps its buffers, so a transfer does not allocate them again. A
// handle whose server certificate a session's events decided on is never
// kept, so that no later transfer resumes what only those events accepted;
// nor is one that holds an OS error, which a reset does not clear: the OS
// error a transfer reads is then its own.
class EasyHandlePool
{
public:
    static constexpr size_t kKept = 8;

    CURL* Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Count != 0)
                return m_Handles[--m_Count];
        }
        return curl_easy_init();
    }
    void Give(CURL* easy, bool reusable)
    {
        if (easy == nullptr)
            return;
        long osErrno = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        if (reusable && osErrno == 0)
        {
            curl_easy_reset(easy);
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Count < kKept)
            {
                m_Handles[m_Count++] = easy;
                return;
            }
        }
        curl_easy_cleanup(easy);
    }

private:
    std::mutex m_Mutex;
    CURL* m_Handles[kKept] = {};
    size_t m_Count = 0;
};

EasyHandlePool& EasyHandles()
{
    static EasyHandlePool* pool = new EasyHandlePool();
    return *pool;
}

// The web operation queue: one multi handle on one thread, started by the
// first transfer (and again by a later one when it could not be started).
class WebQueue
{
public:
    WebQueue()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_Multi = curl_multi_init();
        m_Thread.SetName("Quarn.WebOperationQueue");
    }

    // Whether the queue's thread runs; a thread that cannot start is
    // reported by the thread layer, and this start fails.
    bool EnsureRunning()
    {
        std::lock_guard<std::mutex> lock(m_RunMutex);
        if (m_Running)
            return true;
        m_Quit.store(false);
        m_Running = m_Thread.Run(&WebQueue::Entry, this);
        return m_Running;
    }
    bool Stop()
    {
        std::lock_guard<std::mutex> lock(m_RunMutex);
        if (!m_Running)
            return true;
        {
            std::lock_guard<std::mutex> sessions(m_Mutex);
            if (m_Live != 0)
                return false;
        }
        m_Quit.store(true);
        curl_multi_wakeup(m_Multi);
        m_Thread.WaitForExit(false);
        m_Running = false;
        return true;
    }

    void Add(WebSession* session)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ToAdd.push_back(session);
            ++m_Live;
        }
        curl_multi_wakeup(m_Multi);
    }
    void Destroy(WebSession* session)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ToDestroy.push_back(session);
        }
        curl_multi_wakeup(m_Multi);
    }
    void Wake() { curl_multi_wakeup(m_Multi); }

private:
    static void* Entry(void* self)
    {
        static_cast<WebQueue*>(self)->Loop();
        return nullptr;
    }

public:
    static void Free(WebSession* session)
    {
        EasyHandles().Give(session->easy, !session->wantCertificate);
        curl_slist_free_all(session->headerList);
        delete session;
    }

private:

    // The web error of a transfer that ended with the result; 0 for a whole answer.
    static int ErrorOf(WebSession& session, CURLcode result)
    {
        // The answer's own fault, found before curl gave up on it.
        if (session.answerError != 0)
            return session.answerError;
        if (result == CURLE_OK)
            return session.headComplete ? 0 : kWebErrorFailedToReceive;
        if (session.cancelled.load(std::memory_order_acquire))
            return kWebErrorAborted;
        long osErrno = 0;
        long proxyError = 0;
        curl_easy_getinfo(session.easy, CURLINFO_OS_ERRNO, &osErrno);
        curl_easy_getinfo(session.easy, CURLINFO_PROXY_ERROR, &proxyError);
        const int mapped = Net::MapCurlError(result, osErrno, static_cast<int>(proxyError));
        if (session.statusSeen)
            return AnsweredErrorOf(session, result, osErrno, mapped);
        long requestSize = 0;
        curl_easy_getinfo(session.easy, CURLINFO_REQUEST_SIZE, &requestSize);
        // Once the request went out, these are curl's words for a status line it cannot read.
        if ((result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_WEIRD_SERVER_REPLY) && requestSize > 0)
            return kWebErrorUnreadableAnswer;
        return mapped;
    }

    // The server answered with a status line: what failed is that answer,
    // which was unreadable or did not arrive whole, never a connection that
    // could not be made.
    static int AnsweredErrorOf(const WebSession& session, CURLcode result, long osErrno, int mapped)
    {
        if (!session.headComplete)
        {
            // A head line that is no "Name: value".
            if (result == CURLE_WEIRD_SERVER_REPLY)
                return kWebErrorHeaderParse;
            // A head line longer than curl holds; a head longer in all than
            // it takes ends as its receive error, mapped below.
            if (result == CURLE_OUT_OF_MEMORY)
                return kWebErrorFailedToReceive;
        }
        // Without an OS error, curl's receive error in the body is a framing
        // it cannot read (a chunk size that is no hexadecimal number).
        else if (result == CURLE_RECV_ERROR && osErrno == 0)
            return kWebErrorUnreadableAnswer;
        return mapped == kWebErrorCannotConnect ? kWebErrorFailedToReceive : mapped;
    }

    void Finish(WebSession& session, CURLcode result)
    {
        const int error = ErrorOf(session, result);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_Live;
            session.ended = true;
        }
        WithEvents(session, [&](WebSessionEvents& events) {
            if (error != 0)
                events.OnError(error);
            // Before the last event, whose handling may destroy the session
            // at once: from here on the queue leaves it to its destroyer.
            session.finished.store(true, std::memory_order_release);
            events.OnComplete();
        });
    }

    void Loop()
    {
        gOnWebQueue = true;
        std::vector<WebSession*> toAdd, toDestroy;
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                toAdd.swap(m_ToAdd);
                toDestroy.swap(m_ToDestroy);
                // Those that never finished end here.
                for (const WebSession* session : toDestroy)
                    m_Live -= session->ended ? 0 : 1;
            }
            for (WebSession* session : toAdd)
            {
                // Destroyed before it started: only freed below.
                if (std::find(toDestroy.begin(), toDestroy.end(), session) != toDestroy.end())
                    continue;
                session->inMulti = curl_multi_add_handle(m_Multi, session->easy) == CURLM_OK;
                if (!session->inMulti)
                    Finish(*session, CURLE_FAILED_INIT);
            }
            for (WebSession* session : toDestroy)
            {
                if (session->inMulti)
                    curl_multi_remove_handle(m_Multi, session->easy);
                Free(session);
            }
            toAdd.clear();
            toDestroy.clear();
            if (m_Quit.load())
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_Live == 0)
                    break;
            }

            int running = 0;
            curl_multi_perform(m_Multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_Multi, &queued))
            {
                if (message->msg != CURLMSG_DONE)
                    continue;
                WebSession* session = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &session);
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(m_Multi, message->easy_handle);
                session->inMulti = false;
                Finish(*session, result);
            }
            curl_multi_poll(m_Multi, nullptr, 0, 1000, nullptr);
        }
        gOnWebQueue = false;
    }

    CURLM* m_Multi = nullptr;
    std::mutex m_Mutex;
    std::vector<WebSession*> m_ToAdd;
    std::vector<WebSession*> m_ToDestroy;
    // Sessions added and neither finished nor destroyed.
    size_t m_Live = 0;
    std::mutex m_RunMutex;
    bool m_Running = false;
    std::atomic<bool> m_Quit{false};
    Thread m_Thread;
};

// Lives as long as the process: transfers may still be ending at exit.
WebQueue& Queue()
{
    static WebQueue* queue = new WebQueue();
    return *queue;
}
} // namespace

namespace Net
{
WebSession* CreateWebSession(WebSessionEvents* events, const char* method, WebSessionHeaders headers, const char* url)
{
    WebSession* session = new WebSession();
    session->events = events;
    session->method = method != nullptr ? method : "GET";
    session->url = url != nullptr ? url : "";
    for (const auto& [name, value] : headers)
    {
        if (strcasecmp(name.c_str(), "Content-Length") == 0)
            session->bodyLength = strtoll(value.c_str(), nullptr, 10);
        // curl's spelling of a header sent with an empty value is "Name;".
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        session->headerList = curl_slist_append(session->headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body.
    session->headerList = curl_slist_append(session->headerList, "Expect:");
    return session;
}

int StartWebSessionTask(WebSession* session, bool hasBody, uint64_t timeoutMs, bool wantCertificateCallback)
{
    WebQueue& queue = Queue();
    if (!queue.EnsureRunning())
        return kWebErrorBackendInitialization;
    CURL* easy = EasyHandles().Take();
    session->easy = easy;
    const WebSessionLimits limits = GetWebSessionLimits();
    const std::string bundle = GetCABundlePath();
    curl_easy_setopt(easy, CURLOPT_PRIVATE, session);
    curl_easy_setopt(easy, CURLOPT_URL, session->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, session->errorText);
    curl_easy_setopt(easy, CURLOPT_CAINFO, bundle.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimit);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    if (timeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<uint64_t>(timeoutMs, LONG_MAX)));
    // An answer without a status line reaches the write callback, which
    // refuses it with its own error rather than curl's "unsupported protocol".
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (wantCertificateCallback)
    {
        // The events' answer alone decides on the certificate, and a
        // connection accepted so is never handed to another transfer.
        session->wantCertificate = true;
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &PrepareTLSContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, session);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, session->headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, session);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, session);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, session);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (hasBody)
    {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        if (session->bodyLength >= 0)
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(session->bodyLength));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &ReadCallback);
        curl_easy_setopt(easy, CURLOPT_READDATA, session);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, session->method.c_str());
    }
    else if (session->method == "GET")
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (session->method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, session->method.c_str());
    queue.Add(session);
    return 0;
}

void CancelWebSessionTask(WebSession* session)
{
    if (session == nullptr)
        return;
    session->cancelled.store(true, std::memory_order_release);
    // An ended transfer has nothing left to stop.
    if (!session->finished.load(std::memory_order_acquire))
        Queue().Wake();
}

void DestroyWebSession(WebSession* session)
{
    if (session == nullptr)
        return;
    session->cancelled.store(true, std::memory_order_release);
    session->detached.store(true);
    // On the queue's own thread the running callback is the caller's.
    if (!gOnWebQueue)
        while (session->inCallback.load())
            std::this_thread::yield();
    // Never started, or ended and let go by the queue: freed here, without
    // waking the queue for it. On the queue's own thread the session's last
    // event may still be returning: the queue frees it after.
    if (session->easy == nullptr || (!gOnWebQueue && session->finished.load(std::memory_order_acquire)))
    {
        WebQueue::Free(session);
        return;
    }
    Queue().Destroy(session);
}

int MapCurlError(int curlCode, long osErrno, int proxyError)
{
    switch (curlCode)
    {
        case CURLE_OK:
            return 0;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return 5;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return 6;
        case CURLE_COULDNT_RESOLVE_HOST:
            return 7;
        case CURLE_COULDNT_CONNECT:
            return osErrno == ENETUNREACH || osErrno == EHOSTUNREACH || osErrno == ENETDOWN ? 38 : 8;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return 8;
        // The body ended before the length its head announced.
        case CURLE_PARTIAL_FILE:
            return kWebErrorFailedToReceive;
        case CURLE_OPERATION_TIMEDOUT:
            return 14;
        case CURLE_SSL_CONNECT_ERROR:
            return 16;
        case CURLE_ABORTED_BY_CALLBACK:
            return 17;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return kWebErrorCertificate;
        case CURLE_BAD_CONTENT_ENCODING:
            return 26;
        case CURLE_PROXY:
            return proxyError == CURLPX_USER_REJECTED || proxyError == CURLPX_NO_AUTH ? 27 : 6;
        case CURLE_WRITE_ERROR:
            return 11;
        case CURLE_READ_ERROR:
            return 12;
        default:
            return 2;
    }
}

bool StopWebOperationQueueForTests()
{
    return Queue().Stop();
}

WebSessionLimits GetWebSessionLimits()
{
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    return gLimits;
}

void SetWebSessionLimits(const WebSessionLimits& limits)
{
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    gLimits = limits;
}

namespace
{
bool IsHeaderNameByte(unsigned char c)
{
    return c > 32 && c < 127 && c != ':';
}
} // namespace

bool ParseResponseHeaderLine(const char* line, size_t length, std::string& name, std::string& value)
{
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n'))
        --length;
    size_t colon = 0;
    while (colon < length && IsHeaderNameByte(static_cast<unsigned char>(line[colon])))
        ++colon;
    if (colon == 0 || colon >= length || line[colon] != ':')
        return false;
    size_t begin = colon + 1;
    size_t end = length;
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    name.assign(line, colon);
    value.assign(line + begin, end - begin);
    return true;
}

int ParseResponseStatusLine(const char* line, size_t length)
{
    if (length < 5 || memcmp(line, "HTTP/", 5) != 0)
        return -1;
    size_t i = 5;
    while (i < length && line[i] != ' ')
        ++i;
    while (i < length && line[i] == ' ')
        ++i;
    if (i + 3 > length)
        return -1;
    int status = 0;
    for (size_t k = 0; k < 3; ++k)
    {
        const char c = line[i + k];
        if (c < '0' || c > '9')
            return -1;
        status = status * 10 + (c - '0');
    }
    if (i + 3 < length && line[i + 3] != ' ' && line[i + 3] != '\r' && line[i + 3] != '\n')
        return -1;
    return status;
}

bool IsImpossibleContentLength(const char* value)
{
    while (*value == ' ' || *value == '\t')
        ++value;
    constexpr uint64_t kLargest = static_cast<uint64_t>(INT64_MAX);
    uint64_t length = 0;
    for (const char* digit = value; *digit >= '0' && *digit <= '9'; ++digit)
    {
        const uint64_t next = static_cast<uint64_t>(*digit - '0');
        if (length > (kLargest - next) / 10)
            return true;
        length = length * 10 + next;
    }
    return false;
}
} // namespace Net
