#pragma once
// A rigid body of a world: static, kinematic or dynamic, carrying fixtures.
// Its owner (the 2D rigid body component) governs its mass, inertia and
// centre of mass. Static bodies are never awake.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

class r2BodyOwner;
class r2World;
struct r2Fixture;
struct r2FixtureDef;
struct r2JointEdge;
struct r2ContactEdge;

enum r2BodyType : int32_t
{
    r2_staticBody = 0,
    r2_kinematicBody = 1,
    r2_dynamicBody = 2
};

struct r2BodyDef
{
    r2BodyType type = r2_staticBody;
    r2Vec2 position;
    float angle = 0.0f;
    r2Vec2 linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    void* userData = nullptr;
    float gravityScale = 1.0f;
    // Not stored with the definition's other fields: the interface through
    // which the body reads its owner's mass settings (null: none).
    r2BodyOwner* owner = nullptr;
};

class r2Body
{
public:
    static constexpr uint16_t kIslandFlag = 0x1;
    static constexpr uint16_t kAwakeFlag = 0x2;
    static constexpr uint16_t kAutoSleepFlag = 0x4;
    static constexpr uint16_t kBulletFlag = 0x8;
    static constexpr uint16_t kFixedRotationFlag = 0x10;
    static constexpr uint16_t kActiveFlag = 0x20;
    // Set for a body created asleep: a new contact does not wake it until
    // the first discrete solve clears the flag.
    static constexpr uint16_t kHoldAsleepFlag = 0x100;

    r2Body(const r2BodyDef* def, r2World* world);

    // Null while the world is locked.
    r2Fixture* CreateFixture(const r2FixtureDef* def, bool resetMass = true);
    // Takes the fixture, its proxies and its contacts away; nothing while the world is locked.
    void DestroyFixture(r2Fixture* fixture, bool resetMass = true);
    void SetType(r2BodyType type);
    void SetActive(bool flag);
    void SetFixedRotation(bool flag);
    void SetTransform(const r2Vec2& position, float angle);
    void ResetMassData();
    void SetAwake(bool flag);
    bool ShouldCollide(const r2Body* other) const;
    void SynchronizeFixtures();
    void SynchronizeTransform();
    // As SynchronizeTransform, for a body whose transform was made from
    // `previousAngle`: the rotation is made again only when the angle changed.
    void SynchronizeTransformFrom(float previousAngle)
    {
        if (!r2SameAngle(previousAngle, m_sweep.a))
            m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - r2Mul(m_xf.q, m_sweep.localCenter);
    }
    // Moves the sweep's start to alpha and the body there.
    void Advance(float alpha);

    r2BodyType GetType() const { return m_type; }
    bool IsAwake() const { return (m_flags & kAwakeFlag) != 0; }
    bool IsActive() const { return (m_flags & kActiveFlag) != 0; }
    bool IsFixedRotation() const { return (m_flags & kFixedRotationFlag) != 0; }
    const r2Transform& GetTransform() const { return m_xf; }
    const r2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    const r2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const r2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    float GetMass() const { return m_mass; }
    // Rotational inertia about the body origin.
    float GetInertia() const { return m_I + m_mass * r2Dot(m_sweep.localCenter, m_sweep.localCenter); }
    r2World* GetWorld() const { return m_world; }
    r2Fixture* GetFixtureList() const { return m_fixtureList; }
    r2Body* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    r2BodyOwner* GetOwner() const { return m_owner; }

    r2BodyType m_type;
    uint16_t m_flags;
    int32_t m_islandIndex;
    r2Transform m_xf;
    r2Sweep m_sweep;
    r2Vec2 m_linearVelocity;
    float m_angularVelocity;
    r2Vec2 m_force;
    float m_torque;
    r2World* m_world;
    r2Body* m_prev;
    r2Body* m_next;
    r2Fixture* m_fixtureList;
    int32_t m_fixtureCount;
    r2JointEdge* m_jointList;
    r2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    float m_I, m_invI; // about the centre of mass
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    int32_t m_arrayIndex;
    void* m_userData;
    r2BodyOwner* m_owner;

private:
    void DestroyContacts();
};
