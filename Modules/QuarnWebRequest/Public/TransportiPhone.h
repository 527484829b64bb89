#pragma once
// The network transport of every URL that is not a file URL: HTTP and HTTPS
// through the platform's URL layer, asynchronous. Until that layer carries
// requests, Perform refuses with "Unsupported Protocol".
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestTransport.h"

class TransportiPhone : public QuarnWebRequestTransport
{
public:
    void Abort() override {}
    void Close() override {}
    void CompleteTransfer() override {}
    QuarnWebRequestError GetError() override { return kWebErrorOK; }
    QuarnWebRequestError Perform(const TransportRequestInfo&) override { return kWebErrorUnsupportedProtocol; }
    QuarnWebRequestError GetResultError() override { return kWebErrorOK; }
    int64_t GetResponseCode() override { return 0; }
    bool IsSynchronous() override { return false; }
    bool CanRedirectTo(const core::string& url) override;
};

// "http://" or "https://", in any letter case.
bool IsHTTPURL(const core::string& url);
