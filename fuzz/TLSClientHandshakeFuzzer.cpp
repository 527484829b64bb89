// Feeds arbitrary bytes to a TLS client context as everything its server
// sends, driving the handshake (and reads once it finishes) until the bytes
// run out or the context fails. What the client writes is dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/TLS/Public/TLS.h"

namespace
{
struct FuzzedServerBytes
{
    const uint8_t* data;
    size_t left;
};

size_t ReadFuzzedBytes(void* userData, uint8_t* buffer, size_t length, TLSErrorState* state)
{
    FuzzedServerBytes& bytes = *static_cast<FuzzedServerBytes*>(userData);
    if (bytes.left == 0)
    {
        TLSErrorStateRaise(state, kTLSWouldBlock);
        return 0;
    }
    const size_t n = length < bytes.left ? length : bytes.left;
    memcpy(buffer, bytes.data, n);
    bytes.data += n;
    bytes.left -= n;
    return n;
}

size_t DropWrittenBytes(void*, const uint8_t*, size_t length, TLSErrorState*)
{
    return length;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedServerBytes bytes{data, size};
    TLSErrorState state = TLSErrorStateCreate();
    TLSContext* context =
        TLSContextCreateClient({0, 2}, {&ReadFuzzedBytes, &DropWrittenBytes, &bytes}, "localhost", 9, &state);
    for (int step = 0; context != nullptr && step < 64; ++step)
    {
        state = TLSErrorStateCreate();
        TLSContextProcessHandshake(context, &state);
        if (state.code != kTLSWouldBlock || bytes.left == 0)
            break;
    }
    if (context != nullptr && state.code == kTLSOk)
    {
        uint8_t buffer[256];
        TLSContextRead(context, buffer, sizeof(buffer), &state);
    }
    TLSContextFree(context);
    return 0;
}
