/*
 * Lets body B slide along an axis fixed in body A while blocking sideways drift and relative
 * rotation, with an optional motor and travel limits. In m_impulse, x is the sideways part, y the
 * angular part and z the limit's part; the motor has its own total. Velocity set-up builds the
 * axes, lever arms and matrix that the iterations reuse, so it must come first. The position pass
 * works these out afresh, because the bodies have moved since.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2PrismaticJoint.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

r2PrismaticJoint::r2PrismaticJoint(const r2PrismaticJointDef* def)
    : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB),
      m_localXAxisA(def->localAxisA), m_referenceAngle(def->referenceAngle),
      m_lowerTranslation(def->lowerTranslation), m_upperTranslation(def->upperTranslation),
      m_maxMotorForce(def->maxMotorForce), m_motorSpeed(def->motorSpeed), m_enableLimit(def->enableLimit),
      m_enableMotor(def->enableMotor)
{
    // The lever arms and masses assume a unit axis. One too short to normalise is left as it is,
    // which avoids dividing by almost zero.
    if (m_localXAxisA.Length() > r2::kEpsilon)
        m_localXAxisA.Normalize();
    m_localYAxisA = r2Cross(1.0f, m_localXAxisA);
}

// Takes a separate angular impulse for each body because their lever arms differ, so
// r2JointBodies::Push, which derives both from one point impulse each, does not fit.
void r2PrismaticJoint::Apply(r2Velocity& velA, r2Velocity& velB, const r2Vec2& P, float LA, float LB) const
{
    velA.v -= m_bodies.invMassA * P;
    velA.w -= m_bodies.invIA * LA;
    velB.v += m_bodies.invMassB * P;
    velB.w += m_bodies.invIB * LB;
}

void r2PrismaticJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posA = data.positions[m_bodies.indexA];
    const r2Position& posB = data.positions[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const r2Rot qA(posA.a);
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Vec2 d = posB.c - posA.c + rB - rA;

    m_axis = r2Mul(qA, m_localXAxisA);
    // A's arm runs from its centre to B's anchor, d + rA, because the axis turns with A and the
    // reaction acts where B currently is. B's arm is simply rB.
    m_a1 = r2Cross(d + rA, m_axis);
    m_a2 = r2Cross(rB, m_axis);
    const float axialMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    m_motorMass = axialMass > 0.0f ? 1.0f / axialMass : 0.0f;

    m_perp = r2Mul(qA, m_localYAxisA);
    m_s1 = r2Cross(d + rA, m_perp);
    m_s2 = r2Cross(rB, m_perp);
    const float k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    const float k12 = iA * m_s1 + iB * m_s2;
    const float k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    // Zero here would make the matrix singular. With 1 the system can be solved, and the angular
    // result does nothing because both inverse inertias are 0.
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f; // neither body rotates
    const float k23 = iA * m_a1 + iB * m_a2;
    // The rows are sideways, angular and axial. The upper-left 2x2 block is the joint without its
    // limit, which lets Solve22 and Solve33 share one matrix.
    m_K.ex = r2Vec3(k11, k12, k13);
    m_K.ey = r2Vec3(k12, k22, k23);
    m_K.ez = r2Vec3(k13, k23, axialMass);

    if (m_enableLimit)
    {
        const float translation = r2Dot(m_axis, d);
        m_limitState = r2UpdateLimitState(translation, m_lowerTranslation, m_upperTranslation,
                                          2.0f * r2::kLinearSlop, m_limitState, &m_impulse.z);
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        // Motor and limit push along the same axis, so their impulses are added and share the
        // lever arms.
        const float axial = m_motorImpulse + m_impulse.z;
        const r2Vec2 P = m_impulse.x * m_perp + axial * m_axis;
        const float LA = m_impulse.x * m_s1 + m_impulse.y + axial * m_a1;
        const float LB = m_impulse.x * m_s2 + m_impulse.y + axial * m_a2;
        Apply(data.velocities[m_bodies.indexA], data.velocities[m_bodies.indexB], P, LA, LB);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void r2PrismaticJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];

    // The motor goes first so that the limit and the sliding constraint, solved after it, can
    // correct what it adds. At equal limits there is no travel left to drive.
    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        const float Cdot = r2Dot(m_axis, velB.v - velA.v) + m_a2 * velB.w - m_a1 * velA.w;
        const float old = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorForce;
        // With a force of 60 and dt of 1/60 the total stays within -1 and 1, however far the speed
        // is from m_motorSpeed.
        m_motorImpulse = r2Clamp(old - m_motorMass * (Cdot - m_motorSpeed), -maxImpulse, maxImpulse);
        const float applied = m_motorImpulse - old;
        Apply(velA, velB, applied * m_axis, applied * m_a1, applied * m_a2);
    }

    // Measured after the motor's push, so the solve below sees the velocities it has just changed.
    const r2Vec2 Cdot1(r2Dot(m_perp, velB.v - velA.v) + m_s2 * velB.w - m_s1 * velA.w, velB.w - velA.w);
    r2Vec3 df;
    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        const float Cdot2 = r2Dot(m_axis, velB.v - velA.v) + m_a2 * velB.w - m_a1 * velA.w;
        const r2Vec3 old = m_impulse;
        m_impulse += -1.0f * m_K.Solve33(r2Vec3(Cdot1.x, Cdot1.y, Cdot2));
        // A limit can push only back into the range: the lower one forwards along the axis (z at
        // least 0), the upper one backwards (z at most 0). Equal limits hold both ways and are not
        // clamped.
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = r2MaxFloat(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = r2MinFloat(m_impulse.z, 0.0f);
        // The perpendicular and angular parts again, given the clamped axial one.
        const r2Vec2 b = -1.0f * Cdot1 - (m_impulse.z - old.z) * r2Vec2(m_K.ez.x, m_K.ez.y);
        // Solve22 yields the change in the two parts, so the old totals are added to get the new
        // ones.
        const r2Vec2 f2 = m_K.Solve22(b) + r2Vec2(old.x, old.y);
        m_impulse.x = f2.x;
        m_impulse.y = f2.y;
        df = m_impulse - old;
    }
    else
    {
        const r2Vec2 f = m_K.Solve22(-1.0f * Cdot1);
        m_impulse.x += f.x;
        m_impulse.y += f.y;
        df = r2Vec3(f.x, f.y, 0.0f);
    }
    const r2Vec2 P = df.x * m_perp + df.z * m_axis;
    Apply(velA, velB, P, df.x * m_s1 + df.y + df.z * m_a1, df.x * m_s2 + df.y + df.z * m_a2);
}

bool r2PrismaticJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const float maxCorrection = r2GetSettings().maxLinearCorrection;
    const r2Rot qA(posA.a);
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Vec2 d = posB.c + rB - posA.c - rA;
    const r2Vec2 axis = r2Mul(qA, m_localXAxisA);
    const float a1 = r2Cross(d + rA, axis), a2 = r2Cross(rB, axis);
    const r2Vec2 perp = r2Mul(qA, m_localYAxisA);
    const float s1 = r2Cross(d + rA, perp), s2 = r2Cross(rB, perp);

    const r2Vec2 C1(r2Dot(perp, d), posB.a - posA.a - m_referenceAngle);
    // The errors are taken before this pass's correction, so a pass that repairs a large error
    // still returns false and success shows only on a later one.
    float linearError = std::fabs(C1.x);
    const float angularError = std::fabs(C1.y);
    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        const float translation = r2Dot(axis, d);
        if (std::fabs(m_upperTranslation - m_lowerTranslation) < 2.0f * r2::kLinearSlop)
        {
            C2 = r2Clamp(translation, -maxCorrection, maxCorrection);
            linearError = r2MaxFloat(linearError, std::fabs(translation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // The slop leaves a small overlap uncorrected, so the limit stays active instead of
            // flickering on and off. With a lower limit of 0 and a slop of 0.005, a translation of
            // -0.02 gives C2 = -0.015, and -0.003 gives 0.
            C2 = r2Clamp(translation - m_lowerTranslation + r2::kLinearSlop, -maxCorrection, 0.0f);
            linearError = r2MaxFloat(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            // Mirrors the lower limit: C2 is never negative here, so the correction can only move
            // B back along the axis.
            C2 = r2Clamp(translation - m_upperTranslation - r2::kLinearSlop, 0.0f, maxCorrection);
            linearError = r2MaxFloat(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    const float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    const float k12 = iA * s1 + iB * s2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f;
    r2Vec3 impulse;
    // Without an active limit, movement along the axis is free, so only the sideways and angular
    // rows are solved and z stays 0.
    if (active)
    {
        const float k13 = iA * s1 * a1 + iB * s2 * a2;
        const float k23 = iA * a1 + iB * a2;
        const float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        const r2Mat33 K(r2Vec3(k11, k12, k13), r2Vec3(k12, k22, k23), r2Vec3(k13, k23, k33));
        impulse = -1.0f * K.Solve33(r2Vec3(C1.x, C1.y, C2));
    }
    else
    {
        const r2Mat22 K(r2Vec2(k11, k12), r2Vec2(k12, k22));
        const r2Vec2 f = -1.0f * K.Solve(C1);
        impulse = r2Vec3(f.x, f.y, 0.0f);
    }
    const r2Vec2 P = impulse.x * perp + impulse.z * axis;
    // The impulse is used as a direct change of position, with no time step in it. A body with
    // zero inverse mass and inertia does not move.
    posA.c -= mA * P;
    posA.a -= iA * (impulse.x * s1 + impulse.y + impulse.z * a1);
    posB.c += mB * P;
    posB.a += iB * (impulse.x * s2 + impulse.y + impulse.z * a2);
    return linearError <= r2::kLinearSlop && angularError <= r2::kAngularSlop;
}
