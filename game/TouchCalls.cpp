/*
 * Wraps engine getters as plain functions, each with its own call site that is set up on the first
 * call and reused. TouchHub draws on them for finger ages, screen limits, the dpi scale and layer
 * tests. The component getters at the end also serve the selection calls and the two-finger mover.
 */
#include "game/TouchCalls.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
namespace
{
KavexClass* CoreModuleClass(const char* name)
{
    // Callers keep the result in a static, so the search by name is done once for each getter and
    // not once per frame.
    return KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", name);
}
} // namespace

int32_t ScreenWidth()
{
    // The class pointer has to be static and declared before the call site, which is given its
    // address.
    static KavexClass* const screen = CoreModuleClass("Screen");
    static const KavexInternalCallSite<int32_t()> site(&screen, "get_width", 0);
    return site();
}

int32_t ScreenHeight()
{
    static KavexClass* const screen = CoreModuleClass("Screen");
    static const KavexInternalCallSite<int32_t()> site(&screen, "get_height", 0);
    return site();
}

float ScreenDpi()
{
    static KavexClass* const screen = CoreModuleClass("Screen");
    static const KavexInternalCallSite<float()> site(&screen, "get_dpi", 0);
    return site();
}

float UnscaledDeltaTime()
{
    static KavexClass* const time = CoreModuleClass("Time");
    static const KavexInternalCallSite<float()> site(&time, "get_unscaledDeltaTime", 0);
    return site();
}

float UnscaledTime()
{
    static KavexClass* const time = CoreModuleClass("Time");
    static const KavexInternalCallSite<float()> site(&time, "get_unscaledTime", 0);
    return site();
}

float DeltaTime()
{
    static KavexClass* const time = CoreModuleClass("Time");
    static const KavexInternalCallSite<float()> site(&time, "get_deltaTime", 0);
    return site();
}

bool IsPlaying()
{
    static KavexClass* const application = CoreModuleClass("Application");
    static const KavexInternalCallSite<bool()> site(&application, "get_isPlaying", 0);
    return site();
}

int32_t LayerOf(QuarnEngine::GameObject* gameObject)
{
    // The class slot is passed by address, so no search by name is needed here. The count is 0
    // because the receiver in the signature is not a parameter.
    static const KavexInternalCallSite<int32_t(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                              "get_layer", 0);
    return site(gameObject);
}

QuarnEngine::GameObject* GameObjectOf(QuarnEngine::Component* component)
{
    static const KavexInternalCallSite<QuarnEngine::GameObject*(QuarnEngine::Component*)> site(
        &gKavexClassSlot<QuarnEngine::Component>, "get_gameObject", 0);
    return site(component);
}

QuarnEngine::Transform* TransformOfComponent(QuarnEngine::Component* component)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> site(
        &gKavexClassSlot<QuarnEngine::Component>, "get_transform", 0);
    return site(component);
}
} // namespace Game
