#pragma once
// The joint base: its two bodies, its links into the world's and both
// bodies' lists, and the three solver operations the island drives every
// step. Each joint kind derives from it; r2Joint::Create picks the kind
// from the definition's type.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Dynamics/r2TimeStep.h"

class r2Body;
class r2Joint;
class r2BlockAllocator;

enum r2JointType : int32_t
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6, // reserved: no class
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11
};

// What a joint's solver operations work on: the step and the island arrays.
struct r2SolverData
{
    r2TimeStep step;
    r2Position* positions = nullptr;
    r2Velocity* velocities = nullptr;
};

// A link in a body's joint list; `other` is the other body.
struct r2JointEdge
{
    r2Body* other = nullptr;
    r2Joint* joint = nullptr;
    r2JointEdge* prev = nullptr;
    r2JointEdge* next = nullptr;
};

struct r2JointDef
{
    int32_t type = e_unknownJoint;
    void* userData = nullptr;
    r2Body* bodyA = nullptr;
    r2Body* bodyB = nullptr;
    bool collideConnected = false;
};

class r2Joint
{
public:
    // Null for type 0, the reserved type 6 and values outside 1 to 11.
    static r2Joint* Create(const r2JointDef* def, r2BlockAllocator* allocator);
    static void Destroy(r2Joint* joint, r2BlockAllocator* allocator);

    virtual r2Vec2 GetAnchorA() const = 0;
    virtual r2Vec2 GetAnchorB() const = 0;
    virtual r2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    virtual void ShiftOrigin(const r2Vec2&) {}
    virtual ~r2Joint() = default;
    virtual void InitVelocityConstraints(const r2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const r2SolverData& data) = 0;
    // True once the joint's error is within tolerance.
    virtual bool SolvePositionConstraints(const r2SolverData& data) = 0;

    int32_t GetType() const { return m_type; }
    r2Body* GetBodyA() const { return m_bodyA; }
    r2Body* GetBodyB() const { return m_bodyB; }
    bool GetCollideConnected() const { return m_collideConnected; }
    void* GetUserData() const { return m_userData; }

    int32_t m_type;
    r2Joint* m_prev = nullptr;
    r2Joint* m_next = nullptr;
    r2JointEdge m_edgeA;
    r2JointEdge m_edgeB;
    r2Body* m_bodyA;
    r2Body* m_bodyB;
    // The bodies' positions in the island being solved.
    int32_t m_indexA = -1;
    int32_t m_indexB = -1;
    bool m_islandFlag = false;
    bool m_collideConnected;
    void* m_userData;

protected:
    explicit r2Joint(const r2JointDef& def)
        : m_type(def.type), m_bodyA(def.bodyA), m_bodyB(def.bodyB), m_collideConnected(def.collideConnected),
          m_userData(def.userData)
    {
    }
};
