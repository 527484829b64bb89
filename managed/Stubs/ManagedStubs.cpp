// The stub list expanded: empty classes and do-nothing methods registered
// after the real managed classes, each only where no real one exists.
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
struct StubClassRow
{
    // A row's strings go straight into the lookups and the class definition; outerPath may name
    // several levels, joined by slashes.
    const char* assembly;
    const char* nameSpace;
    const char* outerPath; // "" for a top-level class
    const char* name;
};

struct StubMethodRow
{
    const char* assembly;
    const char* nameSpace;
    const char* classPath;
    const char* name;
};

// The list is included twice. In each pass one macro emits a table row and the other expands to
// nothing, so class and method entries can be mixed in one list and still fill separate tables.
#define QUARN_STUB_CLASS(assembly, nameSpace, outerPath, name) {assembly, nameSpace, outerPath, name},
#define QUARN_STUB_METHOD(assembly, nameSpace, classPath, name)
const StubClassRow kStubClasses[] = {
#include "managed/Stubs/ManagedStubList.def"
};
#undef QUARN_STUB_METHOD
#undef QUARN_STUB_CLASS

#define QUARN_STUB_CLASS(assembly, nameSpace, outerPath, name)
#define QUARN_STUB_METHOD(assembly, nameSpace, classPath, name) {assembly, nameSpace, classPath, name},
const StubMethodRow kStubMethods[] = {
#include "managed/Stubs/ManagedStubList.def"
};
#undef QUARN_STUB_METHOD
#undef QUARN_STUB_CLASS

constexpr size_t kStubClassCount = sizeof(kStubClasses) / sizeof(kStubClasses[0]);

// The registered stubs (null where a real class exists) and the declaring
// class of each nested one.
KavexClass* gStubClassSlots[kStubClassCount];
// KavexClassSetDeclaringClass receives the address of an entry, not the class itself; static
// storage keeps that address valid after RegisterStubs returns.
KavexClass* gStubOuterSlots[kStubClassCount];
// C++ has no zero-length arrays, hence the single null; the parameter count passed at registration
// is 0.
const KavexType* const kNoParameters[] = {nullptr};

KavexObject* DoNothing(const KavexMethod*, void*, void**)
{
    return nullptr;
}

// The name may be a segment inside a longer path and so need not end at length. Comparing lengths
// first also rejects prefixes: looking for "Inner" (5) skips a nested "InnerMost" (9).
KavexClass* FindNested(KavexClass* outer, const char* name, size_t length)
{
    void* iterator = nullptr;
    while (KavexClass* nested = KavexClassGetNestedTypes(outer, &iterator))
    {
        const char* nestedName = KavexClassGetName(nested);
        if (strlen(nestedName) == length && strncmp(nestedName, name, length) == 0)
            return nested;
    }
    return nullptr;
}

// "Outer/Inner" in the image: the first segment by namespace, the rest nested.
KavexClass* ResolvePath(const char* assembly, const char* nameSpace, const char* path)
{
    const char* slash = strchr(path, '/');
    char first[256];
    const size_t firstLength = slash ? size_t(slash - path) : strlen(path);
    // A first segment of 256 characters or more leaves no room for the terminator, so the lookup
    // gives up with null.
    if (firstLength >= sizeof(first))
        return nullptr;
    memcpy(first, path, firstLength);
    first[firstLength] = '\0';
    KavexClass* klass = KavexClassFromName(KavexFindImage(assembly), nameSpace, first);
    // For "A/B/C" the image lookup finds A, the first pass finds B up to the second slash, and the
    // second pass finds C by strlen and ends the loop. A missing level yields null at once.
    while (klass && slash)
    {
        const char* segment = slash + 1;
        slash = strchr(segment, '/');
        klass = FindNested(klass, segment, slash ? size_t(slash - segment) : strlen(segment));
    }
    return klass;
}

// Only the name is compared, so one existing overload, whatever its parameters, keeps a stub of
// that name out.
bool HasMethod(KavexClass* klass, const char* name)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0)
            return true;
    }
    return false;
}

void RegisterStubs(void*)
{
    for (size_t i = 0; i < kStubClassCount; ++i)
    {
        const StubClassRow& row = kStubClasses[i];
        const bool nested = row.outerPath[0] != '\0';
        KavexClass* outer = nested ? ResolvePath(row.assembly, row.nameSpace, row.outerPath) : nullptr;
        // A nested row whose outer class cannot be resolved counts as present, so it is skipped
        // instead of being registered without a declaring class.
        const bool present = nested ? (!outer || FindNested(outer, row.name, strlen(row.name)))
                                    : ResolvePath(row.assembly, row.nameSpace, row.name) != nullptr;
        if (present)
            continue;
        KavexClassDefinition definition{};
        definition.m_ImageName = row.assembly;
        definition.m_Namespace = nested ? "" : row.nameSpace;
        definition.m_Name = row.name;
        // UnregisterStubs reads the slot with the same index to tell registered rows from skipped
        // ones.
        definition.m_Slot = &gStubClassSlots[i];
        definition.m_ParentSlot = &gKavexClassSlot<KavexObject>;
        definition.m_InstanceSize = static_cast<int32_t>(sizeof(KavexObject));
        KavexClass* klass = KavexRegisterClass(definition);
        if (klass && nested)
        {
            gStubOuterSlots[i] = outer;
            KavexClassSetDeclaringClass(klass, &gStubOuterSlots[i]);
        }
    }
    // Methods come after all the classes, so a stub method can also land on a stub class
    // registered by the loop above.
    for (const StubMethodRow& row : kStubMethods)
    {
        KavexClass* klass = ResolvePath(row.assembly, row.nameSpace, row.classPath);
        if (!klass || HasMethod(klass, row.name))
            continue;
        KavexRegisterMethod(klass, row.name, &DoNothing, &KavexTypeOf<void>::kType, kNoParameters, 0,
                            kKavexMethodPublic | kKavexMethodStatic);
    }
}

void UnregisterStubs(void*)
{
    // Nested classes first: they follow their declaring classes in the list.
    for (size_t i = kStubClassCount; i-- > 0;)
    {
        if (gStubClassSlots[i])
            KavexUnregisterClass(gStubClassSlots[i]);
        // Clearing the slots keeps a repeated call from unregistering the same class twice.
        gStubClassSlots[i] = nullptr;
        gStubOuterSlots[i] = nullptr;
    }
}
} // namespace

// After the real classes (order 0), so a stub never shadows one.
static StaticInitCleanupEntry gManagedStubsStaticInit(&RegisterStubs, &UnregisterStubs, 1);
