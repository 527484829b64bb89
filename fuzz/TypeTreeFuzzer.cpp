// Reads arbitrary bytes as a stored type tree: byte 0 is the file format
// version (choosing the node-array or the old recursive form), bit 0 of byte
// 1 the byte-swap flag, the rest the tree. A tree that reads must walk
// cleanly with the iterator.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int SwallowConsoleLine(int32_t, const char*, va_list) { return 0; }

bool Start()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsoleLine);
    return true;
}

// Touches every name and every link of every node.
size_t Walk(const TypeTree& tree)
{
    size_t sum = 0;
    for (uint64_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        const TypeTreeIterator it(&tree, tree.GetData(), i);
        sum += std::strlen(it.Type()) + std::strlen(it.Name());
        sum += it.Children().IsNull() + it.Father().IsNull() + it.Next().IsNull();
        sum += static_cast<size_t>(it.ByteOffset() + 1);
    }
    return sum + tree.Root().Children().IsNull();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 2)
        return 0;
    const int32_t version = data[0];
    const bool swap = (data[1] & 1) != 0;
    const uint8_t* cursor = data + 2;
    const uint8_t* const end = data + size;
    TypeTree tree(kMemTypeTree);
    if (!tree.Read(cursor, end, version, swap))
        return 0;
    if (cursor < data + 2 || cursor > end)
        __builtin_trap();
    // A read tree takes new names like a built one.
    tree.SetNameString(tree.Root(), "m_FuzzedName");
    volatile size_t sink = Walk(tree);
    (void)sink;
    return 0;
}
