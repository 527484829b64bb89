// The handler table and the message bodies' wire bytes.
#include "managed/networking/MessageBodies.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"

using namespace NetworkingTests;

namespace
{
using HandlerTableTest = NetworkingTest;
using MessageBodiesTest = NetworkingTest;

TEST_F(HandlerTableTest, PublicRegistrationKeepsOffSystemTypesAndReplaces)
{
    Net::MessageHandlerTable* table = Net::MessageHandlerTable::New();
    Net::MessageHandler* first = HandlerCalling([](Net::ReceivedMessage*) {});
    Net::MessageHandler* second = HandlerCalling([](Net::ReceivedMessage*) {});
    {
        ScopedLogCapture capture;
        // Type 5 is a system type: SetHandler must refuse it even with a valid handler.
        table->SetHandler(5, first);
        EXPECT_EQ(table->FindHandler(5), nullptr);
        table->SetHandler(32, nullptr);
        EXPECT_EQ(table->FindHandler(32), nullptr);
        // A null handler is refused on this path too, so each of the three calls logs once and
        // adds nothing.
        table->AddHandlerIfAbsent(33, nullptr);
        EXPECT_EQ(capture.Count(), 3u);
    }
    // The same type that SetHandler refused is accepted here; this is the way in for system types.
    table->AddHandlerIfAbsent(5, first);
    EXPECT_EQ(table->FindHandler(5), first);

    table->SetHandler(40, first);
    // SetHandler replaces what is there, while AddHandlerIfAbsent below keeps the first.
    table->SetHandler(40, second);
    EXPECT_EQ(table->FindHandler(40), second);
    table->AddHandlerIfAbsent(41, first);
    table->AddHandlerIfAbsent(41, second);
    EXPECT_EQ(table->FindHandler(41), first);
    // Types 5, 40 and 41; registering a type twice does not add an entry.
    EXPECT_EQ(table->get_Handlers()->get_Count(), 3);

    table->RemoveHandler(41);
    EXPECT_EQ(table->FindHandler(41), nullptr);
    table->RemoveAll();
    EXPECT_EQ(table->get_Handlers()->get_Count(), 0);
    EXPECT_EQ(table->FindHandler(40), nullptr);
}

// Gives the body's own bytes, with no length or type in front, and without the writer's spare
// capacity.
std::vector<uint8_t> BytesOf(Net::NetworkMessageBase* body)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    body->WriteTo(writer);
    Net::ByteArray* bytes = writer->CopyBytes();
    return std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->Length());
}

// Reads the bytes into a new body, or into the one passed. Passing one lets a test see which
// fields a short message leaves untouched.
template <class Body>
Body* ReadBack(const std::vector<uint8_t>& bytes, Body* into = nullptr)
{
    Body* body = into ? into : Net::NewBody<Body>();
    // Through the runtime's dispatch, as a handler's ReadInto does.
    static_cast<Net::NetworkMessageBase*>(body)->ReadFrom(Net::MessageReader::New(ArrayOf(bytes)));
    return body;
}

TEST_F(MessageBodiesTest, BodiesHaveTheirBytes)
{
    auto* integer = Net::NewBody<Net::IntegerBody>();
    integer->value = 300;
    // The value is packed: up to 240 it takes one byte, while 300 becomes 0xF1 for a base of 240
    // and 0x3C for the other 60.
    EXPECT_EQ(BytesOf(integer), (std::vector<uint8_t>{0xF1, 0x3C}));
    EXPECT_EQ(ReadBack<Net::IntegerBody>({0xF1, 0x3C})->value, 300);

    auto* ready = Net::NewBody<Net::ReadyStateBody>();
    ready->slotId = 2;
    ready->readyState = true;
    EXPECT_EQ(BytesOf(ready), (std::vector<uint8_t>{0x02, 0x01}));

    auto* text = Net::NewBody<Net::TextBody>();
    // A text that was never set is written as length 0 and comes back as an empty string, not
    // null.
    EXPECT_EQ(BytesOf(text), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(CorlibStringToUTF8(ReadBack<Net::TextBody>({0, 0})->value), "");

    auto* peer = Net::NewBody<Net::PeerRecordBody>();
    peer->connectionId = 3;
    peer->address = KavexStringNew("a");
    peer->port = 9;
    peer->isHost = true;
    // Id 3, the string length 1 in two bytes, 'a', port 9, the host flag 1, one more byte that is
    // 0 here, and last the number of entries in one byte.
    const std::vector<uint8_t> noEntries{3, 1, 0, 'a', 9, 1, 0, 0};
    EXPECT_EQ(BytesOf(peer), noEntries);
    // A count of zero leaves the array null instead of making an empty one, so a reader of this
    // field must check for null.
    EXPECT_EQ(ReadBack<Net::PeerRecordBody>(noEntries)->playerIds, nullptr);
    auto* entries = static_cast<Net::PeerPlayerEntries*>(KavexArrayNew(gKavexClassSlot<Net::PeerPlayerEntry>, 1));
    (*entries)[0] = {Net::NetworkObjectId{7}, -1};
    peer->playerIds = entries;
    std::vector<uint8_t> oneEntry = noEntries;
    // The last byte is the entry count, so raising it to 1 and appending one entry gives the full
    // message. In the entry, 0x07 is the object id, and -1 is packed as 0xFB followed by four
    // bytes of 0xFF.
    oneEntry.back() = 1;
    oneEntry.insert(oneEntry.end(), {0x07, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(BytesOf(peer), oneEntry);
    Net::PeerRecordBody* back = ReadBack<Net::PeerRecordBody>(oneEntry);
    ASSERT_NE(back->playerIds, nullptr);
    ASSERT_EQ(back->playerIds->Length(), 1u);
    EXPECT_EQ((*back->playerIds)[0].objectId.Value(), 7u);
    EXPECT_EQ((*back->playerIds)[0].playerControllerId, -1);
    EXPECT_NE(back->Describe().find("conn:3"), std::string::npos);

    // A block kept beside its length writes that many bytes and reads the
    // length back from the array.
    auto* counted = Net::NewBody<Net::CountAndBytesBody>();
    counted->value = 4;
    counted->data = ArrayOf({1, 2, 3});
    // One less than the array holds, to show that this field and not the array's length decides
    // how much is written: 1 and 2 go out, 3 does not.
    counted->dataSize = 2;
    EXPECT_EQ(BytesOf(counted), (std::vector<uint8_t>{4, 0, 2, 0, 1, 2}));
    EXPECT_EQ(ReadBack<Net::CountAndBytesBody>({4, 0, 2, 0, 1, 2})->dataSize, 2);
    EXPECT_EQ(ReadBack<Net::CountAndBytesBody>({4, 0, 0, 0})->dataSize, 0);
}

TEST_F(MessageBodiesTest, EveryBodyRoundTrips)
{
    auto* asset = Net::NewBody<Net::SpawnAssetBody>();
    asset->objectId = {500};
    // The last of the 16 id bytes is set, so a hash that was cut short on the way would be
    // noticed.
    asset->assetId.bytes[15] = 0xAB;
    asset->position = QuarnEngine::Vector3(1, 2, 3);
    asset->payload = ArrayOf({9, 8});
    asset->rotation = QuarnEngine::Quaternion(0, 1, 0, 0);
    Net::SpawnAssetBody* assetBack = ReadBack<Net::SpawnAssetBody>(BytesOf(asset));
    EXPECT_EQ(assetBack->objectId.Value(), 500u);
    EXPECT_EQ(assetBack->assetId.bytes[15], 0xAB);
    EXPECT_EQ(assetBack->position.z, 3.0f);
    EXPECT_EQ(assetBack->payload->Length(), 2u);
    EXPECT_EQ(assetBack->rotation.y, 1.0f);
    // Ending right after the payload keeps the rotation it held.
    std::vector<uint8_t> noRotation = BytesOf(asset);
    // Takes off the rotation, which is four floats of 4 bytes each at the very end.
    noRotation.resize(noRotation.size() - 16);
    assetBack->rotation = QuarnEngine::Quaternion(0, 0, 0, 1);
    // Reads over the same body, whose w was just set to 1. The fresh bytes held a rotation with w
    // of 0, so finding 1 shows that the body's own value was kept.
    ReadBack(noRotation, assetBack);
    EXPECT_EQ(assetBack->rotation.w, 1.0f);

    auto* scene = Net::NewBody<Net::SpawnSceneObjectBody>();
    scene->objectId = {2};
    scene->sceneId = {3000};
    Net::SpawnSceneObjectBody* sceneBack = ReadBack<Net::SpawnSceneObjectBody>(BytesOf(scene));
    EXPECT_EQ(sceneBack->sceneId.Value(), 3000u);
    // The payload was never set, yet it comes back as an empty array and not as null, unlike the
    // peer's entries above.
    EXPECT_EQ(sceneBack->payload->Length(), 0u);

    auto* list = Net::NewBody<Net::PeerListBody>();
    list->oldServerConnectionId = 1;
    list->peers = static_cast<Net::PeerRecords*>(KavexArrayNew(gKavexClassSlot<Net::PeerRecordBody>, 2));
    // The array starts with null elements, so each record is made before its port is set. The
    // ports 7000 and 7001 also show that the order is kept.
    for (uintptr_t i = 0; i < 2; ++i)
    {
        (*list->peers)[i] = Net::NewBody<Net::PeerRecordBody>();
        (*list->peers)[i]->port = int32_t(7000 + i);
    }
    Net::PeerListBody* listBack = ReadBack<Net::PeerListBody>(BytesOf(list));
    ASSERT_EQ(listBack->peers->Length(), 2u);
    EXPECT_EQ((*listBack->peers)[1]->port, 7001);
    EXPECT_EQ(CorlibStringToUTF8((*listBack->peers)[1]->address), "");

    auto* reattach = Net::NewBody<Net::PlayerReattachBody>();
    reattach->oldConnectionId = 4;
    reattach->playerControllerId = 2;
    reattach->objectId = {99};
    reattach->payload = ArrayOf({5, 5, 5});
    reattach->payloadSize = 3;
    Net::PlayerReattachBody* reattachBack = ReadBack<Net::PlayerReattachBody>(BytesOf(reattach));
    EXPECT_EQ(reattachBack->objectId.Value(), 99u);
    EXPECT_EQ(reattachBack->payloadSize, 3);

    auto* change = Net::NewBody<Net::AuthorityChangeBody>();
    change->connectionId = 6;
    change->objectId = {8};
    change->hasAuthority = true;
    // Small ids pack into one byte each, and the flag takes one more.
    EXPECT_EQ(BytesOf(change), (std::vector<uint8_t>{6, 8, 1}));
    EXPECT_TRUE(ReadBack<Net::AuthorityChangeBody>({6, 8, 1})->hasAuthority);

    auto* owner = Net::NewBody<Net::OwnerBody>();
    owner->objectId = {1};
    owner->playerControllerId = 2;
    EXPECT_EQ(BytesOf(owner), (std::vector<uint8_t>{1, 2}));
    auto* authority = Net::NewBody<Net::AuthorityBody>();
    authority->objectId = {1};
    authority->authority = true;
    EXPECT_EQ(BytesOf(authority), (std::vector<uint8_t>{1, 1}));
    auto* flagged = Net::NewBody<Net::InstancePayloadFlagBody>();
    flagged->objectId = {1};
    flagged->flag = true;
    flagged->value = 241;
    // Object id 1, two zero bytes for what was left unset, the flag, and 241 packed as 0xF1 and
    // 0x01, that is 240 plus 1.
    EXPECT_EQ(BytesOf(flagged), (std::vector<uint8_t>{1, 0, 0, 1, 0xF1, 0x01}));
    EXPECT_EQ(ReadBack<Net::InstancePayloadFlagBody>({1, 0, 0, 1, 0xF1, 0x01})->value, 241u);

    auto* state = Net::NewBody<Net::AnimatorStateBody>();
    state->objectId = {3};
    // A negative hash has all its high bits set, so it checks that the full width survives the
    // trip.
    state->stateHash = -1;
    state->normalizedTime = 0.5f;
    Net::AnimatorStateBody* stateBack = ReadBack<Net::AnimatorStateBody>(BytesOf(state));
    EXPECT_EQ(stateBack->stateHash, -1);
    EXPECT_EQ(stateBack->normalizedTime, 0.5f);
    auto* parameters = Net::NewBody<Net::AnimatorParametersBody>();
    parameters->objectId = {3};
    parameters->parameters = ArrayOf({1});
    // Id 3, then the array's length in two bytes with the low one first, then its single byte.
    EXPECT_EQ(BytesOf(parameters), (std::vector<uint8_t>{3, 1, 0, 1}));
    auto* trigger = Net::NewBody<Net::AnimatorTriggerBody>();
    trigger->objectId = {3};
    trigger->triggerHash = 300;
    EXPECT_EQ(BytesOf(trigger), (std::vector<uint8_t>{3, 0xF1, 0x3C}));

    // Pairs a body with the bytes it must write, for bodies short enough to check in one loop.
    struct Small
    {
        Net::NetworkMessageBase* body;
        std::vector<uint8_t> bytes;
    };
    auto* error = Net::NewBody<Net::ErrorCodeBody>();
    error->errorCode = 6;
    auto* shortValue = Net::NewBody<Net::ShortValueBody>();
    shortValue->value = -2;
    auto* finished = Net::NewBody<Net::SpawnFinishedBody>();
    finished->state = 1;
    auto* id = Net::NewBody<Net::InstanceIdBody>();
    id->objectId = {250};
    // The short value -2 is written in two bytes, low byte first, and is not packed. The id 250 is
    // packed, as 240 plus 10. The ready and not-ready bodies write nothing, as their type says it
    // all.
    for (const Small& c : {Small{error, {6, 0}}, Small{shortValue, {0xFE, 0xFF}}, Small{finished, {1}}, Small{id, {0xF1, 0x0A}},
                           Small{Net::NewBody<Net::ReadyBody>(), {}}, Small{Net::NewBody<Net::NotReadyBody>(), {}}})
        EXPECT_EQ(BytesOf(c.body), c.bytes);
    EXPECT_EQ(ReadBack<Net::ShortValueBody>({0xFE, 0xFF})->value, -2);
    EXPECT_EQ(ReadBack<Net::InstanceIdBody>({0xF1, 0x0A})->objectId.Value(), 250u);

    auto* table = Net::NewBody<Net::NameByteTableBody>();
    // The array holds references, so its one entry has to be created before the name and channel
    // can be set.
    table->scripts = static_cast<Net::NameByteEntries*>(KavexArrayNew(gKavexClassSlot<Net::NameByteEntry>, 1));
    (*table->scripts)[0] = static_cast<Net::NameByteEntry*>(KavexObjectNew(gKavexClassSlot<Net::NameByteEntry>));
    (*table->scripts)[0]->name = KavexStringNew("Mover");
    (*table->scripts)[0]->channel = 2;
    Net::NameByteTableBody* tableBack = ReadBack<Net::NameByteTableBody>(BytesOf(table));
    ASSERT_EQ(tableBack->scripts->Length(), 1u);
    EXPECT_EQ(CorlibStringToUTF8((*tableBack->scripts)[0]->name), "Mover");
    EXPECT_EQ((*tableBack->scripts)[0]->channel, 2);
}

TEST_F(MessageBodiesTest, ShortOrOverclaimingBodiesRaise)
{
    // A count that cannot fit in what is left raises before allocating.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 0xFF, 0xFF}, std::vector<uint8_t>{0xFF, 0xFF, 0}})
    {
        // The first byte picks the body. {1, 0xFF, 0xFF} is an id and then a count of 65535 with
        // nothing after it; {0xFF, 0xFF, 0} starts with the count and has one byte left. The count
        // must appear in the message of the exception.
        const Raised raised = RunManaged([&] {
            if (bytes[0] == 1)
                ReadBack<Net::PeerListBody>(bytes);
            else
                ReadBack<Net::NameByteTableBody>(bytes);
        });
        EXPECT_EQ(raised.exception, "IndexOutOfRangeException");
        EXPECT_NE(raised.message.find("65535"), std::string::npos) << raised.message;
    }
    // Three bytes run out long before the asset id is complete. Only the rotation may be missing
    // from a spawn body.
    EXPECT_EQ(RunManaged([] { ReadBack<Net::SpawnAssetBody>({1, 2, 3}); }).exception, "IndexOutOfRangeException");
}
TEST_F(MessageBodiesTest, HandlersReadOnlyTheirMessageAndARaisingOneDoesNotStopTheRest)
{
    RecordingTransport::Install();
    Net::PeerConnectionSetTimeForTests([] { return 1.0f; });
    Net::PeerConnection* connection = Net::PeerConnection::New();
    std::vector<std::string> seen;
    // A spawn body cut short after its payload: the handler must not take
    // the next message's bytes as the rotation.
    connection->m_HandlerTable->SetHandler(40, HandlerCalling([&](Net::ReceivedMessage* message) {
        auto* body = Net::NewBody<Net::SpawnAssetBody>();
        // Preset so that a kept rotation can be told from one that was read: taking it from the
        // bytes that follow would not give a w of 1.
        body->rotation = QuarnEngine::Quaternion(0, 0, 0, 1);
        message->ReadInto(body);
        seen.push_back("spawn w=" + std::to_string(int(body->rotation.w)));
    }));
    // Reads past its one byte: raises inside the handler.
    connection->m_HandlerTable->SetHandler(41, HandlerCalling([&](Net::ReceivedMessage* message) {
        message->reader->ReadU8();
        seen.push_back("short");
        // Asks for four bytes when none are left in this message, although the datagram goes on.
        // The raise ends this handler only, and "not reached" must stay out of the list.
        message->reader->ReadU32();
        seen.push_back("not reached");
    }));
    connection->m_HandlerTable->SetHandler(42, HandlerCalling([&](Net::ReceivedMessage* message) {
        seen.push_back("next " + std::to_string(message->reader->ReadU8()));
    }));
    auto* spawn = Net::NewBody<Net::SpawnAssetBody>();
    // Written field by field instead of through WriteTo, which would add the rotation that this
    // message has to lack.
    std::vector<uint8_t> datagram = Framed(40, [&](Net::MessageWriter* w) {
        w->WriteInstanceId(spawn->objectId);
        w->WriteAssetHash(spawn->assetId);
        w->WriteVector3(spawn->position);
        w->WriteWholeArray(nullptr);
    });
    // Three messages follow the spawn: type 41 with one byte, type 42 with a 5, and type 42 with
    // sixteen 9s. They leave more than 16 bytes after the spawn, so a handler reading past its
    // message would find enough for a rotation and would not simply fail.
    for (const auto& more : {Framed(41, [](Net::MessageWriter* w) { w->WriteU8(1); }), Framed(42, [](Net::MessageWriter* w) { w->WriteU8(5); }),
                             Framed(42, [](Net::MessageWriter* w) {
                                 for (int i = 0; i < 16; ++i)
                                     w->WriteU8(9);
                             })})
        datagram.insert(datagram.end(), more.begin(), more.end());
    ScopedLogCapture capture;
    // The number of valid bytes is passed beside the array, and the messages are split within that
    // number.
    connection->TransportReceive(ArrayOf(datagram, 100), int32_t(datagram.size()), 0);
    // The last handler reads one of its sixteen bytes and leaves the rest, which must not be taken
    // for another message.
    EXPECT_EQ(seen, (std::vector<std::string>{"spawn w=1", "short", "next 5", "next 9"}));
    // The raise inside a handler is logged and does not reach the caller; the exact number of
    // entries is left open.
    EXPECT_GE(capture.Count(), 1u);
    // Disposed while the recording transport and the fixed clock are still in place; both are
    // taken away afterwards, so the next test starts without them.
    connection->Dispose();
    Net::PeerConnectionSetTimeForTests(nullptr);
    RecordingTransport::Remove();
}
} // namespace
