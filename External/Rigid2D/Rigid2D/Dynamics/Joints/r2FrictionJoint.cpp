/*
 * Solves the friction joint and the motor joint with one pair of capped impulses, one angular and
 * one linear. Set-up caches the bodies, offsets and effective masses, and for a motor also the
 * distance from its target pose. Each velocity iteration then updates the accumulated impulses and
 * pushes only the change onto the bodies. There is no position pass, so a motor reaches its target
 * through velocity alone.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2FrictionJoint.h"

#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

r2FrictionJoint::r2FrictionJoint(const r2FrictionJointDef* def)
    : r2Joint(*def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_maxForce(def->maxForce),
      m_maxTorque(def->maxTorque)
{
}

// Leaves the local anchors unset by the definition; the motor branches use the bodies' origins and
// never read them.
r2FrictionJoint::r2FrictionJoint(const r2MotorJointDef* def)
    : r2Joint(*def), m_linearOffset(def->linearOffset), m_angularOffset(def->angularOffset),
      m_maxForce(def->maxForce), m_maxTorque(def->maxTorque), m_correctionFactor(def->correctionFactor)
{
}

r2Vec2 r2FrictionJoint::GetAnchorA() const
{
    return IsMotor() ? m_bodyA->GetPosition() : r2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

r2Vec2 r2FrictionJoint::GetAnchorB() const
{
    return IsMotor() ? m_bodyB->GetPosition() : r2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

void r2FrictionJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posA = data.positions[m_bodies.indexA];
    const r2Position& posB = data.positions[m_bodies.indexB];
    if (IsMotor())
    {
        // Offsets from the centres to the bodies' origins.
        m_rA = r2AnchorOffset(posA.a, r2Vec2(0.0f, 0.0f), m_bodies.localCenterA);
        m_rB = r2AnchorOffset(posB.a, r2Vec2(0.0f, 0.0f), m_bodies.localCenterB);
        // The offset is given in body A's frame, so it is turned by A's angle first. With A
        // unrotated at the origin, an offset of (2, 0) and B at (2.5, 0), the error is (0.5, 0).
        m_linearError = posB.c + m_rB - posA.c - m_rA - r2Mul(r2Rot(posA.a), m_linearOffset);
        m_angularError = posB.a - posA.a - m_angularOffset;
    }
    else
    {
        m_rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
        m_rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    }
    m_linearMass = m_bodies.PointMass(m_rA, m_rB).GetInverse();
    const float invI = m_bodies.invIA + m_bodies.invIB;
    // Two bodies that cannot rotate get mass 0 and so no angular impulse, instead of a division by
    // zero.
    m_angularMass = invI > 0.0f ? 1.0f / invI : 0.0f;

    if (data.step.warmStarting)
    {
        m_linearImpulse = data.step.dtRatio * m_linearImpulse;
        m_angularImpulse *= data.step.dtRatio;
        m_bodies.Push(data.velocities[m_bodies.indexA], data.velocities[m_bodies.indexB], m_rA, m_rB,
                      m_linearImpulse, m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
}

void r2FrictionJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const float h = data.step.dt;
    // With a factor of 0.3 and inv_dt of 60 this is 18, so an error of 0.1 asks for a closing
    // speed of 1.8. For friction it is 0, which leaves the error fields without effect.
    const float correction = IsMotor() ? m_correctionFactor * data.step.inv_dt : 0.0f;

    {
        const float Cdot = velB.w - velA.w + correction * m_angularError;
        const float maxImpulse = h * m_maxTorque;
        const float old = m_angularImpulse;
        // The running total is clamped, not the increment, so later iterations can take back
        // earlier impulse. With a cap of 2, an old total of 1.5 and a wanted 2.4, only 0.5 is
        // pushed.
        m_angularImpulse = r2Clamp(old - m_angularMass * Cdot, -maxImpulse, maxImpulse);
        m_bodies.Push(velA, velB, m_rA, m_rB, r2Vec2(0.0f, 0.0f), m_angularImpulse - old);
    }
    {
        const r2Vec2 Cdot =
            velB.v + r2Cross(velB.w, m_rB) - velA.v - r2Cross(velA.w, m_rA) + correction * m_linearError;
        const r2Vec2 old = m_linearImpulse;
        m_linearImpulse = m_linearImpulse - r2Mul(m_linearMass, Cdot);
        const float maxImpulse = h * m_maxForce;
        // Caps the length of the vector and keeps its direction: with a cap of 5, (6, 8) becomes
        // (3, 4).
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse = maxImpulse * m_linearImpulse;
        }
        m_bodies.Push(velA, velB, m_rA, m_rB, m_linearImpulse - old);
    }
}
