#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RopeJoint.h"

#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

void r2RopeJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posA = data.positions[m_bodies.indexA];
    const r2Position& posB = data.positions[m_bodies.indexB];
    m_rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    m_rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    m_u = posB.c + m_rB - posA.c - m_rA;
    m_length = m_u.Length();
    m_atUpperLimit = m_length - m_maxLength > 0.0f;
    if (m_length > r2::kLinearSlop)
    {
        m_u = (1.0f / m_length) * m_u;
    }
    else
    {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }

    m_mass = m_bodies.LineMass(m_rA, m_rB, m_u);

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_bodies.Push(data.velocities[m_bodies.indexA], data.velocities[m_bodies.indexB], m_rA, m_rB,
                      m_impulse * m_u);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void r2RopeJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    float Cdot = r2JointBodies::SpeedAlong(velA, velB, m_rA, m_rB, m_u);
    const float C = m_length - m_maxLength;
    // Slack rope: let the bodies close the gap within this step.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;
    const float old = m_impulse;
    m_impulse = old - m_mass * Cdot;
    if (m_impulse > 0.0f)
        m_impulse = 0.0f;
    m_bodies.Push(velA, velB, m_rA, m_rB, (m_impulse - old) * m_u);
}

bool r2RopeJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    r2Vec2 u = posB.c + rB - posA.c - rA;
    const float length = u.Normalize();
    const float C = r2Clamp(length - m_maxLength, 0.0f, r2GetSettings().maxLinearCorrection);
    m_bodies.Shift(posA, posB, rA, rB, (-m_mass * C) * u);
    return length - m_maxLength < r2::kLinearSlop;
}
