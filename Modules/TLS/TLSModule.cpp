// The TLS module's entry: its start-up hands the scripting runtime the table
// of TLS functions once; shutdown clears the flag and frees the module's
// shared state. Registered twice (ahead of the list and in it), it works once.
#include "Modules/TLS/Public/TLS.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gTLSModuleFlag;
ModuleDescriptor gTLSDescriptor;

constinit const TLSInterface kTLSInterface = {
    kTLSInvalidHandle,
    {0, 2},
    &TLSErrorStateCreate,
    &TLSErrorStateRaise,
    &TLSKeyGetRef,
    &TLSKeyParseDer,
    &TLSKeyParsePem,
    &TLSKeyFree,
    &TLSCertificateExportDer,
    &TLSCertificateListGetRef,
    &TLSCertificateListGetCertificate,
    &TLSCertificateListCreate,
    &TLSCertificateListAppend,
    &TLSCertificateListAppendDer,
    &TLSCertificateListAppendPem,
    &TLSCertificateListFree,
    &TLSVerifyDefaultCA,
    &TLSVerifyExplicitCA,
    &TLSContextCreateServer,
    &TLSContextCreateClient,
    &TLSContextRequireClientCertificate,
    &TLSContextSetCertificateCallback,
    &TLSContextSetTraceCallback,
    &TLSContextSetVerifyCallback,
    &TLSContextSetCipherSuites,
    &TLSContextGetCipherSuite,
    &TLSContextGetProtocol,
    &TLSContextProcessHandshake,
    &TLSContextRead,
    &TLSContextWrite,
    &TLSContextNotifyClose,
    &TLSContextFree,
    &TLSRandomGenerateBytes,
};
} // namespace

const TLSInterface* GetTLSInterface()
{
    return &kTLSInterface;
}

const ModuleDescriptor* GetModuleDescriptor_TLS()
{
    gTLSDescriptor = {nullptr, 0};
    return &gTLSDescriptor;
}

void TLSModuleStartup()
{
    if (!gTLSModuleFlag.BeginStartup())
        return;
    Scripting::SetTLSInterface(GetTLSInterface());
}

void TLSModuleShutdown()
{
    if (!gTLSModuleFlag.BeginShutdown())
        return;
    TLSFreeSharedState();
}
