#pragma once
// Keeps two anchor points no farther apart than a maximum length.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2RopeJointDef : r2JointDef
{
    r2RopeJointDef() { type = e_ropeJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float maxLength = 0.0f;
};

class r2RopeJoint : public r2AnchoredJoint
{
public:
    explicit r2RopeJoint(const r2RopeJointDef* def)
        : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB),
          m_maxLength(def->maxLength)
    {
    }

    r2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    float m_maxLength;
    float m_impulse = 0.0f;
    bool m_atUpperLimit = false;

private:
    r2JointBodies m_bodies;
    r2Vec2 m_u;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    float m_length = 0.0f;
    float m_mass = 0.0f;
};
