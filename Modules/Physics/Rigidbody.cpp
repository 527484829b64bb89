/*
 * Keeps a body component and its kit actor in step. The fields hold the settings whether or not an
 * actor exists; setters store the value and pass it on when there is an actor, while velocities
 * and solver counts are read from the actor as long as it lives. CreateActor and ReleaseActor mark
 * that lifetime, and both hand colliders over to the body that should own them next. Poses travel
 * both ways: SyncFromTransform pushes a moved transform into the kit, WriteBackPose brings the
 * actor's pose back, and the remembered pose tells the two apart.
 */
#include "Modules/Physics/Rigidbody.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/BodyInputChecks.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ColliderFilterWords.h"
#include "Modules/Physics/ContactReports.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Modules/Physics/KitValues.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/RigidbodyForces.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace RigidbodyDetail
{
const char kRigidbodySourceFile[] = "Modules/Physics/Rigidbody";
Type gRigidbodyType;
// The bodies that have an actor: CreateActor adds them and ReleaseActor takes them out.
dynamic_array<Rigidbody*> gLiveBodies(kMemPhysics);

// Body actors are created in the default physics scene's world, whatever scene their game object
// is in.
PhysicsKit::World* DefaultKitWorld()
{
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    return scene ? scene->GetKitScene() : nullptr;
}

// The point of the body's colliders' bounds closest to `position`; false without a collider shape.
bool ClosestColliderPoint(const Rigidbody& body, const Vector3f& position, Vector3f& closest, float& squaredDistance)
{
    bool found = false;
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
    {
        const Collider* collider = Collider::GetLive(i);
        if (collider->GetShapeBody() != &body)
            continue;
        // The bounds are axis-aligned, so clamping the offset per axis gives the closest point.
        // With centre 0, extent 1 and position (3, 0.5, 0) it is (1, 0.5, 0) at squared distance
        // 4. A position inside the bounds is its own closest point.
        const AABB bounds = collider->GetWorldBounds();
        const Vector3f offset = position - bounds.m_Center;
        const Vector3f clamped(std::clamp(offset.x, -bounds.m_Extent.x, bounds.m_Extent.x),
                               std::clamp(offset.y, -bounds.m_Extent.y, bounds.m_Extent.y),
                               std::clamp(offset.z, -bounds.m_Extent.z, bounds.m_Extent.z));
        const Vector3f point = bounds.m_Center + clamped;
        const float distance = SqrMagnitude(point - position);
        // The first collider is taken without reading `squaredDistance`, so callers need not set
        // it. Without a collider both outputs stay as they were, which AddExplosionForce relies
        // on.
        if (!found || distance < squaredDistance)
        {
            closest = point;
            squaredDistance = distance;
            found = true;
        }
    }
    return found;
}

Vector3f RotateByBodyRotation(const Quaternionf& rotation, const Vector3f& vector)
{
    return EngineVector(PhysicsKit::Rotate(KitRotation(rotation), KitVector(vector)));
}

// Clamping comes before the cast, so a negative count becomes 1 and not a huge unsigned number.
// The result is at least 1, which leaves 0 free to mean that no count has been taken yet.
uint32_t ClampSolverCount(int32_t count)
{
    return static_cast<uint32_t>(std::clamp(count, 1, PhysicsManager::kMaximumSolverIterations));
}

void OnRigidbodyAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    if (auto* motion = static_cast<RootMotionData*>(data.GetPointer()))
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*motion);
}

void InitializeRigidbodyClass()
{
    GetMessageHandler().RegisterMessageCallback(&gRigidbodyType, kOnAnimatorMoveBuiltin, &OnRigidbodyAnimatorMove, nullptr);
}
} // namespace RigidbodyDetail

using namespace RigidbodyDetail;

// Solver counts start at 0, meaning undecided; TakeDefaultSolverCounts fills them in from the
// manager.
Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Mass(1.0f), m_Drag(0.0f), m_AngularDrag(0.05f), m_UseGravity(true), m_IsKinematic(false), m_Interpolate(0),
      m_Constraints(0), m_CollisionDetection(0), m_Actor(nullptr), m_Velocity(Vector3f::zero), m_AngularVelocity(Vector3f::zero),
      m_SyncedPosition(Vector3f::zero), m_SyncedRotation(0.0f, 0.0f, 0.0f, 1.0f), m_PendingKinematicMove(false),
      m_PreviousPose{Vector3f::zero, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)},
      m_AppliedCollisionDetection(0), m_SolverPositionIterations(0), m_SolverVelocityIterations(0),
      m_AccumulatedForce(Vector3f::zero), m_ForceCount(0), m_ExplosionCount(0)
{
}

Rigidbody::~Rigidbody()
{
    // Normally released on the main thread by CleanupBeforeDelete already.
    if (m_Actor)
        ReleaseActor();
}

QUARN_IMPLEMENT_CLASS(Rigidbody, Component, 54, .isSealed = true, .initializeClass = &InitializeRigidbodyClass)

void Rigidbody::Reset()
{
    Component::Reset();
    // Stored velocities, solver counts and a fixed mass frame are not reset here, and the actor is
    // not told: most of these values reach it through the next ApplySettings.
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_Constraints = 0;
    m_CollisionDetection = 0;
    m_DetectCollisions = true;
}

void Rigidbody::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // A body that already has an actor takes the loaded settings in place, so its pose and
    // velocity carry on. An inactive object gets no actor.
    if (m_Actor)
        ApplySettings();
    else if (gameObject && gameObject->IsActive())
        CreateActor();
}

void Rigidbody::Deactivate(int32_t mode)
{
    Component::Deactivate(mode);
    if (m_Actor)
        ReleaseActor();
}

void Rigidbody::CleanupBeforeDelete()
{
    // ReleaseActor still walks the transform hierarchy and rebuilds colliders, so it runs ahead of
    // the base class's cleanup.
    if (m_Actor)
        ReleaseActor();
    Component::CleanupBeforeDelete();
}

// Expects that there is no actor yet; AwakeFromLoad checks this. When the kit, the world or the
// transform is missing the body stays without an actor, and its setters go on storing values for a
// later one.
void Rigidbody::CreateActor()
{
    PhysicsKit::Physics* physics = GetPhysicsKitPhysics();
    PhysicsKit::World* world = DefaultKitWorld();
    Transform* transform = PhysicsTransformOf(*this);
    if (!physics || !world || !transform)
        return;
    m_Actor = physics->CreateDynamicActor(KitPose(transform->GetPosition(), transform->GetRotation()));
    if (!m_Actor)
        return;
    m_Actor->SetUserData(this);
    // Velocities set before there was an actor, or saved by ReleaseActor, take effect here.
    m_Actor->SetLinearVelocity(KitVector(m_Velocity));
    m_Actor->SetAngularVelocity(KitVector(m_AngularVelocity));
    // The settings go in before the actor joins the world, so the world does not receive a
    // half-configured body.
    ApplySettings();
    world->AddActor(*m_Actor);
    gLiveBodies.push_back(this);
    // The actor was just created at the transform's pose; remembering it keeps the next sync from
    // pushing the same pose again.
    RememberTransformPose();
    SetRigidbodyTransformInterest(*this, true);
    // Parent links count only bodies with an actor, so m_Actor has to be set by now. This body
    // looks upwards first, then the live bodies below it look again, because it may now be their
    // nearest parent.
    FindParentBody();
    UpdateParentBodiesOfChildren();
    // Colliders that now belong to this body move their shapes onto it.
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
    {
        Collider* collider = Collider::GetLive(i);
        if (collider->GetShapeBody() != this && collider->FindOwningBody() == this)
            collider->RebuildShape();
    }
    // ApplySettings ran before any shape was attached, so mass and inertia are worked out again
    // with the shapes in place.
    UpdateMassDistribution();
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    Component::SupportedMessagesDidChange(mask);
    // Without an actor there is no world to look up, and the null result skips the rest.
    PhysicsContactReports* reports = PhysicsContactReports::OfWorld(m_Actor ? m_Actor->GetWorld() : nullptr);
    if (reports && (mask & TrackedMessageBit(kOnTriggerStay)) != 0)
        reports->ReactivateTriggerPairsOfRigidbody(*this);
}

// Requires an actor. The order matters: state is saved and reports are cleaned while the actor and
// its shapes exist, then the shapes go, then the actor, and only then do the colliders look for a
// new home.
void Rigidbody::ReleaseActor()
{
    // What a later actor starts from.
    m_Velocity = EngineVector(m_Actor->GetLinearVelocity());
    m_AngularVelocity = EngineVector(m_Actor->GetAngularVelocity());
    // Keeps counts that were set on this body, so the next actor does not fall back to the
    // manager's defaults.
    m_Actor->GetSolverIterationCounts(m_SolverPositionIterations, m_SolverVelocityIterations);
    PhysicsContactReports* reports = PhysicsContactReports::OfWorld(m_Actor->GetWorld());
    if (reports)
        reports->RemoveTriggerPairsOfActorShapes(*this);
    // Colliders are collected now and rebuilt at the end. Rebuilding inside the loop would happen
    // while this body still has its actor and could attach them to it again.
    dynamic_array<Collider*> orphans(kMemTempAlloc);
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
    {
        Collider* collider = Collider::GetLive(i);
        if (collider->GetShapeBody() == this)
        {
            collider->ReleaseShape();
            orphans.push_back(collider);
        }
    }
    if (reports)
        reports->ForgetRigidbody(*this);
    m_Actor->Release();
    m_Actor = nullptr;
    m_ParentBody = nullptr;
    SetRigidbodyTransformInterest(*this, false);
    auto it = std::find(gLiveBodies.begin(), gLiveBodies.end(), this);
    if (it != gLiveBodies.end())
        gLiveBodies.erase(it);
    // m_Actor is null by now, so bodies below skip this one and link to the next body above that
    // has an actor.
    UpdateParentBodiesOfChildren();
    // The colliders stay in the world: on a body above, else on static actors of their own.
    if (GetPhysicsKitPhysics())
        for (Collider* collider : orphans)
            collider->RebuildShape();
}

void Rigidbody::ReleaseAllActors()
{
    // ReleaseActor removes the body from the list, so the loop takes the last entry until none is
    // left; walking the list by iterator would break on the erase.
    while (!gLiveBodies.empty())
    {
        Rigidbody* body = gLiveBodies.back();
        body->ReleaseActor();
    }
}

int32_t Rigidbody::GetLiveCount()
{
    return static_cast<int32_t>(gLiveBodies.size());
}

Rigidbody* Rigidbody::GetLive(int32_t index)
{
    return index >= 0 && index < GetLiveCount() ? gLiveBodies[index] : nullptr;
}

// Requires an actor. It writes the stored settings over whatever the actor had, both for a new
// actor and for settings loaded onto an existing one.
void Rigidbody::ApplySettings()
{
    m_Actor->SetBodyFlag(PhysicsKit::kBodyKinematic, m_IsKinematic);
    m_Actor->SetBodyFlag(PhysicsKit::kBodyDisableGravity, !m_UseGravity);
    m_Actor->SetLinearDamping(m_Drag);
    m_Actor->SetAngularDamping(m_AngularDrag);
    m_Actor->SetBodyFlag(PhysicsKit::kBodyEnableCcd, m_CollisionDetection == 1 || m_CollisionDetection == 2);
    m_AppliedCollisionDetection = m_CollisionDetection;
    // Without a manager the actor keeps the kit's own sleep threshold and angular speed limit.
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        m_Actor->SetSleepThreshold(manager->m_SleepThreshold);
        m_Actor->SetMaxAngularVelocity(manager->m_DefaultMaxAngularSpeed);
    }
    TakeDefaultSolverCounts();
    // A position count of 0 here means there was no manager to take a default from, so the kit's
    // counts stay.
    if (m_SolverPositionIterations != 0)
        m_Actor->SetSolverIterationCounts(m_SolverPositionIterations, m_SolverVelocityIterations);
    UpdateMassDistribution();
}

// Takes the manager's defaults once. As soon as the position count is non-zero the function leaves
// both counts alone, so a later change of the defaults does not overwrite this body's counts.
void Rigidbody::TakeDefaultSolverCounts()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_SolverPositionIterations != 0 || !manager)
        return;
    m_SolverPositionIterations = ClampSolverCount(manager->m_DefaultSolverIterations);
    m_SolverVelocityIterations = ClampSolverCount(manager->m_DefaultSolverVelocityIterations);
}

void Rigidbody::ApplySolverCounts(uint32_t position, uint32_t velocity)
{
    m_SolverPositionIterations = position;
    m_SolverVelocityIterations = velocity;
    if (m_Actor)
        m_Actor->SetSolverIterationCounts(position, velocity);
}

void Rigidbody::SetSolverIterations(int32_t iterations)
{
    // Settles the defaults first, so that changing one count does not leave the other at 0.
    TakeDefaultSolverCounts();
    uint32_t position = 0, velocity = 0;
    GetSolverIterations(position, velocity);
    // The other count is read back and passed along, since the kit takes the pair together. The
    // built-in constant steps in when that count is still 0, as for a body with neither an actor
    // nor a manager.
    ApplySolverCounts(ClampSolverCount(iterations), velocity != 0 ? velocity : PhysicsManager::kDefaultSolverVelocityIterations);
}

void Rigidbody::SetSolverVelocityIterations(int32_t iterations)
{
    TakeDefaultSolverCounts();
    uint32_t position = 0, velocity = 0;
    GetSolverIterations(position, velocity);
    ApplySolverCounts(position != 0 ? position : PhysicsManager::kDefaultSolverIterations, ClampSolverCount(iterations));
}

// An undecided count is answered with the manager's clamped default without storing it, so asking
// does not fix the value.
int32_t Rigidbody::GetSolverVelocityIterations() const
{
    uint32_t position = 0, velocity = 0;
    GetSolverIterations(position, velocity);
    if (velocity != 0)
        return static_cast<int32_t>(velocity);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return static_cast<int32_t>(manager ? ClampSolverCount(manager->m_DefaultSolverVelocityIterations) : PhysicsManager::kDefaultSolverVelocityIterations);
}

// Finds the nearest body above that has an actor. The walk starts at the parent transform, so a
// body does not find itself, and bodies without an actor are passed over in favour of one higher
// up.
void Rigidbody::FindParentBody()
{
    m_ParentBody = nullptr;
    Transform* transform = PhysicsTransformOf(*this);
    for (Transform* above = transform ? transform->GetParent() : nullptr; above; above = above->GetParent())
    {
        GameObject* gameObject = above->GetGameObjectPtr();
        auto* body = gameObject ? static_cast<Rigidbody*>(gameObject->QueryComponentByType(GetClassType())) : nullptr;
        if (body && body->m_Actor)
        {
            m_ParentBody = body;
            return;
        }
    }
}

void Rigidbody::UpdateParentBodiesOfChildren()
{
    Transform* transform = PhysicsTransformOf(*this);
    // Most of the cost is the walk over the live bodies, which a transform without children saves.
    if (!transform || transform->GetChildrenCount() == 0)
        return;
    for (Rigidbody* body : gLiveBodies)
    {
        const Transform* below = body != this ? PhysicsTransformOf(*body) : nullptr;
        if (below && below->IsChildOf(*transform))
            body->FindParentBody();
    }
}

// Has to run again when the mass, the shapes or the fixed parts of the mass frame change. Tensor
// and centre of mass can each be automatic or fixed: with both fixed the shapes are not consulted,
// otherwise the kit computes the frame and the fixed part is laid over it.
void Rigidbody::UpdateMassDistribution()
{
    if (!m_Actor)
        return;
    if (!m_ImplicitTensor && !m_ImplicitCenterOfMass)
    {
        m_Actor->SetMass(m_Mass);
        ApplyFixedMassFrame();
        return;
    }
    // Shapes without the simulation flag do not count, so a body carrying only such shapes is
    // treated like one with no shapes.
    bool simulatedShape = false;
    for (uint32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        simulatedShape = simulatedShape || (m_Actor->GetShape(i)->GetFlags() & PhysicsKit::kShapeSimulation) != 0;
    if (simulatedShape)
        m_Actor->SetMassAndUpdateInertia(m_Mass);
    else
    {
        m_Actor->SetMass(m_Mass);
        // With nothing to compute from, the body gets a unit tensor and its centre of mass at its
        // own origin, so values from shapes it no longer has do not linger.
        m_Actor->SetMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        PhysicsKit::Pose centre = m_Actor->GetCMassLocalPose();
        centre.p = {};
        m_Actor->SetCMassLocalPose(centre);
    }
    // The automatic computation covers the whole frame, so fixed parts have to be written after
    // it.
    ApplyFixedMassFrame();
}

void Rigidbody::ApplyFixedMassFrame()
{
    // Starting from the actor's current frame keeps the automatic part. The frame's position
    // belongs to the centre of mass, its rotation to the tensor, and one pose carries both.
    PhysicsKit::Pose centre = m_Actor->GetCMassLocalPose();
    if (!m_ImplicitCenterOfMass)
        centre.p = KitVector(m_CenterOfMass);
    if (!m_ImplicitTensor)
    {
        centre.q = KitRotation(m_InertiaTensorRotation);
        m_Actor->SetMassSpaceInertiaTensor(KitVector(m_InertiaTensor));
    }
    m_Actor->SetCMassLocalPose(centre);
}

// Copies the parts that are still automatic from the actor into the fields. Setters call it before
// they switch a part to fixed: tensor and tensor rotation share one flag, so fixing the rotation
// alone must also store the tensor in use. Parts already fixed keep their stored values, and
// without an actor nothing changes.
void Rigidbody::CaptureMassFrame()
{
    if (!m_Actor)
        return;
    const PhysicsKit::Pose centre = m_Actor->GetCMassLocalPose();
    if (m_ImplicitTensor)
    {
        m_InertiaTensor = EngineVector(m_Actor->GetMassSpaceInertiaTensor());
        m_InertiaTensorRotation = EngineRotation(centre.q);
    }
    if (m_ImplicitCenterOfMass)
        m_CenterOfMass = EngineVector(centre.p);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    CaptureMassFrame();
    m_ImplicitTensor = false;
    m_InertiaTensorRotation = rotation;
    if (!m_Actor)
        return;
    PhysicsKit::Pose centre = m_Actor->GetCMassLocalPose();
    centre.q = KitRotation(rotation);
    m_Actor->SetCMassLocalPose(centre);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    CaptureMassFrame();
    m_ImplicitTensor = false;
    constexpr float kSmallestComponent = 1.1920929e-7f;
    // Written as a negated conjunction so that a NaN component is refused as well.
    if (!(tensor.x > kSmallestComponent && tensor.y > kSmallestComponent && tensor.z > kSmallestComponent))
    {
        LogEntry entry = MakeLogEntry("Inertia tensor must be larger then zero in all coordinates.", kLogModeErrorWithFileLine,
                                      kRigidbodySourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    m_InertiaTensor = tensor;
    if (m_Actor)
        m_Actor->SetMassSpaceInertiaTensor(KitVector(tensor));
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    CaptureMassFrame();
    m_CenterOfMass = centre;
    m_ImplicitCenterOfMass = false;
    // An automatic tensor is computed again here, then the new centre is laid over the result.
    UpdateMassDistribution();
}

void Rigidbody::SetMass(float mass)
{
    // The negated comparison also catches NaN, which a plain `mass < minimum` would let through
    // without the warning.
    if (!(mass >= kMinimumBodyMass))
    {
        LogEntry entry = MakeLogEntry("Mass is out of range and will be raised to the smallest allowed value.", kLogModeWarningWithFileLine,
                                      kRigidbodySourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
    }
    m_Mass = ClampBodyMass(mass);
    // An automatic tensor depends on the mass and has to be computed again; a fixed one stays, so
    // the mass alone is passed on.
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else if (m_Actor)
        m_Actor->SetMass(m_Mass);
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (m_Actor)
        m_Actor->SetBodyFlag(PhysicsKit::kBodyDisableGravity, !use);
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    const bool changed = kinematic != m_IsKinematic;
    m_IsKinematic = kinematic;
    if (m_Actor)
        m_Actor->SetBodyFlag(PhysicsKit::kBodyKinematic, kinematic);
    // Setting the same value again stops here, which spares the mesh colliders a rebuild.
    if (!changed || !m_Actor)
        return;
    // Concave mesh colliders hang only on kinematic bodies: they build again.
    for (int32_t i = 0; i < Collider::GetLiveCount(); ++i)
    {
        auto* mesh = dynamic_cast<MeshCollider*>(Collider::GetLive(i));
        if (mesh && !mesh->GetConvex() && mesh->FindOwningBody() == this)
            mesh->ForceRebuild();
    }
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->SetLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->SetAngularDamping(drag);
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Tests whether a constraint bit is being taken away: from 6 to 2 the expression gives 4. A
    // sleeping body is woken then, because it may now be free to move; adding constraints does not
    // wake it.
    if ((m_Constraints & ~constraints) != 0 && m_Actor && m_Actor->IsSleeping())
        m_Actor->WakeUp();
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // A kinematic body asking for mode 1 or 2 gets mode 3 and a warning.
    if ((mode == 1 || mode == 2) && m_IsKinematic)
    {
        LogEntry entry = MakeLogEntry("Kinematic body only supports Speculative Continuous collision detection", kLogModeWarningWithFileLine,
                                      kRigidbodySourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        mode = 3;
    }
    // Compares with the mode last applied, after a possible change to 3, so repeating a request
    // leaves the actor alone.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    // Bullet has no speculative contacts: mode 3 runs discrete.
    if (m_Actor)
        m_Actor->SetBodyFlag(PhysicsKit::kBodyEnableCcd, mode == 1 || mode == 2);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_DetectCollisions)
        return;
    m_DetectCollisions = detect;
    if (!m_Actor)
        return;
    for (uint32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        // The shapes' user data is the collider that owns them; a shape without one is skipped.
        if (auto* collider = static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData()))
            collider->SetDetectionDisabled(!detect);
    }
}

// The actor's counts win while it exists. Otherwise the stored ones are returned, and these may be
// 0 for undecided, which callers have to handle.
void Rigidbody::GetSolverIterations(uint32_t& position, uint32_t& velocity) const
{
    if (m_Actor)
    {
        m_Actor->GetSolverIterationCounts(position, velocity);
        return;
    }
    position = m_SolverPositionIterations;
    velocity = m_SolverVelocityIterations;
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor && m_Actor->IsSleeping();
}

Vector3f Rigidbody::GetVelocity() const
{
    // The field is only a stand-by copy: once an actor simulates, its velocity moves on without
    // the field, until ReleaseActor saves it.
    return m_Actor ? EngineVector(m_Actor->GetLinearVelocity()) : m_Velocity;
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? EngineVector(m_Actor->GetAngularVelocity()) : m_AngularVelocity;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (!AcceptFiniteBodyVector(velocity, "Rigidbody.velocity", *this))
        return;
    // Stored even without an actor, so that CreateActor can start from it. A refused vector leaves
    // both the field and the actor unchanged.
    m_Velocity = velocity;
    if (m_Actor)
        m_Actor->SetLinearVelocity(KitVector(velocity));
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (!AcceptFiniteBodyVector(velocity, "Rigidbody.angularVelocity", *this))
        return;
    m_AngularVelocity = velocity;
    if (m_Actor)
        m_Actor->SetAngularVelocity(KitVector(velocity));
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    if (!AcceptFiniteBodyVector(force, "Rigidbody.AddForce's force", *this))
        return;
    // The total and the count record what was asked for, before the tests below: forces on a
    // kinematic body or on one without an actor are included, unscaled by mode or mass.
    m_AccumulatedForce += force;
    ++m_ForceCount;
    if (!m_Actor || m_IsKinematic || force == Vector3f::zero)
        return;
    const KitForce kit = MakeKitForce(force, mode, m_Mass);
    m_Actor->AddForce(KitVector(kit.force), kit.mode);
}

// All four inputs are checked before anything is counted or applied. The push is computed from two
// closest points on the body's collider bounds, one for the real position and one for a lowered
// position, and then applied as a force at a point.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode)
{
    if (!AcceptFiniteBodyValue(force, "Rigidbody.AddExplosionForce's force", *this) ||
        !AcceptFiniteBodyVector(position, "Rigidbody.AddExplosionForce's position", *this) ||
        !AcceptFiniteBodyValue(radius, "Rigidbody.AddExplosionForce's radius", *this) ||
        !AcceptFiniteBodyValue(upwardsModifier, "Rigidbody.AddExplosionForce's upwards modifier", *this))
        return;
    ++m_ExplosionCount;
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return;
    // The points start at the transform's position, so a body without collider shapes is treated
    // as a single point there.
    ExplosionInput input{force, position, radius, upwardsModifier, transform->GetPosition(), 0.0f, transform->GetPosition(), transform->GetPosition()};
    ClosestColliderPoint(*this, position, input.closestPoint, input.squaredDistance);
    // Computed again from the final closest point, because ClosestColliderPoint leaves the
    // distance unset when there is no shape.
    input.squaredDistance = SqrMagnitude(input.closestPoint - position);
    // The upwards modifier lowers the apparent source: position (0, 1, 0) with modifier 3 becomes
    // (0, -2, 0).
    const Vector3f below = position - Vector3f(0.0f, upwardsModifier, 0.0f);
    float unusedDistance = 0.0f;
    if (!ClosestColliderPoint(*this, below, input.closestPointBelow, unusedDistance))
        input.closestPointBelow = input.closestPoint;
    if (m_Actor)
    {
        const PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
        // The local mass frame multiplied onto the actor's pose gives the centre of mass in world
        // space; without an actor the transform's position stands in.
        input.worldCenterOfMass = EngineVector(PhysicsKit::Multiply(pose, m_Actor->GetCMassLocalPose()).p);
    }
    const ExplosionPush push = ComputeExplosionPush(input);
    // A radius of 0 or less sets no limit. With radius 5 a squared distance of 30 exceeds 25, and
    // the body gets no push.
    if (radius > 0.0f && input.squaredDistance > radius * radius)
        return;
    m_AccumulatedForce += push.force;
    ApplyForceAtPoint(push.force, push.point, input.worldCenterOfMass, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (!AcceptFiniteBodyVector(force, "Rigidbody.AddForceAtPosition's force", *this) ||
        !AcceptFiniteBodyVector(position, "Rigidbody.AddForceAtPosition's position", *this))
        return;
    m_AccumulatedForce += force;
    ++m_ForceCount;
    if (!m_Actor)
        return;
    const PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    ApplyForceAtPoint(force, position, EngineVector(PhysicsKit::Multiply(pose, m_Actor->GetCMassLocalPose()).p), mode);
}

void Rigidbody::ApplyForceAtPoint(const Vector3f& force, const Vector3f& point, const Vector3f& centreOfMass, int32_t mode)
{
    if (!m_Actor || m_IsKinematic || force == Vector3f::zero)
        return;
    // A force at a point: the force on the centre of mass and its torque about it.
    const KitForce kit = MakeKitForce(force, mode, m_Mass);
    m_Actor->AddForce(KitVector(kit.force), kit.mode);
    // Uses the converted force, so torque and force agree in scale and mode. A converted force (0,
    // 0, 10) acting 1 unit along x from the centre gives torque (0, -10, 0); one acting through
    // the centre gives none.
    const Vector3f torque = Cross(point - centreOfMass, kit.force);
    if (torque != Vector3f::zero)
        m_Actor->AddTorque(KitVector(torque), kit.mode);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (AcceptFiniteBodyVector(position, "Rigidbody.MovePosition's position", *this))
        MoveTo(&position, nullptr);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (AcceptBodyRotation(rotation, *this))
        MoveTo(nullptr, &rotation);
}

// Handles the motion once: `handled` is set on both paths, and a motion already marked is left
// alone.
void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    Transform* transform = PhysicsTransformOf(*this);
    if (motion.handled || !transform)
        return;
    if (!m_Actor || m_IsKinematic)
    {
        MovePosition(transform->GetPosition() + motion.deltaPosition);
        MoveRotation(motion.targetRotation);
        motion.handled = true;
        return;
    }
    // Root motion drives the velocity in the body's own frame: its vertical
    // part blends the body's own vertical speed (by the gravity weight) with
    // the animated one, and a counter-force takes back the share of gravity
    // that the weight leaves out.
    const Quaternionf rotation = transform->GetRotation();
    const TimeManager* time = GetTimeManagerPtr();
    // Turns the frame's movement into a velocity: 0.1 units with an inverse time of 50 give 5
    // units per second. Without a time manager the animated velocity is 0.
    const float inverseDeltaTime = time ? time->GetInverseDeltaTime() : 0.0f;
    // The conjugate turns world vectors into the body's frame; the blended result is turned back
    // with the rotation itself before it is set.
    const Vector3f animated = RotateByBodyRotation(Conjugate(rotation), motion.deltaPosition * inverseDeltaTime);
    const Vector3f current = RotateByBodyRotation(Conjugate(rotation), GetVelocity());
    const float weight = motion.gravityWeight;
    // Sideways and forward speed come from the animation alone. With weight 0.25, a current
    // vertical speed of -8 and an animated one of 4 the blend is -2 + 3 = 1.
    const Vector3f local(animated.x, current.y * weight + animated.y * (1.0f - weight), animated.z);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // A body with gravity switched off has nothing to take back.
    if (manager && (m_Actor->GetBodyFlags() & PhysicsKit::kBodyDisableGravity) == 0)
        AddForce(manager->m_Gravity * -(1.0f - weight), kRigidbodyForce);
    SetVelocity(RotateByBodyRotation(rotation, local));
    MoveRotation(motion.targetRotation);
    motion.handled = true;
}

// A null pointer means that this part of the pose stays as it is. A non-kinematic body, or one
// without an actor, is moved through its transform; the remembered pose is left old on purpose of
// the sync, which then sees the difference and carries the new pose to the actor.
void Rigidbody::MoveTo(const Vector3f* position, const Quaternionf* rotation)
{
    if (!m_Actor || !m_IsKinematic)
    {
        if (Transform* transform = PhysicsTransformOf(*this))
        {
            if (position)
                transform->SetPosition(*position);
            if (rotation)
                transform->SetRotation(*rotation);
        }
        return;
    }
    // Moves of one step add up: a position and a rotation both reach the target.
    PhysicsKit::Pose target;
    // A target already set is the starting point, so MovePosition followed by MoveRotation keeps
    // the position. Without one, the actor's present pose fills the part not given.
    if (!m_Actor->GetKinematicTarget(target))
        target = m_Actor->GetGlobalPose();
    if (position)
        target.p = KitVector(*position);
    if (rotation)
        target.q = KitRotation(*rotation);
    m_Actor->SetKinematicTarget(target);
}

void Rigidbody::RememberTransformPose()
{
    if (Transform* transform = PhysicsTransformOf(*this))
        transform->GetPositionAndRotation(m_SyncedPosition, m_SyncedRotation);
}

bool Rigidbody::IsTransformDisplaced() const
{
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return false;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // The rotation is compared component by component without tolerance, so a quaternion with all
    // signs flipped counts as a change although it is the same orientation.
    return !(position == m_SyncedPosition && rotation.x == m_SyncedRotation.x && rotation.y == m_SyncedRotation.y &&
             rotation.z == m_SyncedRotation.z && rotation.w == m_SyncedRotation.w);
}

void Rigidbody::SyncFromTransform()
{
    Transform* transform = PhysicsTransformOf(*this);
    // An unmoved transform is not pushed, so the actor's simulated pose is not overwritten by an
    // older copy of it.
    if (!m_Actor || !transform || !IsTransformDisplaced())
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // Remembered together with the push, otherwise the next sync would set the same pose again.
    m_SyncedPosition = position;
    m_SyncedRotation = rotation;
    m_Actor->SetGlobalPose(KitPose(position, rotation));
}

void Rigidbody::WriteBackPose()
{
    if (!m_Actor)
        return;
    const PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    WriteTransformPose(EngineVector(pose.p), EngineRotation(pose.q));
}

void Rigidbody::WriteTransformPose(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return;
    transform->SetPositionAndRotation(position, rotation);
    // What the physics code wrote is not pushed back into the kit.
    RememberTransformPose();
}

// One function serves reading and writing, so the order of the calls and the names form the stored
// layout; a change to them needs a new version and a branch for older data.
template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version froze all rotations or none.
        if (transfer.IsVersionAtMost(1))
        {
            // Old data holds a single flag: true becomes the full rotation mask, false clears the
            // constraints. The flag is preset from the current constraints, so it has a defined
            // value before the read.
            bool freezeRotation = m_Constraints == kFreezeAllRotations;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            m_Constraints = freezeRotation ? kFreezeAllRotations : 0;
        }
        else
            transfer.Transfer(m_Constraints, "m_Constraints");
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // Loaded values bypass SetMass, so the range is enforced here, without the warning.
    if (transfer.IsReading())
        m_Mass = ClampBodyMass(m_Mass);
}

IMPLEMENT_OBJECT_TRANSFER(Rigidbody)
