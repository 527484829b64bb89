#pragma once
// The one binding object a class registers with the animation module, made
// and freed under the animation label. Each class keeps its own global.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"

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
    UnregisterAnimationBinding(binding);
    // The binding's own destructor: the binding interface has no virtual one.
    binding->Binding::~Binding();
    FreeMemory(binding, kMemAnimation);
    binding = nullptr;
}

// Bool properties read as 1 or 0 and are on when the value is clearly off zero.
inline bool AnimatedValueToBool(float value)
{
    return value > 0.001f || value < -0.001f;
}

// Makes the class's binding once, when the program has an animation module:
// fill adds its properties, then the module gets it under the type and kind.
// Without a module yet, registration (the class's registering function) runs
// again once one starts.
template <class Binding, class Fill>
void RegisterClassAnimationBinding(void (*registration)(), Binding*& binding, const Type* type, int32_t kind, const char* file, int line,
                                   Fill fill)
{
    if (binding)
        return;
    if (!GetKinoraAnimation())
    {
        RegisterWhenAnimationModuleStarts(registration);
        return;
    }
    binding = NewAnimationBinding<Binding>(file, line);
    if (!binding)
        return;
    fill(*binding);
    RegisterAnimationBinding(type, kind, binding);
}
