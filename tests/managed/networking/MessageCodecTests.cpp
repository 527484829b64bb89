// The message writer's wire bytes and the reader as their inverse, with the
// object references and the shared text scratch.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/IdentityTestSupport.h"

using namespace NetworkingTests;

namespace
{
using MessageCodecTest = NetworkingTest;

// Runs the callback on a new writer and copies what it wrote into a plain vector. The tests can
// then compare whole byte sequences with ==, and a failure prints the bytes.
std::vector<uint8_t> Written(const std::function<void(Net::MessageWriter*)>& write)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    write(writer);
    Net::ByteArray* bytes = writer->CopyBytes();
    return std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->Length());
}

// The inverse of Written: puts literal bytes into a managed array and starts a reader at the first
// of them. It allows wire input that no writer would produce.
Net::MessageReader* Over(const std::vector<uint8_t>& bytes)
{
    Net::ByteArray* array = Bytes(bytes.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // size of 0.
    if (!bytes.empty())
        memcpy(array->Data(), bytes.data(), bytes.size());
    return Net::MessageReader::New(array);
}

TEST_F(MessageCodecTest, PackedNumbersHaveTheirBytes)
{
    struct Case
    {
        uint64_t value;
        std::vector<uint8_t> bytes;
    };
    // The values sit on both sides of the size boundaries. Up to 240 the byte is the value. The
    // two-byte form holds value - 240: 2287 gives 2047 = 7 * 256 + 255, so 241 + 7 = 0xF8, then
    // 0xFF. The three-byte form holds value - 2288, so 67823 gives 65535. From 67824 on, the value
    // itself follows the marker, low byte first: 67824 is 0x0108F0.
    const Case narrow[] = {{240, {0xF0}},
                           {241, {0xF1, 0x01}},
                           {2287, {0xF8, 0xFF}},
                           {2288, {0xF9, 0x00, 0x00}},
                           {67823, {0xF9, 0xFF, 0xFF}},
                           {67824, {0xFA, 0xF0, 0x08, 0x01}},
                           {16777216, {0xFB, 0x00, 0x00, 0x00, 0x01}},
                           {0xFFFFFFFF, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const Case& c : narrow)
    {
        // Both widths must produce the same bytes for a value that fits 32 bits, so a field
        // written with one can be read with the other.
        EXPECT_EQ(Written([&](Net::MessageWriter* w) { w->WriteVarUInt32(uint32_t(c.value)); }), c.bytes) << c.value;
        EXPECT_EQ(Written([&](Net::MessageWriter* w) { w->WriteVarUInt64(c.value); }), c.bytes) << c.value;
        EXPECT_EQ(Over(c.bytes)->ReadVarUInt32(), c.value);
        EXPECT_EQ(Over(c.bytes)->ReadVarUInt64(), c.value);
    }
    // A negative number cast to unsigned becomes 0xFFFFFFFF and costs the full five bytes, so
    // small negative values gain nothing from packing.
    EXPECT_EQ(Written([](Net::MessageWriter* w) { w->WriteVarUInt32(uint32_t(-1)); }).size(), 5u);
    // Above 32 bits the marker grows by one for each further value byte: 0xFC is followed by five
    // bytes, 0xFD by six and 0xFF by eight.
    const Case wide[] = {{1ull << 32, {0xFC, 0, 0, 0, 0, 1}}, {1ull << 56, {0xFF, 0, 0, 0, 0, 0, 0, 0, 1}}, {1ull << 40, {0xFD, 0, 0, 0, 0, 0, 1}}};
    for (const Case& c : wide)
    {
        EXPECT_EQ(Written([&](Net::MessageWriter* w) { w->WriteVarUInt64(c.value); }), c.bytes) << c.value;
        EXPECT_EQ(Over(c.bytes)->ReadVarUInt64(), c.value);
    }

    // The reader's own table: a second byte of 0 and the 3-byte form.
    EXPECT_EQ(Over({241, 0})->ReadVarUInt32(), 240u);
    // 240 + 256 * (248 - 241) + 255 = 2287, the last value of the two-byte form.
    EXPECT_EQ(Over({248, 255})->ReadVarUInt32(), 2287u);
    EXPECT_EQ(Over({249, 0, 0})->ReadVarUInt32(), 2288u);
    // The writer would store 1 in a single byte. The reader takes the longer form as it comes and
    // does not insist on the shortest one.
    EXPECT_EQ(Over({250, 1, 0, 0})->ReadVarUInt32(), 1u);
    // The 32-bit form reads 4 bytes after any first byte of 251 or more.
    Net::MessageReader* reader = Over({0xFC, 1, 2, 3, 4, 9});
    EXPECT_EQ(reader->ReadVarUInt32(), 0x04030201u);
    // One marker and four value bytes are consumed; the trailing 9 stays for the next read.
    EXPECT_EQ(reader->get_Position(), 5u);
}

TEST_F(MessageCodecTest, FramesTextsAndGrowth)
{
    // The size field counts the payload without the four header bytes, so a message with no fields
    // has size 0 followed by its type.
    EXPECT_EQ(Written([](Net::MessageWriter* w) {
                  w->BeginMessage(9);
                  w->EndMessage();
              }),
              (std::vector<uint8_t>{0, 0, 9, 0}));
    // One byte plus a two-byte -1 makes a payload of 3, which EndMessage can fill in only once the
    // fields are written.
    EXPECT_EQ(Written([](Net::MessageWriter* w) {
                  w->BeginMessage(9);
                  w->WriteU8(1);
                  w->WriteI16(-1);
                  w->EndMessage();
              }),
              (std::vector<uint8_t>{3, 0, 9, 0, 1, 0xFF, 0xFF}));
    // Empty and null text share one form, a zero length. The receiver therefore cannot tell them
    // apart and a null does not survive the trip.
    EXPECT_EQ(Written([](Net::MessageWriter* w) { w->WriteString(KavexStringNew("")); }), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(Written([](Net::MessageWriter* w) { w->WriteString(nullptr); }), (std::vector<uint8_t>{0, 0}));

    Net::MessageWriter* writer = Net::MessageWriter::New();
    std::vector<int32_t> capacities{writer->get_BackingArray() ? int32_t(writer->get_BackingArray()->Length()) : 0};
    for (int i = 0; i < 200; ++i)
    {
        // Writing single bytes makes every growth step visible; one large block would pass over
        // the steps in between.
        writer->WriteU8(uint8_t(i));
        const int32_t capacity = int32_t(writer->get_BackingArray()->Length());
        if (capacity != capacities.back())
            capacities.push_back(capacity);
    }
    // Each capacity is one and a half times the one before: 64, 96, 144, 216. The last holds all
    // 200 bytes.
    EXPECT_EQ(capacities, (std::vector<int32_t>{64, 96, 144, 216}));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ((*writer->get_BackingArray())[i], uint8_t(i));
    // The copy is cut to the bytes written, while the backing array is 216 long.
    EXPECT_EQ(writer->CopyBytes()->Length(), 200u);

    // WriteBytesAt puts a block at an offset and moves the position past it.
    Net::MessageWriter* at = Net::MessageWriter::New();
    at->WriteBytesAt(Bytes(3, 7), 10, 3);
    EXPECT_EQ(at->get_Position(), 13u);
    EXPECT_EQ((*at->get_BackingArray())[12], 7);
}

TEST_F(MessageCodecTest, ValuesRoundTripInTheirWireOrder)
{
    using QuarnEngine::Color;
    using QuarnEngine::Color32;
    using QuarnEngine::Matrix4x4;
    using QuarnEngine::Plane;
    using QuarnEngine::Quaternion;
    using QuarnEngine::Rect;
    using QuarnEngine::Vector2;
    using QuarnEngine::Vector3;
    using QuarnEngine::Vector4;
    // The hash bytes run from 1 to 16, all different and none zero, so a swapped or skipped byte
    // would show in the comparison.
    Net::AssetHash hash{};
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(i + 1);
    Matrix4x4 matrix;
    // The cells are listed row by row and numbered from 1, so m01 holds 2 and m10 holds 5. A
    // mix-up of rows and columns between writer and reader would swap these two.
    float* cells[] = {&matrix.m00, &matrix.m01, &matrix.m02, &matrix.m03, &matrix.m10, &matrix.m11, &matrix.m12, &matrix.m13,
                      &matrix.m20, &matrix.m21, &matrix.m22, &matrix.m23, &matrix.m30, &matrix.m31, &matrix.m32, &matrix.m33};
    for (int i = 0; i < 16; ++i)
        *cells[i] = float(i + 1);
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->WriteI8(-3);
    writer->WriteChar(u'\u0141');
    writer->WriteI64(-5);
    writer->WriteDouble(2.5);
    writer->WriteInstanceId(Net::NetworkObjectId{300});
    writer->WriteSceneObjectId(Net::SceneObjectId{7});
    writer->WriteVector2(Vector2(1, 2));
    writer->WriteVector3(Vector3(3, 4, 5));
    writer->WriteVector4(Vector4(6, 7, 8, 9));
    writer->WriteColor(Color(0.5f, 0.25f, 1, 0));
    writer->WriteColor32(Color32(1, 2, 3, 4));
    writer->WriteQuaternion(Quaternion(0, 0, 0, 1));
    writer->WriteRect(Rect(1, 2, 3, 4));
    writer->WritePlane(Plane(Vector3(0, 2, 0), 3.0f));
    writer->WriteRay(QuarnEngine::Ray(Vector3(1, 1, 1), Vector3(0, 0, 4)));
    writer->WriteMatrix4x4(matrix);
    writer->WriteAssetHash(hash);
    const uint32_t written = writer->get_Position();
    // The terms follow the order of the writes. The character takes one byte, the id 300 two in
    // packed form (0xF1, 0x3C) and the id 7 one. The sum is 229.
    EXPECT_EQ(written, 1u + 1 + 8 + 8 + 2 + 1 + 8 + 12 + 16 + 16 + 4 + 16 + 16 + 16 + 24 + 64 + 16);

    Net::MessageReader* reader = Net::MessageReader::New(writer->CopyBytes());
    EXPECT_EQ(reader->ReadI8(), -3);
    // Only the low byte of a character is sent, so U+0141 arrives as U+0041.
    EXPECT_EQ(reader->ReadChar8(), u'\u0041');
    EXPECT_EQ(reader->ReadI64(), -5);
    EXPECT_EQ(reader->ReadDouble(), 2.5);
    EXPECT_EQ(reader->ReadInstanceId().Value(), 300u);
    EXPECT_EQ(reader->ReadSceneObjectId().Value(), 7u);
    EXPECT_EQ(reader->ReadVector2().y, 2.0f);
    EXPECT_EQ(reader->ReadVector3().z, 5.0f);
    EXPECT_EQ(reader->ReadVector4().w, 9.0f);
    EXPECT_EQ(reader->ReadColor().g, 0.25f);
    EXPECT_EQ(reader->ReadColor32().a, 4);
    EXPECT_EQ(reader->ReadQuaternion().w, 1.0f);
    EXPECT_EQ(reader->ReadRect().m_Height, 4.0f);
    // The plane's normal and the ray's direction come back normalised.
    const Plane plane = reader->ReadPlane();
    // The normal was sent as (0, 2, 0) and comes back with length 1, while the distance of 3 is
    // not rescaled with it.
    EXPECT_EQ(plane.m_Normal.y, 1.0f);
    EXPECT_EQ(plane.m_Distance, 3.0f);
    EXPECT_EQ(reader->ReadRay().m_Direction.z, 1.0f);
    const Matrix4x4 back = reader->ReadMatrix4x4();
    EXPECT_EQ(back.m01, 2.0f);
    EXPECT_EQ(back.m10, 5.0f);
    EXPECT_TRUE(reader->ReadAssetHash() == hash);
    // Ending at the written length shows that the reads together consumed exactly what the writes
    // produced. A wrong width in one field would shift the fields after it.
    EXPECT_EQ(reader->get_Position(), written);
}

TEST_F(MessageCodecTest, ReaderEdgesAndTheTextScratch)
{
    // A byte of 2 reads as false, so the reader does not treat every non-zero byte as true.
    EXPECT_FALSE(Over({2})->ReadBool());
    EXPECT_TRUE(Over({1})->ReadBool());
    // A block of size 0 yields an empty array and not null, so callers can take its length without
    // a check.
    Net::ByteArray* empty = Over({0, 0})->ReadSizedBytes();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Length(), 0u);

    // A byte read at the end raises and keeps the position.
    Net::MessageReader* reader = Over({5});
    reader->ReadU8();
    EXPECT_EQ(RunManaged([&] { reader->ReadU8(); }).exception, "IndexOutOfRangeException");
    EXPECT_EQ(reader->get_Position(), 1u);

    // A reader over a writer sees the writer's whole array.
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->WriteU8(1);
    // One byte was written, yet the length is the capacity of 64. To read just the message, the
    // reader needs the writer's CopyBytes.
    EXPECT_EQ(Net::MessageReader::New(writer->get_BackingArray())->get_Length(), 64);

    // The scratch array is static and outlives a reader, so it is cleared first to make the
    // lengths below independent of earlier tests.
    Net::MessageReader::s_TextScratch = nullptr;
    EXPECT_EQ(CorlibStringToUTF8(Over({0, 0})->ReadText()), "");
    // Empty text returns before the scratch array is needed, so none is allocated.
    EXPECT_EQ(Net::MessageReader::s_TextScratch, nullptr);
    std::vector<uint8_t> small{3, 0, 'a', 'b', 'c'};
    EXPECT_EQ(CorlibStringToUTF8(Over(small)->ReadText()), "abc");
    ASSERT_NE(Net::MessageReader::s_TextScratch, nullptr);
    EXPECT_EQ(Net::MessageReader::s_TextScratch->Length(), 1024u);
    std::vector<uint8_t> large(5002, 'x');
    // The length goes low byte first: 5000 is 0x1388, stored as 0x88, 0x13.
    large[0] = 5000 & 0xFF;
    large[1] = 5000 >> 8;
    EXPECT_EQ(CorlibStringToUTF8(Over(large)->ReadText()), std::string(5000, 'x'));
    // 8192 is the first doubling of 1024 that holds 5000 bytes; 4096 would be too short.
    EXPECT_EQ(Net::MessageReader::s_TextScratch->Length(), 8192u);
    // The two bytes declare 0x8000 = 32768 and no text follows. The message names that length, so
    // the limit is checked on the prefix.
    const Raised tooLong = RunManaged([] { Over({0x00, 0x80})->ReadText(); });
    EXPECT_EQ(tooLong.exception, "IndexOutOfRangeException");
    EXPECT_NE(tooLong.message.find("32768"), std::string::npos) << tooLong.message;
}

TEST_F(MessageCodecTest, ObjectReferencesAskTheServerWhileItRunsElseTheClient)
{
    FakeIdentities fakes;
    // Making the server starts its transport: the recording one, not the real one.
    RecordingTransport::Install();
    Net::ReplicationServer::Reset();
    ManagedGameObject* onServer = fakes.Object(1);
    ManagedGameObject* onClient = fakes.Object(2);
    // Both sides register a different object under the same id 7, so the object returned tells
    // which table was asked.
    Net::ReplicationServer::Instance()->m_Objects->SetObject({7}, onServer, false, true);
    Net::ClientObjectScene::Objects()->SetObject({7}, onClient, true, false);
    Net::LogFilter::set_currentLogLevel(1);
    {
        ScopedLogCapture capture;
        // Id 0 stands for no object: it gives null without a log entry, unlike the unknown id 8
        // below.
        EXPECT_EQ(Over({0})->ReadGameObjectRef(), nullptr);
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_EQ(Over({7})->ReadGameObjectRef(), onClient);
        // This flag alone switches the lookup from the client's table to the server's.
        Net::ReplicationServer::s_Active = true;
        EXPECT_EQ(Over({7})->ReadGameObjectRef(), onServer);
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_EQ(Over({8})->ReadGameObjectRef(), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find("8"), std::string::npos);
    }
    // The server and the client's table are static state, so they are emptied here and the
    // recording transport is removed before another test runs.
    Net::ReplicationServer::Reset();
    Net::ClientObjectScene::Objects()->ClearObjects();
    RecordingTransport::Remove();
}
} // namespace
