/*
 * Describes the stored form of a compiled muscle clip through one Transfer template per record,
 * shared by type tree building, reading, writing and blob building. The order of the calls is the
 * order of the fields in the data, so moving a line changes the format. Tolerant reads also
 * upgrade older record versions once the affected fields are in. TransferMuscleClip is the entry
 * point: it passes the size, reserves memory, creates the constant and lets the records fill
 * themselves from the same allocator. BuildClipMuscleConstantBlob runs the same templates to lay a
 * constant and what it points to out as one byte array.
 */
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Modules/Animation/kinora/BlobTransfer.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace kinora
{
namespace
{
// A fixed-capacity array: in memory exactly `capacity` elements, stored as a
// count and that many elements. Reads take at most `capacity` of the stored
// elements and pass over the rest; elements past the stored count keep their
// values. Returns the stored count, -1 when the field is not stored or could
// not be read.
template <class TransferFunction, class T>
int32_t TransferStaticArray(TransferFunction& transfer, T* elements, uint32_t capacity, const char* name, uint32_t elementMetaFlags = 0)
{
    if constexpr (kBlob<TransferFunction>)
    {
        // A blob mirrors the layout in memory, where the array has its fixed length, so no count
        // is written.
        for (uint32_t i = 0; i < capacity; ++i)
            transfer.Transfer(elements[i], "data");
        return static_cast<int32_t>(capacity);
    }
    else if constexpr (kTypeTree<TransferFunction>)
    {
        transfer.BeginTransfer(name, "staticvector", elements, 0);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        // One default element is enough to describe the element type; the real elements are not
        // looked at.
        T sample{};
        transfer.Transfer(sample, "data", elementMetaFlags);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return static_cast<int32_t>(capacity);
    }
    else if constexpr (kWrite<TransferFunction>)
    {
        int32_t count = static_cast<int32_t>(capacity);
        transfer.Transfer(count, "size");
        // Raw elements go out as one run of bytes; others need their own Transfer call, field by
        // field.
        if constexpr (kRawElement<T>)
            transfer.WriteDirect(elements, uint64_t(capacity) * sizeof(T));
        else
            for (uint32_t i = 0; i < capacity; ++i)
                transfer.Transfer(elements[i], "data");
        return count;
    }
    else if constexpr (kFastRead<TransferFunction>)
    {
        int32_t count = 0;
        // The smallest stored size of an element lets the reader judge the count against the data
        // before anything is taken.
        if (!transfer.ReadCount(count, MinimumSerializedSize<T>()))
            return -1;
        // With capacity 200 and a stored count of 203, 200 elements are taken and 3 passed over,
        // so the next field is read from the right position. A shorter array gives passed = 0.
        const uint32_t taken = std::min(static_cast<uint32_t>(count), capacity);
        const uint32_t passed = static_cast<uint32_t>(count) - taken;
        if constexpr (kRawElement<T>)
        {
            transfer.ReadDirect(elements, static_cast<int32_t>(taken * sizeof(T)));
            transfer.GetCachedReader().Skip(uint64_t(passed) * sizeof(T));
        }
        else
        {
            for (uint32_t i = 0; i < taken; ++i)
                transfer.Transfer(elements[i], "data");
            T scratch{};
            // Elements that are not raw can only be passed by reading them into a throwaway.
            // Unlike the loop above, this one is not bounded by the capacity, so it stops at the
            // first failure rather than run through a large false count.
            for (uint32_t i = 0; i < passed && !transfer.HasFailed(); ++i)
                transfer.Transfer(scratch, "data");
        }
        return count;
    }
    else if constexpr (kTolerantRead<TransferFunction>)
    {
        ConversionFunction conversion = nullptr;
        const int32_t answer = transfer.BeginTransfer(name, "staticvector", &conversion, false);
        // Nothing was opened in this case, so EndTransfer must not be called; each other path
        // below has to reach it.
        if (answer == SafeBinaryRead::kNotFound)
            return -1;
        int32_t count = -1;
        int32_t size = 0;
        // A field that would need a conversion is not read: the count stays -1 and the elements
        // keep their values, as for an absent field.
        if (answer != SafeBinaryRead::kNeedConversion && transfer.BeginArrayTransfer("Array", "Array", size) != 0)
        {
            if (transfer.OpenArrayCountFits(size))
            {
                const uint32_t taken = std::min(static_cast<uint32_t>(size), capacity);
                for (uint32_t i = 0; i < taken && !transfer.IsOutOfBounds(); ++i)
                    transfer.Transfer(elements[i], "data");
                count = size;
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
        return count;
    }
    else
    {
        return -1;
    }
}

template <class TransferFunction>
void TransferClipPointer(TransferFunction& transfer, OffsetPtr<Clip>& pointer, RuntimeBaseAllocator* allocator)
{
    // In a blob the clip gets a section of its own, and the pointer to it is written in the
    // section of the constant. The other transfers leave this to TransferOffsetPtr, which receives
    // the allocator.
    if constexpr (kBlob<TransferFunction>)
    {
        Clip* const clip = pointer.Get();
        transfer.AlignCursor(8);
        OffsetPtrRecord record;
        // The pointer is written for a null clip too, so the constant keeps the same layout with
        // or without one.
        transfer.WriteOffsetPtr(clip != nullptr, &record, alignof(Clip));
        if (clip)
        {
            transfer.PushSection(sizeof(Clip), clip, alignof(Clip));
            clip->Transfer(transfer, allocator);
            transfer.PopSection();
        }
        // Comes after PopSection, when the clip and everything below it have been written in full.
        transfer.DeduplicateLast(record, alignof(Clip));
    }
    else
    {
        TransferOffsetPtr(transfer, pointer, "m_Clip", allocator);
    }
}

// Serves twice: as the size of the blob's first section, and as the fixed part of the limit on a
// stored size when reading.
constexpr uint64_t kConstantBlockSize = sizeof(ClipMuscleConstant);
} // namespace

template <class TransferFunction>
void xform::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(t, "t", kMathValueFlag);
    transfer.Transfer(q, "q", kMathValueFlag);
    transfer.Transfer(s, "s", kMathValueFlag);
}

template <class TransferFunction>
void HumanGoal::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
    transfer.Transfer(m_HintT, "m_HintT", kMathValueFlag);
    transfer.Transfer(m_HintWeightT, "m_HintWeightT");
}

template <class TransferFunction>
void HandPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GrabX, "m_GrabX");
    TransferStaticArray(transfer, m_DoFArray, kDoFCount, "m_DoFArray");
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
}

// Brings an array stored under version 1 to the present channel order, in place. A storedCount of
// 0 or less clears the whole array before the moves.
void HumanPose::UpgradeTDoFArray(HumanPose& pose, int32_t storedCount)
{
    // Must precede the moves: with 8 stored entries this clears 8 and up, which includes the
    // targets 9, 13 and 17.
    for (int32_t i = std::max(storedCount, 0); i < static_cast<int32_t>(kTDoFCount); ++i)
        pose.m_TDoFArray[i] = float3();
    pose.m_TDoFArray[17] = pose.m_TDoFArray[7];
    pose.m_TDoFArray[13] = pose.m_TDoFArray[6];
    // Has to run before the next line, which overwrites entry 5 with entry 4; swapped, entry 9
    // would receive the old entry 4.
    pose.m_TDoFArray[9] = pose.m_TDoFArray[5];
    pose.m_TDoFArray[5] = pose.m_TDoFArray[4];
}

template <class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    // The version is set ahead of the fields, since the upgrade test at the end asks for it.
    SetRecordVersion(transfer, kVersion);
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition", kMathValueFlag);
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight", kMathValueFlag);
    TransferStaticArray(transfer, m_GoalArray, kGoalCount, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    TransferStaticArray(transfer, m_DoFArray, kDoFCount, "m_DoFArray");
    // The stored count is kept because the upgrade needs to know how many entries came from the
    // data and how many still hold earlier values.
    const int32_t storedTDoF = TransferStaticArray(transfer, m_TDoFArray, kTDoFCount, "m_TDoFArray", kMathValueFlag);
    if constexpr (kTolerantRead<TransferFunction>)
    {
        // An absent array counts as a full one and is left alone.
        if (transfer.IsVersionAtMost(1) && storedTDoF >= 0 && storedTDoF < static_cast<int32_t>(kTDoFCount))
            UpgradeTDoFArray(*this, storedTDoF);
    }
}

template <class TransferFunction>
void ValueDelta::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Stop, "m_Stop");
}

template <class TransferFunction>
void StreamedClip::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    // Passes the word count together with the words. The curve count that follows is separate, as
    // it cannot be told from the number of words.
    TransferOffsetArray(transfer, dataCount, data, "data", allocator);
    transfer.Transfer(curveCount, "curveCount");
}

template <class TransferFunction>
void DenseClip::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_CurveCount, "m_CurveCount");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_BeginTime, "m_BeginTime");
    // The sample count is stored on its own although it should equal frames times curves;
    // IsValidClip checks that the two agree before sampling.
    TransferOffsetArray(transfer, m_SampleArrayCount, m_SampleArray, "m_SampleArray", allocator);
}

template <class TransferFunction>
void ConstantClip::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    // One value per curve, so dataCount is also the number of constant curves that
    // GetClipCurveCount adds up.
    TransferOffsetArray(transfer, dataCount, data, "data", allocator);
}

template <class TransferFunction>
void Clip::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    TransferRecord(transfer, m_StreamedClip, "m_StreamedClip", allocator);
    TransferRecord(transfer, m_DenseClip, "m_DenseClip", allocator);
    TransferRecord(transfer, m_ConstantClip, "m_ConstantClip", allocator);
}

ClipMuscleConstant::ClipMuscleConstant()
{
    // A negative index means that no curve is bound. With zeros each slot would read the clip's
    // first curve. Since reading a short array leaves the later entries alone, slots that are not
    // stored stay unbound too.
    std::fill(m_IndexArray, m_IndexArray + kIndexCount, -1);
}

template <class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator)
{
    SetRecordVersion(transfer, kVersion);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_StopX, "m_StopX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed", kMathValueFlag);
    TransferClipPointer(transfer, m_Clip, allocator);
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    // An index table longer than kIndexCount is cut to fit and a shorter one leaves the rest at
    // -1; the count returned is not needed here.
    TransferStaticArray(transfer, m_IndexArray, kIndexCount, "m_IndexArray");
    TransferOffsetArray(transfer, m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta", allocator);
    TransferOffsetArray(transfer, m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose, "m_ValueArrayReferencePose", allocator);
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Placed after both flags have been read, so the copy is not overwritten by the transfer of
    // m_LoopTime.
    if constexpr (kTolerantRead<TransferFunction>)
    {
        // Before version 2 the one loop flag was the blend flag.
        if (transfer.IsVersionAtMost(1))
            m_LoopTime = m_LoopBlend;
    }
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Pads after the run of flags, so that whatever follows starts aligned. The blob is left out
    // because its layout is that of the struct in memory.
    if constexpr (!kBlob<TransferFunction>)
        transfer.Align();
    if constexpr (kTolerantRead<TransferFunction>)
    {
        // Version 3 made room for three attributes at 48: the entries from
        // there on move up three places.
        if (transfer.IsVersionAtMost(2))
        {
            // Runs downward so that each entry is read before it is overwritten: 196 goes to 199
            // first and 48 to 51 last. Going upward, entry 48 would land in 51 and then be carried
            // on to 54, 57 and so forth.
            for (int32_t i = 196; i >= 48; --i)
                m_IndexArray[i + 3] = m_IndexArray[i];
        }
    }
}

// The memory belongs to the allocator. The constructor runs in place, so the index table starts
// out unbound even if the data turns out short.
ClipMuscleConstant* CreateClipMuscleConstant(RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant));
    return memory ? new (memory) ClipMuscleConstant() : nullptr;
}

template <class TransferFunction>
void TransferMuscleClip(TransferFunction& transfer, ClipMuscleConstant*& constant, const char* name, uint32_t& size, const char* sizeName,
                        memory::ChainedAllocator& allocator)
{
    if constexpr (kRemap<TransferFunction>)
    {
        // Nothing in a compiled clip is visited when object references are remapped, not even the
        // size.
        return;
    }
    else if constexpr (kTypeTree<TransferFunction>)
    {
        transfer.Transfer(size, sizeName);
        // A default constant on the stack stands for the record, so the type tree can be built
        // while the constant pointer is null.
        ClipMuscleConstant sample;
        TransferRecord(transfer, sample, name, nullptr);
    }
    else
    {
        // The size stands ahead of the record in the data, which lets a read reserve the block
        // before the first allocation. When writing, the caller's value goes out as it is.
        transfer.Transfer(size, sizeName);
        if (!constant)
        {
            // The reserved block holds the whole compiled clip when the size
            // is right. A stored size larger than the data left could expand
            // to in memory (the constant and at most twice the stored bytes)
            // is not believed: nothing is reserved.
            uint64_t limit = UINT64_MAX;
            if constexpr (kFastRead<TransferFunction> || kTolerantRead<TransferFunction>)
            {
                CachedReader& reader = transfer.GetCachedReader();
                const uint64_t end = reader.GetRangeEnd();
                const uint64_t position = reader.GetPosition();
                // The comparison keeps the unsigned subtraction from wrapping when the position is
                // at or past the end. With 1000 bytes left the limit is the constant's size plus
                // 2000.
                limit = kConstantBlockSize + 2 * (end > position ? end - position : 0);
            }
            // A refused size only skips the reservation. The constant is still created and read,
            // with the allocator serving the requests one by one.
            if (size <= limit)
                allocator.ReserveBlock(size);
            constant = CreateClipMuscleConstant(allocator);
        }
        if (constant)
        {
            TransferRecord(transfer, *constant, name, &allocator);
            return;
        }
        // No memory for a constant: the stored one is read past, or a
        // default one written.
        ClipMuscleConstant scratch;
        TransferRecord(transfer, scratch, name, &allocator);
    }
}

// The template's body is visible only here, so each transfer type that other sources use needs its
// own instantiation or linking fails. The blob builder needs none, as BuildClipMuscleConstantBlob
// calls the record's Transfer directly.
template void TransferMuscleClip(TypeTreeBuildTransfer&, ClipMuscleConstant*&, const char*, uint32_t&, const char*, memory::ChainedAllocator&);
template void TransferMuscleClip(SafeBinaryRead&, ClipMuscleConstant*&, const char*, uint32_t&, const char*, memory::ChainedAllocator&);
template void TransferMuscleClip(BinaryReadTransfer&, ClipMuscleConstant*&, const char*, uint32_t&, const char*, memory::ChainedAllocator&);
template void TransferMuscleClip(BinaryWriteTransfer&, ClipMuscleConstant*&, const char*, uint32_t&, const char*, memory::ChainedAllocator&);
template void TransferMuscleClip(PPtrRemapTransfer&, ClipMuscleConstant*&, const char*, uint32_t&, const char*, memory::ChainedAllocator&);

// Replaces whatever the byte array held. The constant forms the first section, and the clip and
// arrays it points to are added while its Transfer runs; nothing is allocated for the records,
// hence the null allocator.
void BuildClipMuscleConstantBlob(const ClipMuscleConstant& constant, dynamic_array<uint8_t>& blob)
{
    // The block transfer only reads the records.
    ClipMuscleConstant& record = const_cast<ClipMuscleConstant&>(constant);
    blob.clear();
    BlobBuilderTransfer transfer(blob, 0, -2);
    // Opened before the fields are transferred, so that they have a block of the constant's full
    // size to go into, and closed once the last is written.
    transfer.PushSection(kConstantBlockSize, &record, alignof(ClipMuscleConstant));
    record.Transfer(transfer, nullptr);
    transfer.PopSection();
}

// The size is found by building the complete blob in temporary memory and dropping it, so a call
// costs as much as a build. A caller that also needs the bytes can build once and take the size
// from that.
uint32_t ComputeClipMuscleConstantBlobSize(const ClipMuscleConstant& constant)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BuildClipMuscleConstantBlob(constant, blob);
    return static_cast<uint32_t>(blob.size());
}
} // namespace kinora
