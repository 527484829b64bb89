#pragma once
// The module of force over lifetime: an acceleration in the emitter's axes or
// the world's, added to the particles' velocities in each step, integrated
// twice in the closed-form rebuild and bounded for the settings' bounds.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct MinMaxAABB;
struct ParticleSystemParticles;

class ForceModule : public ParticleSystemModule
{
public:
    explicit ForceModule(MemLabelId label);
    // Settings only: the generator keeps its state.
    void Reset();

    static const char* GetTypeString() { return "ForceModule"; }

    // Both seed the generator from the system's seed, lanes 367 apart.
    void AwakeFromLoad(const ParticleSystemReadOnlyState& settings);
    void ResetSeed(const ParticleSystemReadOnlyState& settings);

    // velocity += dt * force over [begin, end), turned into the simulation space.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t begin,
                size_t end, float dt);
    // Every particle's age of force in closed form: the first integral into
    // the velocity, the second into the position.
    void UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles);
    // The box of displacements the force can cause within maxLifetime
    // seconds, in the simulation space of a local system.
    void CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime);

    MinMaxCurve m_X; // distance per second squared
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace;
    bool m_RandomizePerFrame; // random factors drawn per step from m_Random, else fixed per particle
    RandomLanes m_Random;     // three draws per group of four particles while randomizing per step

    // Stored y and z may be in another state than x: after every write of
    // the axes they get the curves x's state reads (main thread).
    void CompleteAxisCurves();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(m_X, transfer, "x");
        TransferMinMaxCurve(m_Y, transfer, "y");
        TransferMinMaxCurve(m_Z, transfer, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_RandomizePerFrame, "randomizePerFrame");
        transfer.Align();
        CompleteAxisCurves();
    }
};
