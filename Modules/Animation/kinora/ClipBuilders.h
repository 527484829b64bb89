#pragma once
// The writers of a compiled clip's three curve parts. Values are numbered
// within each part; a curve of three or four components takes that many
// consecutive values.
//
// - The constant part holds one float per value.
// - The dense part holds every value sampled at each frame of the clip's
//   range: max(ceil((stop - start) × rate) + 1, 2) frames.
// - The streamed part holds, per value, one cubic key per curve segment at
//   the segment's start, a constant key at the last key's time and a leading
//   constant key at -FLT_MAX, so that a value is defined at every time. A key
//   is {time, value index, a, b, c, d} with the value d + x(c + x(b + x a)),
//   x the time past the key's. The keys are written sorted by time, then
//   value index, as 32-bit words: per distinct time a frame {float time, u32
//   key count} followed by its keys {u32 index, four floats}, and after the
//   last frame the frame {+infinity, 0}.
//
// Everything a part keeps comes from the clip's allocator; the streamed
// builder's own keys are temporary memory.
#include <cstdint>
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace kinora
{
// An empty clip (three empty parts); null when the allocator has no memory.
Clip* CreateClip(RuntimeBaseAllocator& allocator);
// valueCount zeroed constants.
void CreateConstantClip(ConstantClip& part, uint32_t valueCount, RuntimeBaseAllocator& allocator);
// The dense part's frames for curveCount values over [start, stop] at rate,
// zeroed; the caller makes sure the sample count is one it can afford.
void CreateDenseClip(DenseClip& part, uint32_t curveCount, float start, float stop, float rate, RuntimeBaseAllocator& allocator);
// The frame count of a dense part over [start, stop] at rate, as a double so
// that a caller can refuse a range too long to sample.
double ComputeDenseFrameCount(float start, float stop, float rate);

class StreamedClipBuilder
{
public:
    // The words of one key: value index and the four coefficients.
    static constexpr uint32_t kKeyWords = 5;
    static constexpr uint32_t kFrameWords = 2;

    StreamedClipBuilder(uint32_t curveCount, uint64_t keyCapacity);

    // A curve without keys adds nothing.
    void AddFloatCurve(const AnimationCurveTpl<float>& curve, uint32_t index);
    void AddVector3Curve(const AnimationCurveTpl<Vector3f>& curve, uint32_t index);
    void AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, uint32_t index);
    // Step keys: the value holds values[i] (its bits) from times[i] on, the
    // first from the lowest time.
    void AddConstantKeys(uint32_t index, const float* times, const float* values, uint32_t count);

    // The sorted words into the part; false when the allocator has no memory
    // (the part is then left empty).
    bool Write(StreamedClip& part, RuntimeBaseAllocator& allocator);

    uint64_t GetKeyCount() const { return m_Keys.size(); }

private:
    struct Key
    {
        float time;
        uint32_t index;
        float coefficients[4];
    };
    template <class T>
    void AddCurve(const AnimationCurveTpl<T>& curve, uint32_t index);
    void AddConstantKey(float time, uint32_t index, float value);

    dynamic_array<Key> m_Keys;
    uint32_t m_CurveCount;
};

// Temporary memory; DestroyStreamedClipBuilder takes null.
StreamedClipBuilder* CreateStreamedClipBuilder(uint32_t curveCount, uint64_t keyCapacity);
void DestroyStreamedClipBuilder(StreamedClipBuilder* builder);
} // namespace kinora
