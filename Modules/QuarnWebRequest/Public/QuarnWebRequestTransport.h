#pragma once
// What carries a request's transfer attempts. A request makes one transport,
// on first use, for the URL it begins with (the file transport for file URLs,
// the network transport otherwise) and owns it.
//
// A synchronous transport carries the whole attempt inside Perform, on the
// request's worker. An asynchronous one starts it there and reports its end,
// from its own thread, through QuarnWebRequest::OnTransportComplete; it feeds
// the download handler and fills the attempt's response record meanwhile.
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestError.h"
#include "Runtime/Containers/CoreString.h"

class CertificateHandler;
class DownloadHandler;
class HeaderHelper;
class QuarnWebRequest;
class StatusHelper;
class UploadHandler;

// One transfer attempt, built on the worker's stack.
struct TransportRequestInfo
{
    core::string url;
    uint64_t timeoutMs = 0;
    uint32_t method = 0;
    core::string customMethod;
    bool chunked = false;
    const HeaderHelper* headers = nullptr;
    // Null when the attempt sends no body (a redirect hop other than 307).
    UploadHandler* upload = nullptr;
    DownloadHandler* download = nullptr;
    // The record of this attempt's response.
    StatusHelper* response = nullptr;
    CertificateHandler* certificate = nullptr;
    QuarnWebRequest* request = nullptr;
};

class QuarnWebRequestTransport
{
public:
    QuarnWebRequestTransport() = default;
    QuarnWebRequestTransport(const QuarnWebRequestTransport&) = delete;
    QuarnWebRequestTransport& operator=(const QuarnWebRequestTransport&) = delete;

    virtual ~QuarnWebRequestTransport() = default;
    // Any thread: stop the transfer; later results report 17.
    virtual void Abort() = 0;
    // The end of every request: per-transfer resources go.
    virtual void Close() = 0;
    // The end of a request without error, before Close.
    virtual void CompleteTransfer() = 0;
    virtual QuarnWebRequestError GetError() = 0;
    virtual QuarnWebRequestError Perform(const TransportRequestInfo& info) = 0;
    // The error to record once a response is complete.
    virtual QuarnWebRequestError GetResultError() = 0;
    virtual int64_t GetResponseCode() = 0;
    virtual bool IsSynchronous() = 0;
    // Whether a redirect hop of this transport may lead to the URL; a hop
    // elsewhere ends the request with 30.
    virtual bool CanRedirectTo(const core::string& url) = 0;
};
