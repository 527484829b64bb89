#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WeldJoint.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

r2Mat33 r2WeldJoint::PoseMass(const r2Vec2& rA, const r2Vec2& rB) const
{
    const float iA = m_bodies.invIA, iB = m_bodies.invIB;
    const r2Mat22 point = m_bodies.PointMass(rA, rB);
    r2Mat33 K;
    K.ex = r2Vec3(point.ex.x, point.ex.y, -rA.y * iA - rB.y * iB);
    K.ey = r2Vec3(point.ey.x, point.ey.y, rA.x * iA + rB.x * iB);
    K.ez = r2Vec3(K.ex.z, K.ey.z, iA + iB);
    return K;
}

void r2WeldJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posA = data.positions[m_bodies.indexA];
    const r2Position& posB = data.positions[m_bodies.indexB];
    m_rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    m_rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Mat33 K = PoseMass(m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        K.GetInverse22(&m_mass);
        const float invM = m_bodies.invIA + m_bodies.invIB;
        m_angle.Compute(invM > 0.0f ? 1.0f / invM : 0.0f, m_frequencyHz, m_dampingRatio,
                        posB.a - posA.a - m_referenceAngle, data.step.dt);
        m_mass.ez.z = m_angle.mass;
    }
    else if (K.ez.z == 0.0f)
    {
        K.GetInverse22(&m_mass);
        m_angle = r2Softness();
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_angle = r2Softness();
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_bodies.Push(data.velocities[m_bodies.indexA], data.velocities[m_bodies.indexB], m_rA, m_rB,
                      r2Vec2(m_impulse.x, m_impulse.y), m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
}

void r2WeldJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const r2Vec2 Cdot1 = velB.v + r2Cross(velB.w, m_rB) - velA.v - r2Cross(velA.w, m_rA);
    const float Cdot2 = velB.w - velA.w;
    if (m_frequencyHz > 0.0f)
    {
        const float angular = -m_mass.ez.z * (Cdot2 + m_angle.bias + m_angle.gamma * m_impulse.z);
        m_impulse.z += angular;
        m_bodies.Push(velA, velB, m_rA, m_rB, r2Vec2(0.0f, 0.0f), angular);
        const r2Vec2 Cdot = velB.v + r2Cross(velB.w, m_rB) - velA.v - r2Cross(velA.w, m_rA);
        const r2Vec2 linear = -1.0f * r2Vec2(m_mass.ex.x * Cdot.x + m_mass.ey.x * Cdot.y,
                                             m_mass.ex.y * Cdot.x + m_mass.ey.y * Cdot.y);
        m_impulse.x += linear.x;
        m_impulse.y += linear.y;
        m_bodies.Push(velA, velB, m_rA, m_rB, linear);
        return;
    }
    const r2Vec3 impulse = -1.0f * r2Mul(m_mass, r2Vec3(Cdot1.x, Cdot1.y, Cdot2));
    m_impulse += impulse;
    m_bodies.Push(velA, velB, m_rA, m_rB, r2Vec2(impulse.x, impulse.y), impulse.z);
}

bool r2WeldJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Mat33 K = PoseMass(rA, rB);
    const r2Vec2 C1 = posB.c + rB - posA.c - rA;
    const float positionError = C1.Length();
    float angularError = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        const r2Vec2 P = -1.0f * K.Solve22(C1);
        m_bodies.Shift(posA, posB, rA, rB, P);
    }
    else
    {
        const float C2 = posB.a - posA.a - m_referenceAngle;
        angularError = std::fabs(C2);
        r2Vec3 impulse;
        if (K.ez.z > 0.0f)
        {
            impulse = -1.0f * K.Solve33(r2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            const r2Vec2 point = -1.0f * K.Solve22(C1);
            impulse = r2Vec3(point.x, point.y, 0.0f);
        }
        m_bodies.Shift(posA, posB, rA, rB, r2Vec2(impulse.x, impulse.y), impulse.z);
    }
    return positionError <= r2::kLinearSlop && angularError <= r2::kAngularSlop;
}
