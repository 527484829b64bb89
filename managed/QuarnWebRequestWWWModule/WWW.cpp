// QuarnEngine.WWW of the WWW module ("QuarnEngine.QuarnWebRequestWWWModule.dll"):
// one request wrapped as an object a coroutine waits on, with text-first
// accessors. Network failures never throw: error and text report them.
#include <chrono>
#include <string>
#include <thread>
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kFileUrlPrefix[] = "file://";
const char kUrlEncodedMediaType[] = "application/x-www-form-urlencoded";
const char kTextNotReady[] =
    "WWW.text of a request to a remote URL was read before the request finished; wait for isDone (or yield the WWW) first";
// A file request runs on a worker: its end is awaited in steps of this length.
constexpr std::chrono::microseconds kFilePollInterval{500};

using QuarnEngine::Networking::DownloadHandlerBuffer;
using QuarnEngine::Networking::QuarnWebRequest;
using QuarnEngine::Networking::UploadHandlerRaw;
using QuarnEngine::Networking::WebForm;

// Holds the constructors and helpers over WWW's own layout. Objects are allocated as plain WWW and
// then cast to this type, so it must not gain fields of its own: there would be no memory behind
// them.
struct WWWMembers : QuarnEngine::WWW
{
    // The one place that writes m_Request. The write barrier tells the garbage collector about the
    // new reference, so a plain assignment must not replace it.
    void SetRequest(QuarnWebRequest* request) { KavexGCWriteBarrier(&m_Request, request); }

    void ctor(KavexString* url)
    {
        SetRequest(QuarnWebRequest::Get(url));
        m_Request->Send();
    }
    void ctorForm(KavexString* url, WebForm* form)
    {
        SetRequest(QuarnWebRequest::Post(url, form));
        m_Request->set_chunked(false);
        m_Request->Send();
    }
    // Posts raw bytes as a form body. Both handlers and the content type are set before Send, so
    // they are in place when the request starts.
    void ctorPostData(KavexString* url, QuarnEngine::Networking::ByteArray* postData)
    {
        SetRequest(QuarnWebRequest::New(url, KavexStringNew("POST")));
        m_Request->set_chunked(false);
        UploadHandlerRaw* upload = UploadHandlerRaw::New(postData);
        upload->set_contentType(KavexStringNew(kUrlEncodedMediaType));
        m_Request->set_uploadHandler(upload);
        // get_text reads the body through the download handler and gives "" when there is none.
        m_Request->set_downloadHandler(DownloadHandlerBuffer::New());
        m_Request->Send();
    }

    // Whether the request has finished, waiting for a file request's worker;
    // a remote request still running is refused with an error in the log.
    bool WaitUntilFinished()
    {
        // After Dispose there is no request, so the answer is false, and no error is logged.
        if (!m_Request)
            return false;
        if (m_Request->get_isDone())
            return true;
        if (BeginsWithCaseInsensitive(CorlibStringToUTF8(m_Request->get_url()).c_str(), kFileUrlPrefix))
        {
            // The calling thread sleeps here in steps of half a millisecond until the worker is
            // done.
            while (!m_Request->get_isDone())
                std::this_thread::sleep_for(kFilePollInterval);
            return true;
        }
        QuarnEngine::DebugLogError(KavexStringNew(kTextNotReady));
        return false;
    }
};
} // namespace

using QuarnEngine::WWW;

// Allocation does not run a constructor, so the object is created first and ctor is then called on
// it by hand.
WWW* WWW::New(KavexString* url)
{
    auto* www = static_cast<WWWMembers*>(KavexObjectNew(gKavexClassSlot<WWW>));
    www->ctor(url);
    return www;
}

KavexString* WWW::get_url()
{
    return m_Request ? m_Request->get_url() : nullptr;
}

bool WWW::get_isDone()
{
    // After Dispose both this and get_keepWaiting are false: a coroutine stops waiting, yet the
    // request does not count as done.
    return m_Request && m_Request->get_isDone();
}

bool WWW::get_keepWaiting()
{
    return m_Request && !m_Request->get_isDone();
}

KavexString* WWW::get_error()
{
    // This check also covers a disposed object, so m_Request is not null below.
    if (!get_isDone())
        return nullptr;
    // Network failures are tested first, so the response code is looked at only when the exchange
    // itself worked.
    if (m_Request->get_isNetworkError())
        return m_Request->get_error();
    const int64_t status = m_Request->get_responseCode();
    // A status of 399 or less gives null; 404 gives "404 " followed by its status string.
    if (status < 400)
        return nullptr;
    const std::string text = std::to_string(status) + " " + CorlibStringToUTF8(QuarnWebRequest::GetHTTPStatusString(status));
    return CorlibStringFromUTF8(text);
}

KavexString* WWW::get_text()
{
    // The order matters: WaitUntilFinished is false for a null request, which keeps m_Request from
    // being read. Only network errors blank the text, so a 404 response still gives its body.
    if (!static_cast<WWWMembers*>(this)->WaitUntilFinished() || m_Request->get_isNetworkError())
        return KavexStringNew("");
    QuarnEngine::Networking::DownloadHandler* download = m_Request->get_downloadHandler();
    return download ? download->get_text() : KavexStringNew("");
}

void WWW::Dispose()
{
    // A second call finds no request and does nothing.
    if (!m_Request)
        return;
    m_Request->Dispose();
    static_cast<WWWMembers*>(this)->SetRequest(nullptr);
}

KX_CLASS(kWWWModuleImage, "QuarnEngine", "WWW", WWW, QuarnEngine::CustomYieldInstruction)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    // The managed field name differs from the C++ member's name, so code that looks the field up
    // by name must use "_webRequest".
    kx.Field("_webRequest", &Self::m_Request, kKavexFieldPrivate);
    // The three constructors share one name and differ only in their parameters.
    kx.Method<&WWWMembers::ctor>(".ctor");
    kx.Method<&WWWMembers::ctorForm>(".ctor");
    kx.Method<&WWWMembers::ctorPostData>(".ctor");
    kx.Method<&Self::get_url>("get_url");
    kx.Method<&Self::get_isDone>("get_isDone");
    kx.Method<&Self::get_error>("get_error");
    kx.Method<&Self::get_text>("get_text");
    kx.Method<&Self::get_keepWaiting>("get_keepWaiting", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
