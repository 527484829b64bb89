/*
 * Declares the distance joint and its definition; the accumulated impulse outlives the step for
 * warm starting, while the private fields are rebuilt by each velocity set-up.
 */
#pragma once
// Keeps two anchor points at a fixed distance, rigidly or as a spring.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

struct r2DistanceJointDef : r2JointDef
{
    r2DistanceJointDef() { type = e_distanceJoint; }
    r2Vec2 localAnchorA;
    r2Vec2 localAnchorB;
    float length = 1.0f;
    // Zero or less makes the joint rigid, and dampingRatio then has no effect.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class r2DistanceJoint : public r2AnchoredJoint
{
public:
    explicit r2DistanceJoint(const r2DistanceJointDef* def);

    r2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    // The impulse acts along the line through both anchors, so it adds no separate torque.
    float GetReactionTorque(float) const override { return 0.0f; }
    void InitVelocityConstraints(const r2SolverData& data) override;
    void SolveVelocityConstraints(const r2SolverData& data) override;
    bool SolvePositionConstraints(const r2SolverData& data) override;

    float m_length;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_impulse = 0.0f;

private:
    r2JointBodies m_bodies;
    r2Vec2 m_u;
    r2Vec2 m_rA;
    r2Vec2 m_rB;
    float m_mass = 0.0f;
    float m_gamma = 0.0f;
    float m_bias = 0.0f;
};
