/*
 * Ties the life of a web request to the operation that reports on it. The constructor takes a
 * counted reference, and the completion event or the destructor gives it back, whichever comes
 * first.
 */
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestAsyncOperation.h"
#include <algorithm>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"

namespace
{
const char* const kWebRequestAsyncOperationSourceFile = "Modules/QuarnWebRequest/Public/QuarnWebRequestAsyncOperation.cpp";
} // namespace

QuarnWebRequestAsyncOperation* QuarnWebRequestAsyncOperation::Create(QuarnWebRequestProto& request)
{
    return NewThreadShared<QuarnWebRequestAsyncOperation>(kMemWebRequest, kWebRequestAsyncOperationSourceFile, __LINE__, request);
}

QuarnWebRequestAsyncOperation::QuarnWebRequestAsyncOperation(MemLabelId label, QuarnWebRequestProto& request)
    : AsyncOperation(label), m_Request(&request)
{
    m_Request->AddRef();
}

QuarnWebRequestAsyncOperation::~QuarnWebRequestAsyncOperation()
{
    if (m_Request)
        m_Request->Release();
}

bool QuarnWebRequestAsyncOperation::IsDone()
{
    return !m_Request || m_Request->IsDone();
}

float QuarnWebRequestAsyncOperation::GetProgress()
{
    // Also true once the request has been let go, so the lines below can use m_Request unchecked.
    if (IsDone())
        return 1.0f;
    const int handlers = (m_Request->GetUploadHandler() ? 1 : 0) + (m_Request->GetDownloadHandler() ? 1 : 0);
    if (handlers == 0)
        return 0.0f;
    // With both handlers, 1.0 uploaded and 0.5 downloaded give 0.75.
    const float progress = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / float(handlers);
    return std::clamp(progress, 0.0f, 1.0f);
}

void QuarnWebRequestAsyncOperation::InvokeCompletionEvent()
{
    AsyncOperation::InvokeCompletionEvent();
    if (QuarnWebRequestProto* request = m_Request)
    {
        // Cleared before the release so that the destructor cannot give the same reference back
        // twice.
        m_Request = nullptr;
        request->Release();
    }
}
