#pragma once
// Base of records shared between threads: an atomic reference count (1 at
// creation) and the label that frees the record, through its virtual
// destructor, when the last reference goes. Records are made with
// NewThreadShared (or a factory of their own) and never deleted directly.
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

class ThreadSharedObject
{
public:
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Several references in one step, for holders that take them together.
    void Retain(int32_t count) { m_RefCount.fetch_add(count, std::memory_order_relaxed); }
    // Destroys the record when this was the last reference.
    void Release();
    // Acquire: a writer that finds itself the only holder sees everything the
    // holders that let go (on other threads) did before their release.
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetLabel() const { return m_Label; }

protected:
    explicit ThreadSharedObject(MemLabelId label) : m_Label(label) {}
    virtual ~ThreadSharedObject() = 0;

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
};

// A new record with one reference, freed under the label when it is released.
template <class T, class... Args>
T* NewThreadShared(MemLabelId label, const char* file, int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), label, 0, file, line);
    return memory ? new (memory) T(label, std::forward<Args>(args)...) : nullptr;
}
