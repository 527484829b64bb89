/*
 * Runs one HTTP transfer attempt at a time on a session of the shell's function table. Perform
 * stores the attempt's records, builds the headers and starts the task; the session's events then
 * fill the response, feed the download handler and drain the upload handler. An attempt ends
 * through OnComplete, a redirect answer or an abort, and FinishAttempt lets just one of them
 * report to the request. The session pointer is guarded by a mutex, while the abort flag, the
 * active flag and the error are atomics shared between the threads.
 */
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include <cinttypes>
#include <cstdio>
#include "Modules/QuarnWebRequest/Public/CertificateHandler.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "Modules/TLS/Public/TLS.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Null until the shell installs its table; Perform then answers 4. The release store and acquire
// load make the table's content visible to a thread that sees the pointer.
std::atomic<const WebRequestShellFunctions*> gShellFunctions{nullptr};

const char* MethodText(const TransportRequestInfo& info)
{
    switch (info.method)
    {
        case 0: return "GET";
        case 1: return "POST";
        case 2: return "PUT";
        case 3: return "HEAD";
        // The text belongs to the request info, so it is valid only while that info lives.
        case 4: return info.customMethod.c_str();
        default: return "unknown";
    }
}
} // namespace

void SetWebRequestShellFunctions(const WebRequestShellFunctions* functions)
{
    gShellFunctions.store(functions, std::memory_order_release);
}

const WebRequestShellFunctions* GetWebRequestShellFunctions()
{
    return gShellFunctions.load(std::memory_order_acquire);
}

bool IsHTTPURL(const core::string& url)
{
    return BeginsWithCaseInsensitive(url.c_str(), "http://") || BeginsWithCaseInsensitive(url.c_str(), "https://");
}

TransportiPhone::~TransportiPhone()
{
    DestroySession();
}

bool TransportiPhone::CanRedirectTo(const core::string& url)
{
    // A hop to a file or another scheme would reach a transport not made for it.
    return IsHTTPURL(url);
}

void TransportiPhone::DestroySession()
{
    // Destroying waits for a running callback of the session, which may be
    // aborting this transport: it is not done under the session lock.
    void* session;
    {
        std::lock_guard<std::mutex> lock(m_SessionMutex);
        // Taking the pointer out under the lock means that of two callers only one gets the
        // session, so it is not destroyed twice.
        session = m_Session;
        m_Session = nullptr;
    }
    if (session != nullptr)
        if (const WebRequestShellFunctions* shell = GetWebRequestShellFunctions())
            shell->destroySession(session);
}

void TransportiPhone::FinishAttempt(bool onTransferThread)
{
    // The exchange picks a single winner when an abort and the session's end meet: the first
    // caller sees true and reports, a later one sees false and does nothing.
    if (m_Active.exchange(false, std::memory_order_acq_rel) && m_Request != nullptr)
        m_Request->OnTransportComplete(static_cast<QuarnWebRequestError>(m_Error.load(std::memory_order_acquire)), onTransferThread);
}

void TransportiPhone::AbortWithError(QuarnWebRequestError code)
{
    // The first abort decides the error: after a timeout has recorded 14, a later Abort does not
    // turn it into 17.
    if (m_Aborted.exchange(true, std::memory_order_acq_rel))
        return;
    // Replaces an error recorded earlier, and comes before the cancel: an error event the cancel
    // may cause finds the slot taken, since OnError fills only an empty one.
    m_Error.store(code, std::memory_order_release);
    {
        // Holding the lock keeps DestroySession from taking the session away between the test and
        // the cancel.
        std::lock_guard<std::mutex> lock(m_SessionMutex);
        if (m_Session != nullptr)
            if (const WebRequestShellFunctions* shell = GetWebRequestShellFunctions())
                shell->cancelTask(m_Session);
    }
    // Reported after the lock is released: std::mutex is not recursive, and a Close made from
    // within the report would lock it again.
    FinishAttempt(false);
}

void TransportiPhone::Abort()
{
    AbortWithError(kWebErrorAborted);
}

void TransportiPhone::Close()
{
    DestroySession();
}

void TransportiPhone::CompleteTransfer()
{
    // Cancels without recording an error or reporting an end, unlike Abort.
    std::lock_guard<std::mutex> lock(m_SessionMutex);
    if (m_Session != nullptr)
        if (const WebRequestShellFunctions* shell = GetWebRequestShellFunctions())
            shell->cancelTask(m_Session);
}

QuarnWebRequestError TransportiPhone::GetError()
{
    return static_cast<QuarnWebRequestError>(m_Error.load(std::memory_order_acquire));
}

QuarnWebRequestError TransportiPhone::GetResultError()
{
    // The status comes first: with a 404 received, the answer is 10 even if another error is
    // recorded.
    if (m_Response != nullptr && m_Response->GetStatusCode() >= 400)
        return kWebErrorGenericHTTPError;
    return GetError();
}

int64_t TransportiPhone::GetResponseCode()
{
    return m_Response != nullptr ? m_Response->GetStatusCode() : 0;
}

bool TransportiPhone::CheckTimedOut()
{
    // A timeout of 0 switches the check off. It runs only when an event arrives, so a silent
    // connection is not noticed here; Perform hands the limit to the shell's task as well.
    if (m_Timeout > 0 && GetTimeSinceStartup() - m_StartTime >= m_Timeout)
    {
        AbortWithError(kWebErrorTimeout);
        return true;
    }
    return false;
}

QuarnWebRequestError TransportiPhone::Perform(const TransportRequestInfo& info)
{
    // A redirect hop reuses the transport with a new session: the previous
    // one goes first, so none of its events sees this attempt's records.
    DestroySession();
    // The flag is never lowered again, so an aborted transport refuses every later hop.
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    const WebRequestShellFunctions* shell = GetWebRequestShellFunctions();
    if (shell == nullptr)
        return kWebErrorUnsupportedProtocol;
    // All records are in place before the session exists, because its events read them.
    m_Request = info.request;
    m_Upload = info.upload;
    m_Download.store(info.download, std::memory_order_release);
    m_Response = info.response;
    m_Certificate = info.certificate;
    m_StartTime = GetTimeSinceStartup();
    // Milliseconds to seconds, the unit of the clock above: 2500 becomes 2.5.
    m_Timeout = static_cast<double>(info.timeoutMs) / 1000.0;

    // A copy, so that the length and encoding headers added below stay out of the request's own
    // set.
    HeaderHelper headers;
    if (info.headers != nullptr)
        for (const WebRequestHeader& header : info.headers->GetEntries())
            headers.Set(TextSpan(header.name.c_str(), header.name.size()),
                        TextSpan(header.value.c_str(), header.value.size()), true);
    // Without an upload handler this is 0, and an attempt that is not chunked then states
    // "Content-Length: 0".
    const uint64_t remaining = m_Upload != nullptr ? m_Upload->GetRemaining() : 0;
    if (info.chunked)
        headers.Set("Transfer-Encoding", "chunked", true);
    else
    {
        char length[32];
        snprintf(length, sizeof(length), "%" PRIu64, remaining);
        headers.Set("Content-Length", length, true);
    }

    // Raised before the task starts: an event may end the attempt at once, and FinishAttempt would
    // drop that end if the flag were still down.
    m_Active.store(true, std::memory_order_release);
    // An abort on another thread waits here before it cancels, so cancelTask does not meet a
    // session whose startTask is still under way.
    std::lock_guard<std::mutex> lock(m_SessionMutex);
    m_Session = shell->createSession(this, MethodText(info), headers, info.url.c_str());
    const int32_t refused = shell->startTask(m_Session, remaining != 0, info.timeoutMs, m_Certificate != nullptr);
    if (refused != kWebErrorOK)
    {
        // Nothing of the attempt will report: it ends here, with that error.
        m_Active.store(false, std::memory_order_release);
        OnError(refused);
        return static_cast<QuarnWebRequestError>(refused);
    }
    return kWebErrorOK;
}

void TransportiPhone::OnResponseStatus(int32_t status)
{
    if (m_Aborted.load(std::memory_order_acquire) || m_Response == nullptr)
        return;
    m_Response->SetStatusCode(status);
    // The transfer goes on: the body of an error answer still reaches the download handler.
    if (status >= 400)
        m_Error.store(kWebErrorGenericHTTPError, std::memory_order_release);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (m_Aborted.load(std::memory_order_acquire) || CheckTimedOut() || m_Response == nullptr)
        return;
    m_Response->GetHeaders().Set(name, value, false);
}

void TransportiPhone::OnResponseComplete(int64_t estimatedLength)
{
    if (m_Aborted.load(std::memory_order_acquire) || CheckTimedOut() || m_Response == nullptr)
        return;
    DownloadHandler* download = m_Download.load(std::memory_order_acquire);
    if (download != nullptr)
    {
        download->SetResponseReceived();
        download->OnReceiveHeaders(m_Response->GetHeaders());
    }
    // A redirect ends the attempt at its headers. Its body is ignored by OnResponseData, and a
    // later OnComplete finds the attempt inactive and reports nothing.
    if (m_Response->IsRedirect())
    {
        FinishAttempt(false);
        return;
    }
    if (download == nullptr)
        return;
    if (estimatedLength != 0)
        download->OnReceiveContentLength(static_cast<uint64_t>(estimatedLength));
    download->OnResponseBegin(m_Response->GetStatusCode());
}

void TransportiPhone::OnResponseData(const uint8_t* bytes, uint32_t length, int64_t estimatedLength)
{
    if (m_Aborted.load(std::memory_order_acquire) || CheckTimedOut() || m_Response == nullptr ||
        m_Response->IsRedirect())
        return;
    if (DownloadHandler* download = m_Download.load(std::memory_order_acquire))
    {
        download->OnReceiveContentLength(static_cast<uint64_t>(estimatedLength));
        download->OnReceiveData(bytes, length);
        // A handler that has failed (a write error, a body past its limit)
        // takes nothing more: the transfer ends now, with its error, instead
        // of running on to an end that may never come.
        const QuarnWebRequestError refused = download->GetError();
        // The handler's own code becomes the error of the attempt, in place of 17.
        if (IsWebError(refused))
            AbortWithError(refused);
    }
}

const uint8_t* TransportiPhone::GetUploadChunk(uint32_t* inOutSize)
{
    if (m_Aborted.load(std::memory_order_acquire) || CheckTimedOut() || m_Upload == nullptr)
    {
        *inOutSize = 0;
        return nullptr;
    }
    // The handler counts in 64 bits. GetChunk only ever lowers the size, so the way back to 32
    // bits loses nothing.
    uint64_t size = *inOutSize;
    const uint8_t* chunk = m_Upload->GetChunk(&size);
    *inOutSize = static_cast<uint32_t>(size);
    return chunk;
}

// GetChunk leaves the position alone; only this call moves it. Bytes offered but not consumed are
// therefore offered again.
void TransportiPhone::ConsumeUpload(uint32_t bytes)
{
    if (m_Upload != nullptr)
        m_Upload->Advance(bytes);
}

void TransportiPhone::OnError(int32_t webError)
{
    int32_t none = 0;
    // Keeps the first error: after a status of 500 has recorded 10, a 22 from the broken
    // connection changes nothing.
    m_Error.compare_exchange_strong(none, webError, std::memory_order_acq_rel);
}

void TransportiPhone::OnComplete()
{
    // Cleared before the end is reported, so a data event after this point finds no handler to
    // feed.
    m_Download.store(nullptr, std::memory_order_release);
    // The session's last event: the request's last steps are cheap, and
    // running them here spares a worker's wake-up.
    FinishAttempt(true);
}

bool TransportiPhone::ValidateServerCertificate(const uint8_t* der, uint32_t length)
{
    if (m_Certificate == nullptr)
        return false;
    TLSErrorState state = TLSErrorStateCreate();
    TLSCertificateList* list = TLSCertificateListParseDer(der, length, &state);
    // A list that comes with an error state is refused as well.
    if (list == nullptr || state.code != kTLSOk)
    {
        TLSCertificateListFree(list);
        return false;
    }
    // The list is freed right after the call, so the handler must not keep a reference to it.
    const bool accepted = m_Certificate->Validate(*list);
    TLSCertificateListFree(list);
    return accepted;
}
