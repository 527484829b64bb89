/*
 * Answers questions about scripts and script components by checking the object's type, casting it,
 * and forwarding to the script list, the attribute manager, the scripting API or the component's
 * cache. A missing manager, a null class or an object of another kind gives null, false or an
 * empty result instead of an error. A single object without fields serves all callers once it is
 * installed. SetScriptOfComponent is the one query that changes a component, and because that can
 * run Awake, it works with the component's id afterwards.
 */
#include "Runtime/Kavex/KavexScriptComponentQueries.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
KavexScriptComponentQueries gQueries;

// Null while there is no scripting manager, so callers test the result before searching. The cast
// relies on the manager being a KavexManager.
const KavexScriptList* ScriptList()
{
    const KavexManager* manager = static_cast<const KavexManager*>(GetScriptingManager());
    return manager ? &manager->GetScriptList() : nullptr;
}

// Null for a component of another kind; the component queries below turn that into null or false.
const KavexBehaviour* AsScriptComponent(const Component& component)
{
    return component.Is<KavexBehaviour>() ? static_cast<const KavexBehaviour*>(&component) : nullptr;
}
} // namespace

const Type* KavexScriptComponentQueries::GetScriptComponentType() const
{
    return KavexBehaviour::GetClassType();
}

Object* KavexScriptComponentQueries::FindScriptForClass(ScriptingClassPtr klass) const
{
    const KavexScriptList* list = ScriptList();
    // The class is tested as well because the search compares it with each script's GetClass(): a
    // null class would match the first script that has no class.
    return list && klass ? FindScriptByClass(*list, klass) : nullptr;
}

Object* KavexScriptComponentQueries::FindScriptByClassName(const char* name) const
{
    const KavexScriptList* list = ScriptList();
    // A null name needs no test here, as FindScriptByFullName returns null for it.
    return list ? FindScriptByFullName(*list, name) : nullptr;
}

ScriptingClassPtr KavexScriptComponentQueries::GetScriptClass(const Object& script) const
{
    return script.Is<KavexScript>() ? static_cast<const KavexScript&>(script).GetClass() : nullptr;
}

int32_t KavexScriptComponentQueries::GetScriptClassStatus(const Object& script) const
{
    const KavexScriptCache* cache = script.Is<KavexScript>() ? static_cast<const KavexScript&>(script).GetScriptCache() : nullptr;
    // No cache, no class and not yet initialized all count as not compiled. Of the other kinds,
    // those from 0 up become kScriptClassUsable, and the remaining negative ones pass through
    // unchanged: 2 gives kScriptClassUsable, -4 (abstract) stays -4.
    if (!cache || cache->scriptType == kScriptTypeNoClass || cache->scriptType == kScriptTypeNotInitialized)
        return kScriptClassNotCompiled;
    return cache->scriptType >= 0 ? kScriptClassUsable : cache->scriptType;
}

ScriptingClassPtr KavexScriptComponentQueries::GetDisallowMultipleClass(ScriptingClassPtr klass) const
{
    const ManagedAttributeManager* attributes = GetManagedAttributeManager();
    return attributes && klass ? attributes->GetDisallowMultipleComponentClass(klass) : nullptr;
}

void KavexScriptComponentQueries::GetRequiredScriptClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) const
{
    // Appended, as the rules expect: the manager fills a list of its own.
    const ManagedAttributeManager* attributes = GetManagedAttributeManager();
    // On this path the caller's list keeps what it had.
    if (!attributes || !klass)
        return;
    // Temporary memory is enough, since the entries are copied to the caller's list before this
    // one goes out of scope.
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    attributes->GetRequiredComponentClasses(klass, required);
    for (ScriptingClassPtr entry : required)
        out.push_back(entry);
}

ScriptingClassPtr KavexScriptComponentQueries::GetManagedClassForType(const Type* type) const
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager ? manager->GetClassForRuntimeType(type) : nullptr;
}

bool KavexScriptComponentQueries::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) const
{
    return klass && base && Scripting::ClassIsSubclassOf(klass, base);
}

const char* KavexScriptComponentQueries::GetClassName(ScriptingClassPtr klass) const
{
    // A null class gives an empty string, not null, so the result can be compared or printed
    // without a test.
    return klass ? Scripting::GetClassName(klass) : "";
}

const char* KavexScriptComponentQueries::GetClassNamespace(ScriptingClassPtr klass) const
{
    return klass ? Scripting::GetClassNamespace(klass) : "";
}

ScriptingClassPtr KavexScriptComponentQueries::GetComponentScriptClass(const Component& component) const
{
    const KavexBehaviour* behaviour = AsScriptComponent(component);
    // The class comes from the cache the component itself holds, so it is null for a component
    // whose script reference has no cache.
    const KavexScriptCache* cache = behaviour ? behaviour->GetScriptRef().GetCache() : nullptr;
    return cache ? cache->klass : nullptr;
}

bool KavexScriptComponentQueries::HasManagedInstance(const Component& component) const
{
    const KavexBehaviour* behaviour = AsScriptComponent(component);
    return behaviour && behaviour->GetInstance();
}

bool KavexScriptComponentQueries::IsBeingDestroyed(const Component& component) const
{
    const KavexBehaviour* behaviour = AsScriptComponent(component);
    return behaviour && behaviour->IsDestroying();
}

// Picks the script in a fixed order: the one passed in if it really is a KavexScript, else a
// listed script of the class, else a new one made for the class. Returns true only if the
// component survives and has a managed instance at the end.
bool KavexScriptComponentQueries::SetScriptOfComponent(Component& component, Object* script, ScriptingClassPtr klass)
{
    if (!component.Is<KavexBehaviour>())
        return false;
    KavexBehaviour& behaviour = static_cast<KavexBehaviour&>(component);
    KavexScript* chosen = script && script->Is<KavexScript>() ? static_cast<KavexScript*>(script) : nullptr;
    if (!chosen && klass)
    {
        // The list is searched before anything is created, so a class that already has a script
        // asset does not get a second one. The cast holds because the search returns nothing but
        // KavexScript objects.
        chosen = static_cast<KavexScript*>(FindScriptForClass(klass));
        if (!chosen)
            chosen = CreateKavexScriptForClass(klass);
    }
    if (!chosen)
        return false;
    // Read before SetScript, because the reference may be dangling once that call returns.
    const int32_t id = behaviour.GetInstanceID();
    behaviour.SetScript(chosen);
    // Awake may have destroyed the component.
    Object* alive = Object::IDToPointer(id);
    return alive && static_cast<KavexBehaviour*>(alive)->GetInstance() != nullptr;
}

void InstallKavexScriptComponentQueries()
{
    SetScriptComponentQueries(&gQueries);
}

void UninstallKavexScriptComponentQueries()
{
    // Withdraws the queries only while these are the current ones, so a different set installed
    // since then stays in place.
    if (&GetScriptComponentQueries() == &gQueries)
        SetScriptComponentQueries(nullptr);
}
