// The Bullet back end's worlds: one btDiscreteDynamicsWorld over a
// btDbvtBroadphase each. Bullet steps a world in one serial pass, so there
// is no work to share with the dispatcher's threads: handing the pass to one
// would only add the hand-off and move the world's data into another core's
// caches, and the caller waits for it anyway. Simulate runs the pass on the
// calling thread and completes the step; FetchResults delivers it. The filter
// function decides pairs twice: in the broad phase's overlap filter and in
// the near callback before each narrow-phase pass, so a changed matrix or
// changed filter data takes effect at the next step. A pair whose flags do
// not ask for a solved contact (a trigger) gets no contact response.
// Broad-phase regions are kept as bookkeeping; the tree needs none.
#include <algorithm>
#include <cmath>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include "Platform/Physics/Bullet/BulletInternal.h"

namespace PhysicsKit
{
namespace
{
const char kBulletWorldFile[] = "Platform/Physics/Bullet/BulletWorld.cpp";
constexpr uint16_t kKitDefaultPairFlags = kPairSolveContact | kPairDetectDiscreteContact;

BulletActorCore* ActorOf(const btCollisionObject& object)
{
    return static_cast<BulletActorCore*>(object.getUserPointer());
}

uint32_t AttributesOf(const BulletActorCore& actor, const BulletShape& shape)
{
    uint32_t attributes = 0;
    if (shape.IsTrigger())
        attributes |= kFilterObjectTrigger;
    if (actor.IsKinematic())
        attributes |= kFilterObjectKinematic;
    return attributes;
}
} // namespace

class BulletWorld::KitDispatcher final : public btCollisionDispatcher
{
public:
    KitDispatcher(BulletWorld& world, btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration), m_World(world)
    {
        setNearCallback(&KitDispatcher::NearCallback);
    }
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override
    {
        uint16_t flags = 0;
        return btCollisionDispatcher::needsResponse(a, b) && m_World.FilterPair(*a, *b, flags) && (flags & kPairSolveContact) != 0;
    }

private:
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
    {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        uint16_t flags = 0;
        if (!static_cast<KitDispatcher&>(dispatcher).m_World.FilterPair(*a, *b, flags))
            return;
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    }
    BulletWorld& m_World;
};

class BulletWorld::KitOverlapFilter final : public btOverlapFilterCallback
{
public:
    explicit KitOverlapFilter(BulletWorld& world) : m_World(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        uint16_t flags = 0;
        return m_World.FilterPair(*static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                  *static_cast<const btCollisionObject*>(proxy1->m_clientObject), flags);
    }

private:
    BulletWorld& m_World;
};

namespace
{

// The two pools the default collision configuration makes, sized as it
// sizes them: the contact manifolds', and the collision algorithms' (its
// largest algorithm, rounded up past the next 16 bytes).
void GetCollisionPoolSizes(size_t (&sizes)[2])
{
    const btDefaultCollisionConstructionInfo info;
    const size_t largest = std::max({sizeof(btConvexConvexAlgorithm), sizeof(btConvexConcaveCollisionAlgorithm),
                                     sizeof(btCompoundCollisionAlgorithm), sizeof(btCompoundCompoundCollisionAlgorithm),
                                     static_cast<size_t>(info.m_customCollisionAlgorithmMaxElementSize)});
    const size_t algorithmSize = (largest + 16) & ~static_cast<size_t>(15);
    sizes[0] = sizeof(btPersistentManifold) * static_cast<size_t>(info.m_defaultMaxPersistentManifoldPoolSize);
    sizes[1] = algorithmSize * static_cast<size_t>(info.m_defaultMaxCollisionAlgorithmPoolSize);
}
} // namespace

// Bullet solves a step's contacts in two loops of passes: one over the
// velocities, and, with split impulses, one that pushes penetrating shapes
// apart. The bodies' position passes run the second; as the kit's position
// passes solve velocities too, they also run the first, which each velocity
// pass after the first lengthens by one more.
class BulletWorld::KitSolver final : public btSequentialImpulseConstraintSolver
{
public:
    void SetPasses(uint32_t positionPasses, uint32_t velocityPasses, btContactSolverInfo& info)
    {
        m_PositionPasses = static_cast<int>(positionPasses);
        info.m_numIterations = static_cast<int>(positionPasses + velocityPasses - 1);
    }
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                                       int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override
    {
        btContactSolverInfo positionInfo = info;
        positionInfo.m_numIterations = m_PositionPasses;
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints,
                                                                                           numConstraints, positionInfo, debugDrawer);
    }

private:
    int m_PositionPasses = 1;
};

BulletWorld* BulletWorld::Create(BulletPhysics& physics, const WorldDescriptor& descriptor)
{
    // The pools are the world's large blocks (megabytes): without them the
    // world fails here rather than inside Bullet's set-up.
    size_t sizes[2];
    GetCollisionPoolSizes(sizes);
    if (!ReserveBulletBlocks(sizes, 2))
    {
        physics.GetBulletFoundation().Report(kErrorOutOfMemory, "Physics::CreateWorld: out of memory for the world's collision pools.",
                                             kBulletWorldFile, __LINE__);
        return nullptr;
    }
    BulletWorld* const world = new BulletWorld(physics, descriptor);
    DropBulletReservations();
    return world;
}

BulletWorld::BulletWorld(BulletPhysics& physics, const WorldDescriptor& descriptor)
    : m_Physics(physics), m_Filter(descriptor.filter), m_BroadPhase(descriptor.broadPhase), m_Flags(descriptor.flags),
      m_Gravity(descriptor.gravity), m_BounceThreshold(descriptor.bounceThresholdVelocity)
{
    m_Configuration = new btDefaultCollisionConfiguration();
    m_CollisionDispatcher = new KitDispatcher(*this, m_Configuration);
    m_Broadphase = new btDbvtBroadphase();
    m_OverlapFilter = new KitOverlapFilter(*this);
    m_Broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_OverlapFilter);
    m_Solver = new KitSolver();
    m_DynamicsWorld = new btDiscreteDynamicsWorld(m_CollisionDispatcher, m_Broadphase, m_Solver, m_Configuration);
    m_DynamicsWorld->setGravity(ToBullet(m_Gravity));
    m_DynamicsWorld->getSolverInfo().m_splitImpulse = 1;
}

BulletWorld::~BulletWorld()
{
    for (std::vector<BulletActorCore*>& actors : m_Actors)
    {
        for (BulletActorCore* actor : actors)
        {
            m_DynamicsWorld->removeRigidBody(actor->body);
            actor->world = nullptr;
        }
    }
    delete m_DynamicsWorld;
    delete m_Solver;
    delete m_OverlapFilter;
    delete m_Broadphase;
    delete m_CollisionDispatcher;
    delete m_Configuration;
}

void BulletWorld::Release()
{
    delete this;
}

bool BulletWorld::FilterShapePair(const BulletActorCore& actorA, const BulletShape& shapeA, const BulletActorCore& actorB,
                                  const BulletShape& shapeB, uint16_t& pairFlags) const
{
    pairFlags = kKitDefaultPairFlags;
    if (m_Filter)
    {
        pairFlags = 0;
        const uint16_t answer = m_Filter(AttributesOf(actorA, shapeA), shapeA.GetSimulationFilterData(), AttributesOf(actorB, shapeB),
                                         shapeB.GetSimulationFilterData(), pairFlags);
        return (answer & (kFilterKill | kFilterSuppress)) == 0;
    }
    if (shapeA.IsTrigger() || shapeB.IsTrigger())
        pairFlags = kPairNotifyTouchFound | kPairNotifyTouchLost | kPairDetectDiscreteContact;
    return true;
}

bool BulletWorld::FilterPair(const btCollisionObject& a, const btCollisionObject& b, uint16_t& pairFlags) const
{
    const BulletActorCore* actorA = ActorOf(a);
    const BulletActorCore* actorB = ActorOf(b);
    pairFlags = 0;
    if (!actorA || !actorB)
        return true;
    bool anyPair = false;
    for (const BulletShape* shapeA : actorA->shapes)
    {
        if (!shapeA->Collides())
            continue;
        for (const BulletShape* shapeB : actorB->shapes)
        {
            uint16_t flags = 0;
            if (!shapeB->Collides() || !FilterShapePair(*actorA, *shapeA, *actorB, *shapeB, flags))
                continue;
            anyPair = true;
            pairFlags |= flags;
        }
    }
    return anyPair;
}

void BulletWorld::AddActor(Actor& actor)
{
    BulletActorCore& core = CoreOf(actor);
    if (core.world)
    {
        m_Physics.GetBulletFoundation().Report(kErrorInvalidOperation, "World::AddActor: the actor is already in a world.", kBulletWorldFile, __LINE__);
        return;
    }
    core.world = this;
    m_Actors[static_cast<int>(core.type)].push_back(&core);
    m_DynamicsWorld->addRigidBody(core.body);
    core.ApplyGravity();
}

void BulletWorld::RemoveActor(Actor& actor)
{
    BulletActorCore& core = CoreOf(actor);
    if (core.world != this)
        return;
    m_DynamicsWorld->removeRigidBody(core.body);
    ForgetActor(core);
}

void BulletWorld::ForgetActor(BulletActorCore& core)
{
    m_Reports.ForgetActor(core);
    std::vector<BulletActorCore*>& actors = m_Actors[static_cast<int>(core.type)];
    actors.erase(std::remove(actors.begin(), actors.end(), &core), actors.end());
    core.world = nullptr;
}

uint32_t BulletWorld::GetActorCount(ActorType type) const
{
    return static_cast<uint32_t>(m_Actors[static_cast<int>(type)].size());
}

uint32_t BulletWorld::GetActors(ActorType type, Actor** buffer, uint32_t capacity, uint32_t start) const
{
    const std::vector<BulletActorCore*>& actors = m_Actors[static_cast<int>(type)];
    uint32_t written = 0;
    for (uint32_t i = start; i < actors.size() && written < capacity; ++i)
        buffer[written++] = &actors[i]->self;
    return written;
}

void BulletWorld::SetGravity(const Vec3& gravity)
{
    if (!AcceptFinite(m_Physics.GetBulletFoundation(), IsFinite(gravity), "World::SetGravity: gravity is not valid."))
        return;
    m_Gravity = gravity;
    m_DynamicsWorld->setGravity(ToBullet(gravity));
    for (BulletActorCore* actor : m_Actors[1])
        actor->ApplyGravity();
}

void BulletWorld::SetBounceThresholdVelocity(float velocity)
{
    if (AcceptFinite(m_Physics.GetBulletFoundation(), std::isfinite(velocity), "World::SetBounceThresholdVelocity: velocity is not valid."))
        m_BounceThreshold = velocity;
}

uint32_t BulletWorld::AddBroadPhaseRegion(const Bounds& bounds)
{
    const uint32_t handle = m_NextRegionHandle++;
    m_Regions.push_back({handle, bounds});
    return handle;
}

bool BulletWorld::RemoveBroadPhaseRegion(uint32_t handle)
{
    const auto found = std::find_if(m_Regions.begin(), m_Regions.end(), [handle](const auto& region) { return region.first == handle; });
    if (found == m_Regions.end())
        return false;
    m_Regions.erase(found);
    return true;
}

WorldStatistics BulletWorld::GetStatistics() const
{
    WorldStatistics statistics;
    statistics.staticActors = GetActorCount(ActorType::kStatic);
    statistics.dynamicActors = GetActorCount(ActorType::kDynamic);
    for (const std::vector<BulletActorCore*>& actors : m_Actors)
    {
        for (const BulletActorCore* actor : actors)
        {
            statistics.shapes += static_cast<uint32_t>(actor->shapes.size());
            if (actor->type == ActorType::kDynamic && actor->body->isActive() && !actor->IsKinematic())
                ++statistics.activeDynamicActors;
        }
    }
    statistics.broadPhaseRegions = GetBroadPhaseRegionCount();
    return statistics;
}

void BulletWorld::Simulate(float elapsed, Task* completion)
{
    if (m_Stepping)
    {
        m_Physics.GetBulletFoundation().Report(kErrorInvalidOperation, "World::Simulate: the previous step has not been fetched.", kBulletWorldFile, __LINE__);
        return;
    }
    if (!AcceptFinite(m_Physics.GetBulletFoundation(), std::isfinite(elapsed) && elapsed > 0.0f, "World::Simulate: elapsed time is not valid."))
        return;
    // Kinematic actors are placed on their targets and move with the speed
    // that takes them there in this step; the most demanding bodies set the
    // solver's passes; materials reach the bodies.
    uint32_t positionPasses = 1;
    uint32_t velocityPasses = 1;
    for (BulletActorCore* actor : m_Actors[1])
    {
        positionPasses = std::max(positionPasses, actor->positionIterations);
        velocityPasses = std::max(velocityPasses, actor->velocityIterations);
        if (actor->IsKinematic() && actor->hasTarget)
        {
            const btTransform from = actor->body->getWorldTransform();
            const btTransform to = ToBullet(Multiply(actor->target, actor->massFrame));
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(from, to, elapsed, linear, angular);
            actor->body->setWorldTransform(to);
            actor->body->setInterpolationWorldTransform(to);
            actor->body->setLinearVelocity(linear);
            actor->body->setAngularVelocity(angular);
            actor->hasTarget = false;
        }
    }
    for (std::vector<BulletActorCore*>& actors : m_Actors)
    {
        for (BulletActorCore* actor : actors)
        {
            if (actor->shapes.empty() || !actor->shapes[0]->GetMaterial())
                continue;
            const Material& material = *actor->shapes[0]->GetMaterial();
            actor->body->setFriction(material.GetDynamicFriction());
            actor->body->setRestitution(material.GetRestitution());
        }
    }
    m_Solver->SetPasses(positionPasses, velocityPasses, m_DynamicsWorld->getSolverInfo());
    RunStep(elapsed);
    m_Stepping = true;
    // The last the world does of the step.
    if (completion)
        completion->Run();
}

void BulletWorld::RunStep(float elapsed)
{
    m_DynamicsWorld->stepSimulation(elapsed, 0);
    for (BulletActorCore* actor : m_Actors[1])
    {
        // Bullet has no speed limit of its own: spins above the actor's
        // maximum are scaled down to it.
        const btVector3 angular = actor->body->getAngularVelocity();
        const btScalar speed = angular.length();
        if (speed > actor->maxAngularVelocity && speed > 0)
            actor->body->setAngularVelocity(angular * (actor->maxAngularVelocity / speed));
    }
    m_Reports.Collect(*this, *m_CollisionDispatcher);
}

bool BulletWorld::FetchResults(bool)
{
    if (!m_Stepping)
        return true;
    m_Stepping = false;
    m_Reports.Deliver(m_EventCallback);
    return true;
}
} // namespace PhysicsKit
