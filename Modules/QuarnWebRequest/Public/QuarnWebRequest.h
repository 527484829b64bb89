#pragma once
// One HTTP or file transfer that engine code or scripts set up, start and
// poll: URL, method, request headers, an upload handler for the body, a
// download handler for the reply and a certificate handler. After Begin the
// request runs as a stack of steps on the background job queue's workers
// (Prepare, Transfer, then ResolveRedirect, FollowRedirect and Transfer for
// each redirect hop, Finish, Finalize), suspended while an asynchronous
// transport or a main-thread job has it, and ends in Done, NetworkError or
// HttpError with the first error recorded and the status of its last
// response.
//
// Counted: the creator's reference, the running transfer's (from Begin until
// the last step) and the async operation's. Setters and queries belong to the
// owner's thread; the error, the state and the transport are atomic, so
// another thread may Abort or poll.
#include <atomic>
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestError.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class CertificateHandler;
class DownloadHandler;
class QuarnWebRequestAsyncOperation;
class QuarnWebRequestTransport;
class TransportiPhone;
class UploadHandler;
struct KavexDomain;

enum QuarnWebRequestMethod : int32_t
{
    kWebRequestMethodGet = 0,
    kWebRequestMethodPost = 1,
    kWebRequestMethodPut = 2,
    kWebRequestMethodHead = 3,
    kWebRequestMethodCustom = 4,
};

enum QuarnWebRequestState : int32_t
{
    kWebRequestCreated = 1,
    kWebRequestInProgress = 2,
    kWebRequestDone = 3,
    kWebRequestNetworkError = 4,
    kWebRequestHttpError = 5,
};

struct RedirectHelper
{
    static constexpr int32_t kDefaultLimit = 32;
    static constexpr int32_t kMaximumLimit = 128;

    // -1: no limit.
    int32_t limit = kDefaultLimit;
    // Counted on a worker while the owner may read it.
    std::atomic<int32_t> count{0};
};

class QuarnWebRequestProto
{
public:
    QuarnWebRequestProto(const QuarnWebRequestProto&) = delete;
    QuarnWebRequestProto& operator=(const QuarnWebRequestProto&) = delete;

    // The transport for the request's URL, made on the first transfer.
    virtual QuarnWebRequestTransport* CreateTransport() = 0;
    // Unregisters from the manager first, then releases the handlers and
    // destroys the transport.
    virtual ~QuarnWebRequestProto();
    // 35 unless the request is still in Created; the error of an earlier
    // Abort; otherwise the transfer is queued and the answer is 0.
    virtual QuarnWebRequestError Begin();
    // Any thread: records 17 unless an error came first, stops the transport
    // of a running transfer and tells the download handler once.
    virtual void Abort();
    virtual float GetDownloadProgress() const;
    virtual uint64_t GetDownloadedBytes() const;
    virtual float GetUploadProgress() const;
    virtual uint64_t GetUploadedBytes() const;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference aborts, destroys and frees the request.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Setters: 31 and no change unless the request is in Created.
    QuarnWebRequestError SetUrl(const core::string& url);
    QuarnWebRequestError SetMethod(QuarnWebRequestMethod method);
    QuarnWebRequestError SetCustomMethod(const core::string& method);
    QuarnWebRequestError SetChunked(bool chunked);
    QuarnWebRequestError SetTimeoutMs(uint64_t timeoutMs);
    // Under the request-header rules (CheckRequestHeader), with replace.
    QuarnWebRequestError SetRequestHeader(const core::string& name, const core::string& value);
    QuarnWebRequestError SetUploadHandler(UploadHandler* handler);
    QuarnWebRequestError SetDownloadHandler(DownloadHandler* handler);
    QuarnWebRequestError SetCertificateHandler(CertificateHandler* handler);
    // 29 above 128 or below the redirects already followed; a negative limit means none.
    QuarnWebRequestError SetRedirectLimit(int32_t limit);
    // The operation scripts wait on; it is completed on the main thread once
    // the request is done. The request keeps a reference until then.
    QuarnWebRequestError SetAsyncOperation(QuarnWebRequestAsyncOperation* operation);

    QuarnWebRequestError GetError() const { return static_cast<QuarnWebRequestError>(m_Error.load(std::memory_order_acquire)); }
    // The set-error rule: a stored value below 2 is replaced, a real error stays.
    void SetError(QuarnWebRequestError error);
    QuarnWebRequestState GetState() const { return static_cast<QuarnWebRequestState>(m_State.load(std::memory_order_acquire)); }
    // A copy: a redirect hop replaces the URL on a worker. Any thread.
    core::string GetUrl() const;
    // A 302 or 303 hop turns the method into GET on a worker. Any thread.
    QuarnWebRequestMethod GetMethod() const { return m_Method.load(std::memory_order_acquire); }
    const core::string& GetCustomMethod() const { return m_CustomMethod; }
    int32_t GetRedirectLimit() const { return m_Redirect.limit; }
    int32_t GetRedirectCount() const { return m_Redirect.count.load(std::memory_order_acquire); }
    // The status of the last response; 0 before the first transfer. Any thread.
    int64_t GetResponseCode() const;
    const HeaderHelper& GetRequestHeaders() const { return m_RequestHeaders; }
    const ResponseHelper& GetResponses() const { return m_Responses; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    CertificateHandler* GetCertificateHandler() const { return m_CertificateHandler; }
    QuarnWebRequestTransport* GetTransport() const { return m_Transport.load(std::memory_order_acquire); }

    bool IsModifiable() const { return GetState() == kWebRequestCreated; }
    bool IsDone() const;
    bool IsNetworkError() const { return GetState() == kWebRequestNetworkError; }
    bool IsHttpError() const { return GetState() == kWebRequestHttpError; }

    // An asynchronous transport's thread, once an attempt has ended: records
    // the code, handles the response (a redirect hop included) and resumes
    // the steps. Waits for the step that started the attempt to suspend.
    // With continueHere the steps go on on the calling thread (a transfer
    // thread whose last event this is: it would only wait for a worker to
    // take them); otherwise a worker runs them.
    void OnTransportComplete(QuarnWebRequestError code, bool continueHere = false);

protected:
    QuarnWebRequestProto();

private:
    using Step = void (*)(QuarnWebRequestProto& request);

    static void RunStepsJob(void* request);
    static void ResolveRedirectJob(void* request);
    static void CompleteContentJob(void* request);
    static void StepPrepare(QuarnWebRequestProto& request);
    static void StepTransfer(QuarnWebRequestProto& request);
    static void StepResolveRedirect(QuarnWebRequestProto& request);
    static void StepFollowRedirect(QuarnWebRequestProto& request);
    static void StepFinish(QuarnWebRequestProto& request);
    static void StepFinalize(QuarnWebRequestProto& request);

    QuarnWebRequestError ProcessResponse();
    // A redirect status; 300 only with a "Location".
    bool IsRedirectResponse(const StatusHelper& response) const;
    // Any thread, under m_Mutex after the first: the runner's next job.
    void ScheduleRunner(bool storeFence);
    // Under m_Mutex: the URL becomes the last response's "Location" as
    // scripts resolve it against the URL it answered (empty when they fail).
    void ResolveRedirect();

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<QuarnWebRequestTransport*> m_Transport{nullptr};
    RedirectHelper m_Redirect;
    HeaderHelper m_RequestHeaders;
    // The request's headers with those the engine adds; written by the prepare step.
    HeaderHelper m_SentHeaders;
    ResponseHelper m_Responses;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    // Held only while the URL is read or replaced, never across a step.
    mutable Mutex m_UrlMutex;
    core::string m_Url;
    std::atomic<QuarnWebRequestMethod> m_Method{kWebRequestMethodGet};
    core::string m_CustomMethod;
    std::atomic<int64_t> m_Error{kWebErrorOK};
    std::atomic<int32_t> m_State{kWebRequestCreated};
    // Top of the stack last; a null entry suspends the runner.
    dynamic_array<Step> m_Steps;
    mutable Mutex m_Mutex;
    KavexDomain* m_ScriptingDomain = nullptr;
    QuarnWebRequestAsyncOperation* m_AsyncOperation = nullptr;
    JobFence m_JobFence;
    uint64_t m_TimeoutMs = 0;
    bool m_Chunked = false;
};

// The request whose transport is the platform's network transport.
template <class Transport>
class QuarnWebRequestDefaultBase : public QuarnWebRequestProto
{
public:
    QuarnWebRequestTransport* CreateTransport() override;
};

class QuarnWebRequestiPhone : public QuarnWebRequestDefaultBase<TransportiPhone>
{
};

class QuarnWebRequest : public QuarnWebRequestiPhone
{
public:
    // One reference; registered with the manager. The way to make a request.
    static QuarnWebRequest* Create();
    QuarnWebRequest();

    // The file transport for file URLs, the network transport otherwise.
    QuarnWebRequestTransport* CreateTransport() override;
};

// Tests: the transport of every URL that is not a file URL, in place of the
// network transport (null restores it). The transport is made with
// NewWebRequestObject; the request owns it.
using WebRequestTransportFactory = QuarnWebRequestTransport* (*)(QuarnWebRequest& request);
void SetWebRequestTransportFactoryForTests(WebRequestTransportFactory factory);
