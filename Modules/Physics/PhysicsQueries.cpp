#include "Modules/Physics/PhysicsQueries.h"
#include <cmath>
#include "Modules/Physics/Collider.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
dynamic_array<InjectedRaycastHit> gInjectedRaycastHits(kMemPhysics);

bool OnMask(const Collider& collider, int32_t layerMask)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject && (static_cast<uint32_t>(layerMask) & (1u << gameObject->GetLayer())) != 0;
}

bool IsLive(const Collider* collider)
{
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
    {
        if (Collider::GetLive(i) == collider)
            return true;
    }
    return false;
}

// Squared distance from a point to a box, 0 inside.
float SqrDistanceToBounds(const Vector3f& point, const AABB& bounds)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float gap = std::fabs(point[i] - bounds.m_Center[i]) - bounds.m_Extent[i];
        if (gap > 0.0f)
            sum += gap * gap;
    }
    return sum;
}
} // namespace

void OverlapSphere(const Vector3f& centre, float radius, int32_t layerMask, dynamic_array<Collider*>& result)
{
    result.clear();
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
    {
        Collider* collider = Collider::GetLive(i);
        if (OnMask(*collider, layerMask) && SqrDistanceToBounds(centre, collider->GetWorldBounds()) <= radius * radius)
            result.push_back(collider);
    }
}

void InjectRaycastHit(const InjectedRaycastHit& hit)
{
    gInjectedRaycastHits.push_back(hit);
}

void ClearInjectedRaycastHits()
{
    gInjectedRaycastHits.clear();
}

bool RaycastInjected(float maxDistance, int32_t layerMask, InjectedRaycastHit& result)
{
    bool found = false;
    for (const InjectedRaycastHit& hit : gInjectedRaycastHits)
    {
        if (hit.distance > maxDistance || (found && hit.distance >= result.distance))
            continue;
        if (!IsLive(hit.collider) || !OnMask(*hit.collider, layerMask))
            continue;
        result = hit;
        found = true;
    }
    return found;
}
