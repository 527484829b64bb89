/*
 * Wraps engine functions as plain C++ calls. Most wrappers hold a function-local static call site,
 * set up from a class, a method name and a parameter count on the first call and reused after
 * that. The count leaves out the instance, so an instance method's C++ signature has one argument
 * more. Clone differs: it looks up a managed method and invokes it.
 */
#include "game/ExplosionCalls.h"
#include "game/TouchCalls.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
namespace
{
KavexClass* CoreModuleClassNamed(const char* name)
{
    // Serves the classes that are reached by name here instead of through a gKavexClassSlot.
    return KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", name);
}

KavexTypeObject* SystemTypeOf(KavexClass* klass)
{
    return static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass));
}
} // namespace

int32_t LayerNamed(const char* name)
{
    // The site takes the address of this pointer, so the pointer is static as well and must be
    // declared first.
    static KavexClass* const layerMask = CoreModuleClassNamed("LayerMask");
    static const KavexInternalCallSite<int32_t(KavexString*)> site(&layerMask, "NameToLayer", 1);
    return site(KavexStringNew(name));
}

float GameTime()
{
    static KavexClass* const time = CoreModuleClassNamed("Time");
    static const KavexInternalCallSite<float()> site(&time, "get_time", 0);
    return site();
}

void StartRoutine(QuarnEngine::KavexBehaviour* behaviour, System::Collections::IEnumerator* routine)
{
    static const KavexInternalCallSite<QuarnEngine::Coroutine*(QuarnEngine::KavexBehaviour*, System::Collections::IEnumerator*)> site(
        &gKavexClassSlot<QuarnEngine::KavexBehaviour>, "StartCoroutineManaged2", 1);
    site(behaviour, routine);
}

QuarnEngine::WaitForSeconds* WaitSeconds(float seconds)
{
    auto* wait = static_cast<QuarnEngine::WaitForSeconds*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::WaitForSeconds>));
    // The duration goes straight into the field; no managed constructor is called here.
    wait->m_WaitSeconds = seconds;
    return wait;
}

void DestroyObject(QuarnEngine::Object* object, float delay)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, float)> site(&gKavexClassSlot<QuarnEngine::Object>, "Destroy", 2);
    site(object, delay);
}

QuarnEngine::Object* Clone(QuarnEngine::Object* original)
{
    // The method is invoked without an instance, and its single argument is the object reference
    // itself.
    static KavexMethod* const instantiate = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::Object>, "Instantiate", 1);
    void* arguments[] = {original};
    return static_cast<QuarnEngine::Object*>(QuarnEngine::CoreInvokeOrRaise(instantiate, nullptr, arguments));
}

KavexArrayOf<KavexObject*>* ComponentsInChildrenOfClass(QuarnEngine::Component* owner, KavexClass* klass)
{
    static const KavexInternalCallSite<KavexObject*(QuarnEngine::GameObject*, KavexTypeObject*, bool, bool, bool, bool, KavexObject*)>
        site(&gKavexClassSlot<QuarnEngine::GameObject>, "GetComponentsInternal", 6);
    // The header's template casts this result again to an array of T, so klass must be the class
    // of the element type the caller reads.
    return reinterpret_cast<KavexArrayOf<KavexObject*>*>(site(GameObjectOf(owner), SystemTypeOf(klass), true, true, false, false, nullptr));
}

float RandomRange(float min, float max)
{
    static KavexClass* const random = CoreModuleClassNamed("Random");
    static const KavexInternalCallSite<float(float, float)> site(&random, "Range", 2);
    return site(min, max);
}

int32_t RandomRangeInt(int32_t min, int32_t max)
{
    static KavexClass* const random = CoreModuleClassNamed("Random");
    static const KavexInternalCallSite<int32_t(int32_t, int32_t)> site(&random, "RandomRangeInt", 2);
    return site(min, max);
}

QuarnEngine::Vector3 RandomInsideUnitSphere()
{
    static KavexClass* const random = CoreModuleClassNamed("Random");
    static const KavexInternalCallSite<void(QuarnEngine::Vector3&)> site(&random, "get_insideUnitSphere_Injected", 1);
    // The extern hands its vector back through the reference, which counts as its one parameter.
    QuarnEngine::Vector3 result;
    site(result);
    return result;
}
} // namespace Game
