// The controls' engine calls.
#include "managed/ui/controls/ControlObjects.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"

namespace QuarnEngine
{
// Gives the controls plain functions for engine work on objects, behaviours, time and coroutines.
// Most hold a static call site that is built on first use, while NewAction and Instantiate go
// through a managed method found by name. A destroyed object can leave its managed wrapper behind
// with a null m_CachedPtr, so the destroying, enabled-state and component-finding calls test that
// pointer as well as null. The plain setters and getters pass their object on unchecked, so their
// callers must supply a live one.
struct Time : KavexObject {};
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
namespace ControlObjects
{
// The method is looked up on each call, not cached, because the target's class differs from caller
// to caller. It must take no parameters.
KavexObject* NewAction(KavexObject* target, const char* method)
{
    return CorlibDelegateCreate(gKavexClassSlot<Events::QuarnActionOf<>>, target,
                                CoreFindDeclaredMethod(KavexObjectGetClass(target), method, 0));
}

void DestroyImmediate(Object* object)
{
    // For a static method the count covers all arguments, here 2; for an instance method it leaves
    // out the receiver, which is why get_enabled below has 0.
    static const KavexInternalCallSite<void(Object*, bool)> site(&gKavexClassSlot<Object>, "DestroyImmediate", 2);
    if (object && object->m_CachedPtr)
        site(object, false);
}

bool BehaviourEnabled(Behaviour* behaviour)
{
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_enabled", 0);
    // The tests run left to right, so a null or destroyed behaviour reads as disabled and never
    // reaches the engine.
    return behaviour && behaviour->m_CachedPtr && site(behaviour);
}

void SetBehaviourEnabled(Behaviour* behaviour, bool enabled)
{
    static const KavexInternalCallSite<void(Behaviour*, bool)> site(&gKavexClassSlot<Behaviour>, "set_enabled", 1);
    site(behaviour, enabled);
}

int32_t ScreenHeight()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Screen>, "get_height", 0);
    return site();
}

float UnscaledTime()
{
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<Time>, "get_unscaledTime", 0);
    return site();
}

Coroutine* StartCoroutine(KavexBehaviour* behaviour, KavexObject* enumerator)
{
    static const KavexInternalCallSite<Coroutine*(KavexBehaviour*, KavexObject*)> site(&gKavexClassSlot<KavexBehaviour>,
                                                                                    "StartCoroutineManaged2", 1);
    return site(behaviour, enumerator);
}

void StopCoroutine(KavexBehaviour* behaviour, Coroutine* coroutine)
{
    static const KavexInternalCallSite<void(KavexBehaviour*, Coroutine*)> site(&gKavexClassSlot<KavexBehaviour>,
                                                                            "StopCoroutineManaged", 1);
    // A null coroutine is ignored, so a caller can stop one that it never started.
    if (coroutine)
        site(behaviour, coroutine);
}

GameObject* NewGameObject(KavexString* name, std::initializer_list<KavexClass*> components)
{
    static const KavexInternalCallSite<void(GameObject*, KavexString*)> create(&gKavexClassSlot<GameObject>,
                                                                            "Internal_CreateGameObject", 2);
    // This allocates only the managed object; the create call that follows makes the native one
    // behind it, and must come before components are added.
    auto* gameObject = static_cast<GameObject*>(KavexObjectNew(gKavexClassSlot<GameObject>));
    create(gameObject, name);
    // Components are added in list order, so one that needs another on the object should come
    // after it.
    for (KavexClass* klass : components)
        AddComponent(gameObject, klass);
    return gameObject;
}

Component* AddComponent(GameObject* gameObject, KavexClass* klass)
{
    static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>,
                                                                                    "Internal_AddComponentWithType", 1);
    // The engine call takes a managed type object, so the class is converted first.
    return site(gameObject, reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)));
}

int32_t GetLayer(GameObject* gameObject)
{
    static const KavexInternalCallSite<int32_t(GameObject*)> site(&gKavexClassSlot<GameObject>, "get_layer", 0);
    return site(gameObject);
}

void SetLayer(GameObject* gameObject, int32_t layer)
{
    static const KavexInternalCallSite<void(GameObject*, int32_t)> site(&gKavexClassSlot<GameObject>, "set_layer", 1);
    site(gameObject, layer);
}

void SetHideFlags(Object* object, int32_t flags)
{
    static const KavexInternalCallSite<void(Object*, int32_t)> site(&gKavexClassSlot<Object>, "set_hideFlags", 1);
    site(object, flags);
}

void SetName(Object* object, KavexString* name)
{
    static const KavexInternalCallSite<void(Object*, KavexString*)> site(&gKavexClassSlot<Object>, "SetName", 2);
    site(object, name);
}

void SetActive(GameObject* gameObject, bool active)
{
    static const KavexInternalCallSite<void(GameObject*, bool)> site(&gKavexClassSlot<GameObject>, "SetActive", 1);
    site(gameObject, active);
}

bool ActiveSelf(GameObject* gameObject)
{
    static const KavexInternalCallSite<bool(GameObject*)> site(&gKavexClassSlot<GameObject>, "get_activeSelf", 0);
    return site(gameObject);
}

Object* Instantiate(Object* original)
{
    static KavexMethod* method = CoreFindDeclaredMethod(gKavexClassSlot<Object>, "Instantiate", 1);
    void* arguments[] = {original};
    // The instance is null because the method is static.
    return static_cast<Object*>(CoreInvokeOrRaise(method, nullptr, arguments));
}

void Destroy(Object* object)
{
    static const KavexInternalCallSite<void(Object*, float)> site(&gKavexClassSlot<Object>, "Destroy", 2);
    // The 0 is the delay in seconds. Null and already destroyed objects are skipped.
    if (object && object->m_CachedPtr)
        site(object, 0.0f);
}

Component* FindComponent(GameObject* gameObject, KavexClass* klass)
{
    static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>, "GetComponent", 1);
    Component* found = site(gameObject, reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)));
    // A wrapper without a native object counts as not found, so callers can test the result with a
    // plain null check.
    return found && found->m_CachedPtr ? found : nullptr;
}

// Calling this twice gives the same component, as long as it isn't destroyed in between.
Component* GetOrAddComponent(GameObject* gameObject, KavexClass* klass)
{
    Component* found = FindComponent(gameObject, klass);
    return found ? found : AddComponent(gameObject, klass);
}
} // namespace ControlObjects
} // namespace QuarnEngine::UI
