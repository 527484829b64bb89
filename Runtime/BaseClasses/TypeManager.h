#pragma once
// The registry of engine classes: collects the registration records, numbers
// the types and answers lookups by class id and by name.
#include <cstdint>
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Utilities/dynamic_array.h"

// A static bit set per attribute class: bit t is set when the type of runtime
// index t declares that attribute. Registered once by the units that use it.
struct TypeAttributeFlagSet
{
    uint32_t bits[kMaxRuntimeTypeCount / 32];
    const Type* attributeType;
    TypeAttributeFlagSet* next;
    bool registered;

    bool Has(uint32_t runtimeTypeIndex) const
    {
        return runtimeTypeIndex < kMaxRuntimeTypeCount && (bits[runtimeTypeIndex / 32] >> (runtimeTypeIndex % 32) & 1u) != 0;
    }
};
// Pushes the record at the head of the global list (once).
void RegisterTypeAttributeFlagSet(TypeAttributeFlagSet& record);

// The attribute of classes whose objects hold no references to other objects:
// a class lists it among its attributes (value unused), and the collection of
// unused assets marks its objects without visiting their fields.
extern const Type kHoldsNoReferencesAttribute;
bool TypeHoldsNoReferences(uint32_t runtimeTypeIndex);

struct RuntimeTypeArray
{
    uint32_t count;
    const Type* types[kMaxRuntimeTypeCount];
};

class TypeManager
{
public:
    // The global manager, made and freed by the object module's start-up.
    static void Create();
    static void Destroy();
    static TypeManager* Get();

    // Separate managers serve tests of the registry itself.
    TypeManager();
    ~TypeManager();
    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    void RegisterType(const TypeRegistrationDesc& desc);
    void RegisterTypeInPlace(int32_t persistentTypeID, Type* storage, const char* name);
    // Numbers every registered type; false (after an error) when there are
    // more runtime types than the object sets can hold, leaving all unnumbered.
    bool InitializeAllTypes();

    const Type* FindTypeByClassID(int32_t persistentTypeID) const;
    const Type* FindOrCreateTypeByClassID(int32_t persistentTypeID);
    // Mode 1 compares ASCII letters case-insensitively.
    const Type* FindTypeByName(const char* name, int32_t mode = 0) const;
    void FindAllDerivedTypes(const Type* type, dynamic_array<const Type*>& out, bool onlyConcrete) const;

    const RuntimeTypeArray& GetRuntimeTypes() const;

    void CallInitializeClasses();
    void CallPostInitializeClasses();
    void CallCleanupClasses();

private:
    struct Impl;
    Impl* m_Impl;
};

void RegisterRuntimeType(const TypeRegistrationDesc& desc);
const Type* FindTypeByClassIDGlobal(int32_t persistentTypeID);
const Type* FindOrCreateTypeByClassIDGlobal(int32_t persistentTypeID);
const Type* FindTypeByNameGlobal(const char* name, int32_t mode = 0);
// Changes whenever a type is registered or numbered or the manager is made or
// destroyed: a value cached from a lookup by name holds while it stays the same.
uint32_t GetTypeGeneration();
void FindAllDerivedTypesGlobal(const Type* type, dynamic_array<const Type*>& out, bool onlyConcrete);
