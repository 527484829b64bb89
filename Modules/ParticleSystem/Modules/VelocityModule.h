#pragma once
// The module of velocity over lifetime: linear, orbital and radial terms and
// a speed modifier. Its kernels arrive with the particle simulation.
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class VelocityModule : public ParticleSystemModule
{
public:
    explicit VelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "VelocityModule"; }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    // The orbital and radial terms always live under the particles label.
    MinMaxCurve orbitalX;
    MinMaxCurve orbitalY;
    MinMaxCurve orbitalZ;
    MinMaxCurve orbitalOffsetX;
    MinMaxCurve orbitalOffsetY;
    MinMaxCurve orbitalOffsetZ;
    MinMaxCurve radial;
    MinMaxCurve speedModifier;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
