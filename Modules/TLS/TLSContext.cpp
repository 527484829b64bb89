// TLS client and server connections over the caller's read and write
// callbacks: creation, handshake with verification, read, write and close.
#include <cstring>
#include <new>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/debug.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include "Modules/TLS/Public/TLS.h"
#include "Modules/TLS/TLSMbedtls.h"
#include "Runtime/Allocator/MemoryManager.h"

// One connection, client or server. mbedTLS holds pointers to the struct and to several of its
// members, so it must stay where CreateContext placed it until TLSContextFree. It is
// value-initialised there, so callbacks, hostName, cipherSuites, handshakeDone and closed start at
// zero. The setters belong before the handshake, TLSContextProcessHandshake is repeated until it
// finishes, and reading, writing and closing are refused before that.
struct TLSContext
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_x509_crt ownChain;
    mbedtls_pk_context ownKey;
    mbedtls_x509_crt clientCAChain;
    TLSCallbacks callbacks;
    char* hostName;
    size_t hostNameLength;
    TLSCertificateCallback certificateCallback;
    void* certificateUserData;
    // Verdict of VerifyFunction; kTLSVerifyNotDone until a peer certificate has been checked.
    TLSVerifyResult verifyResult;
    TLSContextVerifyCallback verifyCallback;
    void* verifyUserData;
    TLSTraceCallback traceCallback;
    void* traceUserData;
    // Reset at the start of each transport callback and filled by it, since mbedTLS passes back
    // just an int. Reading and writing have one each.
    TLSErrorState readErrorState;
    TLSErrorState writeErrorState;
    uint8_t handshakeDone;
    uint8_t closed;
    uint8_t endpoint;
    // Zero-terminated list that the config points to; null until TLSContextSetCipherSuites.
    int* cipherSuites;
};

namespace
{
constexpr size_t kKeyExportCapacity = 5679;

bool IsWantIO(int result)
{
    return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE;
}

// Hands mbedTLS's outgoing bytes to the caller's write callback and translates the outcome to what
// a send function must return: the count, MBEDTLS_ERR_SSL_WANT_WRITE to be tried again, or another
// negative value.
int SendFunction(void* argument, const unsigned char* data, size_t length)
{
    TLSContext* context = static_cast<TLSContext*>(argument);
    context->writeErrorState = TLSErrorStateCreate();
    const size_t written =
        context->callbacks.write(context->callbacks.userData, data, length, &context->writeErrorState);
    // Tested first, because kTLSWouldBlock is an error code too and would fail the next test.
    if (context->writeErrorState.code == kTLSWouldBlock)
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    if (!TLSErrorStateUsable(&context->writeErrorState))
        return -1;
    return static_cast<int>(written);
}

int ReceiveFunction(void* argument, unsigned char* buffer, size_t length)
{
    TLSContext* context = static_cast<TLSContext*>(argument);
    context->readErrorState = TLSErrorStateCreate();
    const size_t read = context->callbacks.read(context->callbacks.userData, buffer, length, &context->readErrorState);
    if (context->readErrorState.code == kTLSWouldBlock)
        return MBEDTLS_ERR_SSL_WANT_READ;
    if (!TLSErrorStateUsable(&context->readErrorState))
        return -1;
    // A count of 0 without an error means end of stream to mbedTLS.
    return static_cast<int>(read);
}

// mbedTLS calls this for each certificate, from the top of the chain to the peer's own at depth 0.
// The flags it passes in are not used: the whole chain is judged once, at depth 0, by the caller's
// callback or else against the default CA bundle.
int VerifyFunction(void* argument, mbedtls_x509_crt* crt, int depth, uint32_t* flags)
{
    TLSContext* context = static_cast<TLSContext*>(argument);
    if (depth != 0)
    {
        *flags = 0;
        return 0;
    }
    TLSErrorState fresh = TLSErrorStateCreate();
    // The end-entity node's links reach the rest of the peer's chain.
    const TLSCertificateListRef peer = reinterpret_cast<TLSCertificateListRef>(crt);
    // The handle is a certificate node posing as a list, which works as long as chain is the first
    // member of TLSCertificateList.
    if (context->verifyCallback != nullptr)
        context->verifyResult = context->verifyCallback(context->verifyUserData, peer, &fresh);
    else
        context->verifyResult =
            TLSVerifyDefaultCA(peer, context->hostName, context->hostNameLength, nullptr, nullptr, &fresh);
    if (!TLSErrorStateUsable(&fresh))
    {
        // A check that failed to run is no verdict: -1 ends the handshake, while a bad certificate
        // is passed on as a flag for mbedTLS to weigh by its auth mode.
        context->verifyResult = kTLSVerifyFatal;
        *flags = MBEDTLS_X509_BADCERT_OTHER;
        return -1;
    }
    *flags = context->verifyResult == 0 ? 0 : MBEDTLS_X509_BADCERT_OTHER;
    return 0;
}

void DebugFunction(void* argument, int, const char*, int, const char* text)
{
    TLSContext* context = static_cast<TLSContext*>(argument);
    if (context->traceCallback != nullptr)
        context->traceCallback(context->traceUserData, context, text, strlen(text));
}

// Server side: asks the callback for the chain and key that match the name the client sent. Both
// are required, and -1 ends the handshake. certificateCallback needs no null test, since this
// function is registered after it is set.
int ServerNameFunction(void* argument, mbedtls_ssl_context* ssl, const unsigned char* name, size_t nameLength)
{
    TLSContext* context = static_cast<TLSContext*>(argument);
    TLSCertificateListRef chainRef = kTLSInvalidHandle;
    TLSKeyRef keyRef = kTLSInvalidHandle;
    TLSErrorState fresh = TLSErrorStateCreate();
    context->certificateCallback(context->certificateUserData, context, reinterpret_cast<const char*>(name),
                                 nameLength, nullptr, 0, &chainRef, &keyRef, &fresh);
    TLSCertificateList* chain = ListFromRef(chainRef);
    TLSKey* key = KeyFromRef(keyRef);
    if (chain == nullptr || key == nullptr || fresh.code != kTLSOk)
        return -1;
    // mbedTLS stores the pointers, so the callback's chain and key must outlive the handshake.
    return mbedtls_ssl_set_hs_own_cert(ssl, &chain->chain, &key->pk);
}

// Null context, handshake not finished, or closed: raises and says no.
bool CheckReady(TLSContext* context, TLSErrorState* state)
{
    if (context == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return false;
    }
    if (!context->handshakeDone)
    {
        TLSErrorStateRaise(state, kTLSInvalidState);
        return false;
    }
    if (context->closed)
    {
        TLSErrorStateRaise(state, kTLSStreamClosed);
        return false;
    }
    return true;
}

// Maps 0, 1 and 2 to TLS 1.0, 1.1 and 1.2, whose wire versions are 3.1, 3.2 and 3.3: value 2 gives
// major 3, minor 3. A larger value raises kTLSInvalidArgument with the value kept as raw.
bool ApplyVersion(TLSContext* context, uint32_t value, bool minimum, TLSErrorState* state)
{
    int major = MBEDTLS_SSL_MAJOR_VERSION_3;
    int minor = static_cast<int>(value) + 1;
    if (value > 2)
    {
        TLSErrorStateRaiseRaw(state, kTLSInvalidArgument, value);
        major = -1;
        minor = -1;
    }
    if (minimum)
        mbedtls_ssl_conf_min_version(&context->config, major, minor);
    else
        mbedtls_ssl_conf_max_version(&context->config, major, minor);
    return value <= 2;
}

// Builds what both endpoints share. Null comes back for bad arguments, an unseeded generator or no
// memory; a protocol value above 2 raises an error yet returns a context, so callers must look at
// both the result and the state.
TLSContext* CreateContext(TLSProtocolRange range, TLSCallbacks callbacks, int endpoint, TLSErrorState* state)
{
    if (range.max < range.min)
        TLSErrorStateRaise(state, kTLSInvalidArgument);
    if (callbacks.read == nullptr)
        TLSErrorStateRaise(state, kTLSInvalidArgument);
    if (callbacks.write == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return nullptr;
    }
    if (state->code != kTLSOk)
        return nullptr;
    mbedtls_ctr_drbg_context* drbg = TLSSharedRandom();
    if (drbg == nullptr)
    {
        TLSErrorStateRaise(state, kTLSEntropyFailed);
        return nullptr;
    }
    void* memory = AllocateMemory(sizeof(TLSContext), 8, kMemSecure, 0, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInternalError);
        return nullptr;
    }
    TLSContext* context = new (memory) TLSContext();
    // All of these are initialised before any later step can fail, as TLSContextFree frees each of
    // them however far the setup got.
    mbedtls_ssl_init(&context->ssl);
    mbedtls_ssl_config_init(&context->config);
    mbedtls_x509_crt_init(&context->ownChain);
    mbedtls_pk_init(&context->ownKey);
    mbedtls_x509_crt_init(&context->clientCAChain);
    context->callbacks = callbacks;
    context->verifyResult = kTLSVerifyNotDone;
    context->readErrorState = TLSErrorStateCreate();
    context->writeErrorState = TLSErrorStateCreate();
    context->endpoint = static_cast<uint8_t>(endpoint);

    // Goes first among the settings: the defaults would overwrite the versions set below.
    mbedtls_ssl_config_defaults(&context->config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    // The config keeps pointers to the shared generator and the shared empty chain, so no context
    // may be used after TLSFreeSharedState.
    mbedtls_ssl_conf_rng(&context->config, &mbedtls_ctr_drbg_random, drbg);
    ApplyVersion(context, range.min, true, state);
    ApplyVersion(context, range.max, false, state);
    // mbedTLS refuses to verify a required peer certificate with no CA chain set; an empty one
    // gets it as far as VerifyFunction, which decides.
    mbedtls_ssl_conf_ca_chain(&context->config, TLSSharedEmptyChain(), nullptr);
    mbedtls_ssl_conf_verify(&context->config, &VerifyFunction, context);
    mbedtls_ssl_set_bio(&context->ssl, context, &SendFunction, &ReceiveFunction, nullptr);
    // The session keeps a pointer to the config, which is why setters called after creation still
    // take effect.
    mbedtls_ssl_setup(&context->ssl, &context->config);
    return context;
}

// The key as DER at the start of buffer; its length, or 0 with an error.
size_t TLSKeyExportDer(TLSKeyRef keyRef, uint8_t* buffer, size_t capacity, TLSErrorState* state)
{
    TLSKey* key = KeyFromRef(keyRef);
    if (key == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return 0;
    }
    uint8_t scratch[kKeyExportCapacity];
    if (buffer == nullptr)
    {
        buffer = scratch;
        capacity = sizeof(scratch);
    }
    const int result = mbedtls_pk_write_key_der(&key->pk, buffer, capacity);
    if (result < 0)
    {
        TLSErrorStateRaiseRaw(state, result == MBEDTLS_ERR_ASN1_BUF_TOO_SMALL ? kTLSBufferTooSmall : kTLSInternalError,
                              result);
        return 0;
    }
    const size_t length = static_cast<size_t>(result);
    // mbedTLS writes DER at the end of the buffer. With a capacity of 5679 and a length of 1200
    // the key starts at 4479 and is moved to 0; the ranges may overlap, hence memmove.
    memmove(buffer, buffer + capacity - length, length);
    if (buffer == scratch)
        mbedtls_platform_zeroize(scratch, sizeof(scratch));
    return length;
}

// A callback is set on a context once; it cannot be removed.
bool CanSetCallback(TLSContext* context, bool callbackGiven, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return false;
    // Null is refused, so a callback stays in place until another replaces it.
    if (context == nullptr || !callbackGiven)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return false;
    }
    return true;
}

// Joins VerifyFunction's verdict with what mbedTLS recorded itself. OTHER is VerifyFunction's own
// mark and SKIP_VERIFY says nothing was checked, so both are masked out: a raw 0x100 leaves
// verifyResult as it is. A client that sent no certificate gives 0x40, which adds
// kTLSVerifyNotDone.
TLSVerifyResult VerificationOutcome(TLSContext* context)
{
    const uint32_t raw = mbedtls_ssl_get_verify_result(&context->ssl);
    // mbedTLS returns all ones while it has no result yet, as before the certificate exchange.
    if (raw == 0xFFFFFFFFu)
        return context->verifyResult;
    const uint32_t rest = raw & ~(MBEDTLS_X509_BADCERT_SKIP_VERIFY | MBEDTLS_X509_BADCERT_OTHER);
    if (rest != 0)
        return context->verifyResult | ConvertVerifyFlags(rest);
    return context->verifyResult;
}
} // namespace

// Chain and key are copied into the context, so the caller may free its own afterwards. Unlike for
// a client, a protocol out of range frees the context and returns null.
TLSContext* TLSContextCreateServer(TLSProtocolRange range, TLSCallbacks callbacks, TLSCertificateListRef chainRef,
                                   TLSKeyRef keyRef, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return nullptr;
    TLSCertificateList* chain = ListFromRef(chainRef);
    if (chain == nullptr || KeyFromRef(keyRef) == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return nullptr;
    }
    TLSContext* context = CreateContext(range, callbacks, MBEDTLS_SSL_IS_SERVER, state);
    if (context == nullptr)
        return nullptr;
    for (const mbedtls_x509_crt* node = &chain->chain; node != nullptr && node->raw.p != nullptr; node = node->next)
    {
        const int result = mbedtls_x509_crt_parse_der(&context->ownChain, node->raw.p, node->raw.len);
        if (result != 0)
            TLSErrorStateRaiseRaw(state, kTLSInternalError, result);
    }
    // The key is copied by writing it as DER and parsing that again; the stack buffer is wiped on
    // success and failure alike.
    uint8_t der[kKeyExportCapacity];
    const size_t derLength = TLSKeyExportDer(keyRef, der, sizeof(der), state);
    if (derLength != 0)
    {
        const int result = mbedtls_pk_parse_key(&context->ownKey, der, derLength, nullptr, 0);
        if (result != 0)
            TLSErrorStateRaiseRaw(state, kTLSInternalError, result);
    }
    mbedtls_platform_zeroize(der, sizeof(der));
    if (state->code == kTLSOk)
    {
        const int result = mbedtls_ssl_conf_own_cert(&context->config, &context->ownChain, &context->ownKey);
        if (result != 0)
            TLSErrorStateRaiseRaw(state, kTLSInternalError, result);
    }
    if (state->code != kTLSOk)
    {
        TLSContextFree(context);
        return nullptr;
    }
    return context;
}

TLSContext* TLSContextCreateClient(TLSProtocolRange range, TLSCallbacks callbacks, const char* hostName,
                                   size_t hostNameLength, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return nullptr;
    if (hostName == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return nullptr;
    }
    // A protocol out of range still gives a context (that cannot finish a
    // handshake): the error is raised and the caller frees it.
    TLSContext* context = CreateContext(range, callbacks, MBEDTLS_SSL_IS_CLIENT, state);
    if (context == nullptr)
        return nullptr;
    context->hostName = static_cast<char*>(AllocateMemory(hostNameLength + 1, 1, kMemSecure, 0, __FILE__, __LINE__));
    memcpy(context->hostName, hostName, hostNameLength);
    context->hostName[hostNameLength] = 0;
    context->hostNameLength = hostNameLength;
    // Sets the name sent to the server. mbedTLS refuses one longer than 255 bytes, and the context
    // is then freed.
    const int result = mbedtls_ssl_set_hostname(&context->ssl, context->hostName);
    if (result != 0)
    {
        TLSErrorStateRaiseRaw(state, kTLSInternalError, result);
        TLSContextFree(context);
        return nullptr;
    }
    mbedtls_ssl_conf_renegotiation(&context->config, MBEDTLS_SSL_RENEGOTIATION_ENABLED);
    return context;
}

void TLSContextRequireClientCertificate(TLSContext* context, TLSCertificateListRef issuersRef, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return;
    TLSCertificateList* issuers = ListFromRef(issuersRef);
    if (context == nullptr || issuers == nullptr || context->endpoint != MBEDTLS_SSL_IS_SERVER)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return;
    }
    for (const mbedtls_x509_crt* node = &issuers->chain; node != nullptr && node->raw.p != nullptr; node = node->next)
    {
        const int result = mbedtls_x509_crt_parse_der(&context->clientCAChain, node->raw.p, node->raw.len);
        if (result != 0)
            TLSErrorStateRaiseRaw(state, kTLSInternalError, result);
    }
    mbedtls_ssl_conf_ca_chain(&context->config, &context->clientCAChain, nullptr);
    // Optional means that a missing or rejected certificate does not stop the handshake: the
    // caller has to act on the result of TLSContextProcessHandshake.
    mbedtls_ssl_conf_authmode(&context->config, MBEDTLS_SSL_VERIFY_OPTIONAL);
}

void TLSContextSetCertificateCallback(TLSContext* context, TLSCertificateCallback callback, void* userData,
                                      TLSErrorState* state)
{
    if (!CanSetCallback(context, callback != nullptr, state))
        return;
    context->certificateCallback = callback;
    context->certificateUserData = userData;
    // A server asks its callback when the client names a host; a client asks from
    // TLSContextProcessHandshake instead, once the server requests a certificate.
    if (context->endpoint == MBEDTLS_SSL_IS_SERVER)
        mbedtls_ssl_conf_sni(&context->config, &ServerNameFunction, context);
}

void TLSContextSetTraceCallback(TLSContext* context, TLSTraceCallback callback, void* userData, TLSErrorState* state)
{
    if (!CanSetCallback(context, callback != nullptr, state))
        return;
    context->traceCallback = callback;
    context->traceUserData = userData;
    // The threshold is global to mbedTLS; contexts without a trace callback have no debug
    // function, so they stay silent.
    mbedtls_debug_set_threshold(4);
    mbedtls_ssl_conf_dbg(&context->config, &DebugFunction, context);
}

// The callback takes the place of the default CA check in VerifyFunction; the host name is not
// passed to it.
void TLSContextSetVerifyCallback(TLSContext* context, TLSContextVerifyCallback callback, void* userData,
                                 TLSErrorState* state)
{
    if (!CanSetCallback(context, callback != nullptr, state))
        return;
    context->verifyCallback = callback;
    context->verifyUserData = userData;
}

void TLSContextSetCipherSuites(TLSContext* context, const uint32_t* suites, size_t count, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return;
    if (context == nullptr || suites == nullptr || count == 0)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return;
    }
    // Checked before anything changes, so a refused call leaves the earlier list in force.
    for (size_t i = 0; i < count; ++i)
        if (suites[i] == kTLSInvalidCipherSuite)
        {
            TLSErrorStateRaise(state, kTLSInvalidArgument);
            return;
        }
    if (context->cipherSuites != nullptr)
        FreeMemory(context->cipherSuites, kMemSecure);
    // One more than count, for the terminating 0 that mbedTLS looks for: two suites take three
    // ints. The library keeps this pointer instead of copying the list.
    context->cipherSuites =
        static_cast<int*>(AllocateMemory((count + 1) * sizeof(int), 16, kMemSecure, 0, __FILE__, __LINE__));
    for (size_t i = 0; i < count; ++i)
        context->cipherSuites[i] = static_cast<int>(suites[i]);
    context->cipherSuites[count] = 0;
    mbedtls_ssl_conf_ciphersuites(&context->config, context->cipherSuites);
}

uint32_t TLSContextGetCipherSuite(TLSContext* context, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state) || !CheckReady(context, state))
        return kTLSInvalidCipherSuite;
    const char* name = mbedtls_ssl_get_ciphersuite(&context->ssl);
    return name != nullptr ? static_cast<uint32_t>(mbedtls_ssl_get_ciphersuite_id(name)) : 0;
}

TLSProtocol TLSContextGetProtocol(TLSContext* context, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state) || !CheckReady(context, state))
        return kTLSProtocolInvalid;
    const int minor = context->ssl.minor_ver;
    // Reverses ApplyVersion: minor 3 is TLS 1.2 and gives 2.
    return minor >= 1 && minor <= 3 ? static_cast<TLSProtocol>(minor - 1) : kTLSProtocolInvalid;
}

// Runs the handshake until it completes, fails or would block. After kTLSWouldBlock call it again
// with a fresh state: mbedTLS resumes at the step it had reached. Look at the state before relying
// on the returned verdict.
TLSVerifyResult TLSContextProcessHandshake(TLSContext* context, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return kTLSVerifyFatal;
    if (context == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return kTLSVerifyFatal;
    }
    if (context->handshakeDone)
        return VerificationOutcome(context);
    bool certificateAsked = false;
    while (TLSErrorStateUsable(state))
    {
        if (context->ssl.state == MBEDTLS_SSL_HANDSHAKE_OVER)
        {
            context->handshakeDone = 1;
            return VerificationOutcome(context);
        }
        const int result = mbedtls_ssl_handshake_step(&context->ssl);
        if (result != 0)
        {
            TLSErrorStateRaiseRaw(state, IsWantIO(result) ? kTLSWouldBlock : kTLSInternalError, result);
            break;
        }
        // At this point the server's certificate request has been read and the client's
        // certificate message is not yet written, so a chain set now is still sent.
        if (context->endpoint == MBEDTLS_SSL_IS_CLIENT && context->certificateCallback != nullptr && !certificateAsked &&
            context->ssl.state == MBEDTLS_SSL_SERVER_HELLO_DONE && context->ssl.client_auth)
        {
            certificateAsked = true;
            TLSCertificateListRef chainRef = kTLSInvalidHandle;
            TLSKeyRef keyRef = kTLSInvalidHandle;
            context->certificateCallback(context->certificateUserData, context, context->hostName,
                                         context->hostNameLength, nullptr, 0, &chainRef, &keyRef, state);
            TLSCertificateList* chain = ListFromRef(chainRef);
            TLSKey* key = KeyFromRef(keyRef);
            // A chain without a key, or the reverse, is an error; neither of them means going on
            // without a certificate. The callback's own code is replaced by kTLSInternalError, and
            // the loop ends on it.
            if ((chain == nullptr) != (key == nullptr) || state->code != kTLSOk)
            {
                context->verifyResult = kTLSVerifyFatal;
                state->code = kTLSInternalError;
            }
            else if (chain != nullptr)
            {
                // The config stores these pointers, so the callback's chain and key must outlive
                // the context.
                const int own = mbedtls_ssl_conf_own_cert(&context->config, &chain->chain, &key->pk);
                if (own != 0)
                    TLSErrorStateRaiseRaw(state, kTLSInternalError, own);
            }
        }
    }
    return VerificationOutcome(context);
}

namespace
{
// The caller sees what the read or write callback raised during the call,
// then the library's own result (a callback's code wins).
size_t FinishIO(TLSContext* context, int result, const TLSErrorState& callbackState, TLSErrorState* state)
{
    *state = callbackState;
    if (result >= 0)
        return static_cast<size_t>(result);
    if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
    {
        // Later reads and writes stop at CheckReady instead of reaching mbedTLS.
        context->closed = 1;
        TLSErrorStateRaise(state, kTLSStreamClosed);
    }
    else
        TLSErrorStateRaiseRaw(state, IsWantIO(result) ? kTLSWouldBlock : kTLSInternalError, result);
    return 0;
}

bool CheckIO(TLSContext* context, const void* buffer, size_t length, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return false;
    if (buffer == nullptr)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return false;
    }
    // A length of 0 does nothing and raises nothing; the context is not even looked at.
    return length != 0 && CheckReady(context, state);
}
} // namespace

size_t TLSContextRead(TLSContext* context, uint8_t* buffer, size_t length, TLSErrorState* state)
{
    if (!CheckIO(context, buffer, length, state))
        return 0;
    const int result = mbedtls_ssl_read(&context->ssl, buffer, length);
    return FinishIO(context, result, context->readErrorState, state);
}

size_t TLSContextWrite(TLSContext* context, const uint8_t* data, size_t length, TLSErrorState* state)
{
    if (!CheckIO(context, data, length, state))
        return 0;
    // The count can be smaller than length, as mbedTLS caps one call at its record size: 20000
    // bytes with a limit of 16384 return 16384. After kTLSWouldBlock repeat the call with the same
    // data and length.
    const int result = mbedtls_ssl_write(&context->ssl, data, length);
    return FinishIO(context, result, context->writeErrorState, state);
}

// Sends the closing alert and returns mbedTLS's result, 0 on success. If it would block, closed
// stays unset and the call can be repeated with a fresh state. Once a read has seen the peer's
// close, this raises kTLSStreamClosed and sends nothing.
int32_t TLSContextNotifyClose(TLSContext* context, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state) || !CheckReady(context, state))
        return 0;
    const int result = mbedtls_ssl_close_notify(&context->ssl);
    if (result >= 0)
        context->closed = 1;
    else
        TLSErrorStateRaiseRaw(state, IsWantIO(result) ? kTLSWouldBlock : kTLSInternalError, result);
    return result;
}

// Sends nothing to the peer; TLSContextNotifyClose has to do that beforehand.
void TLSContextFree(TLSContext* context)
{
    if (context == nullptr)
        return;
    mbedtls_x509_crt_free(&context->clientCAChain);
    mbedtls_pk_free(&context->ownKey);
    mbedtls_x509_crt_free(&context->ownChain);
    // Goes before the config, which the session still points to.
    mbedtls_ssl_free(&context->ssl);
    mbedtls_ssl_config_free(&context->config);
    if (context->hostName != nullptr)
        FreeMemory(context->hostName, kMemSecure);
    if (context->cipherSuites != nullptr)
        FreeMemory(context->cipherSuites, kMemSecure);
    context->~TLSContext();
    FreeMemory(context, kMemSecure);
}
