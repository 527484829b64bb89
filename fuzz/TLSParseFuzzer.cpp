// Parses arbitrary bytes as the TLS module's outside data: a PEM list of
// certificates, one DER certificate, a DER or PEM private key (with and
// without a password). Byte 0 picks the reader; the data follows. Whatever
// parses is walked, exported and freed.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Modules/TLS/Public/TLS.h"

namespace
{
void WalkList(TLSCertificateList* list)
{
    TLSErrorState state = TLSErrorStateCreate();
    const TLSCertificateListRef ref = TLSCertificateListGetRef(list, &state);
    for (size_t i = 0; i < 8; ++i)
    {
        const TLSCertificateRef certificate = TLSCertificateListGetCertificate(ref, i, &state);
        if (certificate == kTLSInvalidHandle)
            break;
        std::vector<uint8_t> der(TLSCertificateExportDer(certificate, nullptr, 0, &state));
        TLSCertificateExportDer(certificate, der.data(), der.size(), &state);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    TLSErrorState state = TLSErrorStateCreate();
    switch (mode)
    {
        case 0:
        {
            TLSCertificateList* list = TLSCertificateListCreate(&state);
            TLSCertificateListAppendPem(list, reinterpret_cast<const char*>(body), length, &state);
            WalkList(list);
            TLSCertificateListFree(list);
            break;
        }
        case 1:
        {
            TLSCertificateList* list = TLSCertificateListParseDer(body, length, &state);
            if (list != nullptr)
                WalkList(list);
            TLSCertificateListFree(list);
            break;
        }
        case 2:
            TLSKeyFree(TLSKeyParseDer(body, length, (data[0] & 4) ? "password" : nullptr, 8, &state));
            break;
        default:
            TLSKeyFree(TLSKeyParsePem(reinterpret_cast<const char*>(body), length, nullptr, 0, &state));
            break;
    }
    return 0;
}
