/*
 * Turns a compression type into a decoder object built by placement new in memory of the caller's
 * label. Because of that, plain delete must not be used: DestroyDecompressor undoes both steps.
 */
#include "Runtime/Utilities/Compression/Compression.h"
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Compression/Lz4Decompressor.h"
#include "Runtime/Utilities/Compression/LzmaDecompressor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/Compression/Compression";

// T must keep IDecompressor at its start, as the interface pointer returned here is later handed
// to FreeMemory as the block's address.
template <class T>
IDecompressor* NewDecompressor(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(T), 8, label, kAllocateOptionNone, kSourceFile, __LINE__);
    return new (memory) T();
}
}

IDecompressor* CreateDecompressor(int32_t type, MemLabelId label)
{
    switch (type)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLZMA:
        return NewDecompressor<LzmaDecompressor>(label);
    case kCompressionLZ4:
    case kCompressionLZ4HC:
        return NewDecompressor<Lz4Decompressor>(label);
    default:
        break;
    }
    char message[96];
    snprintf(message, sizeof(message), "Decompressing this format (%d) is not supported on this platform.", type);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
    return nullptr;
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label)
{
    if (!decompressor)
        return;
    // The virtual destructor reaches the concrete decoder, and must run while its memory still
    // exists.
    decompressor->~IDecompressor();
    FreeMemory(decompressor, label);
}
