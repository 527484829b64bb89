/*
 * Reaches the engine by two routes. Component lookups, the active test, destruction, opening an
 * address and the object's name go through call sites kept in function statics. Copies and
 * override calls go through a managed method and CoreInvokeOrRaise with an argument array. The two
 * lookups share TypeOf for their type argument.
 */
#include "game/SelectionCalls.h"
#include <string>
#include "game/TouchCalls.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptStrings.h"

namespace Game
{
using QuarnEngine::Component;
using QuarnEngine::GameObject;
using QuarnEngine::Object;

namespace
{
KavexTypeObject* TypeOf(KavexClass* klass)
{
    return static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass));
}
} // namespace

Component* ComponentInParentOfType(Component* component, KavexClass* klass)
{
    // The count of 1 leaves out the receiver, which the signature lists first. Destroy and GetName
    // below have no receiver, so their counts cover every entry in the signature.
    static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>,
                                                                                    "GetComponentInParent", 1);
    return site(GameObjectOf(component), TypeOf(klass));
}

Component* ComponentInChildrenOfType(Component* component, KavexClass* klass)
{
    static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*, bool)> site(&gKavexClassSlot<GameObject>,
                                                                                          "GetComponentInChildren", 2);
    return site(GameObjectOf(component), TypeOf(klass), false);
}

bool IsActiveAndEnabled(QuarnEngine::Behaviour* behaviour)
{
    static const KavexInternalCallSite<bool(QuarnEngine::Behaviour*)> site(&gKavexClassSlot<QuarnEngine::Behaviour>,
                                                                         "get_isActiveAndEnabled", 0);
    return site(behaviour);
}

Object* CopyOf(Object* original)
{
    static KavexMethod* const instantiate = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<Object>, "Instantiate", 1);
    void* arguments[] = {original};
    return static_cast<Object*>(QuarnEngine::CoreInvokeOrRaise(instantiate, nullptr, arguments));
}

Object* CopyOfAt(Object* original, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation)
{
    static KavexMethod* const instantiate = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<Object>, "Instantiate", 3);
    // An object goes into the array as its own pointer, a value type as the address of the value.
    // Position and rotation are this call's own copies, so their addresses hold until it returns.
    void* arguments[] = {original, &position, &rotation};
    return static_cast<Object*>(QuarnEngine::CoreInvokeOrRaise(instantiate, nullptr, arguments));
}

void DestroyLater(Object* object)
{
    static const KavexInternalCallSite<void(Object*, float)> site(&gKavexClassSlot<Object>, "Destroy", 2);
    site(object, 0.0f);
}

KavexMethod* DeclaredMethod(KavexClass* declaringClass, const char* name, int32_t parameterCount)
{
    return QuarnEngine::CoreFindDeclaredMethod(declaringClass, name, parameterCount);
}

void CallOverride(KavexObject* target, KavexMethod* declared, void** arguments)
{
    // The override is looked up from the target on each call, so a caller can keep one declared
    // method and use it for objects of different subclasses.
    QuarnEngine::CoreInvokeOrRaise(KavexObjectGetVirtualMethod(target, declared), target, arguments);
}

void OpenAddress(KavexString* address)
{
    static KavexClass* const application =
        KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Application");
    static const KavexInternalCallSite<void(KavexString*)> site(&application, "OpenURL", 1);
    site(address);
}

void LogErrorNaming(Object* context, const char* text)
{
    static const KavexInternalCallSite<KavexString*(Object*)> name(&gKavexClassSlot<Object>, "GetName", 1);
    std::string message(text);
    // The name is asked for only from a live object; a null or destroyed context logs the bare
    // text. "No target" on an object named Door reads "No target (Door)".
    if (IsAlive(context))
        message += " (" + std::string(QuarnEngine::ManagedStringToUTF8(name(context)).c_str()) + ")";
    QuarnEngine::DebugLogError(KavexStringNew(message.c_str()));
}
} // namespace Game
