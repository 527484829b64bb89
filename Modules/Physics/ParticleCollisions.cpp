// The raycast service's particle side: one overlap of the whole batch's box
// gathers the candidate shapes, then each particle is swept as a sphere
// against those whose bounds meet its own box. Both operations read the kit
// world and the colliders and write only the caller's arrays, so the
// particle system runs them on job workers while no step runs.
#include <algorithm>
#include <cmath>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/KitValues.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsRaycastService.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace ParticleCollisionDetail
{
// The share of its radius a particle's sphere is made smaller by, and swept farther by.
constexpr float kSkinShare = 0.151f;
// Lanes with a shorter time step than this are not collided, and their inverse is taken as 0 to
// avoid dividing by almost nothing.
constexpr float kMinimumTimeStep = 1e-6f;
// A segment no longer than this has no usable direction, so callers substitute a fixed vector for
// the division.
constexpr float kMinimumLength = 1e-6f;
// Keeps the swept sphere's radius above zero for particles whose own radius is 0.
constexpr float kMinimumSphere = 1e-6f;
// Added on every side of shape boxes and of the batch's box, so that rounding does not drop a
// shape that only just touches.
constexpr float kBoundsPadding = 1e-5f;
// 4π/3: a particle's volume over its radius cubed.
constexpr float kSphereVolume = 4.18879f;

// Centre and half size, the form the overlap test needs.
struct Box
{
    Vector3f centre;
    Vector3f half;
};

// Boxes are apart once any axis separates them. Touching counts as overlap: centres 3 apart with
// halves 1 and 2 still meet.
bool Overlaps(const Box& a, const Box& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(a.centre[axis] - b.centre[axis]) > a.half[axis] + b.half[axis])
            return false;
    }
    return true;
}

// Borrowed pointers into the kit world plus a world box. The collector leaves the box unset; it
// has to be filled before any overlap test reads it.
struct ShapeEntry
{
    PhysicsKit::Actor* actor = nullptr;
    PhysicsKit::Shape* shape = nullptr;
    Box bounds;
};

Vector3f StartOf(const ParticleLaneGroup& group, int lane)
{
    return Vector3f(group.startX[lane], group.startY[lane], group.startZ[lane]);
}

Vector3f EndOf(const ParticleLaneGroup& group, int lane)
{
    return Vector3f(group.endX[lane], group.endY[lane], group.endZ[lane]);
}

// The box around the lane's segment, widened by its radius.
Box LaneBox(const ParticleLaneGroup& group, int lane)
{
    const Vector3f start = StartOf(group, lane), end = EndOf(group, lane);
    const float radius = group.radius[lane];
    // From x = 0 to x = 4 with radius 0.5 the centre is 2 and the half size 2.5.
    const Vector3f half(std::fabs(end.x - start.x) * 0.5f + radius, std::fabs(end.y - start.y) * 0.5f + radius,
                        std::fabs(end.z - start.z) * 0.5f + radius);
    return {(start + end) * 0.5f, half};
}

// The box around every lane's segment of every group, widened by the largest radius.
template <class Group>
Box OverallBox(ParticleLaneGroups<Group> groups)
{
    // Starting inside out lets the first point set both corners. With no groups the result would
    // be meaningless, so both callers return before that.
    Vector3f minimum(INFINITY, INFINITY, INFINITY), maximum(-INFINITY, -INFINITY, -INFINITY);
    float largest = 0.0f;
    for (size_t g = 0; g < groups.size; ++g)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            for (const Vector3f& point : {StartOf(groups.groups[g], lane), EndOf(groups.groups[g], lane)})
            {
                minimum = Vector3f(std::min(minimum.x, point.x), std::min(minimum.y, point.y), std::min(minimum.z, point.z));
                maximum = Vector3f(std::max(maximum.x, point.x), std::max(maximum.y, point.y), std::max(maximum.z, point.z));
            }
            largest = std::max(largest, groups.groups[g].radius[lane]);
        }
    }
    // One radius serves the whole batch. The box may be larger than needed, which only lets in
    // more candidates for the finer tests.
    const float pad = largest + kBoundsPadding;
    return {(minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f + Vector3f(pad, pad, pad)};
}

PhysicsKit::Pose ShapePose(const ShapeEntry& entry)
{
    // The shape's pose is relative to its actor, so the actor's pose is the left factor.
    return PhysicsKit::Multiply(entry.actor->GetGlobalPose(), entry.shape->GetLocalPose());
}

Box ShapeBounds(const PhysicsKit::Actor& actor, const PhysicsKit::Shape& shape)
{
    const AABB bounds = EngineBounds(shape.GetWorldBounds(actor.GetGlobalPose()));
    return {bounds.m_Center, bounds.m_Extent + Vector3f(kBoundsPadding, kBoundsPadding, kBoundsPadding)};
}

bool MeetsAnyShape(const Box& box, const dynamic_array<ShapeEntry>& shapes)
{
    for (const ShapeEntry& entry : shapes)
    {
        if (Overlaps(box, entry.bounds))
            return true;
    }
    return false;
}

// A cheap test that lets a whole group of four be passed over before any lane is swept.
bool GroupMeetsAnyShape(const ParticleLaneGroup& group, const dynamic_array<ShapeEntry>& shapes)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        if (MeetsAnyShape(LaneBox(group, lane), shapes))
            return true;
    }
    return false;
}

// Without a physics manager triggers are left out.
bool QueriesHitTriggers()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->m_QueriesHitTriggers;
}

// Takes every shape the overlap meets on the mask's layers (triggers as the
// settings say, none of bodies with detection off) into its lists, height
// fields apart, and leaves nothing in the kit's buffer.
class ShapeCollector final : public PhysicsKit::QueryFilterCallback
{
public:
    ShapeCollector(int32_t layerMask, size_t capacity, dynamic_array<ShapeEntry>& heightFields, dynamic_array<ShapeEntry>& others)
        : m_LayerMask(static_cast<uint32_t>(layerMask)), m_HitTriggers(QueriesHitTriggers()), m_Capacity(capacity), m_HeightFields(heightFields),
          m_Others(others)
    {
    }
    // All the collecting happens here. Returning none for every shape, taken or not, keeps the
    // query from recording hits of its own.
    PhysicsKit::QueryHitType PreFilter(const PhysicsKit::FilterData&, const PhysicsKit::Shape& shape, const PhysicsKit::Actor& actor,
                                       uint32_t&) override
    {
        if ((shape.GetFlags() & PhysicsKit::kShapeTrigger) != 0 && !m_HitTriggers)
            return PhysicsKit::QueryHitType::kNone;
        // The low five bits of word0 pick the layer's bit, and the mask of 31 keeps the shift in
        // range. A layer mask of 5 accepts layers 0 and 2.
        if ((m_LayerMask & (1u << (shape.GetQueryFilterData().word0 & 31u))) == 0)
            return PhysicsKit::QueryHitType::kNone;
        // An actor without a body passes; only a body can turn detection off.
        const Rigidbody* body = static_cast<const Rigidbody*>(actor.GetUserData());
        if (body && !body->GetDetectCollisions())
            return PhysicsKit::QueryHitType::kNone;
        const bool heightField = shape.GetGeometry().type == PhysicsKit::GeometryType::kHeightField;
        dynamic_array<ShapeEntry>& list = heightField ? m_HeightFields : m_Others;
        // Each list is limited on its own, so together they may hold twice the capacity until
        // CollectShapesInBox merges them. Shapes beyond the limit are dropped in the order the
        // query finds them.
        if (list.size() < m_Capacity)
            list.push_back({const_cast<PhysicsKit::Actor*>(&actor), const_cast<PhysicsKit::Shape*>(&shape), {}});
        return PhysicsKit::QueryHitType::kNone;
    }
    PhysicsKit::QueryHitType PostFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit&) override
    {
        return PhysicsKit::QueryHitType::kNone;
    }
    PhysicsKit::QueryHitType PostFilterOverlap(const PhysicsKit::FilterData&, const PhysicsKit::OverlapHit&) override
    {
        return PhysicsKit::QueryHitType::kNone;
    }

private:
    uint32_t m_LayerMask;
    bool m_HitTriggers;
    size_t m_Capacity;
    dynamic_array<ShapeEntry>& m_HeightFields;
    dynamic_array<ShapeEntry>& m_Others;
};

// The query requires a callback with a buffer; the collector leaves nothing to put there, so one
// element is enough.
struct NoTouches final : PhysicsKit::OverlapHitCallback
{
    explicit NoTouches(PhysicsKit::OverlapHit* one) : PhysicsKit::OverlapHitCallback(one, 1) {}
    bool ProcessTouches(const PhysicsKit::OverlapHit*, uint32_t) override { return true; }
};

// At most `capacity` shapes meeting the box, height fields last (over the
// last others when there are more than room).
void CollectShapesInBox(const PhysicsKit::World& world, const Box& box, size_t capacity, int32_t layerMask, bool dynamic,
                        dynamic_array<ShapeEntry>& shapes)
{
    // Height fields are gathered apart so that other shapes cannot crowd them out of the limit.
    dynamic_array<ShapeEntry> heightFields(kMemTempAlloc);
    heightFields.reserve(capacity);
    shapes.reserve(capacity);
    ShapeCollector collector(layerMask, capacity, heightFields, shapes);
    PhysicsKit::Geometry geometry;
    geometry.type = PhysicsKit::GeometryType::kBox;
    geometry.halfExtents = KitVector(box.half);
    PhysicsKit::Pose pose;
    pose.p = KitVector(box.centre);
    PhysicsKit::QueryFilterData filterData;
    // Static shapes are always asked for and dynamic ones only on request. The pre-filter flag is
    // what makes the kit call the collector.
    filterData.flags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryPreFilter | (dynamic ? PhysicsKit::kQueryDynamic : 0u);
    PhysicsKit::OverlapHit single;
    NoTouches hits(&single);
    world.Overlap(geometry, pose, hits, filterData, &collector);
    // With capacity 4, three others and two height fields, the total is 4: the height fields go to
    // indices 3 and 2, and the third other is overwritten. With capacity 10 the total is 5 and all
    // are kept.
    const size_t total = std::min(heightFields.size() + shapes.size(), capacity);
    shapes.resize(total);
    // Filling from the end covers every empty entry that resize may have added.
    for (size_t i = 0; i < std::min(heightFields.size(), capacity); ++i)
        shapes[total - 1 - i] = heightFields[i];
}

// The nearest shape the particle's sphere meets along its segment, with the record filled; null for none.
Collider* SweepParticle(const Vector3f& start, const Vector3f& direction, const Box& laneBox, const dynamic_array<ShapeEntry>& shapes,
                        float length, float radius, ParticleCollisionHit& record)
{
    PhysicsKit::Geometry sphere;
    sphere.type = PhysicsKit::GeometryType::kSphere;
    // With radius 1 the sphere is 0.849 and travels 0.151 farther than the segment. Taking 0.151
    // off the hit distance again gives the travel along the segment.
    sphere.radius = std::max(radius - kSkinShare * radius, kMinimumSphere);
    const float distance = length + kSkinShare * radius;
    PhysicsKit::Pose pose;
    pose.p = KitVector(start);
    float best = INFINITY;
    Collider* result = nullptr;
    for (const ShapeEntry& entry : shapes)
    {
        if (!entry.shape || !Overlaps(laneBox, entry.bounds))
            continue;
        PhysicsKit::RaycastHit hit;
        if (!entry.shape->Sweep(sphere, pose, KitVector(direction), distance, ShapePose(entry), PhysicsKit::kHitNormal | PhysicsKit::kHitDistance |
                                                                                              PhysicsKit::kHitMtd, hit))
            continue;
        Vector3f normal = EngineVector(hit.normal);
        // When the kit gives no usable normal, the direction from the centre of the shape's box to
        // the hit point stands in, and +Z if those two coincide.
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
        {
            const Vector3f away = EngineVector(hit.position) - entry.bounds.centre;
            const float awayLength = Magnitude(away);
            normal = awayLength > 1e-5f ? away / awayLength : Vector3f(0.0f, 0.0f, 1.0f);
        }
        // The skin can make this slightly negative for a hit close to the start, which puts the
        // recorded point a little behind it.
        const float t = hit.distance - kSkinShare * radius;
        if (t >= best)
            continue;
        auto* collider = static_cast<Collider*>(entry.shape->GetUserData());
        // Triggers may be among the candidates when queries hit triggers, but particles do not
        // bounce off them. As `best` is not yet changed, a trigger does not hide a solid shape
        // behind it.
        if (!collider || collider->IsTrigger())
            continue;
        record.colliderInstanceID = collider->GetInstanceID();
        const Rigidbody* body = collider->GetShapeBody();
        // A collider without a body reports its own ID in the body's place.
        record.bodyInstanceID = body ? body->GetInstanceID() : record.colliderInstanceID;
        record.start = start;
        record.direction = direction;
        record.normal = normal;
        // An ordinary hit becomes the best so far, and the loop goes on in case a later shape is
        // nearer.
        if (hit.distance > 0.0f)
        {
            record.point = start + direction * t;
            best = t;
            result = collider;
            continue;
        }
        if (hit.distance < 0.0f)
        {
            // Inside the shape: out along the separating normal by the depth and the skin.
            record.point = start - normal * t;
            record.normal = -normal;
            return collider;
        }
        return nullptr;
    }
    return result;
}

// Whether a sphere of the radius meets any of the shapes along the segment.
bool SweepTouchesAnyShape(const Vector3f& start, const Vector3f& direction, const Box& laneBox, const dynamic_array<ShapeEntry>& shapes,
                          float length, float radius)
{
    PhysicsKit::Geometry sphere;
    sphere.type = PhysicsKit::GeometryType::kSphere;
    sphere.radius = radius;
    PhysicsKit::Pose pose;
    pose.p = KitVector(start);
    for (const ShapeEntry& entry : shapes)
    {
        PhysicsKit::RaycastHit hit;
        if (Overlaps(laneBox, entry.bounds) && entry.shape->Sweep(sphere, pose, KitVector(direction), length, ShapePose(entry), 0, hit))
            return true;
    }
    return false;
}

// The push of a hit on its collider's body: along the particle's velocity,
// scaled as the options say.
ParticleCollisionForce ForceOfHit(const ParticleCollisionHit& record, const Vector3f& velocity, float radius, Rigidbody& body,
                                  const ParticleCollisionParams& params)
{
    const float speed = Magnitude(velocity);
    // A particle at rest has no direction, so its force comes out as zero whatever the options.
    const Vector3f direction = speed > 0.0f ? velocity / speed : Vector3f::zero;
    float scale = params.forceMultiplier;
    // Head on, this factor is 1; it falls to 0 for a grazing path and is held at 0 when the
    // particle moves along the normal.
    if (params.multiplyByAngle)
        scale *= std::max(-Dot(direction, record.normal), 0.0f);
    // Velocity (0, -5, 0) on normal (0, 1, 0) with multiplier 2, angle and speed gives (0, -10,
    // 0). Adding the volume at radius 0.5 scales that by about 0.524.
    if (params.multiplyBySpeed)
        scale *= speed;
    if (params.multiplyByVolume)
        scale *= radius * radius * radius * kSphereVolume;
    const Vector3f force = direction * scale;
    return {{force.x, force.y, force.z}, {record.point.x, record.point.y, record.point.z}, body.GetInstanceID()};
}
} // namespace ParticleCollisionDetail

using namespace ParticleCollisionDetail;

// Appends to `hits` and `forces` without clearing them. `laneTimeSteps` belongs to the lane
// position, so lane 2 of every group shares one time step.
void PhysicsRaycastService::CollideParticles(int32_t sceneHandle, const float (&laneTimeSteps)[4], ParticleLaneGroups<const ParticleLaneGroup> groups,
                                             uint32_t particleCount, const ParticleCollisionParams& params,
                                             dynamic_array<ParticleCollisionHit>& hits, dynamic_array<ParticleCollisionForce>& forces)
{
    const PhysicsScene* scene = PhysicsManager::GetPhysicsScene(sceneHandle);
    if (!scene || !scene->GetKitScene() || params.maxCollisionShapes < 1 || groups.size == 0 || !groups.groups)
        return;
    float inverseTimeStep[4];
    for (int lane = 0; lane < 4; ++lane)
        inverseTimeStep[lane] = laneTimeSteps[lane] >= kMinimumTimeStep ? 1.0f / laneTimeSteps[lane] : 0.0f;
    dynamic_array<ShapeEntry> shapes(kMemTempAlloc);
    CollectShapesInBox(*scene->GetKitScene(), OverallBox(groups), static_cast<size_t>(params.maxCollisionShapes), params.layerMask,
                       params.collideWithDynamic != 0, shapes);
    if (shapes.empty())
        return;
    // The boxes are computed once here, since the group and lane tests below read them many times.
    for (ShapeEntry& entry : shapes)
        entry.bounds = ShapeBounds(*entry.actor, *entry.shape);
    const bool playing = IsWorldPlaying();
    for (size_t g = 0; g < groups.size; ++g)
    {
        const ParticleLaneGroup& group = groups.groups[g];
        if (!GroupMeetsAnyShape(group, shapes))
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            // Skips lanes without a usable time step and lanes whose index does not name a
            // particle of the batch, such as a negative one.
            if (laneTimeSteps[lane] < kMinimumTimeStep || group.index[lane] < 0 || static_cast<uint32_t>(group.index[lane]) >= particleCount)
                continue;
            const Vector3f start = StartOf(group, lane), end = EndOf(group, lane);
            const float length = Magnitude(end - start);
            const Vector3f direction = length > kMinimumLength ? (end - start) / length : Vector3f::zero;
            ParticleCollisionHit record;
            record.particleIndex = group.index[lane];
            Collider* collider = SweepParticle(start, direction, LaneBox(group, lane), shapes, length, group.radius[lane], record);
            if (!collider)
                continue;
            hits.push_back(record);
            Rigidbody* body = collider->GetShapeBody();
            // Forces are produced only while the world is playing and only for bodies that forces
            // can move. The velocity is the segment over the lane's time step: 0.1 in 0.02 seconds
            // gives 5.
            if (playing && body && !body->IsKinematic() && params.forceMultiplier > 0.0f)
                forces.push_back(ForceOfHit(record, (end - start) * inverseTimeStep[lane], group.radius[lane], *body, params));
        }
    }
}

// Writes 1 or 0 into the groups' touch fields. Lanes of a group that meets no shape, and all lanes
// when nothing is kept, retain the value they came with, so the caller must set them beforehand.
void PhysicsRaycastService::TestParticleTriggers(ParticleLaneGroups<ParticleTriggerLaneGroup> groups, Collider* const* colliders, uint32_t count)
{
    if (!groups.groups || groups.size == 0 || !colliders)
        return;
    const Box overall = OverallBox(groups);
    dynamic_array<ShapeEntry> kept(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Collider* collider = colliders[i];
        const GameObject* gameObject = collider ? collider->GetGameObjectPtr() : nullptr;
        PhysicsKit::Shape* shape = collider ? collider->GetKitShape() : nullptr;
        // Null colliders, inactive objects and colliders whose shape is not on an actor are passed
        // over, as there is nothing in the world to test.
        if (!gameObject || !gameObject->IsActive() || !shape || !shape->GetActor())
            continue;
        ShapeEntry entry{shape->GetActor(), shape, ShapeBounds(*shape->GetActor(), *shape)};
        // Colliders away from the whole batch are dropped here, which shortens the loop for every
        // group.
        if (Overlaps(entry.bounds, overall))
            kept.push_back(entry);
    }
    if (kept.empty())
        return;
    for (size_t g = 0; g < groups.size; ++g)
    {
        ParticleTriggerLaneGroup& group = groups.groups[g];
        if (!GroupMeetsAnyShape(group, kept))
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f start = StartOf(group, lane), end = EndOf(group, lane);
            const float length = Magnitude(end - start);
            // A particle that barely moves gets an arbitrary unit direction. The sweep length is
            // then almost zero, so the direction has next to no effect on the result.
            const Vector3f direction = length > kMinimumLength ? (end - start) / length : Vector3f(0.0f, 1.0f, 0.0f);
            group.touches[lane] = SweepTouchesAnyShape(start, direction, LaneBox(group, lane), kept, length, group.radius[lane]) ? 1 : 0;
        }
    }
}
