#pragma once
// The block sink under every cached writer: blocks of equal size, each made
// writable on demand and locked while the writer fills it.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Called once after the last byte with the total number of bytes written.
    virtual bool CompleteWriting(uint64_t length) = 0;
    // No writer of the engine reserves its sink: every one answers false.
    virtual bool ReservedWriterQuery() { return false; }
    // Makes block `block` writable (creating it when needed).
    virtual void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(uint32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    // Name of the sink for messages.
    virtual core::string GetPathName() const = 0;
    // The sink as one contiguous block; the base has none and logs an error.
    virtual void* GetAddressOfMemory();
};
