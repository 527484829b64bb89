/*
 * Decodes one whole LZ4 block, refusing null pointers and sizes beyond the library's int lengths
 * before they are cast.
 */
#include "Runtime/Utilities/Compression/Lz4Decompressor.h"
#include <lz4.h>

bool Lz4Decompressor::DecompressMemory(const void* src, uint64_t* srcSize, void* dst, uint64_t* dstSize)
{
    if (!srcSize || !dstSize || !SizesFit(*srcSize, *dstSize) || !src || !dst)
        return false;
    const int produced = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst), static_cast<int>(*srcSize),
                                             static_cast<int>(*dstSize));
    // Negative means malformed input or too little room; *dstSize then keeps the caller's value.
    if (produced <= 0)
        return false;
    *dstSize = static_cast<uint64_t>(produced);
    return true;
}
