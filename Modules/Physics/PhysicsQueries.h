#pragma once
// The scene queries of the physics module: rays and overlaps against one
// physics scene's kit world, filtered by layer mask, trigger interaction and
// the bodies' collision-detection switch, converted into the engine's hit
// records. The query object holds no state and each query its own buffers,
// so queries may run from several threads at once while no step runs (with
// the manager's automatic transform sync off).
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
struct Ray;

// One ray hit as scripts read it (44 bytes).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The source mesh's triangle for a mesh shape, all bits set for any other.
    uint32_t faceID;
    float distance;
    // Barycentric coordinates on the hit triangle.
    Vector2f uv;
    // The hit collider's instance id, 0 when the shape has none.
    int32_t collider;
};
static_assert(sizeof(RaycastHit) == 44, "scripts read the hit record field by field");

// Trigger interaction: 0 follows the manager's m_QueriesHitTriggers (so does
// any other value), 1 never hits triggers, 2 always does.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggersUseGlobal = 0,
    kQueryTriggersIgnore = 1,
    kQueryTriggersCollide = 2,
};

// The queries take a physics-scene handle first; a handle without a scene
// gives false, nothing or 0 and leaves the outputs alone. An infinite
// maxDistance reaches as far as a float does. Hits starting inside a shape
// (distance 0) are dropped.
class PhysicsQuery
{
public:
    // Whether any accepted shape is hit.
    bool RaycastTest(int32_t handle, const Ray& ray, float maxDistance, int32_t layerMask, int32_t triggerInteraction) const;
    // The closest accepted hit; the output is written only on a hit.
    bool Raycast(int32_t handle, const Ray& ray, float maxDistance, RaycastHit& hit, int32_t layerMask, int32_t triggerInteraction) const;
    // Every accepted hit in the kit's order, unsorted.
    void RaycastAll(int32_t handle, const Ray& ray, float maxDistance, int32_t layerMask, int32_t triggerInteraction,
                    dynamic_array<RaycastHit>& result) const;
    // Up to capacity hits written from hits[0]; the query stops when they are full. Capacity 0 queries nothing.
    int32_t RaycastNonAlloc(int32_t handle, const Ray& ray, RaycastHit* hits, int32_t capacity, float maxDistance, int32_t layerMask,
                            int32_t triggerInteraction) const;
    // The colliders meeting the sphere, in the kit's order; the radius is kept to 1.5811388e16.
    void OverlapSphere(int32_t handle, const Vector3f& position, float radius, int32_t layerMask, int32_t triggerInteraction,
                       dynamic_array<Collider*>& result) const;
    // Every collider meeting the box, triggers and all layers included.
    void OverlapBoxWithCallback(int32_t handle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                int32_t layerMask, int32_t triggerInteraction, PhysicsOverlapVisitor& visitor) const;
};

// The largest sphere radius a query passes on.
constexpr float kMaximumOverlapSphereRadius = 1.5811388e16f;
