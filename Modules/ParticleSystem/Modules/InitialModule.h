#pragma once
// The module of the start values of new particles. Its start-value fills and
// kernels arrive with the particle simulation; until then it keeps the
// settings the core reads.
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class InitialModule : public ParticleSystemModule
{
public:
    explicit InitialModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "InitialModule"; }

    MinMaxCurve startLifetime; // seconds
    int32_t maxNumParticles;
    // The emitter velocity share that old data kept here; read, never written.
    float legacyInheritVelocity = 0.0f;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        startLifetime.ClampAndBuildPositive();
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        if (maxNumParticles < 0)
            maxNumParticles = 0;
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            legacyInheritVelocity = 0.0f;
            transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
        }
    }
};
