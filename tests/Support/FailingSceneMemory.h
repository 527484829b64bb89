#pragma once
// While it lives, the physics manager's new scenes find no memory: its scene
// allocator hook answers null. The destructor gives the memory manager back.
#include <cstddef>

template <class Manager>
struct ScopedFailingSceneMemory
{
    ScopedFailingSceneMemory() { Manager::SetSceneAllocatorForTests([](size_t, size_t) -> void* { return nullptr; }); }
    ~ScopedFailingSceneMemory() { Manager::SetSceneAllocatorForTests(nullptr); }
    ScopedFailingSceneMemory(const ScopedFailingSceneMemory&) = delete;
    ScopedFailingSceneMemory& operator=(const ScopedFailingSceneMemory&) = delete;
};
