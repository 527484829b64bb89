#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestRestClient.h"
#include <atomic>
#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestUploadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"

namespace QuarnEngine::Analytics
{
namespace
{
constexpr const char* kSourceFile = "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestRestClient";
std::atomic<RestWebRequestFactory> gRequestFactoryForTests{nullptr};

core::string UpperCase(const core::string& text)
{
    core::string upper = text;
    for (size_t i = 0; i < upper.size(); ++i)
    {
        const char c = upper[i];
        if (c >= 'a' && c <= 'z')
            upper[i] = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}
} // namespace

// ---- The download handler ----

WebRequestDownloadHandler* WebRequestDownloadHandler::Create(RestDownloader* sink)
{
    return NewWebRequestObject<WebRequestDownloadHandler>(kSourceFile, __LINE__, sink);
}

uint64_t WebRequestDownloadHandler::OnReceiveData(const uint8_t* data, uint64_t length)
{
    Mutex::AutoLock lock(m_ForwardMutex);
    if (m_Detached)
        return length;
    AddReceivedBytes(length);
    if (m_Sink)
        m_Sink->Write(data, length);
    return length;
}

void WebRequestDownloadHandler::OnReceiveContentLength(uint64_t length)
{
    Mutex::AutoLock lock(m_ForwardMutex);
    if (m_Detached)
        return;
    m_ExpectedLength.store(length, std::memory_order_relaxed);
    if (m_Sink)
        m_Sink->OnContentLength(length);
}

void WebRequestDownloadHandler::OnCompleteContent()
{
    Mutex::AutoLock lock(m_ForwardMutex);
    if (m_Detached || m_Ended)
        return;
    m_Ended = true;
    MarkDone();
    if (m_Sink)
        m_Sink->OnDone();
}

void WebRequestDownloadHandler::OnAbort()
{
    Mutex::AutoLock lock(m_ForwardMutex);
    if (m_Detached || m_Ended)
        return;
    m_Ended = true;
    DownloadHandler::OnAbort();
    if (m_Sink)
        m_Sink->OnError();
}

float WebRequestDownloadHandler::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_relaxed);
    if (expected == 0)
        return 0.5f;
    return static_cast<float>(static_cast<double>(GetReceivedBytes()) / static_cast<double>(expected));
}

void WebRequestDownloadHandler::Detach()
{
    Mutex::AutoLock lock(m_ForwardMutex);
    m_Detached = true;
    m_Sink = nullptr;
}

bool WebRequestDownloadHandler::IsDetached()
{
    Mutex::AutoLock lock(m_ForwardMutex);
    return m_Detached;
}

// ---- The client ----

WebRequestRestClient::~WebRequestRestClient()
{
    Cleanup();
}

WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    // The sink hears a completed answer before the request calls itself
    // done: the response is whole once the download handler has completed.
    // (An abort may come from another thread while a response is still
    // being read, so it does not count.)
    const bool finished = IsDone() || (m_DownloadHandler && m_DownloadHandler->IsDone());
    if (m_ResponseHeaders.Empty() && m_Request && finished)
    {
        if (const StatusHelper* response = m_Request->GetResponses().Last())
        {
            for (const WebRequestHeader& header : response->GetHeaders().GetEntries())
                m_ResponseHeaders.Set(header.name, header.value, true);
        }
    }
    return m_ResponseHeaders;
}

void WebRequestRestClient::SetRequestHeader(const core::string& name, const core::string& value)
{
    RestClient::SetRequestHeader(name, value);
    if (name == "Content-Type")
        m_ContentType = value;
}

const core::string* WebRequestRestClient::GetResponseHeader(const core::string& name)
{
    WebRequestRestHeaderMap& headers = GetResponseHeaders();
    if (const core::string* value = headers.Find(name))
        return value;
    return headers.Find(UpperCase(name));
}

void WebRequestRestClient::Cleanup()
{
    // Detached first: the completion thread may still be forwarding, and the
    // sink must hear nothing once the request is let go.
    if (m_DownloadHandler)
    {
        m_DownloadHandler->Detach();
        m_DownloadHandler->Release();
        m_DownloadHandler = nullptr;
    }
    if (m_Request)
    {
        m_Request->Release();
        m_Request = nullptr;
    }
    if (m_UploadHandler)
    {
        m_UploadHandler->Release();
        m_UploadHandler = nullptr;
    }
}

bool WebRequestRestClient::CreateRequest(int32_t method)
{
    Cleanup();
    m_ResponseCode = 0;
    const RestWebRequestFactory factory = gRequestFactoryForTests.load(std::memory_order_acquire);
    m_Request = factory ? factory() : QuarnWebRequest::Create();
    if (!m_Request)
        return false;
    if (!m_Request->IsModifiable())
        return true;
    m_Request->SetUrl(m_Url);
    m_Request->SetMethod(static_cast<QuarnWebRequestMethod>(method));
    if (m_UploadData && m_UploadLength != 0)
    {
        m_UploadHandler = WebRequestUploadHandler::Create(m_UploadData, m_UploadLength, m_ContentType);
        m_Request->SetUploadHandler(m_UploadHandler);
    }
    if (m_Sink)
    {
        m_DownloadHandler = WebRequestDownloadHandler::Create(m_Sink);
        m_Request->SetDownloadHandler(m_DownloadHandler);
    }
    return true;
}

bool WebRequestRestClient::Begin()
{
    if (!m_Request)
        return false;
    if (m_Request->IsModifiable())
    {
        for (const WebRequestHeader& header : m_RequestHeaders.GetEntries())
            m_Request->SetRequestHeader(header.name, header.value);
    }
    return m_Request->Begin() == kWebErrorOK;
}

bool WebRequestRestClient::Get()
{
    return CreateRequest(kWebRequestMethodGet) && Begin();
}

bool WebRequestRestClient::Post()
{
    return CreateRequest(kWebRequestMethodPost) && Begin();
}

bool WebRequestRestClient::IsDone()
{
    return m_Request && m_Request->IsDone();
}

void WebRequestRestClient::Abort()
{
    if (m_Request && m_Request->GetState() == kWebRequestInProgress)
        m_Request->Abort();
    Cleanup();
}

uint32_t WebRequestRestClient::GetResponseCode()
{
    if (m_ResponseCode != 0 || !m_Request)
        return m_ResponseCode;
    const int64_t code = m_Request->GetResponseCode();
    m_ResponseCode = code > 0 && code <= UINT32_MAX ? static_cast<uint32_t>(code) : 0;
    return m_ResponseCode;
}

void SetRestWebRequestFactoryForTests(RestWebRequestFactory factory)
{
    gRequestFactoryForTests.store(factory, std::memory_order_release);
}
} // namespace QuarnEngine::Analytics
