#pragma once
// Sampling a compiled clip: one float per value at a time, in the order
// streamed, dense, constant. The streamed part is read forward through a
// per-playback cache so that forward playback visits each frame once; only
// a backward jump restarts from the first frame.
//
// A clip read from outside is checked once (IsValidClip) before it is first
// sampled: the sampler trusts the stored counts and curve indices of a clip
// that passed.
#include <cstdint>
#include "Modules/Animation/kinora/ClipMuscleConstant.h"

class RuntimeBaseAllocator;

namespace kinora
{
// The current segment of every streamed curve, in lanes of four: the curve
// k's segment start time and coefficients are m_Time[k], m_C0[k] .. m_C3[k].
struct StreamedClipCache
{
    uint32_t m_CurveCount = 0;
    float* m_Time = nullptr;
    float* m_C0 = nullptr;
    float* m_C1 = nullptr;
    float* m_C2 = nullptr;
    float* m_C3 = nullptr;
    float m_LastTime = 0.0f;
    // The word position of the next unread frame.
    uint32_t m_Position = 0;
    uint32_t m_ConstantCount = 0;
};

struct CurveOutput
{
    uint32_t m_Count = 0;
    float* m_Values = nullptr;
};

// Every frame of the streamed words inside their count with curve indices
// below the curve count, the dense samples frame count × curve count, and
// a dense part with curves has at least one frame.
bool IsValidClip(const Clip& clip);
// The same for the clip a muscle constant points to, whose three curve
// counts must also add up to its value delta count; a constant without a
// clip is valid (it samples nothing).
bool IsValidClipMuscleConstant(const ClipMuscleConstant& constant);

// Null when the allocator has no memory. The constant count is that of the
// clip's constant part, or totalCurveCount less the streamed and dense
// counts.
StreamedClipCache* CreateStreamedClipCache(const Clip& clip, RuntimeBaseAllocator& allocator);
StreamedClipCache* CreateStreamedClipCache(const Clip& clip, uint32_t totalCurveCount, RuntimeBaseAllocator& allocator);
void DestroyStreamedClipCache(StreamedClipCache* cache, RuntimeBaseAllocator& allocator);
// Back to the state of a new cache.
void ResetStreamedClipCache(StreamedClipCache& cache);

// Zeroed, one value per curve of the clip's three parts.
CurveOutput* CreateCurveOutput(const Clip& clip, RuntimeBaseAllocator& allocator);
void ClearCurveOutput(CurveOutput& output);
void DestroyCurveOutput(CurveOutput* output, RuntimeBaseAllocator& allocator);

// The clip's values at time into output (which holds the clip's curve
// count); the cache belongs to this clip.
void SampleClip(const Clip& clip, float time, StreamedClipCache& cache, CurveOutput& output);
// The same for a muscle constant's clip; nothing when it has none.
void SampleClipMuscleConstant(const ClipMuscleConstant& constant, float time, StreamedClipCache& cache, CurveOutput& output);
} // namespace kinora
