#pragma once
// Every object of the web request module (requests, handlers, transports,
// response records) is one allocation under the label "WebRequest",
// alignment 8.
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template <class T, class... Args>
T* NewWebRequestObject(const char* file, int line, Args&&... args)
{
    static_assert(alignof(T) <= 8, "web request objects are allocated with alignment 8");
    void* memory = AllocateMemory(sizeof(T), 8, kMemWebRequest, 0, file, line);
    return new (memory) T(std::forward<Args>(args)...);
}

// Through the object's (virtual) destructor.
template <class T>
void DeleteWebRequestObject(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemWebRequest);
}
