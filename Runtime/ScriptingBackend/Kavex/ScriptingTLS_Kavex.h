#pragma once
// The table of TLS functions that the scripting runtime's secure streams
// call. The TLS module hands it over once at start-up; the runtime's class
// library reads it back the first time a script needs TLS and copies it into
// a record of the same layout, so field order and widths are a binary
// contract. Every call carries a TLSErrorState: the first error raised on it
// wins, and an operation given a state that already failed does nothing.
#include <cstddef>
#include <cstdint>

struct TLSKey;
struct TLSCertificateList;
struct TLSContext;

// Handles hold an object's address; 1 means no object.
using TLSKeyRef = uint64_t;
using TLSCertificateListRef = uint64_t;
using TLSCertificateRef = uint64_t;
inline constexpr uint64_t kTLSInvalidHandle = 1;

inline constexpr uint32_t kTLSErrorStateMagic = 0x06CBFAC7;

struct TLSErrorState
{
    uint32_t magic;
    uint32_t code;
    uint64_t reserved; // the raw library or callback result behind the error
};
static_assert(sizeof(TLSErrorState) == 16);

enum TLSErrorCode : uint32_t
{
    kTLSOk = 0,
    kTLSInvalidArgument = 1,
    kTLSInvalidFormat = 2,
    kTLSInvalidPassword = 3,
    kTLSInvalidState = 4,
    kTLSBufferTooSmall = 5,
    kTLSInternalError = 7,
    kTLSEntropyFailed = 9,
    kTLSStreamClosed = 10,
    kTLSWouldBlock = 0x100001,
    kTLSCallbackFailed = 0x100004,
};

using TLSVerifyResult = uint32_t;
enum : uint32_t
{
    kTLSVerifyOk = 0,
    kTLSVerifyExpired = 0x1,
    kTLSVerifyRevoked = 0x2,
    kTLSVerifyNameMismatch = 0x4,
    kTLSVerifyNotTrusted = 0x8,
    kTLSVerifyOtherFailure = 0x08000000,
    kTLSVerifyNotDone = 0x80000000,
    kTLSVerifyFatal = 0xFFFFFFFF,
};

// 0 = TLS 1.0, 1 = TLS 1.1, 2 = TLS 1.2, 3 = none.
using TLSProtocol = uint32_t;
inline constexpr TLSProtocol kTLSProtocolInvalid = 3;
inline constexpr uint32_t kTLSInvalidCipherSuite = 0xFFFFFF;

// Passed as one 64-bit value, min in the low half.
struct TLSProtocolRange
{
    uint32_t min;
    uint32_t max;
};
static_assert(sizeof(TLSProtocolRange) == 8);

using TLSReadCallback = size_t (*)(void* userData, uint8_t* buffer, size_t length, TLSErrorState* state);
using TLSWriteCallback = size_t (*)(void* userData, const uint8_t* data, size_t length, TLSErrorState* state);

struct TLSCallbacks
{
    TLSReadCallback read;
    TLSWriteCallback write;
    void* userData;
};

using TLSCertificateVerifyCallback = TLSVerifyResult (*)(void* userData, TLSCertificateRef certificate,
                                                         TLSVerifyResult resultSoFar, TLSErrorState* state);
using TLSCertificateCallback = void (*)(void* userData, TLSContext* context, const char* name, size_t nameLength,
                                        const void* reserved, size_t reservedLength, TLSCertificateListRef* outChain,
                                        TLSKeyRef* outKey, TLSErrorState* state);
using TLSTraceCallback = void (*)(void* userData, TLSContext* context, const char* text, size_t textLength);
using TLSContextVerifyCallback = TLSVerifyResult (*)(void* userData, TLSCertificateListRef peerChain,
                                                     TLSErrorState* state);

struct TLSInterface
{
    uint64_t invalidHandle;
    TLSProtocolRange defaultProtocolRange;

    TLSErrorState (*TLSErrorStateCreate)();
    void (*TLSErrorStateRaise)(TLSErrorState* state, uint32_t code);
    TLSKeyRef (*TLSKeyGetRef)(TLSKey* key, TLSErrorState* state);
    TLSKey* (*TLSKeyParseDer)(const uint8_t* der, size_t length, const char* password, size_t passwordLength,
                              TLSErrorState* state);
    TLSKey* (*TLSKeyParsePem)(const char* pem, size_t length, const char* password, size_t passwordLength,
                              TLSErrorState* state);
    void (*TLSKeyFree)(TLSKey* key);
    size_t (*TLSCertificateExportDer)(TLSCertificateRef certificate, uint8_t* buffer, size_t bufferLength,
                                      TLSErrorState* state);
    TLSCertificateListRef (*TLSCertificateListGetRef)(TLSCertificateList* list, TLSErrorState* state);
    TLSCertificateRef (*TLSCertificateListGetCertificate)(TLSCertificateListRef list, size_t index,
                                                          TLSErrorState* state);
    TLSCertificateList* (*TLSCertificateListCreate)(TLSErrorState* state);
    void (*TLSCertificateListAppend)(TLSCertificateList* list, TLSCertificateRef certificate, TLSErrorState* state);
    void (*TLSCertificateListAppendDer)(TLSCertificateList* list, const uint8_t* der, size_t length,
                                        TLSErrorState* state);
    size_t (*TLSCertificateListAppendPem)(TLSCertificateList* list, const char* pem, size_t length,
                                          TLSErrorState* state);
    void (*TLSCertificateListFree)(TLSCertificateList* list);
    TLSVerifyResult (*TLSVerifyDefaultCA)(TLSCertificateListRef chain, const char* name, size_t nameLength,
                                          TLSCertificateVerifyCallback callback, void* userData,
                                          TLSErrorState* state);
    TLSVerifyResult (*TLSVerifyExplicitCA)(TLSCertificateListRef chain, TLSCertificateListRef trusted,
                                           const char* name, size_t nameLength,
                                           TLSCertificateVerifyCallback callback, void* userData,
                                           TLSErrorState* state);
    TLSContext* (*TLSContextCreateServer)(TLSProtocolRange range, TLSCallbacks callbacks,
                                          TLSCertificateListRef chain, TLSKeyRef key, TLSErrorState* state);
    TLSContext* (*TLSContextCreateClient)(TLSProtocolRange range, TLSCallbacks callbacks, const char* hostName,
                                          size_t hostNameLength, TLSErrorState* state);
    void (*TLSContextRequireClientCertificate)(TLSContext* context, TLSCertificateListRef issuers,
                                               TLSErrorState* state);
    void (*TLSContextSetCertificateCallback)(TLSContext* context, TLSCertificateCallback callback, void* userData,
                                             TLSErrorState* state);
    void (*TLSContextSetTraceCallback)(TLSContext* context, TLSTraceCallback callback, void* userData,
                                       TLSErrorState* state);
    void (*TLSContextSetVerifyCallback)(TLSContext* context, TLSContextVerifyCallback callback, void* userData,
                                        TLSErrorState* state);
    void (*TLSContextSetCipherSuites)(TLSContext* context, const uint32_t* suites, size_t count,
                                      TLSErrorState* state);
    uint32_t (*TLSContextGetCipherSuite)(TLSContext* context, TLSErrorState* state);
    TLSProtocol (*TLSContextGetProtocol)(TLSContext* context, TLSErrorState* state);
    TLSVerifyResult (*TLSContextProcessHandshake)(TLSContext* context, TLSErrorState* state);
    size_t (*TLSContextRead)(TLSContext* context, uint8_t* buffer, size_t length, TLSErrorState* state);
    size_t (*TLSContextWrite)(TLSContext* context, const uint8_t* data, size_t length, TLSErrorState* state);
    int32_t (*TLSContextNotifyClose)(TLSContext* context, TLSErrorState* state);
    void (*TLSContextFree)(TLSContext* context);
    void (*TLSRandomGenerateBytes)(uint8_t* buffer, size_t length, TLSErrorState* state);
};
static_assert(sizeof(TLSInterface) == 16 + 31 * sizeof(void*));

namespace Scripting
{
// The table is not copied: it must outlive the domain. Null removes it.
void SetTLSInterface(const TLSInterface* table);
const TLSInterface* GetTLSInterface();
}
