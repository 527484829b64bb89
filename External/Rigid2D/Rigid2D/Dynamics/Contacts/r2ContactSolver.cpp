/*
 * Solves a set of contacts by changing body velocities and positions in arrays that the
 * constraints address by island index. The constructor copies masses, materials and manifold data
 * into two constraint arrays. InitializeVelocityConstraints derives the world-space arms, masses
 * and bounce targets that WarmStart and SolveVelocityConstraints use, so it must run before both.
 * Velocity solving keeps accumulated impulses, which StoreImpulses writes back to the manifolds so
 * that a later solver can start from them. Position solving uses only the position constraints and
 * recomputes its geometry for each point.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactSolver.h"

#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2StackAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"

namespace r2ContactSolverDetail
{
// A position stores the centre of mass, while shape data is relative to the body origin, so the
// rotated local centre is subtracted. A centre at (5, 0), a quarter turn and local centre (1, 0)
// put the origin at (5, -1).
r2Transform IslandTransform(const r2Position& position, const r2Vec2& localCenter)
{
    r2Transform xf;
    xf.q.Set(position.a);
    xf.p = position.c - r2Mul(xf.q, localCenter);
    return xf;
}

// Velocity of B's contact point minus that of A's. Along a normal pointing from A to B, a negative
// value means the bodies are approaching.
r2Vec2 RelativeVelocity(const r2Velocity& a, const r2Velocity& b, const r2Vec2& rA, const r2Vec2& rB)
{
    return b.v + r2Cross(b.w, rB) - a.v - r2Cross(a.w, rA);
}

// B receives P and A its opposite, so momentum is conserved between bodies of finite mass. A body
// with zero inverse mass and inertia does not change.
void ApplyImpulse(r2Velocity& a, r2Velocity& b, const r2ContactVelocityConstraint& vc, const r2Vec2& rA,
                  const r2Vec2& rB, const r2Vec2& P)
{
    a.v -= vc.invMassA * P;
    a.w -= vc.invIA * r2Cross(rA, P);
    b.v += vc.invMassB * P;
    b.w += vc.invIB * r2Cross(rB, P);
}

// Returns the velocity change along `direction` per unit impulse, which is an inverse mass, so
// callers divide by it. It is 0 when neither body can move, hence their checks before dividing.
float EffectiveMass(float mA, float mB, float iA, float iB, const r2Vec2& rA, const r2Vec2& rB,
                    const r2Vec2& direction)
{
    const float rnA = r2Cross(rA, direction);
    const float rnB = r2Cross(rB, direction);
    return mA + mB + iA * rnA * rnA + iB * rnB * rnB;
}
} // namespace r2ContactSolverDetail

using namespace r2ContactSolverDetail;

// The contacts' island indices must already be set, since they are copied here and later used to
// index the position and velocity arrays.
r2ContactSolver::r2ContactSolver(const r2ContactSolverDef* def)
    : m_world(def->world), m_step(def->step), m_positions(def->positions), m_velocities(def->velocities),
      m_allocator(def->allocator), m_contacts(def->contacts), m_count(def->count)
{
    m_positionConstraints = static_cast<r2ContactPositionConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32_t>(sizeof(r2ContactPositionConstraint))));
    m_velocityConstraints = static_cast<r2ContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * static_cast<int32_t>(sizeof(r2ContactVelocityConstraint))));

    for (int32_t i = 0; i < m_count; ++i)
    {
        r2Contact* contact = m_contacts[i];
        r2Body* bodyA = contact->GetFixtureA()->GetBody();
        r2Body* bodyB = contact->GetFixtureB()->GetBody();
        const r2Manifold* manifold = contact->GetManifold();
        const int32_t pointCount = manifold->pointCount;

        // The allocator returns raw memory, so placement new is what gives the fields their
        // defaults, including the zero impulses kept when warm starting is off.
        r2ContactVelocityConstraint* vc = new (&m_velocityConstraints[i]) r2ContactVelocityConstraint();
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = contact->m_islandIndexA;
        vc->indexB = contact->m_islandIndexB;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;

        r2ContactPositionConstraint* pc = new (&m_positionConstraints[i]) r2ContactPositionConstraint();
        pc->indexA = vc->indexA;
        pc->indexB = vc->indexB;
        pc->invMassA = vc->invMassA;
        pc->invMassB = vc->invMassB;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = vc->invIA;
        pc->invIB = vc->invIB;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->type = manifold->type;
        pc->radiusA = contact->m_radiusA;
        pc->radiusB = contact->m_radiusB;
        // The position constraint keeps its own count, so it still corrects both points when the
        // velocity constraint is later reduced to one.
        pc->pointCount = pointCount;

        for (int32_t j = 0; j < pointCount; ++j)
        {
            const r2ManifoldPoint& mp = manifold->points[j];
            r2VelocityConstraintPoint& vcp = vc->points[j];
            if (m_step.warmStarting)
            {
                // Old impulses are scaled by the step ratio: an impulse of 2 with a ratio of 0.5
                // starts at 1.
                vcp.normalImpulse = m_step.dtRatio * mp.normalImpulse;
                vcp.tangentImpulse = m_step.dtRatio * mp.tangentImpulse;
            }
            pc->localPoints[j] = mp.localPoint;
        }
    }
}

r2ContactSolver::~r2ContactSolver()
{
    // The array allocated last is freed first, in keeping with a stack allocator.
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// Must run before WarmStart changes the velocities, because the bounce target is taken from the
// approach speed found here.
void r2ContactSolver::InitializeVelocityConstraints()
{
    const float velocityThreshold = r2GetSettings().velocityThreshold;
    for (int32_t i = 0; i < m_count; ++i)
    {
        r2ContactVelocityConstraint* vc = &m_velocityConstraints[i];
        const r2ContactPositionConstraint* pc = &m_positionConstraints[i];
        const r2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        const float mA = vc->invMassA, mB = vc->invMassB, iA = vc->invIA, iB = vc->invIB;
        const r2Velocity& velA = m_velocities[vc->indexA];
        const r2Velocity& velB = m_velocities[vc->indexB];
        const r2Vec2 cA = m_positions[vc->indexA].c;
        const r2Vec2 cB = m_positions[vc->indexB].c;

        const r2Transform xfA = IslandTransform(m_positions[vc->indexA], pc->localCenterA);
        const r2Transform xfB = IslandTransform(m_positions[vc->indexB], pc->localCenterB);
        r2WorldManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, pc->radiusA, xfB, pc->radiusB);

        vc->normal = worldManifold.normal;
        // The normal turned clockwise by a quarter: (0, 1) gives (1, 0). WarmStart and
        // SolveVelocityConstraints rebuild it with the same formula, and all three must agree or
        // stored tangent impulses would act the wrong way.
        const r2Vec2 tangent(vc->normal.y, -vc->normal.x);
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            r2VelocityConstraintPoint& vcp = vc->points[j];
            vcp.rA = worldManifold.points[j] - cA;
            vcp.rB = worldManifold.points[j] - cB;
            const float kNormal = EffectiveMass(mA, mB, iA, iB, vcp.rA, vcp.rB, vc->normal);
            vcp.normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
            const float kTangent = EffectiveMass(mA, mB, iA, iB, vcp.rA, vcp.rB, tangent);
            vcp.tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            vcp.velocityBias = 0.0f;
            const float vRel = r2Dot(vc->normal, RelativeVelocity(velA, velB, vcp.rA, vcp.rB));
            // Only approaches faster than the threshold bounce, which keeps resting contacts from
            // jittering. With restitution 0.5 and threshold 1, a normal velocity of -4 gives a
            // target of 2 and one of -0.5 gives 0.
            if (vRel < -velocityThreshold)
                vcp.velocityBias = -vc->restitution * vRel;
        }

        if (vc->pointCount == 2)
        {
            const r2VelocityConstraintPoint& p1 = vc->points[0];
            const r2VelocityConstraintPoint& p2 = vc->points[1];
            const float rn1A = r2Cross(p1.rA, vc->normal), rn1B = r2Cross(p1.rB, vc->normal);
            const float rn2A = r2Cross(p2.rA, vc->normal), rn2B = r2Cross(p2.rB, vc->normal);
            const float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            const float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            const float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // Compares k11 squared with the determinant to see whether K can be inverted reliably.
            // For k11 = k22 = 2, a k12 of 1 leaves a determinant of 3, while a k12 of 2 leaves 0
            // and the test fails.
            if (k11 * k11 < r2::kBlockSolverConditionLimit * (k11 * k22 - k12 * k12))
            {
                vc->K = r2Mat22(r2Vec2(k11, k12), r2Vec2(k12, k22));
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // Nearly coincident points make the block singular: solve one.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the starting impulses once, ahead of the solving passes. SolveVelocityConstraints treats
// accumulated impulses as already present in the velocities, so skipping this while they are
// non-zero would make its increments wrong.
void r2ContactSolver::WarmStart()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const r2ContactVelocityConstraint& vc = m_velocityConstraints[i];
        const r2Vec2 tangent(vc.normal.y, -vc.normal.x);
        r2Velocity& velA = m_velocities[vc.indexA];
        r2Velocity& velB = m_velocities[vc.indexB];
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            const r2VelocityConstraintPoint& vcp = vc.points[j];
            const r2Vec2 P = vcp.normalImpulse * vc.normal + vcp.tangentImpulse * tangent;
            ApplyImpulse(velA, velB, vc, vcp.rA, vcp.rB, P);
        }
    }
}

// One pass over the contacts. Velocities are written at once, so each contact sees the changes
// made by those before it, and repeated passes let the contacts settle against each other.
// Friction goes first so that the normal impulses, which prevent overlap, have the last word.
void r2ContactSolver::SolveVelocityConstraints()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        r2ContactVelocityConstraint& vc = m_velocityConstraints[i];
        const r2Vec2 normal = vc.normal;
        const r2Vec2 tangent(normal.y, -normal.x);
        r2Velocity& velA = m_velocities[vc.indexA];
        r2Velocity& velB = m_velocities[vc.indexB];

        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            r2VelocityConstraintPoint& vcp = vc.points[j];
            const float vt = r2Dot(RelativeVelocity(velA, velB, vcp.rA, vcp.rB), tangent) - vc.tangentSpeed;
            const float maxFriction = vc.friction * vcp.normalImpulse;
            // The accumulated impulse is clamped, not the increment. With friction 0.5 and normal
            // impulse 10 the limit is 5, so an accumulated 4 that wants 3 more stops at 5 and only
            // 1 is applied.
            const float newImpulse = r2Clamp(vcp.tangentImpulse - vcp.tangentMass * vt, -maxFriction, maxFriction);
            const float lambda = newImpulse - vcp.tangentImpulse;
            vcp.tangentImpulse = newImpulse;
            ApplyImpulse(velA, velB, vc, vcp.rA, vcp.rB, lambda * tangent);
        }

        if (vc.pointCount == 1)
        {
            r2VelocityConstraintPoint& vcp = vc.points[0];
            const float vn = r2Dot(RelativeVelocity(velA, velB, vcp.rA, vcp.rB), normal);
            const float lambda = -vcp.normalMass * (vn - vcp.velocityBias);
            // The total may not go below zero, since a contact can push but not pull, yet one pass
            // may take back earlier impulse: a total of 5 with lambda -7 ends at 0 and applies -5.
            // The upper bound is close to the largest float, so in effect there is none.
            const float newImpulse = r2Clamp(vcp.normalImpulse + lambda, 0.0f, 3.4e38f);
            const float applied = newImpulse - vcp.normalImpulse;
            vcp.normalImpulse = newImpulse;
            ApplyImpulse(velA, velB, vc, vcp.rA, vcp.rB, applied * normal);
            continue;
        }
        if (vc.pointCount != 2)
            continue;

        r2VelocityConstraintPoint& cp1 = vc.points[0];
        r2VelocityConstraintPoint& cp2 = vc.points[1];
        const r2Vec2 a(cp1.normalImpulse, cp2.normalImpulse);
        const float vn1 = r2Dot(RelativeVelocity(velA, velB, cp1.rA, cp1.rB), normal);
        const float vn2 = r2Dot(RelativeVelocity(velA, velB, cp2.rA, cp2.rB), normal);
        // Removing K times the accumulated impulses leaves the velocity error as if none had been
        // applied. The cases below therefore find total impulses x, with K x + b as the resulting
        // error at each point.
        const r2Vec2 b = r2Vec2(vn1 - cp1.velocityBias, vn2 - cp2.velocityBias) - r2Mul(vc.K, a);
        const float k12 = vc.K.ey.x;

        // The first complementarity case that holds: both points pushing,
        // only the first, only the second, or neither.
        r2Vec2 x;
        bool solved = false;
        x = -1.0f * r2Mul(vc.normalMass, b);
        if (x.x >= 0.0f && x.y >= 0.0f)
            solved = true;
        if (!solved)
        {
            // With the second point idle, the first must cancel its own error and the second must
            // not be approaching. For k11 = k22 = 2, k12 = 1 and b = (-4, 1), the full solve gives
            // (3, -2) and is rejected; here x is (2, 0) and the second point's error is 1 * 2 + 1
            // = 3, so it holds.
            x = r2Vec2(-cp1.normalMass * b.x, 0.0f);
            solved = x.x >= 0.0f && k12 * x.x + b.y >= 0.0f;
        }
        if (!solved)
        {
            x = r2Vec2(0.0f, -cp2.normalMass * b.y);
            solved = x.y >= 0.0f && k12 * x.y + b.x >= 0.0f;
        }
        if (!solved)
        {
            x = r2Vec2(0.0f, 0.0f);
            solved = b.x >= 0.0f && b.y >= 0.0f;
        }
        // When no case holds, velocities and accumulated impulses both stay as they were and so
        // still match each other.
        if (!solved)
            continue;

        // x is the new total and a the part already in the velocities, so only the difference is
        // applied.
        const r2Vec2 d = x - a;
        const r2Vec2 P1 = d.x * normal;
        const r2Vec2 P2 = d.y * normal;
        velA.v -= vc.invMassA * (P1 + P2);
        velA.w -= vc.invIA * (r2Cross(cp1.rA, P1) + r2Cross(cp2.rA, P2));
        velB.v += vc.invMassB * (P1 + P2);
        velB.w += vc.invIB * (r2Cross(cp1.rB, P1) + r2Cross(cp2.rB, P2));
        cp1.normalImpulse = x.x;
        cp2.normalImpulse = x.y;
    }
}

void r2ContactSolver::StoreImpulses()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const r2ContactVelocityConstraint& vc = m_velocityConstraints[i];
        r2Manifold* manifold = m_contacts[vc.contactIndex]->GetManifold();
        // The loop uses the velocity constraint's count, so a point dropped from the block solve
        // is not written.
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc.points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc.points[j].tangentImpulse;
        }
    }
}

// Each case yields a normal pointing from A to B, a world point and a separation that is negative
// on overlap. Circles whose centres are 3 apart with radii of 2 each have a separation of -1.
void r2PositionSolverManifold::Initialize(const r2ContactPositionConstraint* pc, const r2Transform& xfA,
                                          const r2Transform& xfB, int32_t index)
{
    switch (pc->type)
    {
        case r2Manifold::e_circles:
        {
            const r2Vec2 pointA = r2Mul(xfA, pc->localPoint);
            const r2Vec2 pointB = r2Mul(xfB, pc->localPoints[0]);
            normal = pointB - pointA;
            normal.Normalize();
            point = 0.5f * (pointA + pointB);
            separation = r2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
            break;
        }
        case r2Manifold::e_faceA:
        {
            normal = r2Mul(xfA.q, pc->localNormal);
            const r2Vec2 plane = r2Mul(xfA, pc->localPoint);
            const r2Vec2 clip = r2Mul(xfB, pc->localPoints[index]);
            separation = r2Dot(clip - plane, normal) - pc->radiusA - pc->radiusB;
            point = clip;
            break;
        }
        case r2Manifold::e_faceB:
        {
            normal = r2Mul(xfB.q, pc->localNormal);
            const r2Vec2 plane = r2Mul(xfB, pc->localPoint);
            const r2Vec2 clip = r2Mul(xfA, pc->localPoints[index]);
            separation = r2Dot(clip - plane, normal) - pc->radiusA - pc->radiusB;
            point = clip;
            // Flipped only after the separation has been measured along B's own face normal, so
            // that the caller can push A and B the same way as in the other cases.
            normal = -1.0f * normal;
            break;
        }
        default: break;
    }
}

// One pass that moves bodies directly and leaves velocities alone.
bool r2ContactSolver::SolvePositions(int32_t toiIndexA, int32_t toiIndexB, bool toi)
{
    const r2Settings& settings = r2GetSettings();
    const float factor = toi ? settings.toiBaumgarte : settings.baumgarte;
    float minSeparation = 0.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const r2ContactPositionConstraint* pc = &m_positionConstraints[i];
        float mA = pc->invMassA, iA = pc->invIA, mB = pc->invMassB, iB = pc->invIB;
        // Other bodies get zero inverse mass and inertia here, so they act as fixed obstacles and
        // the correction falls on the two event bodies.
        if (toi)
        {
            if (pc->indexA != toiIndexA && pc->indexA != toiIndexB)
                mA = iA = 0.0f;
            if (pc->indexB != toiIndexA && pc->indexB != toiIndexB)
                mB = iB = 0.0f;
        }
        r2Position& posA = m_positions[pc->indexA];
        r2Position& posB = m_positions[pc->indexB];
        for (int32_t j = 0; j < pc->pointCount; ++j)
        {
            // Rebuilt for each point, because correcting the previous one has already moved the
            // bodies.
            const r2Transform xfA = IslandTransform(posA, pc->localCenterA);
            const r2Transform xfB = IslandTransform(posB, pc->localCenterB);
            r2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            const r2Vec2 rA = psm.point - posA.c;
            const r2Vec2 rB = psm.point - posB.c;
            if (psm.separation < minSeparation)
                minSeparation = psm.separation;

            // Overlap within the slop gives C = 0 and no push, so contacts stay touching. With a
            // slop of 0.005 and factor 0.2, a separation of -0.105 gives C = -0.02; the lower
            // clamp limits how far one correction can go.
            const float C = r2Clamp(factor * (psm.separation + r2::kLinearSlop), -settings.maxLinearCorrection, 0.0f);
            const float K = EffectiveMass(mA, mB, iA, iB, rA, rB, psm.normal);
            const float impulse = K > 0.0f ? -C / K : 0.0f;
            const r2Vec2 P = impulse * psm.normal;
            posA.c -= mA * P;
            posA.a -= iA * r2Cross(rA, P);
            posB.c += mB * P;
            posB.a += iB * r2Cross(rB, P);
        }
    }
    // The minimum starts at 0 and records separations as found, before each point's correction, so
    // it reports overlap met during this pass. The tolerance exceeds one slop because the
    // correction aims to leave that much overlap. With no contacts the result is true.
    return minSeparation >= (toi ? -1.5f : -3.0f) * r2::kLinearSlop;
}

bool r2ContactSolver::SolvePositionConstraints()
{
    // The indices are ignored when `toi` is false, so -1 is only a filler.
    return SolvePositions(-1, -1, false);
}

bool r2ContactSolver::SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB)
{
    return SolvePositions(toiIndexA, toiIndexB, true);
}
