// Keys, certificate lists, chain verification and random bytes over mbedTLS.
#include <cstring>
#include <new>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>
#include "Modules/TLS/Public/TLS.h"
#include "Modules/TLS/TLSMbedtls.h"
#include "Modules/TLS/TLSTempBuffer.h"

namespace
{
// An encrypted key given without a password is tried with this one, so that
// it fails like a wrong password rather than like damaged data.
const char kPlaceholderPassword[] = "5c0e3b8e-6f0d-4a1e-9d6b-2f7c1a4e8b93";

// Signatures hashed with SHA-224 or stronger, any key algorithm and curve,
// RSA keys of 2048 bits at least.
const mbedtls_x509_crt_profile kVerifyProfile = {
    MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA224) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA256) |
        MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA384) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA512),
    0xFFFFFFF,
    0xFFFFFFF,
    2048,
};

// Called with the size of each generator request just before it is made; null means nobody
// listens. A plain global, read without a lock.
void (*gRandomRequestObserver)(size_t) = nullptr;

// Value-initialises a T in secure memory, or returns null when the allocation does. Plain delete
// does not fit such an object: its owner runs the destructor and then FreeMemory with kMemSecure,
// as TLSKeyFree and TLSCertificateListFree do.
template <class T>
T* AllocateSecure()
{
    void* memory = AllocateMemory(sizeof(T), 16, kMemSecure, 0, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T() : nullptr;
}
} // namespace

// Handles are bare pointers in integer form. Both kTLSInvalidHandle and 0 become null here, so
// callers need a single null test; a stale handle cannot be detected.
mbedtls_x509_crt* CertificateFromRef(TLSCertificateRef ref)
{
    if (ref == kTLSInvalidHandle || ref == 0)
        return nullptr;
    return reinterpret_cast<mbedtls_x509_crt*>(ref);
}

TLSCertificateList* ListFromRef(TLSCertificateListRef ref)
{
    if (ref == kTLSInvalidHandle || ref == 0)
        return nullptr;
    return reinterpret_cast<TLSCertificateList*>(ref);
}

TLSKey* KeyFromRef(TLSKeyRef ref)
{
    if (ref == kTLSInvalidHandle || ref == 0)
        return nullptr;
    return reinterpret_cast<TLSKey*>(ref);
}

TLSKeyRef TLSKeyGetRef(TLSKey* key, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return kTLSInvalidHandle;
    if (key == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return kTLSInvalidHandle;
    }
    return reinterpret_cast<TLSKeyRef>(key);
}

// The caller owns the returned key and frees it with TLSKeyFree. On failure the result is null,
// the state tells a password problem from data that cannot be parsed, and the mbedTLS code is kept
// as the raw value.
TLSKey* TLSKeyParseDer(const uint8_t* der, size_t length, const char* password, size_t passwordLength,
                       TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return nullptr;
    if (der == nullptr || length == 0)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return nullptr;
    }
    TLSKey* key = AllocateSecure<TLSKey>();
    if (key == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInternalError);
        return nullptr;
    }
    // Has to come before parsing, since the failure path below hands the key to mbedtls_pk_free.
    mbedtls_pk_init(&key->pk);
    const bool withPassword = password != nullptr && passwordLength != 0;
    const unsigned char* pwd = reinterpret_cast<const unsigned char*>(withPassword ? password : kPlaceholderPassword);
    // The array's size includes its terminating zero, which is not part of the password.
    const size_t pwdLength = withPassword ? passwordLength : sizeof(kPlaceholderPassword) - 1;
    const int result = mbedtls_pk_parse_key(&key->pk, der, length, pwd, pwdLength);
    if (result != 0)
    {
        const bool passwordFault =
            result == MBEDTLS_ERR_PK_PASSWORD_REQUIRED || result == MBEDTLS_ERR_PK_PASSWORD_MISMATCH;
        TLSErrorStateRaiseRaw(state, passwordFault ? kTLSInvalidPassword : kTLSInvalidFormat, result);
        TLSKeyFree(key);
        return nullptr;
    }
    return key;
}

TLSKey* TLSKeyParsePem(const char* pem, size_t length, const char* password, size_t passwordLength,
                       TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return nullptr;
    if (pem == nullptr || length == 0)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return nullptr;
    }
    TLSTempBuffer der(length);
    const size_t derLength = PemToDer(der.Data(), der.Size(), pem, length, state);
    if (state->code != kTLSOk)
        return nullptr;
    TLSKey* key = TLSKeyParseDer(der.Data(), derLength, password, passwordLength, state);
    // The buffer holds the key in its DER form, so it is wiped whether or not the key parsed;
    // mbedtls_platform_zeroize is not optimised away as a plain memset could be.
    mbedtls_platform_zeroize(der.Data(), derLength);
    return key;
}

void TLSKeyFree(TLSKey* key)
{
    if (key == nullptr)
        return;
    mbedtls_pk_free(&key->pk);
    key->~TLSKey();
    FreeMemory(key, kMemSecure);
}

// Works in two calls: a null buffer returns the size needed, then a buffer of at least that size
// receives the bytes. A certificate of 900 bytes with an 800-byte buffer raises kTLSBufferTooSmall
// and copies nothing.
size_t TLSCertificateExportDer(TLSCertificateRef certificate, uint8_t* buffer, size_t bufferLength,
                               TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return 0;
    const mbedtls_x509_crt* crt = CertificateFromRef(certificate);
    if (crt == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return 0;
    }
    if (buffer == nullptr)
        return crt->raw.len;
    if (bufferLength < crt->raw.len)
    {
        TLSErrorStateRaise(state, kTLSBufferTooSmall);
        return 0;
    }
    memcpy(buffer, crt->raw.p, crt->raw.len);
    return crt->raw.len;
}

TLSCertificateListRef TLSCertificateListGetRef(TLSCertificateList* list, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return kTLSInvalidHandle;
    if (list == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return kTLSInvalidHandle;
    }
    return reinterpret_cast<TLSCertificateListRef>(list);
}

// Walks the linked chain to the index. The handle points into the list, so it is valid until the
// list is freed.
TLSCertificateRef TLSCertificateListGetCertificate(TLSCertificateListRef listRef, size_t index, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return kTLSInvalidHandle;
    TLSCertificateList* list = ListFromRef(listRef);
    if (list == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return kTLSInvalidHandle;
    }
    mbedtls_x509_crt* node = &list->chain;
    for (size_t i = 0; i < index && node != nullptr; ++i)
        node = node->next;
    // Running off the end raises no error, so a caller can count up until kTLSInvalidHandle: with
    // two certificates, index 2 ends on null. An empty list still has its head node, recognised by
    // a null raw.p.
    if (node == nullptr || node->raw.p == nullptr)
        return kTLSInvalidHandle;
    return reinterpret_cast<TLSCertificateRef>(node);
}

TLSCertificateList* TLSCertificateListCreate(TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return nullptr;
    TLSCertificateList* list = AllocateSecure<TLSCertificateList>();
    if (list == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInternalError);
        return nullptr;
    }
    // mbedtls_x509_crt_parse_der fills this empty head node with the first certificate and links
    // later ones behind it.
    mbedtls_x509_crt_init(&list->chain);
    return list;
}

TLSCertificateList* TLSCertificateListParseDer(const uint8_t* der, size_t length, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return nullptr;
    if (der == nullptr || length == 0)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return nullptr;
    }
    TLSCertificateList* list = TLSCertificateListCreate(state);
    if (list == nullptr)
        return nullptr;
    TLSCertificateListAppendDer(list, der, length, state);
    // The append reports through the state alone; on failure the new list is freed here and the
    // caller has nothing to release.
    if (state->code != kTLSOk)
    {
        TLSCertificateListFree(list);
        return nullptr;
    }
    return list;
}

// Parses the certificate's DER again instead of linking its node, so the two lists share no memory
// and can be freed in either order.
void TLSCertificateListAppend(TLSCertificateList* list, TLSCertificateRef certificate, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return;
    const mbedtls_x509_crt* crt = CertificateFromRef(certificate);
    if (list == nullptr || crt == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return;
    }
    TLSCertificateListAppendDer(list, crt->raw.p, crt->raw.len, state);
}

void TLSCertificateListAppendDer(TLSCertificateList* list, const uint8_t* der, size_t length, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return;
    if (list == nullptr || der == nullptr || length == 0)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return;
    }
    // mbedTLS copies the DER bytes, so the caller's buffer may go away afterwards. A certificate
    // that does not parse is left out, and those already in the list stay.
    const int result = mbedtls_x509_crt_parse_der(&list->chain, der, length);
    if (result != 0)
        TLSErrorStateRaiseRaw(state, kTLSInvalidFormat, result);
}

void TLSCertificateListFree(TLSCertificateList* list)
{
    if (list == nullptr)
        return;
    mbedtls_x509_crt_free(&list->chain);
    list->~TLSCertificateList();
    FreeMemory(list, kMemSecure);
}

namespace
{
// Lives on the stack of TLSVerifyExplicitCA for one verification and carries the caller's callback
// through mbedTLS's single data pointer.
struct VerifyWrapperData
{
    TLSCertificateVerifyCallback callback;
    void* userData;
    TLSErrorState* state;
    TLSVerifyResult lastAnswer;
};

// mbedTLS calls this for each certificate of the chain it built, from the trusted end down to the
// leaf. The caller's callback sees the converted flags and its answer replaces them: zero clears
// what mbedTLS found, anything else marks the certificate as bad.
int VerifyWrapper(void* data, mbedtls_x509_crt* crt, int /*depth*/, uint32_t* flags)
{
    VerifyWrapperData& wrapper = *static_cast<VerifyWrapperData*>(data);
    const TLSVerifyResult converted = ConvertVerifyFlags(*flags);
    wrapper.lastAnswer = wrapper.callback(wrapper.userData, reinterpret_cast<TLSCertificateRef>(crt), converted,
                                          wrapper.state);
    const bool failed = wrapper.state->code != kTLSOk;
    *flags = (wrapper.lastAnswer != 0 || failed) ? MBEDTLS_X509_BADCERT_OTHER : 0;
    // A nonzero return makes mbedTLS give up at once; the error the callback raised stays in the
    // state.
    return failed ? -1 : 0;
}
} // namespace

// Checks the chain and the name against the given roots, without revocation lists. A bad
// certificate is an ordinary result, told by the returned bits with the state left at kTLSOk;
// kTLSVerifyFatal goes with an unusable state.
TLSVerifyResult TLSVerifyExplicitCA(TLSCertificateListRef chainRef, TLSCertificateListRef trustedRef,
                                    const char* name, size_t nameLength, TLSCertificateVerifyCallback callback,
                                    void* userData, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return kTLSVerifyFatal;
    TLSCertificateList* chain = ListFromRef(chainRef);
    TLSCertificateList* trusted = ListFromRef(trustedRef);
    if (chain == nullptr || trusted == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return kTLSVerifyFatal;
    }
    // mbedTLS wants a zero-terminated name while the caller's is counted, hence the copy. A null
    // name with a nonzero length is treated as empty, so the terminator lands at index 0.
    TLSTempBuffer nameCopy(nameLength + 1);
    if (name != nullptr && nameLength != 0)
        memcpy(nameCopy.Data(), name, nameLength);
    else
        nameLength = 0;
    nameCopy.Data()[nameLength] = 0;

    uint32_t flags = 0;
    TLSVerifyResult result;
    int verify;
    if (callback != nullptr)
    {
        VerifyWrapperData wrapper{callback, userData, state, kTLSVerifyOk};
        verify = mbedtls_x509_crt_verify_with_profile(&chain->chain, &trusted->chain, nullptr, &kVerifyProfile,
                                                      nameCopy.Chars(), &flags, &VerifyWrapper, &wrapper);
        result = wrapper.lastAnswer;
    }
    else
    {
        verify = mbedtls_x509_crt_verify_with_profile(&chain->chain, &trusted->chain, nullptr, &kVerifyProfile,
                                                      nameCopy.Chars(), &flags, nullptr, nullptr);
        result = ConvertVerifyFlags(flags);
    }
    // MBEDTLS_ERR_X509_CERT_VERIFY_FAILED is a verdict on a certificate and no error; other codes
    // mean that the check did not run to its end. After an error raised by the callback itself
    // this raise changes nothing.
    if (verify != 0 && verify != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        TLSErrorStateRaiseRaw(state, kTLSInternalError, verify);
    if (result == kTLSVerifyFatal)
    {
        TLSErrorStateRaise(state, kTLSCallbackFailed);
        return kTLSVerifyFatal;
    }
    if (state->code != kTLSOk)
        return kTLSVerifyFatal;
    return result;
}

TLSVerifyResult TLSVerifyDefaultCA(TLSCertificateListRef chainRef, const char* name, size_t nameLength,
                                   TLSCertificateVerifyCallback callback, void* userData, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return kTLSVerifyFatal;
    if (ListFromRef(chainRef) == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return kTLSVerifyFatal;
    }
    // The trusted roots are the configured bundle's; without a readable
    // bundle nothing is trusted and the verification fails outright.
    TLSTrustedBundleLock bundle;
    if (bundle.List() == nullptr)
    {
        TLSErrorStateRaiseRaw(state, kTLSInternalError, bundle.LoadResult());
        return kTLSVerifyFatal;
    }
    // The bundle stays locked until this returns, so no other thread can reload the roots in use.
    // A callback runs under that lock and must not call TLSVerifyDefaultCA itself: std::mutex is
    // not recursive.
    return TLSVerifyExplicitCA(chainRef, reinterpret_cast<TLSCertificateListRef>(bundle.List()), name, nameLength,
                               callback, userData, state);
}

void TLSSetRandomRequestObserver(void (*observer)(size_t requestLength))
{
    gRandomRequestObserver = observer;
}

// Fills the buffer from the shared generator. After an error the buffer may be partly filled and
// must not be used.
void TLSRandomGenerateBytes(uint8_t* buffer, size_t length, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return;
    if (buffer == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return;
    }
    if (length == 0)
        return;
    mbedtls_ctr_drbg_context* drbg = TLSSharedRandom();
    if (drbg == nullptr)
    {
        TLSErrorStateRaise(state, kTLSEntropyFailed);
        return;
    }
    while (length > 0)
    {
        // mbedTLS refuses requests above its limit, so longer ones are split: with a limit of
        // 1024, 2500 bytes take requests of 1024, 1024 and 452.
        const size_t request = length < MBEDTLS_CTR_DRBG_MAX_REQUEST ? length : MBEDTLS_CTR_DRBG_MAX_REQUEST;
        if (gRandomRequestObserver != nullptr)
            gRandomRequestObserver(request);
        const int result = mbedtls_ctr_drbg_random(drbg, buffer, request);
        if (result != 0)
        {
            const bool entropy = result == MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED ||
                                 result == MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG;
            TLSErrorStateRaise(state, entropy ? kTLSEntropyFailed : kTLSInternalError);
            return;
        }
        buffer += request;
        length -= request;
    }
}
