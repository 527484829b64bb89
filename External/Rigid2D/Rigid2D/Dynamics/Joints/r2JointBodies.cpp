/*
 * Supplies the arithmetic that joints share: a per-step copy of the bodies' mass data, the
 * point-constraint matrix, spring softness and the limit state. Joints call Capture first in their
 * velocity set-up, because the other r2JointBodies methods work on what it stored.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

void r2JointBodies::Capture(const r2Joint& joint)
{
    const r2Body* a = joint.m_bodyA;
    const r2Body* b = joint.m_bodyB;
    indexA = joint.m_indexA;
    indexB = joint.m_indexB;
    localCenterA = a->m_sweep.localCenter;
    localCenterB = b->m_sweep.localCenter;
    invMassA = a->m_invMass;
    invMassB = b->m_invMass;
    invIA = a->m_invI;
    invIB = b->m_invI;
}

// Returns the inverse-mass matrix K, which the caller must invert before multiplying a velocity
// error by it. Two bodies of inverse mass 1 that cannot rotate give 2 on the diagonal and 0
// elsewhere.
r2Mat22 r2JointBodies::PointMass(const r2Vec2& rA, const r2Vec2& rB) const
{
    r2Mat22 K;
    K.ex.x = invMassA + invMassB + invIA * rA.y * rA.y + invIB * rB.y * rB.y;
    K.ex.y = -invIA * rA.x * rA.y - invIB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = invMassA + invMassB + invIA * rA.x * rA.x + invIB * rB.x * rB.x;
    return K;
}

void r2Softness::Compute(float effectiveMass, float frequencyHz, float dampingRatio, float error, float dt)
{
    mass = effectiveMass;
    gamma = 0.0f;
    bias = 0.0f;
    if (frequencyHz <= 0.0f)
        return;
    const float omega = 2.0f * r2::kPi * frequencyHz;
    const float d = 2.0f * effectiveMass * dampingRatio * omega;
    const float k = effectiveMass * omega * omega;
    const float g = dt * (d + dt * k);
    gamma = g != 0.0f ? 1.0f / g : 0.0f;
    // With mass 2, 1 Hz, no damping, error 0.1 and dt 1/60, gamma is about 45.6, the bias is 6
    // (error / dt) and the softened mass is about 0.0217.
    bias = error * dt * k * gamma;
    const float invMass = (effectiveMass != 0.0f ? 1.0f / effectiveMass : 0.0f) + gamma;
    mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
}

r2LimitState r2UpdateLimitState(float value, float lower, float upper, float equalTolerance, r2LimitState previous,
                                float* limitImpulse)
{
    if (std::fabs(upper - lower) < equalTolerance)
        return e_equalLimits;
    if (value <= lower)
    {
        // Staying at the same limit keeps the impulse for warm starting; arriving from another
        // state drops it.
        if (previous != e_atLowerLimit)
            *limitImpulse = 0.0f;
        return e_atLowerLimit;
    }
    if (value >= upper)
    {
        if (previous != e_atUpperLimit)
            *limitImpulse = 0.0f;
        return e_atUpperLimit;
    }
    *limitImpulse = 0.0f;
    return e_inactiveLimit;
}

r2Vec2 r2AnchoredJoint::GetAnchorA() const
{
    return r2Mul(m_bodyA->GetTransform(), m_localAnchorA);
}

r2Vec2 r2AnchoredJoint::GetAnchorB() const
{
    return r2Mul(m_bodyB->GetTransform(), m_localAnchorB);
}
