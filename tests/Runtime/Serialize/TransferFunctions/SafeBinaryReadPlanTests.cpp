// A reader that reads many objects of one stored tree replays what it found
// for the first: every later read must come out as a fresh reader's would,
// and anything that changes the answers (the renames, the conversions, the
// running type of a parent, the fields and types the class asks) is seen.
#include <gtest/gtest.h>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace
{

// Stored: Holder { m_Items: vector of Item { m_Label: string, m_Sum: int }, m_Tail: int }.
// Read: m_Tail first, then each item as m_Total (m_Sum's new name), m_Label.
void BuildPlanHolderTree(StoredTreeBuilder& tree)
{
    // The label is stored before the sum, the reverse of the order in which the reader asks for
    // them, so a field is not simply the next one in the tree.
    tree.Open("Base", "Holder").Open("m_Items", "vector").OpenArray().Open("data", "Item").String("m_Label").Leaf("m_Sum", "int", 4);
    // The three closes end the item, the array and the vector, so Align applies to the vector as a
    // whole.
    tree.Close().Close().Close().Align().Leaf("m_Tail", "int", 4).Close();
}

using PlanItems = std::vector<std::pair<int32_t, std::string>>;

// The count is passed apart from the items so that a test can store one that does not match them,
// such as -1.
StoredBytes PlanHolderBytes(const PlanItems& items, int32_t tail, int32_t storedCount)
{
    StoredBytes bytes;
    bytes.Put<int32_t>(storedCount);
    for (const auto& item : items)
        bytes.PutString(item.second).Put<int32_t>(item.first);
    // Put returns a reference to the local object, so the move lets the result take over its
    // contents where a plain return would copy them.
    return std::move(bytes.Put<int32_t>(tail));
}

// What one read produced. The defaults show what was never filled: a tail of -1 means the field
// was not read.
struct PlanHolderRead
{
    int32_t tail = -1;
    PlanItems items;
    bool outOfBounds = false;
    int64_t storedEnd = 0;

    // Compares the failure flag and the stored end along with the values, so a replay that gets
    // the values right but walks the data differently still counts as different.
    bool operator==(const PlanHolderRead& other) const
    {
        return tail == other.tail && items == other.items && outOfBounds == other.outOfBounds && storedEnd == other.storedEnd;
    }
};

// Opens the reader over the bytes, runs read, closes it.
template <class Read>
void RunPlanRead(SafeBinaryRead& reader, const StoredTreeBuilder& tree, const std::vector<uint8_t>& bytes, const Read& read)
{
    // The source lives only for this call while the reader may live on, so the cached reader is
    // ended below before the source goes away.
    FakeBlockSource source(bytes.size(), 64);
    source.m_Bytes = bytes;
    const int64_t size = static_cast<int64_t>(bytes.size());
    // Init runs for each object, also on a reused reader; what the reader learned from earlier
    // objects of the tree has to survive it.
    reader.Init(tree.Root(), 0, size, 0, kMemSerialization).InitRead(&source, 0, static_cast<uint64_t>(size));
    read();
    reader.GetCachedReader().End();
}

// Plays the part of the class being read. Its requests come in the same order for each object, and
// only the number of items varies, which is what makes a replay possible.
PlanHolderRead ReadPlanHolder(SafeBinaryRead& reader, const StoredTreeBuilder& tree, const std::vector<uint8_t>& bytes)
{
    PlanHolderRead result;
    RunPlanRead(reader, tree, bytes, [&] {
        reader.BeginTransfer("Base", "Holder", nullptr, true);
        // The tail is stored last but asked first, so the reader must step over the whole
        // variable-length item array to find it and then go back.
        reader.TransferBasicValue(result.tail, "m_Tail", "int");
        if (reader.BeginTransfer("m_Items", "vector", nullptr, false) != SafeBinaryRead::kNotFound)
        {
            int32_t count = 0;
            if (reader.BeginArrayTransfer("Array", "Array", count) != 0)
            {
                // A count such as -1 or one too large for the data stops the loop before its first
                // pass. The array is still ended below, so begins and ends stay paired.
                const bool fits = reader.OpenArrayCountFits(count);
                for (int32_t i = 0; fits && i < count && !reader.IsOutOfBounds(); ++i)
                {
                    // An element that cannot be opened must not be ended, so the loop is left
                    // without reaching EndTransfer.
                    if (reader.BeginTransfer("data", "Item", nullptr, false) == SafeBinaryRead::kNotFound)
                        break;
                    int32_t total = -1;
                    core::string label(kMemString);
                    // The stored field is m_Sum; it is found under this name only through the
                    // rename that the fixture registers for Item.
                    reader.TransferBasicValue(total, "m_Total", "int");
                    reader.TransferString(label, "m_Label");
                    reader.EndTransfer();
                    result.items.emplace_back(total, label.c_str());
                }
                reader.EndArrayTransfer();
            }
            reader.EndTransfer();
        }
        reader.EndTransfer();
        // Both answers are taken inside the callback, while the source is still open.
        result.outOfBounds = reader.IsOutOfBounds();
        result.storedEnd = reader.GetStoredObjectEnd();
    });
    return result;
}

class SafeBinaryReadPlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Renames and conversions are shared by the process, so each test starts from a known set:
        // one rename and the standard conversions.
        ResetTransferNameConversionsForTests();
        RegisterAllowNameConversion("Item", "m_Sum", "m_Total");
        // The reads convert through the registered conversions.
        ResetSafeBinaryReadConversionsForTests();
        RegisterSafeBinaryReadConversions();
    }
    void TearDown() override
    {
        ResetTransferNameConversionsForTests();
        // Some tests replace or clear conversions, so the standard ones are put back for whatever
        // runs next.
        ResetSafeBinaryReadConversionsForTests();
        RegisterSafeBinaryReadConversions();
    }
};

TEST_F(SafeBinaryReadPlanTest, ReplayedReadsComeOutAsAFreshReadersReads)
{
    StoredTreeBuilder tree;
    BuildPlanHolderTree(tree);
    const PlanItems three{{1, "a"}, {2, "a longer label"}, {3, ""}};
    const PlanItems one{{7, "seven"}};
    const PlanItems five{{10, "x"}, {11, "xy"}, {12, "xyz"}, {13, "xyzw"}, {14, "xyzwv"}};
    std::vector<uint8_t> truncated = PlanHolderBytes(three, 4, 3).Bytes();
    // Nine bytes take the tail (4), the last item's sum (4) and one byte of its label's length, so
    // the data ends inside the third item.
    truncated.resize(truncated.size() - 9);
    std::vector<uint8_t> hugeLabel = PlanHolderBytes(one, 8, 1).Bytes();
    // Byte 4 is the low byte of the first label's length, after the four-byte count. It changes 5
    // to 127, while the whole object is only 24 bytes.
    hugeLabel[4] = 0x7f; // the label's length runs past the object
    // Counts go up, down and to zero so that a replay cannot rely on the last object's size.
    // Objects 4 to 6 are malformed, and well-formed ones follow them to show that a failed read
    // does not spoil what the reader keeps.
    const std::vector<std::vector<uint8_t>> objects = {
        PlanHolderBytes(three, 4, 3).Bytes(), PlanHolderBytes(one, 8, 1).Bytes(), PlanHolderBytes({}, 9, 0).Bytes(),
        PlanHolderBytes(five, 15, 5).Bytes(), truncated,
        PlanHolderBytes(three, 4, -1).Bytes(), hugeLabel,
        PlanHolderBytes(three, 4, 3).Bytes(), PlanHolderBytes(five, 15, 5).Bytes(), PlanHolderBytes(one, 8, 1).Bytes(),
    };
    SafeBinaryRead reused;
    for (uint64_t i = 0; i < objects.size(); ++i)
    {
        // A new reader for each object has nothing to replay, so its result is the reference for
        // the reused one.
        SafeBinaryRead fresh;
        const PlanHolderRead expected = ReadPlanHolder(fresh, tree, objects[i]);
        const PlanHolderRead replayed = ReadPlanHolder(reused, tree, objects[i]);
        EXPECT_TRUE(expected == replayed) << "object " << i;
        EXPECT_EQ(expected.items.size(), replayed.items.size()) << "object " << i;
    }
    // The well-formed ones read their values, the malformed ones fail.
    EXPECT_EQ(three, ReadPlanHolder(reused, tree, objects[0]).items);
    EXPECT_EQ(15, ReadPlanHolder(reused, tree, objects[3]).tail);
    EXPECT_TRUE(ReadPlanHolder(reused, tree, objects[4]).outOfBounds);
    EXPECT_TRUE(ReadPlanHolder(reused, tree, objects[5]).outOfBounds);
    EXPECT_TRUE(ReadPlanHolder(reused, tree, objects[6]).outOfBounds);
}

TEST_F(SafeBinaryReadPlanTest, ReadsLongerThanThePlanHoldsStayRight)
{
    StoredTreeBuilder tree;
    BuildPlanHolderTree(tree);
    PlanItems many;
    // Each third label is empty, so the items differ in size and an element's position cannot be
    // worked out from a fixed stride. Each item takes three requests (element, total, label),
    // which makes 9000 for the array.
    for (int32_t i = 0; i < 3000; ++i)
        many.emplace_back(i, i % 3 ? "n" : "");
    const std::vector<uint8_t> bytes = PlanHolderBytes(many, 5, 3000).Bytes();
    SafeBinaryRead reader;
    // The first pass starts with nothing recorded; the later ones start from what it left, and
    // must still read the items beyond that.
    for (int pass = 0; pass < 3; ++pass)
    {
        const PlanHolderRead read = ReadPlanHolder(reader, tree, bytes);
        EXPECT_EQ(many, read.items) << "pass " << pass;
        EXPECT_EQ(5, read.tail);
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), read.storedEnd);
    }
}

// Stored: Series { m_Values: vector of float, m_Codes: vector of SInt16,
// m_Name: string, m_Tail: int }: arrays of basic values before later fields.
void BuildPlanSeriesTree(StoredTreeBuilder& tree)
{
    // Both arrays are aligned at their end, but only the codes can need it: three SInt16 values
    // take 6 bytes and are padded to 8.
    tree.Open("Base", "Series").Open("m_Values", "vector").OpenArray().Leaf("data", "float", 4).Close().Close().Align();
    tree.Open("m_Codes", "vector").OpenArray().Leaf("data", "SInt16", 2).Close().Close().Align();
    tree.String("m_Name").Leaf("m_Tail", "int", 4).Close();
}

// Writes the counts as given but at most 64 real elements for each array. A negative count stores
// none, and a huge one claims far more than the data holds without the test having to allocate it.
StoredBytes PlanSeriesBytes(bool bigEndian, int32_t valueCount, int32_t codeCount, const std::string& name)
{
    StoredBytes bytes(bigEndian);
    bytes.Put<int32_t>(valueCount);
    for (int32_t i = 0; i < valueCount && i < 64; ++i)
        bytes.Put<float>(0.5f * static_cast<float>(i));
    bytes.Put<int32_t>(codeCount);
    for (int32_t i = 0; i < codeCount && i < 64; ++i)
        bytes.Put<int16_t>(static_cast<int16_t>(-3 * i));
    // The padding must match the Align that the tree gives the codes, or the name would be looked
    // for in the wrong place.
    return std::move(bytes.Align4().PutString(name).Put<int32_t>(77));
}

// One result type for all three orders: a field that an order does not ask keeps its default, so
// results are only comparable within one order.
struct PlanSeriesRead
{
    std::vector<float> values;
    std::vector<int16_t> codes;
    std::string name;
    int32_t tail = -1;
    bool outOfBounds = false;
    int64_t storedEnd = 0;

    bool operator==(const PlanSeriesRead& other) const
    {
        return values == other.values && codes == other.codes && name == other.name && tail == other.tail &&
               outOfBounds == other.outOfBounds && storedEnd == other.storedEnd;
    }
};

// Which fields the class asks, in its order.
enum class PlanSeriesOrder
{
    // Asks the fields as they are stored, so the reader can move straight on from each one to the
    // next.
    kStored,
    // Needs the position behind both arrays and the name before any of them has been read.
    kTailFirst,
    // Leaves out the first array, so its stored count must be used to step over it although no one
    // reads its values.
    kWithoutValues,
};

PlanSeriesRead ReadPlanSeries(SafeBinaryRead& reader, const StoredTreeBuilder& tree, const std::vector<uint8_t>& bytes, bool bigEndian,
                              PlanSeriesOrder order)
{
    PlanSeriesRead result;
    FakeBlockSource source(bytes.size(), 16);
    source.m_Bytes = bytes;
    const int64_t size = static_cast<int64_t>(bytes.size());
    // The flag must match the byte order the bytes were written in; counts, elements and string
    // lengths all depend on it.
    reader.Init(tree.Root(), 0, size, bigEndian ? static_cast<uint32_t>(kSwapEndianness) : 0u, kMemSerialization).InitRead(&source, 0, static_cast<uint64_t>(size));
    reader.BeginTransfer("Base", "Series", nullptr, true);
    if (order == PlanSeriesOrder::kTailFirst)
        reader.TransferBasicValue(result.tail, "m_Tail", "int");
    dynamic_array<float> values(kMemTempAlloc);
    dynamic_array<int16_t> codes(kMemTempAlloc);
    // The order is tested first, so without values the field is not even looked up.
    if (order != PlanSeriesOrder::kWithoutValues && reader.BeginTransfer("m_Values", "vector", nullptr, false) != SafeBinaryRead::kNotFound)
    {
        reader.TransferBasicArray(values, "float");
        reader.EndTransfer();
    }
    if (reader.BeginTransfer("m_Codes", "vector", nullptr, false) != SafeBinaryRead::kNotFound)
    {
        reader.TransferBasicArray(codes, "SInt16");
        reader.EndTransfer();
    }
    core::string name(kMemString);
    reader.TransferString(name, "m_Name");
    // Under kTailFirst the tail has been read already, so it is asked once in each order.
    if (order != PlanSeriesOrder::kTailFirst)
        reader.TransferBasicValue(result.tail, "m_Tail", "int");
    reader.EndTransfer();
    result.values.assign(values.begin(), values.end());
    result.codes.assign(codes.begin(), codes.end());
    result.name = name.c_str();
    // Taken before the cached reader is ended, and that in turn comes before the local source is
    // destroyed on return.
    result.outOfBounds = reader.IsOutOfBounds();
    result.storedEnd = reader.GetStoredObjectEnd();
    reader.GetCachedReader().End();
    return result;
}

TEST_F(SafeBinaryReadPlanTest, ReplayedArraysOfBasicValuesReadAsAFreshReadersRead)
{
    StoredTreeBuilder tree;
    BuildPlanSeriesTree(tree);
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> truncated = PlanSeriesBytes(bigEndian, 6, 3, "cut").Bytes();
        // Ten bytes take the tail and the name's characters and reach into the name's length, so
        // the arrays are intact and the failure comes after them.
        truncated.resize(truncated.size() - 10);
        // Objects 5 to 8 are the malformed ones: a negative count, too many values, too many
        // codes, and cut-off data. The codes of object 7 would take 2^30 * 2 = 2^31 bytes, more
        // than a signed 32-bit size can hold.
        const std::vector<std::vector<uint8_t>> objects = {
            PlanSeriesBytes(bigEndian, 4, 3, "four").Bytes(), PlanSeriesBytes(bigEndian, 4, 3, "again").Bytes(),
            PlanSeriesBytes(bigEndian, 0, 5, "").Bytes(),      PlanSeriesBytes(bigEndian, 9, 0, "nine values").Bytes(),
            PlanSeriesBytes(bigEndian, 0, 0, "x").Bytes(),     PlanSeriesBytes(bigEndian, -2, 3, "negative").Bytes(),
            PlanSeriesBytes(bigEndian, 1 << 28, 1, "huge").Bytes(), PlanSeriesBytes(bigEndian, 2, 1 << 30, "huge codes").Bytes(),
            truncated,                                          PlanSeriesBytes(bigEndian, 5, 7, "last").Bytes(),
        };
        for (PlanSeriesOrder order : {PlanSeriesOrder::kStored, PlanSeriesOrder::kTailFirst, PlanSeriesOrder::kWithoutValues})
        {
            // Each order gets its own reused reader, so what it replays was recorded from the same
            // sequence of requests.
            SafeBinaryRead reused;
            for (uint64_t i = 0; i < objects.size(); ++i)
            {
                SafeBinaryRead fresh;
                const PlanSeriesRead expected = ReadPlanSeries(fresh, tree, objects[i], bigEndian, order);
                const PlanSeriesRead replayed = ReadPlanSeries(reused, tree, objects[i], bigEndian, order);
                EXPECT_TRUE(expected == replayed) << "object " << i << " order " << static_cast<int>(order) << " big endian " << bigEndian;
            }
            // The well-formed ones read their values, the malformed ones fail.
            const PlanSeriesRead last = ReadPlanSeries(reused, tree, objects.back(), bigEndian, order);
            // The codes are -3 * i for i from 0 to 6. Seven of them take 14 bytes, so this object
            // also has padding before the name.
            EXPECT_EQ((std::vector<int16_t>{0, -3, -6, -9, -12, -15, -18}), last.codes);
            EXPECT_EQ("last", last.name);
            EXPECT_EQ(77, last.tail);
            EXPECT_EQ(static_cast<int64_t>(objects.back().size()), last.storedEnd);
            EXPECT_EQ(order == PlanSeriesOrder::kWithoutValues ? 0u : 5u, last.values.size());
            // These must fail in each order. Without values, a bad count in the first array still
            // matters, because the codes behind it cannot be located.
            for (uint64_t bad : {5u, 6u, 7u, 8u})
                EXPECT_TRUE(ReadPlanSeries(reused, tree, objects[bad], bigEndian, order).outOfBounds) << "object " << bad;
        }
    }
}

// Stored: Counter { m_Count: int, m_Name: string }.
void BuildPlanCounterTree(StoredTreeBuilder& tree)
{
    tree.Open("Base", "Counter").Leaf("m_Count", "int", 4).String("m_Name").Close();
}

// Reads a single field of a fixed object whose count is 41 and whose name is "c". The value starts
// at zero and stays so if the field is not found or cannot be converted, so callers take 0 as "not
// read".
template <class T>
T ReadPlanCounter(SafeBinaryRead& reader, const StoredTreeBuilder& tree, const char* name, const char* typeName, const char* ownerType = nullptr,
                  const TransferNameConversions* local = nullptr)
{
    T value{};
    const std::vector<uint8_t> bytes = StoredBytes().Put<int32_t>(41).PutString("c").Bytes();
    RunPlanRead(reader, tree, bytes, [&] {
        // Set on each read, also to null, so that a reused reader does not hold on to a registry
        // that has since been destroyed.
        reader.SetLocalConversions(local);
        reader.BeginTransfer("Base", "Counter", nullptr, true);
        // Changes the running type of the object just opened, so it has to come after the root's
        // BeginTransfer and before the field is asked.
        if (ownerType)
            reader.SetCurrentTypeName(ownerType);
        reader.TransferBasicValue(value, name, typeName);
        reader.EndTransfer();
    });
    return value;
}

TEST_F(SafeBinaryReadPlanTest, ChangedRenamesAndConversionsAreSeenByTheNextRead)
{
    StoredTreeBuilder tree;
    BuildPlanCounterTree(tree);
    // One reader serves all the steps, so an answer remembered from one read would show up wrongly
    // in the next.
    SafeBinaryRead reader;
    // Local renames: added, cleared, and a registry made again in its place.
    {
        TransferNameConversions local(kMemSerialization, true);
        // The miss comes first on purpose: "not found" is an answer that the added rename must
        // overturn as well.
        EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "Counter", &local));
        local.Add("Counter", "m_Count", "m_Amount");
        EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "Counter", &local));
        local.Clear();
        EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "Counter", &local));
        local.Add("Counter", "m_Count", "m_Amount");
        EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "Counter", &local));
    }
    {
        TransferNameConversions remade(kMemSerialization, true);
        // The new registry is empty, so the rename known to the one before it must not be found,
        // even if both stood at the same address.
        EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "Counter", &remade));
    }
    // The renames are registered under the parent's running type.
    RegisterAllowNameConversion("Counter", "m_Count", "m_Amount");
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "Counter"));
    // The same reader, tree and field name as just before, but under another parent type the
    // rename does not apply.
    EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", "OtherCounter"));
    std::string ownerType = "Counter";
    // The type name now comes from a string object and not a literal, so equal text has to be
    // enough.
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Amount", "int", ownerType.c_str()));
    // Conversions: the registered one, a replacement, none.
    EXPECT_FLOAT_EQ(41.0f, ReadPlanCounter<float>(reader, tree, "m_Count", "float"));
    // The replacement ignores the stored value, so a result of 41 would mean that the earlier
    // conversion was still being used.
    SafeBinaryRead::RegisterConversion("int", "float", [](void* data, SafeBinaryRead&) {
        *static_cast<float*>(data) = -2.0f;
        return true;
    });
    EXPECT_FLOAT_EQ(-2.0f, ReadPlanCounter<float>(reader, tree, "m_Count", "float"));
    SafeBinaryRead::ClearConversions();
    // Without a conversion from int to float the field keeps its starting value of zero.
    EXPECT_FLOAT_EQ(0.0f, ReadPlanCounter<float>(reader, tree, "m_Count", "float"));
}

TEST_F(SafeBinaryReadPlanTest, AClassAskingOtherFieldsOrTypesIsReadByWhatItAsks)
{
    StoredTreeBuilder tree;
    BuildPlanCounterTree(tree);
    SafeBinaryRead reader;
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Count", "int"));
    EXPECT_FLOAT_EQ(41.0f, ReadPlanCounter<float>(reader, tree, "m_Count", "float"));
    // Names one letter longer and one letter shorter than the stored one must both miss, so a name
    // is compared over its full length.
    EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Counts", "int"));
    EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Coun", "int"));
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Count", "int"));
    // A stored tree changed in place: its plan goes with the old content.
    tree.Tree().SetNameString(TypeTreeIterator(&tree.Tree(), tree.Tree().GetData(), 1), "m_Other");
    // Node 1 is the count, node 0 being the root. Its old name was found a moment ago and must now
    // miss.
    EXPECT_EQ(0, ReadPlanCounter<int32_t>(reader, tree, "m_Count", "int"));
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Other", "int"));
}

TEST_F(SafeBinaryReadPlanTest, TreesWrittenInPlaceOrMadeAgainAtTheSameAddressAreReadByTheirNewLayout)
{
    SafeBinaryRead reader;
    // An optional lets the tree be destroyed and built again in the same storage while the reader
    // lives on.
    std::optional<StoredTreeBuilder> tree;
    tree.emplace();
    BuildPlanCounterTree(*tree);
    // Kept to check later that a rebuilt tree really has its data at the same address.
    const TypeTreeData* const body = tree->Tree().GetData();
    // Each reading twice: recorded, then replayed.
    auto readTwice = [&](int32_t expected, const char* what) {
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(expected, ReadPlanCounter<int32_t>(reader, *tree, "m_Count", "int")) << what << " pass " << pass;
    };
    readTwice(41, "as built");
    // A node's name written directly: the field is gone, then back.
    const uint32_t countName = tree->Node(1).m_FieldNameOffset;
    // Both fields are now called m_Name, so no node answers to m_Count.
    tree->Node(1).m_FieldNameOffset = tree->Node(2).m_FieldNameOffset;
    readTwice(0, "renamed node");
    tree->Node(1).m_FieldNameOffset = countName;
    readTwice(41, "node restored");
    // A node's type written directly: a type nothing converts from.
    tree->Node(1).m_TypeNameOffset = tree->Node(0).m_TypeNameOffset;
    // The count now carries the root's type name, Counter, and no conversion leads from that to
    // int, so the value stays 0.
    readTwice(0, "retyped node");
    // The name's characters rewritten in the tree's own buffer.
    BuildPlanCounterTree(tree.emplace());
    // Building the tree anew also undoes the changed type, so 41 is expected again.
    readTwice(41, "built again");
    // With this bit clear the name lies in the tree's own string buffer, so the edit below changes
    // this tree only and not text shared with others.
    ASSERT_EQ(0u, tree->Node(1).m_FieldNameOffset & kCommonStringReferenceBit);
    auto nameText = [&] { return tree->Tree().GetData()->m_StringBuffer.data() + tree->Node(1).m_FieldNameOffset; };
    ASSERT_STREQ("m_Count", nameText());
    // Index 2 is the C of m_Count. The offsets and the buffer's address stay as they were; only
    // the character differs.
    nameText()[2] = 'K';
    readTwice(0, "name text rewritten");
    nameText()[2] = 'C';
    readTwice(41, "name text restored");
    // Another layout made at the freed tree's address: m_Count now stands
    // where the string's length is stored.
    tree.reset();
    tree.emplace();
    // If the allocator gave another address, the reading below would pass without testing reuse,
    // so the test stops here.
    ASSERT_EQ(body, tree->Tree().GetData());
    tree->Open("Base", "Counter").Leaf("m_Other", "int", 4).Leaf("m_Count", "int", 4).Close();
    // The data is 41 and then the length of "c", which is 1. With m_Count as the second int the
    // right answer is 1, and 41 would come from the old layout.
    readTwice(1, "other layout at the same address");
}

TEST_F(SafeBinaryReadPlanTest, NamesRewrittenAtTheSameAddressAreReadByTheirNewText)
{
    StoredTreeBuilder tree;
    BuildPlanCounterTree(tree);
    SafeBinaryRead reader;
    // Texts a caller frees and whose addresses come back with other content:
    // one buffer rewritten between reads, each text read twice (recorded, replayed).
    char name[16] = "m_Count";
    char type[16] = "int";
    struct Case
    {
        const char* name;
        const char* type;
        int32_t expected;
    };
    // The plain request returns after each variation, so the reader must neither keep a hit for
    // text that changed nor keep a miss once the text is back. Asking m_Name as int gives 0
    // because a string does not convert to it.
    const Case cases[] = {{"m_Count", "int", 41}, {"m_Coun", "int", 0}, {"m_Count", "int", 41}, {"m_Name", "int", 0}, {"m_Count", "int", 41},
                          {"m_Count", "char", 0}, {"m_Count", "int", 41}};
    for (const Case& step : cases)
    {
        // Rewrites the buffer in place, so the pointers passed to the reader are the same in each
        // step and only the text differs.
        std::snprintf(name, sizeof(name), "%s", step.name);
        std::snprintf(type, sizeof(type), "%s", step.type);
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(step.expected, ReadPlanCounter<int32_t>(reader, tree, name, type)) << step.name << " " << step.type << " pass " << pass;
    }
    // Literals and heap copies of the same texts mix freely in one plan.
    const std::string heapName = "m_Count";
    const std::string heapType = "int";
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Count", "int"));
    // Equal text at other addresses must be accepted as the same request, with a literal before
    // and after it.
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, heapName.c_str(), heapType.c_str()));
    EXPECT_EQ(41, ReadPlanCounter<int32_t>(reader, tree, "m_Count", "int"));
}
} // namespace
