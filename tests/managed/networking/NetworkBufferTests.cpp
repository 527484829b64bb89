// The network buffer and the message writer and reader over it.
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

using namespace NetworkingTests;

namespace
{
using NetworkBufferTest = NetworkingTest;
using MessageWriterTest = NetworkingTest;

TEST_F(NetworkBufferTest, GrowsByHalfAndPassesOverTooSmallSteps)
{
    Net::NetworkBuffer* buffer = Net::NetworkBuffer::New();
    // A new buffer starts with 64 bytes. It grows as soon as a write would fill it: 63 bytes leave
    // the capacity alone, and the 64th raises it to 96.
    EXPECT_EQ(buffer->get_Capacity(), 64);
    for (int i = 0; i < 63; ++i)
        buffer->PutByte(uint8_t(i));
    EXPECT_EQ(buffer->get_Capacity(), 64);
    buffer->PutByte(63);
    EXPECT_EQ(buffer->get_Capacity(), 96);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ((*buffer->m_Bytes)[i], i);

    Net::NetworkBuffer* fresh = Net::NetworkBuffer::New();
    // 200 bytes at once need more than 96 or 144, so the growth goes on until 216 and is done in a
    // single write.
    fresh->PutArray(Bytes(200, 7), 200);
    EXPECT_EQ(fresh->get_Capacity(), 216);
    EXPECT_EQ(fresh->get_CurrentPosition(), 200u);

    // A zero-length array handed in grows to what the write needs.
    Net::NetworkBuffer* empty = Net::NetworkBuffer::New(Bytes(0));
    // Growing by half from 0 would stay at 0, so an empty array needs a size taken from the write
    // itself.
    empty->PutBytes4(1, 2, 3, 4);
    // The exact capacity is left open; the test asks just for room for the four bytes.
    EXPECT_GE(empty->get_Capacity(), 4);
    EXPECT_EQ(empty->get_CurrentPosition(), 4u);
    EXPECT_EQ((*empty->m_Bytes)[3], 4);
}

TEST_F(NetworkBufferTest, StoresPayloadSizeAndPutsAtOffsetsWithoutMovingBack)
{
    Net::NetworkBuffer* buffer = Net::NetworkBuffer::New();
    // The first two bytes are a placeholder for the size. 0xEE makes it plain that
    // StoreMessageSize has replaced both, including the high byte, which becomes 0.
    buffer->PutBytes4(0xEE, 0xEE, 5, 0);
    buffer->PutArray(Bytes(10, 1), 10);
    // The size is the position without the four header bytes: 14 - 4 = 10.
    buffer->StoreMessageSize();
    EXPECT_EQ((*buffer->m_Bytes)[0], 0x0A);
    EXPECT_EQ((*buffer->m_Bytes)[1], 0x00);

    struct Case
    {
        uint32_t position;
        uint32_t after;
    };
    // The block covers 10 to 13. A position of 20 lies beyond its end and stays, while 12 lies
    // inside it and moves up to 14.
    for (const Case& c : {Case{20, 20}, Case{12, 14}})
    {
        Net::NetworkBuffer* target = Net::NetworkBuffer::New();
        target->m_Cursor = c.position;
        target->PutArrayAt(Bytes(4, 9), 10, 4);
        EXPECT_EQ(target->get_CurrentPosition(), c.after) << c.position;
        for (int i = 10; i < 14; ++i)
            EXPECT_EQ((*target->m_Bytes)[i], 9) << i;
        // The byte after the block is still 0, so exactly four were written.
        EXPECT_EQ((*target->m_Bytes)[14], 0);
    }
}

TEST_F(NetworkBufferTest, ReadsPastTheEndRaiseAndKeepThePosition)
{
    Net::NetworkBuffer* buffer = Net::NetworkBuffer::New(Bytes(2, 5));
    EXPECT_EQ(buffer->TakeByte(), 5);
    EXPECT_EQ(buffer->TakeByte(), 5);
    Raised raised = RunManaged([&] { buffer->TakeByte(); });
    EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
    // The message contains the buffer's own description, so a failed read can be traced to its
    // state.
    EXPECT_NE(raised.message.find(buffer->Describe()), std::string::npos) << raised.message;
    EXPECT_EQ(buffer->get_CurrentPosition(), 2u);

    buffer->Rewind();
    // Two bytes are there and three are asked for. The read is refused as a whole and the position
    // stays at 0, with no partial read.
    raised = RunManaged([&] { buffer->TakeBytes(Bytes(3), 3); });
    EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
    EXPECT_EQ(buffer->get_CurrentPosition(), 0u);
    // A destination shorter than the count is refused too.
    raised = RunManaged([&] { buffer->TakeBytes(Bytes(1), 2); });
    EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
    // The size field takes two bytes, which a one-byte array cannot hold.
    raised = RunManaged([] { Net::NetworkBuffer::New(Bytes(1))->StoreMessageSize(); });
    EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
}

TEST_F(MessageWriterTest, HeaderIsSizeThenTypeLowByteFirst)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    // The two bytes of the type differ, so the test would notice if their order were swapped.
    writer->BeginMessage(0x1234);
    writer->WriteI32(-2);
    writer->WriteFloat(1.0f);
    writer->EndMessage();
    Net::ByteArray* bytes = writer->CopyBytes();
    ASSERT_EQ(bytes->Length(), 12u);
    // The size of 8 covers the integer and the float. -2 is 0xFFFFFFFE and 1.0 is 0x3F800000, both
    // stored low byte first.
    const uint8_t expected[12] = {8, 0, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(memcmp(bytes->Data(), expected, 12), 0);

    Net::MessageReader* reader = Net::MessageReader::New(bytes);
    // The header is read with plain integer reads: the size first, then the type.
    EXPECT_EQ(reader->ReadU16(), 8);
    EXPECT_EQ(reader->ReadI16(), 0x1234);
    EXPECT_EQ(reader->ReadI32(), -2);
    EXPECT_EQ(reader->ReadFloat(), 1.0f);
}

TEST_F(MessageWriterTest, PackedNumbersTakeOneToFiveBytesAndRoundTrip)
{
    struct Case
    {
        uint32_t value;
        uint32_t size;
    };
    // The values are the first and last of each size, where an off-by-one in the ranges would
    // show. 2287 still fits two bytes, for example, and 2288 needs three.
    const Case cases[] = {{240, 1},     {241, 2},       {2287, 2},         {2288, 3},         {67823, 3},
                          {67824, 4},   {0xFFFFFF, 4},  {0x1000000, 5},    {0xFFFFFFFF, 5},   {0, 1}};
    Net::MessageWriter* writer = Net::MessageWriter::New();
    for (const Case& c : cases)
    {
        // Rewinding reuses the writer and makes the position equal the size of this one value.
        // CopyBytes stops there, so bytes of a longer earlier value are not read.
        writer->Rewind();
        writer->WriteVarUInt32(c.value);
        EXPECT_EQ(writer->get_Position(), c.size) << c.value;
        Net::MessageReader* reader = Net::MessageReader::New(writer->CopyBytes());
        EXPECT_EQ(reader->ReadVarUInt32(), c.value);
        EXPECT_EQ(reader->get_Position(), c.size);
    }
}

TEST_F(MessageWriterTest, StringsAndBlocksKeepTheirLimits)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->WriteString(nullptr);
    // The accented letter takes two bytes in UTF-8, so these two characters are three bytes long.
    writer->WriteString(CorlibStringFromUTF8("h\xC3\xA9"));
    writer->WriteSizedBytes(Bytes(3, 4), 3);
    writer->WriteSizedBytes(nullptr, 0);
    Net::MessageReader* reader = Net::MessageReader::New(writer->CopyBytes());
    EXPECT_EQ(CorlibStringToUTF8(reader->ReadText()), "");
    EXPECT_EQ(CorlibStringToUTF8(reader->ReadText()), "h\xC3\xA9");
    Net::ByteArray* block = reader->ReadSizedBytes();
    ASSERT_EQ(block->Length(), 3u);
    EXPECT_EQ((*block)[2], 4);
    // A null block with a count of 0 is allowed and comes back as an empty array.
    EXPECT_EQ(reader->ReadSizedBytes()->Length(), 0u);

    writer->Rewind();
    const std::string longest(32767, 'a');
    writer->WriteString(CorlibStringFromUTF8(longest));
    // 32767 bytes is the longest text allowed; with its two-byte length it ends at 32769.
    EXPECT_EQ(writer->get_Position(), 32769u);
    writer->Rewind();
    Raised raised = RunManaged([&] { writer->WriteString(CorlibStringFromUTF8(longest + "a")); });
    EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
    EXPECT_NE(raised.message.find("32768"), std::string::npos) << raised.message;
    // The length is checked before anything is written, so the writer holds no stray prefix after
    // the failure.
    EXPECT_EQ(writer->get_Position(), 0u);

    // A block the peer could not find the end of raises and writes nothing,
    // so no later field is misread.
    for (const auto& write : std::vector<std::function<void()>>{[&] { writer->WriteSizedBytes(Bytes(65536), 65536); },
                                                                [&] { writer->WriteBytes(Bytes(65536), 65536); },
                                                                [&] { writer->WriteSizedBytes(Bytes(3), 4); }})
    {
        raised = RunManaged(write);
        EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
        EXPECT_EQ(writer->get_Position(), 0u);
    }
    EXPECT_NE(RunManaged([&] { writer->WriteBytes(Bytes(65536), 65536); }).message.find("65536"), std::string::npos);
    // 65535 is the largest count a 16-bit size can hold. With the prefix the position is 65537.
    writer->WriteSizedBytes(Bytes(65535), 65535);
    EXPECT_EQ(writer->get_Position(), 65537u);

    // A declared text length of 32768 or more, and a negative block count, raise.
    Net::ByteArray* wire = Bytes(4);
    (*wire)[1] = 0x80;
    // The length bytes are 0x00 and 0x80, which is 32768 low byte first.
    raised = RunManaged([&] { Net::MessageReader::New(wire)->ReadText(); });
    EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
    // A negative count is an argument error and raises a different exception from the one for
    // reading past the end.
    raised = RunManaged([&] { Net::MessageReader::New(wire)->ReadRawBytes(-1); });
    EXPECT_EQ(raised.exception, "ArgumentOutOfRangeException");
    EXPECT_NE(raised.message.find("-1"), std::string::npos);
}
} // namespace
