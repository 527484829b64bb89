#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

r2RevoluteJoint::r2RevoluteJoint(const r2RevoluteJointDef* def)
    : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB),
      m_enableMotor(def->enableMotor), m_maxMotorTorque(def->maxMotorTorque), m_motorSpeed(def->motorSpeed),
      m_enableLimit(def->enableLimit), m_referenceAngle(def->referenceAngle), m_lowerAngle(def->lowerAngle),
      m_upperAngle(def->upperAngle)
{
}

void r2RevoluteJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const float aA = data.positions[m_bodies.indexA].a;
    const float aB = data.positions[m_bodies.indexB].a;
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    m_rA = r2AnchorOffset(aA, m_localAnchorA, m_bodies.localCenterA);
    m_rB = r2AnchorOffset(aB, m_localAnchorB, m_bodies.localCenterB);
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const bool fixedRotation = FixedRotation();

    m_mass.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_mass.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_mass.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_mass.ex.y = m_mass.ey.x;
    m_mass.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_mass.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_mass.ex.z = m_mass.ez.x;
    m_mass.ey.z = m_mass.ez.y;
    m_mass.ez.z = iA + iB;

    m_motorMass = iA + iB > 0.0f ? 1.0f / (iA + iB) : 0.0f;
    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;

    if (m_enableLimit && !fixedRotation)
    {
        const float jointAngle = aB - aA - m_referenceAngle;
        m_limitState = r2UpdateLimitState(jointAngle, m_lowerAngle, m_upperAngle, 2.0f * r2::kAngularSlop,
                                          m_limitState, &m_impulse.z);
    }
    else
    {
        m_limitState = e_inactiveLimit;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const r2Vec2 P(m_impulse.x, m_impulse.y);
        velA.v -= mA * P;
        velA.w -= iA * (r2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        velB.v += mB * P;
        velB.w += iB * (r2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void r2RevoluteJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const bool fixedRotation = FixedRotation();

    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        const float Cdot = velB.w - velA.w - m_motorSpeed;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        const float old = m_motorImpulse;
        m_motorImpulse = r2Clamp(old - m_motorMass * Cdot, -maxImpulse, maxImpulse);
        const float applied = m_motorImpulse - old;
        velA.w -= iA * applied;
        velB.w += iB * applied;
    }

    const r2Vec2 Cdot1 = velB.v + r2Cross(velB.w, m_rB) - velA.v - r2Cross(velA.w, m_rA);
    r2Vec2 linear;
    float angular = 0.0f;
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        const float Cdot2 = velB.w - velA.w;
        r2Vec3 impulse = -1.0f * m_mass.Solve33(r2Vec3(Cdot1.x, Cdot1.y, Cdot2));
        const bool pushesPastLower = m_limitState == e_atLowerLimit && m_impulse.z + impulse.z < 0.0f;
        const bool pushesPastUpper = m_limitState == e_atUpperLimit && m_impulse.z + impulse.z > 0.0f;
        if (pushesPastLower || pushesPastUpper)
        {
            const r2Vec2 rhs = -1.0f * Cdot1 + m_impulse.z * r2Vec2(m_mass.ez.x, m_mass.ez.y);
            const r2Vec2 reduced = m_mass.Solve22(rhs);
            impulse = r2Vec3(reduced.x, reduced.y, -m_impulse.z);
            m_impulse.x += reduced.x;
            m_impulse.y += reduced.y;
            m_impulse.z = 0.0f;
        }
        else
        {
            m_impulse += impulse;
        }
        linear = r2Vec2(impulse.x, impulse.y);
        angular = impulse.z;
    }
    else
    {
        linear = m_mass.Solve22(-1.0f * Cdot1);
        m_impulse.x += linear.x;
        m_impulse.y += linear.y;
    }

    velA.v -= mA * linear;
    velA.w -= iA * (r2Cross(m_rA, linear) + angular);
    velB.v += mB * linear;
    velB.w += iB * (r2Cross(m_rB, linear) + angular);
}

bool r2RevoluteJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const r2Settings& settings = r2GetSettings();

    float angularError = 0.0f;
    if (m_enableLimit && m_limitState != e_inactiveLimit && !FixedRotation())
    {
        const float angle = posB.a - posA.a - m_referenceAngle;
        float C = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            C = r2Clamp(angle - m_lowerAngle, -settings.maxAngularCorrection, settings.maxAngularCorrection);
            angularError = std::fabs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            angularError = m_lowerAngle - angle;
            C = r2Clamp(angle - m_lowerAngle + r2::kAngularSlop, -settings.maxAngularCorrection, 0.0f);
        }
        else
        {
            angularError = angle - m_upperAngle;
            C = r2Clamp(angle - m_upperAngle - r2::kAngularSlop, 0.0f, settings.maxAngularCorrection);
        }
        const float impulse = -m_motorMass * C;
        posA.a -= iA * impulse;
        posB.a += iB * impulse;
    }

    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Vec2 C = posB.c + rB - posA.c - rA;
    const float positionError = C.Length();
    r2Mat22 K;
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    const r2Vec2 impulse = -1.0f * K.Solve(C);
    posA.c -= mA * impulse;
    posA.a -= iA * r2Cross(rA, impulse);
    posB.c += mB * impulse;
    posB.a += iB * r2Cross(rB, impulse);
    return positionError <= r2::kLinearSlop && angularError <= r2::kAngularSlop;
}
