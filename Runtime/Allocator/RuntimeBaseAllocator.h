#pragma once
// The allocator interface of the runtimes that build compiled data (the
// animation runtime, the audio mixer): a routine that creates or frees such
// data takes one of these, so the caller decides where the memory comes from
// and under which label. Objects are never destroyed through the interface.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

class RuntimeBaseAllocator
{
public:
    // Null when the memory cannot be had.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null is ignored.
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~RuntimeBaseAllocator() = default;
};

// The engine's labelled allocation under one label, behind the interface.
class RuntimeHeapAllocator final : public RuntimeBaseAllocator
{
public:
    explicit RuntimeHeapAllocator(MemLabelId label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};
