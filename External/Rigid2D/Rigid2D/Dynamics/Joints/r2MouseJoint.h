/*
 * Declares the mouse joint and its definition; the target is a world point that may be moved
 * between steps, and the impulse is kept for warm starting.
 */
#pragma once
// Pulls a point of body B towards a world target through a soft spring
// whose force is limited.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2MouseJointDef : r2JointDef
{
    r2MouseJointDef() { type = e_mouseJoint; }
    r2Vec2 target;
    r2Vec2 localAnchorB;
    // Left at 0, this caps every solved impulse at zero, so the joint cannot pull until it is set.
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

class r2MouseJoint : public r2Joint
{
public:
    explicit r2MouseJoint(const r2MouseJointDef* def)
        : r2Joint(*def), m_target(def->target), m_localAnchorB(def->localAnchorB), m_maxForce(def->maxForce),
          m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio)
    {
    }

    r2Vec2 GetAnchorA() const override { return m_target; }
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_impulse; }
    float GetReactionTorque(float) const override { return 0.0f; }
    // The target is in world coordinates and belongs to no body, so it has to follow a shift of
    // the world origin itself.
    void ShiftOrigin(const r2Vec2& newOrigin) override { m_target = m_target - newOrigin; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    // Reports success at once: the spring works off its position error through the velocity bias.
    bool SolvePositionConstraints(const r2SolverData&) override { return true; }

    r2Vec2 m_target;
    r2Vec2 m_localAnchorB;
    float m_maxForce;
    float m_frequencyHz;
    float m_dampingRatio;
    r2Vec2 m_impulse;
    float m_gamma = 0.0f;

private:
    r2JointBodies m_bodies;
    r2Vec2 m_rB;
    r2Vec2 m_C;
    r2Mat22 m_mass;
};
