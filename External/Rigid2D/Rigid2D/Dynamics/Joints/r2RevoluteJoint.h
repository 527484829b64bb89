#pragma once
// Pins two bodies together at one point, with an optional angle limit and
// an optional motor.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2RevoluteJointDef : r2JointDef
{
    r2RevoluteJointDef() { type = e_revoluteJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

class r2RevoluteJoint : public r2AnchoredJoint
{
public:
    explicit r2RevoluteJoint(const r2RevoluteJointDef* def);

    r2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * r2Vec2(m_impulse.x, m_impulse.y); }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.z; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec3 m_impulse;
    float m_motorImpulse = 0.0f;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle;
    float m_upperAngle;
    r2LimitState m_limitState = e_inactiveLimit;

private:
    bool FixedRotation() const { return m_bodies.invIA + m_bodies.invIB == 0.0f; }

    r2JointBodies m_bodies;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Mat33 m_mass; // effective mass of the point and angle constraints
    float m_motorMass = 0.0f;
};
