#pragma once
// The module of the emitter velocity particles inherit. Its kernels arrive
// with the particle simulation; until then it keeps its curve.
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class InheritVelocityModule : public ParticleSystemModule
{
public:
    explicit InheritVelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "InheritVelocityModule"; }

    // Until its stored form arrives: 0 at birth, 1 over the lifetime.
    int32_t m_Mode = 0;

    MinMaxCurve m_Curve; // the share of the emitter velocity

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurveReal(m_Curve, transfer, "m_Curve");
    }
};
