#include "Modules/Animation/kinora/ControllerMemory.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
constexpr size_t Align8(size_t size)
{
    return (size + 7) & ~size_t(7);
}

size_t BlockSize(uint32_t stateMachineCount, uint32_t valueCount)
{
    return Align8(sizeof(ControllerMemory)) + Align8(sizeof(StateMachineMemory) * stateMachineCount) + Align8(sizeof(float) * valueCount);
}

// Lays the header and both arrays out in the block; the arrays zeroed.
ControllerMemory* LayOut(void* block, uint32_t stateMachineCount, uint32_t valueCount)
{
    uint8_t* bytes = static_cast<uint8_t*>(block);
    std::memset(bytes, 0, BlockSize(stateMachineCount, valueCount));
    ControllerMemory* memory = new (bytes) ControllerMemory();
    uint8_t* cursor = bytes + Align8(sizeof(ControllerMemory));
    memory->m_StateMachineCount = stateMachineCount;
    StateMachineMemory* machines = stateMachineCount ? reinterpret_cast<StateMachineMemory*>(cursor) : nullptr;
    for (uint32_t i = 0; i < stateMachineCount; ++i)
        new (machines + i) StateMachineMemory();
    memory->m_StateMachineMemory.Set(machines);
    cursor += Align8(sizeof(StateMachineMemory) * stateMachineCount);
    memory->m_ValueCount = valueCount;
    memory->m_Values.Set(valueCount ? reinterpret_cast<float*>(cursor) : nullptr);
    return memory;
}
} // namespace

ControllerMemory* CreateControllerMemory(uint32_t stateMachineCount, uint32_t valueCount, RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(BlockSize(stateMachineCount, valueCount), 16);
    return block ? LayOut(block, stateMachineCount, valueCount) : nullptr;
}

ControllerMemory* CloneValueSet(const ControllerMemory& memory, RuntimeBaseAllocator& allocator, size_t& size)
{
    size = BlockSize(memory.m_StateMachineCount, memory.m_ValueCount);
    void* block = allocator.Allocate(size, 16);
    if (!block)
        return nullptr;
    ControllerMemory* copy = LayOut(block, memory.m_StateMachineCount, memory.m_ValueCount);
    for (uint32_t i = 0; i < memory.m_StateMachineCount; ++i)
        copy->m_StateMachineMemory[i] = memory.m_StateMachineMemory[i];
    if (memory.m_ValueCount)
        std::memcpy(copy->m_Values.Get(), memory.m_Values.Get(), sizeof(float) * memory.m_ValueCount);
    return copy;
}
} // namespace kinora
