#pragma once
// The native values that managed wrapper objects own (a curve, a gradient, a
// rect offset, a GUI style): made by the wrapper's constructor, freed by its
// finalizer. Every live value stays on one list, so a value whose wrapper was
// never finalized is still reachable and can be counted.
#include <cstddef>
#include <new>
#include <utility>

void* AllocateWrappedNativeValue(size_t size, size_t alignment, const char* file, int line);
// Null is ignored.
void FreeWrappedNativeValue(void* value);
// How many values are live.
size_t GetWrappedNativeValueCount();

template <class T, class... Arguments>
T* NewWrappedNativeValue(const char* file, int line, Arguments&&... arguments)
{
    void* memory = AllocateWrappedNativeValue(sizeof(T), alignof(T), file, line);
    return new (memory) T(std::forward<Arguments>(arguments)...);
}

template <class T>
void DeleteWrappedNativeValue(T* value)
{
    if (!value)
        return;
    value->~T();
    FreeWrappedNativeValue(value);
}
