#pragma once
// The texture-sheet kernels: loops specialised for one combination of
// settings that write the sheet position of every particle, four at a time.
// A position is a start term plus the multiplier times a time term (the
// frame-over-time curve at the normalized age, the speed within the speed
// range, or the age in seconds), wrapped into [0, 1) and, for single-row
// animation, fitted into one row of the sheet. The module picks the time
// mode, the group and (in lifetime mode) the frame-over-time variant; an
// entry kernel picks the start-frame variant; no loop tests a setting.
// Include only from .cpp files (it brings in the SIMD header).
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"

class MinMaxCurve;
struct ParticleSystemParticles;

enum class SheetKernelGroup : uint8_t
{
    Sprite,
    SingleRow,
    WholeSheet,
};

enum class SheetTimeTerm : uint8_t
{
    Lifetime,
    Speed,
    Fps,
};

// What the module hands a kernel.
struct SheetKernelInput
{
    float multiplier = 1.0f;
    const MinMaxCurve* frameOverTime = nullptr; // lifetime only
    const MinMaxCurve* startFrame = nullptr;
    float speedScale = 1.0f; // speed only: the speed range's inverse lerp
    float speedOffset = 0.0f;
    int32_t tilesX = 1; // single row only
    int32_t tilesY = 1;
    int32_t rowMode = 0;
    int32_t rowIndex = 0;
    int32_t meshCount = 0;
};

// The random uses of the kernels.
constexpr uint32_t kSheetFrameRandomSeed = 326370691u;
constexpr uint32_t kSheetStartRandomSeed = 1454627760u;
constexpr uint32_t kSheetRowRandomSeed = 2941263940u;

// The entry kernels: lifetime takes the frame-over-time variant `frame`;
// speed and fps have one per group.
void RunSheetLifetimeKernel(SheetKernelGroup group, CurveEvaluator frame, const SheetKernelInput& input, const ParticleSystemParticles& p,
                            float* out);
void RunSheetSpeedKernel(SheetKernelGroup group, const SheetKernelInput& input, const ParticleSystemParticles& p, float* out);
void RunSheetFpsKernel(SheetKernelGroup group, const SheetKernelInput& input, const ParticleSystemParticles& p, float* out);

// The mesh indices of the four particles from `first` (0 past the count):
// a particle's own index limited to the meshes, or its seed's hash.
// meshCount at least 1.
void ParticleMeshIndex(int32_t meshCount, const ParticleSystemParticles& p, size_t first, int32_t out[4]);
