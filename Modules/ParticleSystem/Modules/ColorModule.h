#pragma once
// The module of colour over lifetime: a particle's own colour is tinted by a
// gradient taken at its normalized age whenever a colour of it is needed
// (its stored colour never changes): for drawing, a copy of every particle's
// colour at once; for one particle, its record's colour.
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleScriptRecord;
struct ParticleSystemParticles;

class ColorModule : public ParticleSystemModule
{
public:
    explicit ColorModule(MemLabelId label);
    // Disabled, tinting by the white gradient.
    void Reset();

    static const char* GetTypeString() { return "ColorModule"; }

    // colors holds one r, g, b, a word per particle (red lowest); each
    // becomes C * G / 255 rounded, channel by channel, G the tint at the
    // particle's age. Allocates nothing.
    void ApplyToColors(const ParticleSystemParticles& particles, uint32_t* colors) const;
    // The tint of one particle record (at the age its lifetimes give, 0 for
    // a start lifetime of 0); color becomes floor(C * (G + 1) / 256),
    // channel by channel.
    uint32_t EvaluateSingleParticle(const ParticleScriptRecord& record, uint32_t& color) const;

    MinMaxGradient gradient;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};

// Calls run.template operator()<MaxFixed, MinFixed>() with the two gradients'
// modes, so that a kernel over two gradients is chosen once, not per particle.
template <class Run>
void WithTwoGradientModes(const MinMaxGradient& gradient, Run&& run)
{
    const bool maxFixed = gradient.MaxGradientMode() != Gradient::kModeBlend;
    const bool minFixed = gradient.MinGradientMode() != Gradient::kModeBlend;
    if (maxFixed)
        minFixed ? run.template operator()<true, true>() : run.template operator()<true, false>();
    else
        minFixed ? run.template operator()<false, true>() : run.template operator()<false, false>();
}

// The two ways a tint G multiplies a colour C, channel by channel: the colour
// pass's C * G / 255 rounded, and one particle's floor(C * (G + 1) / 256).
uint32_t MultiplyParticleColor(uint32_t color, uint32_t tint);
uint32_t MultiplySingleParticleColor(uint32_t color, uint32_t tint);
