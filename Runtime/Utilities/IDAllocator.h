#pragma once
// Generation-counted handles: index | generation << 24. A slot holds, in its low
// 24 bits, the next free index while free (its own index while in use) and in
// its high 8 bits the generation. Slot 0 is reserved, so 0 is never a handle.
// Takes no locks.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class IDAllocator
{
public:
    static constexpr uint32_t kIndexBits = 24;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kReservedSlot = kIndexMask;

    explicit IDAllocator(MemLabelId label);

    // A new handle; 0 (logged) when all 2^24 - 1 indices are in use.
    uint32_t Allocate();
    // The index of a new handle; 0 when exhausted.
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Returns the index to the free chain; out-of-range, reserved and already
    // free indices are logged and ignored.
    void Free(uint32_t index);
    // Back to the constructed state: every handle freed, slot 0 reserved.
    void Clear();

    // True while the handle's index is in use with the handle's generation.
    bool IsValid(uint32_t handle) const;
    static uint32_t IndexOf(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GenerationOf(uint32_t handle) { return handle >> kIndexBits; }
    uint64_t GetSlotCount() const { return m_Slots.size(); }

private:
    dynamic_array<uint32_t> m_Slots;
    int32_t m_FreeHead;
};
