#pragma once
// The description of one engine class: base, factory, names, persistent class
// id and size. Types are numbered depth-first so that a class and everything
// derived from it occupy one contiguous run of runtime indices.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

class Object;
struct Type;

using ObjectFactory = Object* (*)(MemLabelId label, ObjectCreationMode mode);

// One attribute a class declares: the attribute class and its value.
struct TypeAttribute
{
    const Type* attributeType;
    const void* value;
};

struct Type
{
    const Type* base;
    ObjectFactory factory;
    const char* className;
    const char* classNamespace;
    const char* moduleName;
    int32_t persistentTypeID;
    int32_t size;
    uint32_t runtimeTypeIndex;
    uint32_t descendantCount;
    bool isAbstract;
    bool isSealed;
    bool isEditorOnly;
    bool isExcluded;
    const TypeAttribute* attributes;
    int64_t attributeCount;

    const Type* GetBaseClass() const { return base; }
    const char* GetName() const { return className; }
    const char* GetNamespace() const { return classNamespace; }
    const char* GetModuleName() const { return moduleName; }
    int32_t GetPersistentTypeID() const { return persistentTypeID; }
    int32_t GetSize() const { return size; }
    uint32_t GetRuntimeTypeIndex() const { return runtimeTypeIndex; }
    uint32_t GetDescendantCount() const { return descendantCount; }
    bool IsAbstract() const { return isAbstract; }
    bool IsSealed() const { return isSealed; }
    bool IsExcluded() const { return isExcluded; }

    bool IsDerivedFrom(const Type* other) const { return IsDerivedFromRuntimeIndex(runtimeTypeIndex, other); }
    template <class T>
    bool IsDerivedFrom() const { return IsDerivedFrom(T::GetClassType()); }

    // The range test shared by types and objects (their identity word's index).
    static bool IsDerivedFromRuntimeIndex(uint32_t runtimeIndex, const Type* other)
    {
        return runtimeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
};

template <class T>
const Type* TypeOf()
{
    return T::GetClassType();
}

// What a class hands to RegisterRuntimeType: its Type fields, where the
// registry copies them, and its optional class callbacks.
struct TypeRegistrationDesc
{
    using ClassCallback = void (*)();

    Type init;
    Type* storage;
    ClassCallback initializeClass;
    ClassCallback postInitializeClass;
    ClassCallback cleanupClass;
};

// A record with the common fields filled; the class adds factory and callbacks.
TypeRegistrationDesc MakeTypeRegistration(Type* storage, const Type* base, const char* className, const char* classNamespace,
                                          int32_t persistentTypeID, int32_t size, bool isAbstract, bool isSealed = false);
