#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2DistanceJoint.h"

#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

r2DistanceJoint::r2DistanceJoint(const r2DistanceJointDef* def)
    : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB), m_length(def->length),
      m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio)
{
}

void r2DistanceJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posA = data.positions[m_bodies.indexA];
    const r2Position& posB = data.positions[m_bodies.indexB];
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;

    m_rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    m_rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    m_u = posB.c + m_rB - posA.c - m_rA;
    const float length = m_u.Length();
    if (length > r2::kLinearSlop)
        m_u = (1.0f / length) * m_u;
    else
        m_u.SetZero();

    const float crA = r2Cross(m_rA, m_u);
    const float crB = r2Cross(m_rB, m_u);
    const float invMass = mA + iA * crA * crA + mB + iB * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    m_gamma = 0.0f;
    m_bias = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        const float h = data.step.dt;
        const float omega = 2.0f * r2::kPi * m_frequencyHz;
        const float d = 2.0f * m_mass * m_dampingRatio * omega;
        const float k = m_mass * omega * omega;
        const float gamma = h * (d + h * k);
        m_gamma = gamma != 0.0f ? 1.0f / gamma : 0.0f;
        m_bias = (length - m_length) * h * k * m_gamma;
        const float softened = invMass + m_gamma;
        m_mass = softened != 0.0f ? 1.0f / softened : 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const r2Vec2 P = m_impulse * m_u;
        velA.v -= mA * P;
        velA.w -= iA * r2Cross(m_rA, P);
        velB.v += mB * P;
        velB.w += iB * r2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void r2DistanceJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const r2Vec2 vpA = velA.v + r2Cross(velA.w, m_rA);
    const r2Vec2 vpB = velB.v + r2Cross(velB.w, m_rB);
    const float Cdot = r2Dot(m_u, vpB - vpA);
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    const r2Vec2 P = impulse * m_u;
    velA.v -= m_bodies.invMassA * P;
    velA.w -= m_bodies.invIA * r2Cross(m_rA, P);
    velB.v += m_bodies.invMassB * P;
    velB.w += m_bodies.invIB * r2Cross(m_rB, P);
}

bool r2DistanceJoint::SolvePositionConstraints(const r2SolverData& data)
{
    if (m_frequencyHz > 0.0f)
        return true;
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    r2Vec2 u = posB.c + rB - posA.c - rA;
    const float length = u.Normalize();
    const float maxCorrection = r2GetSettings().maxLinearCorrection;
    const float C = r2Clamp(length - m_length, -maxCorrection, maxCorrection);
    const float impulse = -m_mass * C;
    const r2Vec2 P = impulse * u;
    posA.c -= m_bodies.invMassA * P;
    posA.a -= m_bodies.invIA * r2Cross(rA, P);
    posB.c += m_bodies.invMassB * P;
    posB.a += m_bodies.invIB * r2Cross(rB, P);
    return (C < 0.0f ? -C : C) < r2::kLinearSlop;
}
