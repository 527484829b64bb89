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

    MinMaxCurve m_Curve; // the share of the emitter velocity

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Curve, "m_Curve");
        m_Curve.ClampAndBuildReal();
    }
};
