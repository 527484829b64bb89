/*
 * Passes one value, under the name "Base", through the binary writer, the binary reader or the
 * type tree builder. The bytes from WriteValue can go straight into ReadValue, given the same
 * options.
 */
#pragma once
// Helpers of the transfer tests: one value through each kind.
#include <gtest/gtest.h>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

template <class T>
dynamic_array<uint8_t> WriteValue(T& value, uint32_t options = 0)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(options, bytes);
    writer.Transfer(value, "Base");
    // A failed write marks the test as failed but does not stop it, so the bytes are still
    // returned.
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

// True when the read neither failed nor stopped before the end.
template <class T>
bool ReadValue(T& value, const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
{
    BinaryReadTransfer reader(options, bytes.data(), bytes.size());
    reader.Transfer(value, "Base");
    // Comparing the end position makes leftover bytes count as a failure too.
    return !reader.HasFailed() && reader.End() == bytes.size();
}

// The builder gets the value's address and size, the range from which it works out byte offsets of
// members.
template <class T>
void BuildTree(T& value, TypeTree& tree, uint32_t options = 0)
{
    TypeTreeBuildTransfer builder(tree, options, &value, static_cast<int32_t>(sizeof(T)));
    builder.Transfer(value, "Base");
}

inline dynamic_array<uint8_t> MakeBytes(std::initializer_list<uint8_t> values)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (uint8_t v : values)
        bytes.push_back(v);
    return bytes;
}
