/*
 * Wraps engine calls as plain functions, so that game code needs no method lookups of its own.
 * Most of them keep a static call site, set up on the first call from a class, a managed name and
 * a parameter count, and reused afterwards. InvokeRepeating instead finds the managed method and
 * invokes it with an argument array.
 */
#include "game/SceneCalls.h"
#include "game/PlantKeys.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
using QuarnEngine::GameObject;

namespace
{
// The core module's class of that name, for classes script code only calls.
KavexClass* CoreClass(const char* name)
{
    return KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", name);
}
} // namespace

void RaiseMissingComponent()
{
    CorlibRaise("NullReferenceException", "The object has no component of the type the script uses.");
}

void SetShown(GameObject* gameObject, bool shown)
{
    // The 1 is the managed parameter count; the object itself isn't counted.
    static const KavexInternalCallSite<void(GameObject*, bool)> site(&gKavexClassSlot<GameObject>, "SetActive", 1);
    site(gameObject, shown);
}

void Restart(GameObject* gameObject)
{
    // The order matters: hiding first makes the second call a real activation, and the object ends
    // up shown.
    SetShown(gameObject, false);
    SetShown(gameObject, true);
}

QuarnEngine::Transform* TransformOf(GameObject* gameObject)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(GameObject*)> site(&gKavexClassSlot<GameObject>, "get_transform", 0);
    return site(gameObject);
}

void SetTimeScale(float scale)
{
    // Static because the call site below takes its address, and declared first so that it is set
    // before the site is built.
    static KavexClass* const time = CoreClass("Time");
    static const KavexInternalCallSite<void(float)> site(&time, "set_timeScale", 1);
    site(scale);
}

int32_t PreferenceInt(const char* key)
{
    static KavexClass* const prefs = CoreClass("PlayerPrefs");
    static const KavexInternalCallSite<int32_t(KavexString*, int32_t)> site(&prefs, "GetInt", 2);
    // The second argument is the default, which gives 0 for an absent key.
    return site(KavexStringNew(key), 0);
}

int32_t CurrentLevel()
{
    return PreferenceInt(kCurrentLevelKey);
}

float RandomValue()
{
    static KavexClass* const random = CoreClass("Random");
    static const KavexInternalCallSite<float()> site(&random, "get_value", 0);
    return site();
}

void InvokeRepeating(QuarnEngine::KavexBehaviour* behaviour, const char* method, float firstCall, float period)
{
    static KavexMethod* const invoke =
        QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::KavexBehaviour>, "InvokeRepeating", 3);
    // The string is a reference and goes in directly, the two floats by address.
    void* arguments[] = {KavexStringNew(method), &firstCall, &period};
    QuarnEngine::CoreInvokeOrRaise(invoke, behaviour, arguments);
}
} // namespace Game
