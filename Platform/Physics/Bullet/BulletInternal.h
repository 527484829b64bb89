#pragma once
// The Bullet back end's classes, shared by its files (one per area:
// foundation and materials, shapes and mass, actors, worlds).
//
// Every actor is one btRigidBody over a btCompoundShape (its only child
// itself when that child sits on the mass frame): static actors have
// mass 0 and their compound in the actor's frame; a dynamic actor's compound
// is centred on its centre of mass, so the body's transform is the mass frame
// and the actor's pose is that frame times the inverse mass-frame pose.
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Platform/Physics/Bullet/BulletPairTable.h"

namespace PhysicsKit
{
class BulletFoundation;
class BulletWorld;
struct BulletActorCore;

inline btVector3 ToBullet(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBullet(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBullet(const Pose& pose)
{
    return btTransform(ToBullet(pose.q), ToBullet(pose.p));
}
inline Vec3 FromBullet(const btVector3& v)
{
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline Quat FromBullet(const btQuaternion& q)
{
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
}
inline Pose FromBullet(const btTransform& transform)
{
    return {FromBullet(transform.getRotation()), FromBullet(transform.getOrigin())};
}

// Bullet writes into every block it asks for without a check, so a null one
// would crash inside it. A set-up that needs large blocks asks for them here
// first: false when the allocator has not them all (none is kept then).
// Otherwise each is handed to this thread's next Bullet request of its size,
// until DropBulletReservations frees those not asked for. Sizes as Bullet asks
// for them, for blocks of 16-byte alignment.
constexpr size_t kMaxReservedBulletBlocks = 2;
bool ReserveBulletBlocks(const size_t* sizes, size_t count);
void DropBulletReservations();

class BulletFoundation final : public Foundation
{
public:
    BulletFoundation(AllocatorCallback& allocator, ErrorCallback& errors);
    void SetErrorLevel(uint32_t mask) override { m_ErrorMask = mask; }
    uint32_t GetErrorLevel() const override { return m_ErrorMask; }
    ErrorCallback& GetErrorCallback() override { return m_Errors; }
    AllocatorCallback& GetAllocatorCallback() override { return m_Allocator; }
    void Release() override;
    // Reports through the error callback when the code is in the mask.
    void Report(int32_t code, const char* message, const char* file, int32_t line);

private:
    ~BulletFoundation() override;
    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
    uint32_t m_ErrorMask = 0xFFFFFFFFu;
};

// Reports a refused non-finite value; answers whether the value may pass.
bool AcceptFinite(BulletFoundation& foundation, bool finite, const char* what);

class BulletPhysics;

class BulletMaterial final : public Material
{
public:
    BulletMaterial(BulletPhysics& owner, float staticFriction, float dynamicFriction, float restitution);
    void SetStaticFriction(float friction) override;
    void SetDynamicFriction(float friction) override;
    void SetRestitution(float restitution) override;
    float GetStaticFriction() const override { return m_StaticFriction; }
    float GetDynamicFriction() const override { return m_DynamicFriction; }
    float GetRestitution() const override { return m_Restitution; }
    void Release() override;

private:
    ~BulletMaterial() override = default;
    BulletPhysics& m_Owner;
    float m_StaticFriction;
    float m_DynamicFriction;
    float m_Restitution;
};

class BulletPhysics final : public Physics
{
public:
    BulletPhysics(BulletFoundation& foundation, const TolerancesScale& scale);
    Foundation& GetFoundation() override { return m_Foundation; }
    BulletFoundation& GetBulletFoundation() { return m_Foundation; }
    const TolerancesScale& GetTolerancesScale() const override { return m_Scale; }
    Material* CreateMaterial(float staticFriction, float dynamicFriction, float restitution) override;
    uint32_t GetMaterialCount() const override { return static_cast<uint32_t>(m_Materials.size()); }
    uint32_t GetMaterials(Material** buffer, uint32_t capacity) const override;
    World* CreateWorld(const WorldDescriptor& descriptor) override;
    StaticActor* CreateStaticActor(const Pose& pose) override;
    DynamicActor* CreateDynamicActor(const Pose& pose) override;
    void Release() override;
    void ForgetMaterial(BulletMaterial& material);

private:
    ~BulletPhysics() override = default;
    BulletFoundation& m_Foundation;
    TolerancesScale m_Scale;
    std::vector<BulletMaterial*> m_Materials;
};

// A shape's mass properties per unit mass, in its own frame: the volume it
// weighs with, its centre of mass, and its inertia tensor about that centre.
struct ShapeMassProperties
{
    float volume = 0.0f;
    btVector3 centre{0, 0, 0};
    btMatrix3x3 unitInertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
};
ShapeMassProperties ComputeShapeMassProperties(const Geometry& geometry, const btCollisionShape& shape);

class BulletShape final : public Shape
{
public:
    BulletShape(BulletActorCore& actor, const Geometry& geometry, Material& material, uint32_t flags);
    const Geometry& GetGeometry() const override { return m_Geometry; }
    void SetGeometry(const Geometry& geometry) override;
    uint32_t GetFlags() const override { return m_Flags; }
    void SetFlag(ShapeFlag flag, bool value) override;
    void SetSimulationFilterData(const FilterData& data) override;
    FilterData GetSimulationFilterData() const override { return m_SimulationFilter; }
    void SetQueryFilterData(const FilterData& data) override { m_QueryFilter = data; }
    FilterData GetQueryFilterData() const override { return m_QueryFilter; }
    void SetLocalPose(const Pose& pose) override;
    Pose GetLocalPose() const override { return m_LocalPose; }
    void SetContactOffset(float offset) override;
    float GetContactOffset() const override { return m_ContactOffset; }
    void SetRestOffset(float offset) override;
    float GetRestOffset() const override { return m_RestOffset; }
    Material* GetMaterial() const override { return m_Material; }
    void SetMaterial(Material& material) override { m_Material = &material; }
    Actor* GetActor() const override;
    Bounds GetWorldBounds(const Pose& actorPose) const override;
    bool Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, const Pose& shapePose, uint32_t hitFlags,
               RaycastHit& hit) const override;
    void SetUserData(void* data) override { m_UserData = data; }
    void* GetUserData() const override { return m_UserData; }
    void Release() override;

    // Whether the shape takes part in contacts or triggers.
    bool Collides() const { return (m_Flags & (kShapeSimulation | kShapeTrigger)) != 0; }
    bool IsTrigger() const { return (m_Flags & kShapeTrigger) != 0; }
    btCollisionShape& GetCollisionShape() { return *m_CollisionShape; }
    const btCollisionShape& GetCollisionShape() const { return *m_CollisionShape; }
    const ShapeMassProperties& GetMassProperties() const { return m_MassProperties; }
    const BulletActorCore& GetActorCore() const { return m_Actor; }
    void Destroy();

private:
    ~BulletShape() override;
    BulletActorCore& m_Actor;
    Geometry m_Geometry;
    uint32_t m_Flags;
    FilterData m_SimulationFilter;
    FilterData m_QueryFilter;
    Pose m_LocalPose;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
    Material* m_Material;
    void* m_UserData = nullptr;
    btCollisionShape* m_CollisionShape;
    ShapeMassProperties m_MassProperties;
};

// What static and dynamic actors share: the body, its compound, the shapes.
struct BulletActorCore
{
    BulletActorCore(BulletPhysics& physics, Actor& self, ActorType type, const Pose& pose);
    ~BulletActorCore();
    // Rebuilds the compound from the colliding shapes and makes the world
    // filter the actor's pairs again.
    void RebuildCompound();
    // Re-adds the body to its world so that its pairs pass the filter again.
    void Refilter();
    Pose GetActorPose() const;
    void SetActorPose(const Pose& pose);
    void RemoveShape(BulletShape& shape);
    bool IsKinematic() const { return (bodyFlags & kBodyKinematic) != 0; }
    // The world's gravity on the body, or none when the body ignores gravity.
    void ApplyGravity();
    // A continuous body's swept sphere from its colliding shapes; none without the flag.
    void ApplyContinuousDetection();

    BulletPhysics& physics;
    Actor& self;
    ActorType type;
    void* userData = nullptr;
    BulletWorld* world = nullptr;
    std::vector<BulletShape*> shapes;
    btCompoundShape compound;
    btRigidBody* body = nullptr;
    // Mass frame in the actor's frame (identity for static actors).
    Pose massFrame;
    float mass = 1.0f;
    Vec3 inertia{1.0f, 1.0f, 1.0f};
    uint32_t bodyFlags = 0;
    bool hasTarget = false;
    Pose target;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float sleepThreshold = 0.005f;
    float maxAngularVelocity = 7.0f;
    uint32_t positionIterations = 4;
    uint32_t velocityIterations = 1;
};

// The shared part of an actor made by the Bullet back end.
BulletActorCore& CoreOf(Actor& actor);

// Bullet keeps a body asleep once it has rested this long (seconds); the
// kit's bodies fall asleep after 0.4 s at rest.
constexpr float kBulletRestTimeBeforeSleep = 0.4f;
// The velocity thresholds Bullet compares with, from the kit's sleep energy.
float BulletSleepVelocityFromEnergy(float massNormalisedEnergy);

// A world's touching shape pairs of the last step and the reports waiting
// for the next fetch: contact pairs found, persisting and lost, trigger pairs
// found and lost, and the lost pairs of shapes and actors that left between
// steps (flagged removed).
class BulletPairReports
{
public:
    // After a step, on the step's thread: this step's pairs against the last step's.
    void Collect(const BulletWorld& world, btDispatcher& dispatcher);
    // A released shape's pairs, or the pairs of an actor leaving the world.
    void ForgetShape(const BulletShape& shape);
    void ForgetActor(const BulletActorCore& actor);
    // Hands the waiting reports to the callback (when there is one) and drops them.
    void Deliver(SimulationEventCallback* callback);

private:
    struct TouchingPair
    {
        const BulletActorCore* cores[2] = {nullptr, nullptr};
        const BulletShape* bulletShapes[2] = {nullptr, nullptr};
        Actor* actors[2] = {nullptr, nullptr};
        Shape* shapes[2] = {nullptr, nullptr};
        uint16_t pairFlags = 0;
        bool trigger = false;
        uint32_t firstPoint = 0;
        uint32_t pointCount = 0;
    };
    struct PendingContact
    {
        ContactPairHeader header;
        ContactPair pair;
        uint32_t firstPoint = 0;
    };
    // A point of this step's manifolds, with the index of its pair.
    struct StepPoint
    {
        uint32_t pair = 0;
        ContactPoint point;
    };
    // This step's pair of the two shapes, added when it is new and the
    // filter lets it through; the index into m_Current, or -1.
    int64_t PairOf(const BulletWorld& world, const BulletActorCore& coreA, const BulletShape& shapeA, const BulletActorCore& coreB,
                   const BulletShape& shapeB);
    // Lays this step's points out pair by pair, in manifold order within each pair.
    void GatherPoints();
    // points: the pair's points of this step, or null.
    void Report(const TouchingPair& pair, uint32_t event, uint32_t headerRemoved, uint32_t pairRemoved, const ContactPoint* points);
    // Removes the pairs the predicate picks, reporting each lost with the removed flags it answers.
    template <class Removed>
    void ForgetPairs(Removed removed);

    std::vector<TouchingPair> m_Touching;
    std::vector<TouchingPair> m_Current;
    std::vector<ContactPoint> m_CurrentPoints;
    std::vector<StepPoint> m_StepPoints;
    std::vector<uint8_t> m_TouchingSeen;
    BulletPairTable m_Table;
    std::vector<PendingContact> m_Contacts;
    std::vector<ContactPoint> m_Points;
    std::vector<TriggerPair> m_Triggers;
};

class BulletWorld final : public World
{
public:
    // Null, with an out-of-memory report, when Bullet's large blocks cannot be had.
    static BulletWorld* Create(BulletPhysics& physics, const WorldDescriptor& descriptor);
    void AddActor(Actor& actor) override;
    void RemoveActor(Actor& actor) override;
    uint32_t GetActorCount(ActorType type) const override;
    uint32_t GetActors(ActorType type, Actor** buffer, uint32_t capacity, uint32_t start) const override;
    void SetGravity(const Vec3& gravity) override;
    Vec3 GetGravity() const override { return m_Gravity; }
    void SetBounceThresholdVelocity(float velocity) override;
    float GetBounceThresholdVelocity() const override { return m_BounceThreshold; }
    void SetFrictionType(int32_t type) override { m_FrictionType = type; }
    int32_t GetFrictionType() const override { return m_FrictionType; }
    uint32_t GetFlags() const override { return m_Flags; }
    BroadPhaseKind GetBroadPhaseKind() const override { return m_BroadPhase; }
    uint32_t AddBroadPhaseRegion(const Bounds& bounds) override;
    bool RemoveBroadPhaseRegion(uint32_t handle) override;
    uint32_t GetBroadPhaseRegionCount() const override { return static_cast<uint32_t>(m_Regions.size()); }
    WorldStatistics GetStatistics() const override;
    void Simulate(float elapsed, Task* completion) override;
    bool FetchResults(bool block) override;
    void SetSimulationEventCallback(SimulationEventCallback* callback) override { m_EventCallback = callback; }
    SimulationEventCallback* GetSimulationEventCallback() const override { return m_EventCallback; }
    void Raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHitCallback& hits, uint32_t hitFlags,
                 const QueryFilterData& filterData, QueryFilterCallback* filter) const override;
    void Overlap(const Geometry& geometry, const Pose& pose, OverlapHitCallback& hits, const QueryFilterData& filterData,
                 QueryFilterCallback* filter) const override;
    void Sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, SweepHitCallback& hits, uint32_t hitFlags,
               const QueryFilterData& filterData, QueryFilterCallback* filter) const override;
    void Release() override;

    // The filter's answer for two bodies over their colliding shape pairs:
    // false when every pair is suppressed; flags the union of the pairs'.
    bool FilterPair(const btCollisionObject& a, const btCollisionObject& b, uint16_t& pairFlags) const;
    // The filter's answer for one shape pair: false when it is suppressed or killed.
    bool FilterShapePair(const BulletActorCore& actorA, const BulletShape& shapeA, const BulletActorCore& actorB, const BulletShape& shapeB,
                         uint16_t& pairFlags) const;
    // A shape released while its actor is in this world: its pairs are lost.
    void ForgetShape(const BulletShape& shape) { m_Reports.ForgetShape(shape); }
    btDiscreteDynamicsWorld& GetDynamicsWorld() { return *m_DynamicsWorld; }
    const btDbvtBroadphase& GetBroadphase() const { return *m_Broadphase; }
    void ForgetActor(BulletActorCore& core);
    // Runs one step of elapsed seconds and collects its reports.
    void RunStep(float elapsed);

private:
    BulletWorld(BulletPhysics& physics, const WorldDescriptor& descriptor);
    ~BulletWorld() override;
    class KitDispatcher;
    class KitOverlapFilter;
    class KitSolver;

    BulletPhysics& m_Physics;
    FilterFunction m_Filter;
    BroadPhaseKind m_BroadPhase;
    uint32_t m_Flags;
    Vec3 m_Gravity;
    float m_BounceThreshold;
    int32_t m_FrictionType = 0;
    std::vector<std::pair<uint32_t, Bounds>> m_Regions;
    uint32_t m_NextRegionHandle = 0;
    std::vector<BulletActorCore*> m_Actors[2];
    btDefaultCollisionConfiguration* m_Configuration;
    KitDispatcher* m_CollisionDispatcher;
    btDbvtBroadphase* m_Broadphase;
    KitOverlapFilter* m_OverlapFilter;
    KitSolver* m_Solver;
    btDiscreteDynamicsWorld* m_DynamicsWorld;
    BulletPairReports m_Reports;
    SimulationEventCallback* m_EventCallback = nullptr;
    // A step ran and its results wait to be fetched.
    bool m_Stepping = false;
};
} // namespace PhysicsKit
