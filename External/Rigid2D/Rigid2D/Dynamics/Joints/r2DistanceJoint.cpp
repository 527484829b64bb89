/*
 * Holds two anchors at a set distance by solving for one impulse along the line between them.
 * Set-up caches the bodies, the anchor offsets, the direction and the softness terms; the velocity
 * iterations then refine the accumulated impulse with these. Position correction moves the bodies
 * directly, but only for a rigid joint, and reuses the mass from set-up, so set-up must run first
 * in each step.
 */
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

    m_rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    m_rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    m_u = posB.c + m_rB - posA.c - m_rA;
    const float length = m_u.Length();
    // Anchors closer than the slop give no dependable direction. A zero vector makes every push
    // zero for this step and avoids dividing by a tiny length.
    if (length > r2::kLinearSlop)
        m_u = (1.0f / length) * m_u;
    else
        m_u.SetZero();

    r2Softness softness;
    softness.Compute(m_bodies.LineMass(m_rA, m_rB, m_u), m_frequencyHz, m_dampingRatio, length - m_length,
                     data.step.dt);
    m_mass = softness.mass;
    m_gamma = softness.gamma;
    m_bias = softness.bias;

    if (data.step.warmStarting)
    {
        // Scales last step's impulse to the new step length before applying it as the first guess.
        m_impulse *= data.step.dtRatio;
        m_bodies.Push(velA, velB, m_rA, m_rB, m_impulse * m_u);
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
    const float Cdot = r2JointBodies::SpeedAlong(velA, velB, m_rA, m_rB, m_u);
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    m_bodies.Push(velA, velB, m_rA, m_rB, impulse * m_u);
}

bool r2DistanceJoint::SolvePositionConstraints(const r2SolverData& data)
{
    // A spring corrects its length through m_bias in the velocity solve. Past this line m_mass is
    // therefore the plain effective mass, without softness.
    if (m_frequencyHz > 0.0f)
        return true;
    r2Position& posA = data.positions[m_bodies.indexA];
    r2Position& posB = data.positions[m_bodies.indexB];
    const r2Vec2 rA = r2AnchorOffset(posA.a, m_localAnchorA, m_bodies.localCenterA);
    const r2Vec2 rB = r2AnchorOffset(posB.a, m_localAnchorB, m_bodies.localCenterB);
    r2Vec2 u = posB.c + rB - posA.c - rA;
    const float length = u.Normalize();
    const float maxCorrection = r2GetSettings().maxLinearCorrection;
    // With length 5.1 and m_length 5, C is 0.1 if the cap allows it, and the negative impulse
    // draws the anchors together.
    const float C = r2Clamp(length - m_length, -maxCorrection, maxCorrection);
    m_bodies.Shift(posA, posB, rA, rB, (-m_mass * C) * u);
    return (C < 0.0f ? -C : C) < r2::kLinearSlop;
}
