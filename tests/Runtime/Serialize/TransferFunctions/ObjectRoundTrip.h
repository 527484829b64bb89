#pragma once
// An object's stored form through the transfers: written with the binary
// writer, read back with the binary reader, its type tree built, and read
// with the tolerant reader against a tree.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

inline std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    object.VirtualTransfer(writer);
    writer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// True when every byte was read without failure.
inline bool ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    object.VirtualTransfer(reader);
    return !reader.HasFailed() && reader.End() == bytes.size();
}

inline void BuildObjectTypeTree(Object& object, TypeTree& tree, int32_t objectSize)
{
    TypeTreeBuildTransfer builder(tree, 0, &object, objectSize);
    object.VirtualTransfer(builder);
}

inline void ReadObjectTolerant(Object& object, TypeTreeIterator root, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    for (uint8_t byte : bytes)
        data.push_back(byte);
    MemoryCacheReader source(data);
    SafeBinaryRead reader;
    reader.Init(root, 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
    object.VirtualTransfer(reader);
}

// Reads a record that carries an older layout of a class (its fields, under
// the class's name) into the object with the tolerant reader.
template <class OldLayout>
void ReadOldLayoutTolerant(Object& object, OldLayout& old, const char* className)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(old, className);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(old, className);
    writer.CompleteWriting();
    ReadObjectTolerant(object, tree.Root(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
