#pragma once
// The internal calls of the managed web request module: each reads the native
// object from its managed owner's first field (a null owner or a zero handle
// raises ArgumentNullException for "_quarn_self") and forwards to the
// request or handler. Queries of a running request read atomics or copies
// taken under the request's and handler's locks.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace QuarnWebRequestBindings
{
void* Create();
void Release(ScriptingObjectPtr self);
// The script's async operation, or null when the request was aborted before sending.
ScriptingObjectPtr BeginWebRequest(ScriptingObjectPtr self);
void Abort(ScriptingObjectPtr self);
int32_t SetMethod(ScriptingObjectPtr self, int32_t method);
int32_t SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method);
int32_t GetError(ScriptingObjectPtr self);
ScriptingStringPtr GetUrl(ScriptingObjectPtr self);
int32_t SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url);
int64_t get_responseCode(ScriptingObjectPtr self);
bool get_isModifiable(ScriptingObjectPtr self);
bool get_isDone(ScriptingObjectPtr self);
bool get_isNetworkError(ScriptingObjectPtr self);
bool get_isHttpError(ScriptingObjectPtr self);
int32_t SetChunked(ScriptingObjectPtr self, bool chunked);
int32_t InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingStringPtr value);
int32_t SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
int32_t SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
ScriptingStringPtr GetWebErrorString(int32_t error);
ScriptingStringPtr GetHTTPStatusString(int64_t status);
} // namespace QuarnWebRequestBindings

namespace DownloadHandlerBindings
{
void Release(ScriptingObjectPtr self);
ScriptingStringPtr GetContentType(ScriptingObjectPtr self);
// A handler without a native object raises NullReferenceException.
ScriptingArrayPtr InternalGetByteArray(ScriptingObjectPtr handler);
} // namespace DownloadHandlerBindings

namespace DownloadHandlerBufferBindings
{
void* Create(ScriptingObjectPtr managed);
} // namespace DownloadHandlerBufferBindings

namespace UploadHandlerBindings
{
void Release(ScriptingObjectPtr self);
} // namespace UploadHandlerBindings

namespace UploadHandlerRawBindings
{
void* Create(ScriptingObjectPtr managed, ScriptingArrayPtr data);
void InternalSetContentType(ScriptingObjectPtr self, ScriptingStringPtr contentType);
} // namespace UploadHandlerRawBindings

namespace CertificateHandlerBindings
{
void Release(ScriptingObjectPtr self);
} // namespace CertificateHandlerBindings
