#pragma once
// One independent 2D simulation: a world of the 2D library with its static
// ground body, the scene's rigid bodies sorted by hierarchy depth (parents
// are written back before children), its per-step behaviours, the joints it
// tests for breaking after each step, the collider pairs told to ignore
// each other and the contact reports of its collider pairs.
#include <cstdint>
#include "Modules/Physics2D/JointHooks2D.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsList2D.h"
#include "Modules/Physics2D/WorldContactFilter2D.h"
#include "Modules/Physics2D/WorldContactListener2D.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class Rigidbody2D;
class r2Body;
class r2World;

// A component that wants a call after each step; without a target it is skipped.
struct PhysicsStepBehaviour2D
{
    using Target = void (*)(void* owner, float timeStep);
    Target target = nullptr;
    void* owner = nullptr;
    PhysicsListNode2D<PhysicsStepBehaviour2D> node{this};
};

// A joint component the scene tests for breaking. An infinite limit never breaks.
class BreakableJoint2D : public JointComponent2D
{
public:
    virtual float GetBreakForce() const = 0;
    virtual float GetBreakTorque() const = 0;

    PhysicsListNode2D<BreakableJoint2D> m_BreakNode{this};
};

class PhysicsScene2D
{
public:
    static constexpr int32_t kRigidbodyListCount = 64;
    using RigidbodyList = PhysicsList2D<Rigidbody2D>;

    PhysicsScene2D(MemLabelId label, int32_t handle);
    ~PhysicsScene2D();
    PhysicsScene2D(const PhysicsScene2D&) = delete;
    PhysicsScene2D& operator=(const PhysicsScene2D&) = delete;

    // The world takes the settings' gravity, or (0, 0) before the settings exist.
    void CreateWorld();
    void DestroyWorld();
    // No world, or nothing in it but a bare ground body.
    bool IsEmpty() const;

    // Depth below 0 gives list 0; 64 or more logs an error and gives list 63.
    RigidbodyList& GetRigidbodyList(int32_t depth);
    // Links the body first in the list of its Transform's depth and marks the order dirty.
    void AddRigidbody(Rigidbody2D& body);

    // The bodies whose poses are shown between steps, rebuilt by the step
    // after the order changed; a body that leaves leaves a null entry.
    const dynamic_array<Rigidbody2D*>& GetPoseBodies() const { return m_PoseBodies; }
    void AddPoseBody(Rigidbody2D& body);
    void RemovePoseBody(Rigidbody2D& body);
    void ClearPoseBodies();

    // Links a collider that holds fixtures in this scene's world.
    void AddCollider(Collider2D& collider);

    void AddIgnoredPair(const Collider2D* a, const Collider2D* b);
    bool IsIgnoredPair(const Collider2D* a, const Collider2D* b) const;

    void AddStepBehaviour(PhysicsStepBehaviour2D& behaviour) { m_StepBehaviours.PushBack(behaviour.node); }
    void AddBreakableJoint(BreakableJoint2D& joint) { m_BreakableJoints.PushBack(joint.m_BreakNode); }
    void UpdateBehaviours(float timeStep);
    // Sends "OnJointBreak2D" to the game object of every joint past its limit, then destroys the joint.
    void CheckJointBreaks(float timeStep);
    // Counts the step for the contact reports, then steps the world.
    void Step(int32_t velocityIterations, int32_t positionIterations, float timeStep);

    int32_t GetHandle() const { return m_Handle; }
    r2World* GetWorld() const { return m_World; }
    r2Body* GetGroundBody() const { return m_GroundBody; }
    uint32_t GetContactReportStep() const { return m_Contacts.GetStepCounter(); }
    PhysicsContacts2D& GetContacts() { return m_Contacts; }
    bool IsOrderDirty() const { return m_OrderDirty; }
    void SetOrderDirty(bool dirty) { m_OrderDirty = dirty; }

    double m_LastStepTime = 0.0;
    float m_LastStepTimeStep = 0.0f;
    bool m_InStep = false;

private:
    MemLabelId m_Label;
    int32_t m_Handle;
    r2World* m_World = nullptr;
    r2Body* m_GroundBody = nullptr;
    WorldContactFilter2D m_ContactFilter{*this};
    PhysicsContacts2D m_Contacts;
    WorldContactListener2D m_ContactListener{m_Contacts};
    PhysicsList2D<PhysicsStepBehaviour2D> m_StepBehaviours;
    PhysicsList2D<BreakableJoint2D> m_BreakableJoints;
    core::hash_set<uint64_t> m_IgnoredPairs;
    RigidbodyList m_Rigidbodies[kRigidbodyListCount];
    PhysicsList2D<Collider2D> m_Colliders;
    dynamic_array<Rigidbody2D*> m_PoseBodies;
    bool m_OrderDirty = true;
};

// Sets the gravity of every scene with a world and wakes its dynamic bodies that feel gravity.
void SetGravityOfLivePhysicsScenes2D(const Vector2f& gravity);
