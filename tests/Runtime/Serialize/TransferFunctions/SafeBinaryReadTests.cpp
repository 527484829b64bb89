/*
 * Checks how SafeBinaryRead matches the fields a class asks for against a stored type tree,
 * covering order, renames, type conversion, byte order, versions and malformed counts. A typical
 * test describes the layout with StoredTreeBuilder, writes matching bytes with StoredBytes, joins
 * the two in a StoredObject, then calls the reader and compares values. Tree and bytes are built
 * separately, so a test can make them disagree on purpose. Reads nest: the root is opened with
 * BeginTransfer before its fields, and each opened node is closed in reverse order. Renames and
 * conversions live in registries shared by all the tests, which the fixture resets around each
 * one.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace
{

// One object's stored bytes behind a block source, read against a stored tree.
class StoredObject
{
public:
    // The object starts at offset 0 and its claimed size is exactly the number of bytes in the
    // source, so the end of the object and the end of the source coincide here. The small default
    // block size makes even short objects cross block edges once they pass 64 bytes.
    StoredObject(StoredTreeBuilder& tree, const StoredBytes& bytes, uint32_t options = 0, uint64_t blockSize = 64)
        : m_Source(bytes.Bytes().size(), blockSize)
    {
        m_Source.m_Bytes = bytes.Bytes();
        const int64_t size = static_cast<int64_t>(bytes.Bytes().size());
        m_Reader.Init(tree.Root(), 0, size, options, kMemSerialization).InitRead(&m_Source, 0, static_cast<uint64_t>(size));
    }
    SafeBinaryRead& Reader() { return m_Reader; }
    FakeBlockSource& Source() { return m_Source; }

private:
    // Declared before the reader, which is given this member's address: members are destroyed in
    // reverse order, so the source outlives the reader that points to it.
    FakeBlockSource m_Source;
    SafeBinaryRead m_Reader;
};

class SafeBinaryReadTest : public ::testing::Test
{
protected:
    // Puts both registries into a known state before the test: no renames left from elsewhere, and
    // the built-in conversions registered afresh. The reset has to come first, or registration
    // would run on top of whatever an earlier test had left.
    void SetUp() override
    {
        ResetTransferNameConversionsForTests();
        ResetSafeBinaryReadConversionsForTests();
        RegisterSafeBinaryReadConversions();
    }
    // Repeats the setup so that a test which adds renames or clears the conversions leaves nothing
    // behind for tests outside this fixture that use the same registries.
    void TearDown() override
    {
        ResetTransferNameConversionsForTests();
        ResetSafeBinaryReadConversionsForTests();
        RegisterSafeBinaryReadConversions();
    }
};

TEST_F(SafeBinaryReadTest, FieldsAskedOutOfStoredOrderAreFound)
{
    StoredTreeBuilder tree;
    // With no alignment the three ints sit at offsets 0, 4 and 8, so asking for c first and a
    // second makes the reader go forward to 8 and then back to 0.
    tree.Open("Base", "Thing").Leaf("a", "int", 4).Leaf("b", "int", 4).Leaf("c", "int", 4).Close();
    StoredObject object(tree, StoredBytes().Put<int32_t>(11).Put<int32_t>(22).Put<int32_t>(33));
    SafeBinaryRead& reader = object.Reader();

    // Each start value differs from the stored ones, so a field that was not written can be told
    // from one that was read. b is not asked for and has to stay -1.
    int32_t a = -1, b = -1, c = -1, missing = 77;
    ASSERT_EQ(SafeBinaryRead::kMatchesType, reader.BeginTransfer("Base", "Thing", nullptr, true));
    reader.TransferBasicValue(c, "c", "int");
    reader.TransferBasicValue(a, "a", "int");
    reader.TransferBasicValue(missing, "d", "int");
    reader.EndTransfer();
    EXPECT_EQ(33, c);
    EXPECT_EQ(11, a);
    EXPECT_EQ(-1, b);
    EXPECT_EQ(77, missing) << "an absent field keeps its value";
    EXPECT_FALSE(reader.IsOutOfBounds());
}

// Where the stored bytes end follows from the stored tree, whichever fields
// the class asked and in whatever order: the fields it passed by count too.
TEST_F(SafeBinaryReadTest, TheStoredObjectEndIsTheTreesWhateverTheClassAsked)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "Thing").Leaf("a", "int", 4).String("s").Leaf("b", "int", 4).String("t").Close();
    // 4 + (4 + 2 + 2 padding) + 4 + (4 + 5 + 3 padding), and 2 bytes the tree does not cover.
    const StoredBytes bytes = StoredBytes().Put<int32_t>(11).PutString("xy").Put<int32_t>(22).PutString("hello").Put<uint16_t>(0);
    struct Case
    {
        const char* name;
        void (*read)(SafeBinaryRead&);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    // They range from no transfer at all to a full read, since the stored end must not depend on
    // how far the reader got.
    const Case cases[] = {
        {"root never opened", [](SafeBinaryRead&) {}},
        {"nothing asked", [](SafeBinaryRead& r) { r.BeginTransfer("Base", "Thing", nullptr, true), r.EndTransfer(); }},
        {"the first field",
         [](SafeBinaryRead& r) {
             int32_t a = 0;
             r.BeginTransfer("Base", "Thing", nullptr, true);
             r.TransferBasicValue(a, "a", "int");
             r.EndTransfer();
         }},
        {"out of order, a string in the middle",
         [](SafeBinaryRead& r) {
             int32_t a = 0, b = 0;
             core::string text(kMemTempAlloc);
             r.BeginTransfer("Base", "Thing", nullptr, true);
             r.TransferBasicValue(b, "b", "int");
             r.TransferString(text, "s");
             r.TransferBasicValue(a, "a", "int");
             r.EndTransfer();
         }},
        {"every field",
         [](SafeBinaryRead& r) {
             int32_t a = 0, b = 0;
             core::string text(kMemTempAlloc);
             r.BeginTransfer("Base", "Thing", nullptr, true);
             r.TransferBasicValue(a, "a", "int");
             r.TransferString(text, "s");
             r.TransferBasicValue(b, "b", "int");
             r.TransferString(text, "t");
             r.EndTransfer();
         }},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new reader, so positions found by one read cannot help the next one
        // work out the end.
        StoredObject object(tree, bytes);
        c.read(object.Reader());
        // 4 + 8 + 4 + 12 = 28, while the object holds 30 bytes: the result comes from walking the
        // tree, not from the size passed to Init.
        EXPECT_EQ(28, object.Reader().GetStoredObjectEnd()) << c.name;
    }

    // A field nobody asked for whose count runs past the data: unknown.
    StoredObject overrun(tree, StoredBytes().Put<int32_t>(11).PutString("xy").Put<int32_t>(22).Put<int32_t>(100));
    // Case 2 reads just a, so the bad count of t, at offset 16, is first met when the end is
    // computed. It claims 100 characters where the data stops at offset 20.
    cases[2].read(overrun.Reader());
    // Capturing starts after the read, so the message counted below comes from GetStoredObjectEnd
    // itself.
    ScopedLogCapture capture;
    EXPECT_EQ(-1, overrun.Reader().GetStoredObjectEnd());
    EXPECT_GE(capture.CountContaining("[Position out of bounds!]"), 1u);
}

TEST_F(SafeBinaryReadTest, RegisteredRenameReadsOldAndNewNames)
{
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    // The lookup goes from the running type and the new name to the set of old names accepted for
    // it, the direction in which a reader needs it: it knows what the class asks and tests what is
    // stored.
    const TransferNameConversions::NameSet* set =
        TransferNameConversions::Find(GetTransferNameConversions(), "Animation", "m_AnimatePhysics");
    ASSERT_NE(nullptr, set);
    EXPECT_TRUE(TransferNameConversions::Contains(set, "m_PlayFixedFrameRate"));

    // The second round stores the current name, showing that a registered rename adds an accepted
    // name and does not replace the one asked for.
    for (const char* storedName : {"m_PlayFixedFrameRate", "m_AnimatePhysics"})
    {
        StoredTreeBuilder tree;
        tree.Open("Base", "Animation").Leaf("m_Enabled", "UInt8", 1).Leaf(storedName, "UInt8", 1).Close();
        // The two bytes differ, 1 for m_Enabled and 5 for the renamed field, so a match by
        // position instead of by name would show up as swapped values.
        StoredObject object(tree, StoredBytes().Put<uint8_t>(1).Put<uint8_t>(5));
        uint8_t enabled = 0, physics = 0;
        object.Reader().BeginTransfer("Base", "Animation", nullptr, true);
        object.Reader().TransferBasicValue(physics, "m_AnimatePhysics", "UInt8");
        object.Reader().TransferBasicValue(enabled, "m_Enabled", "UInt8");
        object.Reader().EndTransfer();
        EXPECT_EQ(5, physics) << storedName;
        EXPECT_EQ(1, enabled) << storedName;
    }

    // Renames belong to the running type they were registered for.
    StoredTreeBuilder tree;
    tree.Open("Base", "Camera").Leaf("m_PlayFixedFrameRate", "UInt8", 1).Close();
    StoredObject object(tree, StoredBytes().Put<uint8_t>(5));
    // 9 is not the stored value 5, so finding it unchanged afterwards proves that the Animation
    // rename was not applied to Camera.
    uint8_t physics = 9;
    object.Reader().BeginTransfer("Base", "Camera", nullptr, true);
    object.Reader().TransferBasicValue(physics, "m_AnimatePhysics", "UInt8");
    object.Reader().EndTransfer();
    EXPECT_EQ(9, physics);
}

TEST_F(SafeBinaryReadTest, LocalRenamesAreConsultedFirst)
{
    // Declared before the reader that receives its address, so it is still alive for as long as
    // that reader is.
    TransferNameConversions local(kMemSerialization, true);
    std::string oldName = "m_Old";
    ASSERT_TRUE(local.Add("Thing", oldName.c_str(), "m_New"));
    // The new text is as long as "m_Old", so it overwrites the same buffer. A registry that had
    // kept only the pointer would now look for "XXXXX" and the stored field would not be found.
    oldName.assign("XXXXX"); // the owning registry keeps its own copy

    StoredTreeBuilder tree;
    tree.Open("Base", "Thing").Leaf("m_Old", "int", 4).Close();
    StoredObject object(tree, StoredBytes().Put<int32_t>(8));
    // This test registers no global rename for Thing, so the match on m_Old can come only from the
    // local registry.
    object.Reader().SetLocalConversions(&local);
    int32_t value = 0;
    object.Reader().BeginTransfer("Base", "Thing", nullptr, true);
    object.Reader().TransferBasicValue(value, "m_New", "int");
    object.Reader().EndTransfer();
    EXPECT_EQ(8, value);
}

TEST_F(SafeBinaryReadTest, OtherStoredTypesConvertOrKeepTheValue)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "Thing").Leaf("speed", "int", 4).Leaf("big", "SInt64", 8).Close();
    StoredObject object(tree, StoredBytes().Put<int32_t>(-7).Put<int64_t>(1234567890123ll));
    SafeBinaryRead& reader = object.Reader();
    reader.BeginTransfer("Base", "Thing", nullptr, true);

    ConversionFunction conversion = nullptr;
    // A field whose stored type differs is still opened, and the caller is handed the function
    // that would convert it. Because it was opened it needs its EndTransfer, even though nothing
    // is read here.
    ASSERT_EQ(SafeBinaryRead::kNeedConversion, reader.BeginTransfer("speed", "float", &conversion, false));
    EXPECT_NE(nullptr, conversion);
    reader.EndTransfer();

    float speed = 0.5f;
    // Does the lookup, the conversion and the close in one call, and can ask for the same field
    // again after the probe above: the stored int -7 arrives as -7.0f.
    reader.TransferBasicValue(speed, "speed", "float");
    EXPECT_EQ(-7.0f, speed);

    int32_t big = 42;
    // conversion still holds the int to float function from the earlier probe, so the null
    // expected below also shows that the reader overwrites the pointer when it has no function to
    // offer.
    ASSERT_EQ(SafeBinaryRead::kNeedConversion, reader.BeginTransfer("big", "int", &conversion, false));
    EXPECT_EQ(nullptr, conversion) << "no conversion from SInt64";
    reader.EndTransfer();
    // With no conversion available the value is left alone, just as for an absent field, so 42
    // survives.
    reader.TransferBasicValue(big, "big", "int");
    EXPECT_EQ(42, big);
    reader.EndTransfer();
}

// Stored vector of {string name; int id}: elements of variable size.
void BuildNamedList(StoredTreeBuilder& tree)
{
    // The tree is Base, m_Items, the array, then one "data" node that describes every element. The
    // Close on this line ends that element; the next line closes the array and the vector, aligns
    // after the vector and closes Base.
    tree.Open("Base", "List").Open("m_Items", "vector").OpenArray().Open("data", "Item").String("name").Leaf("id", "int", 4).Close();
    tree.Close().Close().Align().Close();
}

struct Item
{
    std::string name;
    int32_t id = 0;
};

// Reads the fields of the element that is currently open, so the caller must have opened "data"
// and must close it afterwards. The name goes through a core::string, the type TransferString
// fills, and is copied out by length.
void ReadItem(SafeBinaryRead& reader, Item& item)
{
    core::string name(kMemString);
    reader.TransferString(name, "name");
    item.name.assign(name.c_str(), name.size());
    reader.TransferBasicValue(item.id, "id", "int");
}

TEST_F(SafeBinaryReadTest, ArraysOfStructuresWithStringsSkipEachElementOnceInOrder)
{
    constexpr int kCount = 64;
    StoredTreeBuilder tree;
    BuildNamedList(tree);
    StoredBytes bytes;
    bytes.Put<int32_t>(kCount);
    // Names have 0 to 6 letters, so with the length, padding and id an element takes 8, 12 or 16
    // bytes. Element 9, for example, is "jj" with id 90 and takes 4 + 2 + 2 + 4 = 12. No fixed
    // stride can find the elements; each must be walked to reach the next.
    for (int i = 0; i < kCount; ++i)
        bytes.PutString(std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26))).Put<int32_t>(i * 10);
    // Blocks of 16 bytes are about the size of one element, so any repeated walking over earlier
    // elements shows up in the number of block locks.
    StoredObject object(tree, bytes, 0, 16);
    SafeBinaryRead& reader = object.Reader();

    reader.BeginTransfer("Base", "List", nullptr, true);
    ASSERT_EQ(SafeBinaryRead::kMatchesType, reader.BeginTransfer("m_Items", "vector", nullptr, false));
    int32_t size = 0;
    ASSERT_EQ(1, reader.BeginArrayTransfer("Array", "Array", size));
    ASSERT_EQ(kCount, size);
    // Checked before the vector is sized, so that a stored count is compared with the bytes that
    // are there before it decides an allocation.
    ASSERT_TRUE(reader.OpenArrayCountFits(size));
    std::vector<Item> items(static_cast<size_t>(size));
    // Locks taken while opening the root and the array are left out of the measurement.
    const size_t locksBefore = object.Source().m_Locks.size();
    for (Item& item : items)
    {
        // Each opening of "data" within the open array moves on to the next element; no index is
        // passed.
        ASSERT_EQ(SafeBinaryRead::kMatchesType, reader.BeginTransfer("data", "Item", nullptr, false));
        ReadItem(reader, item);
        reader.EndTransfer();
    }
    // In order every stored element is walked once: block locks grow with the
    // count, not with its square.
    EXPECT_LT(object.Source().m_Locks.size() - locksBefore, static_cast<size_t>(kCount) * 8);
    // Closes in reverse order of opening: the array, then m_Items, then the root.
    reader.EndArrayTransfer();
    reader.EndTransfer();
    reader.EndTransfer();
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26)), items[static_cast<size_t>(i)].name) << i;
        EXPECT_EQ(i * 10, items[static_cast<size_t>(i)].id) << i;
    }
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST_F(SafeBinaryReadTest, AnEarlierElementAfterALaterOneRestartsFromTheFirst)
{
    StoredTreeBuilder tree;
    BuildNamedList(tree);
    StoredBytes bytes;
    bytes.Put<int32_t>(6);
    // Element i has i letters and id 100 + i, so both fields identify the element, and the
    // differing lengths mean its position depends on all those before it.
    for (int i = 0; i < 6; ++i)
        bytes.PutString(std::string(static_cast<size_t>(i), 'x')).Put<int32_t>(100 + i);
    StoredObject object(tree, bytes);
    SafeBinaryRead& reader = object.Reader();
    reader.BeginTransfer("Base", "List", nullptr, true);
    reader.BeginTransfer("m_Items", "vector", nullptr, false);
    int32_t size = 0;
    reader.BeginArrayTransfer("Array", "Array", size);
    // A class that asks element 5, then element 3, by moving the index.
    Item fifth, third;
    reader.BeginTransfer("data", "Item", nullptr, false); // element 0
    reader.EndTransfer();
    // Opening and closing without reading any field still counts as visiting the element. After
    // element 0 above and 1 to 4 here, the next opening gives element 5.
    for (int i = 1; i < 5; ++i)
    {
        reader.BeginTransfer("data", "Item", nullptr, false);
        reader.EndTransfer();
    }
    reader.BeginTransfer("data", "Item", nullptr, false);
    ReadItem(reader, fifth);
    reader.EndTransfer();
    EXPECT_EQ(105, fifth.id);
    EXPECT_EQ("xxxxx", fifth.name);
    // Ends the array only; m_Items stays open, so the same array can be opened again below.
    reader.EndArrayTransfer();

    // Reopen the array and ask element 3 directly: a fresh array record.
    reader.BeginArrayTransfer("Array", "Array", size);
    // The reopened array counts from 0 again. Three empty visits pass elements 0 to 2, so the next
    // opening is element 3, with id 103, although the reader had already been at element 5.
    for (int i = 0; i < 3; ++i)
    {
        reader.BeginTransfer("data", "Item", nullptr, false);
        reader.EndTransfer();
    }
    reader.BeginTransfer("data", "Item", nullptr, false);
    ReadItem(reader, third);
    reader.EndTransfer();
    reader.EndArrayTransfer();
    reader.EndTransfer();
    reader.EndTransfer();
    EXPECT_EQ(103, third.id);
    EXPECT_EQ("xxx", third.name);
}

TEST_F(SafeBinaryReadTest, OtherByteOrderSwapsWideValuesNotBytes)
{
    StoredTreeBuilder tree;
    // Nothing is aligned here, so half starts at offset 5 and wide at offset 7: the swapped reads
    // must also work at odd offsets.
    tree.Open("Base", "Thing").Leaf("word", "unsigned int", 4).Leaf("byte", "UInt8", 1).Leaf("half", "UInt16", 2).Leaf("wide", "double", 8);
    tree.Open("m_Values", "vector").OpenArray().Leaf("data", "int", 4).Close().Close().Align().Close();
    // Writes the values in the opposite byte order, which kSwapEndianness below tells the reader
    // to undo. The two have to agree, as the tree says nothing about byte order.
    StoredBytes bytes(true);
    bytes.Put<uint32_t>(0x12345678u).Put<uint8_t>(0xAB).Put<uint16_t>(0x0102).Put<double>(2.5);
    // The first number is the count. 1 and 0x01000000 are each other's byte-swapped form, so
    // elements read without the swap would come out with the first and third exchanged.
    bytes.Put<int32_t>(3).Put<int32_t>(1).Put<int32_t>(-2).Put<int32_t>(0x01000000);
    StoredObject object(tree, bytes, kSwapEndianness);
    SafeBinaryRead& reader = object.Reader();
    EXPECT_TRUE(reader.SwapsEndianness());

    uint32_t word = 0;
    uint8_t byte = 0;
    uint16_t half = 0;
    double wide = 0;
    dynamic_array<int32_t> values(kMemSerialization);
    reader.BeginTransfer("Base", "Thing", nullptr, true);
    reader.TransferBasicValue(word, "word", "unsigned int");
    reader.TransferBasicValue(byte, "byte", "UInt8");
    reader.TransferBasicValue(half, "half", "UInt16");
    reader.TransferBasicValue(wide, "wide", "double");
    ASSERT_NE(SafeBinaryRead::kNotFound, reader.BeginTransfer("m_Values", "vector", nullptr, false));
    // Needs m_Values to be open: it reads the count, sizes the container and fills it, so no
    // BeginArrayTransfer is made by the caller.
    reader.TransferBasicArray(values, "int");
    reader.EndTransfer();
    reader.EndTransfer();
    EXPECT_EQ(0x12345678u, word);
    EXPECT_EQ(0xAB, byte);
    EXPECT_EQ(0x0102, half);
    EXPECT_EQ(2.5, wide);
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ(1, values[0]);
    EXPECT_EQ(-2, values[1]);
    EXPECT_EQ(0x01000000, values[2]);
}

TEST_F(SafeBinaryReadTest, RootNameMismatchLogsAndGoesOn)
{
    StoredTreeBuilder tree;
    // The stored root is called "Stored" while the class asks for "Base"; the type is the same,
    // and for the root that is enough to go on.
    tree.Open("Stored", "Thing").Leaf("a", "int", 4).Close();
    StoredObject object(tree, StoredBytes().Put<int32_t>(5));
    ScopedLogCapture capture;
    int32_t a = 0;
    EXPECT_EQ(SafeBinaryRead::kMatchesType, object.Reader().BeginTransfer("Base", "Thing", nullptr, true));
    object.Reader().TransferBasicValue(a, "a", "int");
    object.Reader().EndTransfer();
    // Exactly one message: the mismatch is reported for the root and not again when the field is
    // read.
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("name != m_OldBaseType.Name()", capture.Entry(0).message);
    EXPECT_EQ(5, a);
}

TEST_F(SafeBinaryReadTest, StringsAndVersionsAndTypelessData)
{
    StoredTreeBuilder tree;
    // The last argument of Open gives the stored type version, 3, which the version checks below
    // compare against.
    tree.Open("Base", "Thing", false, 3).String("m_Name").Leaf("m_Flag", "UInt8", 1).Align();
    tree.Open("m_Blob", "TypelessData", true).Leaf("size", "int", 4).Leaf("data", "UInt8", 1).Close().Align();
    tree.Open("m_Stream", "StreamingInfo").Leaf("offset", "unsigned int", 4).Leaf("size", "unsigned int", 4).String("path").Close();
    tree.Close();
    StoredBytes bytes;
    // The string takes 4 + 5 + 3 = 12 bytes and the flag is padded to 16. The blob has its count
    // at 16 and its three bytes at 20, and is padded to 24, where m_Stream begins. Each Align4
    // must match an Align in the tree, or every later field would be read from the wrong offset.
    bytes.PutString("hello").Put<uint8_t>(1).Align4().Put<int32_t>(3).Put<uint8_t>(7).Put<uint8_t>(8).Put<uint8_t>(9).Align4();
    bytes.Put<uint32_t>(64).Put<uint32_t>(128).PutString("a.resS");
    StoredObject object(tree, bytes);
    SafeBinaryRead& reader = object.Reader();

    reader.BeginTransfer("Base", "Thing", nullptr, true);
    // Sets the version of the running class, not of the data. The stored version stays 3, so
    // moving the class to 4 below makes IsCurrentVersion false.
    reader.SetVersion(3);
    EXPECT_TRUE(reader.IsCurrentVersion());
    EXPECT_TRUE(reader.IsDataVersion(3));
    EXPECT_TRUE(reader.IsVersionAtMost(3));
    EXPECT_FALSE(reader.IsVersionAtMost(2));
    reader.SetVersion(4);
    EXPECT_FALSE(reader.IsCurrentVersion());

    core::string name(kMemString);
    reader.TransferString(name, "m_Name");
    EXPECT_STREQ("hello", name.c_str());

    uint32_t absent = 5;
    // An absent blob gives size 0 and does not keep the earlier 5, unlike TransferBasicValue: the
    // caller uses the size to decide how much to allocate and read.
    reader.TransferTypelessDataSize(absent, "m_Missing");
    EXPECT_EQ(0u, absent);
    uint32_t size = 0;
    // The size comes first and the bytes second, so the caller can provide a buffer of the right
    // length in between.
    reader.TransferTypelessDataSize(size, "m_Blob");
    ASSERT_EQ(3u, size);
    uint8_t blob[3] = {};
    reader.TransferTypelessDataBytes(size, blob);
    EXPECT_EQ(7, blob[0]);
    EXPECT_EQ(9, blob[2]);

    StreamingInfo info;
    reader.TransferStreamingInfo(info, "m_Stream");
    EXPECT_EQ(64u, info.offset);
    EXPECT_EQ(128u, info.size);
    EXPECT_STREQ("a.resS", info.path.c_str());
    reader.EndTransfer();
    EXPECT_FALSE(reader.IsOutOfBounds());
}

// Malformed stored data: counts that cannot be true never size a container,
// and nothing is read past the object's bytes.
struct BadCountCase
{
    const char* what;
    int32_t count;
};

TEST_F(SafeBinaryReadTest, ImpossibleCountsLeaveTheContainerEmptyAndRaiseTheFlag)
{
    // Three ints follow the count, 12 bytes. A count of 4 would need 16, so it is the smallest one
    // that cannot be true; the others try the ends of the range.
    const BadCountCase cases[] = {
        {"negative", -1},
        {"most negative", INT32_MIN},
        {"more than the bytes left", 4},
        {"largest", INT32_MAX},
    };
    for (const BadCountCase& c : cases)
    {
        StoredTreeBuilder tree;
        tree.Open("Base", "Thing").Open("m_Values", "vector").OpenArray().Leaf("data", "int", 4).Close().Close().Align().Close();
        StoredObject object(tree, StoredBytes().Put<int32_t>(c.count).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3));
        ScopedLogCapture capture;
        dynamic_array<int32_t> values(kMemSerialization);
        // An old element is put in first, so the check for an empty container shows that a refused
        // count clears it and does not just leave it untouched.
        values.push_back(99);
        object.Reader().BeginTransfer("Base", "Thing", nullptr, true);
        object.Reader().BeginTransfer("m_Values", "vector", nullptr, false);
        object.Reader().TransferBasicArray(values, "int");
        object.Reader().EndTransfer();
        object.Reader().EndTransfer();
        EXPECT_TRUE(values.empty()) << c.what;
        EXPECT_TRUE(object.Reader().IsOutOfBounds()) << c.what;
        EXPECT_GE(capture.Count(), 1u) << c.what;
    }
}

TEST_F(SafeBinaryReadTest, SkippingMalformedArraysStopsAtTheFirstBadPosition)
{
    struct Case
    {
        const char* what;
        bool variableElements;
        int32_t count;
        bool outOfBounds;
    };
    const Case cases[] = {
        {"fixed elements, negative count", false, -5, true},
        {"fixed elements, count beyond the bytes", false, 1000, true},
        {"fixed elements, largest count", false, INT32_MAX, true},
        {"variable elements, negative count", true, -5, true},
        {"variable elements, largest count", true, INT32_MAX, true},
        {"variable elements that fit", true, 2, false},
    };
    for (const Case& c : cases)
    {
        StoredTreeBuilder tree;
        // m_Skipped is never asked for. Reaching m_After forces the reader to pass over it using
        // nothing but the tree and the stored count.
        tree.Open("Base", "Thing").Open("m_Skipped", "vector").OpenArray();
        if (c.variableElements)
            tree.String("data");
        else
            tree.Leaf("data", "SInt64", 8);
        tree.Close().Close().Align().Leaf("m_After", "int", 4).Close();
        StoredBytes bytes;
        bytes.Put<int32_t>(c.count);
        // Each string takes 8 bytes with its length and padding, so two of them end at offset 20,
        // where 31 is stored. With the largest count and string elements, the walk takes that 31
        // as the length of a third string, finds no bytes left and stops there. With 8-byte
        // elements a count of -5 would lead to 4 - 40 = -36, and INT32_MAX * 8 does not fit in 32
        // bits.
        bytes.PutString("ab").PutString("c");
        bytes.Put<int32_t>(31);
        StoredObject object(tree, bytes);
        ScopedLogCapture capture;
        int32_t after = 0;
        object.Reader().BeginTransfer("Base", "Thing", nullptr, true);
        object.Reader().TransferBasicValue(after, "m_After", "int");
        object.Reader().EndTransfer();
        EXPECT_EQ(c.outOfBounds, object.Reader().IsOutOfBounds()) << c.what;
        // Once the position is bad the field after the array is not read, so it keeps its 0; only
        // the fitting case gets 31.
        EXPECT_EQ(c.outOfBounds ? 0 : 31, after) << c.what;
    }
}

// Elements read one by one (each aligned after) whose count fits the bytes
// by their stored size but not by their aligned stride: the ones past the
// end read as zero, never as what the container held before.
TEST_F(SafeBinaryReadTest, ElementsPastTheEndOfTheDataReadAsZero)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "Thing").Open("m_Bytes", "vector").OpenArray().Leaf("data", "UInt8", 1, StoredTreeBuilder::kAlignAfter);
    tree.Close().Close().Align().Close();
    // Eight bytes follow the count. Five one-byte elements seem to fit, but each is aligned to 4
    // afterwards, so there are bytes for just two, at offsets 4 and 8.
    StoredObject object(tree, StoredBytes().Put<int32_t>(5).Put<uint32_t>(0x11).Put<uint32_t>(0x22));
    ScopedLogCapture capture;
    dynamic_array<uint8_t> values(kMemSerialization);
    // The container already has the stored count of elements, so resizing it changes nothing: the
    // zeros checked below must have been written over 0x55.
    values.resize_filled(5, 0x55);
    object.Reader().BeginTransfer("Base", "Thing", nullptr, true);
    object.Reader().BeginTransfer("m_Bytes", "vector", nullptr, false);
    object.Reader().TransferBasicArray(values, "UInt8");
    object.Reader().EndTransfer();
    object.Reader().EndTransfer();
    EXPECT_TRUE(object.Reader().IsOutOfBounds());
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], 0x11);
    EXPECT_EQ(values[1], 0x22);
    for (uint64_t i = 2; i < values.size(); ++i)
        EXPECT_EQ(values[i], 0) << i;
}

// Elements stored wider than they are read, in an object that claims more
// bytes than its source holds: those past the source's end read as zero.
TEST_F(SafeBinaryReadTest, WideElementsPastTheEndOfTheSourceReadAsZero)
{
    StoredTreeBuilder tree;
    // The element is named UInt8 but is stored in 2 bytes. Reading takes the first byte of each
    // pair, which is why 0x11 is followed by 0x13 and not 0x12.
    tree.Open("Base", "Thing").Open("m_Bytes", "vector").OpenArray().Leaf("data", "UInt8", 2).Close().Close().Align().Close();
    const std::vector<uint8_t> bytes =
        StoredBytes().Put<int32_t>(6).Put<uint8_t>(0x11).Put<uint8_t>(0x12).Put<uint8_t>(0x13).Put<uint8_t>(0x14).Bytes();
    // Built by hand because StoredObject gives the source and the object the same size, and this
    // test needs them to differ.
    FakeBlockSource source(bytes.size(), 64);
    source.m_Bytes = bytes;
    SafeBinaryRead reader;
    // The source has 8 bytes and the object claims 24. Six elements need 12 of the claimed 20
    // after the count, so the count is accepted and the shortage appears only while the elements
    // are being read.
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()) + 16, 0, kMemSerialization).InitRead(&source, 0, bytes.size() + 16);
    ScopedLogCapture capture;
    dynamic_array<uint8_t> values(kMemSerialization);
    values.resize_filled(6, 0x55);
    reader.BeginTransfer("Base", "Thing", nullptr, true);
    reader.BeginTransfer("m_Bytes", "vector", nullptr, false);
    reader.TransferBasicArray(values, "UInt8");
    reader.EndTransfer();
    reader.EndTransfer();
    EXPECT_TRUE(reader.IsOutOfBounds());
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], 0x11);
    EXPECT_EQ(values[1], 0x13);
    for (uint64_t i = 2; i < values.size(); ++i)
        EXPECT_EQ(values[i], 0) << i;
    reader.GetCachedReader().End();
}

TEST_F(SafeBinaryReadTest, ElementsThatTakeNoBytesDoNotSpin)
{
    // A malformed element node: variable size but nothing inside it.
    StoredTreeBuilder tree;
    tree.Open("Base", "Thing").Open("m_Skipped", "vector").OpenArray().Open("data", "Empty").Close();
    // Node 4 is the element: Base is 0, m_Skipped 1, the array 2 and its size 3. A byte size of -1
    // marks it as variable, so its size has to be found by walking its children, and it has none.
    tree.Node(4).m_ByteSize = -1;
    tree.Close().Close().Leaf("m_After", "int", 4).Close();
    // Visiting elements one at a time would take 2147483647 steps without moving. As they occupy
    // no bytes, m_After lies right behind the count, at offset 4, and nothing is out of bounds.
    StoredObject object(tree, StoredBytes().Put<int32_t>(INT32_MAX).Put<int32_t>(12));
    int32_t after = 0;
    object.Reader().BeginTransfer("Base", "Thing", nullptr, true);
    object.Reader().TransferBasicValue(after, "m_After", "int");
    object.Reader().EndTransfer();
    EXPECT_EQ(12, after);
    EXPECT_FALSE(object.Reader().IsOutOfBounds());
}

TEST_F(SafeBinaryReadTest, TypelessDataLargerThanTheObjectReadsAsEmpty)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "Thing").Open("m_Blob", "TypelessData", true).Leaf("size", "int", 4).Leaf("data", "UInt8", 1).Close().Align().Close();
    // The count claims 1073741824 one-byte elements where 4 bytes are left.
    StoredObject object(tree, StoredBytes().Put<int32_t>(1 << 30).Put<int32_t>(0));
    ScopedLogCapture capture;
    // Starts at 17 so that the 0 expected below must have been written by the call.
    uint32_t size = 17;
    object.Reader().BeginTransfer("Base", "Thing", nullptr, true);
    object.Reader().TransferTypelessDataSize(size, "m_Blob");
    object.Reader().EndTransfer();
    EXPECT_EQ(0u, size);
    EXPECT_TRUE(object.Reader().IsOutOfBounds());
}

TEST_F(SafeBinaryReadTest, ConversionRegistryReplacesAndClears)
{
    // Counts what SetUp registered, as the baseline for the replacement below.
    const uint64_t registered = SafeBinaryRead::GetConversionCount();
    ConversionFunction original = SafeBinaryRead::FindConversion("int", "float");
    ASSERT_NE(nullptr, original);
    auto replacement = [](void*, SafeBinaryRead&) { return false; };
    // The pair of type names is the key, so registering it again replaces the function: the count
    // stays the same while the lookup returns another pointer. The replacement is compared, not
    // called.
    SafeBinaryRead::RegisterConversion("int", "float", replacement);
    EXPECT_EQ(registered, SafeBinaryRead::GetConversionCount());
    EXPECT_NE(original, SafeBinaryRead::FindConversion("int", "float"));
    // Empties the registry that the other tests also read from; TearDown registers the built-in
    // conversions again.
    SafeBinaryRead::ClearConversions();
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConversion("int", "float"));
}
} // namespace
