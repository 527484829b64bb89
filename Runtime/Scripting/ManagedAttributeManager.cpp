/*
 * Finds what managed attributes say about a class and remembers the answer per class. A query
 * looks in its map first; on a miss it builds AttributeSearch objects, which check the attribute's
 * declared usage, walk the parent chain and hold the constructed attributes while fields are read
 * by name. The maps are globals apart from the manager object: static start-up makes them,
 * Caches() makes them on demand, and ClearCaches empties them when KavexManager reports the domain
 * ready. Nothing here takes a lock.
 */
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char* const kSourceFile = "Runtime/Scripting/ManagedAttributeManager";

// Attribute targets of classes, structs, enums, interfaces and delegates.
constexpr int32_t kClassLikeTargets = 0x41C;
constexpr int32_t kClassTarget = 4;

template <class Value>
using ClassMap = std::map<ScriptingClassPtr, Value, std::less<ScriptingClassPtr>,
                          LabelledAllocator<std::pair<const ScriptingClassPtr, Value>>>;

struct AttributeCaches
{
    AttributeCaches()
        : disallowMultiple(LabelledAllocator<std::pair<const ScriptingClassPtr, ScriptingClassPtr>>(kMemScriptingNativeRuntime)),
          required(LabelledAllocator<std::pair<const ScriptingClassPtr, dynamic_array<ScriptingClassPtr>>>(kMemScriptingNativeRuntime)),
          executionOrder(LabelledAllocator<std::pair<const ScriptingClassPtr, int32_t>>(kMemScriptingNativeRuntime))
    {
    }

    ClassMap<ScriptingClassPtr> disallowMultiple;
    ClassMap<dynamic_array<ScriptingClassPtr>> required;
    ClassMap<int32_t> executionOrder;
};

ManagedAttributeManager* gManagedAttributeManager = nullptr;
AttributeCaches* gAttributeCaches = nullptr;
bool gNativeClassAttributesCollected = false;
uint64_t gNativeClassAttributeCount = 0;

void CreateCaches(void*)
{
    // Does nothing when the caches exist, so the static entry and Caches() can both call it in
    // either order.
    if (gAttributeCaches)
        return;
    void* memory = AllocateScriptingRecord(sizeof(AttributeCaches), alignof(AttributeCaches), kMemScriptingNativeRuntime,
                                  kSourceFile, __LINE__);
    gAttributeCaches = new (memory) AttributeCaches();
}

void DestroyCaches(void*)
{
    if (!gAttributeCaches)
        return;
    gAttributeCaches->~AttributeCaches();
    FreeMemory(gAttributeCaches, kMemScriptingNativeRuntime);
    gAttributeCaches = nullptr;
}

AttributeCaches& Caches()
{
    CreateCaches(nullptr);
    return *gAttributeCaches;
}

ScriptingClassPtr CorlibClass(ScriptingClassPtr CommonScriptingClasses::*field, const char* name)
{
    // The table of common classes may be absent or may lack this class; the class is then looked
    // up by name in corlib's System namespace.
    if (const CommonScriptingClasses* common = GetCommonScriptingClasses())
    {
        if (ScriptingClassPtr klass = common->*field)
            return klass;
    }
    return Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", name);
}

// Copies a field's raw bytes from the object at the field's offset, so T must have the size and
// layout of the managed field. A null object, or a name the class does not have, gives the
// fallback.
template <class T>
T ReadField(ScriptingObjectPtr object, const char* name, T fallback)
{
    ScriptingFieldPtr field = object ? Scripting::GetFieldFromName(Scripting::GetObjectClass(object), name) : nullptr;
    if (!field)
        return fallback;
    T value;
    memcpy(&value, reinterpret_cast<const char*>(object) + Scripting::GetFieldOffset(field), sizeof(T));
    return value;
}

struct AttributeUsage
{
    // These defaults hold when no usage is declared: -1 has every bit set and so passes any target
    // test.
    int32_t targets = -1;
    bool inherited = true;
    bool allowMultiple = false;
};

AttributeUsage GetAttributeUsage(ScriptingClassPtr attributeClass)
{
    ScriptingClassPtr usageClass = CorlibClass(&CommonScriptingClasses::attributeUsageAttribute, "AttributeUsageAttribute");
    AttributeUsage usage;
    if (attributeClass == usageClass)
    {
        usage.targets = kClassTarget;
        return usage;
    }
    if (!usageClass)
        return usage;
    ScriptingClassPtr root = CorlibClass(&CommonScriptingClasses::attribute, "Attribute");
    // Older class libraries name the fields differently.
    const bool modernNames = Scripting::GetFieldFromName(usageClass, "m_attributeTarget") != nullptr;
    // The nearest declaration up the chain wins. For an attribute Sub : Base : Attribute with a
    // usage on Base alone, Sub yields nothing, Base supplies the values, and Attribute itself is
    // not looked at.
    for (ScriptingClassPtr current = attributeClass; current && current != root; current = Scripting::GetParentClass(current))
    {
        ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfClass(current);
        if (!info)
            continue;
        ScriptingObjectPtr declared =
            Scripting::CustomAttributesHas(info, usageClass) ? Scripting::CustomAttributesGet(info, usageClass) : nullptr;
        Scripting::FreeCustomAttributes(info);
        if (!declared)
            continue;
        usage.targets = ReadField<int32_t>(declared, modernNames ? "m_attributeTarget" : "valid_on", -1);
        usage.inherited = ReadField<bool>(declared, modernNames ? "m_inherited" : "inherited", true);
        usage.allowMultiple = ReadField<bool>(declared, modernNames ? "m_allowMultiple" : "allow_multiple", false);
        return usage;
    }
    return usage;
}

// The search of one class for one attribute class: the class where it was
// found and the constructed attributes that derive from the attribute class.
class AttributeSearch
{
public:
    AttributeSearch(ScriptingClassPtr searched, ScriptingClassPtr attributeClass)
        : m_AttributeClass(attributeClass), m_Matches(kMemTempAlloc)
    {
        // Each early return leaves the search empty: Found() is false and the count is 0.
        if (!searched || !attributeClass)
            return;
        const AttributeUsage usage = GetAttributeUsage(attributeClass);
        // Targets of 4 pass, since 4 & 0x41C is 4; targets of 0x40 give 0 and end the search
        // before any class is examined.
        if ((usage.targets & kClassLikeTargets) == 0)
            return;
        ScriptingClassPtr objectClass = CorlibClass(&CommonScriptingClasses::systemObject, "Object");
        ScriptingClassPtr valueTypeClass = CorlibClass(&CommonScriptingClasses::valueType, "ValueType");
        // Goes up from the searched class and stops at the first one that declares the attribute,
        // so a derived class's declaration hides those of its parents. Object and ValueType are
        // never examined.
        for (ScriptingClassPtr current = searched; current && current != objectClass && current != valueTypeClass;
             current = Scripting::GetParentClass(current))
        {
            if (TakeMatch(current))
                return;
            // Without inheritance only the searched class counts: an attribute on Base is not
            // found for Derived.
            if (!usage.inherited)
                return;
        }
    }

    // Drops the strong handle taken in TakeMatch, after which the attribute objects may be
    // collected. Copying is deleted so that one handle is not released twice.
    ~AttributeSearch() { m_Array.ReleaseAndClear(); }
    AttributeSearch(const AttributeSearch&) = delete;
    AttributeSearch& operator=(const AttributeSearch&) = delete;

    bool Found() const { return m_FoundOn != nullptr; }
    size_t GetCount() const { return m_Matches.size(); }
    ScriptingObjectPtr Get(size_t index) const
    {
        // The index counts matches, not array elements: with m_Matches holding 0 and 2, Get(1)
        // reads element 2. It must be below GetCount().
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(m_Array.Resolve());
        return *static_cast<ScriptingObjectPtr*>(Scripting::GetScriptingArrayElementPtr(array, m_Matches[index], sizeof(void*)));
    }

private:
    // Each path that obtains an info record frees it, and a true result ends the caller's walk.
    bool TakeMatch(ScriptingClassPtr klass)
    {
        ScriptingCustomAttrInfoPtr info = Scripting::GetCustomAttributesOfClass(klass);
        if (!info)
            return false;
        if (!Scripting::CustomAttributesHas(info, m_AttributeClass))
        {
            Scripting::FreeCustomAttributes(info);
            return false;
        }
        // Set as soon as the class is known to declare the attribute, so Found() does not depend
        // on the matches collected below.
        m_FoundOn = klass;
        ScriptingArrayPtr array = Scripting::CustomAttributesConstruct(info);
        Scripting::FreeCustomAttributes(info);
        // Held strongly while the answer is read out of it.
        m_Array.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(array));
        const uint32_t length = Scripting::GetScriptingArrayLength(array);
        for (uint32_t i = 0; i < length; ++i)
        {
            ScriptingObjectPtr attribute =
                *static_cast<ScriptingObjectPtr*>(Scripting::GetScriptingArrayElementPtr(array, i, sizeof(void*)));
            // The array is built from the class's whole attribute info, so the positions of
            // matching elements are noted and the rest are passed over.
            if (attribute && Scripting::ClassHasParent(Scripting::GetObjectClass(attribute), m_AttributeClass))
                m_Matches.push_back(i);
        }
        return true;
    }

    ScriptingClassPtr m_AttributeClass;
    ScriptingClassPtr m_FoundOn = nullptr;
    ScriptingGCHandle m_Array;
    dynamic_array<uint32_t> m_Matches;
};

ScriptingClassPtr CoreAttributeClass(ScriptingClassPtr CoreScriptingClasses::*slot)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    return core ? core->*slot : nullptr;
}
} // namespace

static StaticInitCleanupEntry gManagedAttributeCachesStaticInit(&CreateCaches, &DestroyCaches, 0);

void ManagedAttributeManager::Initialize()
{
    if (gManagedAttributeManager)
        return;
    void* memory = AllocateScriptingRecord(sizeof(ManagedAttributeManager), alignof(ManagedAttributeManager), kMemManagedAttributeManager, kSourceFile, __LINE__);
    gManagedAttributeManager = new (memory) ManagedAttributeManager();
    // ClearCaches is static and touches only globals, so it is registered without the manager's
    // address; the IsRegistered test keeps a second entry out of the list.
    CallbackArray<>& domainLoaded = GlobalCallbacks::Get().scriptingManagerReady;
    if (!domainLoaded.IsRegistered(&ManagedAttributeManager::ClearCaches))
        domainLoaded.Register(&ManagedAttributeManager::ClearCaches);
}

void ManagedAttributeManager::Cleanup()
{
    if (!gManagedAttributeManager)
        return;
    // The caches outlive the manager here; DestroyCaches frees them at static clean-up.
    GlobalCallbacks::Get().scriptingManagerReady.Unregister(&ManagedAttributeManager::ClearCaches);
    gManagedAttributeManager->~ManagedAttributeManager();
    FreeMemory(gManagedAttributeManager, kMemManagedAttributeManager);
    gManagedAttributeManager = nullptr;
}

void ManagedAttributeManager::ClearCaches()
{
    if (!gAttributeCaches)
        return;
    // The keys are class pointers, which must not be matched against classes of a later domain
    // load.
    gAttributeCaches->disallowMultiple.clear();
    gAttributeCaches->required.clear();
    gAttributeCaches->executionOrder.clear();
}

ScriptingClassPtr ManagedAttributeManager::GetDisallowMultipleComponentClass(ScriptingClassPtr klass) const
{
    if (!klass)
        return nullptr;
    AttributeCaches& caches = Caches();
    const auto cached = caches.disallowMultiple.find(klass);
    if (cached != caches.disallowMultiple.end())
        return cached->second;
    ScriptingClassPtr attributeClass = CoreAttributeClass(&CoreScriptingClasses::DisallowMultipleComponent);
    ScriptingClassPtr answer = nullptr;
    // Runs to the end of the chain and overwrites the answer, so the last hit stays. For C : B : A
    // with the attribute on B, C may be hit through inheritance, B is hit, A is not, and the
    // answer is B.
    for (ScriptingClassPtr current = klass; current; current = Scripting::GetParentClass(current))
    {
        const AttributeSearch search(current, attributeClass);
        if (search.Found())
            answer = current;
    }
    // A null answer is stored too, so a class without the attribute is not searched again until
    // the caches are cleared.
    caches.disallowMultiple.emplace(klass, answer);
    return answer;
}

void ManagedAttributeManager::GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) const
{
    out.clear();
    if (!klass)
        return;
    AttributeCaches& caches = Caches();
    const auto cached = caches.required.find(klass);
    if (cached != caches.required.end())
    {
        out = cached->second;
        return;
    }
    ScriptingClassPtr attributeClass = CoreAttributeClass(&CoreScriptingClasses::RequireComponent);
    static const char* const kTypeFields[] = {"m_Type0", "m_Type1", "m_Type2"};
    // Each class of the chain gets its own search, derived classes first. When the attribute is
    // inherited, a parent's attributes are found from the derived class as well, so the output can
    // name a class more than once.
    for (ScriptingClassPtr current = klass; current; current = Scripting::GetParentClass(current))
    {
        const AttributeSearch search(current, attributeClass);
        for (size_t i = 0; i < search.GetCount(); ++i)
        {
            ScriptingObjectPtr attribute = search.Get(i);
            for (const char* field : kTypeFields)
            {
                ScriptingObjectPtr type = ReadField<ScriptingObjectPtr>(attribute, field, nullptr);
                // A null type field adds nothing, so an attribute that names one type adds at most
                // one class.
                if (ScriptingClassPtr required = type ? Scripting::ClassFromSystemType(type) : nullptr)
                    out.push_back(required);
            }
        }
    }
    dynamic_array<ScriptingClassPtr> stored(kMemScriptingNativeRuntime);
    stored = out;
    caches.required.emplace(klass, stored);
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrder(ScriptingClassPtr klass) const
{
    if (!klass)
        return 0;
    AttributeCaches& caches = Caches();
    const auto cached = caches.executionOrder.find(klass);
    if (cached != caches.executionOrder.end())
        return cached->second;
    // One search is enough, as it follows the parents itself when the attribute is inherited, and
    // the first match gives the order. An m_Order of -50 returns -50; no match, or no such field,
    // returns 0.
    const AttributeSearch search(klass, CoreAttributeClass(&CoreScriptingClasses::DefaultExecutionOrder));
    const int32_t order = search.GetCount() > 0 ? ReadField<int32_t>(search.Get(0), "m_Order", 0) : 0;
    caches.executionOrder.emplace(klass, order);
    return order;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return gManagedAttributeManager;
}

size_t GetManagedAttributeCacheSize()
{
    if (!gAttributeCaches)
        return 0;
    // Counts entries, not distinct classes: one class asked about through all three queries adds
    // 3.
    return gAttributeCaches->disallowMultiple.size() + gAttributeCaches->required.size() +
           gAttributeCaches->executionOrder.size();
}

void CollectNativeClassAttributes()
{
    // No native class declares a managed attribute yet.
    gNativeClassAttributesCollected = true;
    gNativeClassAttributeCount = 0;
}

void ReleaseNativeClassAttributes()
{
    gNativeClassAttributesCollected = false;
    gNativeClassAttributeCount = 0;
}

bool AreNativeClassAttributesCollected()
{
    return gNativeClassAttributesCollected;
}

uint64_t GetNativeClassAttributeCount()
{
    return gNativeClassAttributeCount;
}
