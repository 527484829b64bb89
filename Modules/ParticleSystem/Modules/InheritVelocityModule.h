#pragma once
// The module of the emitter velocity particles inherit while the system
// simulates in a space the emitter moves in (the world or a custom one): the
// velocity of the emitter at a particle's birth (added once, or scaled over
// the lifetime in each step) or its current one.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0,
    kInheritVelocityCurrent = 1,
};

class InheritVelocityModule : public ParticleSystemModule
{
public:
    explicit InheritVelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "InheritVelocityModule"; }

    // The per-step share into the particles' animated velocities over
    // [begin, end); the constant shares at birth are the emission's.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t begin,
                size_t end);

    int32_t m_Mode = kInheritVelocityInitial;
    MinMaxCurve m_Curve; // the share of the emitter velocity over the lifetime

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        m_Mode = m_Mode > 0 ? kInheritVelocityCurrent : kInheritVelocityInitial;
        TransferMinMaxCurveReal(m_Curve, transfer, "m_Curve");
    }
};
