#pragma once
// QuarnEngine.EventSystems.Physics2DRaycaster: casts the pointer's ray from a
// camera against the 2D physics objects through the physics hooks.
#include "managed/ui/events/PhysicsRaycaster.h"

namespace QuarnEngine
{
struct RaycastHit2D;
}

namespace QuarnEngine::UI
{
struct Physics2DRaycaster : PhysicsRaycaster
{
    // The 2D hits, used as the base's 3D buffer is: the reusable buffer, or
    // the array the all-intersections query returned.
    KavexArrayOf<RaycastHit2D>* m_Hits;

    void ctor();
    // The hits in the order the query gave them, with the sorting values of
    // the hit object's sprite renderer (0 without one).
    void Raycast(PointerEventData* eventData, RaycastResultList* results);
};
} // namespace QuarnEngine::UI
