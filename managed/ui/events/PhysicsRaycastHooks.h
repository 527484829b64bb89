#pragma once
// QuarnEngine.UI.PhysicsRaycastHooks: the physics queries the UI raycasts
// through, found by class, name and exact parameters at first use, so that a
// build without a physics module still runs: a query that is not there
// leaves its hook empty and the raycasts that need it find nothing.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct RaycastHit;
struct RaycastHit2D;
}

namespace QuarnEngine::UI
{
struct PhysicsRaycastHooks : KavexObject
{
    // The bound static methods (KavexMethod*), 0 for an empty hook; in declaration order.
    intptr_t m_Raycast3D;
    intptr_t m_RaycastAll3D;
    intptr_t m_Raycast2D;
    intptr_t m_GetRayIntersectionAll2D;
    intptr_t m_GetRayIntersectionNonAlloc2D;
    intptr_t m_RaycastNonAlloc3D;

    // Created, binding every hook, on the first request; the same object after.
    static PhysicsRaycastHooks* get_instance();

    bool HasRaycastAll3D() const { return m_RaycastAll3D != 0; }
    bool HasRaycastNonAlloc3D() const { return m_RaycastNonAlloc3D != 0; }
    bool HasGetRayIntersectionAll2D() const { return m_GetRayIntersectionAll2D != 0; }
    bool HasGetRayIntersectionNonAlloc2D() const { return m_GetRayIntersectionNonAlloc2D != 0; }
    // The all-hits 3D query's array (any order); call only when present.
    KavexArrayOf<RaycastHit>* RaycastAll3D(Ray ray, float maxDistance, int32_t layerMask);
    // The hits written into the caller's array; call only when present.
    int32_t RaycastNonAlloc3D(Ray ray, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask);
    // The 2D colliders the ray crosses (any order); call only when present.
    KavexArrayOf<RaycastHit2D>* GetRayIntersectionAll2D(Ray ray, float maxDistance, int32_t layerMask);
    // The same written into the caller's array; call only when present.
    int32_t GetRayIntersectionNonAlloc2D(Ray ray, KavexArrayOf<RaycastHit2D>* results, float maxDistance, int32_t layerMask);
};

// Finds a public static method of a physics interface class by name and exact
// parameter types; null when the class or the method is not there.
using PhysicsHookLookup = KavexMethod* (*)(const char* image, const char* className, const char* method,
                                            KavexClass* const* parameterClasses, const bool* byReference, int32_t parameterCount);
// Replaces the lookup (null: the default one over the physics modules' images)
// and forgets the instance, so that the next request binds again. Tests only.
void SetPhysicsHookLookupForTests(PhysicsHookLookup lookup);
} // namespace QuarnEngine::UI
