// The package's message records and their wire order.
#include <string>
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/MessageBodies.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

namespace
{
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// Smallest wire size of one peer record: id, empty address, port, two flags
// and an empty entry list.
constexpr int32_t kSmallestPeerRecord = 1 + 2 + 1 + 1 + 1 + 1;
// Smallest wire size of one script entry: an empty name and the channel.
constexpr int32_t kSmallestScriptEntry = 2 + 1;

// A count read from the wire that cannot fit in the bytes left raises
// before anything is allocated for it.
void CheckCount(MessageReader* reader, uint32_t count, int32_t smallest)
{
    if (int64_t(count) * smallest > reader->Remaining())
        CorlibRaise("IndexOutOfRangeException",
                    ("NetworkReader: " + std::to_string(count) + " entries cannot fit in the " + std::to_string(reader->Remaining()) + " bytes left")
                        .c_str());
}
} // namespace

void TextBody::ReadFrom(MessageReader* reader)
{
    Store(&value, reader->ReadText());
}

void TextBody::WriteTo(MessageWriter* writer)
{
    writer->WriteString(value);
}

void IntegerBody::ReadFrom(MessageReader* reader)
{
    value = int32_t(reader->ReadVarUInt32());
}

void IntegerBody::WriteTo(MessageWriter* writer)
{
    writer->WriteVarUInt32(uint32_t(value));
}

void ErrorCodeBody::ReadFrom(MessageReader* reader)
{
    errorCode = reader->ReadU16();
}

void ErrorCodeBody::WriteTo(MessageWriter* writer)
{
    writer->WriteU16(uint16_t(errorCode));
}

void ShortValueBody::ReadFrom(MessageReader* reader)
{
    value = int16_t(reader->ReadU16());
}

void ShortValueBody::WriteTo(MessageWriter* writer)
{
    writer->WriteU16(uint16_t(value));
}

void CountAndBytesBody::ReadFrom(MessageReader* reader)
{
    value = int16_t(reader->ReadU16());
    Store(&data, reader->ReadSizedBytes());
    dataSize = int32_t(data->Length());
}

void CountAndBytesBody::WriteTo(MessageWriter* writer)
{
    writer->WriteU16(uint16_t(value));
    writer->WriteSizedBytes(data, dataSize);
}

void AuthorityChangeBody::ReadFrom(MessageReader* reader)
{
    connectionId = int32_t(reader->ReadVarUInt32());
    objectId = reader->ReadInstanceId();
    hasAuthority = reader->ReadBool();
}

void AuthorityChangeBody::WriteTo(MessageWriter* writer)
{
    writer->WriteVarUInt32(uint32_t(connectionId));
    writer->WriteInstanceId(objectId);
    writer->WriteBool(hasAuthority);
}

void PeerRecordBody::ReadFrom(MessageReader* reader)
{
    connectionId = int32_t(reader->ReadVarUInt32());
    Store(&address, reader->ReadText());
    port = int32_t(reader->ReadVarUInt32());
    isHost = reader->ReadBool();
    isYou = reader->ReadBool();
    const uint32_t count = reader->ReadVarUInt32();
    Store<PeerPlayerEntries>(&playerIds, nullptr);
    if (count == 0)
        return;
    CheckCount(reader, count, 2);
    auto* entries = static_cast<PeerPlayerEntries*>(KavexArrayNew(gKavexClassSlot<PeerPlayerEntry>, count));
    for (uint32_t i = 0; i < count; ++i)
    {
        (*entries)[i].objectId = reader->ReadInstanceId();
        (*entries)[i].playerControllerId = int16_t(reader->ReadVarUInt32());
    }
    Store(&playerIds, entries);
}

void PeerRecordBody::WriteTo(MessageWriter* writer)
{
    writer->WriteVarUInt32(uint32_t(connectionId));
    writer->WriteString(address);
    writer->WriteVarUInt32(uint32_t(port));
    writer->WriteBool(isHost);
    writer->WriteBool(isYou);
    if (!playerIds)
        return writer->WriteU8(0);
    writer->WriteVarUInt32(uint32_t(playerIds->Length()));
    for (uintptr_t i = 0; i < playerIds->Length(); ++i)
    {
        writer->WriteInstanceId((*playerIds)[i].objectId);
        writer->WriteVarUInt32(uint32_t(int32_t((*playerIds)[i].playerControllerId)));
    }
}

std::string PeerRecordBody::Describe() const
{
    return "PeerInfo conn:" + std::to_string(connectionId) + " addr:" + CorlibStringToUTF8(address) + ":" + std::to_string(port) +
           " host:" + (isHost ? "True" : "False") + " isYou:" + (isYou ? "True" : "False");
}

KavexString* PeerRecordBody::ToString()
{
    return CorlibStringFromUTF8(Describe());
}

void PeerListBody::ReadFrom(MessageReader* reader)
{
    oldServerConnectionId = int32_t(reader->ReadVarUInt32());
    const uint16_t count = reader->ReadU16();
    CheckCount(reader, count, kSmallestPeerRecord);
    auto* records = static_cast<PeerRecords*>(KavexArrayNew(gKavexClassSlot<PeerRecordBody>, count));
    Store(&peers, records);
    for (uint16_t i = 0; i < count; ++i)
    {
        PeerRecordBody* record = NewBody<PeerRecordBody>();
        KavexGCWriteBarrier(&(*records)[i], record);
        record->ReadFrom(reader);
    }
}

void PeerListBody::WriteTo(MessageWriter* writer)
{
    writer->WriteVarUInt32(uint32_t(oldServerConnectionId));
    const uint16_t count = peers ? uint16_t(std::min<uintptr_t>(peers->Length(), 0xFFFF)) : 0;
    writer->WriteU16(count);
    for (uint16_t i = 0; i < count; ++i)
        (*peers)[i]->WriteTo(writer);
}

void PlayerReattachBody::ReadFrom(MessageReader* reader)
{
    oldConnectionId = int32_t(reader->ReadVarUInt32());
    playerControllerId = int32_t(reader->ReadVarUInt32());
    objectId = reader->ReadInstanceId();
    Store(&payload, reader->ReadSizedBytes());
    payloadSize = int32_t(payload->Length());
}

void PlayerReattachBody::WriteTo(MessageWriter* writer)
{
    writer->WriteVarUInt32(uint32_t(oldConnectionId));
    writer->WriteVarUInt32(uint32_t(playerControllerId));
    writer->WriteInstanceId(objectId);
    writer->WriteSizedBytes(payload, payloadSize);
}

void SpawnAssetBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    assetId = reader->ReadAssetHash();
    position = reader->ReadVector3();
    Store(&payload, reader->ReadSizedBytes());
    if (reader->Remaining() >= 16)
        rotation = reader->ReadQuaternion();
}

void SpawnAssetBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteAssetHash(assetId);
    writer->WriteVector3(position);
    writer->WriteWholeArray(payload);
    writer->WriteQuaternion(rotation);
}

void SpawnSceneObjectBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    sceneId = reader->ReadSceneObjectId();
    position = reader->ReadVector3();
    Store(&payload, reader->ReadSizedBytes());
}

void SpawnSceneObjectBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteSceneObjectId(sceneId);
    writer->WriteVector3(position);
    writer->WriteWholeArray(payload);
}

void SpawnFinishedBody::ReadFrom(MessageReader* reader)
{
    state = reader->ReadVarUInt32();
}

void SpawnFinishedBody::WriteTo(MessageWriter* writer)
{
    writer->WriteVarUInt32(state);
}

void InstanceIdBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
}

void InstanceIdBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
}

void OwnerBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    playerControllerId = int32_t(reader->ReadVarUInt32());
}

void OwnerBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteVarUInt32(uint32_t(playerControllerId));
}

void AuthorityBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    authority = reader->ReadBool();
}

void AuthorityBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteBool(authority);
}

void InstancePayloadFlagBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    Store(&payload, reader->ReadSizedBytes());
    flag = reader->ReadBool();
    value = reader->ReadVarUInt32();
}

void InstancePayloadFlagBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteWholeArray(payload);
    writer->WriteBool(flag);
    writer->WriteVarUInt32(value);
}

void AnimatorStateBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    stateHash = int32_t(reader->ReadVarUInt32());
    normalizedTime = reader->ReadFloat();
    Store(&parameters, reader->ReadSizedBytes());
}

void AnimatorStateBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteVarUInt32(uint32_t(stateHash));
    writer->WriteFloat(normalizedTime);
    writer->WriteWholeArray(parameters);
}

void AnimatorParametersBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    Store(&parameters, reader->ReadSizedBytes());
}

void AnimatorParametersBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteWholeArray(parameters);
}

void AnimatorTriggerBody::ReadFrom(MessageReader* reader)
{
    objectId = reader->ReadInstanceId();
    triggerHash = int32_t(reader->ReadVarUInt32());
}

void AnimatorTriggerBody::WriteTo(MessageWriter* writer)
{
    writer->WriteInstanceId(objectId);
    writer->WriteVarUInt32(uint32_t(triggerHash));
}

void ReadyStateBody::ReadFrom(MessageReader* reader)
{
    slotId = reader->ReadU8();
    readyState = reader->ReadBool();
}

void ReadyStateBody::WriteTo(MessageWriter* writer)
{
    writer->WriteU8(slotId);
    writer->WriteBool(readyState);
}

void NameByteTableBody::ReadFrom(MessageReader* reader)
{
    const uint16_t count = reader->ReadU16();
    CheckCount(reader, count, kSmallestScriptEntry);
    auto* entries = static_cast<NameByteEntries*>(KavexArrayNew(gKavexClassSlot<NameByteEntry>, count));
    Store(&scripts, entries);
    for (uint16_t i = 0; i < count; ++i)
    {
        auto* entry = static_cast<NameByteEntry*>(KavexObjectNew(gKavexClassSlot<NameByteEntry>));
        KavexGCWriteBarrier(&(*entries)[i], entry);
        Store(&entry->name, reader->ReadText());
        entry->channel = reader->ReadU8();
    }
}

void NameByteTableBody::WriteTo(MessageWriter* writer)
{
    const uint16_t count = scripts ? uint16_t(std::min<uintptr_t>(scripts->Length(), 0xFFFF)) : 0;
    writer->WriteU16(count);
    for (uint16_t i = 0; i < count; ++i)
    {
        writer->WriteString((*scripts)[i]->name);
        writer->WriteU8((*scripts)[i]->channel);
    }
}

// ---- registration

namespace
{
constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;

// The constructor and the two overrides every record registers.
#define QUARN_BODY_MEMBERS()                                                                                                                 \
    kx.Flags(kKavexClassPublic);                                                                                                             \
    kx.Method<&BodyMembers<Self>::ctor>(".ctor");                                                                                           \
    kx.Method<&BodyMembers<Self>::Read>("ReadFrom", kVirtual);                                                                              \
    kx.Method<&BodyMembers<Self>::Write>("WriteTo", kVirtual);

template <class Body>
struct BodyMembers : Body
{
    void ctor() {}
    void Read(MessageReader* reader) { Body::ReadFrom(reader); }
    void Write(MessageWriter* writer) { Body::WriteTo(writer); }
};

struct IntegerBodyMembers : IntegerBody
{
    void ctorValue(int32_t v) { value = v; }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "TextBody", TextBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(value)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "IntegerBody", IntegerBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    kx.Method<&IntegerBodyMembers::ctorValue>(".ctor");
    KX_FIELD(value)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NoFieldsBody", NoFieldsBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReadyBody", ReadyBody, NoFieldsBody)
    kx.Flags(kKavexClassPublic);
    kx.Method<&BodyMembers<Self>::ctor>(".ctor");
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NotReadyBody", NotReadyBody, NoFieldsBody)
    kx.Flags(kKavexClassPublic);
    kx.Method<&BodyMembers<Self>::ctor>(".ctor");
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ErrorCodeBody", ErrorCodeBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(errorCode)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ShortValueBody", ShortValueBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(value)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "CountAndBytesBody", CountAndBytesBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(value)
    KX_FIELD(data)
    KX_FIELD(dataSize)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AuthorityChangeBody", AuthorityChangeBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(connectionId)
    KX_FIELD(objectId)
    KX_FIELD(hasAuthority)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PeerPlayerEntry", PeerPlayerEntry, System::ValueType)
    KX_FIELD(objectId)
    KX_FIELD(playerControllerId)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PeerRecordBody", PeerRecordBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(connectionId)
    KX_FIELD(address)
    KX_FIELD(port)
    KX_FIELD(isHost)
    KX_FIELD(isYou)
    KX_FIELD(playerIds)
    kx.Method<&Self::ToString>("ToString", kVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PeerListBody", PeerListBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(oldServerConnectionId)
    KX_FIELD(peers)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PlayerReattachBody", PlayerReattachBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(oldConnectionId)
    KX_FIELD(playerControllerId)
    KX_FIELD(objectId)
    KX_FIELD(payload)
    KX_FIELD(payloadSize)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SpawnAssetBody", SpawnAssetBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(assetId)
    KX_FIELD(position)
    KX_FIELD(payload)
    KX_FIELD(rotation)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SpawnSceneObjectBody", SpawnSceneObjectBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(sceneId)
    KX_FIELD(position)
    KX_FIELD(payload)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SpawnFinishedBody", SpawnFinishedBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(state)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "InstanceIdBody", InstanceIdBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "OwnerBody", OwnerBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(playerControllerId)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AuthorityBody", AuthorityBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(authority)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "InstancePayloadFlagBody", InstancePayloadFlagBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(payload)
    KX_FIELD(flag)
    KX_FIELD(value)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AnimatorStateBody", AnimatorStateBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(stateHash)
    KX_FIELD(normalizedTime)
    KX_FIELD(parameters)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AnimatorParametersBody", AnimatorParametersBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(parameters)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AnimatorTriggerBody", AnimatorTriggerBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(objectId)
    KX_FIELD(triggerHash)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReadyStateBody", ReadyStateBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(slotId)
    KX_FIELD(readyState)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NameByteEntry", NameByteEntry, KavexObject)
    KX_FIELD(name)
    KX_FIELD(channel)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NameByteTableBody", NameByteTableBody, NetworkMessageBase)
    QUARN_BODY_MEMBERS()
    KX_FIELD(scripts)
KX_END()
