// Data written by the binary writer with an older layout of a class, its tree
// built by the type-tree build, read back tolerantly into the running layout.
#include <gtest/gtest.h>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The unnamed namespace closes after this type because a template can be specialized only in a
// namespace that encloses it. The specialization also has to precede any use that instantiates the
// trait for this type.
struct RoundTripInner
{
    int32_t m_ID = 0;
    core::string m_Label{kMemString};

    static const char* GetTypeString() { return "Inner"; }
    // One function serves the writer, the tree build and the tolerant read. Its call order fixes
    // the stored order of the two fields.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Label, "m_Label");
    }
};

} // namespace

// Only an int and an engine string, both relocatable bytewise.
template <>
struct IsTriviallyRelocatable<RoundTripInner> : std::true_type
{
};

namespace
{
// The layout that gets written. The field names and their order in Transfer decide both the bytes
// and the tree, while NewThing shares with it only what can be matched by name or by rename.
struct OldThing
{
    int32_t m_Count = 0;
    uint8_t m_Flag = 0;
    core::string m_Title{kMemString};
    dynamic_array<int32_t> m_Values{kMemSerialization};
    dynamic_array<RoundTripInner> m_Items{kMemSerialization};
    Vector3f m_Position;
    float m_Gone = 0;
    int32_t m_Speed = 0;
    bool m_On = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Flag, "m_Flag");
        // The single byte of m_Flag leaves the position at 5, so padding is needed before m_Title.
        // The tree build runs the same call, which lets the tree record the padding that the bytes
        // contain.
        transfer.Align();
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Items, "m_Items");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Gone, "m_Gone");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_On, "m_On");
    }
};

// Fields reordered, one renamed, one removed, one added, one from int to float.
struct NewThing
{
    Vector3f m_Position;
    dynamic_array<RoundTripInner> m_Items{kMemSerialization};
    // Filled from the stored m_Title, through the rename registered in SetUp.
    core::string m_Name{kMemString};
    // Stored as an int, so this field depends on the registered conversions.
    float m_Speed = 0;
    int32_t m_Count = 0;
    dynamic_array<int32_t> m_Values{kMemSerialization};
    uint8_t m_Flag = 0;
    // Has no stored counterpart. The 99 must survive the read, which shows that an absent field is
    // left alone and not zeroed.
    int32_t m_Added = 99;
    bool m_On = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Asked first although stored sixth, behind strings and arrays of variable length. The
        // reader has to work out their sizes from the bytes to get here.
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Items, "m_Items");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Added, "m_Added");
        transfer.Transfer(m_On, "m_On");
    }
};

class SafeBinaryReadRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTransferNameConversionsForTests();
        ResetSafeBinaryReadConversionsForTests();
        // Puts the standard conversions back after the reset. Without them the int m_Speed could
        // not be read into a float.
        RegisterSafeBinaryReadConversions();
        // The rename applies to the type name "Thing", which is why both the old and the running
        // class are transferred under that root name.
        RegisterAllowNameConversion("Thing", "m_Title", "m_Name");
    }
    void TearDown() override
    {
        ResetTransferNameConversionsForTests();
        ResetSafeBinaryReadConversionsForTests();
        // The conversions are registered again, not just cleared, so that later tests in the same
        // process still find them. The rename is simply dropped.
        RegisterSafeBinaryReadConversions();
    }
};

TEST_F(SafeBinaryReadRoundTripTest, OlderLayoutReadsIntoTheRunningOne)
{
    OldThing old;
    old.m_Count = 5;
    old.m_Flag = 3;
    // At 32 characters the title is meant to need storage outside the string object, so the long
    // form of the string is covered.
    old.m_Title.assign("a title that does not fit inline");
    for (int32_t i = 0; i < 40; ++i)
        old.m_Values.push_back(i * i);
    for (int32_t i = 0; i < 9; ++i)
    {
        RoundTripInner& inner = old.m_Items.emplace_back();
        // Labels grow from 0 to 24 characters in steps of 3, so the elements have different stored
        // sizes. The position of item i can't be had by multiplying; the items before it must be
        // measured.
        inner.m_ID = 100 + i;
        inner.m_Label.assign(std::string(static_cast<size_t>(i * 3), static_cast<char>('a' + i)).c_str());
    }
    old.m_Position = Vector3f(1.5f, -2.0f, 3.25f);
    // Nothing in NewThing takes this value. It lies between m_Position and m_Speed and has to be
    // passed over.
    old.m_Gone = 8.0f;
    old.m_Speed = -12;
    old.m_On = true;

    dynamic_array<uint8_t> bytes(kMemSerialization);
    {
        // The writer lives in its own block, so it is gone before the size or contents of bytes
        // are used.
        BinaryWriteTransfer writer(0, bytes);
        writer.TransferRoot(old, "Thing");
    }
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, 0);
    // The tree fits the bytes because it comes from the same Transfer function with the same
    // options value, 0.
    build.TransferRoot(old, "Thing");
    // The rename is tied to this type name, so the checks below would mean little if the root were
    // called something else.
    ASSERT_STREQ("Thing", tree.Root().Type());

    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    NewThing running;
    running.m_Values.push_back(-1); // replaced by the stored array
    reader.TransferRoot(running, "Thing");
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.GetCachedReader().End();

    EXPECT_EQ(5, running.m_Count);
    EXPECT_EQ(3, running.m_Flag);
    EXPECT_STREQ("a title that does not fit inline", running.m_Name.c_str());
    // An assertion that stops the test, since index 39 is used next. The last value is 39 * 39 =
    // 1521.
    ASSERT_EQ(40u, running.m_Values.size());
    EXPECT_EQ(39 * 39, running.m_Values[39]);
    ASSERT_EQ(9u, running.m_Items.size());
    for (int32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(100 + i, running.m_Items[static_cast<uint64_t>(i)].m_ID);
        EXPECT_EQ(std::string(static_cast<size_t>(i * 3), static_cast<char>('a' + i)), running.m_Items[static_cast<uint64_t>(i)].m_Label.c_str());
    }
    EXPECT_EQ(1.5f, running.m_Position.x);
    EXPECT_EQ(3.25f, running.m_Position.z);
    // The stored int -12 arrives as a float; the value is exact, so plain equality is enough.
    EXPECT_EQ(-12.0f, running.m_Speed);
    EXPECT_EQ(99, running.m_Added);
    EXPECT_TRUE(running.m_On);
}

TEST_F(SafeBinaryReadRoundTripTest, TruncatedDataNeverReadsPastTheObject)
{
    OldThing old;
    old.m_Title.assign("title");
    for (int32_t i = 0; i < 8; ++i)
        old.m_Items.emplace_back().m_Label.assign("label");
    dynamic_array<uint8_t> bytes(kMemSerialization);
    {
        BinaryWriteTransfer writer(0, bytes);
        writer.TransferRoot(old, "Thing");
    }
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(old, "Thing");

    // Every shorter range: the reader stops at the end, the containers stay sound.
    ScopedLogCapture capture;
    // Steps of 3 reach every remainder modulo 4 (0, 3, 6, 9 leave 0, 3, 2, 1), so cuts fall inside
    // ints as well as between them. Size 0 is included, the full size is not.
    for (uint64_t size = 0; size < bytes.size(); size += 3)
    {
        // The shortened data gets a buffer of its own, so a read beyond the range can't quietly
        // find the rest of the original bytes.
        dynamic_array<uint8_t> cut(kMemSerialization);
        cut.resize(size);
        for (uint64_t i = 0; i < size; ++i)
            cut[i] = bytes[i];
        MemoryCacheReader source(cut);
        SafeBinaryRead reader;
        // The tree still describes the whole object; only the range is shortened, so the reader
        // must notice the end by itself.
        reader.Init(tree.Root(), 0, static_cast<int64_t>(size), 0, kMemSerialization).InitRead(&source, 0, size);
        NewThing running;
        reader.TransferRoot(running, "Thing");
        // Eight items were stored. A cut may yield fewer, but a count read from cut data must
        // never yield more.
        EXPECT_LE(running.m_Items.size(), 8u) << size;
        reader.GetCachedReader().End();
    }
}
} // namespace
