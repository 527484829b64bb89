#pragma once
// What may accept a server's certificate chain during the TLS handshake of a
// request. Nothing in the module creates one.
#include "Modules/QuarnWebRequest/Public/WebRequestHandler.h"

struct TLSCertificateList;

class CertificateHandler : public WebRequestHandler
{
public:
    // True accepts the chain.
    virtual bool Validate(const TLSCertificateList& chain) = 0;
};
