#pragma once
// One line registers a class of the object model: its type record's two
// accessors and its RegisterClass, which hands the registry the class's
// name, base, persistent id and size, its factory and its class callbacks.
//
//     QUARN_IMPLEMENT_CLASS(Camera, Behaviour, 20, .isSealed = true,
//                           .initializeClass = &InitializeCameraClass)
//
// The record itself is g<Class>Type, defined in the class's file; the
// options after the persistent id are those of ClassRegistration, by name.
// QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY registers a class whose objects the
// registry does not make (an abstract one, or one made only by its owner).
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeManager.h"

struct ClassRegistration
{
    const char* classNamespace = "";
    bool isAbstract = false;
    bool isSealed = false;
    TypeRegistrationDesc::ClassCallback initializeClass = nullptr;
    TypeRegistrationDesc::ClassCallback postInitializeClass = nullptr;
    TypeRegistrationDesc::ClassCallback cleanupClass = nullptr;
    // The attributes the class declares (an array of static storage).
    const TypeAttribute* attributes = nullptr;
    int64_t attributeCount = 0;
};

template <class T, bool kWithFactory>
void RegisterClassType(Type* storage, const Type* base, const char* className, int32_t persistentTypeID,
                       const char* moduleName, const ClassRegistration& registration)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, className, registration.classNamespace, persistentTypeID,
                                                     sizeof(T), registration.isAbstract, registration.isSealed);
    if constexpr (kWithFactory)
        desc.init.factory = &ProduceObjectOfClass<T>;
    desc.init.moduleName = moduleName;
    desc.initializeClass = registration.initializeClass;
    desc.postInitializeClass = registration.postInitializeClass;
    desc.cleanupClass = registration.cleanupClass;
    desc.init.attributes = registration.attributes;
    desc.init.attributeCount = registration.attributeCount;
    RegisterRuntimeType(desc);
}

#define QUARN_IMPLEMENT_CLASS_WITH(Class, Base, PersistentTypeID, WithFactory, ...)                                 \
    const Type* Class::GetClassType()                                                                                \
    {                                                                                                                \
        return &g##Class##Type;                                                                                      \
    }                                                                                                                \
    const Type* Class::GetType() const                                                                               \
    {                                                                                                                \
        return &g##Class##Type;                                                                                      \
    }                                                                                                                \
    void Class::RegisterClass(const char* moduleName)                                                                \
    {                                                                                                                \
        RegisterClassType<Class, WithFactory>(&g##Class##Type, Base::GetClassType(), #Class, PersistentTypeID,       \
                                              moduleName, ClassRegistration{__VA_ARGS__});                           \
    }
#define QUARN_IMPLEMENT_CLASS(Class, Base, PersistentTypeID, ...) \
    QUARN_IMPLEMENT_CLASS_WITH(Class, Base, PersistentTypeID, true, __VA_ARGS__)
#define QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Class, Base, PersistentTypeID, ...) \
    QUARN_IMPLEMENT_CLASS_WITH(Class, Base, PersistentTypeID, false, __VA_ARGS__)
