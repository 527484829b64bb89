#pragma once
// The module of velocity over lifetime: linear velocity in the emitter's or
// the world's axes, orbital and radial velocity about a centre near the
// emitter, and a speed modifier that the integration applies. Each step adds
// its velocities to the particles' animated velocity; a rebuild of the
// particles moves them by the linear velocity's integral instead.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;

// The random offsets of the module's uses (each particle's stream, seeded with
// its seed plus the offset).
constexpr uint32_t kVelocitySpeedModifierRandomOffset = 0xba821f34u;
constexpr uint32_t kVelocityLinearRandomOffset = 0xe0fbd834u;
constexpr uint32_t kVelocityOrbitalRandomOffset = 0xd1293bacu;
constexpr uint32_t kVelocityOrbitalOffsetRandomOffset = 0x348bbbc3u;
constexpr uint32_t kVelocityRadialRandomOffset = 0xcab3921du;

extern const char* const kVelocityModeMismatchMessage;

class VelocityModule : public ParticleSystemModule
{
public:
    explicit VelocityModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "VelocityModule"; }

    // One step over [first, end) (first a multiple of four where the caller
    // can), dt per lane of each group of four: the speed modifier, the linear
    // velocity, then the orbital and radial velocity.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t first, size_t end, const float dt[4]) const;
    // Every particle moved by the linear velocity's integral from its birth
    // to its age, and given the current linear velocity.
    void UpdateAnalytic(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box of displacements the linear velocity can cause over `lifetime`
    // seconds, in the emitter's axes.
    void GetDisplacementBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal, float lifetime);

    // x, y and z must share one mode; otherwise no pass of the module runs.
    bool HasConsistentLinearModes() const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    // The orbital and radial terms always live under the particles label.
    MinMaxCurve orbitalX;
    MinMaxCurve orbitalY;
    MinMaxCurve orbitalZ;
    MinMaxCurve orbitalOffsetX;
    MinMaxCurve orbitalOffsetY;
    MinMaxCurve orbitalOffsetZ;
    MinMaxCurve radial;
    MinMaxCurve speedModifier;
    bool inWorldSpace;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(x, transfer, "x");
        TransferMinMaxCurve(y, transfer, "y");
        TransferMinMaxCurve(z, transfer, "z");
        TransferMinMaxCurve(orbitalX, transfer, "orbitalX");
        TransferMinMaxCurve(orbitalY, transfer, "orbitalY");
        TransferMinMaxCurve(orbitalZ, transfer, "orbitalZ");
        TransferMinMaxCurve(orbitalOffsetX, transfer, "orbitalOffsetX");
        TransferMinMaxCurve(orbitalOffsetY, transfer, "orbitalOffsetY");
        TransferMinMaxCurve(orbitalOffsetZ, transfer, "orbitalOffsetZ");
        TransferMinMaxCurve(radial, transfer, "radial");
        TransferMinMaxCurve(speedModifier, transfer, "speedModifier");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
};
