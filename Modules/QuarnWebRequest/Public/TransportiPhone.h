#pragma once
// The network transport of every URL that is not a file URL: HTTP and HTTPS
// through the application shell's URL layer (WebRequestShell.h),
// asynchronous. The layer never follows a redirect: the request repeats the
// transfer itself, on a new session of this transport.
#include <atomic>
#include <mutex>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestTransport.h"

class TransportiPhone : public QuarnWebRequestTransport
{
public:
    TransportiPhone() = default;
    ~TransportiPhone() override;

    void Abort() override;
    void Close() override;
    void CompleteTransfer() override;
    QuarnWebRequestError GetError() override;
    QuarnWebRequestError Perform(const TransportRequestInfo& info) override;
    QuarnWebRequestError GetResultError() override;
    int64_t GetResponseCode() override;
    bool IsSynchronous() override { return false; }
    bool CanRedirectTo(const core::string& url) override;

    // Events of the shell's session, on its web operation queue.
    void OnResponseStatus(int32_t status);
    void OnResponseHeader(const char* name, const char* value);
    void OnResponseComplete(int64_t estimatedLength);
    void OnResponseData(const uint8_t* bytes, uint32_t length, int64_t estimatedLength);
    const uint8_t* GetUploadChunk(uint32_t* inOutSize);
    void ConsumeUpload(uint32_t bytes);
    // A web error code, recorded while none is.
    void OnError(int32_t webError);
    void OnComplete();
    // True when the request's certificate handler accepts the server's
    // certificate (DER); false without a handler or for bytes that do not parse.
    bool ValidateServerCertificate(const uint8_t* der, uint32_t length);

private:
    void AbortWithError(QuarnWebRequestError code);
    // The timeout of the attempt has passed: aborted with 14.
    bool CheckTimedOut();
    void FinishAttempt(bool onTransferThread);
    void DestroySession();

    QuarnWebRequest* m_Request = nullptr;
    UploadHandler* m_Upload = nullptr;
    std::atomic<DownloadHandler*> m_Download{nullptr};
    StatusHelper* m_Response = nullptr;
    CertificateHandler* m_Certificate = nullptr;
    std::mutex m_SessionMutex;
    void* m_Session = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_Active{false};
    std::atomic<int32_t> m_Error{0};
    double m_StartTime = 0;
    double m_Timeout = 0;
};

// "http://" or "https://", in any letter case.
bool IsHTTPURL(const core::string& url);
