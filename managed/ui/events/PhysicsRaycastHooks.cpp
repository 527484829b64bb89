#include "managed/ui/events/PhysicsRaycastHooks.h"
#include <cstring>
#include <initializer_list>
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
PhysicsRaycastHooks* gPhysicsRaycastHooks = nullptr;

constexpr char kPhysicsImage[] = "QuarnEngine.PhysicsModule.dll";
constexpr char kPhysics2DImage[] = "QuarnEngine.Physics2DModule.dll";
constexpr char kCoreImage[] = "QuarnEngine.CoreModule.dll";

KavexMethod* FindPhysicsMethod(const char* image, const char* className, const char* method, KavexClass* const* parameterClasses,
                               const bool* byReference, int32_t parameterCount)
{
    KavexImage* found = KavexFindImage(image);
    KavexClass* klass = found ? KavexClassFromName(found, "QuarnEngine", className) : nullptr;
    if (!klass)
        return nullptr;
    void* iterator = nullptr;
    while (KavexMethod* candidate = KavexClassGetMethods(klass, &iterator))
    {
        if (std::strcmp(KavexMethodGetName(candidate), method) != 0 || KavexMethodGetParamCount(candidate) != parameterCount ||
            (KavexMethodGetFlags(candidate) & kKavexMethodStatic) == 0)
            continue;
        bool matches = true;
        for (int32_t i = 0; i < parameterCount && matches; ++i)
        {
            const KavexType* type = KavexMethodGetParam(candidate, i);
            matches = KavexTypeGetClass(type) == parameterClasses[i] && KavexTypeIsByRef(type) == byReference[i];
        }
        if (matches)
            return candidate;
    }
    return nullptr;
}

PhysicsHookLookup gPhysicsHookLookup = &FindPhysicsMethod;

KavexClass* ClassNamed(const char* image, const char* name)
{
    KavexImage* found = KavexFindImage(image);
    return found ? KavexClassFromName(found, "QuarnEngine", name) : nullptr;
}

KavexClass* ArrayOf(KavexClass* element)
{
    return element ? KavexClassGetArrayClass(element, 1) : nullptr;
}

// One hook: the method of (image, class, name) with these parameters, or 0.
intptr_t Bind(const char* image, const char* className, const char* method, std::initializer_list<KavexClass*> parameters,
              std::initializer_list<bool> byReference)
{
    for (KavexClass* parameter : parameters)
    {
        if (!parameter)
            return 0; // a parameter type of an absent module
    }
    return reinterpret_cast<intptr_t>(gPhysicsHookLookup(image, className, method, parameters.begin(), byReference.begin(),
                                                         static_cast<int32_t>(parameters.size())));
}

KavexObject* CallHook(intptr_t hook, void** arguments)
{
    return CoreInvokeOrRaise(reinterpret_cast<KavexMethod*>(hook), nullptr, arguments);
}

int32_t CallCountHook(intptr_t hook, void** arguments)
{
    KavexObject* count = CallHook(hook, arguments);
    return count ? *static_cast<int32_t*>(KavexObjectUnbox(count)) : 0;
}
} // namespace

PhysicsRaycastHooks* PhysicsRaycastHooks::get_instance()
{
    UIAssertMainThread();
    if (gPhysicsRaycastHooks)
        return gPhysicsRaycastHooks;
    auto* hooks = static_cast<PhysicsRaycastHooks*>(KavexObjectNew(gKavexClassSlot<PhysicsRaycastHooks>));
    KavexClass* ray = ClassNamed(kCoreImage, "Ray");
    KavexClass* vector2 = ClassNamed(kCoreImage, "Vector2");
    KavexClass* hit = ClassNamed(kPhysicsImage, "RaycastHit");
    KavexClass* hit2D = ClassNamed(kPhysics2DImage, "RaycastHit2D");
    KavexClass* single = System::Collections::Generic::ElementClassOf<float>();
    KavexClass* int32 = System::Collections::Generic::ElementClassOf<int32_t>();
    // In this order; each stays empty when its module or method is missing.
    hooks->m_Raycast3D = Bind(kPhysicsImage, "Physics", "Raycast", {ray, hit, single, int32}, {false, true, false, false});
    hooks->m_Raycast2D = Bind(kPhysics2DImage, "Physics2D", "Raycast", {vector2, vector2, single, int32}, {false, false, false, false});
    hooks->m_RaycastAll3D = Bind(kPhysicsImage, "Physics", "RaycastAll", {ray, single, int32}, {false, false, false});
    hooks->m_GetRayIntersectionAll2D =
        Bind(kPhysics2DImage, "Physics2D", "GetRayIntersectionAll", {ray, single, int32}, {false, false, false});
    hooks->m_GetRayIntersectionNonAlloc2D =
        Bind(kPhysics2DImage, "Physics2D", "GetRayIntersectionNonAlloc", {ray, ArrayOf(hit2D), single, int32}, {false, false, false, false});
    hooks->m_RaycastNonAlloc3D =
        Bind(kPhysicsImage, "Physics", "RaycastNonAlloc", {ray, ArrayOf(hit), single, int32}, {false, false, false, false});
    KavexGCWriteBarrier(&gPhysicsRaycastHooks, hooks);
    return hooks;
}

KavexArrayOf<RaycastHit>* PhysicsRaycastHooks::RaycastAll3D(Ray ray, float maxDistance, int32_t layerMask)
{
    void* arguments[] = {&ray, &maxDistance, &layerMask};
    return reinterpret_cast<KavexArrayOf<RaycastHit>*>(CallHook(m_RaycastAll3D, arguments));
}

int32_t PhysicsRaycastHooks::RaycastNonAlloc3D(Ray ray, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask)
{
    void* arguments[] = {&ray, results, &maxDistance, &layerMask};
    return CallCountHook(m_RaycastNonAlloc3D, arguments);
}

KavexArrayOf<RaycastHit2D>* PhysicsRaycastHooks::GetRayIntersectionAll2D(Ray ray, float maxDistance, int32_t layerMask)
{
    void* arguments[] = {&ray, &maxDistance, &layerMask};
    return reinterpret_cast<KavexArrayOf<RaycastHit2D>*>(CallHook(m_GetRayIntersectionAll2D, arguments));
}

int32_t PhysicsRaycastHooks::GetRayIntersectionNonAlloc2D(Ray ray, KavexArrayOf<RaycastHit2D>* results, float maxDistance,
                                                          int32_t layerMask)
{
    void* arguments[] = {&ray, results, &maxDistance, &layerMask};
    return CallCountHook(m_GetRayIntersectionNonAlloc2D, arguments);
}

void SetPhysicsHookLookupForTests(PhysicsHookLookup lookup)
{
    gPhysicsHookLookup = lookup ? lookup : &FindPhysicsMethod;
    KavexGCWriteBarrier(&gPhysicsRaycastHooks, nullptr);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "PhysicsRaycastHooks", PhysicsRaycastHooks, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticField("s_Instance", &gPhysicsRaycastHooks, kKavexFieldPrivate);
    kx.Field("m_Raycast3D", &Self::m_Raycast3D, kKavexFieldPrivate);
    kx.Field("m_RaycastAll3D", &Self::m_RaycastAll3D, kKavexFieldPrivate);
    kx.Field("m_Raycast2D", &Self::m_Raycast2D, kKavexFieldPrivate);
    kx.Field("m_GetRayIntersectionAll2D", &Self::m_GetRayIntersectionAll2D, kKavexFieldPrivate);
    kx.Field("m_GetRayIntersectionNonAlloc2D", &Self::m_GetRayIntersectionNonAlloc2D, kKavexFieldPrivate);
    kx.Field("m_RaycastNonAlloc3D", &Self::m_RaycastNonAlloc3D, kKavexFieldPrivate);
    KX_STATIC(get_instance)
KX_END()
