// One reader used for many object reads: nothing learnt from one object's
// bytes or one stored tree may leak into the next read.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace
{

// The stored fields (m_Name: string, m_Count: int, m_Tail: int), read as
// m_Count, m_Tail, m_Name: each search passes over the string.
struct Record
{
    // The -1 defaults mark a field the reader did not set: the tests store only positive numbers,
    // so a count still at -1 was not found in the stored tree.
    int32_t count = -1;
    int32_t tail = -1;
    core::string name{kMemString};
};

void BuildRecordTree(StoredTreeBuilder& tree)
{
    // This order must match the order in which RecordBytes puts the values, since the tree is the
    // only description the reader has of those bytes.
    tree.Open("Base", "Record").String("m_Name").Leaf("m_Count", "int", 4).Leaf("m_Tail", "int", 4).Close();
}

StoredBytes RecordBytes(const std::string& name, int32_t count, int32_t tail)
{
    // The result is moved out of the temporary before that temporary dies at the end of the
    // statement.
    return std::move(StoredBytes().PutString(name).Put<int32_t>(count).Put<int32_t>(tail));
}

// Makes one complete object read on the caller's reader, so that whatever the reader keeps from
// earlier calls is in play. countName lets a test ask for the first int under another name.
Record ReadRecord(SafeBinaryRead& reader, const StoredTreeBuilder& tree, const StoredBytes& bytes, const char* countName = "m_Count")
{
    FakeBlockSource source(bytes.Bytes().size(), 64);
    source.m_Bytes = bytes.Bytes();
    const int64_t size = static_cast<int64_t>(bytes.Bytes().size());
    // The same reader is pointed at a new tree root, range and source on each call.
    reader.Init(tree.Root(), 0, size, 0, kMemSerialization).InitRead(&source, 0, static_cast<uint64_t>(size));
    Record record;
    reader.BeginTransfer("Base", "Record", nullptr, true);
    reader.TransferBasicValue(record.count, countName, "int");
    reader.TransferBasicValue(record.tail, "m_Tail", "int");
    // Stored first but asked last, so the search has to go back to the front of the record.
    reader.TransferString(record.name, "m_Name");
    reader.EndTransfer();
    // The source is a local of this call, so the cached reader is ended before it goes out of
    // scope.
    reader.GetCachedReader().End();
    return record;
}

class SafeBinaryReadReuseTest : public ::testing::Test
{
protected:
    // Name conversions are shared by the whole process, so they are cleared on both sides of each
    // test.
    void SetUp() override { ResetTransferNameConversionsForTests(); }
    void TearDown() override { ResetTransferNameConversionsForTests(); }
};

TEST_F(SafeBinaryReadReuseTest, PositionsComeFromEachObjectsOwnBytes)
{
    StoredTreeBuilder tree;
    BuildRecordTree(tree);
    SafeBinaryRead reader;
    const struct
    {
        const char* name;
        int32_t count;
        // Name lengths of 2, 18, 0 and 3 move m_Count and m_Tail from one object to the next. An
        // offset kept from the previous object would read the wrong bytes.
        int32_t tail;
    } cases[] = {{"ab", 1, 2}, {"a much longer name", 3, 4}, {"", 5, 6}, {"abc", 7, 8}};
    for (const auto& c : cases)
    {
        const Record record = ReadRecord(reader, tree, RecordBytes(c.name, c.count, c.tail));
        EXPECT_EQ(c.count, record.count) << c.name;
        EXPECT_EQ(c.tail, record.tail) << c.name;
        EXPECT_STREQ(c.name, record.name.c_str());
    }
}

TEST_F(SafeBinaryReadReuseTest, AnotherTreeOfTheSameShapeIsReadByItsOwnNames)
{
    // Declared outside the block so that it outlives the first tree.
    SafeBinaryRead reader;
    {
        StoredTreeBuilder tree;
        BuildRecordTree(tree);
        EXPECT_EQ(9, ReadRecord(reader, tree, RecordBytes("x", 9, 10)).count);
    }
    // Same node count, other names and order, likely at the same address.
    auto other = std::make_unique<StoredTreeBuilder>();
    other->Open("Base", "Record").Leaf("m_Tail", "int", 4).String("m_Name").Leaf("m_Other", "int", 4).Close();
    // The 13 belongs to m_Other, which is not asked for. A match kept from the first tree could
    // put it, or the 12, into count.
    const Record record = ReadRecord(reader, *other, std::move(StoredBytes().Put<int32_t>(12).PutString("yz").Put<int32_t>(13)));
    EXPECT_EQ(-1, record.count) << "m_Count is not stored in this layout";
    EXPECT_EQ(12, record.tail);
    EXPECT_STREQ("yz", record.name.c_str());
}

TEST_F(SafeBinaryReadReuseTest, ATreeChangedBetweenReadsIsReadAsItIsNow)
{
    StoredTreeBuilder tree;
    BuildRecordTree(tree);
    SafeBinaryRead reader;
    const StoredBytes bytes = RecordBytes("name", 21, 22);
    EXPECT_EQ(21, ReadRecord(reader, tree, bytes).count);
    // Node 5 is m_Count: the root is node 0 and the string with its inner nodes takes 1 to 4. The
    // tree keeps its address and node count, so only the name tells the two reads apart.
    tree.Tree().SetNameString(TypeTreeIterator(&tree.Tree(), tree.Tree().GetData(), 5), "m_Renamed");
    const Record record = ReadRecord(reader, tree, bytes);
    EXPECT_EQ(-1, record.count);
    EXPECT_EQ(22, record.tail);
}

TEST_F(SafeBinaryReadReuseTest, RequestNamesAreComparedByTextNotByAddress)
{
    StoredTreeBuilder tree;
    BuildRecordTree(tree);
    SafeBinaryRead reader;
    const StoredBytes bytes = RecordBytes("n", 31, 32);
    // One buffer holds another name on each read.
    char name[16];
    std::strcpy(name, "m_Count");
    EXPECT_EQ(31, ReadRecord(reader, tree, bytes, name).count);
    // Both ints now ask for m_Tail, so count receives 32 as well.
    std::strcpy(name, "m_Tail");
    EXPECT_EQ(32, ReadRecord(reader, tree, bytes, name).count);
    std::strcpy(name, "m_Nothing");
    EXPECT_EQ(-1, ReadRecord(reader, tree, bytes, name).count);
}

TEST_F(SafeBinaryReadReuseTest, RenamesRegisteredBetweenReadsApply)
{
    StoredTreeBuilder tree;
    BuildRecordTree(tree);
    SafeBinaryRead reader;
    const StoredBytes bytes = RecordBytes("n", 41, 42);
    // This read finds nothing under m_Total, and that miss must not be remembered once the rename
    // is registered.
    EXPECT_EQ(-1, ReadRecord(reader, tree, bytes, "m_Total").count);
    RegisterAllowNameConversion("Record", "m_Count", "m_Total");
    EXPECT_EQ(41, ReadRecord(reader, tree, bytes, "m_Total").count);
    ResetTransferNameConversionsForTests();
    // The match made through the rename must not outlive it either.
    EXPECT_EQ(-1, ReadRecord(reader, tree, bytes, "m_Total").count);
}
} // namespace
