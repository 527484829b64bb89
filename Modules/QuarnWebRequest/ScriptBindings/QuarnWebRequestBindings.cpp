/*
 * Connects the managed request and handler classes to their native objects. The Create functions
 * return a native pointer that carries one reference, later calls read it back from the managed
 * object, and the Release functions give that reference up. Strings and arrays are converted on
 * the way through. The request's setters pass native error codes back as integers, while
 * BeginWebRequest and InternalGetByteArray raise managed exceptions for the failures they detect.
 */
#include "Modules/QuarnWebRequest/ScriptBindings/QuarnWebRequestBindings.h"
#include <cstring>
#include "Modules/QuarnWebRequest/Public/CertificateHandler.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestAsyncOperation.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"

namespace
{
QuarnWebRequest& Self(ScriptingObjectPtr self)
{
    // Gives a reference, so callers need no null test: a missing owner or handle has already
    // raised by then.
    return Scripting::GetNativePtrSelf<QuarnWebRequest>(self);
}

core::string ToCoreString(ScriptingStringPtr text)
{
    // Makes a copy under the module's own memory label, which the native call can use without
    // touching the managed string.
    return core::string(Scripting::ScriptingStringToCoreString(text), kMemWebRequest);
}

ScriptingStringPtr ToScriptingString(const core::string& text)
{
    // Passes the length along, so the text is not cut at a zero byte inside it.
    return Scripting::NewStringWithLength(text.c_str(), text.size());
}

template <class Handler>
void ReleaseHandler(ScriptingObjectPtr self)
{
    // Drops only the managed side's reference. A request or transport that still shares the
    // handler keeps it alive. Handler must be the type the pointer was stored as, because the
    // managed field holds a bare address.
    Scripting::GetNativePtrSelf<Handler>(self).Release();
}
} // namespace

// ---- The request ----

void* QuarnWebRequestBindings::Create()
{
    // The type is fixed before it becomes void*, because Self reads the address back as a
    // QuarnWebRequest.
    return static_cast<QuarnWebRequest*>(QuarnWebRequest::Create());
}

void QuarnWebRequestBindings::Release(ScriptingObjectPtr self)
{
    Self(self).Release();
}

ScriptingObjectPtr QuarnWebRequestBindings::BeginWebRequest(ScriptingObjectPtr self)
{
    QuarnWebRequest& request = Self(self);
    // Checked before an operation is made, so a second call cannot replace the operation of a
    // request already sent.
    if (request.GetState() != kWebRequestCreated)
        Scripting::RaiseInvalidOperationException("QuarnWebRequest has already been sent; cannot begin sending the request again");
    QuarnWebRequestAsyncOperation* operation = QuarnWebRequestAsyncOperation::Create(request);
    // Set before Begin, so that a request which ends at once already has its operation.
    request.SetAsyncOperation(operation);
    const QuarnWebRequestError result = request.Begin();
    // Codes below kWebErrorUnknown mean the request was started; that code and those above it are
    // failures.
    if (result < kWebErrorUnknown)
    {
        // The wrapper owns the binding's reference; the operation keeps the
        // wrapper alive until it completes.
        return WrapAsyncOperation(operation, CommonScriptingClasses::GetClassOrError("QuarnEngine.QuarnWebRequestModule.dll",
                                                                                     "QuarnEngine.Networking", "QuarnWebRequestAsyncOperation"));
    }
    // No wrapper takes over the binding's reference on this path, so it is dropped here, before
    // the raise below can leave the function.
    operation->Release();
    // An abort before sending is not treated as misuse: the script gets null instead of an
    // exception.
    if (result == kWebErrorAborted)
        return nullptr;
    // Some codes have no text, hence the fallback. The function has no return after the raise and
    // relies on it not coming back.
    const char* text = ::GetWebErrorString(result);
    Scripting::RaiseInvalidOperationException("%s", text ? text : "Unknown error");
}

void QuarnWebRequestBindings::Abort(ScriptingObjectPtr self)
{
    Self(self).Abort();
}

int32_t QuarnWebRequestBindings::SetMethod(ScriptingObjectPtr self, int32_t method)
{
    QuarnWebRequest& request = Self(self);
    // The number comes from managed code, so it is checked before the cast; one outside Get to
    // Head returns an error code and leaves the request's method alone.
    if (method < kWebRequestMethodGet || method > kWebRequestMethodHead)
        return kWebErrorUnknown;
    return request.SetMethod(static_cast<QuarnWebRequestMethod>(method));
}

int32_t QuarnWebRequestBindings::SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    // The owner is read first, so a null one raises before any text is converted; the other
    // setters that take text keep this order.
    QuarnWebRequest& request = Self(self);
    return request.SetCustomMethod(ToCoreString(method));
}

int32_t QuarnWebRequestBindings::GetError(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetError());
}

ScriptingStringPtr QuarnWebRequestBindings::GetUrl(ScriptingObjectPtr self)
{
    // Builds a new managed string on each call, so a script that needs the URL often should keep
    // the result.
    return ToScriptingString(Self(self).GetUrl());
}

int32_t QuarnWebRequestBindings::SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    QuarnWebRequest& request = Self(self);
    return request.SetUrl(ToCoreString(url));
}

int64_t QuarnWebRequestBindings::get_responseCode(ScriptingObjectPtr self)
{
    return Self(self).GetResponseCode();
}

bool QuarnWebRequestBindings::get_isModifiable(ScriptingObjectPtr self)
{
    return Self(self).IsModifiable();
}

bool QuarnWebRequestBindings::get_isDone(ScriptingObjectPtr self)
{
    return Self(self).IsDone();
}

bool QuarnWebRequestBindings::get_isNetworkError(ScriptingObjectPtr self)
{
    return Self(self).IsNetworkError();
}

bool QuarnWebRequestBindings::get_isHttpError(ScriptingObjectPtr self)
{
    return Self(self).IsHttpError();
}

int32_t QuarnWebRequestBindings::SetChunked(ScriptingObjectPtr self, bool chunked)
{
    return Self(self).SetChunked(chunked);
}

int32_t QuarnWebRequestBindings::InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingStringPtr value)
{
    QuarnWebRequest& request = Self(self);
    // Both texts become native copies first; a refused header comes back as an error code, not as
    // an exception.
    return request.SetRequestHeader(ToCoreString(name), ToCoreString(value));
}

int32_t QuarnWebRequestBindings::SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    QuarnWebRequest& request = Self(self);
    // Unlike the owner, the handler may be null or have no native object; the request then
    // receives a null pointer. A handler that is set is shared with the request, so the managed
    // side still has to release its own reference.
    return request.SetUploadHandler(Scripting::GetNativePtr<UploadHandler>(handler));
}

int32_t QuarnWebRequestBindings::SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    QuarnWebRequest& request = Self(self);
    // Null is passed on here in the same way as for the upload handler.
    return request.SetDownloadHandler(Scripting::GetNativePtr<DownloadHandler>(handler));
}

ScriptingStringPtr QuarnWebRequestBindings::GetWebErrorString(int32_t error)
{
    // The leading :: is needed: without it the name would find this binding itself instead of the
    // native function.
    const char* text = ::GetWebErrorString(error);
    // A code without text gives a null string, so managed callers must allow for one.
    return text ? Scripting::NewString(text) : nullptr;
}

ScriptingStringPtr QuarnWebRequestBindings::GetHTTPStatusString(int64_t status)
{
    return Scripting::NewString(::GetHTTPStatusString(status));
}

// ---- Handlers ----

void DownloadHandlerBindings::Release(ScriptingObjectPtr self)
{
    ReleaseHandler<DownloadHandler>(self);
}

ScriptingStringPtr DownloadHandlerBindings::GetContentType(ScriptingObjectPtr self)
{
    return ToScriptingString(Scripting::GetNativePtrSelf<DownloadHandler>(self).CopyContentType());
}

ScriptingArrayPtr DownloadHandlerBindings::InternalGetByteArray(ScriptingObjectPtr handler)
{
    DownloadHandler* native = Scripting::GetNativePtr<DownloadHandler>(handler);
    // GetNativePtr can give null, unlike the self variant, so this call can raise an exception
    // that names the handler.
    if (!native)
        Scripting::RaiseNullReferenceExceptionFormatted("DownloadHandler has already been destroyed");
    // The body is copied out first, so the size checked, the array's length and the bytes copied
    // belong to one snapshot even if data is still arriving. The body is in memory twice until
    // this returns.
    dynamic_array<uint8_t> body(kMemWebRequest);
    native->CopyData(body);
    // The array length is cast to 32 bits below; without this test a body of 4294967301 bytes
    // would become an array of 5.
    if (body.size() > UINT32_MAX)
        Scripting::RaiseInvalidOperationException("The downloaded body of %llu bytes is too large for a managed array",
                                                  static_cast<unsigned long long>(body.size()));
    ScriptingArrayPtr bytes = Scripting::NewScriptingArray(GetCommonScriptingClasses()->byteClass, 1, uint32_t(body.size()));
    // An empty body gives an array of length zero, not null, and skips the copy.
    if (bytes && !body.empty())
        memcpy(Scripting::GetScriptingArrayStart<uint8_t>(bytes), body.data(), body.size());
    return bytes;
}

void* DownloadHandlerBufferBindings::Create(ScriptingObjectPtr managed)
{
    // Converted to the base type first, since the shared DownloadHandler calls read the address
    // back as that type. The handler starts with one reference, which
    // DownloadHandlerBindings::Release gives back.
    return static_cast<DownloadHandler*>(DownloadHandlerBuffer::Create(managed));
}

void UploadHandlerBindings::Release(ScriptingObjectPtr self)
{
    ReleaseHandler<UploadHandler>(self);
}

void* UploadHandlerRawBindings::Create(ScriptingObjectPtr managed, ScriptingArrayPtr data)
{
    // A null array and an empty one are treated alike: size 0 and a null pointer, without asking
    // for the start of the array.
    const size_t size = data ? Scripting::GetScriptingArraySize(data) : 0;
    const uint8_t* bytes = size ? Scripting::GetScriptingArrayStart<uint8_t>(data) : nullptr;
    // Stored as an UploadHandler for the same reason as the download buffer: Release and
    // InternalSetContentType read it back as that type.
    return static_cast<UploadHandler*>(UploadHandlerRaw::Create(managed, bytes, size));
}

void UploadHandlerRawBindings::InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr contentType)
{
    UploadHandler& handler = Scripting::GetNativePtrSelf<UploadHandler>(self);
    // Goes through the base class, so it does not depend on which kind of upload handler the
    // managed object holds.
    handler.SetContentType(ToCoreString(contentType));
}

void CertificateHandlerBindings::Release(ScriptingObjectPtr self)
{
    // A request that still has the certificate handler set keeps it alive through its own
    // reference.
    ReleaseHandler<CertificateHandler>(self);
}
