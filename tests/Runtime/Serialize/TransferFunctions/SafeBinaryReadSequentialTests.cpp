// A reader that reads many objects of one stored tree replays its plan:
// in stored order where the class asks every stored field in that order,
// inline where positions are known. Every replayed read must come out as a
// fresh reader's read of the same bytes, whatever the class asks on each
// object (all fields, some, out of order, absent ones, by the raw protocol),
// whatever the bytes hold (other lengths, impossible counts, truncation)
// and however the source cuts its blocks.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace
{
// What the class asks of each object.
enum class Asks
{
    // The request order equals the stored order, with nothing left out. The other values each
    // break one of these conditions or reach a field in another way.
    kEveryField,
    kAllButPosition,
    kLastTwoSwapped,
    kAnAbsentFieldToo,
    // Opens m_Position by hand and asks for y, then x, and never z, so z keeps its default of -1.
    kPositionByTheRawProtocol,
    kRenamedFirstField,
    // Combines the rename with a change of order further on, so a plan that matched the first
    // field through its former name must still cope when m_B comes before m_Flag.
    kRenamedFirstAndLastTwoSwapped,
};

struct Probe
{
    int32_t m_A = -1;
    Vector3f m_Position{-1.0f, -1.0f, -1.0f};
    core::string m_Text{kMemString};
    dynamic_array<int32_t> m_Values{kMemSerialization};
    uint8_t m_Flag = 9;
    int32_t m_B = -1;
    // The stored tree has no such field, so the value must stay -7 whether or not it is asked for.
    int32_t m_Missing = -7;
    // Not transferred. ReadProbe sets it before the read because Transfer branches on it.
    Asks asks = Asks::kEveryField;
    // DidReadLastField and IsCurrentVersion as the class saw them, in order.
    std::vector<int> seen;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Equals the version given to the root in BuildProbeTree, and is set before the fields so
        // that the later IsCurrentVersion calls have it to compare with.
        transfer.SetVersion(2);
        const bool renamed = asks == Asks::kRenamedFirstField || asks == Asks::kRenamedFirstAndLastTwoSwapped;
        if (renamed)
            transfer.Transfer(m_A, "m_First");
        else
            transfer.Transfer(m_A, "m_A");
        seen.push_back(transfer.DidReadLastField());
        if (asks == Asks::kPositionByTheRawProtocol)
        {
            // EndTransfer is paired only with a BeginTransfer that found the field, so it stays
            // inside this branch.
            if (transfer.BeginTransfer("m_Position", "Vector3f", nullptr, true) != SafeBinaryRead::kNotFound)
            {
                transfer.Transfer(m_Position.y, "y");
                transfer.Transfer(m_Position.x, "x");
                // Asked while m_Position is still open, so the answer concerns that type and not
                // the root. It adds a fifth entry to seen, which also reveals whether the field
                // was found.
                seen.push_back(transfer.IsCurrentVersion());
                transfer.EndTransfer();
            }
        }
        else if (asks != Asks::kAllButPosition)
        {
            transfer.Transfer(m_Position, "m_Position");
        }
        if (asks == Asks::kAnAbsentFieldToo)
            transfer.Transfer(m_Missing, "m_Missing");
        transfer.Transfer(m_Text, "m_Text");
        // The answer must concern m_Text, even when the request just before it was for the absent
        // m_Missing.
        seen.push_back(transfer.DidReadLastField());
        transfer.Transfer(m_Values, "m_Values");
        if (asks == Asks::kLastTwoSwapped || asks == Asks::kRenamedFirstAndLastTwoSwapped)
        {
            transfer.Transfer(m_B, "m_B");
            transfer.Transfer(m_Flag, "m_Flag");
        }
        else
        {
            transfer.Transfer(m_Flag, "m_Flag");
            transfer.Transfer(m_B, "m_B");
        }
        // Asked with the root open again, so a nested field that failed to restore the reader's
        // state would show here.
        seen.push_back(transfer.IsCurrentVersion());
        seen.push_back(transfer.DidReadLastField());
    }
};

// A copy of everything one read produced, in plain standard types. It outlives the reader's source
// and lets two reads be compared as values.
struct ProbeRead
{
    int32_t a = 0;
    float x = 0, y = 0, z = 0;
    std::string text;
    std::vector<int32_t> values;
    int flag = 0;
    int32_t b = 0;
    int32_t missing = 0;
    std::vector<int> seen;
    bool outOfBounds = false;
    int64_t storedEnd = 0;

    // Compares member by member, including the length of seen. The floats use ordinary equality,
    // which works because the stored ones are not NaN.
    bool operator==(const ProbeRead&) const = default;
};

// Base (version 2) { m_A int, m_Position Vector3f { x y z }, m_Text string,
// m_Values vector of int, aligned, m_Flag UInt8, aligned, m_B int }.
void BuildProbeTree(StoredTreeBuilder& tree)
{
    tree.Open("Base", "Probe", false, 2).Leaf("m_A", "int", 4);
    tree.Open("m_Position", "Vector3f").Leaf("x", "float", 4).Leaf("y", "float", 4).Leaf("z", "float", 4).Close();
    tree.String("m_Text");
    // The alignment set here and after m_Flag describes the stored padding, so it has to agree
    // with the Align4 call in ProbeBytes.
    tree.Open("m_Values", "vector").OpenArray().Leaf("data", "int", 4).Close().Close().Align();
    tree.Leaf("m_Flag", "UInt8", 1).Align().Leaf("m_B", "int", 4).Close();
}

// The bytes of object i: its text and array lengths differ from object to object.
StoredBytes ProbeBytes(int i, bool bigEndian, int32_t valueCount)
{
    StoredBytes bytes(bigEndian);
    // These four values take 16 bytes in every object, so everything up to the text's length has a
    // fixed position. What follows depends on the text and the array.
    bytes.Put<int32_t>(100 + i).Put<float>(1.0f + i).Put<float>(2.0f).Put<float>(3.0f);
    // Lengths run 0, 3, 6, 9, 12 and repeat. Object 8 gives 8 % 5 = 3, so nine letters 'i'.
    bytes.PutString(std::string(static_cast<size_t>(i % 5) * 3, static_cast<char>('a' + i % 26)));
    bytes.Put<int32_t>(valueCount);
    // The count is stored as given, but at most 64 elements follow it. For 0x7fffffff the count
    // claims far more than the bytes hold, and for a negative count no element is written.
    for (int32_t v = 0; v < valueCount && v < 64; ++v)
        bytes.Put<int32_t>(v * 10 + i);
    bytes.Put<uint8_t>(static_cast<uint8_t>(i)).Align4().Put<int32_t>(-i);
    return bytes;
}

ProbeRead ReadProbe(SafeBinaryRead& reader, const StoredTreeBuilder& tree, const std::vector<uint8_t>& bytes, Asks asks, uint32_t options,
                    uint64_t blockSize)
{
    FakeBlockSource source(bytes.size(), blockSize);
    source.m_Bytes = bytes;
    const int64_t size = static_cast<int64_t>(bytes.size());
    // With the same tree on each call, a reused reader can replay what it learnt, while a fresh
    // one has to start from nothing. The options must match the byte order of the data.
    reader.Init(tree.Root(), 0, size, options, kMemSerialization).InitRead(&source, 0, static_cast<uint64_t>(size));
    Probe probe;
    probe.asks = asks;
    reader.TransferRoot(probe, "Probe");
    ProbeRead result;
    result.a = probe.m_A;
    result.x = probe.m_Position.x;
    result.y = probe.m_Position.y;
    result.z = probe.m_Position.z;
    result.text = probe.m_Text.c_str();
    result.values.assign(probe.m_Values.begin(), probe.m_Values.end());
    result.flag = probe.m_Flag;
    result.b = probe.m_B;
    result.missing = probe.m_Missing;
    result.seen = probe.seen;
    // The reader's own state is taken before End, and End runs before the local source is
    // destroyed.
    result.outOfBounds = reader.IsOutOfBounds();
    result.storedEnd = reader.GetStoredObjectEnd();
    reader.GetCachedReader().End();
    return result;
}

class SafeBinaryReadSequentialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTransferNameConversionsForTests();
        // Lets the stored m_A be asked for as m_First, which the two renamed request kinds rely
        // on.
        RegisterAllowNameConversion("Probe", "m_A", "m_First");
    }
    void TearDown() override { ResetTransferNameConversionsForTests(); }
};

TEST_F(SafeBinaryReadSequentialTest, ReplayedReadsComeOutAsAFreshReadersReads)
{
    StoredTreeBuilder tree;
    BuildProbeTree(tree);
    struct Case
    {
        const char* what;
        std::vector<Asks> asks;
        uint32_t options;
        uint64_t blockSize;
    };
    const std::vector<Asks> inOrder(12, Asks::kEveryField);
    // Three ordinary reads come first so that a plan can form. Each departure from stored order is
    // then followed by an ordinary read, which shows whether the departure damaged the plan.
    const std::vector<Asks> mixed = {Asks::kEveryField, Asks::kEveryField,         Asks::kEveryField,       Asks::kAllButPosition,
                                     Asks::kEveryField, Asks::kLastTwoSwapped,     Asks::kEveryField,       Asks::kAnAbsentFieldToo,
                                     Asks::kEveryField, Asks::kPositionByTheRawProtocol, Asks::kEveryField, Asks::kRenamedFirstField,
                                     Asks::kEveryField, Asks::kEveryField};
    // Starts with the rename in stored order and then swaps the last two fields. On the second
    // pass the reader goes back to stored order.
    const std::vector<Asks> renamed = {Asks::kRenamedFirstField, Asks::kRenamedFirstField, Asks::kRenamedFirstField,
                                       Asks::kRenamedFirstAndLastTwoSwapped, Asks::kRenamedFirstAndLastTwoSwapped,
                                       Asks::kRenamedFirstAndLastTwoSwapped, Asks::kRenamedFirstAndLastTwoSwapped};
    // With blocks of 8 or 12 bytes, m_Position (bytes 4 to 16) crosses a block boundary, so values
    // known to lie together must still be put together from separate blocks.
    const Case cases[] = {
        {"every field in order", inOrder, 0, 4096},
        {"every field in order, blocks of 8 bytes", inOrder, 0, 8},
        {"every field in order, the other byte order", inOrder, kSwapEndianness, 4096},
        {"what the class asks changes", mixed, 0, 4096},
        {"what the class asks changes, blocks of 12 bytes", mixed, 0, 12},
        {"the first field under its former name, later ones out of order", renamed, 0, 4096},
        {"the first field under its former name, later ones out of order, blocks of 8 bytes", renamed, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool bigEndian = (c.options & kSwapEndianness) != 0;
        // One reader per case: its history builds up over the objects of that case but does not
        // carry over into the next.
        SafeBinaryRead reused;
        // Each request list is run twice, so the reader also meets its first requests again after
        // the last ones.
        for (uint64_t i = 0; i < c.asks.size() * 2; ++i)
        {
            SCOPED_TRACE(i);
            const int object = static_cast<int>(i);
            // Lengths change, arrays empty out and come back, and some objects are malformed.
            int32_t valueCount = object % 4;
            std::vector<uint8_t> bytes;
            // Objects 7, 16 and 25 claim an enormous count, and 10 and 21 a negative one, as far
            // as the case runs.
            if (object % 9 == 7)
                valueCount = 0x7fffffff;
            else if (object % 11 == 10)
                valueCount = -3;
            bytes = ProbeBytes(object, bigEndian, valueCount).Bytes();
            // Takes away all four bytes of m_B and the two before them, so the object ends early.
            // This happens to objects 12 and 25, the latter with an enormous count as well.
            if (object % 13 == 12)
                bytes.resize(bytes.size() - 6);
            const Asks asks = c.asks[i % c.asks.size()];
            SafeBinaryRead fresh;
            // The fresh reader gives the expected result, so no values are written out here. Both
            // calls get the same arguments, and only the reader's history differs.
            const ProbeRead expected = ReadProbe(fresh, tree, bytes, asks, c.options, c.blockSize);
            const ProbeRead replayed = ReadProbe(reused, tree, bytes, asks, c.options, c.blockSize);
            EXPECT_TRUE(expected == replayed);
            // The comparison above already covers these members; they are repeated because its
            // failure would print only true or false, not the values that differ.
            EXPECT_EQ(expected.a, replayed.a);
            EXPECT_EQ(expected.values, replayed.values);
            EXPECT_EQ(expected.storedEnd, replayed.storedEnd);
            EXPECT_EQ(expected.seen, replayed.seen);
        }
    }
}

// The replay reads what the bytes hold: a well-formed object after the
// program was built reads its own values, a malformed one fails.
TEST_F(SafeBinaryReadSequentialTest, ReplayedObjectsReadTheirOwnValues)
{
    StoredTreeBuilder tree;
    BuildProbeTree(tree);
    SafeBinaryRead reader;
    // Six well-formed objects with two values each give the reader its history before the checks.
    for (int object = 0; object < 6; ++object)
        ReadProbe(reader, tree, ProbeBytes(object, false, 2).Bytes(), Asks::kEveryField, 0, 4096);
    // Three values and a nine-letter text, unlike any object read before, so lengths kept from the
    // history would show.
    const ProbeRead read = ReadProbe(reader, tree, ProbeBytes(8, false, 3).Bytes(), Asks::kEveryField, 0, 4096);
    EXPECT_EQ(108, read.a);
    EXPECT_FLOAT_EQ(9.0f, read.x);
    EXPECT_EQ("iiiiiiiii", read.text);
    // The elements are v * 10 + 8 for v = 0, 1 and 2.
    EXPECT_EQ((std::vector<int32_t>{8, 18, 28}), read.values);
    EXPECT_EQ(8, read.flag);
    EXPECT_EQ(-8, read.b);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(static_cast<int64_t>(ProbeBytes(8, false, 3).Bytes().size()), read.storedEnd);
    // Its elements stop after 64, so the array can't be filled. The result must be an empty array,
    // not a partly filled one.
    const ProbeRead huge = ReadProbe(reader, tree, ProbeBytes(4, false, 0x7fffffff).Bytes(), Asks::kEveryField, 0, 4096);
    EXPECT_TRUE(huge.outOfBounds);
    EXPECT_TRUE(huge.values.empty());
    EXPECT_EQ(-1, huge.storedEnd);
    // A text whose stored length cannot be (it follows m_A and m_Position)
    // fails as a fresh reader fails, and the next object reads again.
    constexpr size_t kTextLengthAt = 16;
    // A negative length, the largest one, and one that looks ordinary but exceeds the object,
    // which is only 40 bytes long.
    for (int32_t length : {-1, 0x7fffffff, 1000})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes = ProbeBytes(5, false, 2).Bytes();
        // Written in the machine's own byte order, which suits the data because the reads below
        // ask for no swapping.
        std::memcpy(bytes.data() + kTextLengthAt, &length, sizeof(length));
        SafeBinaryRead fresh;
        const ProbeRead expected = ReadProbe(fresh, tree, bytes, Asks::kEveryField, 0, 4096);
        // Checked by itself, so that the comparison below is known to match two failures.
        EXPECT_TRUE(expected.outOfBounds);
        EXPECT_TRUE(expected == ReadProbe(reader, tree, bytes, Asks::kEveryField, 0, 4096));
        // A well-formed object straight after the failed one: neither the error state nor the
        // impossible length may remain in the reader.
        const ProbeRead again = ReadProbe(reader, tree, ProbeBytes(6, false, 3).Bytes(), Asks::kEveryField, 0, 4096);
        EXPECT_FALSE(again.outOfBounds);
        EXPECT_EQ(106, again.a);
        EXPECT_EQ((std::vector<int32_t>{6, 16, 26}), again.values);
    }
}
} // namespace
