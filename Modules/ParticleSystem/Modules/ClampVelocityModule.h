#pragma once
// The module of the limit of particle velocity and drag: each step the part
// of a particle's speed (or of each velocity component) above a limit is
// removed in part, and drag slows it, never below rest. Both act on the
// total velocity and leave the per-step part as it is.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    explicit ClampVelocityModule(MemLabelId label);
    // The limits x, y, z and magnitude keep what they hold.
    void Reset();

    static const char* GetTypeString() { return "ClampVelocityModule"; }

    // The limit, then the drag, over [begin, end).
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t begin,
                size_t end, float dt);

    MinMaxCurve m_X; // limits of the components with separate axes, distance per second
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    MinMaxCurve m_Magnitude; // limit of the speed
    MinMaxCurve m_Drag;
    bool m_InWorldSpace; // the axes of the separate limits
    bool m_SeparateAxis;
    bool m_MultiplyDragByParticleSize;     // by the cross-section of the particle
    bool m_MultiplyDragByParticleVelocity; // by the squared speed
    float m_Dampen;                        // share of the excess removed per 1/30 s, [0, 1]

    // Stored y and z may be in another state than x: after every write of
    // the axes they get the curves x's state reads (main thread).
    void CompleteAxisCurves();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurveNonNegative(m_X, transfer, "x");
        TransferMinMaxCurveNonNegative(m_Y, transfer, "y");
        TransferMinMaxCurveNonNegative(m_Z, transfer, "z");
        TransferMinMaxCurveNonNegative(m_Magnitude, transfer, "magnitude");
        transfer.Transfer(m_SeparateAxis, "separateAxis");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_MultiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(m_MultiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        TransferFloatClamped01(m_Dampen, transfer, "dampen");
        TransferMinMaxCurvePositive(m_Drag, transfer, "drag");
        CompleteAxisCurves();
    }
};
