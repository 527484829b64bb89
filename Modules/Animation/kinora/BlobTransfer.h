#pragma once
// How the compiled records of the animation runtime (a clip's compiled clip,
// a controller's constant) travel through the transfer kinds: records whose
// arrays come from an allocator, counted arrays behind offset pointers, and
// records behind offset pointers. Internal to the kinora transfer units.
//
// Reads give every array new memory from the allocator and never free the
// old; a stored count whose elements cannot lie in the data left raises the
// reader's out-of-bounds flag (one logged error) before anything is
// allocated, and the array reads as empty.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Modules/Animation/kinora/OffsetPtr.h"
#include "Modules/Animation/kinora/TransferKinds.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BlobBuilderTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace kinora
{
// Elements the fast reader and the writer move as one block of bytes (bools
// are normalised after a block read).
template <class T>
constexpr bool kRawElement = std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, bool> ||
                             std::is_same_v<T, float4> || std::is_same_v<T, Vector2f>;

template <class TransferFunction>
void float3::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    // The fourth lane lives only in memory and in the block.
    if constexpr (kBlob<TransferFunction>)
        transfer.Transfer(w, "w");
}

template <class TransferFunction>
void float4::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}

template <class TransferFunction>
void SetRecordVersion(TransferFunction& transfer, int32_t version)
{
    if constexpr (!kBlob<TransferFunction>)
        transfer.SetVersion(version);
}

template <class TransferFunction>
void AlignRecord(TransferFunction& transfer)
{
    if constexpr (!kBlob<TransferFunction>)
        transfer.Align();
}

// A record whose arrays come from an allocator, as a field of the transfer.
template <class Record>
struct WithAllocator
{
    Record& record;
    RuntimeBaseAllocator* allocator;

    static const char* GetTypeString() { return Record::GetTypeString(); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        record.Transfer(transfer, allocator);
    }
};

template <class TransferFunction, class Record>
void TransferRecord(TransferFunction& transfer, Record& record, const char* name, RuntimeBaseAllocator* allocator)
{
    if constexpr (kBlob<TransferFunction>)
    {
        transfer.AlignCursor(alignof(Record));
        record.Transfer(transfer, allocator);
    }
    else
    {
        WithAllocator<Record> field{record, allocator};
        transfer.Transfer(field, name);
    }
}

// A new record with its creation values from the allocator; null for none.
template <class T>
T* CreateRecord(RuntimeBaseAllocator* allocator)
{
    if (!allocator)
        return nullptr;
    void* memory = allocator->Allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T() : nullptr;
}

// Elements for an array read, zeroed, from the allocator; null for none or
// when the allocator has no memory (the array then reads as empty).
template <class T>
T* AllocateElements(RuntimeBaseAllocator* allocator, uint32_t count)
{
    if (count == 0 || !allocator)
        return nullptr;
    void* memory = allocator->Allocate(uint64_t(count) * sizeof(T), alignof(T));
    if (!memory)
        return nullptr;
    std::memset(memory, 0, uint64_t(count) * sizeof(T));
    T* elements = static_cast<T*>(memory);
    if constexpr (!std::is_trivially_default_constructible_v<T>)
    {
        for (uint32_t i = 0; i < count; ++i)
            new (&elements[i]) T();
    }
    return elements;
}

// Plain elements go through the transfer; records carry their allocator.
struct PlainElement
{
    RuntimeBaseAllocator* allocator;
    template <class TransferFunction, class T>
    void operator()(TransferFunction& transfer, T& element, const char* name) const
    {
        if constexpr (requires { element.Transfer(transfer, allocator); })
            TransferRecord(transfer, element, name, allocator);
        else
            transfer.Transfer(element, name);
    }
};

// A counted array behind an offset pointer, stored like a vector ("vector",
// "Array", its count and count elements "data"). transferElement(transfer,
// element, name) moves one element; storedSize is the fewest bytes an
// element takes in the data.
template <class TransferFunction, class T, class ElementTransfer>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name, RuntimeBaseAllocator* allocator,
                       uint64_t storedSize, const ElementTransfer& transferElement)
{
    if constexpr (kBlob<TransferFunction>)
    {
        T* const elements = data.Get();
        uint32_t stored = elements ? count : 0;
        transfer.Transfer(stored, "size");
        transfer.AlignCursor(8);
        OffsetPtrRecord record;
        transfer.WriteOffsetPtr(stored != 0, &record, alignof(T));
        if (stored != 0)
        {
            transfer.PushSection(uint64_t(stored) * sizeof(T), elements, alignof(T));
            for (uint32_t i = 0; i < stored; ++i)
                transferElement(transfer, elements[i], "data");
            transfer.PopSection();
        }
        transfer.DeduplicateLast(record, alignof(T));
    }
    else if constexpr (kTypeTree<TransferFunction>)
    {
        transfer.BeginTransfer(name, "vector", &data, 0);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        T sample{};
        transferElement(transfer, sample, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kWrite<TransferFunction>)
    {
        T* const elements = data.Get();
        int32_t stored = elements ? static_cast<int32_t>(count) : 0;
        transfer.Transfer(stored, "size");
        if constexpr (kRawElement<T>)
            transfer.WriteDirect(elements, uint64_t(stored) * sizeof(T));
        else
            for (int32_t i = 0; i < stored; ++i)
                transferElement(transfer, elements[i], "data");
    }
    else if constexpr (kFastRead<TransferFunction>)
    {
        int32_t stored = 0;
        const bool fits = transfer.ReadCount(stored, storedSize);
        count = 0;
        data.Set(nullptr);
        if (!fits || stored == 0)
            return;
        T* const elements = AllocateElements<T>(allocator, static_cast<uint32_t>(stored));
        if (!elements)
        {
            transfer.GetCachedReader().Skip(uint64_t(stored) * storedSize);
            return;
        }
        if constexpr (kRawElement<T>)
        {
            transfer.ReadDirect(elements, static_cast<int32_t>(uint64_t(stored) * sizeof(T)));
            if constexpr (std::is_same_v<T, bool>)
            {
                // Any byte other than 0 is true; a bool must hold 0 or 1.
                uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                for (int32_t i = 0; i < stored; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        else
        {
            for (int32_t i = 0; i < stored && !transfer.HasFailed(); ++i)
                transferElement(transfer, elements[i], "data");
        }
        count = static_cast<uint32_t>(stored);
        data.Set(elements);
    }
    else if constexpr (kTolerantRead<TransferFunction>)
    {
        ConversionFunction conversion = nullptr;
        const int32_t answer = transfer.BeginTransfer(name, "vector", &conversion, false);
        if (answer == SafeBinaryRead::kNotFound)
            return;
        int32_t size = 0;
        if (answer != SafeBinaryRead::kNeedConversion && transfer.BeginArrayTransfer("Array", "Array", size) != 0)
        {
            count = 0;
            data.Set(nullptr);
            T* const elements = transfer.OpenArrayCountFits(size) ? AllocateElements<T>(allocator, static_cast<uint32_t>(size)) : nullptr;
            if (elements)
            {
                for (int32_t i = 0; i < size && !transfer.IsOutOfBounds(); ++i)
                    transferElement(transfer, elements[i], "data");
                count = static_cast<uint32_t>(size);
                data.Set(elements);
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
}

template <class TransferFunction, class T>
void TransferOffsetArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name, RuntimeBaseAllocator* allocator)
{
    TransferBlobArray(transfer, count, data, name, allocator, MinimumSerializedSize<T>(), PlainElement{allocator});
}

// A record behind an offset pointer: an "OffsetPtr" node whose one child
// "data" is the record, stored in place. Reads and writes give a null
// pointer a record with its creation values first, so every stream holds
// every record; a tolerant read of data that lacks the field opens nothing
// and creates nothing.
template <class T>
struct OffsetPtrField
{
    OffsetPtr<T>& pointer;
    RuntimeBaseAllocator* allocator;

    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (kTypeTree<TransferFunction>)
        {
            T sample;
            TransferRecord(transfer, sample, "data", nullptr);
        }
        else
        {
            T* record = pointer.Get();
            if (!record)
            {
                record = CreateRecord<T>(allocator);
                pointer.Set(record);
            }
            if (record)
            {
                TransferRecord(transfer, *record, "data", allocator);
                return;
            }
            // No memory for the record: its stored form is read past (or an
            // empty one written).
            T scratch;
            TransferRecord(transfer, scratch, "data", allocator);
        }
    }
};

template <class TransferFunction, class T>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name, RuntimeBaseAllocator* allocator)
{
    OffsetPtrField<T> field{pointer, allocator};
    transfer.Transfer(field, name);
}

// An array of records each behind its own offset pointer: every element
// "data" is an "OffsetPtr" node holding the record.
template <class TransferFunction, class T>
void TransferPointerArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, const char* name, RuntimeBaseAllocator* allocator)
{
    auto element = [allocator](auto& kind, OffsetPtr<T>& pointer, const char* elementName) { TransferOffsetPtr(kind, pointer, elementName, allocator); };
    TransferBlobArray(transfer, count, data, name, allocator, MinimumSerializedSize<T>(), element);
}
} // namespace kinora
