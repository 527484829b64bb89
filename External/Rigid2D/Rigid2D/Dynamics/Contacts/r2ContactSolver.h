#pragma once
// Solves the touching, enabled contacts of one island: sequential impulses
// with Coulomb friction, restitution above a speed threshold, warm starting,
// a two-point block solver for the normal impulses, and position correction
// with a slop. Its arrays come from the world's stack allocator.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Dynamics/r2TimeStep.h"

class r2Contact;
class r2StackAllocator;
class r2World;

struct r2VelocityConstraintPoint
{
    r2Vec2 rA;
    r2Vec2 rB;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    float normalMass = 0.0f;
    float tangentMass = 0.0f;
    float velocityBias = 0.0f;
};

struct r2ContactVelocityConstraint
{
    r2VelocityConstraintPoint points[r2::kMaxManifoldPoints];
    r2Vec2 normal;
    r2Mat22 normalMass;
    r2Mat22 K;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float invMassA = 0.0f, invMassB = 0.0f;
    float invIA = 0.0f, invIB = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float tangentSpeed = 0.0f;
    int32_t pointCount = 0;
    int32_t contactIndex = 0;
};

struct r2ContactPositionConstraint
{
    r2Vec2 localPoints[r2::kMaxManifoldPoints];
    r2Vec2 localNormal;
    r2Vec2 localPoint;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float invMassA = 0.0f, invMassB = 0.0f;
    r2Vec2 localCenterA;
    r2Vec2 localCenterB;
    float invIA = 0.0f, invIB = 0.0f;
    int32_t type = 0;
    float radiusA = 0.0f, radiusB = 0.0f;
    int32_t pointCount = 0;
};

struct r2ContactSolverDef
{
    r2World* world = nullptr;
    r2TimeStep step;
    r2Contact** contacts = nullptr;
    int32_t count = 0;
    r2Position* positions = nullptr;
    r2Velocity* velocities = nullptr;
    r2StackAllocator* allocator = nullptr;
};

// One point of a position constraint at the current positions.
struct r2PositionSolverManifold
{
    void Initialize(const r2ContactPositionConstraint* pc, const r2Transform& xfA, const r2Transform& xfB,
                    int32_t index);

    r2Vec2 normal;
    r2Vec2 point;
    float separation = 0.0f;
};

class r2ContactSolver
{
public:
    explicit r2ContactSolver(const r2ContactSolverDef* def);
    ~r2ContactSolver();
    r2ContactSolver(const r2ContactSolver&) = delete;
    r2ContactSolver& operator=(const r2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    // True once the deepest point is within three slops.
    bool SolvePositionConstraints();
    // Only the two event bodies move; true within one and a half slops.
    bool SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB);

    r2World* m_world;
    r2TimeStep m_step;
    r2Position* m_positions;
    r2Velocity* m_velocities;
    r2StackAllocator* m_allocator;
    r2ContactPositionConstraint* m_positionConstraints;
    r2ContactVelocityConstraint* m_velocityConstraints;
    r2Contact** m_contacts;
    int32_t m_count;

private:
    bool SolvePositions(int32_t toiIndexA, int32_t toiIndexB, bool toi);
};
