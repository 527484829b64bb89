#pragma once
// The module of rotation over lifetime: in every step each particle's
// angular velocity gains a term taken from a curve over its normalized age
// (radians per second), about z alone or, with separate axes, about x, y and
// z; a share of the particles turns the other way for their whole life.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

class RotationModule : public ParticleSystemModule
{
public:
    explicit RotationModule(MemLabelId label);
    // Disabled; a quarter turn a second about z (0.7853982), nothing about x
    // and y, z alone.
    void Reset();

    static const char* GetTypeString() { return "RotationModule"; }

    // angularVelocity += s * curve value for [begin, end): s is -1 for the
    // particles whose turning draw is not above directionThreshold (the
    // initial module's randomizeRotationDirection), else +1. Nothing without
    // the angular velocity channel.
    void Update(ParticleSystemParticles& particles, size_t begin, size_t end, float directionThreshold) const;
    // The turn of every particle from its birth to its age, in closed form:
    // rotation += start lifetime * the integral of the curve over the
    // normalized age so far * s.
    void IntegrateRotation(ParticleSystemParticles& particles, float directionThreshold) const;

    MinMaxCurve m_X; // only with separate axes
    MinMaxCurve m_Y;
    MinMaxCurve m_Curve; // about z, always
    bool m_SeparateAxes;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(m_X, transfer, "x");
        TransferMinMaxCurve(m_Y, transfer, "y");
        TransferMinMaxCurve(m_Curve, transfer, "curve");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
    }
};
