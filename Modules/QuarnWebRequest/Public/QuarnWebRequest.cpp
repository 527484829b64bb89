/*
 * Drives a web request from its setters to its final state as a stack of small steps. Begin pushes
 * the steps and schedules a runner, which pops and runs them on a worker; a null entry suspends it
 * until a transport or a main-thread job schedules it again. A redirect pushes more steps, so one
 * request may make several transfers. The first web error sticks, makes the later transfer steps
 * return early and decides the final state. The step stack is used under m_Mutex once the request
 * runs, and the URL has a mutex of its own.
 */
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/CertificateHandler.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestAsyncOperation.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/TransportVFS.h"
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"

namespace
{
const char* const kWebRequestSourceFile = "Modules/QuarnWebRequest/Public/QuarnWebRequest.cpp";
constexpr double kBusyHandlerPollSeconds = 0.01;

// Atomic because tests set it on one thread while StepPrepare may read it on a worker.
std::atomic<WebRequestTransportFactory> gTransportFactoryForTests{nullptr};

// Maps the stored code to one of the three final states that IsDone recognises. An HTTP error is
// kept apart from the other web errors, which all count as network errors.
QuarnWebRequestState DoneStateFor(QuarnWebRequestError error)
{
    if (!IsWebError(error))
        return kWebRequestDone;
    return error == kWebErrorGenericHTTPError ? kWebRequestHttpError : kWebRequestNetworkError;
}

// The slot owns one reference, which the request's destructor gives back. Setting the same handler
// again must return early: releasing first could drop its last reference before the new one is
// taken.
template <class Handler>
QuarnWebRequestError ReplaceHandler(Handler*& slot, Handler* handler)
{
    if (slot == handler)
        return kWebErrorOK;
    if (slot)
        slot->Release();
    slot = handler;
    if (handler)
        handler->AddRef();
    return kWebErrorOK;
}

// The managed resolution of a redirect's "Location" against the URL it
// answered; the empty text when it throws or cannot be called.
core::string ResolveRedirectThroughScripts(const core::string& base, const core::string& location)
{
    const ScriptingMethodPtr method =
        CommonScriptingClasses::GetMethodOrError("QuarnEngine.QuarnWebRequestModule.dll", "QuarnEngineInternal", "WebRequestUtils", "RedirectTo");
    if (!method)
        return core::string(kMemWebRequest);
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddString(base.c_str());
    invocation.Arguments().AddString(location.c_str());
    // The exception is caught and logged below with a prefix, so the invocation must not log it as
    // well.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    const ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception)
    {
        Scripting::LogException(exception, 0, "QuarnWebRequest redirect failed: ");
        return core::string(kMemWebRequest);
    }
    if (!result)
        return core::string(kMemWebRequest);
    return core::string(Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(result)), kMemWebRequest);
}

// Runs on the main thread and owns the reference StepFinalize handed over. It is released only
// after the event, so the operation outlives its own callbacks.
void CompleteAsyncOperationJob(void* data)
{
    QuarnWebRequestAsyncOperation* operation = static_cast<QuarnWebRequestAsyncOperation*>(data);
    operation->InvokeCompletionEvent();
    operation->Release();
}
} // namespace

// ---- Lifetime ----

QuarnWebRequestProto::QuarnWebRequestProto() : m_Url(kMemWebRequest), m_CustomMethod(kMemWebRequest), m_Steps(kMemWebRequest) {}

QuarnWebRequestProto::~QuarnWebRequestProto()
{
    if (m_UploadHandler)
        m_UploadHandler->Release();
    if (m_DownloadHandler)
        m_DownloadHandler->Release();
    if (m_CertificateHandler)
        m_CertificateHandler->Release();
    DeleteWebRequestObject(m_Transport.exchange(nullptr, std::memory_order_acq_rel));
}

// A running request holds a reference of its own, taken in Begin, so the count cannot reach zero
// in the middle of a transfer. The last release therefore finds a request that has not begun or
// has ended.
void QuarnWebRequestProto::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Abort();
    // Before any part of the request is destroyed: the manager's shutdown may
    // be aborting the requests it holds, through their virtual calls.
    GetQuarnWebRequestManager().Unregister(this);
    DeleteWebRequestObject(this);
}

// ---- Setters and queries ----

QuarnWebRequestError QuarnWebRequestProto::SetUrl(const core::string& url)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    Mutex::AutoLock lock(m_UrlMutex);
    m_Url = url;
    return kWebErrorOK;
}

// Returns a copy made under the lock, because a redirect replaces the URL on another thread while
// scripts may be reading it.
core::string QuarnWebRequestProto::GetUrl() const
{
    Mutex::AutoLock lock(m_UrlMutex);
    return core::string(m_Url, kMemWebRequest);
}

QuarnWebRequestError QuarnWebRequestProto::SetMethod(QuarnWebRequestMethod method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_CustomMethod.clear();
    m_Method.store(method, std::memory_order_release);
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequestProto::SetCustomMethod(const core::string& method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_CustomMethod = method;
    m_Method.store(kWebRequestMethodCustom, std::memory_order_release);
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequestProto::SetChunked(bool chunked)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Chunked = chunked;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequestProto::SetTimeoutMs(uint64_t timeoutMs)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_TimeoutMs = timeoutMs;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequestProto::SetRequestHeader(const core::string& name, const core::string& value)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // A refused header returns the rule's code and leaves the headers set so far as they were.
    const QuarnWebRequestError refused = CheckRequestHeader(name, value);
    if (refused != kWebErrorOK)
        return refused;
    m_RequestHeaders.Set(name, value, true);
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequestProto::SetUploadHandler(UploadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return ReplaceHandler(m_UploadHandler, handler);
}

QuarnWebRequestError QuarnWebRequestProto::SetDownloadHandler(DownloadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return ReplaceHandler(m_DownloadHandler, handler);
}

QuarnWebRequestError QuarnWebRequestProto::SetCertificateHandler(CertificateHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return ReplaceHandler(m_CertificateHandler, handler);
}

QuarnWebRequestError QuarnWebRequestProto::SetRedirectLimit(int32_t limit)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // Unsigned, so that a negative limit (none) never falls below the count.
    if (limit > RedirectHelper::kMaximumLimit || uint32_t(limit) < uint32_t(GetRedirectCount()))
        return kWebErrorRedirectLimitInvalid;
    // Every negative limit is stored as -1, the one value ProcessResponse takes for no limit. For
    // example -5 becomes 4294967291 in the comparison above, passes it, and is kept as -1.
    m_Redirect.limit = limit < 0 ? -1 : limit;
    return kWebErrorOK;
}

QuarnWebRequestError QuarnWebRequestProto::SetAsyncOperation(QuarnWebRequestAsyncOperation* operation)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    if (operation == m_AsyncOperation)
        return kWebErrorOK;
    // The new operation is retained before the old one is released, and the request keeps that
    // reference until Begin fails early or StepFinalize passes it on.
    if (operation)
        operation->Retain();
    if (m_AsyncOperation)
        m_AsyncOperation->Release();
    m_AsyncOperation = operation;
    return kWebErrorOK;
}

// The first web error wins. Until one is stored each call overwrites the code, and a failed
// exchange reloads the stored value so the loop can test it again. After an abort, for instance,
// the failure the transport then reports does not replace kWebErrorAborted.
void QuarnWebRequestProto::SetError(QuarnWebRequestError error)
{
    int64_t stored = m_Error.load(std::memory_order_acquire);
    while (!IsWebError(stored))
    {
        if (m_Error.compare_exchange_weak(stored, error, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

// With redirects this is the code of the latest attempt, not the first; it is 0 before any attempt
// was made.
int64_t QuarnWebRequestProto::GetResponseCode() const
{
    const StatusHelper* last = m_Responses.Last();
    return last ? last->GetStatusCode() : 0;
}

bool QuarnWebRequestProto::IsDone() const
{
    const QuarnWebRequestState state = GetState();
    return state == kWebRequestDone || state == kWebRequestNetworkError || state == kWebRequestHttpError;
}

// A finished request reports full progress even when it failed or has no handler, so waiting on
// progress alone says nothing of success.
float QuarnWebRequestProto::GetDownloadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t QuarnWebRequestProto::GetDownloadedBytes() const
{
    return m_DownloadHandler ? m_DownloadHandler->GetReceivedBytes() : 0;
}

float QuarnWebRequestProto::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t QuarnWebRequestProto::GetUploadedBytes() const
{
    return m_UploadHandler ? m_UploadHandler->GetPosition() : 0;
}

// ---- Begin and Abort ----

QuarnWebRequestError QuarnWebRequestProto::Begin()
{
    if (GetState() != kWebRequestCreated)
        return kWebErrorAlreadySent;
    const QuarnWebRequestError early = GetError();
    if (IsWebError(early))
    {
        // Aborted (or failed) before it began: nothing is sent.
        if (QuarnWebRequestAsyncOperation* operation = m_AsyncOperation)
        {
            // The operation is only released here: its completion event is not invoked for a
            // request that fails before it starts, and the caller learns of it from the returned
            // code.
            m_AsyncOperation = nullptr;
            operation->Release();
        }
        m_State.store(DoneStateFor(early), std::memory_order_release);
        return early;
    }
    // Taken on the calling thread and kept for later, when StepResolveRedirect uses it to choose
    // between the worker and the main thread.
    m_ScriptingDomain = Scripting::GetDomain();
    // The stack runs from its back, so the steps go in reversed: prepare, then transfer, then
    // finish. They must be in place before the runner is scheduled, which may start at once.
    m_Steps.push_back(&StepFinish);
    m_Steps.push_back(&StepTransfer);
    m_Steps.push_back(&StepPrepare);
    m_State.store(kWebRequestInProgress, std::memory_order_release);
    // The run's own reference, released by RunStepsJob when the stack is empty. It keeps the
    // request alive even if its owner lets go during the transfer.
    AddRef();
    ScheduleRunner(false);
    return kWebErrorOK;
}

void QuarnWebRequestProto::Abort()
{
    const QuarnWebRequestState state = GetState();
    int64_t error = m_Error.load(std::memory_order_acquire);
    const int64_t read = error;
    // The error is stored before the transport is read, and the preparing
    // job stores the transport before it reads the error: both sequentially
    // consistent, so at least one side sees the other and a transport made
    // during an abort is always aborted.
    if (!IsWebError(error))
        m_Error.compare_exchange_strong(error, kWebErrorAborted, std::memory_order_seq_cst, std::memory_order_acquire);
    // A request that was only created has no transfer to stop: the stored error is enough, as
    // Begin finds it and sends nothing.
    if (state == kWebRequestInProgress)
    {
        if (QuarnWebRequestTransport* transport = m_Transport.load(std::memory_order_seq_cst))
            transport->Abort();
    }
    else if (state != kWebRequestCreated)
        return;
    // Uses the error as it was on entry, so that a later Abort of the same request does not notify
    // the handler again.
    if (read != kWebErrorAborted && m_DownloadHandler)
        m_DownloadHandler->OnAbort();
}

// ---- The step runner ----

void QuarnWebRequestProto::ScheduleRunner(bool storeFence)
{
    // The empty fence means the job waits for nothing. Callers that ask for the fence to be stored
    // hold m_Mutex, which the new runner must take first, so it cannot finish and let the request
    // go before m_JobFence is written. Begin holds no lock and so does not store it.
    const JobFence fence = GetBackgroundJobQueue()->ScheduleDependentJob(&RunStepsJob, this, JobFence());
    if (storeFence)
        m_JobFence = fence;
}

void QuarnWebRequestProto::RunStepsJob(void* data)
{
    QuarnWebRequestProto& request = *static_cast<QuarnWebRequestProto*>(data);
    bool suspended = false;
    // Held for the whole run. A transport or main-thread job that finishes early waits here until
    // the runner has popped its null entry and stopped, so two threads do not work on the stack at
    // once.
    request.m_Mutex.Lock();
    while (!request.m_Steps.empty())
    {
        const Step step = request.m_Steps.back();
        request.m_Steps.pop_back();
        // The null entry is consumed and the steps below it stay for the next run. After an
        // asynchronous transfer starts the stack is finish, null; the null stops this run, and the
        // resumed one finds finish, or the redirect steps pushed on top of it.
        if (!step)
        {
            suspended = true;
            break;
        }
        step(request);
    }
    // Unlocked before the release below, which may destroy the request together with this mutex.
    request.m_Mutex.Unlock();
    // The stack ran empty: the transfer lets the request go.
    if (!suspended)
        request.Release();
}

void QuarnWebRequestProto::StepPrepare(QuarnWebRequestProto& request)
{
    // A failing step just records its error and returns. The transfer step then skips itself the
    // same way, while StepFinish still runs to close the transport and settle the state.
    if (IsWebError(request.GetError()))
        return;
    // The headers sent are a copy: scripts may read the request's own while
    // this job runs on a worker.
    request.m_SentHeaders = request.m_RequestHeaders;
    if (UploadHandler* upload = request.m_UploadHandler)
    {
        upload->Rewind();
        // A type set by the script comes first, then the handler's own, and the generic binary
        // type only when both are lacking.
        if (!request.m_SentHeaders.Find("Content-Type"))
        {
            const core::string& type = upload->GetContentType();
            request.m_SentHeaders.Set("Content-Type", type.empty() ? TextSpan("application/octet-stream") : TextSpan(type), true);
        }
    }
    // Past the header rules, which keep scripts from setting it.
    request.m_SentHeaders.Set("X-Quarn-Version", GetQuarnVersionText(), true);
    if (DownloadHandler* download = request.m_DownloadHandler)
    {
        // A handler that refuses to start ends the preparation before a transport is made, which
        // is why StepFinish has to allow for a null one.
        const QuarnWebRequestError refused = download->OnStart();
        if (refused != kWebErrorOK)
        {
            request.SetError(refused);
            return;
        }
    }
    QuarnWebRequestTransport* transport = request.GetTransport();
    if (!transport)
    {
        transport = request.CreateTransport();
        request.m_Transport.store(transport, std::memory_order_seq_cst);
    }
    // An Abort that came while the transport was being made.
    if (IsWebError(request.m_Error.load(std::memory_order_seq_cst)))
        transport->Abort();
    request.SetError(transport->GetError());
}

// A 300 without a "Location" is an ordinary answer and ends the request. Other redirect statuses
// count even without one, and ProcessResponse then fails them with kWebErrorInvalidRedirect.
bool QuarnWebRequestProto::IsRedirectResponse(const StatusHelper& response) const
{
    if (!response.IsRedirect())
        return false;
    return response.GetStatusCode() != 300 || response.GetHeaders().Find("Location") != nullptr;
}

// Runs once for the first URL and again for each redirect hop. Every attempt appends its own
// response, so the earlier ones stay on record and Last always means the current hop.
void QuarnWebRequestProto::StepTransfer(QuarnWebRequestProto& request)
{
    if (IsWebError(request.GetError()))
        return;
    const StatusHelper* previous = request.m_Responses.Last();
    if (previous && previous->IsFinal())
        return;
    QuarnWebRequestTransport* const transport = request.GetTransport();
    UploadHandler* const upload = request.m_UploadHandler;
    if (upload)
        upload->Rewind();
    // Of the redirect hops only a 307 sends the body again.
    const bool sendsBody = !previous || !request.IsRedirectResponse(*previous) || previous->GetStatusCode() == 307;
    StatusHelper& response = request.m_Responses.Append();

    TransportRequestInfo info;
    info.url = request.GetUrl();
    info.timeoutMs = request.m_TimeoutMs;
    info.method = uint32_t(request.GetMethod());
    info.customMethod = request.m_CustomMethod;
    info.chunked = request.m_Chunked;
    info.headers = &request.m_SentHeaders;
    info.upload = sendsBody ? upload : nullptr;
    info.download = request.m_DownloadHandler;
    info.response = &response;
    info.certificate = request.m_CertificateHandler;
    // This downcast relies on the object really being a QuarnWebRequest, which is how Create makes
    // it.
    info.request = static_cast<QuarnWebRequest*>(&request);

    const QuarnWebRequestError result = transport->Perform(info);
    const bool synchronous = transport->IsSynchronous();
    request.SetError(result);
    // A synchronous transfer is over by now, so any error stored meanwhile, such as an abort,
    // counts. An asynchronous one has only begun: unless starting it failed, the runner must wait
    // for OnTransportComplete even if the request was aborted, or it would close a transport still
    // at work.
    const QuarnWebRequestError error = synchronous ? request.GetError() : result;
    if (IsWebError(error))
    {
        response.SetStatusCode(transport->GetResponseCode());
        return;
    }
    if (!synchronous)
    {
        // Until the transport reports the attempt's end.
        request.m_Steps.push_back(nullptr);
        return;
    }
    request.SetError(request.ProcessResponse());
}

// Takes the status of an attempt that ended without error and decides whether the request goes on.
// An ordinary answer yields the transport's result, while a redirect queues another transfer.
// Called with m_Mutex held, as it changes the step stack.
QuarnWebRequestError QuarnWebRequestProto::ProcessResponse()
{
    QuarnWebRequestTransport* const transport = GetTransport();
    StatusHelper& response = *m_Responses.Last();
    response.SetStatusCode(transport->GetResponseCode());
    if (!IsRedirectResponse(response))
        return transport->GetResultError();
    // The hop is counted before the limit is tested. With a limit of 2 the third redirect makes
    // the count 3 and fails; with a limit of 0 the first one does.
    const int32_t count = m_Redirect.count.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (m_Redirect.limit != -1 && uint32_t(count) > uint32_t(m_Redirect.limit))
        return kWebErrorTooManyRedirects;
    if (!response.GetHeaders().Find("Location"))
        return kWebErrorInvalidRedirect;
    // Pushed in reverse above the waiting StepFinish: the location is resolved first, then the hop
    // is checked, then the transfer is repeated.
    m_Steps.push_back(&StepTransfer);
    m_Steps.push_back(&StepFollowRedirect);
    m_Steps.push_back(&StepResolveRedirect);
    return kWebErrorOK;
}

void QuarnWebRequestProto::StepResolveRedirect(QuarnWebRequestProto& request)
{
    // Scripts resolve the location. With their domain the runner's worker
    // joins the runtime and resolves it in place, so a hop costs only the job
    // that resumed the runner: a worker that scheduled jobs of its own would
    // take the job pools' spare groups whole and sleep on them, and the pools
    // grew with every hop. Without a domain the main thread resolves it.
    if (!request.m_ScriptingDomain)
    {
        request.m_Steps.push_back(nullptr);
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&ResolveRedirectJob, &request);
        return;
    }
    request.ResolveRedirect();
}

void QuarnWebRequestProto::ResolveRedirectJob(void* data)
{
    QuarnWebRequestProto& request = *static_cast<QuarnWebRequestProto*>(data);
    // Waits for the runner that scheduled this job to stop at its null entry before the URL is
    // changed and the steps resume.
    Mutex::AutoLock lock(request.m_Mutex);
    request.ResolveRedirect();
    request.ScheduleRunner(true);
}

void QuarnWebRequestProto::ResolveRedirect()
{
    core::string location(kMemWebRequest);
    if (const core::string* header = m_Responses.Last()->GetHeaders().Find("Location"))
        location = *header;
    core::string resolved(kMemWebRequest);
    {
        // A worker joins the scripting runtime for the call.
        ScriptingThreadAttachScope scope;
        // GetUrl takes m_UrlMutex itself, so the lock for storing the result comes only after this
        // call and is not held while scripts run. A failed resolution gives an empty text, which
        // is stored too and put to the transport's test in StepFollowRedirect.
        resolved = ResolveRedirectThroughScripts(GetUrl(), location);
    }
    Mutex::AutoLock url(m_UrlMutex);
    m_Url = resolved;
}

void QuarnWebRequestProto::StepFollowRedirect(QuarnWebRequestProto& request)
{
    const int64_t status = request.m_Responses.Last()->GetStatusCode();
    // These two statuses turn the next request into a GET whatever the method was; other redirects
    // keep it. The missing handler is only warned about, and the hop goes on.
    if (status == 302 || status == 303)
    {
        // The custom method text stays, unused.
        request.m_Method.store(kWebRequestMethodGet, std::memory_order_release);
        if (!request.m_DownloadHandler)
        {
            const core::string message = Format("Redirect to %s expects a GET, but DownloadHandler is not set", request.GetUrl().c_str());
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kWebRequestSourceFile, __LINE__));
        }
    }
    QuarnWebRequestTransport* const transport = request.GetTransport();
    request.SetError(transport->GetResultError());
    // The transport was made for the URL the request began with: a hop to a
    // file or to another scheme is no redirect it can follow.
    if (!transport->CanRedirectTo(request.GetUrl()))
        request.SetError(kWebErrorInvalidRedirect);
}

void QuarnWebRequestProto::StepFinish(QuarnWebRequestProto& request)
{
    if (QuarnWebRequestTransport* transport = request.GetTransport())
    {
        // Completion is for transfers without an error, but closing is done either way. Both come
        // before the download handler is told of the end.
        if (!IsWebError(request.GetError()))
            transport->CompleteTransfer();
        transport->Close();
    }
    if (DownloadHandler* download = request.m_DownloadHandler)
    {
        // Holds the worker, and m_Mutex with it, in 10 millisecond sleeps until the handler has
        // caught up. The error is read only afterwards, so an abort during the wait is still
        // noticed.
        while (download->IsBusy())
            ThreadSleep(kBusyHandlerPollSeconds);
        // An aborted request may have told the handler already in Abort, so OnAbort has to bear a
        // second call.
        if (IsWebError(request.GetError()))
            download->OnAbort();
        else
        {
            download->OnTransferFinished();
            if (download->NeedsMainThreadCompletion())
            {
                // StepFinalize lies under the null entry: this run stops, CompleteContentJob
                // completes the content on the main thread, and the run it schedules then
                // finalizes the request.
                request.m_Steps.push_back(&StepFinalize);
                request.m_Steps.push_back(nullptr);
                GetBackgroundJobQueue()->ScheduleMainThreadJob(&CompleteContentJob, &request);
                return;
            }
            download->OnCompleteContent();
        }
    }
    StepFinalize(request);
}

void QuarnWebRequestProto::CompleteContentJob(void* data)
{
    QuarnWebRequestProto& request = *static_cast<QuarnWebRequestProto*>(data);
    // Runs without m_Mutex, which is taken only for scheduling the next run. The state is still in
    // progress here, so scripts do not see the request as done before its content is complete.
    request.m_DownloadHandler->OnCompleteContent();
    Mutex::AutoLock lock(request.m_Mutex);
    request.ScheduleRunner(true);
}

void QuarnWebRequestProto::StepFinalize(QuarnWebRequestProto& request)
{
    // Asked last because a handler may fail on its own, as an audio clip over its size limit does.
    // The final state is derived from the error after this.
    if (DownloadHandler* download = request.m_DownloadHandler)
        request.SetError(download->GetError());
    // Stored after the error and before the completion job is scheduled, so callbacks find the
    // request done with its outcome settled.
    request.m_State.store(DoneStateFor(request.GetError()), std::memory_order_release);
    if (QuarnWebRequestAsyncOperation* operation = request.m_AsyncOperation)
    {
        // The job takes the request's reference on the operation.
        request.m_AsyncOperation = nullptr;
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&CompleteAsyncOperationJob, operation);
    }
}

// Called when an asynchronous transfer has ended. With continueHere the remaining steps run on the
// calling thread, unless a redirect must be resolved first; otherwise a new job runs them.
void QuarnWebRequestProto::OnTransportComplete(QuarnWebRequestError code, bool continueHere)
{
    {
        // The scope ends before RunStepsJob is called below, since that takes the same mutex
        // itself.
        Mutex::AutoLock lock(m_Mutex);
        SetError(code);
        if (IsWebError(GetError()))
            m_Responses.Last()->SetStatusCode(GetTransport()->GetResponseCode());
        else
            SetError(ProcessResponse());
        // A redirect's location is resolved by scripts on a worker, never on
        // the transfer's own thread.
        if (!continueHere || (!m_Steps.empty() && m_Steps.back() == &StepResolveRedirect))
        {
            ScheduleRunner(true);
            return;
        }
    }
    // May let the request go, and with it its transport: the caller touches
    // neither once this returns.
    RunStepsJob(this);
}

// ---- The concrete request ----

template <class Transport>
QuarnWebRequestTransport* QuarnWebRequestDefaultBase<Transport>::CreateTransport()
{
    return NewWebRequestObject<Transport>(kWebRequestSourceFile, __LINE__);
}
// The template's body is visible only in this source file, so the instantiation here provides it
// to code elsewhere that uses the class.
template class QuarnWebRequestDefaultBase<TransportiPhone>;

QuarnWebRequest::QuarnWebRequest() = default;

QuarnWebRequest* QuarnWebRequest::Create()
{
    QuarnWebRequest* request = NewWebRequestObject<QuarnWebRequest>(kWebRequestSourceFile, __LINE__);
    // The manager learns of the request only once it is fully built; Release takes it off the list
    // again before destruction.
    GetQuarnWebRequestManager().Register(request);
    return request;
}

// Called from StepPrepare on a worker. File URLs are served by the virtual file system even when a
// test factory is set; the factory comes next and the platform's transport last.
QuarnWebRequestTransport* QuarnWebRequest::CreateTransport()
{
    if (IsFileURL(GetUrl()))
        return NewWebRequestObject<TransportVFS>(kWebRequestSourceFile, __LINE__);
    // What the factory returns belongs to the request, whose destructor deletes it with
    // DeleteWebRequestObject.
    if (const WebRequestTransportFactory factory = gTransportFactoryForTests.load(std::memory_order_acquire))
        return factory(*this);
    return QuarnWebRequestiPhone::CreateTransport();
}

// Affects requests whose transport is not made yet. Passing null brings the platform's transport
// back.
void SetWebRequestTransportFactoryForTests(WebRequestTransportFactory factory)
{
    gTransportFactoryForTests.store(factory, std::memory_order_release);
}
