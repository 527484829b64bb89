#pragma once
// The module of size over lifetime: at the end of each update the current
// size of every particle is its start size times a factor taken from a curve
// over its normalized age, one curve for all axes or one per axis.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector3.h"

struct ParticleScriptRecord;
struct ParticleSystemParticles;

class SizeModule : public ParticleSystemModule
{
public:
    explicit SizeModule(MemLabelId label);
    // Disabled; each curve the 0-to-1 ramp (so particles grow from nothing
    // to their start size), one curve for all axes.
    void Reset();

    static const char* GetTypeString() { return "SizeModule"; }

    // size = startSize * max(0, factor) for [begin, end): x alone, or x, y
    // and z with 3D sizes.
    void Update(ParticleSystemParticles& particles, size_t begin, size_t end) const;
    // The same factors for one particle record, multiplied onto size: x
    // alone unless allAxes.
    void EvaluateSingleParticle(const ParticleScriptRecord& record, bool allAxes, Vector3f& size) const;

    MinMaxCurve m_Curve; // x, and every axis without separate axes
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_SeparateAxes;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(m_Curve, transfer, "curve");
        TransferMinMaxCurve(m_Y, transfer, "y");
        TransferMinMaxCurve(m_Z, transfer, "z");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
    }
};
