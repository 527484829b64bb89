#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"

namespace
{
const WebRequestShellFunctions kShellFunctions = {
    &CreateWebRequestSession,
    &StartWebRequestTask,
    &DestroyWebRequestSession,
    &CancelWebRequestTask,
};
} // namespace

QuarnWebRequestDelegate* QuarnWebRequestDelegate::NewDelegate(TransportiPhone* transport)
{
    QuarnWebRequestDelegate* delegate = new QuarnWebRequestDelegate();
    delegate->udata = transport;
    return delegate;
}

void QuarnWebRequestDelegate::UpdateEstimatedContentLength(int64_t length)
{
    if (length > m_EstimatedContentLength)
        m_EstimatedContentLength = length;
}

void QuarnWebRequestDelegate::OnResponseStatus(int status)
{
    udata->OnResponseStatus(status);
}

void QuarnWebRequestDelegate::OnResponseHeader(const char* name, const char* value)
{
    udata->OnResponseHeader(name, value);
}

void QuarnWebRequestDelegate::OnResponseComplete(int64_t estimatedLength)
{
    UpdateEstimatedContentLength(estimatedLength);
    udata->OnResponseComplete(m_EstimatedContentLength);
}

void QuarnWebRequestDelegate::OnResponseData(const uint8_t* bytes, uint32_t length, int64_t estimatedLength)
{
    UpdateEstimatedContentLength(estimatedLength);
    udata->OnResponseData(bytes, length, m_EstimatedContentLength);
}

const uint8_t* QuarnWebRequestDelegate::GetUploadChunk(uint32_t* inOutSize)
{
    return udata->GetUploadChunk(inOutSize);
}

void QuarnWebRequestDelegate::ConsumeUpload(uint32_t bytes)
{
    udata->ConsumeUpload(bytes);
}

void QuarnWebRequestDelegate::OnError(int webError)
{
    udata->OnError(webError);
}

void QuarnWebRequestDelegate::OnComplete()
{
    udata->OnComplete();
}

bool QuarnWebRequestDelegate::ValidateServerCertificate(const uint8_t* der, uint32_t length)
{
    return wantCertificateCallback && udata->ValidateServerCertificate(der, length);
}

void* CreateWebRequestSession(TransportiPhone* transport, const char* method, const HeaderHelper& headers,
                              const char* url)
{
    QuarnWebRequestDelegate* delegate = QuarnWebRequestDelegate::NewDelegate(transport);
    Net::WebSessionHeaders list;
    list.reserve(headers.Count());
    for (const WebRequestHeader& header : headers.GetEntries())
        list.emplace_back(std::string(header.name.c_str(), header.name.size()),
                          std::string(header.value.c_str(), header.value.size()));
    delegate->task = Net::CreateWebSession(delegate, method, std::move(list), url);
    return delegate;
}

int32_t StartWebRequestTask(void* session, bool hasBody, uint64_t timeoutMs, bool wantCertificateCallback)
{
    QuarnWebRequestDelegate* delegate = static_cast<QuarnWebRequestDelegate*>(session);
    // With a certificate handler, its answer on the server's certificate is
    // the verdict; without one, libcurl verifies against the CA bundle.
    delegate->wantCertificateCallback = wantCertificateCallback;
    return Net::StartWebSessionTask(delegate->task, hasBody, timeoutMs, wantCertificateCallback);
}

void DestroyWebRequestSession(void* session)
{
    QuarnWebRequestDelegate* delegate = static_cast<QuarnWebRequestDelegate*>(session);
    if (delegate == nullptr)
        return;
    Net::DestroyWebSession(delegate->task);
    delete delegate;
}

void CancelWebRequestTask(void* session)
{
    if (session != nullptr)
        Net::CancelWebSessionTask(static_cast<QuarnWebRequestDelegate*>(session)->task);
}

void InstallWebRequestShellFunctions()
{
    SetWebRequestShellFunctions(&kShellFunctions);
}
