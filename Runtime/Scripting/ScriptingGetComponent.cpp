#include "Runtime/Scripting/ScriptingGetComponent.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingExceptionSlot.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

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
        m_Matches.push_back(component);
    }

    const ScriptingComponentFilter& m_Filter;
    const bool m_Single;
    bool m_Failed = false;
    Component* m_First = nullptr;
    // The matches of most queries fit here; more move to temporary memory.
    Component* m_FewMatches[16];
    dynamic_array<Component*> m_Matches{m_FewMatches, 0, 16, kMemTempAlloc};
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
    const dynamic_array<Component*>& matches = search.Matches();
    return reinterpret_cast<ScriptingObjectPtr>(
        Scripting::NativeObjectsToNewManagedArray(elementClass, matches.data(), matches.size()));
}

ScriptingObjectPtr ScriptingGetComponentsOfTypeOrRaise(const ScriptingGetComponentsArgs& args)
{
    return Scripting::WithExceptionSlot(
        [&](ScriptingExceptionPtr* exception) { return ScriptingGetComponentsOfType(args, exception); });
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

// Hands the object's components of the engine type to visit in order while it answers true.
template <class Visit>
void VisitComponentsOfEngineType(GameObject& gameObject, const Type* engineType, Visit&& visit)
{
    const int32_t count = gameObject.GetComponentCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
        if (pair.component && Type::IsDerivedFromRuntimeIndex(pair.typeIndex, engineType) && !visit(pair.component))
            return;
    }
}

bool FillListWithWrappers(ScriptingObjectPtr list, ScriptingClassPtr klass, Component* const* matches, size_t matchCount,
                          ScriptingExceptionPtr* exception)
{
    Scripting::ManagedListFill fill;
    if (!Scripting::BeginManagedListFill(list, klass, matchCount, fill, exception))
        return false;
    const uint32_t count = static_cast<uint32_t>(matchCount);
    for (uint32_t i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElement(fill.items, i, WrapperOfFound(matches[i]));
    // The surplus of a longer storage array is cleared: the list holds no
    // stale components. Most of it is null already (a list clears what it removes).
    const ScriptingObjectPtr* elements = Scripting::GetScriptingArrayStart<ScriptingObjectPtr>(fill.items);
    const uint32_t length = static_cast<uint32_t>(fill.length);
    for (uint32_t i = count; i < length; ++i)
    {
        if (elements[i])
            Scripting::SetScriptingArrayObjectElement(fill.items, i, nullptr);
    }
    Scripting::EndManagedListFill(fill, matchCount);
    return true;
}

// The list fill of an object with more matches than the stack holds.
__attribute__((noinline)) void FillListWithMatchesOfEngineType(GameObject& gameObject, const Type* engineType,
                                                               ScriptingObjectPtr list, ScriptingClassPtr klass)
{
    Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
        dynamic_array<Component*> matches(kMemTempAlloc);
        VisitComponentsOfEngineType(gameObject, engineType, [&](Component* component) {
            matches.push_back(component);
            return true;
        });
        FillListWithWrappers(list, klass, matches.data(), matches.size(), exception);
    });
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

void ScriptingFillComponentListOfObject(GameObject& gameObject, ScriptingObjectPtr type, ScriptingObjectPtr list)
{
    const Type* engineType = FindCachedEngineType(type);
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!engineType || !core || !core->Component)
    {
        // The general search, which also gives every failure; an engine type
        // found on the way is remembered for the next query.
        ScriptingClassPtr klass = type ? Scripting::ClassFromSystemType(type) : nullptr;
        if (const Type* found = klass ? static_cast<const Type*>(Scripting::GetClassUserData(klass)) : nullptr)
            CacheEngineType(type, found);
        ScriptingGetComponentsArgs args = MakeSingleObjectQuery(gameObject, type);
        args.single = false;
        args.resultList = list;
        ScriptingGetComponentsOfTypeOrRaise(args);
        return;
    }
    // The walk and the filter of the general search for an engine type, and
    // its element class for a list of Component (the search type not asked).
    // The matches of nearly every object fit on the stack; more are gathered
    // again in temporary memory.
    constexpr int32_t kFewMatches = 16;
    Component* fewMatches[kFewMatches];
    int32_t matchCount = 0;
    bool moreMatches = false;
    VisitComponentsOfEngineType(gameObject, engineType, [&](Component* component) {
        moreMatches = matchCount == kFewMatches;
        if (!moreMatches)
            fewMatches[matchCount++] = component;
        return !moreMatches;
    });
    if (moreMatches)
    {
        FillListWithMatchesOfEngineType(gameObject, engineType, list, core->Component);
        return;
    }
    Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) {
        FillListWithWrappers(list, core->Component, fewMatches, size_t(matchCount), exception);
    });
}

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
    return FillListWithWrappers(list, klass, matches.data(), matches.size(), exception);
}

void ResetScriptingGetComponentCacheForTests()
{
    ClearEngineTypeCache();
}
