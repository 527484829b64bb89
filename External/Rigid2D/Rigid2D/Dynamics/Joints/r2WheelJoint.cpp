/*
 * Works in three phases on the solver's position and velocity arrays, not on the bodies
 * themselves. InitVelocityConstraints runs first in a step and caches world axes, lever arms and
 * effective masses. SolveVelocityConstraints reads that cache in each iteration and adds to the
 * accumulated impulses, which carry over to warm start the next step. SolvePositionConstraints
 * reuses just the captured bodies and works out its geometry again, because positions have moved
 * since.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WheelJoint.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

void r2WheelJointDef::Initialize(r2Body* a, r2Body* b, const r2Vec2& anchor, const r2Vec2& axis)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = r2MulT(a->GetTransform(), anchor);
    localAnchorB = r2MulT(b->GetTransform(), anchor);
    // A direction is only rotated into A's frame; applying the full transform would mix the body's
    // position into it.
    localAxisA = r2MulT(a->GetTransform().q, axis);
}

r2WheelJoint::r2WheelJoint(const r2WheelJointDef* def)
    : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB),
      m_localXAxisA(def->localAxisA), m_enableMotor(def->enableMotor), m_maxMotorTorque(def->maxMotorTorque),
      m_motorSpeed(def->motorSpeed), m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio)
{
    // The perpendicular is a quarter turn from the X axis: (1, 0) gives (0, 1).
    m_localYAxisA = r2Cross(1.0f, m_localXAxisA);
}

void r2WheelJoint::InitVelocityConstraints(const r2SolverData& data)
{
    m_bodies.Capture(*this);
    const r2Position& posA = data.positions[m_bodies.indexA];
    const r2Position& posB = data.positions[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const r2Rot qA(posA.a);
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Vec2 d = posB.c + rB - posA.c - rA;

    m_ay = r2Mul(qA, m_localYAxisA);
    // A's lever arm reaches from its centre to B's anchor, because the line turns with A. With rA
    // = (1, 0), d = (2, 0) and m_ay = (0, 1) the arm is 3, not 1.
    m_sAy = r2Cross(d + rA, m_ay);
    m_sBy = r2Cross(rB, m_ay);
    const float kPerp = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    m_mass = kPerp > 0.0f ? 1.0f / kPerp : 0.0f;

    m_ax = r2Mul(qA, m_localXAxisA);
    m_sAx = r2Cross(d + rA, m_ax);
    m_sBx = r2Cross(rB, m_ax);
    const float kAxial = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
    m_spring = r2Softness();
    // A frequency of zero or less turns the spring off, and its stored impulse is dropped so that
    // warm starting cannot replay it.
    if (m_frequencyHz > 0.0f && kAxial > 0.0f)
        m_spring.Compute(1.0f / kAxial, m_frequencyHz, m_dampingRatio, r2Dot(d, m_ax), data.step.dt);
    else
        m_springImpulse = 0.0f;

    if (m_enableMotor)
    {
        // The motor acts on relative rotation alone, so masses play no part. Two bodies that
        // cannot rotate have a zero sum, and the test avoids dividing by it.
        m_motorMass = iA + iB > 0.0f ? 1.0f / (iA + iB) : 0.0f;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    if (data.step.warmStarting)
    {
        // Impulses kept from the previous step are scaled by the step ratio before reuse: at a
        // ratio of 0.5 a stored 4 is applied as 2.
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const r2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        const float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        const float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        velA.v -= mA * P;
        velA.w -= iA * LA;
        velB.v += mB * P;
        velB.w += iB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
}

void r2WheelJoint::SolveVelocityConstraints(const r2SolverData& data)
{
    r2Velocity& velA = data.velocities[m_bodies.indexA];
    r2Velocity& velB = data.velocities[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    auto applyAlong = [&](const r2Vec2& axis, float sA, float sB, float impulse) {
        velA.v -= (mA * impulse) * axis;
        velA.w -= iA * impulse * sA;
        velB.v += (mB * impulse) * axis;
        velB.w += iB * impulse * sB;
    };

    {
        const float Cdot = r2Dot(m_ax, velB.v - velA.v) + m_sBx * velB.w - m_sAx * velA.w;
        // The gamma term feeds the impulse gathered so far back into the row, which makes it yield
        // like a spring instead of holding rigidly.
        const float impulse = -m_spring.mass * (Cdot + m_spring.bias + m_spring.gamma * m_springImpulse);
        m_springImpulse += impulse;
        applyAlong(m_ax, m_sAx, m_sBx, impulse);
    }
    {
        const float Cdot = velB.w - velA.w - m_motorSpeed;
        const float old = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        // The limit holds for the accumulated impulse, not for one iteration's share. With dt 0.02
        // and torque 10 the limit is 0.2; if old is 0.15 and the sum asks for 0.25, only 0.05 is
        // applied.
        m_motorImpulse = r2Clamp(old - m_motorMass * Cdot, -maxImpulse, maxImpulse);
        const float applied = m_motorImpulse - old;
        velA.w -= iA * applied;
        velB.w += iB * applied;
    }
    {
        // The rigid row comes last, so the spring and motor cannot disturb its result within the
        // same iteration.
        const float Cdot = r2Dot(m_ay, velB.v - velA.v) + m_sBy * velB.w - m_sAy * velA.w;
        const float impulse = -m_mass * Cdot;
        m_impulse += impulse;
        applyAlong(m_ay, m_sAy, m_sBy, impulse);
    }
}

bool r2WheelJoint::SolvePositionConstraints(const r2SolverData& data)
{
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const float mA = m_bodies.invMassA, mB = m_bodies.invMassB, iA = m_bodies.invIA, iB = m_bodies.invIB;
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    const r2Vec2 d = posB.c - posA.c + rB - rA;
    const r2Vec2 ay = r2Mul(r2Rot(posA.a), m_localYAxisA);
    const float sAy = r2Cross(d + rA, ay);
    const float sBy = r2Cross(rB, ay);
    // C is the signed distance of B's anchor from the line. With both inverse masses 1, no
    // rotation and C = 0.1, k is 2 and the impulse -0.05, so each body moves 0.05 towards the
    // other.
    const float C = r2Dot(d, ay);
    const float k = mA + mB + iA * sAy * sAy + iB * sBy * sBy;
    const float impulse = k != 0.0f ? -C / k : 0.0f;
    posA.c -= (mA * impulse) * ay;
    posA.a -= iA * impulse * sAy;
    posB.c += (mB * impulse) * ay;
    posB.a += iB * impulse * sBy;
    // C was measured before this correction, so a pass that had to fix a large error reports
    // false.
    return std::fabs(C) <= r2::kLinearSlop;
}
