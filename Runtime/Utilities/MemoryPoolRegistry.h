#pragma once
// The engine-wide list of memory pools and the two fixed-size "MemPoolAlloc"
// pools (32 and 232 byte bubbles). The list is created by a static initialiser
// (order 0) and the fixed pools after it (order 1); clean-up runs in reverse.
#include <cstdint>

class MemoryPool;

constexpr uint32_t kSmallFixedPoolBubbleSize = 32;
constexpr uint32_t kLargeFixedPoolBubbleSize = 232;

// Adds the pool to the global list; ignored (logged) before the list exists.
void RegisterMemoryPool(MemoryPool* pool);
// Removes the pool; unknown pools are ignored.
void UnregisterMemoryPool(MemoryPool* pool);
uint64_t GetRegisteredMemoryPoolCount();
MemoryPool* GetRegisteredMemoryPool(uint64_t index);

// The "MemPoolAlloc" pool with exactly this bubble size, or null.
MemoryPool* GetFixedSizeMemoryPool(uint32_t bubbleSize);
