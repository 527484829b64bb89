#pragma once
// An engine object through its stored forms in tests: written binary, read
// binary, read along a type tree with the tolerant reader, and read from the
// layout a test struct writes (older forms of the class, built field by
// field: the struct's own tree and bytes).
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

inline dynamic_array<uint8_t> WriteStoredObject(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    object.VirtualTransfer(writer);
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

inline void ReadStoredObject(Object& object, const dynamic_array<uint8_t>& bytes)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    object.VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
}

inline void ReadStoredObjectTolerant(Object& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> copy(bytes);
    MemoryCacheReader source(copy);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, int64_t(copy.size()), 0, kMemSerialization).InitRead(&source, 0, copy.size());
    object.VirtualTransfer(reader);
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.GetCachedReader().End();
}

// The stored layout's tree and bytes, both as the struct's Transfer gives them.
template <class Stored>
void ReadStoredLayout(Object& object, Stored& stored, const char* className)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(stored, className);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(stored, className);
    EXPECT_TRUE(writer.CompleteWriting());
    ReadStoredObjectTolerant(object, tree, bytes);
}
