#pragma once
// Keeps body B's anchor on a line through body A's anchor, with a spring
// along the line and a motor on the rotation.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2WheelJointDef : r2JointDef
{
    r2WheelJointDef() { type = e_wheelJoint; }
    // Anchors in each body's frame and the axis in body A's, from world values.
    void Initialize(r2Body* bodyA, r2Body* bodyB, const r2Vec2& anchor, const r2Vec2& axis);

    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    r2Vec2 localAxisA = r2Vec2(1.0f, 0.0f);
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequencyHz = 2.0f;
    float dampingRatio = 0.7f;
};

class r2WheelJoint : public r2AnchoredJoint
{
public:
    explicit r2WheelJoint(const r2WheelJointDef* def);

    r2Vec2 GetReactionForce(float inv_dt) const override
    {
        return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
    }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_motorImpulse; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_localXAxisA;
    r2Vec2 m_localYAxisA;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_impulse = 0.0f;
    float m_motorImpulse = 0.0f;
    float m_springImpulse = 0.0f;

private:
    r2JointBodies m_bodies;
    r2Vec2 m_ax, m_ay;
    float m_sAx = 0.0f, m_sBx = 0.0f, m_sAy = 0.0f, m_sBy = 0.0f;
    float m_mass = 0.0f;
    float m_motorMass = 0.0f;
    r2Softness m_spring;
};
