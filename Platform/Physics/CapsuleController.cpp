/*
 * Moves a capsule through a world by sweeping it instead of simulating it. Move pushes the capsule
 * out of overlaps, then lifts it, slides it sideways and drops it, each step changing m_Position
 * so that the next sweep starts from there. Contacts met on the way are queued and go to the
 * report callback only after the kinematic actor has been placed. The sweeps use an inflated
 * capsule, while the actor carries its own scaled shape. A shared list of live controllers lets
 * filters and reports tell whether an actor belongs to another controller.
 */
#include "Platform/Physics/CapsuleController.h"
#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
namespace CapsuleControllerDetail
{
// How far short of a contact the capsule stops, so that the next sweep starts clear of it.
constexpr float kBackOff = 1e-3f;
// Motions shorter than this are not swept.
constexpr float kTinyMotion = 1e-6f;
// Bounds both Slide and Recover. When the passes run out, Slide drops whatever motion is left.
constexpr int kMaxSlideIterations = 4;
constexpr float kPi = 3.14159265f;

Vec3 Subtract(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Scale(const Vec3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}

// How far to go towards a contact: up to kBackOff short of it along its
// normal (at most ten times that along a grazing motion), never beyond limit.
float AdvanceTo(const RaycastHit& hit, const Vec3& direction, float limit)
{
    const float approach = std::max(-Dot(hit.normal, direction), 0.1f);
    return std::clamp(hit.distance - kBackOff / approach, 0.0f, limit);
}

// The pointers are not owned here: Create adds them, and Release takes them out before the
// controller is deleted.
std::vector<CapsuleController*>& Controllers()
{
    static std::vector<CapsuleController*> controllers;
    return controllers;
}

// Turns the kit capsule's x axis onto the up direction.
Quat CapsuleRotation(const Vec3& up)
{
    // Half-way between x and up, as the shortest arc.
    const Vec3 x{1.0f, 0.0f, 0.0f};
    const float cosine = Dot(x, up);
    // Opposite to x, the axis and w both shrink to zero and could not be normalised, so a half
    // turn about y is returned.
    if (cosine < -0.9999f)
        return {0.0f, 1.0f, 0.0f, 0.0f};
    const Vec3 axis{x.y * up.z - x.z * up.y, x.z * up.x - x.x * up.z, x.x * up.y - x.y * up.x};
    Quat q{axis.x, axis.y, axis.z, 1.0f + cosine};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

bool IsFiniteNumber(float value)
{
    return std::isfinite(value);
}

// The nearest block of a sweep; touches are not kept.
struct NearestBlock final : SweepHitCallback
{
    // No touch buffer is supplied, since the movement code needs just the blocking hit.
    NearestBlock() : SweepHitCallback(nullptr, 0) {}
    bool ProcessTouches(const RaycastHit*, uint32_t) override { return true; }
};

// The mover's own rules before the caller's: its own actor never counts,
// other controllers only when the controller filter lets them; a shape the
// capsule already touches does not hold back a motion away from it.
class MoverFilter final : public QueryFilterCallback
{
public:
    MoverFilter(const CapsuleController& self, const ControllerFilters& filters, const Vec3& direction, bool keepTouchingShapes)
        : m_Self(self), m_Filters(filters), m_Direction(direction), m_KeepTouchingShapes(keepTouchingShapes)
    {
    }
    QueryHitType PreFilter(const FilterData& queryData, const Shape& shape, const Actor& actor, uint32_t& hitFlags) override
    {
        if (&actor == m_Self.GetActor())
            return QueryHitType::kNone;
        const CapsuleController* other = CapsuleController::FromActor(&actor);
        if (other && m_Filters.controllerFilter && !m_Filters.controllerFilter->Filter(m_Self, *other))
            return QueryHitType::kNone;
        // The caller's callback runs only if the caller's own flags ask for it, although Sweep
        // always enables both filter stages for this class. Any answer other than kNone becomes a
        // block.
        if (m_Filters.filterCallback && (m_Filters.filterFlags & kQueryPreFilter) != 0 &&
            m_Filters.filterCallback->PreFilter(queryData, shape, actor, hitFlags) == QueryHitType::kNone)
            return QueryHitType::kNone;
        return QueryHitType::kBlock;
    }
    QueryHitType PostFilter(const FilterData& queryData, const RaycastHit& hit) override
    {
        constexpr float kGrazing = 1e-4f;
        // Drops contacts whose normal does not oppose the motion, such as a floor the capsule
        // glides along. A zero direction makes this dot product 0, which would drop every contact,
        // so the overlap test sets m_KeepTouchingShapes.
        if (!m_KeepTouchingShapes && Dot(hit.normal, m_Direction) > -kGrazing)
            return QueryHitType::kNone;
        if (m_Filters.filterCallback && (m_Filters.filterFlags & kQueryPostFilter) != 0 &&
            m_Filters.filterCallback->PostFilter(queryData, hit) == QueryHitType::kNone)
            return QueryHitType::kNone;
        return QueryHitType::kBlock;
    }
    QueryHitType PostFilterOverlap(const FilterData&, const OverlapHit&) override { return QueryHitType::kBlock; }

private:
    const CapsuleController& m_Self;
    const ControllerFilters& m_Filters;
    Vec3 m_Direction;
    bool m_KeepTouchingShapes;
};
} // namespace CapsuleControllerDetail

using namespace CapsuleControllerDetail;

// A contact kept for Report. The length is that of the motion being attempted, not the distance
// covered before the contact.
struct CapsuleController::PendingHit
{
    RaycastHit hit;
    Vec3 direction;
    float length;
};

struct CapsuleController::MoveOutcome
{
    uint8_t flags = 0;
    // The step offset lifted the capsule onto a slope beyond the limit or an edge too high.
    bool landedWhereTheStepCannotGo = false;
};

bool CapsuleControllerDesc::IsValid() const
{
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) && IsFinite(upDirection) &&
                        IsFiniteNumber(slopeLimit) && IsFiniteNumber(contactOffset) && IsFiniteNumber(stepOffset) && IsFiniteNumber(density) &&
                        IsFiniteNumber(scaleCoeff) && IsFiniteNumber(radius) && IsFiniteNumber(height);
    // The step may not exceed the whole capsule: with height 1 and radius 0.5 it can be at most 2.
    // A zero scaleCoeff passes, and Create then keeps the shape's dimensions at kTinyMotion.
    return finite && scaleCoeff >= 0.0f && density >= 0.0f && slopeLimit >= 0.0f && stepOffset >= 0.0f && contactOffset > 0.0f && material &&
           radius > 0.0f && height > 0.0f && stepOffset <= height + 2.0f * radius;
}

CapsuleController* CapsuleController::Create(Physics& physics, World& world, const CapsuleControllerDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    Pose pose;
    pose.p = {static_cast<float>(desc.position.x), static_cast<float>(desc.position.y), static_cast<float>(desc.position.z)};
    DynamicActor* actor = physics.CreateDynamicActor(pose);
    if (!actor)
        return nullptr;
    // Kinematic, so that the poses set by PlaceActor decide where the actor is, not forces or
    // gravity.
    actor->SetBodyFlag(kBodyKinematic, true);
    Geometry geometry;
    geometry.type = GeometryType::kCapsule;
    geometry.radius = std::max(desc.radius * desc.scaleCoeff, kTinyMotion);
    // The height covers only the straight part between the two caps, so the full capsule is height
    // plus twice the radius.
    geometry.halfHeight = std::max(desc.height * 0.5f * desc.scaleCoeff, kTinyMotion);
    Shape* shape = actor->CreateShape(geometry, *desc.material, kShapeSimulation | kShapeSceneQuery);
    if (!shape)
    {
        actor->Release();
        return nullptr;
    }
    // The up direction is put into the shape's local pose, which lets PlaceActor set a position
    // alone.
    shape->SetLocalPose({CapsuleRotation(desc.upDirection), {}});
    shape->SetContactOffset(desc.contactOffset);
    // A cylinder plus the two caps, which make one sphere. With radius 0.5 and half height 0.5
    // this is about 1.309. A zero density skips the mass update below.
    const float volume = kPi * geometry.radius * geometry.radius * (2.0f * geometry.halfHeight + 4.0f / 3.0f * geometry.radius);
    if (desc.density * volume > 0.0f)
        actor->SetMassAndUpdateInertia(desc.density * volume);
    world.AddActor(*actor);
    auto* controller = new CapsuleController(world, *actor, *shape, desc);
    Controllers().push_back(controller);
    return controller;
}

// A linear search by actor address; null means that the actor belongs to no live controller.
CapsuleController* CapsuleController::FromActor(const Actor* actor)
{
    if (!actor)
        return nullptr;
    for (CapsuleController* controller : Controllers())
    {
        if (controller->m_Actor == actor)
            return controller;
    }
    return nullptr;
}

CapsuleController::CapsuleController(World& world, DynamicActor& actor, Shape& shape, const CapsuleControllerDesc& desc)
    : m_World(world), m_Actor(&actor), m_Shape(&shape), m_Position(desc.position), m_Up(desc.upDirection), m_Radius(desc.radius),
      m_Height(desc.height), m_ContactOffset(desc.contactOffset), m_StepOffset(desc.stepOffset), m_SlopeLimit(desc.slopeLimit),
      m_ScaleCoeff(desc.scaleCoeff), m_OverlapRecovery(desc.overlapRecovery), m_ClimbingMode(desc.climbingMode), m_Report(desc.reportCallback),
      m_UserData(desc.userData)
{
}

CapsuleController::~CapsuleController() = default;

// The controller leaves the list first, so FromActor can no longer return it while the actor is
// released. The destructor does none of this, and the pointer is dead after the call.
void CapsuleController::Release()
{
    std::vector<CapsuleController*>& controllers = Controllers();
    controllers.erase(std::remove(controllers.begin(), controllers.end(), this), controllers.end());
    m_Actor->Release();
    delete this;
}

// A teleport: nothing is swept on the way and no contact is reported. A position that isn't finite
// leaves the controller unchanged.
bool CapsuleController::SetPosition(const ExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    m_Position = position;
    PlaceActor();
    return true;
}

bool CapsuleController::SetRadius(float radius)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return false;
    m_Radius = radius;
    Geometry geometry = m_Shape->GetGeometry();
    geometry.radius = std::max(radius * m_ScaleCoeff, kTinyMotion);
    m_Shape->SetGeometry(geometry);
    return true;
}

bool CapsuleController::SetHeight(float height)
{
    if (!(height > 0.0f) || !std::isfinite(height))
        return false;
    m_Height = height;
    Geometry geometry = m_Shape->GetGeometry();
    geometry.halfHeight = std::max(height * 0.5f * m_ScaleCoeff, kTinyMotion);
    m_Shape->SetGeometry(geometry);
    return true;
}

Geometry CapsuleController::SweptGeometry() const
{
    Geometry geometry;
    geometry.type = GeometryType::kCapsule;
    // The added contact offset keeps the real capsule that far from what blocks it. It thickens
    // the caps too, so the half height needs no increase. scaleCoeff applies to the actor's shape
    // only, not to the sweeps.
    geometry.radius = m_Radius + m_ContactOffset;
    geometry.halfHeight = m_Height * 0.5f;
    return geometry;
}

Pose CapsuleController::SweptPose() const
{
    return {CapsuleRotation(m_Up), {static_cast<float>(m_Position.x), static_cast<float>(m_Position.y), static_cast<float>(m_Position.z)}};
}

// Finds the nearest blocking contact from the current position without moving. A zero direction
// turns the sweep into an overlap test, whose hit carries the penetration depth as a negative
// distance. The hit is written only when true is returned.
bool CapsuleController::Sweep(const Vec3& direction, float distance, const ControllerFilters& filters, RaycastHit& hit) const
{
    const bool still = Length(direction) == 0.0f;
    MoverFilter filter(*this, filters, direction, still);
    QueryFilterData data;
    if (filters.filterData)
        data.data = *filters.filterData;
    // Only the static and dynamic bits come from the caller. Both filter stages are forced on,
    // since MoverFilter's own rules depend on them.
    data.flags = (filters.filterFlags & (kQueryStatic | kQueryDynamic)) | kQueryPreFilter | kQueryPostFilter;
    NearestBlock nearest;
    m_World.Sweep(SweptGeometry(), SweptPose(), direction, distance, nearest, kHitNormal | kHitDistance | kHitMtd, data, &filter);
    if (!nearest.hasBlock)
        return false;
    hit = nearest.block;
    return true;
}

void CapsuleController::Translate(const Vec3& offset)
{
    m_Position.x += offset.x;
    m_Position.y += offset.y;
    m_Position.z += offset.z;
}

void CapsuleController::Recover(const ControllerFilters& filters)
{
    // The inflated capsule may sink into a shape by the contact offset: the capsule itself then just touches it.
    for (int i = 0; i < kMaxSlideIterations; ++i)
    {
        RaycastHit hit;
        if (!Sweep({}, 0.0f, filters, hit) || -hit.distance <= m_ContactOffset + kBackOff)
            return;
        // With a contact offset of 0.1 and a depth of 0.3, this moves 0.2 along the normal and
        // leaves the permitted 0.1. The push may lead into another shape, hence the repeated
        // passes.
        Translate(Scale(hit.normal, -hit.distance - m_ContactOffset));
    }
}

void CapsuleController::Remember(const RaycastHit& hit, const Vec3& direction, float length)
{
    m_PendingHits.push_back({hit, direction, length});
}

// Moves along the up axis, with sign 1 for up and -1 for down. The stop hit is meaningful only
// when stopped is set. Stopped does not imply a shortened move: a contact at 0.301 on a motion of
// 0.3 still allows the full 0.3.
CapsuleController::VerticalMove CapsuleController::MoveVertically(float sign, float distance, const ControllerFilters& filters)
{
    const Vec3 direction = Scale(m_Up, sign);
    VerticalMove result;
    // A little beyond the motion, so that a contact just past its end still counts as touched.
    if (!Sweep(direction, distance + 2.0f * kBackOff, filters, result.stop))
    {
        Translate(Scale(direction, distance));
        result.moved = distance;
        return result;
    }
    result.moved = AdvanceTo(result.stop, direction, distance);
    result.stopped = true;
    Translate(Scale(direction, result.moved));
    Remember(result.stop, direction, distance);
    return result;
}

// Height along the up axis of the inflated capsule's lowest point. A centre at 2 with height 1,
// radius 0.5 and offset 0.1 gives 0.9.
double CapsuleController::BaseHeight() const
{
    return m_Position.x * m_Up.x + m_Position.y * m_Up.y + m_Position.z * m_Up.z - (m_Height * 0.5 + m_Radius + m_ContactOffset);
}

bool CapsuleController::CanStandOn(const RaycastHit& hit, double baseHeight) const
{
    // The slope limit is a cosine, not an angle: 0.707 accepts slopes up to about 45 degrees, and
    // a larger value is stricter.
    if (Dot(hit.normal, m_Up) < m_SlopeLimit)
        return false;
    // Constrained, the rounded cap climbs no edge higher than the step offset above where the move began.
    return m_ClimbingMode != CapsuleClimbingMode::kConstrained || Dot(hit.position, m_Up) - baseHeight <= m_StepOffset + kBackOff;
}

// Sweeps, advances to the contact, then carries on with the part of the motion that runs along the
// surface. On standable ground the full normal is kept, so the motion can climb the slope.
void CapsuleController::Slide(const Vec3& motion, double baseHeight, const ControllerFilters& filters, MoveOutcome& outcome)
{
    Vec3 remaining = motion;
    for (int i = 0; i < kMaxSlideIterations; ++i)
    {
        const float length = Length(remaining);
        if (length <= kTinyMotion)
            return;
        const Vec3 direction = Scale(remaining, 1.0f / length);
        RaycastHit hit;
        if (!Sweep(direction, length + 2.0f * kBackOff, filters, hit))
        {
            Translate(remaining);
            return;
        }
        const float advance = AdvanceTo(hit, direction, length);
        Translate(Scale(direction, advance));
        Remember(hit, direction, length);
        Vec3 normal = hit.normal;
        if (!CanStandOn(hit, baseHeight))
        {
            // A wall, a slope too steep or an edge too high: the capsule slides along it without rising.
            outcome.flags |= kControllerCollisionSides;
            normal = Subtract(normal, Scale(m_Up, Dot(normal, m_Up)));
            const float horizontal = Length(normal);
            // The normal is almost parallel to the up axis, so there is no sideways direction to
            // slide along.
            if (horizontal <= kTinyMotion)
                return;
            normal = Scale(normal, 1.0f / horizontal);
        }
        remaining = Scale(direction, length - advance);
        // Removes the part going into the surface: (0.6, 0, 0.8) against a wall with normal (-1,
        // 0, 0) becomes (0, 0, 0.8).
        remaining = Subtract(remaining, Scale(normal, Dot(remaining, normal)));
        // In a corner the deflected motion can turn back against the requested one; stopping here
        // avoids bouncing between the walls.
        if (Dot(remaining, motion) <= 0.0f)
            return;
    }
}

// Lift, slide, drop. With rising at -0.1 and a step offset of 0.3, the capsule goes up 0.3,
// sideways, then down by up to 0.4. The order matters, because the lift is what carries it over
// low obstacles.
CapsuleController::MoveOutcome CapsuleController::MoveOnce(float rising, const Vec3& side, float stepOffset, const ControllerFilters& filters)
{
    MoveOutcome outcome;
    // Taken before the lift, so that edges are measured from where the move began.
    const double baseHeight = BaseHeight();
    const float up = std::max(rising, 0.0f);
    float lifted = 0.0f;
    if (up + stepOffset > 0.0f)
    {
        const VerticalMove lift = MoveVertically(1.0f, up + stepOffset, filters);
        lifted = lift.moved;
        // A ceiling that cuts only the step lift isn't reported as a collision above; it must cut
        // the requested rise.
        if (lift.stopped && lifted < up)
            outcome.flags |= kControllerCollisionUp;
    }
    // The height really gained for the step. If a ceiling allows just 0.2 of 0.3, only 0.2 is
    // given back in the drop.
    const float stepTaken = std::max(lifted - up, 0.0f);
    const bool sideways = Length(side) > kTinyMotion;
    if (sideways)
        Slide(side, baseHeight, filters, outcome);
    const float drop = std::max(-rising, 0.0f) + stepTaken;
    if (drop > 0.0f)
    {
        const VerticalMove fall = MoveVertically(-1.0f, drop, filters);
        if (fall.stopped)
        {
            outcome.flags |= kControllerCollisionDown;
            if (stepTaken > 0.0f && sideways && !CanStandOn(fall.stop, baseHeight))
                outcome.landedWhereTheStepCannotGo = true;
        }
    }
    return outcome;
}

// Returns the collision flags of the attempt that was kept. A displacement that isn't finite or is
// shorter than minDistance returns 0 and skips even the overlap recovery.
uint8_t CapsuleController::Move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters)
{
    m_LastElapsedTime = elapsedTime;
    m_PendingHits.clear();
    if (!IsFinite(displacement) || Length(displacement) < minDistance)
        return 0;
    if (m_OverlapRecovery)
        Recover(filters);
    const float rising = Dot(displacement, m_Up);
    const Vec3 side = Subtract(displacement, Scale(m_Up, rising));
    // Rising moves (jumps) take no step offset.
    const float stepOffset = Length(side) > kTinyMotion && rising <= 0.0f ? m_StepOffset : 0.0f;
    // Saved after Recover, so a retry keeps the overlap correction.
    const ExtendedVec3 start = m_Position;
    MoveOutcome outcome = MoveOnce(rising, side, stepOffset, filters);
    if (outcome.landedWhereTheStepCannotGo)
    {
        // The move is repeated from the start without a step, so the obstacle is met as a wall.
        // The queued contacts are cleared because the abandoned attempt must not be reported.
        m_Position = start;
        m_PendingHits.clear();
        outcome = MoveOnce(rising, side, 0.0f, filters);
    }
    // Placed before the report, so callbacks find the actor at its final position.
    PlaceActor();
    Report();
    return outcome.flags;
}

void CapsuleController::PlaceActor()
{
    Pose pose;
    pose.p = {static_cast<float>(m_Position.x), static_cast<float>(m_Position.y), static_cast<float>(m_Position.z)};
    m_Actor->SetGlobalPose(pose);
}

void CapsuleController::Report()
{
    std::vector<PendingHit> hits;
    // Swapped into a local list first, so a callback that moves this controller again cannot alter
    // the list being walked. The queue is emptied even when there is no callback.
    hits.swap(m_PendingHits);
    if (!m_Report)
        return;
    for (const PendingHit& pending : hits)
    {
        const RaycastHit& hit = pending.hit;
        const ExtendedVec3 position{hit.position.x, hit.position.y, hit.position.z};
        // Contacts go out in the order they were met, and one shape may appear several times. A
        // hit on another controller's actor is reported as a controller hit instead of a shape
        // hit.
        if (CapsuleController* other = FromActor(hit.actor))
        {
            ControllersHit report;
            report.controller = this;
            report.worldPosition = position;
            report.worldNormal = hit.normal;
            report.direction = pending.direction;
            report.length = pending.length;
            report.other = other;
            m_Report->OnControllerHit(report);
            continue;
        }
        ControllerShapeHit report;
        report.controller = this;
        report.worldPosition = position;
        report.worldNormal = hit.normal;
        report.direction = pending.direction;
        report.length = pending.length;
        report.shape = hit.shape;
        report.actor = hit.actor;
        m_Report->OnShapeHit(report);
    }
}
} // namespace PhysicsKit
