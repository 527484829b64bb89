#pragma once
// The module's records over mbedTLS, shared by its units only.
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>
#include "Runtime/ScriptingBackend/Kavex/ScriptingTLS_Kavex.h"

struct TLSKey
{
    mbedtls_pk_context pk;
};

// The head node is the list; an empty list is a head node without data.
struct TLSCertificateList
{
    mbedtls_x509_crt chain;
};

// Null for the invalid handle (and for 0).
mbedtls_x509_crt* CertificateFromRef(TLSCertificateRef ref);
TLSCertificateList* ListFromRef(TLSCertificateListRef ref);
TLSKey* KeyFromRef(TLSKeyRef ref);

// The trusted roots of the configured CA bundle, loaded on first use (and
// again when the setting changes), held locked while the object lives.
class TLSTrustedBundleLock
{
public:
    TLSTrustedBundleLock();
    ~TLSTrustedBundleLock();
    TLSTrustedBundleLock(const TLSTrustedBundleLock&) = delete;
    TLSTrustedBundleLock& operator=(const TLSTrustedBundleLock&) = delete;

    // Null when the bundle could not be read or held no certificate.
    TLSCertificateList* List() const { return m_List; }
    // mbedTLS's result of the last load (negative on failure).
    int LoadResult() const { return m_LoadResult; }

private:
    TLSCertificateList* m_List = nullptr;
    int m_LoadResult = 0;
};
