/*
 * Ties a rigid-body component to one body in its scene's library world and keeps the two in
 * agreement. Create builds the body from the stored settings, links it into the scene and pulls
 * live colliders over to it; DestroyBody undoes this in reverse and ends in ForgetDestroyedWorld.
 * Setters store the value first and then pass it on if a body exists, so a component without a
 * body still remembers its settings for the next Create. Several of them hold back while the world
 * is locked. A pending move borrows the body's velocity and damping, while the saved velocity
 * stands in for the real one until EndPositionMove or EndRotationMove gives it back.
 */
#include "Modules/Physics2D/Rigidbody2D.h"
#include <algorithm>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WheelJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/JointHooks2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"

namespace
{
const char kRigidbody2DFile[] = "Modules/Physics2D/Rigidbody2D";
constexpr float kRigidbody2DDegrees = 57.29578f;
// Compared with the squared linear speed but with the plain angular speed, so the limits are about
// 0.000345 units per second and 0.00000012 radians per second.
constexpr float kRigidbody2DSleepEpsilon = 1.1920929e-7f;
Type gRigidbody2DType;

r2BodyType LibraryBodyType2D(int32_t bodyType)
{
    if (bodyType == kRigidbodyDynamic2D)
        return r2_dynamicBody;
    // A value that is neither dynamic nor kinematic ends up static.
    return bodyType == kRigidbodyKinematic2D ? r2_kinematicBody : r2_staticBody;
}

// Valid for unit quaternions only. A quarter turn about z has w = 0.7071 and u = (0, 0, 0.7071);
// for v = (1, 0, 0), t is (0, 1.4142, 0), w * t adds (0, 1, 0) and u x t adds (-1, 0, 0), which
// gives (0, 1, 0).
Vector3f RotateByQuaternion2D(const Quaternionf& q, const Vector3f& v)
{
    // v + 2 w (u x v) + 2 u x (u x v), u the vector part.
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

void WarnOnBody2D(const Rigidbody2D& body, const char* message, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kRigidbody2DFile, line);
    // The instance id ties the log entry to this component.
    entry.instanceID = body.GetInstanceID();
    SubmitLogEntry(entry);
}

// The wake rule: a static library body is put to rest instead.
void WakeLibraryBody2D(r2Body& body)
{
    body.SetAwake(true);
}

// Writes the flag word directly and does nothing else, so a caller that needs the body awake or
// asleep after the change must do that itself. The casts are needed because the bit operations
// promote to int.
void SetBodyFlag2D(r2Body& body, uint16_t flag, bool on)
{
    body.m_flags = on ? static_cast<uint16_t>(body.m_flags | flag) : static_cast<uint16_t>(body.m_flags & ~flag);
}

// Gives null when the component has no game object; callers test for it.
Transform* TransformOf2D(const Rigidbody2D& body)
{
    const GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

// Create calls this with true and ForgetDestroyedWorld with false, so a Transform is watched for
// as long as the component holds a body.
void WatchTransform2D(Transform& transform, bool interested)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    const TransformAccess access = transform.GetTransformAccess();
    if (!manager || !access.hierarchy)
        return;
    if (TransformChangeDispatch* changes = GetTransformChangeDispatchPtr())
    {
        for (uint32_t kind : {PhysicsManager2D::kChangePosition, PhysicsManager2D::kChangeRotation, PhysicsManager2D::kChangeScale,
                              PhysicsManager2D::kChangeAnimation})
        {
            const int32_t system = manager->GetRigidbodyChangeSystem(kind);
            // A negative index means there is no such system to register with.
            if (system >= 0)
                changes->SetSystemInterested(*access.hierarchy, access.index, system, interested);
        }
    }
    TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr();
    if (hierarchy && manager->GetRigidbodyHierarchySystem() >= 0)
        hierarchy->SetSystemInterested(*access.hierarchy, access.index, manager->GetRigidbodyHierarchySystem(), interested);
}

// The walk goes no deeper on a branch once it meets a rigid body, because anything below that one
// already has a nearer ancestor than the body that changed.
void RefindParentsBelow2D(Transform& transform)
{
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = *transform.GetChild(i);
        if (auto* below = static_cast<Rigidbody2D*>(child.GetGameObject().QueryComponentByExactType(Rigidbody2D::GetClassType())))
            below->FindParentRigidbody();
        else
            RefindParentsBelow2D(child);
    }
}

// The colliders with fixtures on the body, each once.
void CollectAttachedColliders2D(const r2Body& body, dynamic_array<Collider2D*>& colliders)
{
    for (const r2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        auto* collider = static_cast<Collider2D*>(fixture->m_userData);
        // A collider can own several fixtures on the same body. Without this test, callers that
        // recreate or destroy shapes would treat it once per fixture.
        if (collider && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
}

// Colliders of the game object and below that are live move to the body they now belong to.
void ReattachCollidersBelow2D(Transform& transform, Rigidbody2D& body)
{
    GameObject& gameObject = transform.GetGameObject();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Collider2D>() && static_cast<Collider2D&>(component).IsAddedToManager())
            static_cast<Collider2D&>(component).Reattach(&body);
    }
    // Unlike the parent search above, this walk covers the whole subtree and does not stop at
    // another rigid body.
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        ReattachCollidersBelow2D(*transform.GetChild(i), body);
}

void OnRigidbody2DLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Rigidbody2D*>(receiver)->WakeUp();
}

void OnRigidbody2DAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    // The payload may be null, in which case the message is ignored.
    if (RootMotionData* motion = static_cast<RootMotionData*>(data.GetPointer()))
        static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*motion);
}

void InitializeRigidbody2DClass()
{
    GetMessageHandler().RegisterMessageCallback(&gRigidbody2DType, kOnLayersChanged, &OnRigidbody2DLayersChanged, nullptr);
    GetMessageHandler().RegisterMessageCallback(&gRigidbody2DType, kOnAnimatorMoveBuiltin, &OnRigidbody2DAnimatorMove, nullptr);
}
} // namespace

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    // The qualified name calls this class's own version, which is what a constructor can rely on.
    // It gives the fields their defaults before any data is read.
    Rigidbody2D::Reset();
}

Rigidbody2D::~Rigidbody2D()
{
    // Covers a component that is deleted while it still holds a body. Mode 0 runs the full
    // teardown, including the new parent search for bodies below.
    if (m_Body)
        DestroyBody(0);
}

QUARN_IMPLEMENT_CLASS(Rigidbody2D, Component, 50, .isSealed = true, .initializeClass = &InitializeRigidbody2DClass)

void Rigidbody2D::Reset()
{
    m_BodyType = kRigidbodyDynamic2D;
    m_Simulated = true;
    m_UseFullKinematicContacts = false;
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Material = PPtr<Object>();
    m_Interpolate = kPhysicsInterpolationNone2D;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

// NaN fails every comparison, so each clamp below is written to turn it into the low end.
void Rigidbody2D::CheckConsistency()
{
    if (m_BodyType >= 4)
        m_BodyType = kRigidbodyDynamic2D;
    m_Mass = !(m_Mass >= kMinimumMass) ? kMinimumMass : std::min(m_Mass, kMaximumValue);
    m_LinearDrag = !(m_LinearDrag >= 0.0f) ? 0.0f : std::min(m_LinearDrag, kMaximumValue);
    m_AngularDrag = !(m_AngularDrag >= 0.0f) ? 0.0f : std::min(m_AngularDrag, kMaximumValue);
    m_GravityScale = !(m_GravityScale >= -kMaximumValue) ? -kMaximumValue : std::min(m_GravityScale, kMaximumValue);
    if (m_Interpolate >= 3)
        m_Interpolate = kPhysicsInterpolationNone2D;
    if (m_SleepingMode >= 3)
        m_SleepingMode = 1;
    if (m_CollisionDetection >= 2)
        m_CollisionDetection = 0;
}

// Called before a pose is read or a rotation move is measured, so that Transform changes the
// manager still has to apply reach the body first.
void Rigidbody2D::SyncFirst() const
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AutoSyncTransforms();
}

// Sets all three stored poses to the same value, so blending between previous and current yields
// the Transform's pose and no leftover motion. The valid flag is left as it is.
void Rigidbody2D::ResetPosesToTransform()
{
    Transform* transform = TransformOf2D(*this);
    if (!transform)
        return;
    transform->GetPositionAndRotation(m_Poses.transform.position, m_Poses.transform.rotation);
    m_Poses.previous = m_Poses.transform;
    m_Poses.current = m_Poses.transform;
}

void Rigidbody2D::Create()
{
    // Calling this again with a body in place does nothing.
    if (m_Body)
        return;
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    GameObject* gameObject = GetGameObjectPtr();
    PhysicsScene2D* scene = manager && gameObject ? manager->GetSceneOfGameObject(*gameObject) : nullptr;
    // Bodies cannot be added to a locked world. Nothing has been changed at this point, so m_Body
    // stays null and a later AwakeFromLoad on an active object tries again.
    if (!scene || !scene->GetWorld() || scene->GetWorld()->IsLocked())
        return;
    m_Scene = scene;

    r2BodyDef def;
    def.type = LibraryBodyType2D(m_BodyType);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    // Sleep mode 0 forbids sleep, 1 starts awake and may fall asleep, 2 starts asleep. A static
    // body may sleep whatever the mode and starts at rest.
    def.allowSleep = def.type == r2_staticBody || m_SleepingMode != 0;
    def.awake = def.type != r2_staticBody && m_SleepingMode != 2;
    def.fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.active = m_Simulated;
    def.userData = this;
    def.gravityScale = m_GravityScale;
    def.owner = &m_BodyOwner;
    Transform* transform = gameObject->GetTransformPtr();
    // On an inactive object the pose is not read, and the body starts at the definition's default
    // position and angle.
    if (transform && gameObject->IsActive())
    {
        transform->GetPositionAndRotation(m_Poses.transform.position, m_Poses.transform.rotation);
        def.position.Set(m_Poses.transform.position.x, m_Poses.transform.position.y);
        def.angle = AngleAboutZ2D(m_Poses.transform.rotation);
    }
    m_Body = scene->GetWorld()->CreateBody(&def);
    // The definition carries no mass, so the mass data is worked out here, just as SetMass does
    // after a change.
    m_Body->ResetMassData();
    m_Poses.valid = false;
    m_Poses.previous = m_Poses.transform;
    m_Poses.current = m_Poses.transform;

    // Links the body by Transform depth and marks the order dirty, so the next step rebuilds the
    // pose list.
    scene->AddRigidbody(*this);
    if (transform)
    {
        WatchTransform2D(*transform, true);
        // Colliders that went live before the body hang on the ground or an ancestor's body.
        ReattachCollidersBelow2D(*transform, *this);
    }
    // Needs m_BodyType and the Transform only, and leaves the parent null for a static body.
    FindParentRigidbody();
}

// The mode bits choose the work. Mode 0 applies the settings and refreshes the colliders; mode 8
// applies the settings and resets the sleep state; mode 4 skips the settings but reattaches
// colliders, repeats the parent searches and refreshes.
void Rigidbody2D::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    CheckConsistency();
    const GameObject* gameObject = GetGameObjectPtr();
    if (!m_Body && gameObject && gameObject->IsActive())
        Create();
    if (!m_Body)
        return;
    if ((mode & 7) == 0)
    {
        // No resync is asked for here, since the forced type change on the next line resets the
        // poses and ends pending moves itself.
        SetSimulated(m_Simulated, false);
        // The field already holds the new type, so without force the call would see no change and
        // leave the library body as it was.
        SetBodyType(m_BodyType, true);
        // SetMass refuses and logs a warning under auto mass, so that case resets the mass data
        // directly.
        if (m_UseAutoMass)
            m_Body->ResetMassData();
        else
            SetMass(m_Mass);
        // A move can still be pending here if the world was locked and SetBodyType returned early.
        // Its damping must then stay until EndPositionMove puts the drag back.
        if (!m_PositionMovePending)
            m_Body->m_linearDamping = m_LinearDrag;
        if (!m_RotationMovePending)
            m_Body->m_angularDamping = m_AngularDrag;
        SetGravityScale(m_GravityScale);
        ResetPosesToTransform();
        SetBodyFlag2D(*m_Body, r2Body::kBulletFlag, m_CollisionDetection == 1);
        SetSleepMode(m_SleepingMode);
        if (m_SleepingMode == 0)
            WakeLibraryBody2D(*m_Body);
        else if ((mode & 8) != 0)
        {
            if (m_SleepingMode == 2 || m_Body->GetType() == r2_staticBody)
                m_Body->SetAwake(false);
            else
                WakeLibraryBody2D(*m_Body);
        }
    }
    if ((mode & 4) != 0)
    {
        // The nearest bodies below look for their parent again: this one may now sit between.
        if (Transform* transform = TransformOf2D(*this))
        {
            // Colliders move first, then the bodies below look upwards again.
            ReattachCollidersBelow2D(*transform, *this);
            RefindParentsBelow2D(*transform);
        }
    }
    if (mode == 0 || (mode & 0x14) != 0)
    {
        SetMaterial(m_Material);
        RefreshColliders();
        FindParentRigidbody();
    }
}

void Rigidbody2D::Deactivate(int32_t mode)
{
    if (m_Body)
        DestroyBody(mode);
    Component::Deactivate(mode);
}

// Needs a non-null m_Body. The order matters: colliders and joints must leave while the body still
// exists, and the scene pointer is used up to the last step, which clears it.
void Rigidbody2D::DestroyBody(int32_t mode)
{
    if (mode != 2 && m_Scene)
    {
        // Bodies that hung below this one find their parent past it.
        for (int32_t depth = 0; depth < PhysicsScene2D::kRigidbodyListCount; ++depth)
        {
            PhysicsScene2D::RigidbodyList& list = m_Scene->GetRigidbodyList(depth);
            for (PhysicsListNode2D<Rigidbody2D>* node = list.First(); node; node = list.Next(*node))
            {
                // This component is still on its game object during the search, so it passes
                // itself as the one to skip; otherwise the bodies below would find it again.
                if (node->m_Owner->m_ParentRigidbody == this)
                    node->m_Owner->FindParentRigidbody(this);
            }
        }
    }
    if (m_Body->GetFixtureList())
    {
        // The colliders are gathered first because recreating or destroying shapes changes the
        // fixture list being walked.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        CollectAttachedColliders2D(*m_Body, colliders);
        const GameObject* gameObject = GetGameObjectPtr();
        const bool stillActive = gameObject && gameObject->IsActive();
        for (Collider2D* collider : colliders)
        {
            // With the object still active, only the body goes away, so its colliders are rebuilt
            // elsewhere with this body excluded. On an inactive object their shapes go too.
            if (stillActive)
                collider->Recreate(this);
            else
                collider->DestroyShapes();
        }
    }
    // The freeze joints belong to this class and not to a joint component, so they are removed
    // before the attached joints are handed back.
    ApplyConstraints(true);
    HandBackJoints(mode);
    r2World* world = m_Body->GetWorld();
    if (!world->IsLocked())
        world->DestroyBody(m_Body);
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr(); manager && m_Scene)
        manager->DestroySceneContactsWhenStopped(m_Scene->GetHandle());
    // Must come before ForgetDestroyedWorld, which sets m_Scene to null.
    if (m_Scene)
        m_Scene->SetOrderDirty(true);
    ForgetDestroyedWorld();
}

void Rigidbody2D::HandBackJoints(int32_t mode)
{
    // Joints are copied to an array first, since destroying one unlinks it from the body's own
    // list. The second collection then finds just those that are still attached.
    dynamic_array<JointComponent2D*> joints(kMemTempAlloc);
    CollectAttachedJoints2D(*m_Body, joints);
    for (JointComponent2D* joint : joints)
        joint->DestroyJoint(mode == 1 || mode == 2);
    // A joint its component kept goes with the body.
    joints.clear();
    CollectAttachedJoints2D(*m_Body, joints);
    for (JointComponent2D* joint : joints)
        joint->ForgetLibraryJoint();
}

// Drops every reference to the library body without calling into it, because the body no longer
// exists by now. The settings are kept, so Create can build a new body from them.
void Rigidbody2D::ForgetDestroyedWorld()
{
    m_Body = nullptr;
    m_ConstraintJoints[0] = m_ConstraintJoints[1] = nullptr;
    m_SceneListNode.RemoveFromList();
    // Has to run while m_Scene is still set; it leaves a null entry in the scene's pose list until
    // the next rebuild.
    if (m_Scene)
        m_Scene->RemovePoseBody(*this);
    m_PoseIndex = -1;
    if (Transform* transform = TransformOf2D(*this))
        WatchTransform2D(*transform, false);
    m_Scene = nullptr;
    m_ParentRigidbody = nullptr;
    m_PositionMovePending = false;
    m_RotationMovePending = false;
}

// Without a body only the flag is stored, and Create later passes it on as the active state. Under
// a locked world the library body also keeps its old state.
void Rigidbody2D::SetSimulated(bool simulated, bool resync)
{
    m_Simulated = simulated;
    if (!m_Body)
        return;
    // A body that is switched back on jumps to where its Transform is now. Pending moves end
    // first, so their borrowed velocity does not carry the body away from that pose.
    if (simulated && resync)
    {
        ResetPosesToTransform();
        EndPositionMove();
        EndRotationMove();
        TeleportBody(Vector2f(m_Poses.transform.position.x, m_Poses.transform.position.y), AngleAboutZ2D(m_Poses.transform.rotation));
    }
    if (!m_Body->GetWorld()->IsLocked())
        m_Body->SetActive(simulated);
}

// The new type is stored even when there is no body or the world is locked. Force repeats the
// whole rebuild for an unchanged type, which AwakeFromLoad relies on.
void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if ((!changed && !force) || !m_Body || m_Body->GetWorld()->IsLocked())
        return;
    // Shapes are built for the body type (densities count only on dynamic bodies under auto mass).
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // Collected before the change, because Recreate replaces the fixtures this list comes from.
    CollectAttachedColliders2D(*m_Body, colliders);
    // The rebuilt fixtures touch again as the same pairs: Stay while they do, else Exit.
    if (m_Scene)
    {
        for (Collider2D* collider : colliders)
            m_Scene->GetContacts().MarkColliderForRecheck(*collider);
    }
    m_Body->SetType(LibraryBodyType2D(type));
    for (Collider2D* collider : colliders)
        collider->Recreate();
    ResetPosesToTransform();
    EndPositionMove();
    EndRotationMove();
    // Comes after the shapes are rebuilt: static bodies get no freeze joints, and the joints are
    // anchored at the centre of mass, which new shapes may have moved.
    ApplyConstraints();
    RefreshColliders();
    FindParentRigidbody();
}

void Rigidbody2D::SetUseAutoMass(bool use)
{
    m_UseAutoMass = use;
    if (m_Body && !m_Body->GetWorld()->IsLocked())
        m_Body->ResetMassData();
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        WarnOnBody2D(*this, "Mass cannot be set on the rigid-body when it is using auto-mass.", __LINE__);
        return;
    }
    // A NaN or too small mass becomes kMinimumMass, and the library body picks the stored value up
    // through ResetMassData.
    m_Mass = !(mass >= kMinimumMass) ? kMinimumMass : std::min(mass, kMaximumValue);
    if (m_Body && !m_Body->GetWorld()->IsLocked())
        m_Body->ResetMassData();
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    m_LinearDrag = !(drag >= 0.0f) ? 0.0f : std::min(drag, kMaximumValue);
    // While a move is pending the new drag is only stored; EndPositionMove writes it to the body.
    if (m_Body && !m_PositionMovePending)
        m_Body->m_linearDamping = m_LinearDrag;
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = !(drag >= 0.0f) ? 0.0f : std::min(drag, kMaximumValue);
    if (m_Body && !m_RotationMovePending)
        m_Body->m_angularDamping = m_AngularDrag;
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = !(scale >= -kMaximumValue) ? -kMaximumValue : std::min(scale, kMaximumValue);
    // A difference of up to 0.000001 counts as no change, so repeated calls with the same scale do
    // not keep waking the body. The negated test also returns when the difference is NaN.
    if (!m_Body || !(std::fabs(m_Body->m_gravityScale - m_GravityScale) > 1e-6f))
        return;
    m_Body->m_gravityScale = m_GravityScale;
    // At scale 0 gravity gives a resting body nothing to react to, so it may sleep on.
    if (m_GravityScale != 0.0f)
        WakeLibraryBody2D(*m_Body);
}

void Rigidbody2D::SetMaterial(PPtr<Object> material)
{
    m_Material = material;
    if (!m_Body)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    CollectAttachedColliders2D(*m_Body, colliders);
    for (Collider2D* collider : colliders)
        collider->ApplyMaterial();
}

void Rigidbody2D::SetSleepMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (!m_Body)
        return;
    SetBodyFlag2D(*m_Body, r2Body::kAutoSleepFlag, mode != 0);
    if (mode == 0)
        WakeLibraryBody2D(*m_Body);
    // The hold flag is set even on a body that is still moving; only one that is practically at
    // rest is put to sleep at once.
    SetBodyFlag2D(*m_Body, r2Body::kHoldAsleepFlag, mode == 2);
    if (mode == 2)
    {
        const r2Vec2& velocity = m_Body->m_linearVelocity;
        if (velocity.x * velocity.x + velocity.y * velocity.y < kRigidbody2DSleepEpsilon &&
            std::fabs(m_Body->m_angularVelocity) < kRigidbody2DSleepEpsilon)
            m_Body->SetAwake(false);
    }
}

void Rigidbody2D::SetCollisionDetection(int32_t mode)
{
    m_CollisionDetection = mode;
    if (m_Body)
        SetBodyFlag2D(*m_Body, r2Body::kBulletFlag, mode == 1);
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    if (m_Body && !m_Body->GetWorld()->IsLocked())
        ApplyConstraints();
}

// Needs a non-null m_Body in an unlocked world, which ApplyConstraints checks. Empty slots are
// skipped, and contacts are cleaned up only if a joint really went.
void Rigidbody2D::DestroyConstraintJoints()
{
    bool destroyed = false;
    for (r2Joint*& joint : m_ConstraintJoints)
    {
        if (!joint)
            continue;
        m_Body->GetWorld()->DestroyJoint(joint);
        joint = nullptr;
        destroyed = true;
    }
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr(); destroyed && manager && m_Scene)
        manager->DestroySceneContactsWhenStopped(m_Scene->GetHandle());
}

// Rebuilds the freeze joints from m_Constraints. With removeOnly it stops after removing them,
// which is what DestroyBody needs.
void Rigidbody2D::ApplyConstraints(bool removeOnly)
{
    if (!m_Body || m_Body->GetWorld()->IsLocked())
        return;
    // Fixing the rotation resets the mass data, which comes back here with the flag already set.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation2D) != 0);
    // Must follow SetFixedRotation: the nested call may have built joints of its own, and they are
    // removed here before the slots are filled again. In the other order those joints would be
    // overwritten and left in the world.
    DestroyConstraintJoints();
    if (removeOnly || m_BodyType == kRigidbodyStatic2D || !m_Scene || !m_Scene->GetGroundBody())
        return;
    // A wheel joint lets its body slide along the axis and holds it across. Bit 0 therefore takes
    // the vertical axis and freezes x, bit 1 the horizontal axis and freezes y; with m_Constraints
    // = 3 both joints exist and the position is fully held.
    const r2Vec2 axes[2] = {r2Vec2(0.0f, 1.0f), r2Vec2(1.0f, 0.0f)};
    for (int32_t i = 0; i < 2; ++i)
    {
        if ((m_Constraints & (1 << i)) == 0)
            continue;
        r2WheelJointDef def;
        def.Initialize(m_Scene->GetGroundBody(), m_Body, m_Body->GetWorldCenter(), axes[i]);
        // Colliders without a rigid body hang on the ground body. If joined bodies did not
        // collide, a frozen body would pass through them.
        def.collideConnected = true;
        def.enableMotor = false;
        // Frequency 0 switches the wheel's spring off, so movement along the free axis is not
        // pulled back to the anchor.
        def.frequencyHz = 0.0f;
        def.dampingRatio = 0.7f;
        m_ConstraintJoints[i] = m_Body->GetWorld()->CreateJoint(&def);
    }
}

void Rigidbody2D::RefreshColliders()
{
    if (!m_Body)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    CollectAttachedColliders2D(*m_Body, colliders);
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->GetUsedByEffector())
            continue;
        collider->RefreshFixtures();
        // Waking a static body only puts it to rest, so the bodies touching its colliders are
        // woken instead to react to the refreshed fixtures.
        if (m_Body->GetType() == r2_staticBody)
            collider->WakeContactBodies();
    }
    WakeLibraryBody2D(*m_Body);
}

// Changes the pose alone. Velocity, pending moves and sleep state stay as they are, so callers
// deal with those themselves.
void Rigidbody2D::TeleportBody(const Vector2f& position, float angle)
{
    if (m_Body)
        m_Body->SetTransform(r2Vec2(position.x, position.y), angle);
}

Vector2f Rigidbody2D::GetPosition() const
{
    SyncFirst();
    if (m_Body)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    // Without a body the Transform answers, with its z dropped; without a Transform the result is
    // (0, 0).
    Transform* transform = TransformOf2D(*this);
    if (!transform)
        return Vector2f(0.0f, 0.0f);
    const Vector3f position = transform->GetPosition();
    return Vector2f(position.x, position.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (!m_Body)
        return;
    const Vector2f clamped(std::clamp(position.x, -kMaximumValue, kMaximumValue), std::clamp(position.y, -kMaximumValue, kMaximumValue));
    TeleportBody(clamped, m_Body->GetAngle());
    WakeLibraryBody2D(*m_Body);
    // A teleport cancels a position move still under way and returns the saved velocity, so the
    // body does not travel on from its new place.
    EndPositionMove();
    m_Poses.valid = false;
}

float Rigidbody2D::GetRotation() const
{
    SyncFirst();
    // The body's angle is not wrapped, so a body that has turned twice reports 720 degrees.
    if (m_Body)
        return m_Body->GetAngle() * kRigidbody2DDegrees;
    Transform* transform = TransformOf2D(*this);
    return transform ? AngleAboutZ2D(transform->GetRotation()) * kRigidbody2DDegrees : 0.0f;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (!m_Body)
        return;
    TeleportBody(Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y),
                 std::clamp(degrees, -kMaximumValue, kMaximumValue) * kDegreesToRadians);
    WakeLibraryBody2D(*m_Body);
    // Ends the rotation move only; a pending position move goes on.
    EndRotationMove();
    m_Poses.valid = false;
}

// Turns the body by giving it the angular velocity that covers the remaining angle in one fixed
// step, instead of setting the angle at once.
void Rigidbody2D::MoveRotation(float degrees)
{
    SyncFirst();
    if (m_BodyType == kRigidbodyStatic2D)
    {
        WarnOnBody2D(*this, "Cannot use 'MoveRotation' on a static body.", __LINE__);
        return;
    }
    if (!m_Body)
        return;
    const float difference = degrees * kDegreesToRadians - m_Body->GetAngle();
    // Wraps the difference to the shorter way round. From 350 to 10 degrees the difference is
    // -340, which becomes +20, or 0.349 radians; with a step of 0.02 seconds that is about 17.45
    // radians per second.
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    // Saved on the first call only. A second call before the move ends would otherwise save the
    // move's own velocity as if it were the body's.
    if (!m_RotationMovePending)
        m_SavedAngularVelocity = m_Body->m_angularVelocity;
    if (m_Body->GetType() != r2_staticBody && !m_Body->IsFixedRotation())
    {
        const TimeManager* time = GetTimeManagerPtr();
        const float step = time ? time->GetFixedDeltaTime() : 0.02f;
        m_Body->m_angularVelocity = step > 0.0f ? delta / step : 0.0f;
        if (m_Body->m_angularVelocity * m_Body->m_angularVelocity > 0.0f)
            WakeLibraryBody2D(*m_Body);
    }
    // Damping would slow the turn during the step and leave the body short of its target;
    // EndRotationMove restores it.
    m_Body->m_angularDamping = 0.0f;
    m_RotationMovePending = true;
}

void Rigidbody2D::EndPositionMove()
{
    if (!m_PositionMovePending)
        return;
    // The flag is cleared even when there is no body left to restore.
    m_PositionMovePending = false;
    if (!m_Body)
        return;
    if (m_Body->GetType() != r2_staticBody)
    {
        if (m_SavedLinearVelocity.x * m_SavedLinearVelocity.x + m_SavedLinearVelocity.y * m_SavedLinearVelocity.y > 0.0f)
            WakeLibraryBody2D(*m_Body);
        // Hands back the velocity from before the move, or the one SetVelocity stored meanwhile. A
        // static body gets no velocity, but its damping is still restored below.
        m_Body->m_linearVelocity.Set(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y);
    }
    m_Body->m_linearDamping = m_LinearDrag;
}

void Rigidbody2D::EndRotationMove()
{
    if (!m_RotationMovePending)
        return;
    m_RotationMovePending = false;
    if (!m_Body)
        return;
    // A rotation frozen during the move gets no angular velocity back.
    if (m_Body->GetType() != r2_staticBody && !m_Body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity * m_SavedAngularVelocity > 0.0f)
            WakeLibraryBody2D(*m_Body);
        m_Body->m_angularVelocity = m_SavedAngularVelocity;
    }
    m_Body->m_angularDamping = m_AngularDrag;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (!m_Body || m_BodyType == kRigidbodyStatic2D)
        return Vector2f(0.0f, 0.0f);
    // During a move the body's velocity is only the means to reach the target, so the saved one is
    // reported.
    if (m_PositionMovePending)
        return m_SavedLinearVelocity;
    return Vector2f(m_Body->m_linearVelocity.x, m_Body->m_linearVelocity.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_BodyType == kRigidbodyStatic2D)
    {
        WarnOnBody2D(*this, "Cannot use 'velocity' on a static body.", __LINE__);
        return;
    }
    if (!m_Body)
        return;
    // Writing to the body here would divert the move. The value waits in the saved field and takes
    // effect in EndPositionMove.
    if (m_PositionMovePending)
    {
        m_SavedLinearVelocity = velocity;
        return;
    }
    if (m_Body->GetType() == r2_staticBody)
        return;
    // A zero velocity does not wake a sleeping body.
    if (velocity.x * velocity.x + velocity.y * velocity.y > 0.0f)
        WakeLibraryBody2D(*m_Body);
    m_Body->m_linearVelocity.Set(velocity.x, velocity.y);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (!m_Body || m_BodyType == kRigidbodyStatic2D)
        return 0.0f;
    return (m_RotationMovePending ? m_SavedAngularVelocity : m_Body->m_angularVelocity) * kRigidbody2DDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (m_BodyType == kRigidbodyStatic2D)
    {
        WarnOnBody2D(*this, "Cannot use 'angularVelocity' on a static body.", __LINE__);
        return;
    }
    if (!m_Body)
        return;
    const float radians = degreesPerSecond * kDegreesToRadians;
    // Stored in radians like the library's value, so the getter can convert either one to degrees
    // the same way.
    if (m_RotationMovePending)
    {
        m_SavedAngularVelocity = radians;
        return;
    }
    if (m_Body->GetType() == r2_staticBody || m_Body->IsFixedRotation())
        return;
    m_Body->m_angularVelocity = radians;
    if (radians * radians > 0.0f)
        WakeLibraryBody2D(*m_Body);
}

// Acts at the centre, so it adds no torque. Mode 0 adds to the force gathered for the step; other
// modes change the velocity at once by impulse times inverse mass. With mass 2, an impulse of (4,
// 0) adds (2, 0).
void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode)
{
    if (!m_Body || m_BodyType != kRigidbodyDynamic2D || m_Body->GetType() != r2_dynamicBody)
        return;
    if (!m_Body->IsAwake())
        WakeLibraryBody2D(*m_Body);
    if (mode == 0)
        m_Body->m_force += r2Vec2(force.x, force.y);
    else
        m_Body->m_linearVelocity += m_Body->m_invMass * r2Vec2(force.x, force.y);
}

Vector2f Rigidbody2D::GetAccumulatedForce() const
{
    return m_Body ? Vector2f(m_Body->m_force.x, m_Body->m_force.y) : Vector2f(0.0f, 0.0f);
}

bool Rigidbody2D::IsSleeping() const
{
    // Without a body both this and IsAwake return false, so one is not simply the opposite of the
    // other.
    return m_Body && !m_Body->IsAwake();
}

bool Rigidbody2D::IsAwake() const
{
    return m_Body && m_Body->IsAwake();
}

void Rigidbody2D::WakeUp()
{
    if (m_Body)
        WakeLibraryBody2D(*m_Body);
}

void Rigidbody2D::Sleep()
{
    if (m_Body)
        m_Body->SetAwake(false);
}

void Rigidbody2D::ResetBodyPose()
{
    if (!m_Body)
        return;
    TeleportBody(Vector2f(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != r2_staticBody)
    {
        m_Body->m_linearVelocity.SetZero();
        if (!m_Body->IsFixedRotation())
            m_Body->m_angularVelocity = 0.0f;
    }
    // Runs after the body is back at the origin, so the joints are rebuilt against the new pose.
    RebuildAttachedJoints2D(*m_Body);
}

void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    // The handled flag stops the same motion from being applied twice.
    if (!m_Body || m_BodyType == kRigidbodyStatic2D || motion.handled)
        return;
    const float targetAngle = AngleAboutZ2D(motion.targetRotation);
    if (m_BodyType == kRigidbodyKinematic2D)
    {
        // A kinematic body takes the motion straight as a change of pose: the position is
        // relative, the angle absolute.
        TeleportBody(Vector2f(m_Body->GetPosition().x + motion.deltaPosition.x, m_Body->GetPosition().y + motion.deltaPosition.y),
                     targetAngle);
    }
    else
    {
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        // Cancels the part of gravity that the animation takes over. With gravity (0, -9.81),
        // scale 1, mass 2 and weight 0.25 the force is (0, 14.715), three quarters of the body's
        // weight; at weight 1 it is zero.
        if (m_GravityScale > 0.0f && settings)
            AddForce(settings->m_Gravity * (m_GravityScale * m_Mass * -(1.0f - motion.gravityWeight)), 0);
        Transform* transform = TransformOf2D(*this);
        const Quaternionf q = transform ? transform->GetRotation() : Quaternionf::identity;
        const TimeManager* time = GetTimeManagerPtr();
        const float deltaTime = time ? time->GetDeltaTime() : 0.0f;
        // A zero delta time gives a factor of 0, so the animation adds no velocity and nothing is
        // divided by zero.
        const float inverseDeltaTime = deltaTime > 0.0f ? 1.0f / deltaTime : 0.0f;
        // In the Transform's frame the vertical part keeps the body's own motion by the gravity weight.
        Vector3f local = RotateByQuaternion2D(Conjugate(q), motion.deltaPosition * inverseDeltaTime);
        // During a position move the body's velocity belongs to the move, so the saved one is
        // taken as its own motion.
        const Vector2f current = m_PositionMovePending ? m_SavedLinearVelocity : Vector2f(m_Body->m_linearVelocity.x, m_Body->m_linearVelocity.y);
        const Vector3f bodyLocal = RotateByQuaternion2D(Conjugate(q), Vector3f(current.x, current.y, 0.0f));
        // With weight 0.25, a body falling at -4 and an animation rising at 2 give -1 + 1.5 = 0.5.
        local.y = motion.gravityWeight * bodyLocal.y + (1.0f - motion.gravityWeight) * local.y;
        const Vector3f velocity = RotateByQuaternion2D(q, local);
        m_Body->m_linearVelocity.Set(velocity.x, velocity.y);
        if (velocity.x * velocity.x + velocity.y * velocity.y > 0.0f)
            WakeLibraryBody2D(*m_Body);
        MoveRotation(targetAngle * kRigidbody2DDegrees);
    }
    WakeLibraryBody2D(*m_Body);
    motion.handled = true;
}

// Takes the nearest ancestor with a rigid body, starting above its own object. Whether that
// ancestor is active is not tested here, and a static body keeps a null parent.
void Rigidbody2D::FindParentRigidbody(const Rigidbody2D* excluded)
{
    m_ParentRigidbody = nullptr;
    Transform* transform = TransformOf2D(*this);
    if (m_BodyType == kRigidbodyStatic2D || !transform)
        return;
    for (Transform* parent = transform->GetParent(); parent; parent = parent->GetParent())
    {
        Rigidbody2D* body = static_cast<Rigidbody2D*>(parent->GetGameObject().QueryComponentByExactType(&gRigidbody2DType));
        if (body && body != excluded)
        {
            m_ParentRigidbody = body;
            return;
        }
    }
}

// Starts at the collider's own object, so a body beside the collider wins over one further up.
// Bodies on inactive objects are passed over, and null means no body was found.
Rigidbody2D* Rigidbody2D::FindRigidbodyForCollider(const GameObject& gameObject, const Rigidbody2D* excluded)
{
    for (Transform* transform = gameObject.GetTransformPtr(); transform; transform = transform->GetParent())
    {
        GameObject& owner = transform->GetGameObject();
        Rigidbody2D* body = static_cast<Rigidbody2D*>(owner.QueryComponentByExactType(&gRigidbody2DType));
        if (body && body != excluded && owner.IsActive())
            return body;
    }
    return nullptr;
}

// AddRigidbody chooses the list by the Transform's depth, so a body whose depth changed is
// unlinked and added again. It also marks the order dirty, which gets the removed pose entry
// rebuilt.
void Rigidbody2D::UpdateDepthOrder()
{
    if (!m_Scene)
        return;
    m_SceneListNode.RemoveFromList();
    m_Scene->RemovePoseBody(*this);
    m_Scene->AddRigidbody(*this);
}

// The order of these calls is the layout of the stored data, so moving, adding or removing a field
// means a new version.
template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_BodyType, "m_BodyType", kNotAnimatableFlag);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    // Pads after the run of bools so that the floats start on an aligned position.
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Transfer(m_Constraints, "m_Constraints", kBitFieldFlag | kNotAnimatableFlag);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Older data kept a fixed-angle flag and a kinematic flag; each is read
        // only when stored, and a missing one leaves the current value.
        if (transfer.IsVersionAtMost(1))
        {
            bool fixedAngle = (m_Constraints & kFreezeRotation2D) != 0;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            if (transfer.DidReadLastField())
                m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation2D) : (m_Constraints & ~kFreezeRotation2D);
        }
        if (transfer.IsVersionAtMost(3))
        {
            bool kinematic = m_BodyType == kRigidbodyKinematic2D;
            transfer.Transfer(kinematic, "m_IsKinematic");
            // A stored flag replaces the body type: true gives kinematic and false gives dynamic.
            if (transfer.DidReadLastField())
                m_BodyType = kinematic ? kRigidbodyKinematic2D : kRigidbodyDynamic2D;
        }
    }
    // Runs after the old flags are merged in, so the values they set are checked as well.
    if (transfer.IsReading())
        CheckConsistency();
}

IMPLEMENT_OBJECT_TRANSFER(Rigidbody2D)
