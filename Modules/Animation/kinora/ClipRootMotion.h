#pragma once
// A clip's root motion for one sample: the delta from the previous to the
// current sample, the feet in root-motion space and how far they moved, and
// the root and body transforms. The motion comes from the clip's motion
// curves, else from its root curves (projected on the ground and adjusted by
// the clip's root options), else from the root bone's own curves (the
// generic sample). Pure arithmetic on caller memory.
#include <cstdint>
#include "Modules/Animation/kinora/ClipMuscle.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/MotionSample.h"

namespace kinora
{
// Flags of EvaluateClipRootMotion: ignore the motion and root curves; the
// loop flag sits in bits 8-15.
inline constexpr uint32_t kRootMotionIgnoreCurves = 1u;
inline constexpr uint32_t kRootMotionLoopShift = 8;

// x.t += offsetT; x.q = the reference's when keepRotation, else offsetQ ·
// x.q; then the reference's height and horizontal position where kept. The
// reference may be x itself.
void ApplyRootOffset(xform& x, const float3& offsetT, const float4& offsetQ, const xform& reference, bool keepRotation, bool keepHeight,
                     bool keepHorizontal);
// d composed n times (unit scale); identity for n ≤ 0.
xform XformRepeat(const xform& d, int32_t n);
// x carried over whole cycles of the clip (stop ∘ start⁻¹ per cycle, the
// other way round when going backward); x's scale is kept. The cycle count
// is clamped to the int range (a non-number is 0 cycles).
xform CarryCycles(const xform& x, const xform& start, const xform& stop, float cycles, float speed);

// previousValues and currentValues are the clip's curves sampled at the
// previous and the current time; genericRoot may be null.
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipSampleParams& params, const float* previousValues,
                            const float* currentValues, const ClipTransformSamples* genericRoot, MotionSample& motion, ClipRootState& rootState,
                            bool human, uint32_t flags);
} // namespace kinora
