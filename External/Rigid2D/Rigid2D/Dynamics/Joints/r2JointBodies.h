#pragma once
// What every joint caches of its two bodies at velocity set-up, and the
// island state it reads and writes through it.
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"

struct r2JointBodies
{
    // Caches both bodies' island indices, centres, inverse masses and inertias.
    void Capture(const r2Joint& joint);

    int32_t indexA = 0;
    int32_t indexB = 0;
    r2Vec2 localCenterA;
    r2Vec2 localCenterB;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
};

// Rotation of a body's local anchor into its world offset from the centre.
inline r2Vec2 r2AnchorOffset(float angle, const r2Vec2& localAnchor, const r2Vec2& localCenter)
{
    return r2Mul(r2Rot(angle), localAnchor - localCenter);
}
