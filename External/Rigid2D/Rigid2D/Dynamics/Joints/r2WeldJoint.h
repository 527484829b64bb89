#pragma once
// Glues two bodies together; the angle may be a spring.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2WeldJointDef : r2JointDef
{
    r2WeldJointDef() { type = e_weldJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class r2WeldJoint : public r2AnchoredJoint
{
public:
    explicit r2WeldJoint(const r2WeldJointDef* def)
        : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB),
          m_referenceAngle(def->referenceAngle), m_frequencyHz(def->frequencyHz), m_dampingRatio(def->dampingRatio)
    {
    }

    r2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * r2Vec2(m_impulse.x, m_impulse.y); }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.z; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    float m_referenceAngle;
    float m_frequencyHz;
    float m_dampingRatio;
    r2Vec3 m_impulse;

private:
    r2Mat33 PoseMass(const r2Vec2& rA, const r2Vec2& rB) const;

    r2JointBodies m_bodies;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    r2Mat33 m_mass;
    r2Softness m_angle;
};
