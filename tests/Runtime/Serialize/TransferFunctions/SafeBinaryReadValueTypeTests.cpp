// The old-layout branches that shared value types keep for the tolerant
// reader, run against hand-built stored layouts.
#include <gtest/gtest.h>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace
{
// An object holding one field of a value type.
template <class T>
struct Holder
{
    T m_Value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
};

// The tree's root must describe the holder itself, with m_Value as its child, because the read
// starts there with TransferRoot. The bytes must cover everything the tree describes, or the
// bounds check at the end fails the test.
template <class T>
void ReadTolerantly(StoredTreeBuilder& tree, const StoredBytes& bytes, Holder<T>& holder, uint32_t options = 0)
{
    FakeBlockSource source(bytes.Bytes().size(), 64);
    source.m_Bytes = bytes.Bytes();
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(source.m_Bytes.size()), options, kMemSerialization)
        .InitRead(&source, 0, source.m_Bytes.size());
    reader.TransferRoot(holder, "Holder");
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(SafeBinaryReadValueTypes, VersionOneBitFieldsWiden)
{
    struct Case
    {
        int16_t version;
        uint32_t stored;
        uint32_t expected;
    };
    // The first two rows differ just in bit 5 (0x20): 0x0021 read as version 1 comes back with its
    // upper sixteen bits set, while 0x0001 stays as it is. The third row stores 0x0021 again as
    // version 2, where nothing is widened.
    const Case cases[] = {{1, 0x0021, 0xFFFF0021u}, {1, 0x0001, 0x0001}, {2, 0x0021, 0x0021}};
    for (const Case& c : cases)
    {
        StoredTreeBuilder tree;
        // The version goes on the m_Value node and the root keeps the default of 1, so the branch
        // under test depends on the field's own stored version.
        tree.Open("Base", "Holder").Open("m_Value", "BitField", false, c.version).Leaf("m_Bits", "unsigned int", 4).Close().Close();
        Holder<BitField> holder;
        ReadTolerantly(tree, StoredBytes().Put<uint32_t>(c.stored), holder);
        EXPECT_EQ(c.expected, holder.m_Value.m_Bits) << c.version << " " << c.stored;
    }
}

TEST(SafeBinaryReadValueTypes, PackedColourKeepsItsByteOrderFromOtherByteOrderData)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "Holder").Open("m_Value", "ColorRGBA", false, 2).Leaf("rgba", "unsigned int", 4).Close().Close();
    StoredBytes bytes;
    // Bytes are put one at a time, so their order is fixed here. The node is a four-byte integer,
    // and a plain swapped read would turn 1, 2, 3, 4 into 4, 3, 2, 1 and give r the value 4.
    bytes.Put<uint8_t>(1).Put<uint8_t>(2).Put<uint8_t>(3).Put<uint8_t>(4);
    Holder<ColorRGBA> holder;
    ReadTolerantly(tree, bytes, holder, kSwapEndianness);
    EXPECT_EQ(1, holder.m_Value.r);
    EXPECT_EQ(2, holder.m_Value.g);
    EXPECT_EQ(3, holder.m_Value.b);
    EXPECT_EQ(4, holder.m_Value.a);
}

TEST(SafeBinaryReadValueTypes, VersionOneGradientKeysAndKeyRepair)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "Holder").Open("m_Value", "Gradient", false, 1);
    const char* const keys[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    const char* const colorTimes[] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    const char* const alphaTimes[] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    // In this old layout a key is a packed four-byte colour, where the current one holds four
    // floats.
    for (const char* key : keys)
        tree.Open(key, "ColorRGBA").Leaf("rgba", "unsigned int", 4).Close();
    for (const char* time : colorTimes)
        tree.Leaf(time, "UInt16", 2);
    for (const char* time : alphaTimes)
        tree.Leaf(time, "UInt16", 2);
    tree.Leaf("m_Mode", "int", 4).Leaf("m_NumColorKeys", "UInt8", 1).Leaf("m_NumAlphaKeys", "UInt8", 1).Align().Close().Close();

    StoredBytes bytes;
    bytes.Put<uint8_t>(255).Put<uint8_t>(0).Put<uint8_t>(128).Put<uint8_t>(255);
    for (int i = 1; i < 8; ++i)
        bytes.Put<uint32_t>(0);
    // The running index spans both time lists: ctime0 to ctime7 get 0 to 700, and atime0 to atime7
    // get 800 to 1500.
    for (int i = 0; i < 16; ++i)
        bytes.Put<uint16_t>(static_cast<uint16_t>(i * 100));
    // The bytes so far are 32 for keys, 32 for times and 6 here, 70 in all. Align4 pads them to
    // 72, matching the Align on m_NumAlphaKeys in the tree.
    bytes.Put<int32_t>(0).Put<uint8_t>(1).Put<uint8_t>(2).Align4();

    Holder<Gradient> holder;
    ReadTolerantly(tree, bytes, holder);
    const Gradient& gradient = holder.m_Value;
    EXPECT_EQ(1.0f, gradient.GetKey(0).r);
    EXPECT_EQ(0.0f, gradient.GetKey(0).g);
    EXPECT_EQ(128 / 255.0f, gradient.GetKey(0).b);
    EXPECT_EQ(1.0f, gradient.GetKey(0).a);
    // One stored colour key becomes two of the same colour at the ends.
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    // Key 1 was stored as zeros, so these values can only come from the copy of key 0.
    EXPECT_EQ(1.0f, gradient.GetKey(1).r);
    EXPECT_EQ(128 / 255.0f, gradient.GetKey(1).b);
    EXPECT_EQ(0, gradient.GetColorTime(0));
    // The stored ctime1 was 100, so the repair also replaces the time.
    EXPECT_EQ(65535, gradient.GetColorTime(1));
    EXPECT_EQ(2, gradient.GetNumAlphaKeys());
    // Two alpha keys are enough, so the stored atime1 (index 9, 900) survives.
    EXPECT_EQ(900, gradient.GetAlphaTime(1));
}
} // namespace
