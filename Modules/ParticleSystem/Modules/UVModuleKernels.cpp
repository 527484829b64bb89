/*
 * Computes the sheet position of each particle, four at a time: the wrapped fraction of start +
 * multiplier * time, squeezed into one row for a single-row sheet. The three sheet entry points
 * fix the time term; RunSheetGroup, RunSheetEntry and RunSheetLoop then turn the group, the curve
 * variants and the row mode into template arguments, so the loop does not choose among them per
 * particle. Groups are stored whole, so out needs room for the count rounded up to four.
 */
#include "Modules/ParticleSystem/Modules/UVModuleKernels.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
using namespace math4;

// The row modes of the single-row loops.
constexpr int kSheetRowCustom = 0;
// UVModule copies its own rowMode into the input unchanged, so these numbers must stay equal to
// its kUVRow values.
constexpr int kSheetRowRandom = 1;
constexpr int kSheetRowMeshIndex = 2;

// x - floor(x), floor taken as the truncation minus 1 where that is above x.
// A position that is not finite (a speed that is not a number, an endless
// age) is 0, as is one too large to have a fraction.
inline float4 WrapSheetPosition(float4 x)
{
    // Truncation goes toward zero, hence the correction for negative input: -0.25 truncates to 0,
    // which is above it, so the floor is -1 and the result 0.75.
    const float4 truncated = ConvertToFloat(TruncateToInt32(x));
    const float4 below = Select(Less(x, truncated), Splat(1.0f), Zero());
    const float4 wrapped = x - (truncated - below);
    // The comparison is false for a value that is not a number, so one test rejects both that and
    // huge positions, and discards their useless integer conversion.
    return Select(Less(Abs(x), Splat(8388608.0f)), wrapped, Zero());
}

// The row of a single-row sheet: f the share of one row, n the row number.
struct SheetRow
{
    float share;
    float tilesY;
    // 64 bits wide, because the mesh-index mode multiplies it by a mesh number.
    int64_t rows;
    int64_t customRow;
    int32_t meshCount;
};

inline float SheetRowStart(const SheetRow& row, int64_t n)
{
    return row.share * static_cast<float>(n);
}

// row start + p * row width, the width taken as (f + start) - start.
inline float FitIntoSheetRow(const SheetRow& row, float start, float p)
{
    // Taking the width through the addition gives it the rounding it has at this start. In a sheet
    // of 4 x 2 tiles, row 1 and p = 0.25 give 0.5 + 0.25 * 0.5 = 0.625, tile 5 counted from 0.
    const float width = (row.share + start) - start;
    return start + p * width;
}

// The time term of four particles from i (n of them present).
template <SheetTimeTerm T, CurveEvaluator F>
inline float4 SheetTime(const PreparedCurve<F>& frame, const SheetKernelInput& in, const ParticleSystemParticles& p, size_t i, size_t n)
{
    if constexpr (T == SheetTimeTerm::Lifetime)
    {
        float4 r = Zero();
        if constexpr (CurveEvaluatorDrawsRandom(F))
            r = ParticleRandomLanes(p.randomSeed.data(), i, n, kSheetFrameRandomSeed);
        return frame.Evaluate(ParticleAgeLanes(p, i, n), r);
    }
    else if constexpr (T == SheetTimeTerm::Speed)
    {
        float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t lane = 0; lane < n; ++lane)
        {
            const size_t k = i + lane;
            const float x = p.velocity[0][k] + p.animatedVelocity[0][k];
            const float y = p.velocity[1][k] + p.animatedVelocity[1][k];
            const float z = p.velocity[2][k] + p.animatedVelocity[2][k];
            q[lane] = x * x + (y * y + z * z);
        }
        const float4 speed = CorrectlyRoundedSqrt(Load(q));
        // Operands in this order keep a speed that is not a number as one.
        return Min(Splat(1.0f), Max(Zero(), Splat(in.speedOffset) + speed * Splat(in.speedScale)));
    }
    else
    {
        const float4 age = LoadParticleLanes(p.agePercent.data(), i, n) * Splat(0.01f);
        // Missing lanes divide by 1, not 0.
        float inverse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (size_t lane = 0; lane < n; ++lane)
            inverse[lane] = p.invStartLifetime[i + lane];
        // The age fraction over the inverse lifetime is the age itself: 25 percent at an inverse
        // of 0.5 gives 0.25 / 0.5 = 0.5. An inverse of 0 gives infinity for a positive age, which
        // WrapSheetPosition later makes 0.
        return Max(Zero(), age / Load(inverse));
    }
}

template <SheetTimeTerm T, SheetKernelGroup G, CurveEvaluator F, CurveEvaluator S, int RowMode>
void RunSheetLoop(const SheetKernelInput& in, const ParticleSystemParticles& p, float* out)
{
    const size_t count = static_cast<size_t>(std::max(p.count, 0));
    // Only the lifetime term evaluates this curve; for speed and fps it is bound to startFrame
    // merely because the object needs a curve.
    const PreparedCurve<F> frame(T == SheetTimeTerm::Lifetime ? *in.frameOverTime : *in.startFrame, nullptr);
    const PreparedCurve<S> start(*in.startFrame, nullptr);
    const float4 m = Splat(in.multiplier);
    SheetRow row{};
    if constexpr (G == SheetKernelGroup::SingleRow)
    {
        const float tx = static_cast<float>(in.tilesX);
        const float ty = static_cast<float>(in.tilesY);
        // Needs tilesY of at least 1, or the bounds of the clamp cross.
        row = SheetRow{tx * (1.0f / (tx * ty)), ty, in.tilesY, std::clamp<int64_t>(in.rowIndex, 0, int64_t(in.tilesY) - 1), in.meshCount};
    }
    // Speed, age and random draws differ per particle, as do random and mesh rows; without them
    // one value fits all.
    constexpr bool kUniform = T == SheetTimeTerm::Lifetime && F == kCurveConstant && S == kCurveConstant &&
                              (G != SheetKernelGroup::SingleRow || RowMode == kSheetRowCustom);
    if constexpr (kUniform)
    {
        // One value for all: computed once, stored four at a time.
        float4 value = WrapSheetPosition(start.Evaluate(Zero(), Zero()) + m * frame.Evaluate(Zero(), Zero()));
        if constexpr (G == SheetKernelGroup::SingleRow)
        {
            const float startOfRow = SheetRowStart(row, row.customRow);
            value = Splat(FitIntoSheetRow(row, startOfRow, GetLane<0>(value)));
        }
        for (size_t i = 0; i < count; i += 4)
            Store(out + i, value);
        return;
    }
    else
    {
        for (size_t i = 0; i < count; i += 4)
        {
            const size_t n = std::min<size_t>(4, count - i);
            float4 rs = Zero();
            if constexpr (CurveEvaluatorDrawsRandom(S))
                rs = ParticleRandomLanes(p.randomSeed.data(), i, n, kSheetStartRandomSeed);
            // The start curve is evaluated at time 0, so only its value there and its random draw
            // matter. Start 0.25, multiplier 2 and time 0.5 give 1.25, wrapped to 0.25.
            const float4 x = start.Evaluate(Zero(), rs) + m * SheetTime<T, F>(frame, in, p, i, n);
            const float4 position = WrapSheetPosition(x);
            if constexpr (G != SheetKernelGroup::SingleRow)
                Store(out + i, position);
            else
            {
                float lanes[4];
                Store(lanes, position);
                if constexpr (RowMode == kSheetRowCustom)
                {
                    const float startOfRow = SheetRowStart(row, row.customRow);
                    for (int lane = 0; lane < 4; ++lane)
                        lanes[lane] = FitIntoSheetRow(row, startOfRow, lanes[lane]);
                }
                else if constexpr (RowMode == kSheetRowRandom)
                {
                    for (size_t lane = 0; lane < 4; ++lane)
                    {
                        // The row comes from the particle's seed and not from stored state, so it
                        // stays put from step to step while the seed does.
                        const float r = lane < n ? RandomFromSeed(p.randomSeed[i + lane], kSheetRowRandomSeed) : 0.0f;
                        // A draw of exactly 1 would name a row past the end: with 4 rows, 0.6
                        // gives row 2 and 1.0 gives 4, cut to 3.
                        const int64_t number = std::min<int64_t>(static_cast<int64_t>(std::floor(row.tilesY * r)), row.rows - 1);
                        lanes[lane] = FitIntoSheetRow(row, SheetRowStart(row, number), lanes[lane]);
                    }
                }
                else
                {
                    int32_t meshes[4] = {0, 0, 0, 0};
                    if (row.meshCount >= 1)
                        ParticleMeshIndex(row.meshCount, p, i, meshes);
                    for (int lane = 0; lane < 4; ++lane)
                    {
                        // Spreads the meshes over the rows: with 4 rows and 2 meshes, mesh 1 gets
                        // 4 * 1 / 2 = row 2. Without meshes the row is 0 and nothing is divided by
                        // 0.
                        const int64_t number = row.meshCount >= 1 ? (row.rows * meshes[lane]) / row.meshCount : 0;
                        lanes[lane] = FitIntoSheetRow(row, SheetRowStart(row, number), lanes[lane]);
                    }
                }
                Store(out + i, Load(lanes));
            }
        }
    }
}

// The entry kernel of one time term, group and frame variant: the start
// variant, and for a single row the row mode, chosen once.
template <SheetTimeTerm T, SheetKernelGroup G, CurveEvaluator F>
void RunSheetEntry(const SheetKernelInput& in, const ParticleSystemParticles& p, float* out)
{
    WithCurveEvaluator(SelectCurveEvaluator(*in.startFrame), [&]<CurveEvaluator S>() {
        if constexpr (G != SheetKernelGroup::SingleRow)
            RunSheetLoop<T, G, F, S, kSheetRowCustom>(in, p, out);
        else if (in.rowMode == kSheetRowRandom)
            RunSheetLoop<T, G, F, S, kSheetRowRandom>(in, p, out);
        else if (in.rowMode == kSheetRowMeshIndex)
            RunSheetLoop<T, G, F, S, kSheetRowMeshIndex>(in, p, out);
        else
            RunSheetLoop<T, G, F, S, kSheetRowCustom>(in, p, out);
    });
}

template <SheetTimeTerm T, CurveEvaluator F>
void RunSheetGroup(SheetKernelGroup group, const SheetKernelInput& in, const ParticleSystemParticles& p, float* out)
{
    switch (group)
    {
    case SheetKernelGroup::Sprite: RunSheetEntry<T, SheetKernelGroup::Sprite, F>(in, p, out); break;
    case SheetKernelGroup::SingleRow: RunSheetEntry<T, SheetKernelGroup::SingleRow, F>(in, p, out); break;
    default: RunSheetEntry<T, SheetKernelGroup::WholeSheet, F>(in, p, out); break;
    }
}
} // namespace

void RunSheetLifetimeKernel(SheetKernelGroup group, CurveEvaluator frame, const SheetKernelInput& in, const ParticleSystemParticles& p,
                            float* out)
{
    // The variant passed in must be that of in.frameOverTime, since the loop prepares that curve
    // with it.
    WithCurveEvaluator(frame, [&]<CurveEvaluator F>() { RunSheetGroup<SheetTimeTerm::Lifetime, F>(group, in, p, out); });
}

void RunSheetSpeedKernel(SheetKernelGroup group, const SheetKernelInput& in, const ParticleSystemParticles& p, float* out)
{
    // The speed term does not evaluate the frame curve, so one fixed variant is enough and no
    // choice by curve is needed.
    RunSheetGroup<SheetTimeTerm::Speed, kCurveConstant>(group, in, p, out);
}

void RunSheetFpsKernel(SheetKernelGroup group, const SheetKernelInput& in, const ParticleSystemParticles& p, float* out)
{
    RunSheetGroup<SheetTimeTerm::Fps, kCurveConstant>(group, in, p, out);
}

void ParticleMeshIndex(int32_t meshCount, const ParticleSystemParticles& p, size_t first, int32_t out[4])
{
    const size_t count = static_cast<size_t>(std::max(p.count, 0));
    const uint32_t meshes = static_cast<uint32_t>(std::max(meshCount, 1));
    // Lanes past the last particle get mesh 0 without a lookup, so no particle beyond the count is
    // asked for.
    for (size_t lane = 0; lane < 4; ++lane)
        out[lane] = first + lane < count
                        ? static_cast<int32_t>(ParticleSystemRenderer::GetParticleMeshIndex(meshes, p, static_cast<uint32_t>(first + lane)))
                        : 0;
}
