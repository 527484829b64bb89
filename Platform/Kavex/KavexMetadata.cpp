// Images, classes, fields and methods: registration and queries.
#include "Platform/Kavex/KavexApi.h"
#include <cstdio>
#include <cstring>
#include <new>
#include "Platform/Kavex/KavexMetadata.h"
#include "Platform/Kavex/KavexPairMemo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

// Keeps the registry of images with their classes, fields and methods, and answers type, name and
// override queries from it. Registration allocates descriptors, links them into their image and
// writes each class into the slot its definition names; parents, interfaces and types refer to
// classes through such slots, which are read at query time. Class tests and virtual lookups are
// remembered per thread under a generation number that registration moves on. Array classes are
// made on demand under a mutex and belong to their element class. Removing an image's last class
// frees the image, and removing the last image frees the registry itself.
void KavexFreeSystemType(KavexObject* systemType); // KavexObjects.cpp

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexMetadata";

// A plain pointer is null before any static initialiser runs, so classes can register from
// initialisers in whatever order those run.
dynamic_array<KavexImage*>* gImages = nullptr;
// Starts at 1 so that a cache holding generation 0 always refreshes.
std::atomic<uint32_t> gRegistrationGeneration{1};
// Guards array-class creation, which may happen on any attached thread.
Mutex* gArrayClassMutex = nullptr;

// What this thread last answered for class tests (variant: whether interfaces
// count) and for virtual lookups. Initial-exec: the runtime is linked at
// start-up, never loaded later.
constinit thread_local KavexPairMemo<bool, 256> tSubclassAnswers __attribute__((tls_model("initial-exec")));
// Keyed on the object's class and the method asked for. The generation also keeps apart an old
// class and a new one allocated later at the same address.
constinit thread_local KavexPairMemo<KavexMethod*, 64> tVirtualMethods __attribute__((tls_model("initial-exec")));

// Registration changes what the walks below find: classes, their parents'
// slots, their interfaces, methods and flags. The generation moves on once
// the change is made (release), so that a thread which reads the new
// generation (acquire) also sees the change: an answer it remembers under
// that generation never predates the change. Every mutator opens one.
class RegistrationChange
{
public:
    RegistrationChange() = default;
    // Runs on each way out of the mutator, failures included; a needless step costs just some
    // remembered answers.
    ~RegistrationChange() { gRegistrationGeneration.fetch_add(1, std::memory_order_acq_rel); }
    RegistrationChange(const RegistrationChange&) = delete;
    RegistrationChange& operator=(const RegistrationChange&) = delete;
};

template <class T>
T* NewDescriptor()
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemKavex, 0, kSourceFile, __LINE__);
    // Returns null on failure, so callers have to test the result before filling it in.
    return memory ? new (memory) T() : nullptr;
}

template <class T>
void DeleteDescriptor(T* descriptor)
{
    if (!descriptor)
        return;
    descriptor->~T();
    FreeMemory(descriptor, kMemKavex);
}

// Copies length characters and adds the terminator, so the source may be the front part of a
// longer string. The caller owns the copy.
char* CopyText(const char* first, size_t length)
{
    char* text = static_cast<char*>(AllocateMemory(length + 1, 1, kMemKavex, 0, kSourceFile, __LINE__));
    if (!text)
        return nullptr;
    memcpy(text, first, length);
    text[length] = '\0';
    return text;
}

bool NameMatches(const char* name, const char* wanted)
{
    // Null and empty count as the same name, so a class registered with a null namespace is found
    // by asking for "".
    return strcmp(name ? name : "", wanted ? wanted : "") == 0;
}

// FNV-1a over the namespace, a separator and the name (null reads as empty).
uint32_t ClassNameHash(const char* nameSpace, const char* name)
{
    // Null has to hash like the empty string because NameMatches treats them as equal; otherwise a
    // lookup could start probing at the wrong slot.
    uint32_t hash = 2166136261u;
    for (const char* c = nameSpace ? nameSpace : ""; *c; ++c)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    // The separator keeps the boundary between the parts in the hash: "Ab" with "c" and "A" with
    // "bc" feed it different bytes.
    hash = (hash ^ 0xFFu) * 16777619u;
    for (const char* c = name ? name : ""; *c; ++c)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return hash;
}

// Needs a power-of-two table with a free slot, or the probe would not end. Classes with equal
// names are all kept, each in the next free slot.
void InsertByName(dynamic_array<KavexClass*>& table, KavexClass* klass)
{
    const size_t mask = table.size() - 1;
    size_t slot = ClassNameHash(klass->m_Namespace, klass->m_Name) & mask;
    while (table[slot])
        slot = (slot + 1) & mask;
    table[slot] = klass;
}

void RebuildClassesByName(KavexImage& image)
{
    dynamic_array<KavexClass*>& table = image.m_ClassesByName;
    // Picks the smallest power of two, from 16 up, that leaves the table at most half full: 8
    // classes get 16 slots, 9 get 32.
    size_t size = 16;
    while (size < 2 * image.m_Classes.size())
        size *= 2;
    table.clear();
    // An image without classes gets an empty table, which KavexClassFromName tests for before it
    // builds a mask from the size.
    table.resize_zeroed(image.m_Classes.empty() ? 0 : size);
    for (KavexClass* klass : image.m_Classes)
        InsertByName(table, klass);
}

// The class must already be in m_Classes: the count includes it, and a rebuild takes its entries
// from that list. The first class gives 2 > 0 and builds the table, the eighth gives 16 > 16 and
// is simply inserted, the ninth gives 18 > 16 and rebuilds.
void AddClassByName(KavexImage& image, KavexClass* klass)
{
    if (2 * image.m_Classes.size() > image.m_ClassesByName.size())
        RebuildClassesByName(image);
    else
        InsertByName(image.m_ClassesByName, klass);
}

KavexImage* FindOrCreateImage(const char* name)
{
    // An image answers to its file name and its assembly name, so "mscorlib" finds an image
    // registered as "mscorlib.dll". Past this point the name must not be null, since strrchr reads
    // it.
    if (KavexImage* image = KavexFindImage(name))
        return image;
    // Registration runs from static initialisers: a failed allocation (after
    // its report) gives no image, never a write through null.
    if (!gImages)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<KavexImage*>), alignof(dynamic_array<KavexImage*>), kMemKavex,
                                      0, kSourceFile, __LINE__);
        if (!memory)
            return nullptr;
        gImages = new (memory) dynamic_array<KavexImage*>(kMemKavex);
    }
    // Made along with the first image, so the mutex exists before a class can be asked for its
    // array class.
    if (!gArrayClassMutex && !(gArrayClassMutex = NewDescriptor<Mutex>()))
        return nullptr;
    KavexImage* image = NewDescriptor<KavexImage>();
    if (!image)
        return nullptr;
    // Cuts at the last dot only: "Game.Core.dll" gives the nine characters "Game.Core". A name
    // without a dot is copied whole.
    const char* dot = strrchr(name, '.');
    image->m_AssemblyName = CopyText(name, dot ? size_t(dot - name) : strlen(name));
    if (!image->m_AssemblyName)
    {
        DeleteDescriptor(image);
        return nullptr;
    }
    // Keeps the caller's pointer, unlike the copied assembly name, so the string must outlive the
    // image.
    image->m_Name = name;
    gImages->push_back(image);
    return image;
}

void DestroyClass(KavexClass* klass)
{
    // Array classes are in no image's class list, so their element class is their only owner. The
    // recursion also frees arrays of arrays.
    if (KavexClass* arrayClass = klass->m_ArrayClass.load())
        DestroyClass(arrayClass);
    for (KavexField* field : klass->m_Fields)
        DeleteDescriptor(field);
    for (KavexMethod* method : klass->m_Methods)
        DeleteDescriptor(method);
    KavexFreeSystemType(klass->m_SystemType.load());
    // Set for array classes, whose names are built here; the names of registered classes belong to
    // whoever registered them.
    if (klass->m_OwnedName)
        FreeMemory(klass->m_OwnedName, kMemKavex);
    DeleteDescriptor(klass);
}

void InitClassCommon(KavexClass* klass)
{
    // Gives the class a slot of its own, so that code expecting a pointer to a slot can be handed
    // &klass->m_Self.
    klass->m_Self = klass;
    klass->m_ReferenceKind = kKavexTypeClass;
    // Minus one means not worked out yet; KavexClassHasReferences replaces it with 0 or 1.
    klass->m_HasReferences.store(-1);
    // The type looks its kind up through m_Self, so a later change of m_ReferenceKind shows
    // without touching the type. It points into the descriptor, which therefore must not be moved
    // or copied.
    klass->m_Type = KavexType{kKavexTypeFromClass, 0, false, &klass->m_Self, nullptr};
}

// Compares by structure, since two methods may describe the same type with separate KavexType
// objects. Parameter attributes play no part.
bool TypesEqual(const KavexType* a, const KavexType* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->m_ByRef != b->m_ByRef || KavexTypeGetKind(a) != KavexTypeGetKind(b))
        return false;
    // Arrays are compared by element, one level per call, which avoids creating array classes just
    // to compare them.
    if (KavexTypeGetKind(a) == kKavexTypeSZArray)
        return TypesEqual(a->m_Element, b->m_Element);
    return KavexTypeGetClass(a) == KavexTypeGetClass(b);
}

bool SameSignature(const KavexMethod* a, const KavexMethod* b)
{
    // The counts are compared first so that the loop can index both parameter lists. The return
    // type is not part of the comparison.
    if (a->m_ParamCount != b->m_ParamCount || !NameMatches(a->m_Name, b->m_Name))
        return false;
    for (int32_t i = 0; i < a->m_ParamCount; ++i)
    {
        if (!TypesEqual(a->m_Params[i], b->m_Params[i]))
            return false;
    }
    return true;
}

bool ImplementsInterface(const KavexClass* klass, const KavexClass* interfaceClass)
{
    for (KavexClass* const* slot : klass->m_Interfaces)
    {
        const KavexClass* candidate = *slot;
        // A slot stays null while its interface is not registered, so such an entry is passed
        // over.
        if (!candidate)
            continue;
        // Follows the interfaces that an interface itself lists. The parents of a class are left
        // to WalkIsSubclassOf.
        if (candidate == interfaceClass || ImplementsInterface(candidate, interfaceClass))
            return true;
    }
    return false;
}
} // namespace

// ---- Registration ----

uint32_t KavexRegistrationGeneration()
{
    // The acquire pairs with the release in RegistrationChange: a thread that sees the new number
    // also sees the change behind it.
    return gRegistrationGeneration.load(std::memory_order_acquire);
}

KavexClass* KavexRegisterClass(const KavexClassDefinition& definition)
{
    // Declared first and so destroyed last, which moves the generation on only after the class is
    // fully linked in.
    const RegistrationChange change;
    KavexImage* image = FindOrCreateImage(definition.m_ImageName);
    KavexClass* klass = image ? NewDescriptor<KavexClass>() : nullptr;
    if (!klass)
        return nullptr;
    InitClassCommon(klass);
    klass->m_Name = definition.m_Name;
    klass->m_Namespace = definition.m_Namespace;
    klass->m_Image = image;
    klass->m_Slot = definition.m_Slot;
    // Only the slot is stored, so the parent may be registered after this class.
    klass->m_ParentSlot = definition.m_ParentSlot;
    klass->m_InstanceSize = definition.m_InstanceSize;
    klass->m_ValueSize = definition.m_ValueSize;
    klass->m_Flags = kKavexClassPublic;
    if (definition.m_IsValueType)
    {
        klass->m_Kinds |= kKavexClassValueType;
        klass->m_ReferenceKind = kKavexTypeValueType;
        // KavexClassSetFlags replaces the whole flag word, so a later call has to pass the public
        // and sealed bits again to keep them.
        klass->m_Flags |= kKavexClassSealed;
    }
    // This does not mark the class as a value type; an enum's definition has to set both members.
    if (definition.m_IsEnum)
    {
        klass->m_Kinds |= kKavexClassEnum;
        klass->m_EnumBaseType = definition.m_EnumBaseType;
    }
    // Must come before AddClassByName, which counts and rebuilds from this list.
    image->m_Classes.push_back(klass);
    AddClassByName(*image, klass);
    // Written last, so that whoever reads the slot finds a filled descriptor.
    if (definition.m_Slot)
        *definition.m_Slot = klass;
    return klass;
}

KavexImage* KavexRegisterImage(const char* imageName)
{
    if (!imageName)
        return nullptr;
    const RegistrationChange change;
    return FindOrCreateImage(imageName);
}

// Takes a class that KavexRegisterClass returned. Array classes go away with their element class
// and are not to be passed here.
void KavexUnregisterClass(KavexClass* klass)
{
    if (!klass)
        return;
    const RegistrationChange change;
    KavexImage* image = klass->m_Image;
    dynamic_array<KavexClass*>& classes = image->m_Classes;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (classes[i] != klass)
            continue;
        classes.erase(classes.begin() + i);
        // The table is rebuilt because emptying one slot would cut the probe chains that run
        // across it, hiding classes stored further on.
        RebuildClassesByName(*image);
        break;
    }
    // The slot is cleared only if it still names this class; another class may have been
    // registered into it since.
    if (klass->m_Slot && *klass->m_Slot == klass)
        *klass->m_Slot = nullptr;
    DestroyClass(klass);
    // The list lives inside the image, so neither may be touched once the image is deleted below.
    if (!classes.empty())
        return;
    for (size_t i = 0; i < gImages->size(); ++i)
    {
        if ((*gImages)[i] != image)
            continue;
        gImages->erase(gImages->begin() + i);
        break;
    }
    FreeMemory(image->m_AssemblyName, kMemKavex);
    DeleteDescriptor(image);
    // After the last image the list and the mutex go too, and the null pointers let a later
    // registration start afresh.
    if (!gImages->empty())
        return;
    // The list was built with placement new, so its destructor is called by hand before the memory
    // is returned.
    gImages->~dynamic_array();
    FreeMemory(gImages, kMemKavex);
    gImages = nullptr;
    DeleteDescriptor(gArrayClassMutex);
    gArrayClassMutex = nullptr;
}

void KavexClassSetFlags(KavexClass* klass, uint32_t flags)
{
    const RegistrationChange change;
    klass->m_Flags = flags;
}

// The nested mark hides the class from KavexClassFromName; KavexClassGetNestedTypes on the
// declaring class finds it instead.
void KavexClassSetDeclaringClass(KavexClass* klass, KavexClass* const* declaringSlot)
{
    klass->m_DeclaringSlot = declaringSlot;
    klass->m_Kinds |= kKavexClassNested;
}

void KavexClassAddInterface(KavexClass* klass, KavexClass* const* interfaceSlot)
{
    const RegistrationChange change;
    // The order of these calls sets the indices that KavexClassGetInterface uses.
    klass->m_Interfaces.push_back(interfaceSlot);
}

// A null slot marks the class as a generic definition itself; otherwise it is an instance of the
// definition in that slot, and name lookup skips it.
void KavexClassSetGeneric(KavexClass* klass, KavexClass* const* definitionSlot)
{
    if (!definitionSlot)
    {
        klass->m_Kinds |= kKavexClassGenericDefinition;
        return;
    }
    klass->m_Kinds |= kKavexClassInflated;
    klass->m_GenericDefinitionSlot = definitionSlot;
    // A generic value type keeps its value-type kind, or its fields would be taken for references.
    if (!(klass->m_Kinds & kKavexClassValueType))
        klass->m_ReferenceKind = kKavexTypeGenericInstance;
}

// Types that name the class through its slot report the new kind at once, since KavexTypeGetKind
// reads it on each call.
void KavexClassSetReferenceKind(KavexClass* klass, int32_t kind)
{
    klass->m_ReferenceKind = kind;
}

// The name and type are kept as pointers and must outlive the class. Register the fields before
// KavexClassHasReferences is first asked, because its stored answer is not reset here.
KavexField* KavexRegisterField(KavexClass* klass, const char* name, const KavexType* type, int32_t offset,
                               void* staticAddress, uint32_t flags)
{
    KavexField* field = NewDescriptor<KavexField>();
    if (!field)
        return nullptr;
    field->m_Name = name;
    field->m_Parent = klass;
    field->m_Type = type;
    field->m_Offset = offset;
    field->m_Flags = flags;
    field->m_StaticAddress = staticAddress;
    klass->m_Fields.push_back(field);
    return field;
}

// The name, types and parameter array are kept as pointers and must outlive the method. The array
// needs paramCount entries, since signature comparison reads that many.
KavexMethod* KavexRegisterMethod(KavexClass* klass, const char* name, KavexInvoker invoker, const KavexType* returnType,
                                 const KavexType* const* params, int32_t paramCount, uint32_t flags)
{
    KavexMethod* method = NewDescriptor<KavexMethod>();
    if (!method)
        return nullptr;
    method->m_Name = name;
    method->m_Class = klass;
    method->m_Invoker = invoker;
    method->m_ReturnType = returnType;
    method->m_Params = params;
    method->m_ParamCount = paramCount;
    method->m_Flags = flags;
    // Opened only once the allocation has succeeded; it closes after the method is in the list, so
    // a lookup under the new generation can find it.
    const RegistrationChange change;
    klass->m_Methods.push_back(method);
    return method;
}

// ---- Images ----

KavexImage* KavexFindImage(const char* name)
{
    // Valid before the first registration and after the last removal, when there is no list.
    if (!gImages || !name)
        return nullptr;
    for (KavexImage* image : *gImages)
    {
        if (NameMatches(image->m_Name, name) || NameMatches(image->m_AssemblyName, name))
            return image;
    }
    return nullptr;
}

int32_t KavexRegisteredImageCount()
{
    return gImages ? static_cast<int32_t>(gImages->size()) : 0;
}

KavexImage* KavexRegisteredImage(int32_t index)
{
    return index >= 0 && index < KavexRegisteredImageCount() ? (*gImages)[index] : nullptr;
}

KavexImage* KavexGetCorlib()
{
    // Null until that image is registered. KavexClassFromName accepts a null image, so
    // KavexCorlibClass then returns null too.
    return KavexFindImage("mscorlib.dll");
}

int32_t KavexDomainGetImageCount(const KavexDomain* domain)
{
    // The domain is tested only for null; each domain sees the same image list.
    return domain && gImages ? static_cast<int32_t>(gImages->size()) : 0;
}

KavexImage* KavexDomainGetImage(const KavexDomain* domain, int32_t index)
{
    if (index < 0 || index >= KavexDomainGetImageCount(domain))
        return nullptr;
    return (*gImages)[index];
}

const char* KavexImageGetName(const KavexImage* image) { return image->m_Name; }
const char* KavexImageGetAssemblyName(const KavexImage* image) { return image->m_AssemblyName; }
int32_t KavexImageGetClassCount(const KavexImage* image) { return static_cast<int32_t>(image->m_Classes.size()); }

KavexClass* KavexImageGetClass(const KavexImage* image, int32_t index)
{
    if (index < 0 || index >= KavexImageGetClassCount(image))
        return nullptr;
    return image->m_Classes[index];
}

// Probes from the hash of both names up to the first free slot, which exists because the table is
// at most half full. It goes on past a match, since a second class may carry the same names.
KavexClass* KavexClassFromName(const KavexImage* image, const char* nameSpace, const char* name)
{
    if (!image || image->m_ClassesByName.empty())
        return nullptr;
    const auto matches = [nameSpace, name](const KavexClass* klass) {
        // Nested and inflated classes sit in the table too but are skipped, so they neither answer
        // nor count as duplicates.
        return !(klass->m_Kinds & (kKavexClassNested | kKavexClassInflated)) && NameMatches(klass->m_Name, name) &&
               NameMatches(klass->m_Namespace, nameSpace);
    };
    const dynamic_array<KavexClass*>& table = image->m_ClassesByName;
    const size_t mask = table.size() - 1;
    KavexClass* found = nullptr;
    for (size_t slot = ClassNameHash(nameSpace, name) & mask; table[slot]; slot = (slot + 1) & mask)
    {
        if (!matches(table[slot]))
            continue;
        if (found)
        {
            // Two classes answer to the name: the one registered first wins.
            for (KavexClass* klass : image->m_Classes)
            {
                if (matches(klass))
                    return klass;
            }
        }
        found = table[slot];
    }
    return found;
}

KavexClass* KavexCorlibClass(const char* nameSpace, const char* name)
{
    return KavexClassFromName(KavexGetCorlib(), nameSpace, name);
}

// ---- Classes ----

const char* KavexClassGetName(const KavexClass* klass) { return klass->m_Name; }
const char* KavexClassGetNamespace(const KavexClass* klass) { return klass->m_Namespace; }
KavexImage* KavexClassGetImage(const KavexClass* klass) { return klass->m_Image; }
KavexClass* KavexClassGetParent(const KavexClass* klass) { return KavexParentOf(klass); }

// Null for a class that is not nested, and also while the declaring class is not registered.
KavexClass* KavexClassGetDeclaringClass(const KavexClass* klass)
{
    return klass->m_DeclaringSlot ? *klass->m_DeclaringSlot : nullptr;
}

KavexClass* KavexClassGetGenericDefinition(const KavexClass* klass)
{
    return klass->m_GenericDefinitionSlot ? *klass->m_GenericDefinitionSlot : nullptr;
}

uint32_t KavexClassGetFlags(const KavexClass* klass) { return klass->m_Flags; }
// Read from the flags alone, and registration does not set this bit: a class becomes an interface
// through KavexClassSetFlags.
bool KavexClassIsInterface(const KavexClass* klass) { return (klass->m_Flags & kKavexClassInterface) != 0; }
bool KavexClassIsAbstract(const KavexClass* klass) { return (klass->m_Flags & kKavexClassAbstract) != 0; }
bool KavexClassIsValueType(const KavexClass* klass) { return (klass->m_Kinds & kKavexClassValueType) != 0; }
bool KavexClassIsEnum(const KavexClass* klass) { return (klass->m_Kinds & kKavexClassEnum) != 0; }
bool KavexClassIsGeneric(const KavexClass* klass) { return (klass->m_Kinds & kKavexClassGenericDefinition) != 0; }
bool KavexClassIsInflated(const KavexClass* klass) { return (klass->m_Kinds & kKavexClassInflated) != 0; }
const KavexType* KavexClassGetEnumBaseType(const KavexClass* klass) { return klass->m_EnumBaseType; }

namespace
{
// Starts with the class itself and goes up the parents, testing interfaces at each level because a
// class lists just its own.
bool WalkIsSubclassOf(const KavexClass* klass, const KavexClass* base, bool checkInterfaces)
{
    for (const KavexClass* current = klass; current; current = KavexParentOf(current))
    {
        if (current == base)
            return true;
        if (checkInterfaces && ImplementsInterface(current, base))
            return true;
    }
    return false;
}

// Out of line, so that a remembered answer costs no more than its lookup.
__attribute__((noinline)) bool FindAndRememberIsSubclassOf(const KavexClass* klass, const KavexClass* base, bool checkInterfaces,
                                                          uint32_t generation)
{
    const bool answer = WalkIsSubclassOf(klass, base, checkInterfaces);
    tSubclassAnswers.Store(klass, base, checkInterfaces, generation, answer);
    return answer;
}
} // namespace

bool KavexClassIsSubclassOf(const KavexClass* klass, const KavexClass* base, bool checkInterfaces)
{
    if (!klass || !base)
        return false;
    if (klass == base)
        return true;
    // Read before the walk: if a registration finishes meanwhile, the answer is stored under the
    // old number and is not used for the new one.
    const uint32_t generation = KavexRegistrationGeneration();
    if (const bool* known = tSubclassAnswers.Find(klass, base, checkInterfaces, generation))
        return *known;
    return FindAndRememberIsSubclassOf(klass, base, checkInterfaces, generation);
}

int32_t KavexClassGetInstanceSize(const KavexClass* klass) { return klass->m_InstanceSize; }
int32_t KavexClassGetValueSize(const KavexClass* klass) { return klass->m_ValueSize; }

// Value types lie in the array by value, so a 12-byte one takes 12 bytes per element; a reference
// takes one pointer.
int32_t KavexClassGetArrayElementSize(const KavexClass* klass)
{
    return KavexClassIsValueType(klass) ? klass->m_ValueSize : static_cast<int32_t>(sizeof(void*));
}

// Creates the class on first request and keeps it on the element class, so later calls return the
// same pointer. Ranks other than 1 give null.
KavexClass* KavexClassGetArrayClass(KavexClass* elementClass, int32_t rank)
{
    if (!elementClass || rank != 1)
        return nullptr;
    // The usual case takes no lock; the acquire pairs with the release store below, so the
    // descriptor is seen complete.
    if (KavexClass* existing = elementClass->m_ArrayClass.load(std::memory_order_acquire))
        return existing;
    Mutex::AutoLock lock(*gArrayClassMutex);
    // Another thread may have made the class while this one waited; without the second test there
    // would be two for one element type.
    if (KavexClass* existing = elementClass->m_ArrayClass.load(std::memory_order_acquire))
        return existing;
    KavexClass* klass = NewDescriptor<KavexClass>();
    if (!klass)
        return nullptr;
    InitClassCommon(klass);
    const size_t length = strlen(elementClass->m_Name);
    // Three extra bytes hold "[]" and the terminator: "Int32" needs 5 + 3 = 8.
    klass->m_OwnedName = static_cast<char*>(AllocateMemory(length + 3, 1, kMemKavex, 0, kSourceFile, __LINE__));
    if (klass->m_OwnedName)
        snprintf(klass->m_OwnedName, length + 3, "%s[]", elementClass->m_Name);
    // If the name cannot be allocated the class is still usable under the name "[]", and
    // m_OwnedName stays null so that no literal is freed.
    klass->m_Name = klass->m_OwnedName ? klass->m_OwnedName : "[]";
    klass->m_Namespace = elementClass->m_Namespace;
    // The class shares the element's image but is not added to its list, so neither name lookup
    // nor the class count shows it.
    klass->m_Image = elementClass->m_Image;
    klass->m_Kinds = kKavexClassArray;
    klass->m_Flags = kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable;
    klass->m_ReferenceKind = kKavexTypeSZArray;
    klass->m_ElementClass = elementClass;
    klass->m_InstanceSize = static_cast<int32_t>(sizeof(KavexArray));
    klass->m_ParentSlot = nullptr;
    // Looked up once, so System.Array has to be registered before the first array class is made
    // for the parent to be set.
    if (KavexClass* arrayBase = KavexCorlibClass("System", "Array"))
        klass->m_ParentSlot = &arrayBase->m_Self;
    // Points into the element class, which stays valid because that class owns and outlives this
    // one.
    klass->m_Type = KavexType{kKavexTypeSZArray, 0, false, &klass->m_Self, &elementClass->m_Type};
    // Comes last: readers without the lock may use the class as soon as this store is visible.
    elementClass->m_ArrayClass.store(klass, std::memory_order_release);
    return klass;
}

KavexClass* KavexClassGetElementClass(const KavexClass* arrayClass) { return arrayClass->m_ElementClass; }
const KavexType* KavexClassGetType(KavexClass* klass) { return &klass->m_Type; }

// The iterator holds the next index to look at, stored as a pointer, and must start as null.
// Classes must not be added or removed between calls, as removal shifts the indices.
KavexClass* KavexClassGetNestedTypes(KavexClass* klass, void** iterator)
{
    const KavexImage* image = klass->m_Image;
    for (size_t i = reinterpret_cast<size_t>(*iterator); i < image->m_Classes.size(); ++i)
    {
        KavexClass* candidate = image->m_Classes[i];
        if (KavexClassGetDeclaringClass(candidate) != klass)
            continue;
        *iterator = reinterpret_cast<void*>(i + 1);
        return candidate;
    }
    *iterator = reinterpret_cast<void*>(image->m_Classes.size());
    return nullptr;
}

// Lists the fields declared by this class, not its parents'. At the end the iterator stays put, so
// further calls return null again.
KavexField* KavexClassGetFields(KavexClass* klass, void** iterator)
{
    const size_t index = reinterpret_cast<size_t>(*iterator);
    if (index >= klass->m_Fields.size())
        return nullptr;
    *iterator = reinterpret_cast<void*>(index + 1);
    return klass->m_Fields[index];
}

KavexMethod* KavexClassGetMethods(KavexClass* klass, void** iterator)
{
    const size_t index = reinterpret_cast<size_t>(*iterator);
    if (index >= klass->m_Methods.size())
        return nullptr;
    *iterator = reinterpret_cast<void*>(index + 1);
    return klass->m_Methods[index];
}

// Returns the field registered first under that name and does not search the parents.
KavexField* KavexClassGetFieldFromName(KavexClass* klass, const char* name)
{
    for (KavexField* field : klass->m_Fields)
    {
        if (NameMatches(field->m_Name, name))
            return field;
    }
    return nullptr;
}

KavexClass* KavexClassGetInterface(const KavexClass* klass, int32_t index)
{
    if (index < 0 || size_t(index) >= klass->m_Interfaces.size())
        return nullptr;
    // May be null for a valid index, while the interface is not registered; null alone does not
    // mark the end of the list.
    return *klass->m_Interfaces[index];
}

size_t KavexClassGetUserDataOffset()
{
    return offsetof(KavexClass, m_UserData);
}

bool KavexClassHasReferences(KavexClass* klass)
{
    // Relaxed order is enough: threads racing here work out the same answer, and no other data
    // depends on the stored value.
    const int32_t known = klass->m_HasReferences.load(std::memory_order_relaxed);
    if (known >= 0)
        return known != 0;
    // A class that is neither an array nor a value type keeps this answer without a look at its
    // fields, since a slot of that type holds a reference.
    bool result = true;
    if (klass->m_Kinds & kKavexClassArray)
        result = KavexClassHasReferences(klass->m_ElementClass);
    else if (KavexClassIsValueType(klass))
    {
        result = false;
        for (const KavexField* field : klass->m_Fields)
        {
            if (field->m_Flags & kKavexFieldStatic)
                continue;
            KavexClass* fieldClass = KavexTypeGetClass(field->m_Type);
            const int32_t kind = KavexTypeGetKind(field->m_Type);
            // Array fields are excluded by kind, as the field holds a reference whatever the
            // elements are.
            const bool isValue = kind != kKavexTypeSZArray && fieldClass && KavexClassIsValueType(fieldClass);
            // Primitive kinds are passed over before the class is judged; one without a registered
            // class would otherwise count as a reference.
            if (kind == kKavexTypeIntPtr || (kind >= kKavexTypeBoolean && kind <= kKavexTypeR8))
                continue;
            // Nested value types are searched in turn, and a field of unknown class counts as a
            // reference. A struct of an int and a string skips the int, then stops with true at
            // the string.
            if (!isValue || KavexClassHasReferences(fieldClass))
            {
                result = true;
                break;
            }
        }
    }
    klass->m_HasReferences.store(result ? 1 : 0, std::memory_order_relaxed);
    return result;
}

// ---- Methods ----

const char* KavexMethodGetName(const KavexMethod* method) { return method->m_Name; }
KavexClass* KavexMethodGetClass(const KavexMethod* method) { return method->m_Class; }
uint32_t KavexMethodGetFlags(const KavexMethod* method) { return method->m_Flags; }
int32_t KavexMethodGetParamCount(const KavexMethod* method) { return method->m_ParamCount; }

const KavexType* KavexMethodGetParam(const KavexMethod* method, int32_t index)
{
    return index >= 0 && index < method->m_ParamCount ? method->m_Params[index] : nullptr;
}

const KavexType* KavexMethodGetReturnType(const KavexMethod* method) { return method->m_ReturnType; }
KavexInvoker KavexMethodGetInvoker(const KavexMethod* method) { return method->m_Invoker; }
bool KavexMethodIsGeneric(const KavexMethod* method) { return (method->m_Flags & kKavexMethodGenericDefinition) != 0; }
bool KavexMethodIsInflated(const KavexMethod* method) { return (method->m_Flags & kKavexMethodInflated) != 0; }

namespace
{
// Goes from the object's class upwards, so the most derived match wins. If C derives from B and B
// from A, and B overrides A's virtual method, a C object finds nothing in C and gets B's body.
KavexMethod* FindOverride(KavexClass* objectClass, KavexMethod* method, bool fromInterface)
{
    for (KavexClass* klass = objectClass; klass; klass = KavexParentOf(klass))
    {
        // Tested before the candidates: once the declaring class is reached, nothing below it has
        // overridden the method.
        if (klass == method->m_Class)
            return method;
        for (KavexMethod* candidate : klass->m_Methods)
        {
            if ((candidate->m_Flags & kKavexMethodStatic) || !SameSignature(candidate, method))
                continue;
            // An interface is implemented by any public instance method of that
            // signature; a class method is overridden only by a virtual one.
            if (fromInterface || (candidate->m_Flags & kKavexMethodVirtual))
                return candidate;
        }
    }
    // An interface method without an implementation has no body to fall back on, so the answer is
    // null; a class method stands for itself.
    return fromInterface ? nullptr : method;
}

__attribute__((noinline)) KavexMethod* FindAndRememberOverride(const KavexObject* object, KavexMethod* method, bool fromInterface,
                                                              uint32_t generation)
{
    KavexMethod* body = FindOverride(object->m_Class, method, fromInterface);
    tVirtualMethods.Store(object->m_Class, method, 0, generation, body);
    return body;
}
} // namespace

KavexMethod* KavexObjectGetVirtualMethod(const KavexObject* object, KavexMethod* method)
{
    if (!object || !method)
        return nullptr;
    const bool fromInterface = KavexClassIsInterface(method->m_Class);
    // A method that is neither virtual nor from an interface cannot be replaced, so it skips the
    // lookup.
    if (!(method->m_Flags & kKavexMethodVirtual) && !fromInterface)
        return method;
    const uint32_t generation = KavexRegistrationGeneration();
    // The memo returns a pointer to the stored answer, so a remembered null, meaning no
    // implementation, differs from having no entry.
    if (KavexMethod* const* known = tVirtualMethods.Find(object->m_Class, method, 0, generation))
        return *known;
    return FindAndRememberOverride(object, method, fromInterface, generation);
}

// ---- Fields and types ----

const char* KavexFieldGetName(const KavexField* field) { return field->m_Name; }
uint32_t KavexFieldGetFlags(const KavexField* field) { return field->m_Flags; }
KavexClass* KavexFieldGetParent(const KavexField* field) { return field->m_Parent; }
const KavexType* KavexFieldGetType(const KavexField* field) { return field->m_Type; }
int32_t KavexFieldGetOffset(const KavexField* field) { return field->m_Offset; }
void* KavexFieldGetStaticAddress(const KavexField* field) { return field->m_StaticAddress; }

// A type that names a class takes its kind from that class, so a value type answers differently
// from a string. While the slot is empty the answer is the plain class kind.
int32_t KavexTypeGetKind(const KavexType* type)
{
    if (type->m_Kind != kKavexTypeFromClass)
        return type->m_Kind;
    const KavexClass* klass = type->m_ClassSlot ? *type->m_ClassSlot : nullptr;
    return klass ? klass->m_ReferenceKind : kKavexTypeClass;
}

bool KavexTypeIsByRef(const KavexType* type) { return type->m_ByRef; }
uint32_t KavexTypeGetParamAttributes(const KavexType* type) { return type->m_ParamAttributes; }

KavexClass* KavexTypeGetClass(const KavexType* type)
{
    if (type->m_Kind == kKavexTypeSZArray && type->m_Element)
    {
        // An array class given by the type itself wins. Otherwise the element's array class is
        // fetched, which may create it under the mutex and gives null if the element class is
        // unknown.
        if (type->m_ClassSlot && *type->m_ClassSlot)
            return *type->m_ClassSlot;
        return KavexClassGetArrayClass(KavexTypeGetClass(type->m_Element), 1);
    }
    return type->m_ClassSlot ? *type->m_ClassSlot : nullptr;
}

// Removes one array level only: for an array of arrays it returns the inner array class.
KavexClass* KavexTypeGetClassOrElementClass(const KavexType* type)
{
    if (type->m_Kind == kKavexTypeSZArray && type->m_Element)
        return KavexTypeGetClass(type->m_Element);
    return KavexTypeGetClass(type);
}

// Builds "Namespace.Name" with "[]" for an array and "&" for by-reference. The caller owns the
// text and releases it with KavexFree; null means the allocation failed.
char* KavexTypeGetName(const KavexType* type)
{
    // An array is named through its element, so asking for its name does not create its array
    // class.
    const KavexType* named = type->m_Kind == kKavexTypeSZArray && type->m_Element ? type->m_Element : type;
    const KavexClass* klass = KavexTypeGetClass(named);
    const char* nameSpace = klass ? klass->m_Namespace : "";
    const char* name = klass ? klass->m_Name : (named->m_Kind == kKavexTypeVoid ? "Void" : "?");
    if (!klass && named->m_Kind == kKavexTypeVoid)
        nameSpace = "System";
    const char* suffix = named != type ? "[]" : "";
    const char* byRef = type->m_ByRef ? "&" : "";
    // "System.Int32[]" counts 6 + 1 + 5 + 2 = 14, plus the terminator below. Without a namespace
    // the character counted for the dot is just spare.
    const size_t length = strlen(nameSpace) + 1 + strlen(name) + strlen(suffix) + strlen(byRef);
    char* text = static_cast<char*>(AllocateMemory(length + 1, 1, kMemKavex, 0, kSourceFile, __LINE__));
    if (!text)
        return nullptr;
    snprintf(text, length + 1, "%s%s%s%s%s", nameSpace, *nameSpace ? "." : "", name, suffix, byRef);
    return text;
}

void KavexFree(void* memory)
{
    if (memory)
        FreeMemory(memory, kMemKavex);
}
