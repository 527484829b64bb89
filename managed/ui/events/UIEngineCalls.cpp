/*
 * Wraps engine calls on game objects, components and transforms as plain functions. Each wrapper
 * keeps a static call site, set up on its first use and reused afterwards. The three component
 * searches share one helper and differ only in the flags they pass.
 */
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/SharedInternals/InternalCallSite.h"

namespace QuarnEngine::UI
{
namespace
{
void GetComponentsOf(GameObject* gameObject, KavexClass* klass, bool recursive, bool includeInactive, bool parents,
                     System::Collections::Generic::List<KavexObject*>* list)
{
    // The count of 6 leaves out the game object, which is the target of the call and not a
    // parameter.
    static const KavexInternalCallSite<KavexObject*(GameObject*, KavexTypeObject*, bool, bool, bool, bool, KavexObject*)> site(
        &gKavexClassSlot<GameObject>, "GetComponentsInternal", 6);
    auto* type = reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(klass));
    // The returned object is ignored because the results arrive in the caller's list.
    site(gameObject, type, false, recursive, includeInactive, parents, list);
}
} // namespace

GameObject* GameObjectOfComponent(Component* component)
{
    static const KavexInternalCallSite<GameObject*(Component*)> site(&gKavexClassSlot<Component>, "get_gameObject", 0);
    return site(component);
}

Transform* TransformOfGameObject(GameObject* gameObject)
{
    static const KavexInternalCallSite<Transform*(GameObject*)> site(&gKavexClassSlot<GameObject>, "get_transform", 0);
    return site(gameObject);
}

Transform* ParentOfTransform(Transform* transform)
{
    static const KavexInternalCallSite<Transform*(Transform*)> site(&gKavexClassSlot<Transform>, "GetParent", 0);
    return site(transform);
}

bool IsActiveInHierarchy(GameObject* gameObject)
{
    static const KavexInternalCallSite<bool(GameObject*)> site(&gKavexClassSlot<GameObject>, "get_activeInHierarchy", 0);
    return site(gameObject);
}

KavexString* NameOfObject(Object* object)
{
    // GetName is bound with one parameter, unlike the getters above with none: here the object is
    // passed as a counted argument.
    static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
    return site(object);
}

void ComponentsOfGameObject(GameObject* gameObject, KavexClass* klass, System::Collections::Generic::List<KavexObject*>* list)
{
    GetComponentsOf(gameObject, klass, false, true, false, list);
}

// Recursive with the parents flag set searches upwards; ComponentsInChildren passes the same flags
// except that one, which turns the search downwards.
void ComponentsInParents(GameObject* gameObject, KavexClass* klass, System::Collections::Generic::List<KavexObject*>* list)
{
    GetComponentsOf(gameObject, klass, true, false, true, list);
}

void ComponentsInChildren(GameObject* gameObject, KavexClass* klass, System::Collections::Generic::List<KavexObject*>* list)
{
    GetComponentsOf(gameObject, klass, true, false, false, list);
}
} // namespace QuarnEngine::UI
