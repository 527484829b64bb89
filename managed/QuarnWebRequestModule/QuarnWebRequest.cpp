// QuarnEngine.Networking.QuarnWebRequest and its handlers: owners of the
// engine's native objects. Setters check that the request is still
// modifiable and turn the engine's refusals into exceptions; disposal and
// finalisation release the native objects.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::Dictionary;

namespace
{
// GET and POST are the verbs Get and Post hand to set_method. The charset name must stay in lower
// case, because CharsetOf looks for it in a lower-cased copy of the content type.
const char kHttpMethodGet[] = "GET";
const char kHttpMethodPost[] = "POST";
const char kCharsetParameter[] = "charset";

// Marked noreturn, so a caller can end a branch with it and continue below as if its check had
// passed.
[[noreturn]] void RaiseInvalidOperation(const char* message)
{
    CorlibRaise("InvalidOperationException", message);
}

[[noreturn]] void RaiseArgument(const char* message)
{
    CorlibRaise("ArgumentException", message);
}

// Null and zero length count alike. A text of spaces is not empty here and goes on to the engine.
bool IsNullOrEmpty(const KavexString* text)
{
    return !text || text->m_Length == 0;
}

// Writes a reference into a field of a managed object through the collector's write barrier. A
// plain assignment could leave the collector unaware of the new reference, so reference fields of
// live objects should be set through this.
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// The externs of the request, as the engine registers them.
struct RequestCalls
{
    // Create takes no request: the constructor calls it to get the native pointer and stores the
    // result in m_Ptr before it uses any of the externs that take the request.
    static void* Create()
    {
        // The call site is a function-local static, built on the first call and reused afterwards.
        // The last number is the extern's parameter count: the receiver of an instance extern is
        // left out, while a static extern counts each argument. Name and count have to agree with
        // the registration at the end.
        static const KavexInternalCallSite<void*()> site(&gKavexClassSlot<QuarnWebRequest>, "Create", 0);
        return site();
    }
    static void Release(QuarnWebRequest* self)
    {
        static const KavexInternalCallSite<void(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "Release", 0);
        site(self);
    }
    static QuarnWebRequestAsyncOperation* BeginWebRequest(QuarnWebRequest* self)
    {
        static const KavexInternalCallSite<QuarnWebRequestAsyncOperation*(QuarnWebRequest*)> site(
            &gKavexClassSlot<QuarnWebRequest>, "BeginWebRequest", 0);
        return site(self);
    }
    static void Abort(QuarnWebRequest* self)
    {
        static const KavexInternalCallSite<void(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "Abort", 0);
        site(self);
    }
    // Returns the engine's error code, as the other Set externs here do. Zero means accepted, and
    // callers pass the result to CheckWebError rather than drop it.
    static int32_t SetMethod(QuarnWebRequest* self, int32_t method)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, int32_t)> site(&gKavexClassSlot<QuarnWebRequest>, "SetMethod", 1);
        return site(self, method);
    }
    static int32_t SetCustomMethod(QuarnWebRequest* self, KavexString* method)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, KavexString*)> site(&gKavexClassSlot<QuarnWebRequest>,
                                                                                         "SetCustomMethod", 1);
        return site(self, method);
    }
    static int32_t GetError(QuarnWebRequest* self)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "GetError", 0);
        return site(self);
    }
    static KavexString* GetUrl(QuarnWebRequest* self)
    {
        static const KavexInternalCallSite<KavexString*(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "GetUrl", 0);
        return site(self);
    }
    static int32_t SetUrl(QuarnWebRequest* self, KavexString* url)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, KavexString*)> site(&gKavexClassSlot<QuarnWebRequest>, "SetUrl", 1);
        return site(self, url);
    }
    static int32_t SetChunked(QuarnWebRequest* self, bool chunked)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, bool)> site(&gKavexClassSlot<QuarnWebRequest>, "SetChunked", 1);
        return site(self, chunked);
    }
    static int32_t SetRequestHeader(QuarnWebRequest* self, KavexString* name, KavexString* value)
    {
        // The extern has its own name because SetRequestHeader is registered as a managed method,
        // which checks its arguments before it comes here.
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, KavexString*, KavexString*)> site(
            &gKavexClassSlot<QuarnWebRequest>, "InternalSetRequestHeader", 2);
        return site(self, name, value);
    }
    static int32_t SetUploadHandler(QuarnWebRequest* self, UploadHandler* handler)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, UploadHandler*)> site(&gKavexClassSlot<QuarnWebRequest>,
                                                                                           "SetUploadHandler", 1);
        return site(self, handler);
    }
    static int32_t SetDownloadHandler(QuarnWebRequest* self, DownloadHandler* handler)
    {
        static const KavexInternalCallSite<int32_t(QuarnWebRequest*, DownloadHandler*)> site(&gKavexClassSlot<QuarnWebRequest>,
                                                                                             "SetDownloadHandler", 1);
        return site(self, handler);
    }
    static KavexString* GetWebErrorString(int32_t error)
    {
        // A static extern, so the error code itself is the one counted parameter. It needs no
        // request and works from the code alone.
        static const KavexInternalCallSite<KavexString*(int32_t)> site(&gKavexClassSlot<QuarnWebRequest>, "GetWebErrorString", 1);
        return site(error);
    }
};

// A non-zero engine answer: System.InvalidOperationException with the error's text.
void CheckWebError(int32_t error)
{
    // Zero is the success path and returns without asking the engine for any text.
    if (error == 0)
        return;
    KavexString* text = RequestCalls::GetWebErrorString(error);
    // The engine may have no text for a code. The fallback keeps the exception from being built
    // from a null string.
    const std::string message = text ? CorlibStringToUTF8(text) : "Unknown error";
    RaiseInvalidOperation(message.c_str());
}

// Setters call this before they touch the engine, so a request that was already sent raises with
// the setter's own message and keeps its old value.
void CheckModifiable(QuarnWebRequest* request, const char* message)
{
    if (!request->get_isModifiable())
        RaiseInvalidOperation(message);
}

// The override of a virtual method of a handler class that the object's class
// has, found through the base class's own declaration.
KavexObject* InvokeVirtual(KavexObject* self, KavexClass* declaring, const char* name, int32_t parameterCount, void** arguments)
{
    // The lookup has two steps: the base class's declaration is found by name and parameter count,
    // then the object's class gives its override of it. A script subclass is reached this way. If
    // a registered name or count changes, the lookup fails and the result is null with no
    // exception.
    KavexMethod* declared = QuarnEngine::CoreFindDeclaredMethod(declaring, name, parameterCount);
    KavexMethod* method = declared ? KavexObjectGetVirtualMethod(self, declared) : nullptr;
    if (!method)
        return nullptr;
    // An exception raised by the override does not come back as a null result, so null means a
    // missing method or an override that returned null or nothing.
    return QuarnEngine::CoreInvokeOrRaise(method, self, arguments);
}

// Each handler class registers its own Release, so there is one wrapper for each class slot.
// DisposeHandler takes the matching one as a function pointer.
void ReleaseDownloadHandler(DownloadHandler* self)
{
    static const KavexInternalCallSite<void(DownloadHandler*)> site(&gKavexClassSlot<DownloadHandler>, "Release", 0);
    site(self);
}

void ReleaseUploadHandler(UploadHandler* self)
{
    static const KavexInternalCallSite<void(UploadHandler*)> site(&gKavexClassSlot<UploadHandler>, "Release", 0);
    site(self);
}

void ReleaseCertificateHandler(CertificateHandler* self)
{
    static const KavexInternalCallSite<void(CertificateHandler*)> site(&gKavexClassSlot<CertificateHandler>, "Release", 0);
    site(self);
}

// A static extern, so the handler is its one counted parameter. It is declared on DownloadHandler
// although DownloadHandlerBuffer is its user here.
ByteArray* InternalGetByteArray(DownloadHandler* handler)
{
    static const KavexInternalCallSite<ByteArray*(DownloadHandler*)> site(&gKavexClassSlot<DownloadHandler>, "InternalGetByteArray", 1);
    return site(handler);
}

// The charset parameter of a content type, or "" when it names none.
std::string CharsetOf(const std::string& contentType)
{
    // Only A to Z are changed, by adding 32, so the copy keeps the byte length of the original. An
    // index found in the copy is therefore valid in contentType, from which the value is taken in
    // its original case.
    std::string lower = contentType;
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    const size_t parameter = lower.find(kCharsetParameter);
    if (parameter == std::string::npos)
        return "";
    // sizeof counts the closing zero, so 7 is added to step over the word. In text/html;
    // Charset="UTF-8"; x=1 the word is at 11, the equals sign is found at 18 and the value starts
    // at 19.
    const size_t equals = contentType.find('=', parameter + sizeof(kCharsetParameter) - 1);
    if (equals == std::string::npos)
        return "";
    // Cut at the next parameter before the quotes are trimmed, so that a
    // quoted name followed by another parameter is read whole.
    std::string value = contentType.substr(equals + 1);
    // Without a semicolon find gives npos and substr keeps the whole rest. In the example above
    // this leaves "UTF-8" with its quotes.
    value = value.substr(0, value.find(';'));
    const auto trim = [&value](const char* set) {
        const size_t begin = value.find_first_not_of(set);
        const size_t end = value.find_last_not_of(set);
        // A value made up only of characters from the set has no first kept position and becomes
        // empty, which the caller treats as no charset.
        value = begin == std::string::npos ? std::string() : value.substr(begin, end - begin + 1);
    };
    // White space has to go first, since a quote behind a space would not be at the edge for the
    // second trim. Single and double quotes are both removed.
    trim(" \t\r\n");
    trim("'\"");
    return value;
}

// Bodies registered for scripts that are not part of the shared class type. Objects are allocated
// as the base class and cast to this struct, so it must add no fields; the same holds for the
// other Members structs.
struct DownloadHandlerMembers : DownloadHandler
{
    // The default text of a handler: its bytes decoded with the charset of the content type, or as
    // UTF-8 when none is named. GetData dispatches virtually, so a subclass that supplies only its
    // bytes still gets this decoding.
    KavexString* GetText()
    {
        ByteArray* data = GetData();
        // No bytes give an empty string rather than null, and the content type is not read at all.
        if (!data || data->Length() == 0)
            return KavexStringNew("");
        System::Text::Encoding* encoding = CorlibEncodingUTF8();
        const std::string charset = CharsetOf(CorlibStringToUTF8(GetContentType()));
        if (!charset.empty())
        {
            std::string error;
            System::Text::Encoding* named = CorlibEncodingFind(charset, error);
            // An unknown charset is not an error for the script: UTF-8 stays in place and a
            // warning names the charset and the reason from the lookup.
            if (named)
                encoding = named;
            else
            {
                const std::string warning = "Unsupported charset '" + charset + "' in the content type (" + error + "); decoding as UTF-8";
                QuarnEngine::DebugLogWarning(KavexStringNew(warning.c_str()), nullptr);
            }
        }
        return CorlibEncodingGetString(encoding, data->Data(), data->Length());
    }
    // The base handler keeps no bytes. A subclass that does not override GetData therefore has
    // null data and an empty text.
    ByteArray* GetDataBase() { return nullptr; }
    void Finalize() { Dispose(); }
};

struct DownloadHandlerBufferMembers : DownloadHandlerBuffer
{
    void ctor()
    {
        static const KavexInternalCallSite<void*(DownloadHandlerBuffer*)> site(&gKavexClassSlot<DownloadHandlerBuffer>, "Create", 1);
        // The native object is made for this managed one, and its pointer marks the handler as
        // live until DisposeHandler clears it.
        m_Ptr = site(this);
    }
    ByteArray* GetData() { return InternalGetByteArray(this); }
};

struct UploadHandlerMembers : UploadHandler
{
    // The base handler ignores a content type, so set_contentType has no effect on a subclass
    // without its own SetContentType.
    void SetContentTypeBase(KavexString*) {}
    void Finalize() { Dispose(); }
};

struct UploadHandlerRawMembers : UploadHandlerRaw
{
    void ctor(ByteArray* data)
    {
        // Null and empty differ: null creates a handler with no data, while an array of length 0
        // raises ArgumentException. The check runs before Create, so a refused array leaves no
        // native object behind. Post turns an empty form body into null for this reason.
        if (data && data->Length() == 0)
            RaiseArgument("Cannot send an empty body: pass null to send no data");
        static const KavexInternalCallSite<void*(UploadHandlerRaw*, ByteArray*)> site(&gKavexClassSlot<UploadHandlerRaw>, "Create", 2);
        m_Ptr = site(this, data);
    }
    void SetContentType(KavexString* contentType)
    {
        static const KavexInternalCallSite<void(UploadHandlerRaw*, KavexString*)> site(&gKavexClassSlot<UploadHandlerRaw>,
                                                                                       "InternalSetContentType", 1);
        site(this, contentType);
    }
};

struct CertificateHandlerMembers : CertificateHandler
{
    // The default answer is a refusal. A certificate is accepted only when a subclass overrides
    // this and returns true.
    bool ValidateCertificate(ByteArray*) { return false; }
    bool ValidateCertificateNative(ByteArray* certificateData)
    {
        // A reference argument goes into the array as the object pointer itself, not as the
        // address of a variable that holds it.
        void* arguments[] = {certificateData};
        KavexObject* result = InvokeVirtual(this, gKavexClassSlot<CertificateHandler>, "ValidateCertificate", 1, arguments);
        // The override's bool comes back boxed. A null result, such as from a failed method
        // lookup, counts as a refusal.
        return result && *static_cast<const bool*>(KavexObjectUnbox(result));
    }
    void Finalize() { Dispose(); }
};

struct QuarnWebRequestMembers : QuarnWebRequest
{
    // The native request must exist before the two setters run, because both ask the engine
    // whether the request is modifiable. A bad URL or an empty method raises from here, with m_Ptr
    // already set for Dispose to release.
    void ctor(KavexString* url, KavexString* method)
    {
        m_Ptr = RequestCalls::Create();
        // A new request owns its handlers by default. Clearing a flag before Dispose keeps that
        // handler alive, for example to use it after the request has gone.
        m_OwnsCertificateHandler = true;
        m_OwnsDownloadHandler = true;
        m_OwnsUploadHandler = true;
        set_url(url);
        set_method(method);
    }
    void ctorWithHandlers(KavexString* url, KavexString* method, DownloadHandler* download, UploadHandler* upload)
    {
        // The handlers are attached last, through the checking setters. Null is allowed for either
        // one and leaves the request without it.
        ctor(url, method);
        set_downloadHandler(download);
        set_uploadHandler(upload);
    }
    CertificateHandler* get_certificateHandler() { return m_CertificateHandler; }
    bool get_ownsCertificateHandler() { return m_OwnsCertificateHandler; }
    void set_ownsCertificateHandler(bool value) { m_OwnsCertificateHandler = value; }
    bool get_ownsDownloadHandler() { return m_OwnsDownloadHandler; }
    void set_ownsDownloadHandler(bool value) { m_OwnsDownloadHandler = value; }
    bool get_ownsUploadHandler() { return m_OwnsUploadHandler; }
    void set_ownsUploadHandler(bool value) { m_OwnsUploadHandler = value; }
    // Runs the same path as an explicit Dispose. After an earlier Dispose the pointers are null
    // and nothing is released twice.
    void Finalize() { Dispose(); }
};

struct AsyncOperationMembers : QuarnWebRequestAsyncOperation
{
    QuarnWebRequest* get_webRequest() { return m_webRequest; }
    void set_webRequest(QuarnWebRequest* request) { Store(&m_webRequest, request); }
};

// Shared release for the three handler classes. A handler is live while m_Ptr is set; clearing the
// pointer turns later calls, from Dispose, the finalizer or the owning request, into no-ops.
template <class Handler>
void DisposeHandler(Handler* handler, void (*release)(Handler*))
{
    if (handler->m_Ptr)
    {
        // The release call gets the managed object and not the pointer, so m_Ptr must still be set
        // here and is cleared only afterwards.
        release(handler);
        handler->m_Ptr = nullptr;
    }
}
} // namespace

// ---- Handlers ----

KavexString* DownloadHandler::get_text()
{
    // Goes through the virtual GetText, so a script subclass can replace the text while get_text
    // itself stays non-virtual.
    return static_cast<KavexString*>(InvokeVirtual(this, gKavexClassSlot<DownloadHandler>, "GetText", 0, nullptr));
}

ByteArray* DownloadHandler::GetData()
{
    return static_cast<ByteArray*>(InvokeVirtual(this, gKavexClassSlot<DownloadHandler>, "GetData", 0, nullptr));
}

KavexString* DownloadHandler::GetContentType()
{
    static const KavexInternalCallSite<KavexString*(DownloadHandler*)> site(&gKavexClassSlot<DownloadHandler>, "GetContentType", 0);
    return site(this);
}

void DownloadHandler::Dispose()
{
    DisposeHandler(this, &ReleaseDownloadHandler);
}

DownloadHandlerBuffer* DownloadHandlerBuffer::New()
{
    // The allocation does not set up the native side, so the constructor is called by hand.
    // Without that call m_Ptr would not hold a native object.
    auto* handler = static_cast<DownloadHandlerBufferMembers*>(KavexObjectNew(gKavexClassSlot<DownloadHandlerBuffer>));
    handler->ctor();
    return handler;
}

void UploadHandler::set_contentType(KavexString* contentType)
{
    void* arguments[] = {contentType};
    InvokeVirtual(this, gKavexClassSlot<UploadHandler>, "SetContentType", 1, arguments);
}

void UploadHandler::Dispose()
{
    DisposeHandler(this, &ReleaseUploadHandler);
}

UploadHandlerRaw* UploadHandlerRaw::New(ByteArray* data)
{
    auto* handler = static_cast<UploadHandlerRawMembers*>(KavexObjectNew(gKavexClassSlot<UploadHandlerRaw>));
    // Raises for an empty array, in which case the caller gets no handler.
    handler->ctor(data);
    return handler;
}

void CertificateHandler::Dispose()
{
    DisposeHandler(this, &ReleaseCertificateHandler);
}

// ---- The request ----

QuarnWebRequest* QuarnWebRequest::New(KavexString* url, KavexString* method)
{
    // The request comes without handlers. Get uses the other overload, while Post starts from this
    // one and attaches its handlers itself.
    auto* request = static_cast<QuarnWebRequestMembers*>(KavexObjectNew(gKavexClassSlot<QuarnWebRequest>));
    request->ctor(url, method);
    return request;
}

QuarnWebRequest* QuarnWebRequest::New(KavexString* url, KavexString* method, DownloadHandler* download, UploadHandler* upload)
{
    auto* request = static_cast<QuarnWebRequestMembers*>(KavexObjectNew(gKavexClassSlot<QuarnWebRequest>));
    request->ctorWithHandlers(url, method, download, upload);
    return request;
}

QuarnWebRequest* QuarnWebRequest::Get(KavexString* url)
{
    // A buffer handler is attached so that the response can be read as bytes or text; there is no
    // body to upload.
    return New(url, KavexStringNew(kHttpMethodGet), DownloadHandlerBuffer::New(), nullptr);
}

// A null form still gives a POST request, with an upload handler that holds no data and with no
// added headers.
QuarnWebRequest* QuarnWebRequest::Post(KavexString* url, WebForm* form)
{
    QuarnWebRequest* request = New(url, KavexStringNew(kHttpMethodPost));
    ByteArray* body = nullptr;
    if (form)
    {
        ByteArray* data = form->get_data();
        // An empty array becomes null here, because UploadHandlerRaw raises for one of length 0.
        body = data && data->Length() > 0 ? data : nullptr;
    }
    request->set_uploadHandler(UploadHandlerRaw::New(body));
    request->set_downloadHandler(DownloadHandlerBuffer::New());
    if (form)
    {
        Dictionary<KavexString*, KavexObject*>* headers = form->get_headers();
        // Keys and values are parallel arrays, and m_Count bounds the walk rather than the array
        // lengths, which may include spare room. Each pair passes SetRequestHeader's checks, so a
        // form header with an empty name or a null value raises out of Post.
        for (int32_t i = 0; i < headers->m_Count; ++i)
            request->SetRequestHeader((*headers->m_Keys)[i], static_cast<KavexString*>((*headers->m_Values)[i]));
    }
    return request;
}

KavexString* QuarnWebRequest::get_url()
{
    return RequestCalls::GetUrl(this);
}

void QuarnWebRequest::set_url(KavexString* url)
{
    // The state is checked before the text, so a sent request raises InvalidOperationException
    // even if the new URL is also malformed.
    CheckModifiable(this, "URL cannot be set once the request has been sent");
    std::string normalized, error;
    // A URL that cannot be normalised raises UriFormatException with the reason left in error. The
    // engine receives the normalised text, not the caller's own.
    if (!WebRequestText::NormalizeUrl(CorlibStringToUTF8(url), WebRequestText::kLocalBaseUrl, normalized, error))
        CorlibRaise("UriFormatException", error.c_str());
    CheckWebError(RequestCalls::SetUrl(this, CorlibStringFromUTF8(normalized)));
}

void QuarnWebRequest::set_method(KavexString* method)
{
    if (IsNullOrEmpty(method))
        RaiseArgument("Cannot set the request method to null or an empty text");
    CheckModifiable(this, "The method cannot be set once the request has been sent");
    // Method names are made upper case in ASCII only; other UTF-8 bytes stay as they are. "get"
    // thus matches the table, and "patch" is sent as the custom method "PATCH".
    std::string upper = CorlibStringToUTF8(method);
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    // The position in this table is the number given to the engine: GET is 0, POST 1, PUT 2 and
    // HEAD 3. Reordering the names would send the wrong method.
    static const char* const kStandardMethods[] = {"GET", "POST", "PUT", "HEAD"};
    for (int32_t i = 0; i < 4; ++i)
    {
        if (upper == kStandardMethods[i])
        {
            CheckWebError(RequestCalls::SetMethod(this, i));
            return;
        }
    }
    // Reached only when no table entry matched. The upper-case form is sent, not the caller's
    // spelling.
    CheckWebError(RequestCalls::SetCustomMethod(this, CorlibStringFromUTF8(upper)));
}

// Null means no error. An HTTP error is looked at before a network error, so if both flags are set
// the text describes the response status.
KavexString* QuarnWebRequest::get_error()
{
    const bool httpError = get_isHttpError();
    if (!get_isNetworkError() && !httpError)
        return nullptr;
    if (httpError)
    {
        const int64_t status = get_responseCode();
        // For status 404 this builds "HTTP/1.1 404 " followed by the engine's text for that
        // status. The prefix is fixed and does not reflect the protocol actually used.
        const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + CorlibStringToUTF8(GetHTTPStatusString(status));
        return CorlibStringFromUTF8(text);
    }
    return RequestCalls::GetWebErrorString(RequestCalls::GetError(this));
}

void QuarnWebRequest::set_chunked(bool chunked)
{
    CheckModifiable(this, "Chunked transfer cannot be set once the request has been sent");
    CheckWebError(RequestCalls::SetChunked(this, chunked));
}

void QuarnWebRequest::set_downloadHandler(DownloadHandler* handler)
{
    CheckModifiable(this, "The download handler cannot be changed once the request has been sent");
    // The engine is asked first. If it refuses, the exception leaves m_DownloadHandler on the old
    // handler, so both sides still agree.
    CheckWebError(RequestCalls::SetDownloadHandler(this, handler));
    // The field keeps the handler reachable and tells Dispose what to release. A handler replaced
    // here is not disposed by this setter; its own Dispose or finalizer has to do that.
    Store(&m_DownloadHandler, handler);
}

void QuarnWebRequest::set_uploadHandler(UploadHandler* handler)
{
    CheckModifiable(this, "The upload handler cannot be changed once the request has been sent");
    // Same order as for the download handler: a refusal must leave the field unchanged. Null is
    // passed on as well and detaches the upload handler.
    CheckWebError(RequestCalls::SetUploadHandler(this, handler));
    Store(&m_UploadHandler, handler);
}

int64_t QuarnWebRequest::get_responseCode()
{
    static const KavexInternalCallSite<int64_t(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "get_responseCode", 0);
    return site(this);
}

bool QuarnWebRequest::get_isModifiable()
{
    static const KavexInternalCallSite<bool(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "get_isModifiable", 0);
    return site(this);
}

bool QuarnWebRequest::get_isDone()
{
    static const KavexInternalCallSite<bool(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "get_isDone", 0);
    return site(this);
}

bool QuarnWebRequest::get_isNetworkError()
{
    static const KavexInternalCallSite<bool(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "get_isNetworkError", 0);
    return site(this);
}

bool QuarnWebRequest::get_isHttpError()
{
    static const KavexInternalCallSite<bool(QuarnWebRequest*)> site(&gKavexClassSlot<QuarnWebRequest>, "get_isHttpError", 0);
    return site(this);
}

void QuarnWebRequest::SetRequestHeader(KavexString* name, KavexString* value)
{
    // The arguments are checked before the request's state, so a bad name raises ArgumentException
    // even after sending. An empty value is allowed; only null is refused.
    if (IsNullOrEmpty(name))
        RaiseArgument("Cannot set a request header with a null or empty name");
    if (!value)
        RaiseArgument("Cannot set a request header to null");
    CheckModifiable(this, "Request headers cannot be set once the request has been sent");
    CheckWebError(RequestCalls::SetRequestHeader(this, name, value));
}

// There is no modifiable check here: whether the request can start is the engine's decision. A
// null operation is returned to the caller unchanged.
QuarnWebRequestAsyncOperation* QuarnWebRequest::Send()
{
    QuarnWebRequestAsyncOperation* operation = RequestCalls::BeginWebRequest(this);
    // The link lets a script get from the finished operation back to its request, and keeps the
    // request reachable for as long as the operation is.
    if (operation)
        static_cast<AsyncOperationMembers*>(operation)->set_webRequest(this);
    return operation;
}

void QuarnWebRequest::Abort()
{
    RequestCalls::Abort(this);
}

// Owned handlers are released first, then the native request. The handler calls repeat on a second
// Dispose, but each handler's own pointer check makes them do nothing.
void QuarnWebRequest::Dispose()
{
    if (m_OwnsDownloadHandler && m_DownloadHandler)
        m_DownloadHandler->Dispose();
    if (m_OwnsUploadHandler && m_UploadHandler)
        m_UploadHandler->Dispose();
    if (m_OwnsCertificateHandler && m_CertificateHandler)
        m_CertificateHandler->Dispose();
    if (m_Ptr)
    {
        // Any transfer still running is stopped before the native object is released. Both calls
        // take the request itself, so m_Ptr is cleared only after them.
        RequestCalls::Abort(this);
        RequestCalls::Release(this);
        m_Ptr = nullptr;
    }
}

KavexString* QuarnWebRequest::GetHTTPStatusString(int64_t status)
{
    static const KavexInternalCallSite<KavexString*(int64_t)> site(&gKavexClassSlot<QuarnWebRequest>, "GetHTTPStatusString", 1);
    return site(status);
}

// ---- Registration ----

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "DownloadHandler", DownloadHandler, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    // An instance extern's signature leaves out the receiver, whereas the static one below spells
    // out the handler. The call sites above count their parameters in the same way.
    kx.InternalCall<void()>("Release", 0);
    kx.InternalCall<KavexString*()>("GetContentType", 0);
    kx.StaticInternalCall<ByteArray*(DownloadHandler*)>("InternalGetByteArray", 0);
    kx.Method<&Self::get_text>("get_text");
    // InvokeVirtual finds GetText and GetData by these names, so a rename here has to be made
    // there too. The flags given leave out kKavexMethodPublic, unlike those of Dispose.
    kx.Method<&DownloadHandlerMembers::GetText>("GetText", kKavexMethodVirtual);
    kx.Method<&DownloadHandlerMembers::GetDataBase>("GetData", kKavexMethodVirtual);
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&DownloadHandlerMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "DownloadHandlerBuffer", DownloadHandlerBuffer, DownloadHandler)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<void*(DownloadHandlerBuffer*)>("Create", 0);
    kx.Method<&DownloadHandlerBufferMembers::ctor>(".ctor");
    // Same name and parameter count as the base method, which is what makes the virtual lookup
    // choose this body for buffer handlers.
    kx.Method<&DownloadHandlerBufferMembers::GetData>("GetData", kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "UploadHandler", UploadHandler, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.InternalCall<void()>("Release", 0);
    kx.Method<&Self::set_contentType>("set_contentType");
    kx.Method<&UploadHandlerMembers::SetContentTypeBase>("SetContentType", kKavexMethodVirtual);
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&UploadHandlerMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "UploadHandlerRaw", UploadHandlerRaw, UploadHandler)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<void*(UploadHandlerRaw*, ByteArray*)>("Create", 0);
    kx.InternalCall<void(KavexString*)>("InternalSetContentType", 0);
    kx.Method<&UploadHandlerRawMembers::ctor>(".ctor");
    // Replaces the empty base method, so set_contentType reaches the engine for raw uploads.
    kx.Method<&UploadHandlerRawMembers::SetContentType>("SetContentType", kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "CertificateHandler", CertificateHandler, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.InternalCall<void()>("Release", 0);
    kx.Method<&CertificateHandlerMembers::ValidateCertificate>("ValidateCertificate", kKavexMethodVirtual);
    // Not virtual: it is the fixed entry that dispatches to whichever ValidateCertificate the
    // object's class has.
    kx.Method<&CertificateHandlerMembers::ValidateCertificateNative>("ValidateCertificateNative", 0);
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&CertificateHandlerMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "QuarnWebRequestAsyncOperation", QuarnWebRequestAsyncOperation,
         QuarnEngine::AsyncOperation)
    kx.Flags(kKavexClassPublic);
    // Uses the naming of a C# auto-property's backing field, as the ownership flags of
    // QuarnWebRequest do.
    kx.Field("<webRequest>k__BackingField", &Self::m_webRequest, kKavexFieldPrivate);
    kx.Method<&AsyncOperationMembers::get_webRequest>("get_webRequest");
    kx.Method<&AsyncOperationMembers::set_webRequest>("set_webRequest", 0);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "QuarnWebRequest", QuarnWebRequest, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.Field("m_DownloadHandler", &Self::m_DownloadHandler, kKavexFieldPrivate);
    kx.Field("m_UploadHandler", &Self::m_UploadHandler, kKavexFieldPrivate);
    kx.Field("m_CertificateHandler", &Self::m_CertificateHandler, kKavexFieldPrivate);
    kx.Field("m_Uri", &Self::m_Uri, kKavexFieldPrivate);
    kx.Field("<ownsCertificateHandler>k__BackingField", &Self::m_OwnsCertificateHandler, kKavexFieldPrivate);
    kx.Field("<ownsDownloadHandler>k__BackingField", &Self::m_OwnsDownloadHandler, kKavexFieldPrivate);
    kx.Field("<ownsUploadHandler>k__BackingField", &Self::m_OwnsUploadHandler, kKavexFieldPrivate);
    kx.StaticInternalCall<void*()>("Create", 0);
    kx.InternalCall<void()>("Release", 0);
    kx.InternalCall<QuarnWebRequestAsyncOperation*()>("BeginWebRequest", 0);
    // Abort and the status getters are externs that scripts call directly. The C++ methods of the
    // same names above are wrappers for native callers and are not registered as methods.
    kx.InternalCall<void()>("Abort");
    kx.InternalCall<int32_t(int32_t)>("SetMethod", 0);
    kx.InternalCall<int32_t(KavexString*)>("SetCustomMethod", 0);
    kx.InternalCall<int32_t()>("GetError", 0);
    kx.InternalCall<KavexString*()>("GetUrl", 0);
    kx.InternalCall<int32_t(KavexString*)>("SetUrl", 0);
    kx.InternalCall<int64_t()>("get_responseCode");
    kx.InternalCall<bool()>("get_isModifiable", 0);
    kx.InternalCall<bool()>("get_isDone");
    kx.InternalCall<bool()>("get_isNetworkError");
    kx.InternalCall<bool()>("get_isHttpError");
    kx.InternalCall<int32_t(bool)>("SetChunked", 0);
    kx.InternalCall<int32_t(KavexString*, KavexString*)>("InternalSetRequestHeader", 0);
    kx.InternalCall<int32_t(UploadHandler*)>("SetUploadHandler", 0);
    kx.InternalCall<int32_t(DownloadHandler*)>("SetDownloadHandler", 0);
    kx.StaticInternalCall<KavexString*(int32_t)>("GetWebErrorString", 0);
    kx.StaticInternalCall<KavexString*(int64_t)>("GetHTTPStatusString", 0);
    kx.Method<&QuarnWebRequestMembers::ctor>(".ctor");
    // A second constructor under the same name, told apart by its four parameters against two.
    kx.Method<&QuarnWebRequestMembers::ctorWithHandlers>(".ctor");
    kx.StaticMethod<&Self::Get>("Get");
    kx.StaticMethod<&Self::Post>("Post");
    kx.Method<&Self::get_url>("get_url");
    kx.Method<&Self::set_url>("set_url");
    kx.Method<&Self::set_method>("set_method");
    kx.Method<&Self::get_error>("get_error");
    kx.Method<&Self::set_chunked>("set_chunked");
    kx.Method<&Self::get_downloadHandler>("get_downloadHandler");
    kx.Method<&Self::set_downloadHandler>("set_downloadHandler");
    kx.Method<&Self::get_uploadHandler>("get_uploadHandler");
    kx.Method<&Self::set_uploadHandler>("set_uploadHandler");
    kx.Method<&QuarnWebRequestMembers::get_certificateHandler>("get_certificateHandler");
    kx.Method<&QuarnWebRequestMembers::get_ownsCertificateHandler>("get_ownsCertificateHandler");
    kx.Method<&QuarnWebRequestMembers::set_ownsCertificateHandler>("set_ownsCertificateHandler");
    kx.Method<&QuarnWebRequestMembers::get_ownsDownloadHandler>("get_ownsDownloadHandler");
    kx.Method<&QuarnWebRequestMembers::set_ownsDownloadHandler>("set_ownsDownloadHandler");
    kx.Method<&QuarnWebRequestMembers::get_ownsUploadHandler>("get_ownsUploadHandler");
    kx.Method<&QuarnWebRequestMembers::set_ownsUploadHandler>("set_ownsUploadHandler");
    kx.Method<&Self::SetRequestHeader>("SetRequestHeader");
    kx.Method<&Self::Send>("Send");
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&QuarnWebRequestMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "QuarnWebRequestMethod", QuarnWebRequestMethod, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Makes the enum a nested type of QuarnWebRequest, so a lookup has to go through that class.
    kx.NestedIn<QuarnWebRequest>();
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "QuarnWebRequestError", QuarnWebRequestError, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<QuarnWebRequest>();
KX_END()
