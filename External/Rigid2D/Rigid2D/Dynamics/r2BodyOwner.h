#pragma once
// What a body asks of the component that owns it when its mass data is
// reset: the component governs mass, inertia and centre of mass.
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

class r2BodyOwner
{
public:
    virtual ~r2BodyOwner() = default;
    virtual float GetMass() const = 0;
    // Written when the mass comes from the shapes.
    virtual void SetMass(float mass) = 0;
    virtual bool GetUseAutoMass() const = 0;
    // False when no inertia is set explicitly.
    virtual bool GetExplicitInertia(float* inertia) const = 0;
    // False when no centre of mass is set explicitly.
    virtual bool GetExplicitCenterOfMass(r2Vec2* center) const = 0;
    // Rebuilds the constraint joints; may change the body's fixed rotation.
    virtual void ApplyConstraints() = 0;
};
