#pragma once
// An upright capsule that moves through a kit world without being simulated.
// Each Move sweeps it (inflated by the contact offset) along the
// displacement in three passes: up by the rising part and the step offset,
// sideways sliding along what it meets, and down by the falling part and
// the step taken. Walls and slopes steeper than the slope limit stop the
// sideways motion into them; a step offset that would land the capsule on
// such a slope is not used. The capsule keeps the contact offset between
// itself and what it touches. In the world it is a kinematic actor with one
// capsule shape, met by other shapes as any kinematic body is. Everything
// stands on the world's sweeps, so it moves alike on every back end.
//
// Controllers are made, moved and released on the main thread.
#include <cstdint>
#include <vector>
#include "Platform/Physics/PhysicsKit.h"

namespace PhysicsKit
{
class CapsuleController;

// A position in double precision: the capsule's centre.
struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// Which sides of the capsule a move touched.
enum ControllerCollisionFlag : uint8_t
{
    kControllerCollisionSides = 1u << 0,
    kControllerCollisionUp = 1u << 1,
    kControllerCollisionDown = 1u << 2,
};

// One contact of a move: where, the normal pointing at the capsule, the
// direction and length of the pass that met it.
struct ControllerHit
{
    CapsuleController* controller = nullptr;
    ExtendedVec3 worldPosition;
    Vec3 worldNormal;
    Vec3 direction;
    float length = 0.0f;
};

struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    Actor* actor = nullptr;
};

struct ControllersHit : ControllerHit
{
    CapsuleController* other = nullptr;
};

// Told of a move's contacts once the move has ended, in the order they were met.
class ControllerHitReport
{
public:
    virtual ~ControllerHitReport() = default;
    virtual void OnShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void OnControllerHit(const ControllersHit& hit) = 0;
    // The kit knows no obstacles other than shapes; never called.
    virtual void OnObstacleHit() {}
};

// Whether two controllers block each other.
class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() = default;
    virtual bool Filter(const CapsuleController& a, const CapsuleController& b) = 0;
};

// What one move's sweeps take: the filter data and callback of their shape
// queries (the controller's own shape never counts), their static and
// dynamic query flags (with kQueryPreFilter and kQueryPostFilter the
// callback's answers), and the filter of other controllers.
struct ControllerFilters
{
    const FilterData* filterData = nullptr;
    QueryFilterCallback* filterCallback = nullptr;
    uint32_t filterFlags = kQueryStatic | kQueryDynamic;
    ControllerFilterCallback* controllerFilter = nullptr;
};

// What a slope beyond the limit does: it cannot be climbed.
enum class NonWalkableMode : int32_t
{
    kPreventClimbing = 0,
};

// Whether the capsule's rounded cap may slide it up an edge higher than the
// step offset (easy) or only what the step offset lifts it over (constrained).
enum class CapsuleClimbingMode : int32_t
{
    kEasy = 0,
    kConstrained = 1,
};

struct CapsuleControllerDesc
{
    ExtendedVec3 position;
    // Only (0, 1, 0) is supported.
    Vec3 upDirection{0.0f, 1.0f, 0.0f};
    // The cosine of the steepest walkable slope.
    float slopeLimit = 0.707f;
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    // The actor's mass is its capsule's volume times the density.
    float density = 10.0f;
    // The actor's capsule is the controller's scaled by this, so that bodies
    // meet the actor a little inside where the mover stops.
    float scaleCoeff = 0.8f;
    ControllerHitReport* reportCallback = nullptr;
    NonWalkableMode nonWalkableMode = NonWalkableMode::kPreventClimbing;
    // A capsule that starts a move deeper in a shape than its contact offset is pushed out first.
    bool overlapRecovery = true;
    Material* material = nullptr;
    void* userData = nullptr;
    float radius = 0.0f;
    // The cylinder's height, the caps not counted.
    float height = 0.0f;
    CapsuleClimbingMode climbingMode = CapsuleClimbingMode::kEasy;

    // Scale coefficient >= 0, density >= 0, slope limit >= 0, step offset >=
    // 0, contact offset > 0, a material, radius > 0, height > 0, step offset
    // <= height + 2 × radius, everything finite.
    bool IsValid() const;
};

class CapsuleController
{
public:
    // A controller added to the world, or null for a description that is not valid.
    static CapsuleController* Create(Physics& physics, World& world, const CapsuleControllerDesc& desc);
    // The controller whose actor this is, or null.
    static CapsuleController* FromActor(const Actor* actor);
    CapsuleController(const CapsuleController&) = delete;
    CapsuleController& operator=(const CapsuleController&) = delete;

    // The collision flags of the move; a displacement shorter than
    // minDistance, or not finite, is not made. The contacts go to the report
    // callback when the move has ended.
    uint8_t Move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters);
    const ExtendedVec3& GetPosition() const { return m_Position; }
    // Teleports the capsule; false for a position that is not finite.
    bool SetPosition(const ExtendedVec3& position);
    // The mover keeps nothing between moves that could go stale.
    void InvalidateCache() {}
    // The elapsed time the last move was given.
    float GetLastElapsedTime() const { return m_LastElapsedTime; }

    DynamicActor* GetActor() const { return m_Actor; }
    Shape* GetShape() const { return m_Shape; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    // False, nothing changed, for a value that is not positive and finite.
    bool SetRadius(float radius);
    bool SetHeight(float height);
    float GetContactOffset() const { return m_ContactOffset; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    const Vec3& GetUpDirection() const { return m_Up; }
    // Removes the actor from the world and frees it with the controller.
    void Release();

private:
    struct PendingHit;
    struct MoveOutcome;
    // A pass along the up axis: how far it went and the contact that stopped it.
    struct VerticalMove
    {
        float moved = 0.0f;
        bool stopped = false;
        RaycastHit stop;
    };

    CapsuleController(World& world, DynamicActor& actor, Shape& shape, const CapsuleControllerDesc& desc);
    ~CapsuleController();
    Geometry SweptGeometry() const;
    Pose SweptPose() const;
    // The nearest blocking contact along the unit direction within distance.
    bool Sweep(const Vec3& direction, float distance, const ControllerFilters& filters, RaycastHit& hit) const;
    void Translate(const Vec3& offset);
    void Recover(const ControllerFilters& filters);
    MoveOutcome MoveOnce(float rising, const Vec3& side, float stepOffset, const ControllerFilters& filters);
    // Up (sign +1) or down (-1) by the distance, until a contact.
    VerticalMove MoveVertically(float sign, float distance, const ControllerFilters& filters);
    // Sideways, sliding along what is met; baseHeight is where the move began.
    void Slide(const Vec3& motion, double baseHeight, const ControllerFilters& filters, MoveOutcome& outcome);
    // The bottom of the inflated capsule along the up axis.
    double BaseHeight() const;
    // Walkable: not steeper than the slope limit and, constrained, within the step offset.
    bool CanStandOn(const RaycastHit& hit, double baseHeight) const;
    void Remember(const RaycastHit& hit, const Vec3& direction, float length);
    void Report();
    void PlaceActor();

    World& m_World;
    DynamicActor* m_Actor;
    Shape* m_Shape;
    ExtendedVec3 m_Position;
    Vec3 m_Up;
    float m_Radius;
    float m_Height;
    float m_ContactOffset;
    float m_StepOffset;
    float m_SlopeLimit;
    float m_ScaleCoeff;
    bool m_OverlapRecovery;
    CapsuleClimbingMode m_ClimbingMode;
    ControllerHitReport* m_Report;
    void* m_UserData;
    float m_LastElapsedTime = 0.0f;
    std::vector<PendingHit> m_PendingHits;
};
} // namespace PhysicsKit
