#pragma once
// Top-down friction: drives the relative linear and angular velocity of two
// bodies towards zero within a largest force and torque. With an offset
// target and a correction towards it, the same solver is the motor joint.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2FrictionJointDef : r2JointDef
{
    r2FrictionJointDef() { type = e_frictionJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

struct r2MotorJointDef : r2JointDef
{
    r2MotorJointDef() { type = e_motorJoint; }
    r2Vec2 linearOffset; // body B's position in body A's frame
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f;
};

class r2FrictionJoint : public r2Joint
{
public:
    explicit r2FrictionJoint(const r2FrictionJointDef* def);

    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;
    r2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_linearImpulse; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_angularImpulse; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData&) override { return true; }

    r2Vec2 m_localAnchorA;
    r2Vec2 m_localAnchorB;
    r2Vec2 m_linearOffset;
    float m_angularOffset = 0.0f;
    float m_maxForce;
    float m_maxTorque;
    float m_correctionFactor = 0.0f;
    r2Vec2 m_linearImpulse;
    float m_angularImpulse = 0.0f;

protected:
    explicit r2FrictionJoint(const r2MotorJointDef* def);

private:
    bool IsMotor() const { return m_type == e_motorJoint; }

    r2JointBodies m_bodies;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Vec2 m_linearError;
    float m_angularError = 0.0f;
    r2Mat22 m_linearMass;
    float m_angularMass = 0.0f;
};

class r2MotorJoint final : public r2FrictionJoint
{
public:
    explicit r2MotorJoint(const r2MotorJointDef* def) : r2FrictionJoint(def) {}
};
