#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2PulleyJoint.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

float r2PulleyJoint::Directions(const r2Position& posA, const r2Position& posB, r2Vec2* uA, r2Vec2* uB,
                                r2Vec2* rA, r2Vec2* rB, float* lengthA, float* lengthB) const
{
    *rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    *rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    *uA = posA.c + *rA - m_groundAnchorA;
    *uB = posB.c + *rB - m_groundAnchorB;
    *lengthA = uA->Length();
    *lengthB = uB->Length();
    const float minLength = 10.0f * r2::kLinearSlop;
    if (*lengthA > minLength)
        *uA = (1.0f / *lengthA) * *uA;
    else
        uA->SetZero();
    if (*lengthB > minLength)
        *uB = (1.0f / *lengthB) * *uB;
    else
        uB->SetZero();
    const float ruA = r2Cross(*rA, *uA);
    const float ruB = r2Cross(*rB, *uB);
    const float mA = m_bodies.invMassA + m_bodies.invIA * ruA * ruA;
    const float mB = m_bodies.invMassB + m_bodies.invIB * ruB * ruB;
    const float invMass = mA + m_ratio * m_ratio * mB;
    return invMass > 0.0f ? 1.0f / invMass : 0.0f;
}

void r2PulleyJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    float lengthA = 0.0f, lengthB = 0.0f;
    m_mass = Directions(data.positions[m_bodies.indexA], data.positions[m_bodies.indexB], &m_uA, &m_uB, &m_rA,
                        &m_rB, &lengthA, &lengthB);
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const r2Vec2 PA = -m_impulse * m_uA;
        const r2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        velA.v += m_bodies.invMassA * PA;
        velA.w += m_bodies.invIA * r2Cross(m_rA, PA);
        velB.v += m_bodies.invMassB * PB;
        velB.w += m_bodies.invIB * r2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void r2PulleyJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const r2Vec2 vpA = velA.v + r2Cross(velA.w, m_rA);
    const r2Vec2 vpB = velB.v + r2Cross(velB.w, m_rB);
    const float Cdot = -r2Dot(m_uA, vpA) - m_ratio * r2Dot(m_uB, vpB);
    const float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    const r2Vec2 PA = -impulse * m_uA;
    const r2Vec2 PB = (-m_ratio * impulse) * m_uB;
    velA.v += m_bodies.invMassA * PA;
    velA.w += m_bodies.invIA * r2Cross(m_rA, PA);
    velB.v += m_bodies.invMassB * PB;
    velB.w += m_bodies.invIB * r2Cross(m_rB, PB);
}

bool r2PulleyJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    r2Vec2 uA, uB, rA, rB;
    float lengthA = 0.0f, lengthB = 0.0f;
    const float mass = Directions(posA, posB, &uA, &uB, &rA, &rB, &lengthA, &lengthB);
    const float C = m_constant - lengthA - m_ratio * lengthB;
    const float impulse = -mass * C;
    const r2Vec2 PA = -impulse * uA;
    const r2Vec2 PB = (-m_ratio * impulse) * uB;
    posA.c += m_bodies.invMassA * PA;
    posA.a += m_bodies.invIA * r2Cross(rA, PA);
    posB.c += m_bodies.invMassB * PB;
    posB.a += m_bodies.invIB * r2Cross(rB, PB);
    return std::fabs(C) < r2::kLinearSlop;
}
