/*
 * Collects the registration records of classes in two maps, by class id and by name, then numbers
 * the types so that a derivation test becomes a range check on indices. InitializeAllTypes does
 * the numbering from whatever has been registered by then; a type registered later stays
 * unassigned until it runs again. It also rebuilds the runtime type array and the attribute bit
 * sets, which are all addressed by those same indices. The free functions at the end forward to
 * the one global manager, so Create must have run before they are called. A generation counter
 * tells callers when answers they have cached may be out of date.
 */
#include "Runtime/BaseClasses/TypeManager.h"
#include <cstdio>
#include <atomic>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/TypeManager";

// 32-bit FNV-1a over the name's bytes.
struct TypeNameHash
{
    uint32_t operator()(const char* name) const
    {
        uint32_t hash = 0x811C9DC5u;
        // Reading the bytes as unsigned keeps the hash the same whether plain char is signed or
        // not; a sign-extended byte above 127 would change the upper bits too.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
            hash = (hash ^ *p) * 16777619u;
        return hash;
    }
};

struct TypeNameEqual
{
    bool operator()(const char* a, const char* b) const { return a == b || strcmp(a, b) == 0; }
};

// Folds only A to Z; other bytes must match exactly. Strings of different length fail at the
// shorter one's terminator: "Ab" against "abc" stops at the third character, '\0' against 'c'.
bool EqualsIgnoreAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char ca = *a;
        char cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

// The optional callbacks of one class. The list is kept sorted by class id, and that order decides
// when each callback runs.
struct ClassCallbacks
{
    int32_t persistentTypeID;
    TypeRegistrationDesc::ClassCallback initialize;
    TypeRegistrationDesc::ClassCallback postInitialize;
    TypeRegistrationDesc::ClassCallback cleanup;
};

// A type's place in the inheritance forest while InitializeAllTypes runs. The links are indices
// into the node array, and -1 ends a chain.
struct ForestNode
{
    Type* type;
    int32_t firstChild;
    int32_t nextSibling;
};

TypeManager* gTypeManager = nullptr;
// Bumped whenever what a lookup by name or a derivation test answers may change.
std::atomic<uint32_t> gTypeGeneration{1};

// The release order pairs with the acquire load in GetTypeGeneration.
void BumpTypeGeneration()
{
    gTypeGeneration.fetch_add(1, std::memory_order_release);
}
// Head of an intrusive list linked through the records' own next fields, so a registered record
// must stay alive and in place.
TypeAttributeFlagSet* gAttributeFlagSets = nullptr;
TypeAttributeFlagSet gHoldsNoReferences = {{}, &kHoldsNoReferencesAttribute, nullptr, false};

void LogTypeError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}
}

struct TypeManager::Impl
{
    RuntimeTypeArray* runtimeTypes = nullptr;
    dynamic_array<ClassCallbacks> callbacks{kMemBaseObject}; // ascending class id
    core::hash_map<const char*, Type*, TypeNameHash, TypeNameEqual> byName{kMemHashMap};
    core::hash_map<int32_t, Type*> byID{kMemHashMap};
    // Guards the placeholders map alone. The other two maps are read and written without a lock,
    // so registration must not overlap with lookups.
    ReadWriteSpinLock placeholderLock;
    core::hash_map<int32_t, Type*> placeholders{kMemHashMap};

    // Walks to the first entry whose id is not smaller, then overwrites an equal id or inserts in
    // front. With ids 1, 5 and 9 stored, 5 replaces its entry and 7 goes in before 9.
    void StoreCallbacks(const TypeRegistrationDesc& desc)
    {
        const int32_t id = desc.init.persistentTypeID;
        ClassCallbacks* it = callbacks.begin();
        while (it != callbacks.end() && it->persistentTypeID < id)
            ++it;
        const ClassCallbacks entry = {id, desc.initializeClass, desc.postInitializeClass, desc.cleanupClass};
        if (it != callbacks.end() && it->persistentTypeID == id)
            *it = entry;
        else
            callbacks.insert(it, entry);
    }
};

// Only fills the record; the storage is written when RegisterType copies init into it. Fields not
// set here, such as the factory, the attributes and the callbacks, stay zero for the caller to
// fill, and a null namespace becomes an empty string.
TypeRegistrationDesc MakeTypeRegistration(Type* storage, const Type* base, const char* className, const char* classNamespace,
                                          int32_t persistentTypeID, int32_t size, bool isAbstract, bool isSealed)
{
    TypeRegistrationDesc desc = {};
    desc.storage = storage;
    desc.init.base = base;
    desc.init.className = className;
    desc.init.classNamespace = classNamespace ? classNamespace : "";
    desc.init.moduleName = "undefined";
    desc.init.persistentTypeID = persistentTypeID;
    desc.init.size = size;
    desc.init.runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    desc.init.isAbstract = isAbstract;
    desc.init.isSealed = isSealed;
    return desc;
}

// Only the address of this object matters: the attribute pass compares pointers and reads none of
// its fields.
const Type kHoldsNoReferencesAttribute = {};

// Answers false for every type until InitializeAllTypes has filled the bits, and for an index
// beyond the bit set.
bool TypeHoldsNoReferences(uint32_t runtimeTypeIndex)
{
    return gHoldsNoReferences.Has(runtimeTypeIndex);
}

void RegisterTypeAttributeFlagSet(TypeAttributeFlagSet& record)
{
    // Pushing the head record a second time would make its next point to itself, and the walks in
    // InitializeAllTypes would never end.
    if (record.registered)
        return;
    record.registered = true;
    record.next = gAttributeFlagSets;
    gAttributeFlagSets = &record;
}

TypeManager::TypeManager()
{
    void* memory = AllocateMemory(sizeof(Impl), alignof(Impl), kMemBaseObject, 0, kSourceFile, __LINE__);
    m_Impl = new (memory) Impl();
    // Zeroed memory gives a count of 0, so GetRuntimeTypes shows an empty array before the first
    // numbering.
    m_Impl->runtimeTypes = static_cast<RuntimeTypeArray*>(
        AllocateMemoryZeroed(1, sizeof(RuntimeTypeArray), alignof(RuntimeTypeArray), kMemBaseObject, 0, kSourceFile, __LINE__));
}

// Frees the placeholders while their map still exists, which makes pointers from
// FindOrCreateTypeByClassID invalid. The registered Type objects are left alone, since their
// storage belongs to whoever registered them.
TypeManager::~TypeManager()
{
    for (auto& entry : m_Impl->placeholders)
        FreeMemory(entry.second, kMemBaseObject);
    FreeMemory(m_Impl->runtimeTypes, kMemBaseObject);
    m_Impl->~Impl();
    FreeMemory(m_Impl, kMemBaseObject);
}

void TypeManager::Create()
{
    if (gTypeManager)
        return;
    void* memory = AllocateMemory(sizeof(TypeManager), alignof(TypeManager), kMemBaseObject, 0, kSourceFile, __LINE__);
    gTypeManager = new (memory) TypeManager();
    BumpTypeGeneration();
}

void TypeManager::Destroy()
{
    if (!gTypeManager)
        return;
    gTypeManager->~TypeManager();
    FreeMemory(gTypeManager, kMemBaseObject);
    gTypeManager = nullptr;
    BumpTypeGeneration();
}

TypeManager* TypeManager::Get()
{
    return gTypeManager;
}

// Copies the record into the class's own storage, whose address then stands for the type
// everywhere. On an id conflict the error is logged and registration goes on, with the later type
// taking over the id.
void TypeManager::RegisterType(const TypeRegistrationDesc& desc)
{
    BumpTypeGeneration();
    const int32_t id = desc.init.persistentTypeID;
    auto existing = m_Impl->byID.find(id);
    if (existing != m_Impl->byID.end())
    {
        char message[512];
        snprintf(message, sizeof(message), "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.", id,
                 desc.init.className, existing->second->className);
        LogTypeError(message, __LINE__);
    }

    Type* storage = desc.storage;
    *storage = desc.init;
    storage->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    // With a count of 0 the range test fails for every index, so until it is numbered nothing
    // counts as derived from this type, not even itself.
    storage->descendantCount = 0;

    if (existing != m_Impl->byID.end())
        existing->second = storage;
    else
        m_Impl->byID.insert(id, storage);

    if (desc.initializeClass || desc.postInitializeClass || desc.cleanupClass)
        m_Impl->StoreCallbacks(desc);

    // Excluded types can be found by id but not by name, and the numbering below leaves them out
    // as well.
    if (!storage->isExcluded)
    {
        // The key is the className pointer, not a copy of the text, so the string must live as
        // long as the map. A repeated name leads to the type registered last.
        auto named = m_Impl->byName.insert(storage->className, storage);
        if (!named.second)
            named.first->second = storage;
    }
}

// Registers a type without base, factory or callbacks; with no base it becomes a root of the
// forest.
void TypeManager::RegisterTypeInPlace(int32_t persistentTypeID, Type* storage, const char* name)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, nullptr, name, "", persistentTypeID, 0, false);
    RegisterType(desc);
}

// May run again after more registrations. Everything is rebuilt, so a runtime index taken before
// may then belong to another type. The index field also serves as scratch space during the work,
// so no derivation test may run at the same time.
bool TypeManager::InitializeAllTypes()
{
    BumpTypeGeneration();
    // Registered types in class-id order, so that numbering never depends on
    // the hash map's bucket order.
    dynamic_array<Type*> registered(kMemTempAlloc);
    registered.reserve(m_Impl->byID.size());
    for (auto& entry : m_Impl->byID)
        registered.push_back(entry.second);
    // Insertion sort by class id. Ids 4, 1, 3 become 1, 4, 3 and then 1, 3, 4.
    for (uint64_t i = 1; i < registered.size(); ++i)
    {
        Type* moving = registered[i];
        uint64_t j = i;
        for (; j > 0 && registered[j - 1]->persistentTypeID > moving->persistentTypeID; --j)
            registered[j] = registered[j - 1];
        registered[j] = moving;
    }
    // addNode takes an assigned index to mean "already has a node", so numbers left from an
    // earlier run must go first.
    for (Type* type : registered)
        type->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    // 1. The forest; while it is built a type's runtime index holds its node.
    dynamic_array<ForestNode> nodes(kMemTempAlloc);
    nodes.reserve(registered.size());
    // A base counts only if the id map still holds that very object. A type whose base is
    // unregistered, excluded or displaced by an id conflict becomes a root.
    auto isRegistered = [this](const Type* type) {
        auto it = m_Impl->byID.find(type->persistentTypeID);
        return it != m_Impl->byID.end() && it->second == type && !type->isExcluded;
    };
    // Adds the base before the type itself, so a parent's node always precedes its children. The
    // lambda receives itself as an argument because it has no name to recurse by. Base chains must
    // end, as the index that stops the recursion is set only after the base is done.
    auto addNode = [&](Type* type, auto& self) -> uint32_t {
        if (type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
            return type->runtimeTypeIndex;
        int32_t parent = -1;
        if (type->base && isRegistered(type->base))
            parent = static_cast<int32_t>(self(const_cast<Type*>(type->base), self));
        // Taken after the recursion, because adding the base may have pushed nodes.
        const uint32_t index = static_cast<uint32_t>(nodes.size());
        nodes.push_back(ForestNode{type, -1, -1});
        type->runtimeTypeIndex = index;
        if (parent < 0)
            return index;
        // Siblings stay in ascending byte order of their names.
        int32_t* link = &nodes[parent].firstChild;
        // link points at the index field to be changed, so the head and the middle of the chain
        // need no separate cases. Adding "C" to "B", "D" stops at the link from B to D; C then
        // points to D and B to C.
        while (*link >= 0 && strcmp(nodes[*link].type->className, type->className) < 0)
            link = &nodes[*link].nextSibling;
        nodes[index].nextSibling = *link;
        *link = static_cast<int32_t>(index);
        return index;
    };
    // Class id 0 is added ahead of the sorted list, so its tree comes first even if negative ids
    // are registered.
    auto objectType = m_Impl->byID.find(0);
    if (objectType != m_Impl->byID.end() && !objectType->second->isExcluded)
        addNode(objectType->second, addNode);
    for (Type* type : registered)
    {
        if (!type->isExcluded)
            addNode(type, addNode);
    }

    // 2. Everything unassigned again.
    for (Type* type : registered)
        type->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    // The array and the bit sets have room for kMaxRuntimeTypeCount indices, so the check must
    // come before any number is given out. Types are all unassigned at this point, and the zero
    // count hides older array contents.
    if (nodes.size() > kMaxRuntimeTypeCount)
    {
        char message[256];
        snprintf(message, sizeof(message), "Too many runtime types: %llu are registered and at most %u are supported. Start-up cannot continue.",
                 static_cast<unsigned long long>(nodes.size()), kMaxRuntimeTypeCount);
        LogTypeError(message, __LINE__);
        m_Impl->runtimeTypes->count = 0;
        return false;
    }

    // 3. Depth-first pre-order numbering of each root in node order.
    uint32_t next = 0;
    // A type's count covers itself and its whole subtree. For A with children B and C, and D below
    // B: A gets index 0 and count 4, B 1 and 2, D 2 and 1, C 3 and 1. D derives from B as 2 - 1 <
    // 2; C does not as 3 - 1 = 2; for A, 0 - 1 wraps to a huge value and fails too.
    auto number = [&](int32_t node, auto& self) -> uint32_t {
        Type* type = nodes[node].type;
        type->runtimeTypeIndex = next++;
        uint32_t count = 1;
        for (int32_t child = nodes[node].firstChild; child >= 0; child = nodes[child].nextSibling)
            count += self(child, self);
        type->descendantCount = count;
        return count;
    };
    for (uint64_t i = 0; i < nodes.size(); ++i)
    {
        // Parents precede their children in the node array, so a node still unassigned here is a
        // root; the others were numbered along with their root.
        if (nodes[i].type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            number(static_cast<int32_t>(i), number);
    }

    // 4. The runtime type array.
    RuntimeTypeArray& array = *m_Impl->runtimeTypes;
    array.count = next;
    for (const ForestNode& node : nodes)
        array.types[node.type->runtimeTypeIndex] = node.type;

    // 5. Attribute bit sets.
    for (TypeAttributeFlagSet* record = gAttributeFlagSets; record; record = record->next)
        memset(record->bits, 0, sizeof(record->bits));
    // Only attributes in the type's own list set a bit. They are not inherited, so a derived class
    // has to list them again.
    for (const ForestNode& node : nodes)
    {
        const Type* type = node.type;
        for (int64_t a = 0; a < type->attributeCount; ++a)
        {
            for (TypeAttributeFlagSet* record = gAttributeFlagSets; record; record = record->next)
            {
                // Attributes match by address. Runtime index 37, for example, sets bit 5 of word
                // 1.
                if (record->attributeType == type->attributes[a].attributeType)
                    record->bits[type->runtimeTypeIndex / 32] |= 1u << (type->runtimeTypeIndex % 32);
            }
        }
    }
    return true;
}

// Also returns excluded types and types without a number; null when the id was never registered.
const Type* TypeManager::FindTypeByClassID(int32_t persistentTypeID) const
{
    auto it = m_Impl->byID.find(persistentTypeID);
    return it == m_Impl->byID.end() ? nullptr : it->second;
}

// Gives each id one lasting placeholder, so its pointer can be compared and kept. Only the
// placeholder table is consulted, not the registered types. The new object is built between the
// two locks, which keeps allocation out of both.
const Type* TypeManager::FindOrCreateTypeByClassID(int32_t persistentTypeID)
{
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Impl->placeholderLock);
        auto it = m_Impl->placeholders.find(persistentTypeID);
        if (it != m_Impl->placeholders.end())
            return it->second;
    }
    Type* created = static_cast<Type*>(AllocateMemory(sizeof(Type), alignof(Type), kMemBaseObject, 0, kSourceFile, __LINE__));
    *created = Type{};
    // The descendant count stays 0, so no type ever tests as derived from a placeholder.
    created->className = "[UNREGISTERED]";
    created->classNamespace = "";
    created->moduleName = "undefined";
    created->persistentTypeID = persistentTypeID;
    created->size = -1;
    created->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    ReadWriteSpinLock::AutoWriteLock lock(m_Impl->placeholderLock);
    auto inserted = m_Impl->placeholders.insert(persistentTypeID, created);
    // Another thread may have inserted the same id after the read lock was released. Its object
    // wins and this one is freed, so all callers get the same pointer.
    if (!inserted.second)
    {
        FreeMemory(created, kMemBaseObject);
        return inserted.first->second;
    }
    return created;
}

const Type* TypeManager::FindTypeByName(const char* name, int32_t mode) const
{
    if (!name)
        return nullptr;
    if (mode != 1)
    {
        auto it = m_Impl->byName.find(name);
        return it == m_Impl->byName.end() ? nullptr : it->second;
    }
    // The hash depends on case, so this mode has to compare every name. Among names that differ
    // only in case, the map's order decides which is found.
    for (auto& entry : m_Impl->byName)
    {
        if (EqualsIgnoreAsciiCase(entry.first, name))
            return entry.second;
    }
    return nullptr;
}

// Appends to out without clearing it, and includes the type itself. A type with index 5 and count
// 3 yields the entries 5, 6 and 7. The type must have been numbered by this manager, as its index
// is used in this manager's array.
void TypeManager::FindAllDerivedTypes(const Type* type, dynamic_array<const Type*>& out, bool onlyConcrete) const
{
    if (!type || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    const RuntimeTypeArray& array = *m_Impl->runtimeTypes;
    out.reserve(out.size() + type->descendantCount);
    const uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t i = type->runtimeTypeIndex; i < end && i < array.count; ++i)
    {
        if (onlyConcrete && array.types[i]->isAbstract)
            continue;
        out.push_back(array.types[i]);
    }
}

// The same block is rewritten by each InitializeAllTypes, so a kept reference sees the new
// contents. Only entries below count are meaningful.
const RuntimeTypeArray& TypeManager::GetRuntimeTypes() const
{
    return *m_Impl->runtimeTypes;
}

// Runs in ascending class id, not in order of inheritance: a base comes before a derived class
// only if its id is lower.
void TypeManager::CallInitializeClasses()
{
    for (uint64_t i = 0; i < m_Impl->callbacks.size(); ++i)
    {
        if (m_Impl->callbacks[i].initialize)
            m_Impl->callbacks[i].initialize();
    }
}

void TypeManager::CallPostInitializeClasses()
{
    for (uint64_t i = 0; i < m_Impl->callbacks.size(); ++i)
    {
        if (m_Impl->callbacks[i].postInitialize)
            m_Impl->callbacks[i].postInitialize();
    }
}

void TypeManager::CallCleanupClasses()
{
    // Cleanup runs in the reverse order. The counter is unsigned, so it stays one above the index
    // and stops at 0.
    for (uint64_t i = m_Impl->callbacks.size(); i > 0; --i)
    {
        if (m_Impl->callbacks[i - 1].cleanup)
            m_Impl->callbacks[i - 1].cleanup();
    }
}

void RegisterRuntimeType(const TypeRegistrationDesc& desc)
{
    TypeManager::Get()->RegisterType(desc);
}

const Type* FindTypeByClassIDGlobal(int32_t persistentTypeID)
{
    return TypeManager::Get()->FindTypeByClassID(persistentTypeID);
}

const Type* FindOrCreateTypeByClassIDGlobal(int32_t persistentTypeID)
{
    return TypeManager::Get()->FindOrCreateTypeByClassID(persistentTypeID);
}

// The counter starts at 1, so a cache that begins with 0 counts as out of date on first use.
uint32_t GetTypeGeneration()
{
    return gTypeGeneration.load(std::memory_order_acquire);
}

const Type* FindTypeByNameGlobal(const char* name, int32_t mode)
{
    return TypeManager::Get()->FindTypeByName(name, mode);
}

void FindAllDerivedTypesGlobal(const Type* type, dynamic_array<const Type*>& out, bool onlyConcrete)
{
    TypeManager::Get()->FindAllDerivedTypes(type, out, onlyConcrete);
}

namespace
{
// Has to run before the types are numbered, or the set stays empty until the next numbering.
void RegisterTypeAttributeFlagSets(void*)
{
    RegisterTypeAttributeFlagSet(gHoldsNoReferences);
}
} // namespace

static StaticInitCleanupEntry gTypeManagerStaticInit(&RegisterTypeAttributeFlagSets, nullptr, -1000);
