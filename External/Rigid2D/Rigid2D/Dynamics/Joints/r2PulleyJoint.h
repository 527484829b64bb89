#pragma once
// Two bodies hang from two ground points by one rope over pulleys: side A
// plus ratio times side B stays constant.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2PulleyJointDef : r2JointDef
{
    r2PulleyJointDef() { type = e_pulleyJoint; }
    r2Vec2 groundAnchorA;
    r2Vec2 groundAnchorB;
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

class r2PulleyJoint : public r2AnchoredJoint
{
public:
    explicit r2PulleyJoint(const r2PulleyJointDef* def)
        : r2AnchoredJoint(*def, def->localAnchorA, def->localAnchorB), m_groundAnchorA(def->groundAnchorA),
          m_groundAnchorB(def->groundAnchorB), m_lengthA(def->lengthA),
          m_lengthB(def->lengthB), m_ratio(def->ratio), m_constant(def->lengthA + def->ratio * def->lengthB)
    {
    }

    r2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_uB; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void ShiftOrigin(const r2Vec2& newOrigin) override
    {
        m_groundAnchorA = m_groundAnchorA - newOrigin;
        m_groundAnchorB = m_groundAnchorB - newOrigin;
    }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    r2Vec2 m_groundAnchorA;
    r2Vec2 m_groundAnchorB;
    float m_lengthA;
    float m_lengthB;
    float m_ratio;
    float m_constant;
    float m_impulse = 0.0f;

private:
    // Both rope directions from the ground anchors and the effective mass;
    // a side no longer than ten slops pulls in no direction.
    float Directions(const r2Position& posA, const r2Position& posB, r2Vec2* uA, r2Vec2* uB, r2Vec2* rA,
                     r2Vec2* rB, float* lengthA, float* lengthB) const;

    r2JointBodies m_bodies;
    r2Vec2 m_uA;
    r2Vec2 m_uB;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    float m_mass = 0.0f;
};
