#pragma once
// Reading fuzzed bytes into an engine object: the object's running type tree
// (built once per target), and one read through the binary reader or the
// tolerant reader against that tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

// The type tree the object's class writes; kept for the target's run.
inline TypeTree* BuildRunningTypeTree(Object& object)
{
    TypeTree* tree = new TypeTree(kMemTypeTree);
    TypeTreeBuildTransfer builder(*tree, 0, &object, object.GetType()->GetSize());
    object.VirtualTransfer(builder);
    return tree;
}

// The running type tree of class T, from an object made for it and destroyed again.
template <class T>
TypeTree* BuildRunningTypeTreeOfClass()
{
    T* object = NewRegisteredObject<T>();
    TypeTree* tree = BuildRunningTypeTree(*object);
    DestroySingleObject(object);
    return tree;
}

// The running tree of class T with its root stored as `version`
// (1..T::kSerializedVersion), built once per version for the target's run.
template <class T>
const TypeTree& RunningTypeTreeAsVersion(int32_t version)
{
    static TypeTree* trees[T::kSerializedVersion] = {};
    TypeTree*& tree = trees[version - 1];
    if (!tree)
    {
        tree = BuildRunningTypeTreeOfClass<T>();
        tree->GetData()->m_Nodes[0].m_Version = static_cast<int16_t>(version);
    }
    return *tree;
}

// Names each field of the root the first name of a pair the pair's second
// name, so the tree stands for a stored form that used the older names.
template <size_t N>
void RenameRootFields(TypeTree& tree, const char* const (&names)[N][2])
{
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        for (const auto& pair : names)
        {
            if (std::strcmp(child.Name(), pair[0]) == 0)
            {
                tree.SetNameString(child, pair[1]);
                break;
            }
        }
    }
}

// tolerant: read(reader) with the tolerant reader against the tree, else
// with the binary reader (which never swaps bytes: kSwapEndianness is the
// tolerant reader's alone).
template <class Read>
void ReadFuzzedBytes(const TypeTree* tree, bool tolerant, uint32_t options, const uint8_t* data, size_t size, Read&& read)
{
    if (tolerant && tree)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(size);
        if (size > 0)
            std::memcpy(bytes.data(), data, size);
        MemoryCacheReader source(bytes);
        SafeBinaryRead reader;
        reader.Init(tree->Root(), 0, int64_t(bytes.size()), options, kMemSerialization).InitRead(&source, 0, bytes.size());
        read(reader);
        reader.GetCachedReader().End();
    }
    else
    {
        BinaryReadTransfer reader(options & ~uint32_t(kSwapEndianness), data, size);
        read(reader);
    }
}

inline void ReadFuzzedObject(Object& object, const TypeTree& tree, bool tolerant, uint32_t options, const uint8_t* data, size_t size)
{
    ReadFuzzedBytes(&tree, tolerant, options, data, size, [&object](auto& reader) { object.VirtualTransfer(reader); });
}

// A new object of class T read from a fuzzed input of at least one byte, whose
// first byte chooses the reader: bit 0 the tolerant one, bit 1 the other byte order.
template <class T>
T* NewFuzzedObject(const TypeTree& tree, const uint8_t* data, size_t size)
{
    const uint8_t selector = data[0];
    const uint32_t options = (selector & 2) ? uint32_t(kSwapEndianness) : 0u;
    T* object = NewRegisteredObject<T>();
    ReadFuzzedObject(*object, tree, (selector & 1) != 0, options, data + 1, size - 1);
    return object;
}

// Writes what was read back out, as saving it would.
inline void WriteFuzzedObjectBack(Object& object)
{
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    object.VirtualTransfer(writer);
    writer.CompleteWriting();
}

// Writes a record (not an object) read by a target back out.
template <class T>
void WriteFuzzedRecordBack(T& record)
{
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    writer.TransferRoot(record, "Base");
    writer.CompleteWriting();
}
