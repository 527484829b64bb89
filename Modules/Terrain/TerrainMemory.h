#pragma once
// Objects of the terrain module made and freed under a memory label.
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, class... Args>
T* NewTerrainObject(MemLabelId label, const char* file, int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), label, 0, file, line);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void DeleteTerrainObject(T*& object, MemLabelId label)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, label);
    object = nullptr;
}
