#pragma once
// The one binding object a class registers with the animation module, made
// and freed under the animation label. Each class keeps its own global.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

template <class Binding>
Binding* NewAnimationBinding(const char* file, int line)
{
    void* memory = AllocateMemory(sizeof(Binding), alignof(Binding) < 8 ? 8 : alignof(Binding), kMemAnimation, 0, file, line);
    return memory ? new (memory) Binding() : nullptr;
}

template <class Binding>
void DeleteAnimationBinding(Binding*& binding)
{
    if (!binding)
        return;
    binding->~Binding();
    FreeMemory(binding, kMemAnimation);
    binding = nullptr;
}

// Bool properties read as 1 or 0 and are on when the value is clearly off zero.
inline bool AnimatedValueToBool(float value)
{
    return value > 0.001f || value < -0.001f;
}
