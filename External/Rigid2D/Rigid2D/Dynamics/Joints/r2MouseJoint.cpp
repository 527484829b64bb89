/*
 * Drags an anchor on body B towards a world target with a damped spring, solved as a
 * two-dimensional velocity constraint. Set-up turns frequency and damping into a softness and a
 * bias, and the iterations accumulate a capped impulse. Capture reads both bodies, so body A must
 * exist although no impulse reaches it.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2MouseJoint.h"

#include <algorithm>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

r2Vec2 r2MouseJoint::GetAnchorB() const
{
    return r2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}

void r2MouseJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posB = data.positions[m_bodies.indexB];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const float mass = m_bodyB->GetMass();

    // A zero frequency would make the spring infinitely stiff: keep it soft.
    const float omega = 2.0f * r2::kPi * std::max(m_frequencyHz, 0.0001f);
    const float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * omega * omega;
    const float h = data.step.dt;
    if (d + h * k <= r2::kEpsilon)
        k = r2::kEpsilon;
    m_gamma = h * (d + h * k);
    m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
    const float beta = h * k * m_gamma;

    m_rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const float mB = m_bodies.invMassB, iB = m_bodies.invIB;
    r2Mat22 K;
    // Adding gamma to both diagonal terms is what softens the constraint; it must match the gamma
    // used in the iterations.
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();
    m_C = beta * (posB.c + m_rB - m_target);

    // Takes 2% off B's spin at each set-up, whatever the step length.
    velB.w *= 0.98f;
    if (data.step.warmStarting)
    {
        m_impulse = data.step.dtRatio * m_impulse;
        velB.v += mB * m_impulse;
        velB.w += iB * r2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
}

void r2MouseJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const r2Vec2 Cdot = velB.v + r2Cross(velB.w, m_rB);
    const r2Vec2 old = m_impulse;
    m_impulse = m_impulse + r2Mul(m_mass, -1.0f * (Cdot + m_C + m_gamma * m_impulse));
    const float maxImpulse = data.step.dt * m_maxForce;
    // The cap applies to the accumulated impulse, so the change applied below can be smaller than,
    // or opposite to, the one just solved.
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse = (maxImpulse / m_impulse.Length()) * m_impulse;
    const r2Vec2 applied = m_impulse - old;
    velB.v += m_bodies.invMassB * applied;
    velB.w += m_bodies.invIB * r2Cross(m_rB, applied);
}
