/*
 * Pushes known values through the binary writer and back through the binary reader, then checks
 * the values, the exact byte counts and the failure state. The test structs describe their fields
 * in one templated Transfer, so the order of the calls there is the order of the stream for both
 * directions. The first tests cover whole values and layout, the next ones block crossing, skipped
 * data and corrupt counts. The last test drives a registered object through its virtual transfer,
 * including a type tree build, which needs the class registered by the fixture first.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/TransferTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Mixes a string, a fixed-size vector and an array, so that an element of variable length can be
// nested both alone and inside an array.
struct Inner
{
    static const char* GetTypeString() { return "Inner"; }
    core::string label{kMemTempAlloc};
    Vector3f position{0, 0, 0};
    dynamic_array<int32_t> numbers{kMemTempAlloc};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(position, "position");
        transfer.Transfer(numbers, "numbers");
    }
};

}

// Declares that an Inner may be moved as raw bytes, so a field added to Inner must allow that too.
// The specialization has to come before AllFields uses dynamic_array<Inner>, and it sits outside
// the unnamed namespace because the primary template does.
template <>
struct IsTriviallyRelocatable<Inner> : std::true_type
{
};

namespace
{
// Every basic type, strings, arrays, a nested structure and references.
struct AllFields
{
    static const char* GetTypeString() { return "AllFields"; }
    bool flag = false;
    char letter = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    core::string text{kMemTempAlloc};
    dynamic_array<float> floats{kMemTempAlloc};
    dynamic_array<core::string> names{kMemTempAlloc};
    dynamic_array<Inner> inners{kMemTempAlloc};
    Inner inner;
    PPtr<Object> reference;
    dynamic_array<PPtr<Object>> references{kMemTempAlloc};

    // Only what is visited here reaches the stream, so a new field needs a line here as well as a
    // value in MakeFilled.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(letter, "letter");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        // The four one-byte fields and two two-byte fields above add up to 8 bytes, so the 32-bit
        // fields start on a multiple of 4.
        transfer.Align();
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(text, "text");
        transfer.Transfer(floats, "floats");
        transfer.Transfer(names, "names");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(references, "references");
    }
};

// The values differ from the defaults, so a field that was not read back shows up. Many need the
// full width or the right sign: 200 does not fit int8_t, 60000 does not fit int16_t, and 1 << 63
// uses the top bit of u64.
AllFields MakeFilled()
{
    AllFields a;
    a.flag = true;
    a.letter = 'q';
    a.s8 = -5;
    a.u8 = 200;
    a.s16 = -30000;
    a.u16 = 60000;
    a.s32 = -123456789;
    a.u32 = 4000000000u;
    a.s64 = -(int64_t(1) << 40);
    a.u64 = uint64_t(1) << 63;
    a.f = 1.5f;
    // 1.5 and -2.25 are exact in binary floating point, so they can be compared with plain
    // equality.
    a.d = -2.25;
    a.text = "hello";
    a.floats.push_back(3.0f);
    a.floats.push_back(-1.0f);
    a.names.push_back(core::string("a", kMemTempAlloc));
    // The empty string sits between two others, so a wrong length or padding for it would also
    // spoil "xyz" after it.
    a.names.push_back(core::string("", kMemTempAlloc));
    a.names.push_back(core::string("xyz", kMemTempAlloc));
    Inner element;
    element.label = "el";
    element.position = Vector3f(1, 2, 3);
    element.numbers.push_back(7);
    a.inners.push_back(element);
    a.inner.label = "inner";
    a.inner.numbers.push_back(9);
    a.inner.numbers.push_back(10);
    a.reference.SetInstanceID(42);
    // One positive and one negative ID are used. They are compared as numbers, and no object is
    // created for them here.
    a.references.push_back(PPtr<Object>::FromInstanceID(-8));
    return a;
}

TEST(BinaryTransferTest, EveryKindOfFieldRoundTrips)
{
    AllFields original = MakeFilled();
    const dynamic_array<uint8_t> bytes = WriteValue(original);
    AllFields copy;
    ASSERT_TRUE(ReadValue(copy, bytes));
    EXPECT_TRUE(copy.flag);
    EXPECT_EQ(copy.u64, original.u64);
    EXPECT_EQ(copy.d, original.d);
    EXPECT_STREQ(copy.text.c_str(), "hello");
    ASSERT_EQ(copy.names.size(), 3u);
    EXPECT_STREQ(copy.names[2].c_str(), "xyz");
    ASSERT_EQ(copy.inners.size(), 1u);
    EXPECT_EQ(copy.inners[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(copy.reference.GetInstanceID(), 42);
    EXPECT_EQ(copy.references[0].GetInstanceID(), -8);
    // Writing the copy gives the same bytes.
    const dynamic_array<uint8_t> again = WriteValue(copy);
    // The byte comparison also covers the fields not checked one by one above, such as s16, floats
    // and inner. The sizes must match first, or memcmp could read past the shorter array.
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(memcmp(again.data(), bytes.data(), bytes.size()), 0);
}

TEST(BinaryTransferTest, StreamLayoutEdgeCases)
{
    // Five bytes and Align end at 12.
    dynamic_array<uint8_t> five(kMemTempAlloc);
    five.resize(5);
    // The count takes 4 bytes and the data 5, which makes 9, and 3 bytes of padding bring it to
    // 12.
    EXPECT_EQ(WriteValue(five).size(), 12u);
    // An empty string at a multiple of 4 is its count alone.
    core::string empty(kMemTempAlloc);
    EXPECT_EQ(WriteValue(empty).size(), 4u);
    // Starts with text in it, so an empty result proves that reading replaced the old content.
    core::string back("kept", kMemTempAlloc);
    EXPECT_TRUE(ReadValue(back, WriteValue(empty)));
    EXPECT_TRUE(back.empty());
    // A StreamingInfo with an empty path: offset, size, length.
    StreamingInfo info;
    info.offset = 3;
    info.size = 9;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The scope destroys the writer before bytes is measured and read.
        BinaryWriteTransfer writer(0, bytes);
        writer.TransferStreamingInfo(info, "m_StreamData");
    }
    EXPECT_EQ(bytes.size(), 12u);
    StreamingInfo read;
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferStreamingInfo(read, "m_StreamData");
    EXPECT_EQ(read, info);
    // A StreamedResource: length, bytes, padding, then the two 64-bit values.
    StreamedResource resource;
    resource.m_Source = "abcde";
    resource.m_Offset = 5;
    resource.m_Size = 6;
    const dynamic_array<uint8_t> stored = WriteValue(resource);
    // The length takes 4 bytes, "abcde" with its padding 8, and the two 64-bit values 16. The
    // offset is therefore at byte 12 and the size at byte 20.
    ASSERT_EQ(stored.size(), 4u + 8u + 16u);
    uint64_t size = 0;
    memcpy(&size, stored.data() + 20, 8);
    EXPECT_EQ(size, 6u);
    StreamedResource resourceBack;
    EXPECT_TRUE(ReadValue(resourceBack, stored));
    EXPECT_EQ(resourceBack, resource);
}

TEST(BinaryTransferTest, AFieldEndingAtTheBlockEndCrossesIntoTheNextBlock)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer writer(0);
    // The writer was built without a destination, so it must be given the sink before the first
    // write.
    writer.GetCachedWriter().InitWrite(&sink);
    dynamic_array<uint8_t> head(kMemTempAlloc);
    // Leaves room for exactly two int32_t values, so the second one ends on the block boundary
    // without being split.
    head.resize_zeroed(MemoryCacheWriter::kBlockSize - 8);
    writer.GetCachedWriter().Write(head.data(), head.size());
    // Four different nonzero bytes, which cannot be mistaken for the zeros in front of them.
    int32_t value = 0x01020304;
    writer.Transfer(value, "value");
    EXPECT_EQ(writer.GetPosition(), MemoryCacheWriter::kBlockSize - 4);
    writer.Transfer(value, "value");
    EXPECT_EQ(writer.GetPosition(), MemoryCacheWriter::kBlockSize);
    // The next block is locked (and exists) after the crossing.
    EXPECT_EQ(sink.GetLockCount(), 1);
    // The buffer now spans two blocks although only one holds data. CompleteWriting then cuts it
    // back to the bytes written.
    EXPECT_GE(bytes.size(), 2 * MemoryCacheWriter::kBlockSize);
    ASSERT_TRUE(writer.GetCachedWriter().CompleteWriting());
    ASSERT_EQ(bytes.size(), MemoryCacheWriter::kBlockSize);
    int32_t last = 0;
    memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, value);
}

TEST(BinaryTransferTest, TypelessDataWithoutDestinationIsSkipped)
{
    // A count of 5, five data bytes, three bytes of padding, then the int32_t 9.
    const dynamic_array<uint8_t> bytes = MakeBytes({5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 9, 0, 0, 0});
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    uint32_t size = 0;
    reader.TransferTypelessDataSize(size, "m_Data");
    EXPECT_EQ(size, 5u);
    // With a null destination the position still moves over the data and its padding: 4 + 5 + 3 =
    // 12. Otherwise the next field would not read as 9.
    reader.TransferTypelessDataBytes(size, nullptr);
    EXPECT_EQ(reader.GetPosition(), 12u);
    int32_t next = 0;
    reader.Transfer(next, "next");
    EXPECT_EQ(next, 9);
    EXPECT_FALSE(reader.HasFailed());

    // Written without bytes: zeros as long as the count says, then padding.
    dynamic_array<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(0, written);
        uint32_t count = 5;
        writer.TransferTypelessDataSize(count, "m_Data");
        writer.TransferTypelessDataBytes(count, nullptr);
    }
    EXPECT_EQ(written.size(), 12u);
}

TEST(BinaryTransferTest, CountsThatCannotFitEmptyTheContainerAndFail)
{
    struct Case
    {
        // Stored as the first four bytes of the stream, in front of zeroed data.
        int32_t count;
        uint32_t extraBytes;
    };
    // Negative, one more than the bytes left, and an overflowing byte count.
    const Case cases[] = {{-1, 8}, {3, 8}, {0x7FFFFFFF, 16}, {int32_t(0x80000000u), 0}};
    // Each element takes 4 bytes, so a count of 3 needs 12 where 8 are left. For 0x80000000 the
    // byte count is 2^33, whose low 32 bits are zero; in 32-bit arithmetic it would seem to fit
    // the zero bytes that follow.
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_zeroed(4 + c.extraBytes);
        memcpy(bytes.data(), &c.count, 4);
        // Created anew for each case, so a message from an earlier count cannot satisfy the check.
        ScopedLogCapture capture;
        dynamic_array<uint32_t> words(kMemTempAlloc);
        // An element is present beforehand, so the empty result shows that the failed read cleared
        // the array.
        words.push_back(1);
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        reader.Transfer(words, "words");
        EXPECT_TRUE(reader.HasFailed()) << c.count;
        EXPECT_TRUE(words.empty()) << c.count;
        EXPECT_GE(capture.CountContaining("is corrupted"), 1u) << c.count;
        // Once failed, further reads give zeros and touch nothing past the data.
        int32_t after = 5;
        reader.Transfer(after, "after");
        EXPECT_EQ(after, 0) << c.count;
    }
}

TEST(BinaryTransferTest, StructuredElementsStopAtTheFirstFailure)
{
    // Two strings announced, the second runs past the data.
    const dynamic_array<uint8_t> bytes = MakeBytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 50, 0, 0, 0, 'b'});
    dynamic_array<core::string> names(kMemTempAlloc);
    ScopedLogCapture capture;
    EXPECT_FALSE(ReadValue(names, bytes));
    // The first string, "a", is complete, yet it is not kept: the second announces 50 bytes where
    // one is left, and the whole array ends up empty.
    EXPECT_TRUE(names.empty());
}

}

// Both type getters of TransferProbe return this one address, and the fixture registers it before
// objects of the class are made.
Type gTransferProbeType;

// A registered class whose Transfer has a base part and its own fields.
class TransferProbe : public NamedObject
{
public:
    TransferProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gTransferProbeType; }
    const Type* GetType() const override { return &gTransferProbeType; }
    DECLARE_OBJECT_TRANSFER();

    AllFields fields;
};

template <class TransferFunction>
void TransferProbe::Transfer(TransferFunction& transfer)
{
    // The base part must stay first, as the object test expects the name at the start of the
    // stream and as the first child of the tree.
    NamedObject::Transfer(transfer);
    transfer.Transfer(fields, "fields");
}

IMPLEMENT_OBJECT_TRANSFER(TransferProbe)

namespace
{
class ObjectTransferTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gTransferProbeType, NamedObject::GetClassType(), "TransferProbe", "", 5301,
                                                         sizeof(TransferProbe), false);
        // The factory has to be in desc before it is passed to the registration below.
        desc.init.factory = &ProduceObjectOfClass<TransferProbe>;
        RegisterRuntimeType(desc);
    }
};

// Uses EXPECT rather than ASSERT throughout, so a failed check does not skip the destruction of
// both objects at the end.
TEST_F(ObjectTransferTest, TheSlotsWriteTheBasePartFirstAndTheTreeOpensBase)
{
    TransferProbe* probe = NewRegisteredObject<TransferProbe>();
    probe->SetName("Probe");
    probe->fields = MakeFilled();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(0, bytes);
        probe->VirtualTransfer(writer);
    }
    // The name comes first: length 5.
    int32_t nameLength = 0;
    memcpy(&nameLength, bytes.data(), 4);
    EXPECT_EQ(nameLength, 5);

    TransferProbe* copy = NewRegisteredObject<TransferProbe>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    copy->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // Ending exactly at the size of the data shows that the reader consumed everything the writer
    // produced.
    EXPECT_EQ(reader.End(), bytes.size());
    EXPECT_STREQ(copy->GetName(), "Probe");
    EXPECT_STREQ(copy->fields.inner.label.c_str(), "inner");

    TypeTree tree(kMemTypeTree);
    // The builder visits the same Transfer as the writer and reader, but records the structure of
    // probe instead of its values.
    TypeTreeBuildTransfer builder(tree, 0, probe, probe->GetType()->GetSize());
    probe->VirtualTransfer(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TransferProbe");
    EXPECT_EQ(root.ByteOffset(), 0);
    EXPECT_STREQ(root.Children().Name(), "m_Name");
    // The object holds strings and arrays, so its stream has no fixed length, and the root reports
    // -1 as its size.
    EXPECT_EQ(root.GetNode().m_ByteSize, -1);
    DestroySingleObject(probe);
    DestroySingleObject(copy);
}
}
