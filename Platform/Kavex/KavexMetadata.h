#pragma once
// Inside the runtime: the descriptors behind the opaque pointers of KavexApi.h.
#include <atomic>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// One custom attribute as declared in C++: its class and what fills a new instance.
struct KavexAttribute
{
    KavexClass* const* m_ClassSlot;
    KavexAttributeInit m_Init;
};

struct KavexField
{
    const char* m_Name = nullptr;
    KavexClass* m_Parent = nullptr;
    const KavexType* m_Type = nullptr;
    int32_t m_Offset = 0;
    uint32_t m_Flags = 0;
    void* m_StaticAddress = nullptr;
    dynamic_array<KavexAttribute> m_Attributes{kMemKavex};
};

// Resolution states of an internal call.
enum : int32_t
{
    kKavexInternalCallUnresolved = 0,
    kKavexInternalCallResolving = 1,
    kKavexInternalCallBound = 2,
    kKavexInternalCallMissing = 3,
};

struct KavexMethod
{
    const char* m_Name = nullptr;
    KavexClass* m_Class = nullptr;
    KavexInvoker m_Invoker = nullptr;
    const KavexType* m_ReturnType = nullptr;
    const KavexType* const* m_Params = nullptr;
    int32_t m_ParamCount = 0;
    uint32_t m_Flags = 0;
    dynamic_array<KavexAttribute> m_Attributes{kMemKavex};
    // Internal calls: bound on the first call, once.
    std::atomic<int32_t> m_InternalCallState{kKavexInternalCallUnresolved};
    const void* m_InternalCallFunction = nullptr;
};

enum : uint32_t
{
    kKavexClassValueType = 0x1,
    kKavexClassEnum = 0x2,
    kKavexClassGenericDefinition = 0x4,
    kKavexClassInflated = 0x8,
    kKavexClassArray = 0x10,
    kKavexClassNested = 0x20,
};

struct KavexClass
{
    // Owned by the engine (the bound engine type); its offset is reported once.
    void* m_UserData;
    const char* m_Name;
    const char* m_Namespace;
    KavexImage* m_Image;
    KavexClass* m_Self; // what m_Type's slot points at
    KavexClass** m_Slot; // the C++ type's slot, cleared on unregistration
    KavexClass* const* m_ParentSlot;
    KavexClass* const* m_DeclaringSlot;
    KavexClass* const* m_GenericDefinitionSlot;
    uint32_t m_Flags; // type attributes
    uint32_t m_Kinds; // kKavexClass* bits above
    int32_t m_ReferenceKind; // element-type code of a reference to this class
    int32_t m_InstanceSize;
    int32_t m_ValueSize;
    const KavexType* m_EnumBaseType;
    KavexType m_Type;
    KavexType m_ArrayElementType; // arrays: the element class's type
    KavexClass* m_ElementClass;
    std::atomic<KavexClass*> m_ArrayClass; // the rank-1 array of this class, made on demand
    std::atomic<KavexObject*> m_SystemType;
    std::atomic<int32_t> m_HasReferences; // -1 not yet known
    std::atomic<int32_t> m_HasFinalizer{-1}; // -1 not yet known
    // The static constructor, run once before the first invoke of any of the
    // class's methods; null when the class has none.
    const KavexMethod* m_StaticConstructor = nullptr;
    std::atomic<int32_t> m_StaticConstructorStarted{0};
    char* m_OwnedName; // array classes own their name
    dynamic_array<KavexField*> m_Fields{kMemKavex};
    dynamic_array<KavexMethod*> m_Methods{kMemKavex};
    dynamic_array<KavexClass* const*> m_Interfaces{kMemKavex};
    dynamic_array<KavexAttribute> m_Attributes{kMemKavex};
};

struct KavexImage
{
    const char* m_Name; // "mscorlib.dll"
    char* m_AssemblyName; // "mscorlib"
    dynamic_array<KavexClass*> m_Classes{kMemKavex};
    // The classes again, by namespace and name: open addressing over a power
    // of two at most half full, kept as classes come and go.
    dynamic_array<KavexClass*> m_ClassesByName{kMemKavex};
};

// The parent, read through the slot of the parent's C++ type.
inline KavexClass* KavexParentOf(const KavexClass* klass)
{
    return klass->m_ParentSlot ? *klass->m_ParentSlot : nullptr;
}

// Whether objects of the class hold managed references the collector must trace.
bool KavexClassHasReferences(KavexClass* klass);
// A corlib class by name (uncached).
KavexClass* KavexCorlibClass(const char* nameSpace, const char* name);
// Counts registrations and unregistrations, so caches of lookups know when to refresh.
uint32_t KavexRegistrationGeneration();
// Every registered image, whether or not the domain runs.
int32_t KavexRegisteredImageCount();
KavexImage* KavexRegisteredImage(int32_t index);

// A corlib class looked up once per registration generation.
class KavexCachedCorlibClass
{
public:
    constexpr KavexCachedCorlibClass(const char* nameSpace, const char* name) : m_Namespace(nameSpace), m_Name(name) {}
    KavexClass* Get()
    {
        const uint32_t generation = KavexRegistrationGeneration();
        if (m_Generation.load(std::memory_order_acquire) != generation)
        {
            m_Class.store(KavexCorlibClass(m_Namespace, m_Name), std::memory_order_relaxed);
            m_Generation.store(generation, std::memory_order_release);
        }
        return m_Class.load(std::memory_order_relaxed);
    }

private:
    const char* m_Namespace;
    const char* m_Name;
    std::atomic<KavexClass*> m_Class{nullptr};
    std::atomic<uint32_t> m_Generation{0};
};
