#pragma once
// The TLS module over mbedTLS: error states, keys, certificate lists, chain
// verification, random bytes and connection contexts over caller-supplied
// streams. The scripting runtime reaches it only through GetTLSInterface();
// the engine's web requests call the few functions declared here directly.
#include "Runtime/ScriptingBackend/Kavex/ScriptingTLS_Kavex.h"

// The table, filled on first call; the same static table afterwards.
const TLSInterface* GetTLSInterface();

TLSErrorState TLSErrorStateCreate();
void TLSErrorStateRaise(TLSErrorState* state, uint32_t code);

TLSKeyRef TLSKeyGetRef(TLSKey* key, TLSErrorState* state);
TLSKey* TLSKeyParseDer(const uint8_t* der, size_t length, const char* password, size_t passwordLength,
                       TLSErrorState* state);
TLSKey* TLSKeyParsePem(const char* pem, size_t length, const char* password, size_t passwordLength,
                       TLSErrorState* state);
void TLSKeyFree(TLSKey* key);

size_t TLSCertificateExportDer(TLSCertificateRef certificate, uint8_t* buffer, size_t bufferLength,
                               TLSErrorState* state);
TLSCertificateListRef TLSCertificateListGetRef(TLSCertificateList* list, TLSErrorState* state);
TLSCertificateRef TLSCertificateListGetCertificate(TLSCertificateListRef list, size_t index, TLSErrorState* state);
TLSCertificateList* TLSCertificateListCreate(TLSErrorState* state);
// A new list holding the one certificate given; null on failure.
TLSCertificateList* TLSCertificateListParseDer(const uint8_t* der, size_t length, TLSErrorState* state);
void TLSCertificateListAppend(TLSCertificateList* list, TLSCertificateRef certificate, TLSErrorState* state);
void TLSCertificateListAppendDer(TLSCertificateList* list, const uint8_t* der, size_t length, TLSErrorState* state);
size_t TLSCertificateListAppendPem(TLSCertificateList* list, const char* pem, size_t length, TLSErrorState* state);
void TLSCertificateListFree(TLSCertificateList* list);

TLSVerifyResult TLSVerifyDefaultCA(TLSCertificateListRef chain, const char* name, size_t nameLength,
                                   TLSCertificateVerifyCallback callback, void* userData, TLSErrorState* state);
TLSVerifyResult TLSVerifyExplicitCA(TLSCertificateListRef chain, TLSCertificateListRef trusted, const char* name,
                                    size_t nameLength, TLSCertificateVerifyCallback callback, void* userData,
                                    TLSErrorState* state);

void TLSRandomGenerateBytes(uint8_t* buffer, size_t length, TLSErrorState* state);

// Helpers shared by the module's units (and tested on their own).
// mbedTLS X.509 verification flags to TLSVerifyResult bits.
TLSVerifyResult ConvertVerifyFlags(uint32_t flags);
// Decodes the first PEM block of the text into out; its length, or 0 with
// kTLSInvalidFormat.
size_t PemToDer(uint8_t* out, size_t capacity, const char* pem, size_t length, TLSErrorState* state);
// True when the state may be used: non-null, valid magic, no error yet.
bool TLSErrorStateUsable(const TLSErrorState* state);
// Raises code with the raw result kept beside it (first error wins).
void TLSErrorStateRaiseRaw(TLSErrorState* state, uint32_t code, int64_t raw);

// The module's shared random generator, created on first use; freed at
// module shutdown. Null when seeding failed.
struct mbedtls_ctr_drbg_context;
mbedtls_ctr_drbg_context* TLSSharedRandom();
struct mbedtls_x509_crt;
mbedtls_x509_crt* TLSSharedEmptyChain();
void TLSFreeSharedState();
// For tests: counts and sizes of the generator requests made so far.
void TLSSetRandomRequestObserver(void (*observer)(size_t requestLength));

// Contexts (TLSContext.cpp).
TLSContext* TLSContextCreateServer(TLSProtocolRange range, TLSCallbacks callbacks, TLSCertificateListRef chain,
                                   TLSKeyRef key, TLSErrorState* state);
TLSContext* TLSContextCreateClient(TLSProtocolRange range, TLSCallbacks callbacks, const char* hostName,
                                   size_t hostNameLength, TLSErrorState* state);
void TLSContextRequireClientCertificate(TLSContext* context, TLSCertificateListRef issuers, TLSErrorState* state);
void TLSContextSetCertificateCallback(TLSContext* context, TLSCertificateCallback callback, void* userData,
                                      TLSErrorState* state);
void TLSContextSetTraceCallback(TLSContext* context, TLSTraceCallback callback, void* userData,
                                TLSErrorState* state);
void TLSContextSetVerifyCallback(TLSContext* context, TLSContextVerifyCallback callback, void* userData,
                                 TLSErrorState* state);
void TLSContextSetCipherSuites(TLSContext* context, const uint32_t* suites, size_t count, TLSErrorState* state);
uint32_t TLSContextGetCipherSuite(TLSContext* context, TLSErrorState* state);
TLSProtocol TLSContextGetProtocol(TLSContext* context, TLSErrorState* state);
TLSVerifyResult TLSContextProcessHandshake(TLSContext* context, TLSErrorState* state);
size_t TLSContextRead(TLSContext* context, uint8_t* buffer, size_t length, TLSErrorState* state);
size_t TLSContextWrite(TLSContext* context, const uint8_t* data, size_t length, TLSErrorState* state);
int32_t TLSContextNotifyClose(TLSContext* context, TLSErrorState* state);
void TLSContextFree(TLSContext* context);
