#pragma once
// The animation runtime's per-animator controller memory (each state
// machine's current state and its resynchronisation flag, then the
// controller's values). The
// controller memory lives in one relocatable block: its arrays are reached
// through self-relative offsets, so a block copy is a working copy.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Modules/Animation/kinora/OffsetPtr.h"

class RuntimeBaseAllocator;

namespace kinora
{
struct StateMachineMemory
{
    int32_t m_CurrentState = 0;
    float m_StateTime = 0.0f;
    // Set: the next evaluation sets the current state's playables up again
    // from this memory, then clears it.
    uint8_t m_NeedsResync = 0;
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<StateMachineMemory> m_StateMachineMemory;
    uint32_t m_ValueCount = 0;
    OffsetPtr<float> m_Values;
};

// A zeroed memory of that shape in one block; null when the allocator gives nothing.
ControllerMemory* CreateControllerMemory(uint32_t stateMachineCount, uint32_t valueCount, RuntimeBaseAllocator& allocator);
// The memory laid out again in one block of its own (parts aligned to 8),
// allocated with alignment 16; its size goes to size. Null when the
// allocator gives nothing.
ControllerMemory* CloneValueSet(const ControllerMemory& memory, RuntimeBaseAllocator& allocator, size_t& size);

} // namespace kinora
