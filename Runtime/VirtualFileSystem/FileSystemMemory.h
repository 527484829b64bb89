#pragma once
// Construction and destruction of file-system objects under a memory label.
#include <cstddef>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, class... Args>
T* NewFileSystemObject(MemLabelId label, const char* file, int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), label, kAllocateOptionNone, file, line);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteFileSystemObject(T* object, MemLabelId label)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, label);
}
