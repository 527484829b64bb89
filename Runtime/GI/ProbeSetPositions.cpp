/*
 * Reads a counted array in one block and releases it again. The object is built in place in kMemGI
 * memory, so it must go back through Release, not delete.
 */
#include "Runtime/GI/ProbeSetPositions.h"
#include <new>
#include "Platform/GI/GIStream.h"
#include "Runtime/Allocator/MemoryManager.h"

ProbeSetPositions* ProbeSetPositions::Read(GIInputStream& stream)
{
    uint32_t count = 0;
    // Dividing avoids overflow in count × 16: with 40 bytes left, 40 / 16 gives 2 and a count of 3
    // is refused.
    if (stream.Read(&count, sizeof(count), 1) != 1 || count > GIBytesLeft(stream) / sizeof(ProbeSetPosition))
        return nullptr;
    void* memory = AllocateMemory(sizeof(ProbeSetPositions), alignof(ProbeSetPositions), kMemGI, 0, "Runtime/GI/ProbeSetPositions.cpp", __LINE__);
    if (!memory)
        return nullptr;
    ProbeSetPositions* result = new (memory) ProbeSetPositions();
    // An empty set is a valid object, not null.
    if (count == 0)
        return result;
    if (!result->positions.try_reserve(count))
    {
        Release(result);
        return nullptr;
    }
    result->positions.resize_uninitialized(count);
    if (stream.Read(result->positions.data(), sizeof(ProbeSetPosition), count) != count || !stream.IsOk())
    {
        Release(result);
        return nullptr;
    }
    return result;
}

void ProbeSetPositions::Release(ProbeSetPositions* positions)
{
    if (!positions)
        return;
    positions->~ProbeSetPositions();
    FreeMemory(positions, kMemGI);
}
