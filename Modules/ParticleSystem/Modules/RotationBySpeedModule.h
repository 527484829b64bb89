#pragma once
// The module of rotation by speed: in every step each particle's angular
// velocity gains a term taken from a curve over its speed, mapped from
// "range" onto the curve's time 0 to 1, turning the same way as the
// rotation over lifetime.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"

struct ParticleSystemParticles;

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    explicit RotationBySpeedModule(MemLabelId label);
    // Disabled; range (0, 1); a quarter turn a second about z, z alone.
    void Reset();

    static const char* GetTypeString() { return "RotationBySpeedModule"; }

    // As RotationModule::Update, with the curve taken at the mapped speed.
    void Update(ParticleSystemParticles& particles, size_t begin, size_t end, float directionThreshold) const;

    MinMaxCurve m_X; // only with separate axes
    MinMaxCurve m_Y;
    MinMaxCurve m_Curve; // about z, always
    Vector2f m_Range;    // speeds at curve time 0 and 1, never below 0
    bool m_SeparateAxes;

    // "separateAxes" is stored before "range".
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(m_X, transfer, "x");
        TransferMinMaxCurve(m_Y, transfer, "y");
        TransferMinMaxCurve(m_Curve, transfer, "curve");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
        TransferParticleSpeedRange(m_Range, transfer, "range");
    }
};
