#pragma once
// The module of colour by speed: a particle's colour is tinted by a gradient
// taken at a time that its speed gives through a range of speeds, whenever a
// colour of it is needed (its stored colour never changes): for drawing, a
// copy of every particle's colour at once; for one particle, its record's.
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

struct ParticleScriptRecord;
struct ParticleSystemParticles;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    explicit ColorBySpeedModule(MemLabelId label);
    // Disabled, the speeds (0, 1) over the white gradient.
    void Reset();

    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    // colors holds one r, g, b, a word per particle (red lowest), in whole
    // groups of four: each becomes C * G / 255 rounded, channel by channel,
    // G the tint at the particle's speed; the words that complete the last
    // group are written too. Allocates nothing.
    void Update(const ParticleSystemParticles& particles, uint32_t* colors) const;
    // The tint of one particle record; color becomes floor(C * (G + 1) / 256),
    // channel by channel. Returns the tint.
    uint32_t EvaluateSingleParticle(const ParticleScriptRecord& record, uint32_t& color) const;

    MinMaxGradient gradient;
    // x: the speed at gradient time 0, y: the speed at time 1; both kept at least 0.
    Vector2f range;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        // Marked as a small math value in the type tree, like the other vectors.
        TransferParticleSpeedRange(range, transfer, "range", kMathValueFlag);
    }
};

// The gradient time of speeds through (scale, offset) of a range, four at a
// time: each speed is |v| of v = velocity + animatedVelocity, from a
// reciprocal square root estimate refined twice (a particle at rest has
// speed exactly 0), then clamped to [0, 1]. Lanes [first, first + 4).
void ColorBySpeedTimes(const ParticleSystemParticles& particles, size_t first, float scale, float offset, float out[4]);
