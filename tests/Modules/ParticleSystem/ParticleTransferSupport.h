#pragma once
// Round trips of particle value types through the binary writer and readers,
// and the tolerant reader over data whose stored version is set by the test.
#include <gtest/gtest.h>
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace ParticleTransferSupport
{
template <class T>
dynamic_array<uint8_t> WriteBinary(T& value, const char* name)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(value, name);
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

template <class T>
void ReadBinary(T& value, const dynamic_array<uint8_t>& bytes, const char* name)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(value, name);
}

// `written` is laid out by its own transfer; its root is stored as `version`.
template <class Written, class T>
void ReadTolerant(Written& written, int16_t version, T& value, const char* name)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(written, name);
    tree.GetData()->m_Nodes[0].m_Version = version;
    dynamic_array<uint8_t> bytes = WriteBinary(written, name);
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, int64_t(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    reader.TransferRoot(value, name);
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.GetCachedReader().End();
}
} // namespace ParticleTransferSupport
