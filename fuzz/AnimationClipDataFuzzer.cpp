// Reads arbitrary bytes as a clip's compiled clip (its block size and the
// constant) or as an animation event, through the binary reader or the
// tolerant reader against the running layout; walks every array the counts
// of the compiled clip let a user index, lays the clip out as its memory
// block and writes what was read back. A compiled clip that passes the load
// check is sampled at times taken from the input, forward and back; each
// sample goes into a small value layout through curve maps taken from the
// input (object references included), through the humanoid readers and the
// root motion, and the clip's start and stop values and average speeds are
// set up again.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 an
// animation event instead of a compiled clip; the data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/ClipRootMotion.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
struct FuzzedCompiledClip
{
    kinora::memory::ChainedAllocator allocator{4096, kMemAnimation};
    kinora::ClipMuscleConstant* constant = nullptr;
    uint32_t size = 0;
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        kinora::TransferMuscleClip(transfer, constant, "m_MuscleClip", size, "m_MuscleClipSize", allocator);
    }
};

TypeTree* gClipTree = nullptr;
TypeTree* gEventTree = nullptr;
volatile float gValueSink = 0.0f;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gClipTree = new TypeTree(kMemTypeTree);
    FuzzedCompiledClip clip;
    TypeTreeBuildTransfer clipBuilder(*gClipTree, 0);
    clipBuilder.TransferRoot(clip, "Base");
    gEventTree = new TypeTree(kMemTypeTree);
    AnimationEvent event;
    TypeTreeBuildTransfer eventBuilder(*gEventTree, 0);
    eventBuilder.TransferRoot(event, "Base");
    return true;
}

template <class T>
float Sum(const kinora::OffsetPtr<T>& data, uint32_t count)
{
    const T* elements = data.Get();
    if (count != 0 && !elements)
        std::abort();
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += float(elements[i]);
    return sum;
}

// Two values of each kind, each map entry from an input byte: -1, a curve
// of the clip or one past its end.
struct FuzzedLayout
{
    kinora::memory::HeapAllocator heap{kMemAnimation};
    kinora::ValueArrayConstant* constant = kinora::CreateValueArrayConstant(10, heap);
    kinora::ValueArray* defaults = nullptr;
    kinora::ValueArray* values = nullptr;
    kinora::ValueArrayMask* mask = nullptr;
    int16_t maps[8][2] = {};
    kinora::AnimationSetClip binding;

    FuzzedLayout(const uint8_t* data, size_t size, uint32_t curves)
    {
        const uint32_t types[] = {kinora::kPositionType, kinora::kQuaternionType, kinora::kScaleType, kinora::kFloatType, kinora::kIntType};
        for (uint32_t i = 0; i < 10; ++i)
            constant->m_ValueArray[i] = kinora::ValueConstant{i, types[i / 2], i % 2};
        defaults = kinora::CreateValueArray(*constant, heap);
        values = kinora::CreateValueArray(*constant, heap);
        mask = kinora::CreateValueArrayMask(*constant, heap);
        for (uint32_t m = 0; m < 8; ++m)
            for (uint32_t i = 0; i < 2; ++i)
            {
                const uint32_t at = 1 + m * 2 + i;
                const int32_t byte = at < size ? data[at] : 0;
                maps[m][i] = int16_t(m == 3 ? byte % 7 - 1 : int32_t(uint32_t(byte) % (curves + 2)) - 1);
            }
        binding.m_PositionMap = maps[0];
        binding.m_RotationMap = maps[1];
        binding.m_EulerMap = maps[2];
        binding.m_EulerOrderMap = maps[3];
        binding.m_ScaleMap = maps[4];
        binding.m_FloatMap = maps[5];
        binding.m_DiscreteMap = maps[6];
        binding.m_DiscreteIsPPtrMap = maps[7];
    }
    ~FuzzedLayout()
    {
        kinora::DestroyValueArray(defaults, heap);
        kinora::DestroyValueArray(values, heap);
        kinora::DestroyValueArrayMask(mask, heap);
        kinora::DestroyValueArrayConstant(constant, heap);
    }
};

void Evaluate(kinora::ClipMuscleConstant& constant, FuzzedLayout& layout, const float* previous, const float* current, uint32_t count, float time,
              uint8_t selector)
{
    const int32_t objects[3] = {1, 2, 3};
    kinora::ClipSamplesToValues(*layout.defaults, current, count, layout.binding, kinora::ClipObjectReferences{objects, 3, 4}, *layout.values,
                                *layout.mask, selector & 1);
    kinora::ClipTransformSamples generic;
    kinora::ClipSamplesToTransformSamples(0, 1, constant, previous, current, layout.binding, generic);
    kinora::ClipSampleParams params;
    params.m_Time = time;
    params.m_PreviousTime = time - 0.25f;
    params.m_Speed = (selector & 2) ? -1.0f : 1.5f;
    params.m_Mirror = (selector & 4) != 0;
    params.m_CarryCycles = (selector & 8) != 0;
    params.m_StartRelative = (selector & 16) != 0;
    params.m_FrameRate = (selector & 32) ? 30.0f : -1.0f;
    const bool human = (selector & 64) != 0;
    kinora::MotionSample motion;
    kinora::ClipRootState root;
    kinora::EvaluateClipRootMotion(constant, params, previous, current, (selector & 128) ? &generic : nullptr, motion, root, human,
                                   uint32_t(selector & 3) << kinora::kRootMotionLoopShift);
    kinora::HumanPose pose;
    kinora::EvaluateClipHumanPose(constant, params, current, root, pose, (selector & 1) != 0);
    gValueSink = gValueSink + motion.m_DeltaX.t.x + pose.m_DoFArray[0] + float(layout.values->m_IntValues[0]);
}

void Sample(kinora::ClipMuscleConstant& constant, const uint8_t* data, size_t size)
{
    const kinora::Clip* clip = constant.m_Clip.Get();
    if (!clip || !kinora::IsValidClipMuscleConstant(constant))
        return;
    kinora::memory::HeapAllocator heap{kMemAnimation};
    kinora::StreamedClipCache* cache = kinora::CreateStreamedClipCache(*clip, heap);
    kinora::CurveOutput* output = kinora::CreateCurveOutput(*clip, heap);
    if (cache && output)
    {
        // The last bytes of the input as times: whatever they hold, NaN and
        // infinities included.
        const size_t times = size / 4 < 8 ? size / 4 : 8;
        FuzzedLayout layout(data, size, output->m_Count);
        dynamic_array<float> previous(kMemTempAlloc);
        previous.resize_zeroed(output->m_Count);
        for (size_t i = 0; i < times; ++i)
        {
            float time;
            std::memcpy(&time, data + size - 4 * (i + 1), sizeof(time));
            kinora::SampleClipMuscleConstant(constant, time, *cache, *output);
            for (uint32_t k = 0; k < output->m_Count; ++k)
                gValueSink = gValueSink + output->m_Values[k];
            Evaluate(constant, layout, previous.data(), output->m_Values, output->m_Count, time, uint8_t(data[i % size] ^ data[size - 1 - i]));
            for (uint32_t k = 0; k < output->m_Count; ++k)
                previous[k] = output->m_Values[k];
        }
        kinora::InitClipMuscleValues(constant, (data[0] & 8) != 0);
        kinora::InitClipAverageSpeed(constant, int32_t(data[size - 1] % 24) - 2);
    }
    kinora::DestroyCurveOutput(output, heap);
    kinora::DestroyStreamedClipCache(cache, heap);
}

void Walk(FuzzedCompiledClip& read, const uint8_t* data, size_t size)
{
    kinora::ClipMuscleConstant& c = *read.constant;
    float sum = Sum(c.m_ValueArrayReferencePose, c.m_ValueArrayReferencePoseCount);
    const kinora::ValueDelta* deltas = c.m_ValueArrayDelta.Get();
    for (uint32_t i = 0; i < c.m_ValueArrayDeltaCount; ++i)
        sum += deltas[i].m_Start - deltas[i].m_Stop;
    if (const kinora::Clip* clip = c.m_Clip.Get())
    {
        sum += Sum(clip->m_StreamedClip.data, clip->m_StreamedClip.dataCount);
        sum += Sum(clip->m_DenseClip.m_SampleArray, clip->m_DenseClip.m_SampleArrayCount);
        sum += Sum(clip->m_ConstantClip.data, clip->m_ConstantClip.dataCount);
    }
    gValueSink = sum;
    Sample(c, data, size);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    kinora::BuildClipMuscleConstantBlob(c, blob);
    WriteFuzzedRecordBack(read);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const bool tolerant = (data[0] & 1) != 0;
    const uint32_t options = (data[0] & 2) ? uint32_t(kSwapEndianness) : 0u;
    if (data[0] & 4)
    {
        AnimationEvent event;
        ReadFuzzedBytes(gEventTree, tolerant, options, data + 1, size - 1, [&event](auto& reader) { reader.TransferRoot(event, "Base"); });
        WriteFuzzedRecordBack(event);
        return 0;
    }
    FuzzedCompiledClip read;
    ReadFuzzedBytes(gClipTree, tolerant, options, data + 1, size - 1, [&read](auto& reader) { reader.TransferRoot(read, "Base"); });
    if (read.constant)
        Walk(read, data, size);
    return 0;
}
