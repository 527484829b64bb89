#pragma once
// The module of size by speed: the current size of every particle times a
// factor taken from a curve over its speed, mapped from "range" onto the
// curve's time 0 to 1.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct ParticleScriptRecord;
struct ParticleSystemParticles;

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    explicit SizeBySpeedModule(MemLabelId label);
    // Disabled; range (0, 1); each curve the 0-to-1 ramp, one for all axes.
    void Reset();

    static const char* GetTypeString() { return "SizeBySpeedModule"; }

    // size = source * max(0, factor) for [begin, end), the source being the
    // current size when multiplyCurrent (the size over lifetime ran), else
    // the start size.
    void Update(ParticleSystemParticles& particles, size_t begin, size_t end, bool multiplyCurrent) const;
    // The factors for one particle record, multiplied onto size: x alone
    // unless allAxes.
    void EvaluateSingleParticle(const ParticleScriptRecord& record, bool allAxes, Vector3f& size) const;

    MinMaxCurve m_Curve; // x, and every axis without separate axes
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    Vector2f m_Range; // speeds at curve time 0 and 1, never below 0
    bool m_SeparateAxes;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(m_Curve, transfer, "curve");
        TransferMinMaxCurve(m_Y, transfer, "y");
        TransferMinMaxCurve(m_Z, transfer, "z");
        TransferParticleSpeedRange(m_Range, transfer, "range");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
    }
};
