#pragma once
// The shell's URL layer for the network transport: one delegate per
// transfer attempt turns the transfer's events (on the web operation queue
// of Platform/Net) into the transport's callbacks, and the four session
// functions are what the transport calls through WebRequestShell.h.
#include <cstdint>
#include "Platform/Net/WebSession.h"

class HeaderHelper;
class TransportiPhone;

class QuarnWebRequestDelegate : public Net::WebSessionEvents
{
public:
    static QuarnWebRequestDelegate* NewDelegate(TransportiPhone* udata);

    void OnResponseStatus(int status) override;
    void OnResponseHeader(const char* name, const char* value) override;
    void OnResponseComplete(int64_t estimatedLength) override;
    void OnResponseData(const uint8_t* bytes, uint32_t length, int64_t estimatedLength) override;
    const uint8_t* GetUploadChunk(uint32_t* inOutSize) override;
    void ConsumeUpload(uint32_t bytes) override;
    void OnError(int webError) override;
    void OnComplete() override;
    bool ValidateServerCertificate(const uint8_t* der, uint32_t length) override;

    void UpdateEstimatedContentLength(int64_t length);

    TransportiPhone* udata = nullptr;
    Net::WebSession* task = nullptr;
    bool wantCertificateCallback = false;

private:
    int64_t m_EstimatedContentLength = 0;
};

void* CreateWebRequestSession(TransportiPhone* transport, const char* method, const HeaderHelper& headers,
                              const char* url);
int32_t StartWebRequestTask(void* session, bool hasBody, uint64_t timeoutMs, bool wantCertificateCallback);
void DestroyWebRequestSession(void* session);
void CancelWebRequestTask(void* session);

// Hands the four functions to the web request module (at shell start-up).
void InstallWebRequestShellFunctions();
