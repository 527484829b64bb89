// The library-independent parts of the TLS module: error states, the mapping
// of verification flags, PEM decoding and PEM lists.
#include <cstring>
#include "Modules/TLS/Public/TLS.h"
#include "Modules/TLS/TLSTempBuffer.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/Utilities/Word.h"

// A fresh state holds kTLSOk and the magic, which is what TLSErrorStateUsable tests. The raise
// functions write to a state that still holds kTLSOk, so the first error survives later ones.
TLSErrorState TLSErrorStateCreate()
{
    return TLSErrorState{kTLSErrorStateMagic, kTLSOk, 0};
}

void TLSErrorStateRaise(TLSErrorState* state, uint32_t code)
{
    if (state == nullptr || state->code != kTLSOk)
        return;
    state->code = code;
    state->reserved = 0;
}

void TLSErrorStateRaiseRaw(TLSErrorState* state, uint32_t code, int64_t raw)
{
    if (state == nullptr || state->code != kTLSOk)
        return;
    state->code = code;
    state->reserved = static_cast<uint64_t>(raw);
}

bool TLSErrorStateUsable(const TLSErrorState* state)
{
    return state != nullptr && state->code == kTLSOk && state->magic == kTLSErrorStateMagic;
}

// The low four mbedTLS bits carry over unchanged: 0x0C gives 0x0C. A missing or skipped
// verification (0x40, 0x80) becomes kTLSVerifyNotDone, and the bits of 0xFFF30 merge into one, so
// 0x4000 gives kTLSVerifyOtherFailure.
TLSVerifyResult ConvertVerifyFlags(uint32_t flags)
{
    if (flags == 0)
        return kTLSVerifyOk;
    TLSVerifyResult result = flags & 0xFu;
    if (flags & (0x40u | 0x80u))
        result |= kTLSVerifyNotDone;
    if (flags & 0xFFF30u)
        result |= kTLSVerifyOtherFailure;
    // Bits outside the masks still count as a failure: nonzero flags must not convert to zero.
    if (result == 0)
        result = kTLSVerifyOtherFailure;
    return result;
}

namespace
{
bool IsPemSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}
} // namespace

size_t PemToDer(uint8_t* out, size_t capacity, const char* pem, size_t length, TLSErrorState* state)
{
    static const char kBegin[] = "-----BEGIN ";
    const char* begin = StrStrN(pem, kBegin, length);
    const char* end = StrStrN(pem, "\n-----END ", length);
    if (begin == nullptr || end == nullptr || end < begin)
    {
        TLSErrorStateRaise(state, kTLSInvalidFormat);
        return 0;
    }
    const char* body = begin + strlen(kBegin);
    // Skips the rest of the label up to its closing dashes, then dashes and whitespace, which
    // leaves the Base64 text.
    while (body < end && *body != '-')
        ++body;
    while (body < end && (*body == '-' || IsPemSpace(*body)))
        ++body;
    const size_t bodyLength = body < end ? static_cast<size_t>(end - body) : 0;
    size_t decoded = bodyLength == 0 ? 0 : Base64Decode(body, bodyLength, out, capacity);
    if (decoded == 0)
        TLSErrorStateRaise(state, kTLSInvalidFormat);
    return decoded;
}

// Every block gets its own state, so a bad one does not stop the rest. Good certificates are
// counted and kept even when state ends with the error of the last failing block.
size_t TLSCertificateListAppendPem(TLSCertificateList* list, const char* pem, size_t length, TLSErrorState* state)
{
    if (!TLSErrorStateUsable(state))
        return 0;
    if (list == nullptr || pem == nullptr || length == 0)
    {
        TLSErrorStateRaise(state, kTLSInvalidArgument);
        return 0;
    }
    // Base64 shrinks when decoded, so the length of the whole text is room enough for each block.
    TLSTempBuffer der(length);
    size_t count = 0;
    const char* cursor = pem;
    const char* const textEnd = pem + length;
    while (cursor < textEnd)
    {
        const char* block = StrStrN(cursor, "-----BEGIN ", static_cast<size_t>(textEnd - cursor));
        if (block == nullptr)
            break;
        TLSErrorState blockState = TLSErrorStateCreate();
        const size_t derLength = PemToDer(der.Data(), der.Size(), block, static_cast<size_t>(textEnd - block), &blockState);
        if (blockState.code == kTLSOk)
            TLSCertificateListAppendDer(list, der.Data(), derLength, &blockState);
        if (blockState.code == kTLSOk)
            ++count;
        else
            *state = blockState;
        // One character past this marker, the next search finds the following block.
        cursor = block + 1;
    }
    // Text of whitespace alone adds nothing and raises nothing; other text without a usable
    // certificate is kTLSInvalidFormat, unless an error is already set.
    if (count == 0)
    {
        for (size_t i = 0; i < length; ++i)
            if (!IsPemSpace(pem[i]))
            {
                TLSErrorStateRaise(state, kTLSInvalidFormat);
                break;
            }
    }
    return count;
}
