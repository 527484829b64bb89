// QuarnEngine.Networking.NetworkBuffer and the message writer and reader
// over it: every message the package sends or receives passes through one.
#include <cmath>
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/NetworkingTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using namespace QuarnEngine;

namespace
{
// Turns values into bytes in one growable managed array and back again. Writer and reader both
// work through a buffer whose single cursor marks the next byte to write or to take. A message
// starts with BeginMessage, which leaves two bytes blank for the size, and StoreMessageSize fills
// them in once the body is complete. Fixed-width numbers go low byte first, and since the stream
// carries no type tags, a reader has to take values in the same order and width as they were
// written. Writes grow the array through EnsureRoom, while reads past its end raise a managed
// exception.
ByteArray* NewBytes(uint32_t length)
{
    return static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
}

// Goes through the collector's write barrier instead of a plain assignment, so that a reference
// stored in a heap object or a static stays known to the collector.
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// Never returns, as the exception leaves the caller; the checks that use it rely on this and have
// no return of their own.
[[noreturn]] void RaiseOutOfRange(const std::string& message)
{
    CorlibRaise("IndexOutOfRangeException", message.c_str());
}

[[noreturn]] void RaiseArgumentOutOfRange(const std::string& message)
{
    CorlibRaise("ArgumentOutOfRangeException", message.c_str());
}

constexpr uint32_t kInitialTextScratch = 1024;

// Grows by half, rounded up: 64 becomes 96, then 144. Rounding up makes even 1 grow to 2, so the
// loop in EnsureRoom moves on; 0 would stay 0.
uint32_t NextLength(uint32_t length)
{
    return uint32_t(std::ceil(float(length) * 1.5f));
}

// Copies count bytes; a side shorter than the count raises after the bytes
// before it were copied.
void CopyChecked(ByteArray* source, uint32_t sourceOffset, ByteArray* destination, uint32_t destinationOffset, uint32_t count)
{
    // Tested before the lengths are read, so a null array raises even when count is 0.
    if (!source || !destination)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object.");
    // An offset past the end gives no room, where a plain unsigned difference would wrap to a huge
    // one.
    const uint64_t sourceRoom = source->Length() > sourceOffset ? source->Length() - sourceOffset : 0;
    const uint64_t destinationRoom = destination->Length() > destinationOffset ? destination->Length() - destinationOffset : 0;
    const uint64_t possible = std::min<uint64_t>(count, std::min(sourceRoom, destinationRoom));
    // memmove allows for source and destination being the same array. With 10 bytes asked and room
    // for 6, 6 are copied and then the exception is raised.
    if (possible)
        memmove(destination->Data() + destinationOffset, source->Data() + sourceOffset, size_t(possible));
    if (possible < count)
        RaiseOutOfRange("Index was outside the bounds of the array.");
}
} // namespace

// ---- NetworkBuffer

NetworkBuffer* NetworkBuffer::New()
{
    return New(NewBytes(kInitialSize));
}

// The buffer takes the given array itself, not a copy, so writes land in the caller's array until
// EnsureRoom replaces it with a larger one.
NetworkBuffer* NetworkBuffer::New(ByteArray* bytes)
{
    auto* buffer = static_cast<NetworkBuffer*>(KavexObjectNew(gKavexClassSlot<NetworkBuffer>));
    buffer->UseArray(bytes);
    return buffer;
}

// A buffer without an array counts as 0 bytes long, so EnsureRoom, TakeBytes and StoreMessageSize
// need no null test of their own.
int32_t NetworkBuffer::get_Capacity() const
{
    return m_Bytes ? int32_t(m_Bytes->Length()) : 0;
}

void NetworkBuffer::UseArray(ByteArray* bytes)
{
    Store(&m_Bytes, bytes);
    m_Cursor = 0;
}

std::string NetworkBuffer::Describe() const
{
    return "NetworkBuffer sz:" + std::to_string(get_Capacity()) + " pos:" + std::to_string(m_Cursor);
}

KavexString* NetworkBuffer::ToString()
{
    return CorlibStringFromUTF8(Describe());
}

void NetworkBuffer::RaiseReadPastEnd() const
{
    RaiseOutOfRange("NetworkReader:ReadByte out of range:" + Describe());
}

// Copies the next count bytes to the start of destination. The cursor moves only after the copy,
// so a failed read leaves it where it was.
void NetworkBuffer::TakeBytes(ByteArray* destination, uint32_t count)
{
    // The sum is taken in 64 bits, so a large count cannot wrap round and pass.
    if (uint64_t(get_Capacity()) < uint64_t(m_Cursor) + count)
        RaiseOutOfRange("NetworkReader:ReadBytes out of range: (" + std::to_string(count) + ") " + Describe());
    CopyChecked(m_Bytes, m_Cursor, destination, 0, count);
    m_Cursor += count;
}

// Makes the index need valid, so a need equal to the length also grows the array. With length 64,
// a need of 64 gives 96, and a need of 100 goes through 96 to 144. Callers must fetch m_Bytes
// after this call, as it may be a new array.
void NetworkBuffer::EnsureRoom(uint32_t need)
{
    const uint32_t length = uint32_t(get_Capacity());
    if (need < length)
        return;
    // A zero-length array never grows by multiplying; it takes the need.
    uint32_t newLength = length ? NextLength(length) : need + 1;
    while (need >= newLength)
    {
        newLength = NextLength(newLength);
        if (newLength > kLargeSize)
            QuarnEngine::DebugLogWarning(CorlibStringFromUTF8("NetworkBuffer size is " + std::to_string(newLength) + " bytes!"), nullptr);
    }
    // The whole old array is copied, not just the part before the cursor, so bytes lying beyond it
    // are kept too.
    ByteArray* grown = NewBytes(newLength);
    if (length)
        memcpy(grown->Data(), m_Bytes->Data(), length);
    Store(&m_Bytes, grown);
}

void NetworkBuffer::PutBytes8(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7)
{
    EnsureRoom(m_Cursor + 8);
    const uint8_t values[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    memcpy(m_Bytes->Data() + m_Cursor, values, 8);
    m_Cursor += 8;
}

void NetworkBuffer::PutArray(ByteArray* source, uint16_t count)
{
    // Room is made before the source is checked. A source that is too short raises after part of
    // it was copied, with the cursor still in its old place.
    EnsureRoom(m_Cursor + count);
    CopyChecked(source, 0, m_Bytes, m_Cursor, count);
    m_Cursor += count;
}

// Writes at an absolute offset and leaves the cursor alone unless the block ends beyond it. With
// the cursor at 20, 4 bytes at offset 8 leave it at 20, while 4 bytes at offset 18 move it to 22.
void NetworkBuffer::PutArrayAt(ByteArray* source, uint16_t targetOffset, uint16_t count)
{
    // Offset and count must add up to no more than 16 bits hold; WriteBytesAt checks this before
    // it calls.
    const uint16_t end = uint16_t(targetOffset + count);
    EnsureRoom(end);
    CopyChecked(source, 0, m_Bytes, targetOffset, count);
    if (end > m_Cursor)
        m_Cursor = end;
}

// Must come after the whole body is written, as the size is taken from the cursor. Only bytes 0
// and 1 change, and the cursor stays.
void NetworkBuffer::StoreMessageSize()
{
    if (get_Capacity() < 2)
        RaiseOutOfRange("Index was outside the bounds of the array.");
    // The four header bytes, two of size and two of type, are not counted: a cursor at 10 stores
    // 6. The cursor must be at least 4 here.
    const uint32_t size = m_Cursor - 4;
    (*m_Bytes)[0] = uint8_t(size & 0xFF);
    (*m_Bytes)[1] = uint8_t((size >> 8) & 0xFF);
}

// ---- MessageWriter

MessageWriter* MessageWriter::New()
{
    // The buffer is attached directly, as the registered constructor in MessageWriterMembers does
    // it; the two must stay alike.
    auto* writer = static_cast<MessageWriter*>(KavexObjectNew(gKavexClassSlot<MessageWriter>));
    Store(&writer->m_Buffer, NetworkBuffer::New());
    return writer;
}

MessageWriter* MessageWriter::New(ByteArray* bytes)
{
    auto* writer = static_cast<MessageWriter*>(KavexObjectNew(gKavexClassSlot<MessageWriter>));
    Store(&writer->m_Buffer, NetworkBuffer::New(bytes));
    return writer;
}

// The copy is exactly as long as what was written, without the array's unused tail, and later
// writes do not change it. With nothing written it is an empty array, not null.
ByteArray* MessageWriter::CopyBytes()
{
    ByteArray* copy = NewBytes(m_Buffer->m_Cursor);
    if (m_Buffer->m_Cursor)
        memcpy(copy->Data(), m_Buffer->m_Bytes->Data(), m_Buffer->m_Cursor);
    return copy;
}

void MessageWriter::BeginMessage(int16_t type)
{
    // Starting again at the front lets one writer serve many messages; the earlier content is
    // overwritten.
    m_Buffer->Rewind();
    // Placeholder for the size, which is unknown until the body is done. The type follows at
    // offset 2.
    m_Buffer->PutBytes2(0, 0);
    WriteU16(uint16_t(type));
}

void MessageWriter::WriteU16(uint16_t value)
{
    // Shifting fixes the order whatever the machine's own is: 0x1234 goes out as 34 12.
    m_Buffer->PutBytes2(uint8_t(value), uint8_t(value >> 8));
}

void MessageWriter::WriteU32(uint32_t value)
{
    m_Buffer->PutBytes4(uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24));
}

void MessageWriter::WriteFloat(float value)
{
    uint32_t bits;
    // Takes the bit pattern unchanged, so NaN payloads and the sign of zero survive, where a cast
    // would convert the number.
    memcpy(&bits, &value, 4);
    WriteU32(bits);
}

void MessageWriter::WriteU64(uint64_t value)
{
    WriteU32(uint32_t(value));
    WriteU32(uint32_t(value >> 32));
}

void MessageWriter::WriteDouble(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    WriteU64(bits);
}

// Spends one byte on values up to 240 and five on the largest; the first byte tells the reader
// what follows. 1000 takes the two-byte form: 760 is 2 * 256 + 248, so the bytes are 243 and 248,
// and ReadPacked gets back 240 + 512 + 248.
void MessageWriter::WriteVarUInt32(uint32_t value)
{
    if (value <= 240)
        return m_Buffer->PutByte(uint8_t(value));
    // The first byte runs from 241 to 248 here, as 2287 - 240 is 2047 and 2047 >> 8 is 7.
    if (value <= 2287)
        return m_Buffer->PutBytes2(uint8_t(((value - 240) >> 8) + 241), uint8_t((value - 240) & 0xFF));
    // 2288 is the first value beyond the two-byte form; taking it off lets 16 bits reach up to
    // 67823. The high byte goes first here, unlike in the longer forms.
    if (value <= 67823)
    {
        m_Buffer->PutByte(249);
        return m_Buffer->PutBytes2(uint8_t((value - 2288) >> 8), uint8_t((value - 2288) & 0xFF));
    }
    if (value <= 0xFFFFFF)
        return m_Buffer->PutBytes4(250, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16));
    m_Buffer->PutByte(251);
    WriteU32(value);
}

void MessageWriter::WriteVarUInt64(uint64_t value)
{
    if (value <= 0xFFFFFFFFull)
        return WriteVarUInt32(uint32_t(value));
    // 252 announces 5 bytes, 253 six, 254 seven, 255 eight.
    int bytes = 5;
    // Adds a byte while anything is left above those counted: 2^40 takes six, so its first byte is
    // 253. The bound of 8 is tested first, because shifting a 64-bit value by 64 is undefined.
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    uint8_t* at = m_Buffer->Room(uint32_t(bytes) + 1);
    at[0] = uint8_t(247 + bytes);
    for (int i = 0; i < bytes; ++i)
        at[1 + i] = uint8_t(value >> (8 * i));
}

void MessageWriter::WriteInstanceId(NetworkObjectId id)
{
    WriteVarUInt32(id.m_Value);
}

void MessageWriter::WriteVector2(const Vector2& value)
{
    WriteFloat(value.x);
    WriteFloat(value.y);
}

void MessageWriter::WriteVector3(const Vector3& value)
{
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
}

void MessageWriter::WriteFloats(float a, float b, float c, float d)
{
    WriteFloat(a);
    WriteFloat(b);
    WriteFloat(c);
    WriteFloat(d);
}

void MessageWriter::WriteVector4(const Vector4& value)
{
    WriteFloats(value.x, value.y, value.z, value.w);
}

void MessageWriter::WriteColor(const Color& value)
{
    WriteFloats(value.r, value.g, value.b, value.a);
}

void MessageWriter::WriteColor32(const Color32& value)
{
    m_Buffer->PutBytes4(value.r, value.g, value.b, value.a);
}

void MessageWriter::WriteQuaternion(const Quaternion& value)
{
    WriteFloats(value.x, value.y, value.z, value.w);
}

void MessageWriter::WriteRect(const Rect& value)
{
    WriteFloats(value.m_X, value.m_Y, value.m_Width, value.m_Height);
}

void MessageWriter::WritePlane(const Plane& value)
{
    WriteVector3(value.m_Normal);
    WriteFloat(value.m_Distance);
}

void MessageWriter::WriteRay(const Ray& value)
{
    WriteVector3(value.m_Origin);
    WriteVector3(value.m_Direction);
}

void MessageWriter::WriteMatrix4x4(const Matrix4x4& m)
{
    // Row by row, the order in which ReadMatrix4x4 fills its fields; changing one side alone would
    // mix up the elements.
    for (float value : {m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13, m.m20, m.m21, m.m22, m.m23, m.m30, m.m31, m.m32, m.m33})
        WriteFloat(value);
}

void MessageWriter::WriteAssetHash(const AssetHash& hash)
{
    memcpy(m_Buffer->Room(16), hash.bytes, 16);
}

// Zero stands for no identity and is read back as null. The packed form of 0 is the same single
// byte, so the reader needs no extra flag.
void MessageWriter::WriteIdentity(NetworkIdentity* identity)
{
    if (!identity)
        return WriteU8(0);
    WriteVarUInt32(identity->m_ObjectId.Value());
}

// Sends just the id of the object's NetworkIdentity. An object without one is logged and still
// goes out as 0, so the receiver gets null and the stream stays in step.
void MessageWriter::WriteGameObject(GameObject* gameObject)
{
    if (!NetworkObjectAlive(gameObject))
        return WriteU8(0);
    NetworkIdentity* identity = QuarnEngine::GetComponent<NetworkIdentity>(gameObject);
    if (!identity)
        NetworkLogWarning("NetworkWriter " + NetworkObjectName(gameObject) + " has no NetworkIdentity");
    WriteIdentity(identity);
}

void MessageWriter::WriteTransform(Transform* transform)
{
    if (!NetworkObjectAlive(transform))
        return WriteU8(0);
    WriteGameObject(static_cast<GameObject*>(NetworkGameObjectOf(transform)));
}

// Writes a 16-bit byte count and then UTF-8 without a terminator. Null and the empty string both
// give a count of 0, so null comes back from ReadText as an empty string.
void MessageWriter::WriteString(KavexString* text)
{
    if (!text)
        return WriteU16(0);
    const std::string utf8 = CorlibStringToUTF8(text);
    // The limit applies to UTF-8 bytes, not characters, and ReadText uses the same one. Checking
    // before the count is written leaves the message untouched when a text is refused.
    if (utf8.size() > size_t(kMaxStringBytes))
        RaiseOutOfRange("Serialize(string) too long: " + std::to_string(KavexStringGetLength(text)));
    WriteU16(uint16_t(utf8.size()));
    // Writing the count moved the cursor, so the room is worked out from its new place. m_Bytes
    // may be used only after this, as growth replaces it.
    m_Buffer->EnsureRoom(m_Buffer->m_Cursor + uint32_t(utf8.size()));
    if (!utf8.empty())
        memcpy(m_Buffer->m_Bytes->Data() + m_Buffer->m_Cursor, utf8.data(), utf8.size());
    m_Buffer->m_Cursor += uint32_t(utf8.size());
}

// Has to pass before a count is narrowed to uint16_t, which would cut it silently: 65537 would
// become 1.
void MessageWriter::CheckBlock(ByteArray* bytes, int32_t count)
{
    if (count < 0 || count > kMaxBlockBytes)
        RaiseOutOfRange("NetworkWriter: a block of " + std::to_string(count) + " bytes cannot be written; the maximum is 65535 bytes.");
    if (count > 0 && (!bytes || bytes->Length() < uint32_t(count)))
        RaiseOutOfRange("NetworkWriter: " + std::to_string(count) + " bytes asked of an array of " +
                        std::to_string(bytes ? bytes->Length() : 0) + ".");
}

void MessageWriter::WriteBytes(ByteArray* bytes, int32_t count)
{
    CheckBlock(bytes, count);
    m_Buffer->PutArray(bytes, uint16_t(count));
}

void MessageWriter::WriteBytesAt(ByteArray* bytes, int32_t offset, int32_t count)
{
    CheckBlock(bytes, count);
    // The 64-bit sum keeps a large offset from overflowing to a negative end. The limit also keeps
    // the 16-bit end in PutArrayAt from wrapping.
    if (offset < 0 || int64_t(offset) + count > kMaxBlockBytes)
        RaiseOutOfRange("NetworkWriter: offset " + std::to_string(offset) + " is outside the message.");
    m_Buffer->PutArrayAt(bytes, uint16_t(offset), uint16_t(count));
}

// The count goes first so that ReadSizedBytes knows how much to take. A null array is written as a
// count of 0 and comes back as an empty array.
void MessageWriter::WriteSizedBytes(ByteArray* bytes, int32_t count)
{
    if (!bytes || count == 0)
        return WriteU16(0);
    CheckBlock(bytes, count);
    WriteU16(uint16_t(count));
    m_Buffer->PutArray(bytes, uint16_t(count));
}

void MessageWriter::WriteWholeArray(ByteArray* bytes)
{
    // The clamp keeps a huge length from turning negative in int32_t; CheckBlock then refuses it
    // instead of part of the array being sent.
    WriteSizedBytes(bytes, bytes ? int32_t(std::min<uintptr_t>(bytes->Length(), uintptr_t(INT32_MAX))) : 0);
}

// ---- MessageReader

MessageReader* MessageReader::New()
{
    return New(NewBytes(NetworkBuffer::kInitialSize));
}

MessageReader* MessageReader::New(ByteArray* bytes)
{
    auto* reader = static_cast<MessageReader*>(KavexObjectNew(gKavexClassSlot<MessageReader>));
    Store(&reader->m_Buffer, NetworkBuffer::New(bytes));
    return reader;
}

uint16_t MessageReader::ReadU16()
{
    // The low byte is taken in a statement of its own, because C++ does not fix which operand of |
    // is evaluated first.
    const uint16_t low = m_Buffer->TakeByte();
    return uint16_t(low | (uint16_t(m_Buffer->TakeByte()) << 8));
}

uint32_t MessageReader::ReadU32()
{
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8)
        value |= uint32_t(m_Buffer->TakeByte()) << shift;
    return value;
}

float MessageReader::ReadFloat()
{
    return FloatBits::UIntToFloat(ReadU32());
}

uint64_t MessageReader::ReadU64()
{
    const uint64_t low = ReadU32();
    return low | (uint64_t(ReadU32()) << 32);
}

double MessageReader::ReadDouble()
{
    return FloatBits::ULongToDouble(ReadU64());
}

// Undoes both packed writers, with the first byte choosing the form. The bytes 249, 3 and 232 give
// 2288 + 768 + 232, which is 3288.
uint64_t MessageReader::ReadPacked(bool wide)
{
    const uint32_t first = m_Buffer->TakeByte();
    if (first <= 240)
        return first;
    if (first <= 248)
        return 240 + 256 * (first - 241) + m_Buffer->TakeByte();
    if (first == 249)
    {
        const uint64_t high = m_Buffer->TakeByte();
        return 2288 + 256 * high + m_Buffer->TakeByte();
    }
    // 250 announces 3 bytes, 251 four, up to 255 with eight; the 32-bit
    // form takes 4 after any first byte from 251.
    const int bytes = first == 250 ? 3 : wide ? int(first) - 247 : 4;
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(m_Buffer->TakeByte()) << (8 * i);
    return value;
}

NetworkObjectId MessageReader::ReadInstanceId()
{
    return NetworkObjectId{ReadVarUInt32()};
}

Vector2 MessageReader::ReadVector2()
{
    // No argument list holds more than one read, as the order in which arguments are evaluated is
    // unspecified. The composite readers below keep to this.
    const float x = ReadFloat();
    return Vector2(x, ReadFloat());
}

Vector3 MessageReader::ReadVector3()
{
    const float x = ReadFloat();
    const float y = ReadFloat();
    return Vector3(x, y, ReadFloat());
}

Vector4 MessageReader::ReadVector4()
{
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    return Vector4(x, y, z, ReadFloat());
}

Color MessageReader::ReadColor()
{
    const Vector4 v = ReadVector4();
    return Color(v.x, v.y, v.z, v.w);
}

Color32 MessageReader::ReadColor32()
{
    const uint8_t r = ReadU8();
    const uint8_t g = ReadU8();
    const uint8_t b = ReadU8();
    return Color32(r, g, b, ReadU8());
}

Quaternion MessageReader::ReadQuaternion()
{
    const Vector4 v = ReadVector4();
    return Quaternion(v.x, v.y, v.z, v.w);
}

Rect MessageReader::ReadRect()
{
    const Vector4 v = ReadVector4();
    return Rect(v.x, v.y, v.z, v.w);
}

Plane MessageReader::ReadPlane()
{
    const Vector3 normal = ReadVector3();
    return Plane(normal, ReadFloat());
}

Ray MessageReader::ReadRay()
{
    const Vector3 origin = ReadVector3();
    return Ray(origin, ReadVector3());
}

Matrix4x4 MessageReader::ReadMatrix4x4()
{
    Matrix4x4 m;
    for (float* value : {&m.m00, &m.m01, &m.m02, &m.m03, &m.m10, &m.m11, &m.m12, &m.m13, &m.m20, &m.m21, &m.m22, &m.m23, &m.m30, &m.m31,
                         &m.m32, &m.m33})
        *value = ReadFloat();
    return m;
}

AssetHash MessageReader::ReadAssetHash()
{
    AssetHash hash;
    for (uint8_t& byte : hash.bytes)
        byte = ReadU8();
    return hash;
}

namespace
{
// The server's table while a server runs, else the client's; the lookup
// that found nothing logs the id.
GameObject* FindReferenced(uint32_t id, bool serverFirst)
{
    GameObject* found = serverFirst && ReplicationServer::get_Active() ? ReplicationServer::FindObject(NetworkObjectId{id})
                                                                       : ClientObjectScene::FindLocalObject(NetworkObjectId{id});
    if (!found)
        NetworkLogDebug("ReadReference: no networked object with id " + std::to_string(id));
    return found;
}
} // namespace

Transform* MessageReader::ReadTransformRef()
{
    const uint32_t id = ReadVarUInt32();
    if (id == 0)
        return nullptr;
    // Passing false keeps the lookup in the client's table even while a server is active;
    // ReadGameObjectRef passes true.
    GameObject* found = FindReferenced(id, false);
    if (!found)
        return nullptr;
    static const KavexInternalCallSite<Transform*(GameObject*)> transformOf(&gKavexClassSlot<GameObject>, "get_transform", 0);
    return transformOf(found);
}

GameObject* MessageReader::ReadGameObjectRef()
{
    const uint32_t id = ReadVarUInt32();
    return id == 0 ? nullptr : FindReferenced(id, true);
}

// Gives null when the id was 0, when no object was found, or when the object has no
// NetworkIdentity. The id is consumed in each case.
NetworkIdentity* MessageReader::ReadIdentityRef()
{
    GameObject* found = ReadGameObjectRef();
    return found ? QuarnEngine::GetComponent<NetworkIdentity>(found) : nullptr;
}

// One scratch array and one encoding, made on first use, serve all readers, so calls of ReadText
// must not overlap.
ByteArray* MessageReader::s_TextScratch;
KavexObject* MessageReader::s_TextEncoding;

KavexString* MessageReader::ReadText()
{
    const uint16_t count = ReadU16();
    if (count == 0)
        return KavexStringNew("");
    if (count > kMaxStringBytes)
        RaiseOutOfRange("ReadString() too long: " + std::to_string(count));
    if (!s_TextScratch)
        Store(&s_TextScratch, NewBytes(kInitialTextScratch));
    if (s_TextScratch->Length() < count)
    {
        // Doubles from at least 1024: a count of 3000 goes through 2048 to 4096. The old bytes are
        // not copied, as TakeBytes fills the array anew.
        uint32_t length = s_TextScratch->Length();
        while (length < count)
            length *= 2;
        Store(&s_TextScratch, NewBytes(length));
    }
    m_Buffer->TakeBytes(s_TextScratch, count);
    if (!s_TextEncoding)
        Store(&s_TextEncoding, static_cast<KavexObject*>(CorlibEncodingUTF8()));
    // Passing count keeps the remains of a longer earlier text out of the string.
    return CorlibEncodingGetString(static_cast<System::Text::Encoding*>(s_TextEncoding), s_TextScratch->Data(), count);
}

ByteArray* MessageReader::ReadRawBytes(int32_t count)
{
    if (count < 0)
        RaiseArgumentOutOfRange("ReadBytes " + std::to_string(count));
    // TakeBytes would refuse the count too, but testing it here avoids first allocating an array
    // for bytes that are not there.
    if (uint64_t(get_Position()) + uint32_t(count) > uint64_t(get_Length()))
        RaiseOutOfRange("NetworkReader:ReadBytes out of range: (" + std::to_string(count) + ") " + m_Buffer->Describe());
    ByteArray* bytes = NewBytes(uint32_t(count));
    m_Buffer->TakeBytes(bytes, uint32_t(count));
    return bytes;
}

ByteArray* MessageReader::ReadSizedBytes()
{
    return ReadRawBytes(ReadU16());
}

// ---- registration

namespace
{
// Adds no fields; it supplies member functions that can be registered as managed constructors and
// run on an object already allocated.
struct NetworkBufferMembers : NetworkBuffer
{
    void ctor() { UseArray(NewBytes(kInitialSize)); }
    void ctorArray(ByteArray* bytes) { UseArray(bytes); }
    void Put(uint8_t value) { PutByte(value); }
};

struct MessageWriterMembers : MessageWriter
{
    void ctor() { Store(&m_Buffer, NetworkBuffer::New()); }
    void ctorArray(ByteArray* bytes) { Store(&m_Buffer, NetworkBuffer::New(bytes)); }
};

struct MessageReaderMembers : MessageReader
{
    void ctor() { Store(&m_Buffer, NetworkBuffer::New(NewBytes(NetworkBuffer::kInitialSize))); }
    void ctorArray(ByteArray* bytes) { Store(&m_Buffer, NetworkBuffer::New(bytes)); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkBuffer", NetworkBuffer, KavexObject)
    kx.Field("m_Bytes", &Self::m_Bytes, kKavexFieldPrivate);
    kx.Field("m_Cursor", &Self::m_Cursor, kKavexFieldPrivate);
    // Both constructors share the name .ctor and differ in their parameters.
    kx.Method<&NetworkBufferMembers::ctor>(".ctor");
    kx.Method<&NetworkBufferMembers::ctorArray>(".ctor");
    KX_METHOD(get_CurrentPosition)
    KX_METHOD(get_Capacity)
    KX_METHOD(TakeByte)
    KX_METHOD(TakeBytes)
    kx.Method<&NetworkBufferMembers::Put>("PutByte");
    KX_METHOD(PutBytes2)
    KX_METHOD(PutBytes4)
    KX_METHOD(PutBytes8)
    KX_METHOD(PutArray)
    KX_METHOD(PutArrayAt)
    KX_METHOD(StoreMessageSize)
    KX_METHOD(Rewind)
    KX_METHOD(UseArray)
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageWriter", MessageWriter, KavexObject)
    kx.Field("m_Buffer", &Self::m_Buffer, kKavexFieldPrivate);
    kx.Method<&MessageWriterMembers::ctor>(".ctor");
    kx.Method<&MessageWriterMembers::ctorArray>(".ctor");
    KX_METHOD(get_Position)
    KX_METHOD(BeginMessage)
    KX_METHOD(EndMessage)
    KX_METHOD(WriteString)
    KX_METHOD(WriteSizedBytes)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageReader", MessageReader, KavexObject)
    kx.Field("m_Buffer", &Self::m_Buffer, kKavexFieldPrivate);
    kx.StaticField("s_TextScratch", &MessageReader::s_TextScratch, kKavexFieldPrivate);
    kx.StaticField("s_TextEncoding", &MessageReader::s_TextEncoding, kKavexFieldPrivate);
    kx.Method<&MessageReaderMembers::ctor>(".ctor");
    kx.Method<&MessageReaderMembers::ctorArray>(".ctor");
    KX_METHOD(get_Position)
    KX_METHOD(ReadU8)
    KX_METHOD(ReadU16)
    KX_METHOD(ReadVarUInt32)
    KX_METHOD(ReadText)
    KX_METHOD(ReadRawBytes)
    KX_METHOD(ReadSizedBytes)
KX_END()
