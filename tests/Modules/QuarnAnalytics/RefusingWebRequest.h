#pragma once
// A web request aborted before it began, so that Begin refuses it: in place
// of the REST clients' requests it makes every request fail to start.
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"

inline QuarnWebRequest* RefusingWebRequest()
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    request->Abort();
    return request;
}
