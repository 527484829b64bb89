#pragma once
// The scene queries of the physics module. Until the simulation is in the
// build, overlaps test the live colliders' world bounds, and rays hit only
// what was injected for them (a test or a tool says what a ray meets).
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;

// The live colliders whose world bounds meet the sphere, on the mask's layers, in the order they came alive.
void OverlapSphere(const Vector3f& centre, float radius, int32_t layerMask, dynamic_array<Collider*>& result);

struct InjectedRaycastHit
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    float distance;
};

// A hit that every later ray meets while the collider is live, until cleared.
void InjectRaycastHit(const InjectedRaycastHit& hit);
void ClearInjectedRaycastHits();
// The nearest injected hit of a live collider on the mask's layers within maxDistance; false when none.
bool RaycastInjected(float maxDistance, int32_t layerMask, InjectedRaycastHit& result);
