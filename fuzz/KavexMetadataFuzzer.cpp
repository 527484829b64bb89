// The runtime's metadata file from arbitrary bytes: the structural checks on
// their own (against the hash the bytes claim), then the full open against the
// compiled registry and, when that passes, adoption of the names and unloading.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int SwallowConsoleLine(int32_t, const char*, va_list) { return 0; }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsoleLine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t claimedHash = 0;
    if (size >= offsetof(KavexMetadataHeader, m_RegistryHash) + sizeof(claimedHash))
        memcpy(&claimedHash, data + offsetof(KavexMetadataHeader, m_RegistryHash), sizeof(claimedHash));
    char failure[512];
    KavexMetadataCheck(data, size, claimedHash, failure, sizeof(failure));
    if (!memchr(failure, 0, sizeof(failure)))
        __builtin_trap();

    if (KavexMetadataFile* file = KavexMetadataOpenBytes(data, size, "fuzz input"))
    {
        if (KavexMetadataAdopt(file))
            KavexMetadataUnload();
    }
    return 0;
}
