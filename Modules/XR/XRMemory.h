#pragma once
// Records of the XR layer live under the "VR" label.
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, class... Args>
T* XRNew(const char* file, int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemVR, 0, file, line);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void XRDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemVR);
}
