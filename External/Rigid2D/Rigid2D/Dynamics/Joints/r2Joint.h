#pragma once
// The joint record as far as bodies and the world reach it: its two bodies,
// its links into the world's and both bodies' lists, and whether the bodies
// it connects may still collide. The joint kinds and their solvers build on it.
#include <cstdint>

class r2Body;
class r2Joint;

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
    int32_t type = 0;
    void* userData = nullptr;
    r2Body* bodyA = nullptr;
    r2Body* bodyB = nullptr;
    bool collideConnected = false;
};

class r2Joint
{
public:
    explicit r2Joint(const r2JointDef& def)
        : m_type(def.type), m_bodyA(def.bodyA), m_bodyB(def.bodyB), m_collideConnected(def.collideConnected),
          m_userData(def.userData)
    {
    }
    r2Body* GetBodyA() const { return m_bodyA; }
    r2Body* GetBodyB() const { return m_bodyB; }
    bool GetCollideConnected() const { return m_collideConnected; }

    int32_t m_type;
    r2Joint* m_prev = nullptr;
    r2Joint* m_next = nullptr;
    r2JointEdge m_edgeA;
    r2JointEdge m_edgeB;
    r2Body* m_bodyA;
    r2Body* m_bodyB;
    bool m_collideConnected;
    void* m_userData;
    bool m_islandFlag = false;
    // The bodies' positions in the island being solved.
    int32_t m_indexA = 0;
    int32_t m_indexB = 0;
};
