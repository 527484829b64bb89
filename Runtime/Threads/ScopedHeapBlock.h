#pragma once
// A temporary heap buffer freed under its label when the owning scope ends.
#include "Runtime/Allocator/MemoryLabels.h"

class ScopedHeapBlock
{
public:
    ScopedHeapBlock() = default;
    ScopedHeapBlock(void* pointer, MemLabelId label) : m_Pointer(pointer), m_Label(label) {}
    ~ScopedHeapBlock() { Free(); }
    ScopedHeapBlock(const ScopedHeapBlock&) = delete;
    ScopedHeapBlock& operator=(const ScopedHeapBlock&) = delete;

    // Frees the current block, then owns the given one.
    void Reset(void* pointer, MemLabelId label);
    // Gives up ownership without freeing.
    void* Release();

    void* Get() const { return m_Pointer; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    void Free();

    void* m_Pointer = nullptr;
    MemLabelId m_Label = kMemDefault;
};
