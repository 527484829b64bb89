#pragma once
// Class factories and the typed creation helper. Included by the .cpp files
// that define classes and by code that makes objects.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"

// The factory a class hands to its Type: a new, unregistered object.
template <class T>
Object* ProduceObjectOfClass(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), label, 0, "Runtime/BaseClasses/ObjectFactory", __LINE__);
    return memory ? new (memory) T(label, mode) : nullptr;
}

// A new registered object of class T with a runtime id; null when T is abstract.
template <class T>
T* NewRegisteredObject(MemLabelId label = kMemBaseObject)
{
    const Type* type = T::GetClassType();
    return static_cast<T*>(Object::Produce(type, type, 0, label, kCreateRegistered));
}
