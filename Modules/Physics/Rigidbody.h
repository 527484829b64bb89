#pragma once
// The simulated body: one dynamic actor of the kit, created when the body
// first wakes on an active game object and released with it. The shapes of
// the colliders on its game object, and on descendants without a body of
// their own, hang on that actor. Settings are kept in the component and
// pushed into the actor; velocities live in the actor while it exists.
//
// Without the kit the body keeps what scripts set; either way it records the
// forces and explosion pushes it was handed, summed, for inspection.
#include <cstdint>
#include "Modules/Physics/BodyInterpolation.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
class DynamicActor;
}

struct RootMotionData;

class Rigidbody : public Component
{
public:
    static constexpr int32_t kSerializedVersion = 2;
    static constexpr int32_t kFreezeAllRotations = 112;
    enum Interpolation : uint8_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    void AwakeFromLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void CleanupBeforeDelete() override;
    // Starting to handle "OnTriggerStay": the active trigger pairs of its colliders get stays from the next step.
    void SupportedMessagesDidChange(uint32_t mask) override;

    Vector3f GetVelocity() const;
    // Values that are not finite are refused with an error (as for the forces below).
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    float GetMass() const { return m_Mass; }
    // Kept within [1e-7, 1e9]; masses below the smallest warn.
    void SetMass(float mass);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int32_t GetConstraints() const { return m_Constraints; }
    // Clearing a bit wakes the body; setting bits does not.
    void SetConstraints(int32_t constraints);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    // A kinematic body takes the continuous modes 1 and 2 as 3, with a warning.
    void SetCollisionDetectionMode(int32_t mode);
    // Whether the body's shapes collide and answer scene queries.
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    bool IsSleeping() const;
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(uint8_t mode) { m_Interpolate = mode; }
    // The kit pose before the last step, for interpolation.
    const BodyPose& GetPreviousPose() const { return m_PreviousPose; }
    void SetPreviousPose(const BodyPose& pose) { m_PreviousPose = pose; }
    void GetSolverIterations(uint32_t& position, uint32_t& velocity) const;
    // The solver's position and velocity passes for this body, each kept
    // within 1..255; the other count stays. Until set, a body takes the
    // manager's defaults.
    void SetSolverIterations(int32_t iterations);
    void SetSolverVelocityIterations(int32_t iterations);
    int32_t GetSolverVelocityIterations() const;

    // The nearest body with an actor on an ancestor game object; null for none.
    Rigidbody* GetParentBody() const { return m_ParentBody; }
    // Walks the ancestors again (their bodies or the hierarchy changed).
    void FindParentBody();

    // The mass frame a script fixes: from then on the tensor and its rotation,
    // or the centre of mass (local to the body), no longer follow the shapes.
    // A tensor with a component at or below 2^-23 is refused with an error.
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& centre);
    bool HasImplicitTensor() const { return m_ImplicitTensor; }
    bool HasImplicitCenterOfMass() const { return m_ImplicitCenterOfMass; }

    // Nothing for a zero force, a kinematic body or a body without an actor.
    void AddForce(const Vector3f& force, int32_t mode);
    // The push of an explosion at `position` on the point of the body's
    // colliders closest to it, falling off linearly to 0 at `radius`.
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode);
    // A force at a world point: on the centre of mass with its torque about it.
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    // A kinematic body moves there in the next step; another body is placed there at once.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    // "OnAnimatorMoveBuiltin": the body moves by the Animator's delta and
    // takes its rotation (a kinematic body through its target, another by
    // its velocity over the frame in its own axes, gravity kept by the
    // gravity weight) and marks the motion handled. A motion already handled
    // is left alone.
    void ApplyRootMotion(RootMotionData& motion);

    const Vector3f& GetAccumulatedForce() const { return m_AccumulatedForce; }
    int32_t GetForceCount() const { return m_ForceCount; }
    int32_t GetExplosionCount() const { return m_ExplosionCount; }

    // The kit actor, or null while there is none.
    PhysicsKit::DynamicActor* GetKitActor() const { return m_Actor; }
    // Mass, centre of mass and inertia from the simulated shapes, else the
    // mass alone with a unit inertia at the origin; what a script fixed stays.
    void UpdateMassDistribution();
    // The step's two halves: a transform moved since the last write-back
    // teleports the actor (a kinematic body takes it as its target); after
    // the step the actor's pose goes to the transform.
    void SyncFromTransform();
    void WriteBackPose();
    // Puts the transform at the pose without moving the actor.
    void WriteTransformPose(const Vector3f& position, const Quaternionf& rotation);
    // Whether the transform moved since the body last synchronised with it.
    bool IsTransformDisplaced() const;

    // The bodies with an actor, in the order they got it.
    static int32_t GetLiveCount();
    static Rigidbody* GetLive(int32_t index);
    // Releases every body's actor (the kit is going away).
    static void ReleaseAllActors();

    DECLARE_OBJECT_TRANSFER();

private:
    void CreateActor();
    void ReleaseActor();
    // Nothing for a zero force, a kinematic body or a body without an actor.
    void ApplyForceAtPoint(const Vector3f& force, const Vector3f& point, const Vector3f& centreOfMass, int32_t mode);
    void ApplySettings();
    // A kinematic body's target, else the transform; null leaves that part.
    void MoveTo(const Vector3f* position, const Quaternionf* rotation);
    void RememberTransformPose();
    // The tensor and centre the actor has become the fixed ones.
    void CaptureMassFrame();
    void ApplyFixedMassFrame();
    // The manager's counts for a body that has none yet.
    void TakeDefaultSolverCounts();
    void ApplySolverCounts(uint32_t position, uint32_t velocity);
    // The bodies below this one look for their parent body again.
    void UpdateParentBodiesOfChildren();

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;
    bool m_DetectCollisions = true;
    // The mass frame follows the shapes until a script fixes it; the fixed
    // values are kept for the body's next actor.
    bool m_ImplicitTensor = true;
    bool m_ImplicitCenterOfMass = true;
    Vector3f m_InertiaTensor = Vector3f(1.0f, 1.0f, 1.0f);
    Quaternionf m_InertiaTensorRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_CenterOfMass = Vector3f::zero;

    PhysicsKit::DynamicActor* m_Actor;
    // What the body holds while it has no actor.
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    // The transform's pose as the body last left it.
    Vector3f m_SyncedPosition;
    Quaternionf m_SyncedRotation;
    bool m_PendingKinematicMove;
    BodyPose m_PreviousPose;
    int32_t m_AppliedCollisionDetection;
    // The solver counts the actor had; 0 until the first actor takes the manager's.
    uint32_t m_SolverPositionIterations;
    uint32_t m_SolverVelocityIterations;
    Rigidbody* m_ParentBody = nullptr;

    Vector3f m_AccumulatedForce;
    int32_t m_ForceCount;
    int32_t m_ExplosionCount;
};
