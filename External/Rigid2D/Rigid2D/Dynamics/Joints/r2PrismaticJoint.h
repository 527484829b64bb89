#pragma once
// Lets body B slide along an axis fixed in body A without rotating against
// it, with an optional translation limit and an optional motor.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2PrismaticJointDef : r2JointDef
{
    r2PrismaticJointDef() { type = e_prismaticJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    r2Vec2 localAxisA = r2Vec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

class r2PrismaticJoint : public r2AnchoredJoint
{
public:
    explicit r2PrismaticJoint(const r2PrismaticJointDef* def);

    r2Vec2 GetReactionForce(float inv_dt) const override
    {
        return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
    }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.y; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_localXAxisA;
    r2Vec2 m_localYAxisA;
    float m_referenceAngle;
    r2Vec3 m_impulse; // perpendicular, angular, axial limit
    float m_motorImpulse = 0.0f;
    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    r2LimitState m_limitState = e_inactiveLimit;

private:
    void Apply(r2Velocity& velA, r2Velocity& velB, const r2Vec2& P, float LA, float LB) const;

    r2JointBodies m_bodies;
    r2Vec2 m_axis, m_perp;
    float m_s1 = 0.0f, m_s2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    r2Mat33 m_K;
    float m_motorMass = 0.0f;
};
