#pragma once
// The block source under every cached reader: a byte range cut into equal
// blocks, handed out one locked block at a time.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies [position, position + size) into dst without the block cache.
    // False when not every byte could be delivered (dst is then unspecified).
    virtual bool DirectRead(void* dst, uint64_t position, uint64_t size) = 0;
    // Makes block `block` (bytes from block × GetCacheSize()) readable. The
    // range may be shorter than a block (the last block, a failed read) and
    // is empty (both null) past the end; it stays valid until unlocked.
    virtual void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(uint32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    // Name of the source for messages.
    virtual core::string GetPathName() const = 0;
    // Number of readable bytes.
    virtual uint64_t GetFileLength() const = 0;
    // The source as one contiguous block; the base has none and logs an error.
    virtual void* GetAddressOfMemory();
};
