#pragma once
// The managed classes and methods that the engine code of the web request module calls, one slot
// each in this order, resolved in "QuarnEngine.QuarnWebRequestModule.dll" once per scripting
// domain. Read slots through GetQuarnWebRequestScriptingClasses every time: a domain set-up
// replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_QUARN_WEB_REQUEST_SCRIPTING_CLASSES(X) \
    X(CertificateHandler_ValidateCertificateNative, Method, "QuarnEngine.Networking", "CertificateHandler", "ValidateCertificateNative") \
    X(DownloadHandler_ReceiveData, QuietMethod, "QuarnEngine.Networking", "DownloadHandler", "ReceiveData") \
    X(DownloadHandler_GetProgress, QuietMethod, "QuarnEngine.Networking", "DownloadHandler", "GetProgress") \
    X(DownloadHandler_CompleteContent, QuietMethod, "QuarnEngine.Networking", "DownloadHandler", "CompleteContent") \
    X(DownloadHandler_ReceiveContentLengthHeader, QuietMethod, "QuarnEngine.Networking", "DownloadHandler", "ReceiveContentLengthHeader") \
    X(QuarnWebRequestAsyncOperation, QuietClass, "QuarnEngine.Networking", "QuarnWebRequestAsyncOperation", "") \
    X(WebRequestUtils_RedirectTo, Method, "QuarnEngineInternal", "WebRequestUtils", "RedirectTo")

struct QuarnWebRequestScriptingClasses
{
    QUARN_QUARN_WEB_REQUEST_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(QuarnWebRequest)
