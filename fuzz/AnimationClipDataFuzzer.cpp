// Reads arbitrary bytes as a clip's compiled clip (its block size and the
// constant) or as an animation event, through the binary reader or the
// tolerant reader against the running layout; walks every array the counts
// of the compiled clip let a user index, lays the clip out as its memory
// block and writes what was read back. A compiled clip that passes the load
// check is sampled at times taken from the input, forward and back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 an
// animation event instead of a compiled clip; the data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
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

void Sample(const kinora::ClipMuscleConstant& constant, const uint8_t* data, size_t size)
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
        for (size_t i = 0; i < times; ++i)
        {
            float time;
            std::memcpy(&time, data + size - 4 * (i + 1), sizeof(time));
            kinora::SampleClipMuscleConstant(constant, time, *cache, *output);
            for (uint32_t k = 0; k < output->m_Count; ++k)
                gValueSink = gValueSink + output->m_Values[k];
        }
    }
    kinora::DestroyCurveOutput(output, heap);
    kinora::DestroyStreamedClipCache(cache, heap);
}

void Walk(FuzzedCompiledClip& read, const uint8_t* data, size_t size)
{
    const kinora::ClipMuscleConstant& c = *read.constant;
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
