#pragma once
// One 2D physics scene: its allocators, bodies, joints and contacts, the
// broad phase inside its contact manager, gravity and the step switches.
// Non-static and static bodies are also kept in two arrays, each body
// knowing its index, so steps run over them by index.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Common/r2StackAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactManager.h"
#include "Runtime/Utilities/dynamic_array.h"

class r2Body;
class r2Joint;
class r2ContactFilter;
class r2ContactListener;
class r2QueryCallback;
class r2QueryProxyCallback;
class r2RayCastCallback;
struct r2BodyDef;
struct r2JointDef;
struct r2TimeStep;

class r2World
{
public:
    static constexpr int32_t kNewFixtureFlag = 0x1;
    static constexpr int32_t kLockedFlag = 0x2;
    static constexpr int32_t kClearForcesFlag = 0x4;

    explicit r2World(const r2Vec2& gravity);
    ~r2World();
    r2World(const r2World&) = delete;
    r2World& operator=(const r2World&) = delete;

    void SetContactFilter(r2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(r2ContactListener* listener) { m_contactManager.m_contactListener = listener; }

    // Null while locked.
    r2Body* CreateBody(const r2BodyDef* def);
    void DestroyBody(r2Body* body);
    // Null while locked.
    r2Joint* CreateJoint(const r2JointDef* def);
    void DestroyJoint(r2Joint* joint);

    // Finds new contacts, updates them, solves the discrete step island by
    // island, stops bullets at their first impact and refreshes sensors.
    void Step(int32_t velocityIterations, int32_t positionIterations, float dt);
    void Solve(const r2TimeStep& step);
    void SolveTOI(const r2TimeStep& step);

    void QueryAABB(r2QueryCallback* callback, const r2AABB& aabb) const;
    void QueryAABBProxies(r2QueryProxyCallback* callback, const r2AABB& aabb) const;
    void RayCast(r2RayCastCallback* callback, const r2Vec2& point1, const r2Vec2& point2) const;

    bool IsLocked() const { return (m_flags & kLockedFlag) != 0; }
    // The step sets and clears the lock; tests use it to stand for one.
    void SetLocked(bool locked) { m_flags = locked ? (m_flags | kLockedFlag) : (m_flags & ~kLockedFlag); }
    r2Body* GetBodyList() const { return m_bodyList; }
    r2Joint* GetJointList() const { return m_jointList; }
    int32_t GetBodyCount() const { return m_bodyCount; }
    int32_t GetJointCount() const { return m_jointCount; }
    const r2Vec2& GetGravity() const { return m_gravity; }

    // Moves a body from the other array to the static or the non-static one.
    void MoveBodyToArray(r2Body* body, bool toStatic);

    r2BlockAllocator m_blockAllocator;
    r2StackAllocator m_stackAllocator;
    int32_t m_flags;
    r2ContactManager m_contactManager;
    r2Body* m_bodyList;
    r2Joint* m_jointList;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    dynamic_array<r2Body*> m_bodies;
    dynamic_array<r2Body*> m_staticBodies;
    r2Vec2 m_gravity;
    bool m_allowSleep;
    void* m_destructionListener;
    float m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;
    bool m_stepComplete;
    int32_t m_islandCount;
    int32_t m_toiIslandCount;

private:
    static void RemoveFromArray(dynamic_array<r2Body*>& array, r2Body* body);
    static void AppendToArray(dynamic_array<r2Body*>& array, r2Body* body);
    // Flags the contacts between the joint's two bodies for filtering.
    void FlagContactsBetween(r2Body* bodyA, r2Body* bodyB);
};
