#pragma once
// What may accept a server's certificate chain during the TLS handshake of a
// request. Counted like the other handlers; nothing in the module creates one.
#include <atomic>
#include <cstdint>

struct TLSCertificateList;

class CertificateHandler
{
public:
    CertificateHandler(const CertificateHandler&) = delete;
    CertificateHandler& operator=(const CertificateHandler&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys the handler and frees it under "WebRequest".
    void Release();

    virtual ~CertificateHandler() = default;
    // True accepts the chain.
    virtual bool Validate(const TLSCertificateList& chain) = 0;

protected:
    CertificateHandler() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
};
