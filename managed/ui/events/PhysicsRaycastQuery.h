#pragma once
// The query step the 3D and the 2D physics raycasters share: the pointer's
// ray cast through one pair of hooks into the raycaster's hit array.
#include <algorithm>
#include "managed/ui/events/PhysicsRaycaster.h"
#include "managed/ui/events/PhysicsRaycastHooks.h"

namespace QuarnEngine::UI
{
// The two hooks of one kind of hit: all hits as a new array, or hits written
// into the caller's buffer.
template <class Hit>
struct PhysicsHitQueries
{
    bool (PhysicsRaycastHooks::*hasAll)() const;
    KavexArrayOf<Hit>* (PhysicsRaycastHooks::*all)(Ray ray, float maxDistance, int32_t layerMask);
    bool (PhysicsRaycastHooks::*hasBuffered)() const;
    int32_t (PhysicsRaycastHooks::*buffered)(Ray ray, KavexArrayOf<Hit>* results, float maxDistance, int32_t layerMask);
};

// The number of hits now at the front of *hits; 0 without a ray for the
// pointer, for a negative size (nothing is allocated) or a missing hook.
// Without a size limit the all-hits array replaces *hits, which then is no
// buffer of a size; otherwise *hits is a buffer reallocated only when the
// raycaster's size changed, or when the all-hits array took its place.
template <class Hit>
int32_t CastPointerRay(PhysicsRaycaster* raycaster, PointerEventData* eventData, KavexArrayOf<Hit>** hits,
                       const PhysicsHitQueries<Hit>& queries)
{
    Ray ray;
    float distance = 0.0f;
    if (!raycaster->ComputeRayAndDistance(eventData, &ray, &distance))
        return 0;
    const int32_t maxHits = raycaster->m_MaxRayIntersections;
    if (maxHits < 0)
        return 0;
    PhysicsRaycastHooks* hooks = PhysicsRaycastHooks::get_instance();
    if (maxHits == 0)
    {
        if (!(hooks->*queries.hasAll)())
            return 0;
        KavexGCWriteBarrier(hits, (hooks->*queries.all)(ray, distance, raycaster->get_finalEventMask()));
        raycaster->m_LastMaxRayIntersections = 0;
        return *hits ? static_cast<int32_t>((*hits)->Length()) : 0;
    }
    if (!(hooks->*queries.hasBuffered)())
        return 0;
    if (raycaster->m_LastMaxRayIntersections != maxHits)
    {
        KavexGCWriteBarrier(hits, static_cast<KavexArrayOf<Hit>*>(KavexArrayNew(gKavexClassSlot<Hit>, static_cast<uintptr_t>(maxHits))));
        raycaster->m_LastMaxRayIntersections = maxHits;
    }
    if (!*hits)
        return 0;
    const int32_t written = (hooks->*queries.buffered)(ray, *hits, distance, raycaster->get_finalEventMask());
    return std::clamp(written, 0, static_cast<int32_t>((*hits)->Length()));
}
} // namespace QuarnEngine::UI
