#pragma once
// What every joint caches of its two bodies at velocity set-up, and the
// island state it reads and writes through it.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"

struct r2JointBodies
{
    // Caches both bodies' island indices, centres, inverse masses and inertias.
    void Capture(const r2Joint& joint);
    // Applies the impulse P at the two offsets plus an angular impulse.
    void Push(r2Velocity& a, r2Velocity& b, const r2Vec2& rA, const r2Vec2& rB, const r2Vec2& P,
              float angular = 0.0f) const
    {
        a.v -= invMassA * P;
        a.w -= invIA * (r2Cross(rA, P) + angular);
        b.v += invMassB * P;
        b.w += invIB * (r2Cross(rB, P) + angular);
    }
    // The same as a position correction.
    void Shift(r2Position& a, r2Position& b, const r2Vec2& rA, const r2Vec2& rB, const r2Vec2& P,
               float angular = 0.0f) const
    {
        a.c -= invMassA * P;
        a.a -= invIA * (r2Cross(rA, P) + angular);
        b.c += invMassB * P;
        b.a += invIB * (r2Cross(rB, P) + angular);
    }
    // The effective mass along a unit direction at the two offsets (0 when infinite).
    float LineMass(const r2Vec2& rA, const r2Vec2& rB, const r2Vec2& u) const
    {
        const float crA = r2Cross(rA, u);
        const float crB = r2Cross(rB, u);
        const float invMass = invMassA + invIA * crA * crA + invMassB + invIB * crB * crB;
        return invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    // The anchors' relative speed along a direction.
    static float SpeedAlong(const r2Velocity& a, const r2Velocity& b, const r2Vec2& rA, const r2Vec2& rB,
                            const r2Vec2& u)
    {
        return r2Dot(u, b.v + r2Cross(b.w, rB) - a.v - r2Cross(a.w, rA));
    }
    // The 2x2 effective mass of a point constraint at the two offsets.
    r2Mat22 PointMass(const r2Vec2& rA, const r2Vec2& rB) const;

    int32_t indexA = 0;
    int32_t indexB = 0;
    r2Vec2 localCenterA;
    r2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
};

// A joint whose two anchors are points fixed in its two bodies.
class r2AnchoredJoint : public r2Joint
{
public:
    r2Vec2 GetAnchorA() const override;
    r2Vec2 GetAnchorB() const override;

    r2Vec2 m_localAnchorA;
    r2Vec2 m_localAnchorB;

protected:
    r2AnchoredJoint(const r2JointDef& def, const r2Vec2& localAnchorA, const r2Vec2& localAnchorB)
        : r2Joint(def), m_localAnchorA(localAnchorA), m_localAnchorB(localAnchorB)
    {
    }
};

enum r2LimitState : int32_t
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

// The limit state of a joint coordinate; the limit's accumulated impulse
// starts again from 0 whenever the state it belongs to begins or ends.
r2LimitState r2UpdateLimitState(float value, float lower, float upper, float equalTolerance, r2LimitState previous,
                                float* limitImpulse);

// Rotation of a body's local anchor into its world offset from the centre.
inline r2Vec2 r2AnchorOffset(float angle, const r2Vec2& localAnchor, const r2Vec2& localCenter)
{
    return r2Mul(r2Rot(angle), localAnchor - localCenter);
}

// A spring's softness for an effective mass, its error and the step: the
// constraint then solves impulse = -mass * (Cdot + bias + gamma * accumulated).
struct r2Softness
{
    // Leaves gamma and bias 0 and the mass as given when the frequency is 0.
    void Compute(float effectiveMass, float frequencyHz, float dampingRatio, float error, float dt);

    float gamma = 0.0f;
    float bias = 0.0f;
    float mass = 0.0f;
};
