#include "Platform/Net/WebSession.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <thread>
#include <curl/curl.h>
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
    bool inMulti = false;
    int status = 0;
    // The body's "Content-Length", -1 when none was given (chunked).
    int64_t bodyLength = -1;
    char errorText[CURL_ERROR_SIZE] = {};
};
} // namespace Net

namespace
{
using Net::WebSession;
using Net::WebSessionEvents;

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
            if (!IsInformational(status))
                events.OnResponseStatus(status);
            return;
        }
        if (IsInformational(session.status))
            return;
        if (length <= 2 && (length == 0 || line[0] == '\r' || line[0] == '\n'))
        {
            events.OnResponseComplete(EstimatedLength(session));
            return;
        }
        std::string name, value;
        if (Net::ParseResponseHeaderLine(line, length, name, value))
            events.OnResponseHeader(name.c_str(), value.c_str());
    });
    return length;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    WebSession& session = *static_cast<WebSession*>(userData);
    const size_t length = size * count;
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

// The web operation queue: one multi handle on one thread.
class WebQueue
{
public:
    WebQueue()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_Multi = curl_multi_init();
        m_Thread.SetName("Quarn.WebOperationQueue");
        m_Thread.Run(&WebQueue::Entry, this);
    }

    void Add(WebSession* session)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ToAdd.push_back(session);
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

    static void Free(WebSession* session)
    {
        curl_easy_cleanup(session->easy);
        curl_slist_free_all(session->headerList);
        delete session;
    }

    void Finish(WebSession& session, CURLcode result)
    {
        WithEvents(session, [&](WebSessionEvents& events) {
            if (result != CURLE_OK)
            {
                long osErrno = 0;
                long proxyError = 0;
                curl_easy_getinfo(session.easy, CURLINFO_OS_ERRNO, &osErrno);
                curl_easy_getinfo(session.easy, CURLINFO_PROXY_ERROR, &proxyError);
                const bool cancelled = session.cancelled.load(std::memory_order_acquire);
                events.OnError(cancelled ? 17 : Net::MapCurlError(result, osErrno, static_cast<int>(proxyError)));
            }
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
    }

    CURLM* m_Multi = nullptr;
    std::mutex m_Mutex;
    std::vector<WebSession*> m_ToAdd;
    std::vector<WebSession*> m_ToDestroy;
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

void StartWebSessionTask(WebSession* session, bool hasBody)
{
    WebQueue& queue = Queue();
    CURL* easy = curl_easy_init();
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
}

void CancelWebSessionTask(WebSession* session)
{
    if (session == nullptr)
        return;
    session->cancelled.store(true, std::memory_order_release);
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
    if (session->easy == nullptr)
    {
        curl_slist_free_all(session->headerList);
        delete session;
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
        case CURLE_PARTIAL_FILE:
            return 8;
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
            return 23;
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
} // namespace Net
