#pragma once
// The fixed records most messages of the package carry. Each writes its
// fields in the order listed and reads them back in the same order; the
// package keeps one of each per purpose and refills it for every message.
// ReadFrom and WriteTo here are the records' own overrides, so callers that
// know the record's class reach them without the runtime's dispatch.
#include "managed/networking/NetworkingTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine::Networking
{
struct TextBody : NetworkMessageBase
{
    KavexString* value;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// The value packed (type 44).
struct IntegerBody : NetworkMessageBase
{
    int32_t value;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

struct NoFieldsBody : NetworkMessageBase
{
    void ReadFrom(MessageReader*) {}
    void WriteTo(MessageWriter*) {}
};
// Type 35 and type 36.
struct ReadyBody : NoFieldsBody {};
struct NotReadyBody : NoFieldsBody {};

// Written and read as u16 (type 34).
struct ErrorCodeBody : NetworkMessageBase
{
    int32_t errorCode;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// A player controller id as u16 (type 38).
struct ShortValueBody : NetworkMessageBase
{
    int16_t value;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// A u16 value and a block; reading takes the size from the block (type 37).
struct CountAndBytesBody : NetworkMessageBase
{
    int16_t value;
    ByteArray* data;
    int32_t dataSize;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 18.
struct AuthorityChangeBody : NetworkMessageBase
{
    int32_t connectionId;
    NetworkObjectId objectId;
    bool hasAuthority;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// One player of a peer: its object and controller id.
struct PeerPlayerEntry
{
    NetworkObjectId objectId;
    int16_t playerControllerId;
};
using PeerPlayerEntries = KavexArrayOf<PeerPlayerEntry>;

struct PeerRecordBody : NetworkMessageBase
{
    int32_t connectionId;
    KavexString* address;
    int32_t port;
    bool isHost;
    // Set by the receiver on the record that describes itself.
    bool isYou;
    // Null when the peer has no players.
    PeerPlayerEntries* playerIds;

    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
    KavexString* ToString();
    std::string Describe() const;
};
using PeerRecords = KavexArrayOf<PeerRecordBody*>;

// Type 11.
struct PeerListBody : NetworkMessageBase
{
    int32_t oldServerConnectionId;
    PeerRecords* peers;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 47.
struct PlayerReattachBody : NetworkMessageBase
{
    int32_t oldConnectionId;
    int32_t playerControllerId;
    NetworkObjectId objectId;
    ByteArray* payload;
    int32_t payloadSize;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 3. The rotation is read only when 16 bytes are left after the
// payload; otherwise it keeps what it held.
struct SpawnAssetBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    AssetHash assetId;
    Vector3 position;
    ByteArray* payload;
    Quaternion rotation;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 10.
struct SpawnSceneObjectBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    SceneObjectId sceneId;
    Vector3 position;
    ByteArray* payload;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// 0 when spawning starts, 1 when it is done.
struct SpawnFinishedBody : NetworkMessageBase
{
    uint32_t state;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Types 1 (destroy) and 13 (hide).
struct InstanceIdBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 4.
struct OwnerBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    int32_t playerControllerId;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

struct AuthorityBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    bool authority;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

struct InstancePayloadFlagBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    ByteArray* payload;
    bool flag;
    uint32_t value;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 40.
struct AnimatorStateBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    int32_t stateHash;
    float normalizedTime;
    ByteArray* parameters;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 41.
struct AnimatorParametersBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    ByteArray* parameters;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 42.
struct AnimatorTriggerBody : NetworkMessageBase
{
    NetworkObjectId objectId;
    int32_t triggerHash;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// Type 43.
struct ReadyStateBody : NetworkMessageBase
{
    uint8_t slotId;
    bool readyState;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// One script's name and channel.
struct NameByteEntry : KavexObject
{
    KavexString* name;
    uint8_t channel;
};
using NameByteEntries = KavexArrayOf<NameByteEntry*>;

// Type 14: the script checksum table.
struct NameByteTableBody : NetworkMessageBase
{
    NameByteEntries* scripts;
    void ReadFrom(MessageReader* reader);
    void WriteTo(MessageWriter* writer);
};

// A new record of the class, as its constructor leaves it.
template <class Body>
Body* NewBody()
{
    return static_cast<Body*>(KavexObjectNew(gKavexClassSlot<Body>));
}

// The handler's reused record, made on first use, read from the reader.
template <class Body>
Body* ReadIntoReused(Body*& slot, MessageReader* reader)
{
    if (!slot)
        KavexGCWriteBarrier(&slot, NewBody<Body>());
    slot->ReadFrom(reader);
    return slot;
}
} // namespace QuarnEngine::Networking
