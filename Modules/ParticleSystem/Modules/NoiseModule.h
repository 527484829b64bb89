#pragma once
// The module of turbulence over the particles: a scrolling field of gradient
// noise that moves, turns and scales them. Here: its settings, the set-up of
// each step (the scroll and the choice of kernel), the noise primitives the
// kernels sample (NoiseModuleKernels.h) and the size pass at the end of an
// update.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

// Which kernel entry a step chose and what it was handed, kept for whoever
// looks at the module after the step.
enum class NoiseKernelEntry : uint8_t
{
    None,
    Noise1D,
    Noise1DOctaves,
    Noise2D,
    Noise2DOctaves,
    Noise3D,
    Noise3DOctaves,
};

struct NoiseKernelRecord
{
    NoiseKernelEntry entry = NoiseKernelEntry::None;
    int32_t quality = 0;
    int32_t octaves = 0;
    bool separateAxes = false;
    size_t begin = 0;
    size_t end = 0;
    float dt = 0.0f;
};

class NoiseModule : public ParticleSystemModule
{
public:
    explicit NoiseModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "NoiseModule"; }

    // The step's set-up: with `advance` (a full step, not the first part
    // step of new particles) the field scrolls by the scroll speed at the
    // cycle's normalized time; then the kernel of the quality and octave
    // count runs over [begin, end).
    void Update(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& particles, size_t begin, size_t end, float dt, bool advance,
                float playbackTime);
    // The noise value scales the sizes: from the current sizes when a size
    // module already wrote them in this pass, else from the start sizes.
    void UpdateSize(ParticleSystemParticles& particles, bool sizesWritten, size_t begin, size_t end);
    void ResetScrollOffset() { m_ScrollOffset = 0.0f; }

    MinMaxCurve m_Strength; // all axes, or x with separate axes
    MinMaxCurve m_StrengthY;
    MinMaxCurve m_StrengthZ;
    float m_Frequency;       // [0.0001, 100000]
    bool m_SeparateAxes;     // strengths and remaps per axis
    bool m_Damping;          // strength divided by the frequency
    int32_t m_Octaves;       // [1, 4]
    float m_OctaveMultiplier; // weight from one octave to the next, [0, 1]
    float m_OctaveScale;     // frequency from one octave to the next, [1, 4]
    int32_t m_Quality;       // dimensions minus one, [0, 2]
    MinMaxCurve m_ScrollSpeed; // over the cycle's normalized time
    MinMaxCurve m_Remap;       // all axes, or x with separate axes
    MinMaxCurve m_RemapY;
    MinMaxCurve m_RemapZ;
    bool m_RemapEnabled;
    MinMaxCurve m_PositionAmount;
    MinMaxCurve m_RotationAmount;
    MinMaxCurve m_SizeAmount;
    float m_ScrollOffset; // where the field has scrolled to; not stored

    NoiseKernelRecord m_LastKernel; // what the last step handed its kernel

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurveReal(m_Strength, transfer, "strength");
        TransferMinMaxCurveReal(m_StrengthY, transfer, "strengthY");
        TransferMinMaxCurveReal(m_StrengthZ, transfer, "strengthZ");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
        TransferFloatClamped(m_Frequency, transfer, "frequency", 0.0001f, 100000.0f);
        transfer.Transfer(m_Damping, "damping");
        transfer.Align();
        TransferIntClamped(m_Octaves, transfer, "octaves", 1, 4);
        TransferFloatClamped01(m_OctaveMultiplier, transfer, "octaveMultiplier");
        TransferFloatClamped(m_OctaveScale, transfer, "octaveScale", 1.0f, 4.0f);
        TransferIntClamped(m_Quality, transfer, "quality", 0, 2);
        TransferMinMaxCurveReal(m_ScrollSpeed, transfer, "scrollSpeed");
        TransferMinMaxCurveReal(m_Remap, transfer, "remap");
        TransferMinMaxCurveReal(m_RemapY, transfer, "remapY");
        TransferMinMaxCurveReal(m_RemapZ, transfer, "remapZ");
        transfer.Transfer(m_RemapEnabled, "remapEnabled");
        transfer.Align();
        TransferMinMaxCurve(m_PositionAmount, transfer, "positionAmount");
        TransferMinMaxCurve(m_RotationAmount, transfer, "rotationAmount");
        TransferMinMaxCurve(m_SizeAmount, transfer, "sizeAmount");
    }
};
