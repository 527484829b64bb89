#include "Runtime/Scripting/ScriptingGetComponent.h"
#include <cstring>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "artifacts/iOS/codegenerator/CoreScriptingClasses.h"

namespace
{
const char kHalfLoadedHierarchy[] =
    "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.";

// The managed class a component answers to: its script's for a script
// component (null without a managed object), else its engine type's.
ScriptingClassPtr ManagedClassOf(Component& component, bool& isHost)
{
    isHost = IManagedObjectHost::GetManagedObjectHost(component) != nullptr;
    if (isHost)
    {
        ScriptingObjectPtr instance = component.GetScriptingHandle().Resolve();
        return instance ? Scripting::GetObjectClass(instance) : nullptr;
    }
    const ScriptingManager* manager = GetScriptingManager();
    return manager ? manager->GetClassForRuntimeType(component.GetType()) : nullptr;
}

// One walk of a query: finds the first match or collects every match.
class ComponentSearch
{
public:
    ComponentSearch(const ScriptingComponentFilter& filter, bool single) : m_Filter(filter), m_Single(single) {}

    bool Done() const { return m_Failed || (m_Single && m_First); }
    bool Failed() const { return m_Failed; }
    Component* First() const { return m_First; }
    const dynamic_array<Component*>& Matches() const { return m_Matches; }

    // With the activity test, an object not active in the hierarchy gives no match.
    void SearchObject(GameObject& gameObject, bool activityTest)
    {
        if (activityTest && !gameObject.IsActive())
            return;
        const int32_t count = gameObject.GetComponentCount();
        for (int32_t i = 0; i < count && !Done(); ++i)
        {
            const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
            if (pair.component && m_Filter.Matches(pair.typeIndex, *pair.component))
                Add(pair.component);
        }
    }

    // The children depth-first in child order; a child whose own flag is
    // cleared is skipped with its subtree unless inactive objects count.
    void SearchChildren(const Transform& transform, bool includeInactive)
    {
        const int32_t count = transform.GetChildrenCount();
        for (int32_t i = 0; i < count && !Done(); ++i)
        {
            const Transform* child = transform.GetChild(i);
            GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
            if (!childObject)
            {
                m_Failed = true;
                return;
            }
            if (!includeInactive && !childObject->IsSelfActive())
                continue;
            SearchObject(*childObject, false);
            if (!Done())
                SearchChildren(*child, includeInactive);
        }
    }

    // The object, then its parents up to the root, each with the activity
    // test unless inactive objects count.
    void SearchParents(GameObject& gameObject, bool includeInactive)
    {
        SearchObject(gameObject, !includeInactive);
        const Transform* transform = gameObject.GetTransformPtr();
        for (const Transform* parent = transform ? transform->GetParent() : nullptr; parent && !Done();
             parent = parent->GetParent())
        {
            GameObject* parentObject = parent->GetGameObjectPtr();
            if (!parentObject)
            {
                m_Failed = true;
                return;
            }
            SearchObject(*parentObject, !includeInactive);
        }
    }

private:
    void Add(Component* component)
    {
        if (!m_First)
            m_First = component;
        if (m_Single)
            return;
        if (m_Matches.empty() && m_Matches.capacity() < 10)
            m_Matches.reserve(10);
        m_Matches.push_back(component);
    }

    const ScriptingComponentFilter& m_Filter;
    const bool m_Single;
    bool m_Failed = false;
    Component* m_First = nullptr;
    dynamic_array<Component*> m_Matches{kMemTempAlloc};
};

void Walk(ComponentSearch& search, const ScriptingGetComponentsArgs& args)
{
    GameObject& gameObject = *args.gameObject;
    if (!args.recursive)
    {
        search.SearchObject(gameObject, false);
        return;
    }
    if (args.direction == kSearchParents)
    {
        search.SearchParents(gameObject, args.includeInactive);
        return;
    }
    search.SearchObject(gameObject, false);
    const Transform* transform = gameObject.GetTransformPtr();
    if (transform && !search.Done())
        search.SearchChildren(*transform, args.includeInactive);
}

ScriptingClassPtr ResultElementClass(const ScriptingGetComponentsArgs& args, ScriptingClassPtr searched)
{
    if (args.useSearchType)
        return searched;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    return core && core->Component ? core->Component : searched;
}

ScriptingObjectPtr NewWrapperArray(ScriptingClassPtr elementClass, const dynamic_array<Component*>& matches)
{
    const uint32_t count = static_cast<uint32_t>(matches.size());
    ScriptingArrayPtr array = Scripting::NewScriptingArray(elementClass, sizeof(ScriptingObjectPtr), count);
    if (!array)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElement(array, i, Scripting::ScriptingWrapperFor(matches[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

bool IsCorlibList(ScriptingClassPtr klass)
{
    return klass && Scripting::GetClassImage(klass) == Scripting::GetCorlibImage() &&
           strcmp(Scripting::GetClassName(klass), "List`1") == 0 &&
           strcmp(Scripting::GetClassNamespace(klass), "System.Collections.Generic") == 0;
}

// Where the list keeps its storage, count and version, checked against the
// class so that nothing is written outside the object.
struct ListLayout
{
    int32_t itemsOffset = 0;
    int32_t sizeOffset = 0;
    int32_t versionOffset = 0;
    ScriptingClassPtr itemClass = nullptr;
};

bool IntField(ScriptingClassPtr klass, const char* name, int32_t instanceSize, int32_t& offset)
{
    ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, name);
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (!field || !common || Scripting::ClassFromType(Scripting::GetFieldType(field)) != common->int32)
        return false;
    offset = Scripting::GetFieldOffset(field);
    return offset >= int32_t(sizeof(void*)) && offset + int32_t(sizeof(int32_t)) <= instanceSize;
}

bool ReadListLayout(ScriptingClassPtr listClass, ListLayout& layout)
{
    if (!IsCorlibList(listClass) || Scripting::ClassIsGeneric(listClass))
        return false;
    const int32_t instanceSize = Scripting::GetClassInstanceSize(listClass);
    ScriptingFieldPtr items = Scripting::GetFieldFromName(listClass, "m_Items");
    if (!items)
        return false;
    ScriptingTypePtr itemsType = Scripting::GetFieldType(items);
    layout.itemClass = Scripting::ClassFromTypeOrElement(itemsType);
    // The storage field must be an array of the list's reference item class.
    if (!layout.itemClass || Scripting::ClassIsValueType(layout.itemClass) ||
        Scripting::ClassFromType(itemsType) != Scripting::GetArrayClass(layout.itemClass, 1))
        return false;
    layout.itemsOffset = Scripting::GetFieldOffset(items);
    if (layout.itemsOffset < int32_t(sizeof(void*)) || layout.itemsOffset + int32_t(sizeof(void*)) > instanceSize)
        return false;
    return IntField(listClass, "m_Size", instanceSize, layout.sizeOffset) &&
           IntField(listClass, "m_Version", instanceSize, layout.versionOffset);
}

bool CanStoreAs(ScriptingClassPtr klass, ScriptingClassPtr itemClass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common && itemClass == common->systemObject)
        return true;
    return klass && Scripting::ClassIsSubclassOf(klass, itemClass);
}

// The engine types of the System.Type objects that fast-path queries saw. A
// System.Type lives as long as its class, the engine's classes stay
// registered while the domain is loaded, and their engine types are bound
// when it loads: the cache is emptied whenever the domain loads or unloads.
struct EngineTypeCacheEntry
{
    ScriptingObjectPtr typeObject;
    const Type* engineType;
};
constexpr size_t kEngineTypeCacheSize = 16;
EngineTypeCacheEntry gEngineTypeCache[kEngineTypeCacheSize] = {};

size_t EngineTypeCacheSlot(ScriptingObjectPtr typeObject)
{
    return (reinterpret_cast<uintptr_t>(typeObject) >> 4) & (kEngineTypeCacheSize - 1);
}

const Type* FindCachedEngineType(ScriptingObjectPtr typeObject)
{
    const EngineTypeCacheEntry& entry = gEngineTypeCache[EngineTypeCacheSlot(typeObject)];
    return typeObject && entry.typeObject == typeObject ? entry.engineType : nullptr;
}

void ClearEngineTypeCache()
{
    for (EngineTypeCacheEntry& entry : gEngineTypeCache)
        entry = EngineTypeCacheEntry{};
}

void CacheEngineType(ScriptingObjectPtr typeObject, const Type* engineType)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.scriptingManagerReady.IsRegistered(&ClearEngineTypeCache))
        callbacks.scriptingManagerReady.Register(&ClearEngineTypeCache);
    if (!callbacks.beforeDomainUnload.IsRegistered(&ClearEngineTypeCache))
        callbacks.beforeDomainUnload.Register(&ClearEngineTypeCache);
    gEngineTypeCache[EngineTypeCacheSlot(typeObject)] = EngineTypeCacheEntry{typeObject, engineType};
}

template <class T>
T* FieldAt(ScriptingObjectPtr object, int32_t offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}
} // namespace

ScriptingGetComponentsArgs MakeSingleObjectQuery(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &gameObject;
    args.type = type;
    args.single = true;
    args.recursive = false;
    args.includeInactive = true;
    args.direction = kSearchChildren;
    return args;
}

bool ScriptingComponentFilter::Matches(uint32_t runtimeTypeIndex, Component& component) const
{
    if (kind == kFilterEngineType)
        return engineType && Type::IsDerivedFromRuntimeIndex(runtimeTypeIndex, engineType);
    bool isHost = false;
    ScriptingClassPtr componentClass = ManagedClassOf(component, isHost);
    if (!componentClass)
        return false;
    if (kind == kFilterScriptClass)
        return isHost && Scripting::ClassHasParent(componentClass, klass);
    return Scripting::ClassIsSubclassOf(componentClass, klass);
}

ScriptingComponentFilter MakeScriptingComponentFilter(ScriptingClassPtr klass)
{
    ScriptingComponentFilter filter;
    filter.klass = klass;
    filter.engineType = klass ? static_cast<const Type*>(Scripting::GetClassUserData(klass)) : nullptr;
    if (filter.engineType)
        filter.kind = kFilterEngineType;
    else
        filter.kind = klass && Scripting::ClassIsInterface(klass) ? kFilterInterface : kFilterScriptClass;
    return filter;
}

ScriptingObjectPtr ScriptingGetComponentsOfType(const ScriptingGetComponentsArgs& args, ScriptingExceptionPtr* exception)
{
    ScriptingClassPtr klass = Scripting::ClassFromSystemType(args.type);
    if (!klass)
    {
        *exception = Scripting::CreateArgumentException("%s", "Type cannot be null.");
        return nullptr;
    }
    if (!args.gameObject)
    {
        *exception = Scripting::CreateNullReferenceException();
        return nullptr;
    }
    const ScriptingComponentFilter filter = MakeScriptingComponentFilter(klass);
    ComponentSearch search(filter, args.single);
    Walk(search, args);
    if (search.Failed())
    {
        *exception = Scripting::CreateInvalidOperationException("%s", kHalfLoadedHierarchy);
        return nullptr;
    }
    if (args.single)
        return Scripting::ScriptingWrapperFor(search.First());

    ScriptingClassPtr elementClass = ResultElementClass(args, klass);
    if (args.resultList)
    {
        ScriptingFillComponentList(args.resultList, elementClass, search.Matches(), exception);
        return nullptr;
    }
    return NewWrapperArray(elementClass, search.Matches());
}

ScriptingObjectPtr ScriptingGetComponentsOfTypeOrRaise(const ScriptingGetComponentsArgs& args)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingGetComponentsOfType(args, &exception);
    if (exception)
        Scripting::RaiseManagedException(exception);
    return result;
}

namespace
{
ScriptingObjectPtr WrapperOfFound(Component* component)
{
    if (!component)
        return nullptr;
    if (ScriptingObjectPtr cached = component->GetScriptingHandle().GetCachedTarget())
        return cached;
    return Scripting::ScriptingWrapperFor(component);
}

// A System.Type the cache does not know: resolved through the runtime, then
// remembered when it names an engine type; the other kinds search.
__attribute__((noinline)) ScriptingObjectPtr FastPathMiss(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = Scripting::ClassFromSystemType(type);
    const Type* engineType = klass ? static_cast<const Type*>(Scripting::GetClassUserData(klass)) : nullptr;
    if (!engineType)
        return ScriptingGetComponentsOfTypeOrRaise(MakeSingleObjectQuery(gameObject, type));
    CacheEngineType(type, engineType);
    return WrapperOfFound(gameObject.QueryComponentByType(engineType));
}
} // namespace

ScriptingObjectPtr ScriptingGetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type)
{
    // Scripts call this in their inner loops: the engine type of the System.Type
    // comes from the cache, and the component's strongly held wrapper is read in place.
    const Type* engineType = FindCachedEngineType(type);
    if (!engineType)
        return FastPathMiss(gameObject, type);
    return WrapperOfFound(gameObject.QueryComponentByType(engineType));
}

bool ScriptingFillComponentList(ScriptingObjectPtr list, ScriptingClassPtr klass, const dynamic_array<Component*>& matches,
                                ScriptingExceptionPtr* exception)
{
    ListLayout layout;
    if (!list || !ReadListLayout(Scripting::GetObjectClass(list), layout) || !CanStoreAs(klass, layout.itemClass))
    {
        *exception = Scripting::CreateArgumentException(
            "%s", "resultList must be a System.Collections.Generic.List`1 whose element type can hold the components found.");
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(matches.size());
    ScriptingArrayPtr* itemsField = FieldAt<ScriptingArrayPtr>(list, layout.itemsOffset);
    ScriptingArrayPtr items = *itemsField;
    // A storage array that is missing or not an array of the list's own item
    // class cannot be written through; it is replaced like a short one.
    const bool ownStorage = items && Scripting::GetObjectClass(reinterpret_cast<ScriptingObjectPtr>(items)) ==
                                         Scripting::GetArrayClass(layout.itemClass, 1);
    if (!ownStorage || Scripting::GetScriptingArrayLength(items) < count)
    {
        items = Scripting::NewScriptingArray(layout.itemClass, sizeof(ScriptingObjectPtr), count);
        if (!items)
        {
            *exception = Scripting::CreateInvalidOperationException("%s", "Out of memory growing the result list.");
            return false;
        }
        Scripting::GCWriteBarrier(itemsField, reinterpret_cast<ScriptingObjectPtr>(items));
    }
    for (uint32_t i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElement(items, i, Scripting::ScriptingWrapperFor(matches[i]));
    const uint32_t length = Scripting::GetScriptingArrayLength(items);
    for (uint32_t i = count; i < length; ++i)
        Scripting::SetScriptingArrayObjectElement(items, i, nullptr);
    *FieldAt<int32_t>(list, layout.sizeOffset) = static_cast<int32_t>(count);
    ++*FieldAt<int32_t>(list, layout.versionOffset);
    return true;
}

void ResetScriptingGetComponentCacheForTests()
{
    ClearEngineTypeCache();
}
