// The Bullet back end's static and dynamic actors.
#include <algorithm>
#include <cmath>
#include "Platform/Physics/Bullet/BulletInternal.h"

namespace PhysicsKit
{
namespace
{
// Names the source in the errors this code words itself. Checks on finite numbers go through
// AcceptFinite, which takes only the foundation, the verdict and the message.
const char kBulletActorFile[] = "Platform/Physics/Bullet/BulletActor.cpp";

// The shape-to-actor parts every actor class answers the same way.
template <class Interface>
class BulletActorBase : public Interface
{
public:
    // The core receives *this before the derived actor is fully constructed. That works because
    // the core's constructor only binds the reference and calls nothing on it.
    BulletActorBase(BulletPhysics& physics, ActorType type, const Pose& pose) : m_Core(physics, *this, type, pose) {}
    ActorType GetType() const override { return m_Core.type; }
    void SetUserData(void* data) override { m_Core.userData = data; }
    void* GetUserData() const override { return m_Core.userData; }
    // Computed from the Bullet body on every call. The body stands at the mass frame, not at the
    // actor's origin, so its own transform must not be handed out as the actor's pose.
    Pose GetGlobalPose() const override { return m_Core.GetActorPose(); }
    void SetGlobalPose(const Pose& pose) override
    {
        if (AcceptFinite(Foundation(), IsFinite(pose), "Actor::SetGlobalPose: pose is not valid."))
            m_Core.SetActorPose(pose);
    }
    Shape* CreateShape(const Geometry& geometry, Material& material, uint32_t flags) override
    {
        // All three sizes must be finite whatever the geometry's type, so a NaN in a field the
        // type does not use still refuses the shape.
        const bool finite = IsFinite(geometry.halfExtents) && std::isfinite(geometry.radius) && std::isfinite(geometry.halfHeight);
        if (!AcceptFinite(Foundation(), finite, "Actor::CreateShape: geometry is not valid."))
            return nullptr;
        const bool mesh = geometry.type == GeometryType::kConvexMesh || geometry.type == GeometryType::kTriangleMesh ||
                          geometry.type == GeometryType::kHeightField;
        // The mesh pointer and scale count only for the three mesh types; other geometries may
        // leave them unset.
        if (mesh && (!geometry.mesh || !IsFinite(geometry.meshScale)))
        {
            Foundation().Report(kErrorInvalidParameter, "Actor::CreateShape: the mesh geometry has no mesh or no valid scale.", kBulletActorFile, __LINE__);
            return nullptr;
        }
        // Bullet simulates no moving triangle mesh or height field: only static and kinematic actors take one.
        const bool concave = geometry.type == GeometryType::kTriangleMesh || geometry.type == GeometryType::kHeightField;
        // Only shapes flagged for simulation are refused: without kShapeSimulation a moving actor
        // may still carry a triangle mesh or height field.
        if (concave && m_Core.type == ActorType::kDynamic && !m_Core.IsKinematic() && (flags & kShapeSimulation) != 0)
        {
            Foundation().Report(kErrorInvalidParameter, "Actor::CreateShape: a triangle mesh or height field shape needs a static or kinematic actor.",
                                kBulletActorFile, __LINE__);
            return nullptr;
        }
        // The core holds the new shape until RemoveShape drops it or the core's destructor calls
        // Destroy on it. Adding a shape leaves mass, inertia and mass frame as they were;
        // SetMassAndUpdateInertia has to be called afterwards for the shape to count in them.
        BulletShape* shape = new BulletShape(m_Core, geometry, material, flags);
        m_Core.shapes.push_back(shape);
        m_Core.RebuildCompound();
        return shape;
    }
    uint32_t GetShapeCount() const override { return static_cast<uint32_t>(m_Core.shapes.size()); }
    Shape* GetShape(uint32_t index) const override { return index < m_Core.shapes.size() ? m_Core.shapes[index] : nullptr; }
    Bounds GetWorldBounds() const override
    {
        const Pose pose = m_Core.GetActorPose();
        // Without shapes the bounds shrink to a point at the actor's position.
        if (m_Core.shapes.empty())
            return {pose.p, pose.p};
        // The union starts from a real shape, not from an empty box at the origin, which would
        // stretch the result to the origin for every actor standing elsewhere.
        Bounds bounds = m_Core.shapes[0]->GetWorldBounds(pose);
        for (const BulletShape* shape : m_Core.shapes)
        {
            const Bounds other = shape->GetWorldBounds(pose);
            bounds.minimum = {std::min(bounds.minimum.x, other.minimum.x), std::min(bounds.minimum.y, other.minimum.y),
                              std::min(bounds.minimum.z, other.minimum.z)};
            bounds.maximum = {std::max(bounds.maximum.x, other.maximum.x), std::max(bounds.maximum.y, other.maximum.y),
                              std::max(bounds.maximum.z, other.maximum.z)};
        }
        return bounds;
    }
    World* GetWorld() const override { return m_Core.world; }
    // Leaves the world first, since the world must not keep a body that the core's destructor is
    // about to delete. The actor's pointer is dead once this returns.
    void Release() override
    {
        if (m_Core.world)
            m_Core.world->RemoveActor(*this);
        delete this;
    }
    BulletActorCore& Core() { return m_Core; }

protected:
    BulletFoundation& Foundation() { return m_Core.physics.GetBulletFoundation(); }
    // All the state of the actor: the Bullet body, its shapes, and the settings as the caller gave
    // them. Getters mostly answer from these settings, because Bullet's own copy can differ, as
    // with the mass of a kinematic actor.
    BulletActorCore m_Core;
};

// Adds nothing to the shared parts; mass, velocity and forces exist only on the dynamic actor.
class BulletStaticActor final : public BulletActorBase<StaticActor>
{
public:
    using BulletActorBase::BulletActorBase;
};

// Setters record the accepted value in the core and, where Bullet has a counterpart, push it to
// the body. A rejected value changes neither.
class BulletDynamicActor final : public BulletActorBase<DynamicActor>
{
public:
    BulletDynamicActor(BulletPhysics& physics, const Pose& pose) : BulletActorBase(physics, ActorType::kDynamic, pose)
    {
        // The core creates every body with mass 0, which Bullet treats as static, so the core's
        // mass, damping and sleep settings have to be pushed before the body can move.
        ApplyMassProperties();
        m_Core.body->setDamping(m_Core.linearDamping, m_Core.angularDamping);
        SetSleepThreshold(m_Core.sleepThreshold);
    }
    void SetBodyFlag(BodyFlag flag, bool value) override
    {
        // The bits change before the branches below, because ApplyContinuousDetection and
        // ApplyGravity read bodyFlags instead of taking the new value. Any other flag is only
        // stored.
        m_Core.bodyFlags = value ? (m_Core.bodyFlags | flag) : (m_Core.bodyFlags & ~static_cast<uint32_t>(flag));
        btRigidBody& body = *m_Core.body;
        if (flag == kBodyKinematic)
        {
            const int collisionFlags = body.getCollisionFlags();
            body.setCollisionFlags(value ? (collisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT)
                                         : (collisionFlags & ~btCollisionObject::CF_KINEMATIC_OBJECT));
            // A kinematic body must keep taking part in each step, so it may not fall asleep. The
            // forced call is needed on the way back: Bullet's plain setter ignores a change while
            // the state is DISABLE_DEACTIVATION.
            body.forceActivationState(value ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            // A target set earlier does not survive the switch, nor does it survive setting the
            // flag again on an actor that is already kinematic.
            m_Core.hasTarget = false;
            ApplyMassProperties();
            m_Core.Refilter();
        }
        else if (flag == kBodyEnableCcd)
            m_Core.ApplyContinuousDetection();
        else if (flag == kBodyDisableGravity)
            m_Core.ApplyGravity();
    }
    uint32_t GetBodyFlags() const override { return m_Core.bodyFlags; }
    void SetKinematicTarget(const Pose& target) override
    {
        if (!m_Core.IsKinematic())
        {
            Foundation().Report(kErrorInvalidOperation, "DynamicActor::SetKinematicTarget: the actor is not kinematic.", kBulletActorFile, __LINE__);
            return;
        }
        if (!AcceptFinite(Foundation(), IsFinite(target), "DynamicActor::SetKinematicTarget: target is not valid."))
            return;
        // Only recorded: the body's transform stays as it is during this call.
        m_Core.target = target;
        m_Core.hasTarget = true;
    }
    // Returns false and leaves the caller's pose untouched when no target is pending.
    bool GetKinematicTarget(Pose& target) const override
    {
        if (!m_Core.hasTarget)
            return false;
        target = m_Core.target;
        return true;
    }
    Vec3 GetLinearVelocity() const override { return FromBullet(m_Core.body->getLinearVelocity()); }
    void SetLinearVelocity(const Vec3& velocity) override
    {
        if (!AcceptFinite(Foundation(), IsFinite(velocity), "DynamicActor::SetLinearVelocity: velocity is not valid."))
            return;
        m_Core.body->setLinearVelocity(ToBullet(velocity));
        // Bullet does not integrate a sleeping body, so without waking it the new velocity would
        // have no effect.
        m_Core.body->activate(true);
    }
    Vec3 GetAngularVelocity() const override { return FromBullet(m_Core.body->getAngularVelocity()); }
    void SetAngularVelocity(const Vec3& velocity) override
    {
        if (!AcceptFinite(Foundation(), IsFinite(velocity), "DynamicActor::SetAngularVelocity: velocity is not valid."))
            return;
        m_Core.body->setAngularVelocity(ToBullet(velocity));
        m_Core.body->activate(true);
    }
    void SetMaxAngularVelocity(float speed) override
    {
        // Kept in the core alone; the body's present spin is not cut down here.
        if (AcceptFinite(Foundation(), std::isfinite(speed) && speed >= 0.0f, "DynamicActor::SetMaxAngularVelocity: speed is not valid."))
            m_Core.maxAngularVelocity = speed;
    }
    float GetMaxAngularVelocity() const override { return m_Core.maxAngularVelocity; }
    void SetMass(float mass) override
    {
        // Zero is allowed and makes the body immovable (see ApplyMassProperties), unlike in
        // SetMassAndUpdateInertia, which needs a mass above 0.
        if (!AcceptFinite(Foundation(), std::isfinite(mass) && mass >= 0.0f, "DynamicActor::SetMass: mass is not valid."))
            return;
        m_Core.mass = mass;
        ApplyMassProperties();
    }
    float GetMass() const override { return m_Core.mass; }
    void SetMassSpaceInertiaTensor(const Vec3& inertia) override
    {
        if (!AcceptFinite(Foundation(), IsFinite(inertia), "DynamicActor::SetMassSpaceInertiaTensor: inertia is not valid."))
            return;
        // Moments about the axes of the mass frame, not of the actor. Bullet turns a zero
        // component into a zero inverse, so torque cannot turn the body about that axis.
        m_Core.inertia = inertia;
        ApplyMassProperties();
    }
    // The tensor kept for the actor, also while it is kinematic (Bullet then holds none).
    Vec3 GetMassSpaceInertiaTensor() const override { return m_Core.inertia; }
    void SetCMassLocalPose(const Pose& pose) override
    {
        if (!AcceptFinite(Foundation(), IsFinite(pose), "DynamicActor::SetCMassLocalPose: pose is not valid."))
            return;
        // Must be read while the old mass frame is in force. With the actor at x = 10 and a frame
        // moving from x = 0 to x = 2, the body goes from 10 to 12 and the actor stays at 12 - 2 =
        // 10; read after the change, the pose would come out as 8.
        const Pose actorPose = m_Core.GetActorPose();
        m_Core.massFrame = pose;
        m_Core.SetActorPose(actorPose);
        // The compound's children are placed relative to the mass frame, so they all have to be
        // placed anew.
        m_Core.RebuildCompound();
    }
    Pose GetCMassLocalPose() const override { return m_Core.massFrame; }
    void SetMassAndUpdateInertia(float mass) override;
    void SetLinearDamping(float damping) override
    {
        if (!AcceptFinite(Foundation(), std::isfinite(damping) && damping >= 0.0f, "DynamicActor::SetLinearDamping: damping is not valid."))
            return;
        m_Core.linearDamping = damping;
        // Bullet takes both dampings in one call, so the angular one is passed again unchanged.
        m_Core.body->setDamping(m_Core.linearDamping, m_Core.angularDamping);
    }
    float GetLinearDamping() const override { return m_Core.linearDamping; }
    void SetAngularDamping(float damping) override
    {
        if (!AcceptFinite(Foundation(), std::isfinite(damping) && damping >= 0.0f, "DynamicActor::SetAngularDamping: damping is not valid."))
            return;
        m_Core.angularDamping = damping;
        m_Core.body->setDamping(m_Core.linearDamping, m_Core.angularDamping);
    }
    float GetAngularDamping() const override { return m_Core.angularDamping; }
    void SetSleepThreshold(float threshold) override
    {
        if (!AcceptFinite(Foundation(), std::isfinite(threshold) && threshold >= 0.0f, "DynamicActor::SetSleepThreshold: threshold is not valid."))
            return;
        m_Core.sleepThreshold = threshold;
        // The threshold is an energy while Bullet compares speeds. The one converted number serves
        // as both the linear and the angular limit.
        const float speed = BulletSleepVelocityFromEnergy(threshold);
        m_Core.body->setSleepingThresholds(speed, speed);
    }
    float GetSleepThreshold() const override { return m_Core.sleepThreshold; }
    // A body that Bullet merely wants to deactivate still counts as awake.
    bool IsSleeping() const override { return m_Core.body->getActivationState() == ISLAND_SLEEPING; }
    void WakeUp() override { m_Core.body->activate(true); }
    void PutToSleep() override
    {
        // A kinematic body has to keep its DISABLE_DEACTIVATION state.
        if (m_Core.IsKinematic())
            return;
        m_Core.body->setLinearVelocity(btVector3(0, 0, 0));
        m_Core.body->setAngularVelocity(btVector3(0, 0, 0));
        // Forces gathered since the last step would otherwise act when the body wakes.
        m_Core.body->clearForces();
        m_Core.body->forceActivationState(ISLAND_SLEEPING);
    }
    void SetSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations) override
    {
        // Out-of-range counts are clamped without an error: 0 becomes 1, and 1000 becomes 255.
        m_Core.positionIterations = std::clamp(positionIterations, 1u, 255u);
        m_Core.velocityIterations = std::clamp(velocityIterations, 1u, 255u);
    }
    void GetSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const override
    {
        positionIterations = m_Core.positionIterations;
        velocityIterations = m_Core.velocityIterations;
    }
    void AddForce(const Vec3& force, ForceMode mode) override
    {
        // A force that is not finite is reported even for a kinematic actor; a valid one is then
        // ignored silently.
        if (!AcceptFinite(Foundation(), IsFinite(force), "DynamicActor::AddForce: force is not valid.") || m_Core.IsKinematic())
            return;
        btRigidBody& body = *m_Core.body;
        const btVector3 value = ToBullet(force);
        switch (mode)
        {
            case ForceMode::kForce: body.applyCentralForce(value); break;
            // Bullet divides the force by the mass again: an acceleration of 3 on mass 2 becomes a
            // force of 6, which yields 3.
            case ForceMode::kAcceleration: body.applyCentralForce(value * m_Core.mass); break;
            case ForceMode::kImpulse: body.applyCentralImpulse(value); break;
            // Independent of the mass and effective at once, whereas the two force modes gather
            // until the step.
            case ForceMode::kVelocityChange: body.setLinearVelocity(body.getLinearVelocity() + value); break;
        }
        body.activate(true);
    }
    void AddTorque(const Vec3& torque, ForceMode mode) override
    {
        if (!AcceptFinite(Foundation(), IsFinite(torque), "DynamicActor::AddTorque: torque is not valid.") || m_Core.IsKinematic())
            return;
        btRigidBody& body = *m_Core.body;
        const btVector3 value = ToBullet(torque);
        switch (mode)
        {
            case ForceMode::kForce: body.applyTorque(value); break;
            // Torque is inertia times angular acceleration. Bullet keeps only the inverse world
            // tensor, so it is inverted back to get the inertia.
            case ForceMode::kAcceleration: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * value); break;
            case ForceMode::kImpulse: body.applyTorqueImpulse(value); break;
            case ForceMode::kVelocityChange: body.setAngularVelocity(body.getAngularVelocity() + value); break;
        }
        body.activate(true);
    }
    void ClearForce() override
    {
        // Bullet can only clear force and torque together, so the torque is copied first and put
        // back. ClearTorque does the same the other way round.
        const btVector3 torque = m_Core.body->getTotalTorque();
        m_Core.body->clearForces();
        m_Core.body->applyTorque(torque);
    }
    void ClearTorque() override
    {
        const btVector3 force = m_Core.body->getTotalForce();
        m_Core.body->clearForces();
        m_Core.body->applyCentralForce(force);
    }

private:
    void ApplyMassProperties()
    {
        // Kinematic bodies and bodies of mass 0 move only as they are told.
        btRigidBody& body = *m_Core.body;
        // Mass 0 also makes Bullet flag the body as static. The core's mass and inertia stay
        // untouched, so leaving the kinematic state brings them back.
        if (m_Core.IsKinematic() || m_Core.mass <= 0.0f)
            body.setMassProps(0, btVector3(0, 0, 0));
        else
            body.setMassProps(m_Core.mass, ToBullet(m_Core.inertia));
        // The world-space inverse inertia is derived from the local one and the body's rotation,
        // and AddTorque reads it.
        body.updateInertiaTensor();
        // A change between zero and nonzero mass alters how Bullet groups the body, which it
        // settles only when the body is added.
        if (m_Core.world)
            m_Core.Refilter();
    }
};

// Spreads the mass over the simulated shapes at one uniform density. A first pass finds the common
// centre, a second one the inertia about it; the principal axes of that tensor then become the
// mass frame. Overlapping volume counts once for each shape.
void BulletDynamicActor::SetMassAndUpdateInertia(float mass)
{
    if (!AcceptFinite(Foundation(), std::isfinite(mass) && mass > 0.0f, "DynamicActor::SetMassAndUpdateInertia: mass is not valid."))
        return;
    // Each simulated shape weighs by its volume at its own centre of mass.
    float volume = 0.0f;
    btVector3 centre(0, 0, 0);
    for (const BulletShape* shape : m_Core.shapes)
    {
        if ((shape->GetFlags() & kShapeSimulation) == 0)
            continue;
        const ShapeMassProperties& solid = shape->GetMassProperties();
        volume += solid.volume;
        // Sums volume-weighted centres in the actor frame. Volume 1 at x = 0 and volume 3 at x = 4
        // give 12, which divided by the total of 4 puts the centre at x = 3.
        centre += ToBullet(shape->GetLocalPose()) * solid.centre * solid.volume;
    }
    // With no simulated volume there is nothing to divide by. The actor gets equal moments, such
    // as 5, 5, 5 for mass 5, about a default mass frame.
    if (volume <= 0.0f)
    {
        m_Core.mass = mass;
        m_Core.inertia = {mass, mass, mass};
        SetCMassLocalPose(Pose{});
        ApplyMassProperties();
        return;
    }
    centre /= volume;
    // Each shape's inertia turned into the actor frame and moved to the
    // common centre (parallel axes), then diagonalised into the mass frame.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const BulletShape* shape : m_Core.shapes)
    {
        if ((shape->GetFlags() & kShapeSimulation) == 0)
            continue;
        const ShapeMassProperties& solid = shape->GetMassProperties();
        // The share by volume: of mass 8, volumes 1 and 3 receive 2 and 6.
        const btScalar shapeMass = mass * solid.volume / volume;
        const btTransform pose = ToBullet(shape->GetLocalPose());
        const btMatrix3x3& rotation = pose.getBasis();
        // Still the inertia per unit of mass, about the shape's own centre, but now along the
        // actor's axes.
        btMatrix3x3 turned = rotation * solid.unitInertia * rotation.transpose();
        const btVector3 d = pose * solid.centre - centre;
        const btScalar d2 = d.length2();
        // Scales by the shape's mass and adds the parallel-axis term. Mass 2 at d = (-3, 0, 0)
        // adds 0 to the x moment and 2 * 9 = 18 to both y and z.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                turned[i][j] = turned[i][j] * shapeMass + shapeMass * ((i == j ? d2 : 0) - d[i] * d[j]);
        tensor = btMatrix3x3(tensor[0] + turned[0], tensor[1] + turned[1], tensor[2] + turned[2]);
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Leaves the principal moments on the tensor's diagonal and the rotation from the principal
    // axes to the actor's axes in axes.
    tensor.diagonalize(axes, btScalar(1e-9), 32);
    btQuaternion frameRotation;
    axes.getRotation(frameRotation);
    m_Core.mass = mass;
    m_Core.inertia = {static_cast<float>(tensor[0][0]), static_cast<float>(tensor[1][1]), static_cast<float>(tensor[2][2])};
    SetCMassLocalPose(Pose{FromBullet(frameRotation), FromBullet(centre)});
    // Has to follow the new mass frame: that call turned the body, and the world inertia depends
    // on the body's rotation.
    ApplyMassProperties();
}
} // namespace

BulletActorCore::BulletActorCore(BulletPhysics& owner, Actor& actor, ActorType actorType, const Pose& pose)
    : physics(owner), self(actor), type(actorType)
{
    // Starts with mass 0, no motion state and the still empty compound. Without a motion state,
    // poses are read from and written to the body directly.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &compound);
    info.m_startWorldTransform = ToBullet(IsFinite(pose) ? pose : Pose{});
    body = new btRigidBody(info);
    // Leads from a Bullet body back to its core.
    body->setUserPointer(this);
    if (type == ActorType::kStatic)
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
}

// The body must already be out of its world, as Release sees to, or the world would be left with a
// dangling pointer.
BulletActorCore::~BulletActorCore()
{
    for (BulletShape* shape : shapes)
        shape->Destroy();
    delete body;
}

Pose BulletActorCore::GetActorPose() const
{
    // The body's transform is the actor's pose times the mass frame, so the frame is undone here:
    // a body at x = 5 with a frame at x = 2 gives an actor at x = 3.
    return Multiply(FromBullet(body->getWorldTransform()), Inverse(massFrame));
}

void BulletActorCore::SetActorPose(const Pose& pose)
{
    const btTransform transform = ToBullet(Multiply(pose, massFrame));
    body->setWorldTransform(transform);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms.
    // Setting both makes the move a jump, not a burst of speed.
    body->setInterpolationWorldTransform(transform);
    // The broad phase follows at once, so queries before the next step see the new pose.
    if (world)
        world->GetDynamicsWorld().updateSingleAabb(body);
    body->activate(true);
}

void BulletActorCore::ApplyGravity()
{
    // Bullet's own flag keeps a later world gravity change off the body too.
    const bool ignores = (bodyFlags & kBodyDisableGravity) != 0;
    const int flags = body->getFlags();
    body->setFlags(ignores ? (flags | BT_DISABLE_WORLD_GRAVITY) : (flags & ~BT_DISABLE_WORLD_GRAVITY));
    // Without a world there is no gravity to take over, so the body gets zero.
    body->setGravity(ignores || !world ? btVector3(0, 0, 0) : ToBullet(world->GetGravity()));
}

// Needed after each change to the set of shapes or to the mass frame; it also renews the swept
// sphere and the body's entry in the world.
void BulletActorCore::RebuildCompound()
{
    while (compound.getNumChildShapes() > 0)
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    // Shape poses are relative to the actor, children relative to the mass frame: a shape at x = 2
    // under a frame at x = 2 becomes a child at 0.
    const Pose toMassFrame = Inverse(massFrame);
    for (BulletShape* shape : shapes)
    {
        // Shapes that do not collide stay in the actor's list but never reach Bullet through the
        // compound.
        if (shape->Collides())
            compound.addChildShape(ToBullet(Multiply(toMassFrame, shape->GetLocalPose())), &shape->GetCollisionShape());
    }
    // Removing children by index does not shrink the compound's box, so it would still cover
    // shapes that are gone.
    compound.recalculateLocalAabb();
    // A compound of one child on the mass frame is that child: Bullet sweeps
    // continuous bodies only when their shape is convex.
    const bool single = compound.getNumChildShapes() == 1 && compound.getChildTransform(0) == btTransform::getIdentity();
    // The comparison with identity is exact; a lone child that is slightly off the mass frame
    // keeps the compound.
    body->setCollisionShape(single ? compound.getChildShape(0) : &compound);
    // The swept sphere follows the shapes it sits in.
    ApplyContinuousDetection();
    // Adding the body again gives the broad phase a box for the new shape and drops contacts
    // cached with the old one.
    Refilter();
}

void BulletActorCore::ApplyContinuousDetection()
{
    // Continuous detection is Bullet's motion clamping: a body moving
    // farther in a step than the sphere inside its shapes is swept.
    if ((bodyFlags & kBodyEnableCcd) == 0)
    {
        body->setCcdMotionThreshold(0);
        body->setCcdSweptSphereRadius(0);
        return;
    }
    float radius = 0.0f;
    for (const BulletShape* shape : shapes)
    {
        if (!shape->Collides())
            continue;
        // Measured at the default actor pose, so the result does not depend on where the actor
        // stands.
        const Bounds bounds = shape->GetWorldBounds(Pose{});
        const float smallest =
            std::min({bounds.maximum.x - bounds.minimum.x, bounds.maximum.y - bounds.minimum.y, bounds.maximum.z - bounds.minimum.z}) * 0.5f;
        // The shape with the largest such sphere decides, not the smallest shape.
        radius = std::max(radius, smallest);
    }
    // Sides of 2, 1 and 4 give a radius of 0.5, so the sphere is 0.45 and sweeping starts beyond
    // 0.25 per step. The lower bound of 1e-4 matters because Bullet reads a threshold of 0 as
    // switched off.
    body->setCcdSweptSphereRadius(radius * 0.9f);
    body->setCcdMotionThreshold(std::max(radius * 0.5f, 1e-4f));
}

// Bullet picks the collision group from the static and kinematic flags when a body is added, so a
// body whose flags changed must be taken out and added again. Mass and flags have to be set before
// this call.
void BulletActorCore::Refilter()
{
    if (!world)
        return;
    btDiscreteDynamicsWorld& dynamics = world->GetDynamicsWorld();
    // Sleep state and velocities are noted first so that the change does not disturb the motion: a
    // sleeping body is not woken, a moving one keeps its speed.
    const bool wasSleeping = body->getActivationState() == ISLAND_SLEEPING;
    const btVector3 linear = body->getLinearVelocity(), angular = body->getAngularVelocity();
    dynamics.removeRigidBody(body);
    dynamics.addRigidBody(body);
    body->setLinearVelocity(linear);
    body->setAngularVelocity(angular);
    if (!wasSleeping)
        body->activate(true);
}

// Drops the shape without destroying it. The caller may free it only after this returns, since the
// compound refers to its collision shape until the rebuild.
void BulletActorCore::RemoveShape(BulletShape& shape)
{
    shapes.erase(std::remove(shapes.begin(), shapes.end(), &shape), shapes.end());
    RebuildCompound();
}

// Null when the pose is not finite; otherwise the actor lives until its Release.
StaticActor* BulletPhysics::CreateStaticActor(const Pose& pose)
{
    if (!AcceptFinite(m_Foundation, IsFinite(pose), "Physics::CreateStaticActor: pose is not valid."))
        return nullptr;
    return new BulletStaticActor(*this, ActorType::kStatic, pose);
}

DynamicActor* BulletPhysics::CreateDynamicActor(const Pose& pose)
{
    if (!AcceptFinite(m_Foundation, IsFinite(pose), "Physics::CreateDynamicActor: pose is not valid."))
        return nullptr;
    return new BulletDynamicActor(*this, pose);
}

// The casts hold only for actors made by this back end. Every type other than kStatic is taken to
// be a BulletDynamicActor, so a further actor class needs its own branch here.
BulletActorCore& CoreOf(Actor& actor)
{
    if (actor.GetType() == ActorType::kStatic)
        return static_cast<BulletStaticActor&>(actor).Core();
    return static_cast<BulletDynamicActor&>(actor).Core();
}
} // namespace PhysicsKit
