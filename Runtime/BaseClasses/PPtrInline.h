#pragma once
// The parts of PPtr that need the full Object class.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"

template <class T>
PPtr<T>::PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0)
{
}

template <class T>
T* PPtr<T>::Resolve() const
{
    Object* object = ResolvePPtrInstanceID(m_InstanceID);
    if (!object || !object->IsDerivedFrom(T::GetClassType()))
        return nullptr;
    return static_cast<T*>(object);
}
