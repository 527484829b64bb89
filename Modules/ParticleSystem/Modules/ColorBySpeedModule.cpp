#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include <cmath>
#include <utility>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Math/Simd/Float4.h"

namespace
{
constexpr uint32_t kColorBySpeedRandomSeed = 0x40eb95e4u;

// Each group of four from index 0 while its first index is below the count:
// the gradient times of its speeds (and random values when the kernel reads
// them), tint(times, randoms, out), and the buffer's four words multiplied by
// the tints. The particle arrays and the buffer hold whole groups of four.
template <bool Random, class Tint>
void TintBySpeed(const ParticleSystemParticles& p, uint32_t* colors, float scale, float offset, Tint&& tint)
{
    const size_t count = p.count > 0 ? static_cast<size_t>(p.count) : 0;
    const uint32_t* seeds = p.randomSeed.data();
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4];
        ColorBySpeedTimes(p, i, scale, offset, t);
        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if constexpr (Random)
            for (size_t lane = 0; lane < 4; ++lane)
                r[lane] = RandomFromSeed(seeds[i + lane], kColorBySpeedRandomSeed);
        uint32_t g[4];
        tint(t, r, g);
        for (size_t lane = 0; lane < 4; ++lane)
            colors[i + lane] = MultiplyParticleColor(colors[i + lane], g[lane]);
    }
}

// The kernels, one per state and gradient modes.
template <bool Fixed>
void UpdateColorBySpeedOneGradient(const ParticleSystemParticles& p, uint32_t* colors, float scale, float offset, const PackedGradient& g)
{
    TintBySpeed<false>(p, colors, scale, offset, [&g](const float t[4], const float*, uint32_t out[4]) {
        if constexpr (Fixed)
            EvaluatePackedGradientFixed(g, t, out);
        else
            EvaluatePackedGradientBlend(g, t, out);
    });
}

template <bool MaxFixed, bool MinFixed>
void UpdateColorBySpeedTwoGradients(const ParticleSystemParticles& p, uint32_t* colors, float scale, float offset, const PackedGradient pair[2])
{
    TintBySpeed<true>(p, colors, scale, offset, [pair](const float t[4], const float r[4], uint32_t out[4]) {
        EvaluateTwoOptimizedGradients<MaxFixed, MinFixed>(pair, t, r, out);
    });
}
} // namespace

void ColorBySpeedTimes(const ParticleSystemParticles& p, size_t first, float scale, float offset, float out[4])
{
    using namespace math4;
    const float4 x = Load(p.velocity[0].data() + first) + Load(p.animatedVelocity[0].data() + first);
    const float4 y = Load(p.velocity[1].data() + first) + Load(p.animatedVelocity[1].data() + first);
    const float4 z = Load(p.velocity[2].data() + first) + Load(p.animatedVelocity[2].data() + first);
    const float4 squared = x * x + (y * y + z * z);
    // The estimate of 1 / sqrt(0) is infinite: a resting lane is masked to 0.
    const float4 moving = Less(Zero(), squared);
    const float4 speed = Select(moving, squared * Rsqrt(squared), Zero());
    // Max(x, 0) takes 0 for a lane that is not a number.
    Store(out, Min(Max(Splat(offset) + speed * Splat(scale), Zero()), Splat(1.0f)));
}

ColorBySpeedModule::ColorBySpeedModule(MemLabelId label) : ParticleSystemModule(false), gradient(label), range(0.0f, 1.0f)
{
    gradient.Reset(kMinMaxGradientColor);
    Reset();
}

void ColorBySpeedModule::Reset()
{
    SetEnabled(false);
    range = Vector2f(0.0f, 1.0f);
    gradient.Reset(kMinMaxGradientGradient);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& p, uint32_t* colors) const
{
    if (p.count <= 0)
        return;
    // Named values, not a structured binding: a lambda below captures them.
    const std::pair<float, float> mapping = CalculateInverseLerpOffsetScale(range.x, range.y);
    const float scale = mapping.first, offset = mapping.second;
    PackedGradient packed[2];
    switch (gradient.GetMode())
    {
    case kMinMaxGradientGradient:
        gradient.BuildOptimized(packed);
        if (gradient.MaxGradientMode() == Gradient::kModeBlend)
            UpdateColorBySpeedOneGradient<false>(p, colors, scale, offset, packed[0]);
        else
            UpdateColorBySpeedOneGradient<true>(p, colors, scale, offset, packed[0]);
        return;
    case kMinMaxGradientTwoGradients:
    {
        gradient.BuildOptimized(packed);
        WithTwoGradientModes(gradient, [&]<bool MaxFixed, bool MinFixed>() {
            UpdateColorBySpeedTwoGradients<MaxFixed, MinFixed>(p, colors, scale, offset, packed);
        });
        return;
    }
    default:
        // A constant, two colours, a random colour: the speed plays no part.
        TintBySpeed<true>(p, colors, scale, offset,
                          [this](const float t[4], const float r[4], uint32_t out[4]) { gradient.EvaluateColor32x4(t, r, out); });
        return;
    }
}

uint32_t ColorBySpeedModule::EvaluateSingleParticle(const ParticleScriptRecord& record, uint32_t& color) const
{
    const auto [scale, offset] = CalculateInverseLerpOffsetScale(range.x, range.y);
    const Vector3f v = record.velocity + record.animatedVelocity;
    const float mapped = offset + std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z) * scale;
    const float t = mapped > 0.0f ? (mapped < 1.0f ? mapped : 1.0f) : 0.0f;
    const uint32_t tint = gradient.EvaluateColor32(t, RandomFromSeed(record.randomSeed, kColorBySpeedRandomSeed));
    color = MultiplySingleParticleColor(color, tint);
    return tint;
}
