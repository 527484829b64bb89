/*
 * Owns one 2D scene's library world and the lists of bodies, colliders, joints and step behaviours
 * tied to it. CreateWorld builds the world with a ground body and registers the scene as live;
 * DestroyWorld detaches every user of the world before freeing it, and may be followed by another
 * CreateWorld. Step advances the simulation, while UpdateBehaviours and CheckJointBreaks walk
 * their lists when called. Gravity changes reach worlds through the shared list of live scenes.
 */
#include "Modules/Physics2D/PhysicsScene2D.h"
#include <cmath>
#include <limits>
#include <new>
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kPhysicsScene2DFile[] = "Modules/Physics2D/PhysicsScene2D";

// The scenes that hold a world, for the settings' gravity.
dynamic_array<PhysicsScene2D*>& LivePhysicsScenes2D()
{
    static dynamic_array<PhysicsScene2D*> scenes(kMemPhysics2D);
    return scenes;
}

// The walk stops at kRigidbodyListCount, so a very deep hierarchy costs no more than that many
// steps.
int32_t CountTransformAncestors2D(const Rigidbody2D& body)
{
    const GameObject* gameObject = body.GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    int32_t depth = 0;
    for (const Transform* parent = transform ? transform->GetParent() : nullptr; parent && depth < PhysicsScene2D::kRigidbodyListCount;
         parent = parent->GetParent())
        ++depth;
    return depth;
}

// The pair in a fixed order, so (a, b) and (b, a) are one key.
uint64_t IgnoredPairKey2D(const Collider2D* a, const Collider2D* b)
{
    // The unsigned cast keeps a negative ID from spreading its sign into the upper half. IDs 7 and
    // -2 give 0x00000007FFFFFFFE in either order.
    uint32_t first = static_cast<uint32_t>(a->GetInstanceID());
    uint32_t second = static_cast<uint32_t>(b->GetInstanceID());
    if (first > second)
        std::swap(first, second);
    return (static_cast<uint64_t>(first) << 32) | second;
}

bool BreaksJoint2D(const BreakableJoint2D& joint, float timeStep)
{
    constexpr float kNever = std::numeric_limits<float>::infinity();
    const float breakForce = joint.GetBreakForce();
    // An infinite limit skips computing the reaction. The comparison is strict: a force of (30,
    // 40) has magnitude 50 and does not break a limit of 50.
    if (breakForce != kNever && Magnitude(GetJointReactionForce2D(joint, timeStep)) > breakForce)
        return true;
    // The signed torque is compared: a reaction torque below zero never breaks the joint.
    const float breakTorque = joint.GetBreakTorque();
    return breakTorque != kNever && GetJointReactionTorque2D(joint, timeStep) > breakTorque;
}

void BreakJoint2D(BreakableJoint2D& joint)
{
    Component& component = joint.GetJointComponent();
    // Taken before the message goes out, since the component reference can't be relied on once
    // handlers have run.
    const int32_t instanceID = component.GetInstanceID();
    if (GameObject* gameObject = component.GetGameObjectPtr())
    {
        MessageData data = MessageData::FromPointer(component.GetType(), &component);
        // Handlers may not destroy objects at once while the joint is being broken.
        const uint32_t previous = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictImmediateDestruction);
        gameObject->SendMessageAny(kOnJointBreak2D, data);
        // Puts back the flags found on entry rather than clearing the bit, so a restriction set
        // further out stays in force.
        SetMessageRestrictionFlags(previous);
    }
    // A handler may have destroyed the joint or taken it from its game object already.
    Object* survivor = Object::IDToPointer(instanceID);
    if (survivor && static_cast<Component*>(survivor)->GetGameObjectPtr())
        DestroyObjectChecked(survivor, false);
}
} // namespace

PhysicsScene2D::PhysicsScene2D(MemLabelId label, int32_t handle)
    : m_Label(label), m_Handle(handle), m_Contacts(label), m_IgnoredPairs(label), m_PoseBodies(label)
{
}

PhysicsScene2D::~PhysicsScene2D()
{
    DestroyWorld();
}

void PhysicsScene2D::CreateWorld()
{
    if (m_World)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const r2Vec2 gravity = settings ? r2Vec2(settings->m_Gravity.x, settings->m_Gravity.y) : r2Vec2(0.0f, 0.0f);
    // Placement new in labelled memory: DestroyWorld must call the destructor itself and free with
    // the same label.
    void* memory = AllocateMemory(sizeof(r2World), alignof(r2World), m_Label, 0, kPhysicsScene2DFile, __LINE__);
    m_World = new (memory) r2World(gravity);
    m_World->SetContactFilter(&m_ContactFilter);
    m_World->SetContactListener(&m_ContactListener);
    r2BodyDef ground;
    ground.type = r2_staticBody;
    ground.allowSleep = true;
    ground.awake = false;
    ground.active = true;
    ground.gravityScale = 1.0f;
    // The world's own static body, which belongs to no Rigidbody2D. IsEmpty counts on it being the
    // one body of an unused world.
    m_GroundBody = m_World->CreateBody(&ground);
    LivePhysicsScenes2D().push_back(this);
}

void PhysicsScene2D::DestroyWorld()
{
    if (!m_World)
        return;
    // The world's contacts go without ending: their reports go before them.
    m_World->SetContactListener(nullptr);
    m_Contacts.Clear();
    dynamic_array<PhysicsScene2D*>& live = LivePhysicsScenes2D();
    for (size_t i = 0; i < live.size(); ++i)
    {
        if (live[i] == this)
        {
            live.erase(live.begin() + i);
            break;
        }
    }
    for (RigidbodyList& list : m_Rigidbodies)
    {
        // Each pass takes the first node again, so the loop ends only because ForgetDestroyedWorld
        // takes the body off this list. The collider loop below works the same way.
        while (PhysicsListNode2D<Rigidbody2D>* node = list.First())
            node->m_Owner->ForgetDestroyedWorld();
    }
    while (PhysicsListNode2D<Collider2D>* node = m_Colliders.First())
        node->m_Owner->ForgetDestroyedWorld();
    // Joint components hold pointers to library joints that die with the world, so they drop them
    // while the joint list can still be walked.
    for (r2Joint* joint = m_World->GetJointList(); joint; joint = joint->m_next)
    {
        if (auto* component = static_cast<JointComponent2D*>(joint->GetUserData()))
            component->ForgetLibraryJoint();
    }
    ClearPoseBodies();
    m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    m_World->~r2World();
    FreeMemory(m_World, m_Label);
    m_World = nullptr;
    // Ignored pairs don't survive the world; a new one starts without them.
    m_IgnoredPairs.clear();
}

// True without a world, or when the ground body is alone with no fixtures and no joints. Queries
// skip such a scene.
bool PhysicsScene2D::IsEmpty() const
{
    if (!m_World)
        return true;
    return m_World->GetBodyCount() == 1 && m_World->GetJointCount() == 0 && m_GroundBody->GetFixtureList() == nullptr &&
           m_GroundBody->m_jointList == nullptr;
}

PhysicsScene2D::RigidbodyList& PhysicsScene2D::GetRigidbodyList(int32_t depth)
{
    if (depth < 0)
        return m_Rigidbodies[0];
    if (depth >= kRigidbodyListCount)
    {
        SubmitLogEntry(MakeLogEntry("Rigidbody2D hierarchy too deep to perform ordering.  Nested Rigidbody2D might not update in the correct order.",
                                    kLogModeError, kPhysicsScene2DFile, __LINE__));
        return m_Rigidbodies[kRigidbodyListCount - 1];
    }
    return m_Rigidbodies[depth];
}

void PhysicsScene2D::AddRigidbody(Rigidbody2D& body)
{
    // Lists are chosen by the number of transform ancestors, so parents sit in lower lists than
    // their children. Clamping here keeps the depth below the point where GetRigidbodyList logs an
    // error.
    const int32_t depth = std::min(CountTransformAncestors2D(body), kRigidbodyListCount - 1);
    GetRigidbodyList(depth).PushFront(body.GetSceneListNode());
    m_OrderDirty = true;
}

void PhysicsScene2D::AddPoseBody(Rigidbody2D& body)
{
    body.SetPoseIndex(static_cast<int32_t>(m_PoseBodies.size()));
    m_PoseBodies.push_back(&body);
}

void PhysicsScene2D::RemovePoseBody(Rigidbody2D& body)
{
    const int32_t index = body.GetPoseIndex();
    // The slot is emptied, not erased, so the indices stored in the other bodies stay right;
    // whoever walks m_PoseBodies must skip null. The checks ignore an index that no longer refers
    // to this body.
    if (index >= 0 && static_cast<size_t>(index) < m_PoseBodies.size() && m_PoseBodies[index] == &body)
        m_PoseBodies[index] = nullptr;
    body.SetPoseIndex(-1);
}

void PhysicsScene2D::ClearPoseBodies()
{
    for (Rigidbody2D* body : m_PoseBodies)
    {
        if (body)
            body->SetPoseIndex(-1);
    }
    m_PoseBodies.clear();
}

void PhysicsScene2D::AddCollider(Collider2D& collider)
{
    m_Colliders.PushBack(collider.GetSceneListNode());
}

void PhysicsScene2D::AddIgnoredPair(const Collider2D* a, const Collider2D* b)
{
    // A null or a collider paired with itself is dropped, and IsIgnoredPair answers false for the
    // same cases.
    if (a && b && a != b)
        m_IgnoredPairs.insert(IgnoredPairKey2D(a, b));
}

bool PhysicsScene2D::IsIgnoredPair(const Collider2D* a, const Collider2D* b) const
{
    if (!a || !b || a == b)
        return false;
    return m_IgnoredPairs.contains(IgnoredPairKey2D(a, b));
}

void PhysicsScene2D::UpdateBehaviours(float timeStep)
{
    // The next node is read after the target returns, so a target must leave its own node in the
    // list.
    for (PhysicsListNode2D<PhysicsStepBehaviour2D>* node = m_StepBehaviours.First(); node; node = m_StepBehaviours.Next(*node))
    {
        const PhysicsStepBehaviour2D& behaviour = *node->m_Owner;
        if (behaviour.target)
            behaviour.target(behaviour.owner, timeStep);
    }
}

void PhysicsScene2D::CheckJointBreaks(float timeStep)
{
    PhysicsListNode2D<BreakableJoint2D>* next = nullptr;
    for (PhysicsListNode2D<BreakableJoint2D>* node = m_BreakableJoints.First(); node; node = next)
    {
        // Fetched first, because breaking the joint can take its node out of the list.
        next = m_BreakableJoints.Next(*node);
        if (BreaksJoint2D(*node->m_Owner, timeStep))
            BreakJoint2D(*node->m_Owner);
    }
}

void PhysicsScene2D::Step(int32_t velocityIterations, int32_t positionIterations, float timeStep)
{
    // Counted before the world steps, and even when there is no world.
    m_Contacts.CountStep();
    if (m_World)
        m_World->Step(velocityIterations, positionIterations, timeStep);
}

void SetGravityOfLivePhysicsScenes2D(const Vector2f& gravity)
{
    for (PhysicsScene2D* scene : LivePhysicsScenes2D())
    {
        // Only scenes holding a world are in the live list, so GetWorld needs no null test.
        r2World& world = *scene->GetWorld();
        world.m_gravity = r2Vec2(gravity.x, gravity.y);
        for (r2Body* body = world.GetBodyList(); body; body = body->GetNext())
        {
            // A sleeping body would not react to the new gravity, so it is woken. Bodies with a
            // gravity scale of 0 are unaffected by the change and may sleep on.
            if (body->GetType() == r2_dynamicBody && body->m_gravityScale != 0.0f)
                body->SetAwake(true);
        }
    }
}
