// Reads arbitrary bytes into an animation clip through the binary reader or
// the tolerant reader (against the running type tree stored as any of the
// clip's versions, in either byte order), then uses it as the engine does:
// its time range, its curves sampled, the set bindings of its stored
// compiled clip and binding table, its compiled clip built from the curves
// read, and the clip written back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bits 2-4
// the stored version (1 + the value modulo 6), bit 5 the option that leaves
// a compressed clip's rotation data out, bit 6 one packed rotation curve
// alone, read by the binary reader and unpacked without the clip's check of
// its counts, then sampled; the data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/kinora/ClipBuilders.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
// Builds of longer clips sample too many frames for one input.
constexpr double kMaxBuiltFrames = 20000.0;
volatile float gValueSink = 0.0f;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    return true;
}

template <class Records>
void Sample(const Records& records, float time, float& sum)
{
    for (const auto& record : records)
    {
        const auto value = record.curve.Evaluate(time);
        sum += float(sizeof(value));
    }
}

void Walk(AnimationClip& clip)
{
    clip.AwakeFromLoad(0);
    const std::pair<float, float> range = clip.GetTimeRange();
    float sum = 0.0f;
    for (float time : {range.first, range.second, 0.5f})
    {
        Sample(clip.GetRotationCurves(), time, sum);
        Sample(clip.GetEulerCurves(), time, sum);
        Sample(clip.GetPositionCurves(), time, sum);
        Sample(clip.GetScaleCurves(), time, sum);
        Sample(clip.GetFloatCurves(), time, sum);
    }
    gValueSink = sum;
    kinora::memory::HeapAllocator heap(kMemAnimation);
    AnimationClip* clips[] = {&clip, &clip};
    DestroyAnimationSetBindings(CreateAnimationSetBindings(clips, 2, heap), heap);
    const double frames = kinora::ComputeDenseFrameCount(range.first, range.second, clip.GetSampleRate());
    if (!clip.IsLegacyClip() && std::isfinite(frames) && frames <= kMaxBuiltFrames)
    {
        clip.BuildMuscleClip();
        DestroyAnimationSetBindings(CreateAnimationSetBindings(clips, 2, heap), heap);
    }
    WriteFuzzedObjectBack(clip);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    if (selector & 0x40)
    {
        CompressedAnimationCurve packed;
        ReadFuzzedBytes(nullptr, false, 0, data + 1, size - 1, [&packed](auto& reader) { packed.Transfer(reader); });
        QuaternionCurve curve;
        CompressedAnimationCurve::UnpackRotationCurve(packed, curve);
        float sum = 0.0f;
        for (float time : {0.0f, 0.5f, 100.0f})
            sum += curve.curve.Evaluate(time).w;
        gValueSink = sum;
        return 0;
    }
    const int32_t version = 1 + ((selector >> 2) & 7) % AnimationClip::kSerializedVersion;
    uint32_t options = (selector & 2) ? uint32_t(kSwapEndianness) : 0u;
    if (selector & 0x20)
        options |= AnimationClip::kSkipCompressedRotationData;
    AnimationClip* clip = NewRegisteredObject<AnimationClip>();
    ReadFuzzedObject(*clip, RunningTypeTreeAsVersion<AnimationClip>(version), (selector & 1) != 0, options, data + 1, size - 1);
    Walk(*clip);
    DestroySingleObject(clip);
    return 0;
}
