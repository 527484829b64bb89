#pragma once
// The module of how many particles are emitted over time, distance and in
// pulses. It holds the settings; the emission step counts from them.
#include "Modules/ParticleSystem/Modules/ParticleSystemEmissionData.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class EmissionModule : public ParticleSystemModule
{
public:
    explicit EmissionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "EmissionModule"; }

    ParticleSystemEmissionData& GetEmissionData() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionData() const { return m_Data; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        TransferEnabled(transfer);
        m_Data.Transfer(transfer);
    }

private:
    ParticleSystemEmissionData m_Data;
};
