#pragma once
// The high-level networking package ("QuarnEngine.Networking.dll"): the log
// filter every class guards its logs with, the growable buffer under the
// message writer and reader, the base of the message records, and the small
// identifiers that name assets and networked objects on both sides.
#include <cstdint>
#include <string>
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/SceneObjectId.h"
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine
{
struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct Color;
struct Color32;
struct Rect;
struct Plane;
struct Ray;
struct Matrix4x4;
struct GameObject;
struct Transform;
} // namespace QuarnEngine

inline constexpr const char kNetworkingImage[] = "QuarnEngine.Networking.dll";

namespace QuarnEngine::Networking
{
using ByteArray = KavexArrayOf<uint8_t>;

// The package-wide log level: 0 developer, 1 debug, 2 info, 3 warning,
// 4 error, 5 fatal; 6 or more silences everything.
struct LogFilter : KavexObject
{
    static int32_t currentLogLevel;

    static int32_t get_currentLogLevel() { return currentLogLevel; }
    static void set_currentLogLevel(int32_t level) { currentLogLevel = level; }
    static bool get_IsDeveloperEnabled() { return currentLogLevel < 1; }
    static bool get_IsDebugEnabled() { return currentLogLevel < 2; }
    static bool get_IsInfoEnabled() { return currentLogLevel < 3; }
    static bool get_IsWarningEnabled() { return currentLogLevel < 4; }
    static bool get_IsErrorEnabled() { return currentLogLevel < 5; }
    static bool get_IsFatalEnabled() { return currentLogLevel < 6; }
};

// The package's guarded logs: developer, debug and info lines go to the
// plain log, warnings and errors to theirs, each only when its level passes.
void NetworkLogDeveloper(const std::string& text);
void NetworkLogDebug(const std::string& text);
void NetworkLogInfo(const std::string& text);
void NetworkLogWarning(const std::string& text);
void NetworkLogError(const std::string& text);

// Display texts of the message types for logs and statistics.
struct MessageTypeNames : KavexObject
{
    static constexpr int32_t kCount = 48;
    static KavexString* TypeLabel(int16_t type);
};

// A byte range of an array, without copying.
struct ByteSegment
{
    ByteArray* array;
    int32_t offset;
    int32_t count;
};

// The growable byte array with one read/write position under the message
// writer and reader. A writer's content is the bytes before the position.
struct NetworkBuffer : KavexObject
{
    ByteArray* m_Bytes;
    uint32_t m_Cursor;

    static constexpr int32_t kInitialSize = 64;
    // Past this size every further growth step logs a warning.
    static constexpr uint32_t kLargeSize = 0x8000000;

    static NetworkBuffer* New();
    // Reads or writes the caller's array in place.
    static NetworkBuffer* New(ByteArray* bytes);

    uint32_t get_CurrentPosition() const { return m_Cursor; }
    int32_t get_Capacity() const;

    uint8_t TakeByte()
    {
        if (m_Bytes && m_Cursor < m_Bytes->Length())
            return m_Bytes->Data()[m_Cursor++];
        RaiseReadPastEnd();
    }
    void TakeBytes(ByteArray* destination, uint32_t count);
    ByteSegment ContentView() const { return {m_Bytes, 0, int32_t(m_Cursor)}; }

    void PutByte(uint8_t value)
    {
        uint8_t* at = Room(1);
        at[0] = value;
    }
    void PutBytes2(uint8_t b0, uint8_t b1)
    {
        uint8_t* at = Room(2);
        at[0] = b0;
        at[1] = b1;
    }
    void PutBytes4(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
    {
        uint8_t* at = Room(4);
        at[0] = b0;
        at[1] = b1;
        at[2] = b2;
        at[3] = b3;
    }
    void PutBytes8(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7);
    void PutArray(ByteArray* source, uint16_t count);
    void PutArrayAt(ByteArray* source, uint16_t targetOffset, uint16_t count);
    // The payload size (position - 4) into bytes 0-1 of the message header.
    void StoreMessageSize();
    void Rewind() { m_Cursor = 0; }
    void UseArray(ByteArray* bytes);
    KavexString* ToString();
    std::string Describe() const;

    // Makes room so that `need` bytes fit with one byte to spare.
    void EnsureRoom(uint32_t need);
    // Room for count more bytes: where they go; the position moves past them.
    uint8_t* Room(uint32_t count)
    {
        const uint32_t need = m_Cursor + count;
        if (!m_Bytes || need >= m_Bytes->Length())
            EnsureRoom(need);
        uint8_t* at = m_Bytes->Data() + m_Cursor;
        m_Cursor = need;
        return at;
    }
    [[noreturn]] void RaiseReadPastEnd() const;
};

struct MessageWriter;
struct MessageReader;
struct NetworkIdentity;
struct AssetHash;
struct NetworkObjectId;

// The base of every message record written to and read from the wire.
struct NetworkMessageBase : KavexObject
{
    // Calls the record's own virtual ReadFrom / WriteTo through the runtime.
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Writes messages: BeginMessage, the body, EndMessage. Numbers low byte first.
struct MessageWriter : KavexObject
{
    NetworkBuffer* m_Buffer;

    static constexpr int32_t kMaxStringBytes = 32767;
    static constexpr int32_t kMaxBlockBytes = 65535;

    static MessageWriter* New();
    static MessageWriter* New(ByteArray* bytes);

    uint32_t get_Position() const { return m_Buffer->m_Cursor; }
    void Rewind() { m_Buffer->Rewind(); }
    ByteArray* CopyBytes();
    ByteSegment Segment() const { return m_Buffer->ContentView(); }
    ByteArray* get_BackingArray() const { return m_Buffer->m_Bytes; }

    void BeginMessage(int16_t type);
    void EndMessage() { m_Buffer->StoreMessageSize(); }

    void WriteU8(uint8_t value) { m_Buffer->PutByte(value); }
    void WriteBool(bool value) { m_Buffer->PutByte(value ? 1 : 0); }
    void WriteU16(uint16_t value);
    void WriteI16(int16_t value) { WriteU16(uint16_t(value)); }
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(uint32_t(value)); }
    void WriteFloat(float value);
    void WriteI8(int8_t value) { m_Buffer->PutByte(uint8_t(value)); }
    // A character's low 8 bits.
    void WriteChar(char16_t value) { m_Buffer->PutByte(uint8_t(value)); }
    void WriteU64(uint64_t value);
    void WriteI64(int64_t value) { WriteU64(uint64_t(value)); }
    void WriteDouble(double value);
    void WriteVarUInt32(uint32_t value);
    void WriteVarUInt64(uint64_t value);
    void WriteInstanceId(NetworkObjectId id);
    void WriteSceneObjectId(SceneObjectId id) { WriteVarUInt32(id.m_Value); }
    void WriteVector2(const Vector2& value);
    void WriteVector3(const Vector3& value);
    void WriteVector4(const Vector4& value);
    // Four floats in order: the four-float values share it.
    void WriteFloats(float a, float b, float c, float d);
    void WriteColor(const Color& value);
    void WriteColor32(const Color32& value);
    void WriteQuaternion(const Quaternion& value);
    // xMin, yMin, width, height.
    void WriteRect(const Rect& value);
    void WritePlane(const Plane& value);
    void WriteRay(const Ray& value);
    // Row by row: m00, m01, m02, m03, m10, ...
    void WriteMatrix4x4(const Matrix4x4& value);
    void WriteAssetHash(const AssetHash& hash);
    // The packed instance id of the identity, or of the identity on the
    // object; the single byte 0 for none (with a warning naming an object
    // that has no identity).
    void WriteIdentity(NetworkIdentity* identity);
    void WriteGameObject(GameObject* gameObject);
    void WriteTransform(Transform* transform);
    // A null string writes u16 0; more than 32767 UTF-8 bytes raise.
    void WriteString(KavexString* text);
    // Blocks of 65536 bytes or more, negative counts and arrays shorter than
    // the count raise and write nothing: a block the peer cannot find the end
    // of would garble every field after it.
    void WriteBytes(ByteArray* bytes, int32_t count);
    // count bytes from the array's start to the absolute offset; the position
    // moves to offset + count when that lies beyond it.
    void WriteBytesAt(ByteArray* bytes, int32_t offset, int32_t count);
    // u16 count then the bytes; a null array or count 0 writes u16 0 only.
    void WriteSizedBytes(ByteArray* bytes, int32_t count);
    void WriteWholeArray(ByteArray* bytes);
    // Raises unless count bytes of the array may go into one block.
    static void CheckBlock(ByteArray* bytes, int32_t count);
    void WriteMessage(NetworkMessageBase* message) { message->WriteTo(this); }
};

// Reads a message's fields in the order they were written; reading past the
// end raises an index-out-of-range error naming the buffer.
struct MessageReader : KavexObject
{
    NetworkBuffer* m_Buffer;

    static constexpr int32_t kMaxStringBytes = 32767;

    static MessageReader* New();
    static MessageReader* New(ByteArray* bytes);

    uint32_t get_Position() const { return m_Buffer->m_Cursor; }
    int32_t get_Length() const { return m_Buffer->get_Capacity(); }
    void Rewind() { m_Buffer->Rewind(); }
    void ResetTo(ByteArray* bytes) { m_Buffer->UseArray(bytes); }

    uint8_t ReadU8() { return m_Buffer->TakeByte(); }
    bool ReadBool() { return m_Buffer->TakeByte() == 1; }
    uint16_t ReadU16();
    int16_t ReadI16() { return int16_t(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return int32_t(ReadU32()); }
    float ReadFloat();
    int8_t ReadI8() { return int8_t(m_Buffer->TakeByte()); }
    char16_t ReadChar8() { return char16_t(m_Buffer->TakeByte()); }
    uint64_t ReadU64();
    int64_t ReadI64() { return int64_t(ReadU64()); }
    double ReadDouble();
    uint32_t ReadVarUInt32() { return uint32_t(ReadPacked(false)); }
    uint64_t ReadVarUInt64() { return ReadPacked(true); }
    // The package's variable-length number, 1 to 5 bytes (9 when wide).
    uint64_t ReadPacked(bool wide);
    NetworkObjectId ReadInstanceId();
    SceneObjectId ReadSceneObjectId() { return SceneObjectId{ReadVarUInt32()}; }
    Vector2 ReadVector2();
    Vector3 ReadVector3();
    Vector4 ReadVector4();
    Color ReadColor();
    Color32 ReadColor32();
    Quaternion ReadQuaternion();
    Rect ReadRect();
    // The normal and the direction come back normalised.
    Plane ReadPlane();
    Ray ReadRay();
    Matrix4x4 ReadMatrix4x4();
    AssetHash ReadAssetHash();
    // Object references by instance id: 0 is no object, without a lookup;
    // an id no table knows is null after a debug line naming it.
    Transform* ReadTransformRef();
    GameObject* ReadGameObjectRef();
    NetworkIdentity* ReadIdentityRef();
    // The shared text scratch: n bytes are decoded from it, never from a
    // fresh array; it grows by doubling from 1024 bytes.
    static ByteArray* s_TextScratch;
    // The UTF-8 encoding every reader decodes with, made once.
    static KavexObject* s_TextEncoding;
    KavexString* ReadText();
    ByteArray* ReadRawBytes(int32_t count);
    ByteArray* ReadSizedBytes();
    // Bytes left before the end (of the message, for a handler's reader).
    int32_t Remaining() const { return get_Length() - int32_t(get_Position()); }
    void ReadMessage(NetworkMessageBase* message) { message->ReadFrom(this); }
};

// Bit reinterpretation of integers as floating-point numbers.
struct FloatBits : KavexObject
{
    static float UIntToFloat(uint32_t bits);
    static double ULongToDouble(uint64_t bits);
};

// Texts for diagnostics.
struct NetworkCompat : KavexObject
{
    // The name of the method the delegate calls ("" for none).
    static KavexString* GetMethodName(KavexObject* callback);
    // The socket error code in decimal.
    static KavexString* GetErrorCodeText(KavexObject* socketException);
};

// Markers without behaviour: members that run only on the server side, and
// those that run only on the client side, of a networked object; and the
// same for the callbacks a game's subclass implements.
struct ServerSideAttribute : System::Attribute {};
struct ClientSideAttribute : System::Attribute {};
struct ServerSideCallbackAttribute : System::Attribute {};
struct ClientSideCallbackAttribute : System::Attribute {};

// The 16-byte identifier of a spawnable asset; all zero means none.
// The hash's 16 bytes as a fixed buffer: the form in which scenes and
// prefabs store them.
struct AssetHashBytes
{
    uint8_t FixedElementField;
    uint8_t m_Rest[15];
};

struct AssetHash
{
    union
    {
        uint8_t bytes[16];
        AssetHashBytes m_Bytes;
    };

    void Reset();
    bool IsValid() const;
    static int32_t HexDigitValue(char16_t character);
    static AssetHash Parse(KavexString* text);
    static AssetHash Parse(const std::string& text);
    std::string Text() const;
    bool operator==(const AssetHash& other) const;
};

// The 32-bit id the server gives every networked object.
struct NetworkObjectId
{
    uint32_t m_Value;

    static const NetworkObjectId Invalid;
    static const NetworkObjectId Zero;

    uint32_t Value() const { return m_Value; }
    bool IsEmpty() const { return m_Value == 0; }
    int32_t GetHashCode() const { return int32_t(m_Value); }
    // True only for a boxed NetworkObjectId of the same value.
    bool EqualsObject(KavexObject* other) const;
    std::string Text() const { return std::to_string(m_Value); }
    bool operator==(NetworkObjectId other) const { return m_Value == other.m_Value; }
    bool operator!=(NetworkObjectId other) const { return m_Value != other.m_Value; }
};
} // namespace QuarnEngine::Networking
