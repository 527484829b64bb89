#pragma once
// The 3D physics kit: a foundation holding the engine's callbacks, a physics
// object that makes materials, shapes, actors and worlds, and the worlds that
// simulate them. Every object is released by its owner through Release.
//
// Values that are not finite never reach the simulation: a setter given one
// reports an invalid-parameter error through the foundation's error callback
// and keeps the old value.
//
// Two back ends stand behind these classes: Bullet (the default) and a
// recording fake for tests, installed with SetFoundationFactory.
#include "Platform/Physics/PhysicsKitQueries.h"
#include "Platform/Physics/PhysicsKitTypes.h"

namespace PhysicsKit
{
class Actor;
class DynamicActor;
class Material;
class Physics;
class Shape;
class StaticActor;
class World;

class Foundation
{
public:
    // Codes outside the mask are not reported.
    virtual void SetErrorLevel(uint32_t mask) = 0;
    virtual uint32_t GetErrorLevel() const = 0;
    virtual ErrorCallback& GetErrorCallback() = 0;
    virtual AllocatorCallback& GetAllocatorCallback() = 0;
    virtual void Release() = 0;

protected:
    virtual ~Foundation() = default;
};

class Material
{
public:
    virtual void SetStaticFriction(float friction) = 0;
    virtual void SetDynamicFriction(float friction) = 0;
    virtual void SetRestitution(float restitution) = 0;
    virtual float GetStaticFriction() const = 0;
    virtual float GetDynamicFriction() const = 0;
    virtual float GetRestitution() const = 0;
    virtual void Release() = 0;

protected:
    virtual ~Material() = default;
};

class Shape
{
public:
    virtual const Geometry& GetGeometry() const = 0;
    // A new size of the same primitive kind (sphere, box or capsule); another
    // kind, a mesh or a value that is not finite is refused with an error.
    virtual void SetGeometry(const Geometry& geometry) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlag(ShapeFlag flag, bool value) = 0;
    virtual void SetSimulationFilterData(const FilterData& data) = 0;
    virtual FilterData GetSimulationFilterData() const = 0;
    virtual void SetQueryFilterData(const FilterData& data) = 0;
    virtual FilterData GetQueryFilterData() const = 0;
    // The shape's pose in its actor's frame.
    virtual void SetLocalPose(const Pose& pose) = 0;
    virtual Pose GetLocalPose() const = 0;
    virtual void SetContactOffset(float offset) = 0;
    virtual float GetContactOffset() const = 0;
    virtual void SetRestOffset(float offset) = 0;
    virtual float GetRestOffset() const = 0;
    virtual Material* GetMaterial() const = 0;
    virtual void SetMaterial(Material& material) = 0;
    virtual Actor* GetActor() const = 0;
    // The axis-aligned box around the shape when its actor stands at actorPose.
    virtual Bounds GetWorldBounds(const Pose& actorPose) const = 0;
    // The sweep of a sphere, box or capsule at pose along the unit direction
    // over distance against this shape placed at shapePose (its actor's pose
    // times its local pose); answers whether it hits. A zero direction finds
    // only a shape the geometry already touches. Safe on several threads at
    // once while no step runs.
    virtual bool Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, const Pose& shapePose,
                       uint32_t hitFlags, RaycastHit& hit) const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() const = 0;
    // Detaches the shape from its actor, when it has one, and frees it.
    virtual void Release() = 0;

protected:
    virtual ~Shape() = default;
};

class Actor
{
public:
    virtual ActorType GetType() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() const = 0;
    virtual Pose GetGlobalPose() const = 0;
    virtual void SetGlobalPose(const Pose& pose) = 0;
    // The actor takes the shape; it is freed with the actor or by its Release.
    virtual Shape* CreateShape(const Geometry& geometry, Material& material, uint32_t flags) = 0;
    virtual uint32_t GetShapeCount() const = 0;
    virtual Shape* GetShape(uint32_t index) const = 0;
    virtual Bounds GetWorldBounds() const = 0;
    virtual World* GetWorld() const = 0;
    // Removes the actor from its world, when it is in one, and frees it with its shapes.
    virtual void Release() = 0;

protected:
    virtual ~Actor() = default;
};

class StaticActor : public Actor
{
};

class DynamicActor : public Actor
{
public:
    virtual void SetBodyFlag(BodyFlag flag, bool value) = 0;
    virtual uint32_t GetBodyFlags() const = 0;
    // A kinematic actor moves to the target in the next step.
    virtual void SetKinematicTarget(const Pose& target) = 0;
    virtual bool GetKinematicTarget(Pose& target) const = 0;
    virtual Vec3 GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const Vec3& velocity) = 0;
    virtual Vec3 GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const Vec3& velocity) = 0;
    virtual void SetMaxAngularVelocity(float speed) = 0;
    virtual float GetMaxAngularVelocity() const = 0;
    // The mass frame: mass, the inertia's diagonal in the mass frame, the
    // mass frame's pose in the actor's frame.
    virtual void SetMass(float mass) = 0;
    virtual float GetMass() const = 0;
    virtual void SetMassSpaceInertiaTensor(const Vec3& inertia) = 0;
    virtual Vec3 GetMassSpaceInertiaTensor() const = 0;
    virtual void SetCMassLocalPose(const Pose& pose) = 0;
    virtual Pose GetCMassLocalPose() const = 0;
    // Mass, centre of mass and inertia from the simulation shapes, each
    // weighted by its volume, for the given total mass.
    virtual void SetMassAndUpdateInertia(float mass) = 0;
    virtual void SetLinearDamping(float damping) = 0;
    virtual float GetLinearDamping() const = 0;
    virtual void SetAngularDamping(float damping) = 0;
    virtual float GetAngularDamping() const = 0;
    // Mass-normalised kinetic energy below which the actor may fall asleep.
    virtual void SetSleepThreshold(float threshold) = 0;
    virtual float GetSleepThreshold() const = 0;
    virtual bool IsSleeping() const = 0;
    virtual void WakeUp() = 0;
    virtual void PutToSleep() = 0;
    virtual void SetSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations) = 0;
    virtual void GetSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const = 0;
    virtual void AddForce(const Vec3& force, ForceMode mode) = 0;
    virtual void AddTorque(const Vec3& torque, ForceMode mode) = 0;
    virtual void ClearForce() = 0;
    virtual void ClearTorque() = 0;
};

struct WorldDescriptor
{
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    FilterFunction filter = nullptr;
    BroadPhaseKind broadPhase = BroadPhaseKind::kSweepAndPrune;
    uint32_t flags = 0;
    // Where the kit hands its parallel tasks; null runs them on the calling
    // thread. The Bullet back end has none: it steps a world in one serial
    // pass on the thread that calls Simulate.
    Dispatcher* dispatcher = nullptr;
    float bounceThresholdVelocity = 2.0f;
};

struct WorldStatistics
{
    uint32_t staticActors = 0;
    uint32_t dynamicActors = 0;
    uint32_t activeDynamicActors = 0;
    uint32_t shapes = 0;
    uint32_t broadPhaseRegions = 0;
};

class World
{
public:
    virtual void AddActor(Actor& actor) = 0;
    virtual void RemoveActor(Actor& actor) = 0;
    virtual uint32_t GetActorCount(ActorType type) const = 0;
    // Up to capacity actors of the type from start on; answers how many were written.
    virtual uint32_t GetActors(ActorType type, Actor** buffer, uint32_t capacity, uint32_t start = 0) const = 0;
    virtual void SetGravity(const Vec3& gravity) = 0;
    virtual Vec3 GetGravity() const = 0;
    virtual void SetBounceThresholdVelocity(float velocity) = 0;
    virtual float GetBounceThresholdVelocity() const = 0;
    virtual void SetFrictionType(int32_t type) = 0;
    virtual int32_t GetFrictionType() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual BroadPhaseKind GetBroadPhaseKind() const = 0;
    // A broad-phase region; answers its handle.
    virtual uint32_t AddBroadPhaseRegion(const Bounds& bounds) = 0;
    virtual bool RemoveBroadPhaseRegion(uint32_t handle) = 0;
    virtual uint32_t GetBroadPhaseRegionCount() const = 0;
    virtual WorldStatistics GetStatistics() const = 0;
    // Starts one step of elapsed seconds; completion, when given, is run once
    // the step's work is done, the last the world touches of it (the world
    // neither releases it nor touches it after).
    virtual void Simulate(float elapsed, Task* completion = nullptr) = 0;
    // Finishes the step started by Simulate; without block, false while it still runs.
    virtual bool FetchResults(bool block) = 0;
    // Where the step's contact and trigger reports go; null drops them.
    virtual void SetSimulationEventCallback(SimulationEventCallback* callback) = 0;
    virtual SimulationEventCallback* GetSimulationEventCallback() const = 0;
    // Scene queries over the shapes with kShapeSceneQuery, run on the calling
    // thread; several may run at once while no step runs. The ray's
    // direction is a unit vector; a null filter takes every shape as a block.
    virtual void Raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHitCallback& hits, uint32_t hitFlags,
                         const QueryFilterData& filterData, QueryFilterCallback* filter) const = 0;
    // Every shape meeting the geometry (sphere, box or capsule) at the pose.
    virtual void Overlap(const Geometry& geometry, const Pose& pose, OverlapHitCallback& hits, const QueryFilterData& filterData,
                         QueryFilterCallback* filter) const = 0;
    // The geometry (sphere, box or capsule) moved from the pose along the
    // unit direction over distance: the shapes it meets, nearest first as a
    // ray's are; with kHitMtd, shapes it starts in come first, deepest first.
    virtual void Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, SweepHitCallback& hits,
                       uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter) const = 0;
    virtual void Release() = 0;

protected:
    virtual ~World() = default;
};

class Physics
{
public:
    virtual Foundation& GetFoundation() = 0;
    virtual const TolerancesScale& GetTolerancesScale() const = 0;
    virtual Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual uint32_t GetMaterialCount() const = 0;
    // Up to capacity materials, oldest first; answers how many were written.
    virtual uint32_t GetMaterials(Material** buffer, uint32_t capacity) const = 0;
    virtual World* CreateWorld(const WorldDescriptor& descriptor) = 0;
    virtual StaticActor* CreateStaticActor(const Pose& pose) = 0;
    virtual DynamicActor* CreateDynamicActor(const Pose& pose) = 0;
    virtual void Release() = 0;

protected:
    virtual ~Physics() = default;
};

// Creates the foundation, or null when the back end cannot start.
Foundation* CreateFoundation(AllocatorCallback& allocator, ErrorCallback& errors);
// Creates the physics object on a foundation, or null.
Physics* CreatePhysics(Foundation& foundation, const TolerancesScale& scale);

// The back end the two creators above use; null restores Bullet.
struct BackEnd
{
    Foundation* (*createFoundation)(AllocatorCallback& allocator, ErrorCallback& errors);
    Physics* (*createPhysics)(Foundation& foundation, const TolerancesScale& scale);
};
void SetBackEnd(const BackEnd* backEnd);

// Splits the box into subdivisions × subdivisions regions on the horizontal
// axes (Y is up; each region spans the full height). Writes up to capacity
// regions and answers how many there are.
uint32_t CreateRegionsFromWorldBounds(const Bounds& world, uint32_t subdivisions, Bounds* regions, uint32_t capacity);

// Pose arithmetic the engine and the back ends share.
Pose Multiply(const Pose& a, const Pose& b);
Pose Inverse(const Pose& pose);
Vec3 Rotate(const Quat& q, const Vec3& v);
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);
bool IsFinite(const Pose& pose);
} // namespace PhysicsKit
