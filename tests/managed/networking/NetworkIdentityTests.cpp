// The network identity: ids, authority, observers, dirty state, the
// behaviours' fan-outs and the settings it stores.
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

using namespace NetworkingTests;

namespace
{
using NetworkIdentityTest = NetworkObjectsTest;

// The cast is unchecked, so a caller must have created the identity with a StateBehaviour at that
// index.
StateBehaviour* State(Net::NetworkIdentity* identity, int32_t index)
{
    return static_cast<StateBehaviour*>(NetworkObjectsTest::BehaviourAt(identity, index));
}

// The tag is the name a behaviour carries in the log entries, such as the x in "start x". m_Tag is
// a managed reference, so the new string is stored through the write barrier and the collector
// learns of it.
void SetTag(StateBehaviour* behaviour, const char* tag)
{
    KavexGCWriteBarrier(&behaviour->m_Tag, KavexStringNew(tag));
}

// Goes from a managed object to the native one behind it. Nothing checks Native against the
// object's real type: an identity takes KavexBehaviour, its game object takes GameObject.
template <class Native>
Native* NativeOf(KavexObject* wrapper)
{
    return static_cast<Native*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
}

// Stores the component as a scene or prefab would. Writing is completed before the bytes are
// copied, and the copy lets the result outlive the temporary array.
std::vector<uint8_t> WrittenBytes(::KavexBehaviour& component)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    component.VirtualTransfer(writer);
    writer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(NetworkIdentityTest, SceneIdAssetHashAndSettingsAreStoredAndKeptByAnInstantiatedCopy)
{
    const Net::AssetHash hash = Net::AssetHash::Parse(std::string("5eedc0de5eedc0de5eedc0de5eedc0de"));
    Net::NetworkIdentity* identity = NewNetworked("template");
    identity->SetSceneObjectId(7);
    identity->AssignAssetHash(hash);
    identity->m_ServerSideOnly = true;
    identity->m_OwnerAuthority = true;
    // The start comes before any storing, so that the original has an object id and its server
    // flag set. Otherwise the last two checks of expectStored would hold even if those fields were
    // stored.
    identity->StartOnServer(false);
    auto expectStored = [&](Net::NetworkIdentity* read) {
        EXPECT_EQ(read->m_SceneObjectId, 7u);
        EXPECT_EQ(read->m_AssetHash.Text(), hash.Text());
        EXPECT_TRUE(read->m_ServerSideOnly);
        EXPECT_TRUE(read->m_OwnerAuthority);
        // What the network gave the original is not stored.
        EXPECT_FALSE(read->m_OnServer);
        EXPECT_TRUE(read->m_ObjectId.IsEmpty());
    };

    // Read back from its stored bytes, as a scene or prefab loads it.
    const std::vector<uint8_t> bytes = WrittenBytes(*NativeOf<::KavexBehaviour>(identity));
    ::KavexBehaviour* loaded = NewRegisteredObject<::KavexBehaviour>();
    {
        // The end position is compared with the size as well as the failure flag: a field that is
        // written but never read fails nothing and only leaves bytes over.
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        loaded->VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(reader.GetPosition(), bytes.size());
    }
    auto* read = reinterpret_cast<Net::NetworkIdentity*>(loaded->GetInstance());
    ASSERT_NE(read, nullptr);
    expectStored(read);

    // An instantiated copy of the game object, as the manager makes a player from its template.
    Object* copy = CloneObject(*NativeOf<::GameObject>(identity->gameObject()));
    ASSERT_NE(copy, nullptr);
    // CloneObject returns a native object, so the copy's managed wrapper is fetched before its
    // identity can be looked up.
    auto* copied = QuarnEngine::GetComponent<Net::NetworkIdentity>(
        reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(copy)));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, identity);
    expectStored(copied);
}

TEST_F(NetworkIdentityTest, ReservedIdsKeepTheCounterAboveThem)
{
    using I = Net::NetworkIdentity;
    // From 3, reserving 10 lifts the counter to 11, and reserving the lower 2 leaves it there.
    // GetNextObjectId hands out 11 and moves on to 12, while PeekNextObjectId only looks.
    I::SetNextObjectIdForTests(3);
    I::ReserveObjectId(10);
    EXPECT_EQ(I::PeekNextObjectId(), 11u);
    I::ReserveObjectId(2);
    EXPECT_EQ(I::GetNextObjectId(), 11u);
    EXPECT_EQ(I::PeekNextObjectId(), 12u);
    I::ReserveObjectId(UINT32_MAX); // has no successor: the counter never reaches 0
    EXPECT_EQ(I::PeekNextObjectId(), 12u);

    Net::NetworkIdentity* identity = NewNetworked("a");
    identity->StartOnServer(false);
    // The start draws its id from the same counter, which the lines above left at 12.
    EXPECT_EQ(identity->m_ObjectId.Value(), 12u);
    EXPECT_TRUE(identity->get_onServer());
    // The server flag follows the id: assigning Zero clears it with no separate stop call.
    identity->AssignObjectId(Net::NetworkObjectId::Zero);
    EXPECT_FALSE(identity->m_OnServer);

    // A valid hash stays; the same one again is silent, another is refused with a warning.
    const Net::AssetHash hash = Net::AssetHash::Parse(std::string("0f"));
    identity->AssignAssetHash(hash);
    // The capture opens after the first assignment and its count runs on, so 0 covers the repeated
    // hash and 1 the refused one.
    ScopedLogCapture capture;
    identity->AssignAssetHash(hash);
    EXPECT_EQ(capture.Count(), 0u);
    identity->AssignAssetHash(Net::AssetHash::Parse(std::string("1f")));
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(identity->m_AssetHash == hash);
}

TEST_F(NetworkIdentityTest, ServerStartRunsEveryBehaviourEvenWhenOneThrows)
{
    Net::NetworkIdentity* identity = NewNetworked("a", {"StateBehaviour", "StateBehaviour"});
    SetTag(State(identity, 0), "x");
    SetTag(State(identity, 1), "y");
    State(identity, 0)->m_Throws = true;
    ScopedLogCapture capture;
    identity->StartOnServer(false);
    // The start makes two passes in component order, first every start and then every authority
    // gain. The exception from x costs one log entry and keeps neither y nor the second pass from
    // running.
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"start x", "start y", "gained x", "gained y"}));
    EXPECT_EQ(capture.CountContaining("behaviour failed"), 1u);
    ASSERT_EQ(ScriptedServer::objects.size(), 1u);
    EXPECT_EQ(ScriptedServer::objects[0].second, identity->gameObject());
}

TEST_F(NetworkIdentityTest, GrantingTwiceSendsTheAuthorityMessageTwiceAndPlayersKeepTheirs)
{
    Net::NetworkIdentity* identity = NewNetworked("a", {"StateBehaviour"});
    SetTag(State(identity, 0), "x");
    identity->m_OwnerAuthority = true;
    identity->StartOnServer(false);
    Net::PeerConnection* client = ReadyConnection(4);
    EXPECT_TRUE(identity->GrantClientAuthority(client));
    EXPECT_TRUE(identity->GrantClientAuthority(client));
    ASSERT_EQ(RecordingTransport::sent.size(), 2u);
    // The message is a 16-bit payload size (2), a 16-bit type (15), the object id and a flag that
    // is 1 for granted. Numbers are little-endian, and the id is small enough to take one byte.
    const std::vector<uint8_t> granted{2, 0, 15, 0, uint8_t(identity->m_ObjectId.Value()), 1};
    EXPECT_EQ(RecordingTransport::sent[0].bytes, granted);
    EXPECT_EQ(RecordingTransport::sent[1].bytes, granted);
    EXPECT_EQ(RecordingTransport::sent[1].channel, 0);
    EXPECT_EQ(identity->m_AuthorityOwner, client);
    // The repeated grant sends its message again but does not list the object twice with its
    // owner.
    EXPECT_EQ(client->m_OwnedObjects->get_Count(), 1);
    EXPECT_FALSE(identity->GrantClientAuthority(ReadyConnection(5))); // another owner

    // A player object keeps its owner's authority.
    identity->SetOwnerConnection(client, 0);
    ScopedLogCapture capture;
    EXPECT_FALSE(identity->RevokeClientAuthority(client));
    EXPECT_EQ(capture.Count(), 1u);
    identity->SetOwnerConnection(nullptr, -1);
    EXPECT_TRUE(identity->RevokeClientAuthority(client));
    // The revocation ends in flag 0 where the grant had 1.
    EXPECT_EQ(RecordingTransport::sent.back().bytes.back(), 0);
    EXPECT_EQ(client->m_OwnedObjects->get_Count(), 0);
    // Control falls back to the server once no client holds the authority.
    EXPECT_TRUE(identity->m_HasControl);

    // A disposed owner leaves its objects without one.
    identity->GrantClientAuthority(client);
    client->Dispose();
    EXPECT_EQ(identity->m_AuthorityOwner, nullptr);
}

TEST_F(NetworkIdentityTest, ObserversFollowTheReadyConnectionsAndLeaveWithADisconnect)
{
    Net::NetworkIdentity* identity = NewNetworked("a", {"StateBehaviour"});
    identity->StartOnServer(false);
    Net::PeerConnection* ready = ReadyConnection(1);
    Net::PeerConnection* waiting = ReadyConnection(2);
    waiting->m_IsReady = false;
    // The connection list may have null entries, and the rebuild has to step over them.
    ScriptedServer::connections->Add(nullptr);
    ScriptedServer::connections->Add(ready);
    ScriptedServer::connections->Add(waiting);

    // With false the listed connections are not taken up, not even the ready one; with true the
    // ready one is added and the waiting one still left out.
    identity->RecomputeObservers(false);
    EXPECT_EQ(identity->m_Observers->get_Count(), 0);
    identity->RecomputeObservers(true);
    ASSERT_EQ(identity->m_Observers->get_Count(), 1);
    EXPECT_EQ(identity->m_Observers->get_Item(0), ready);
    // Watching is recorded on both sides, in the identity's observers and in the connection's
    // visible objects, and the connection is shown the object once.
    EXPECT_EQ(ready->m_VisibleObjects->get_Count(), 1);
    EXPECT_EQ(ScriptedServer::shown, 1);
    identity->AddWatcher(ready); // already there
    EXPECT_EQ(identity->m_Observers->get_Count(), 1);
    EXPECT_TRUE(identity->CanObserve(ready));
    // A single behaviour that refuses is enough to turn CanObserve false.
    State(identity, 0)->m_Refuses = true;
    EXPECT_FALSE(identity->CanObserve(ready));

    // The disconnect has to clear both sides of the link, or the identity would keep a connection
    // that is gone.
    ready->Disconnect();
    EXPECT_EQ(identity->m_Observers->get_Count(), 0);
    EXPECT_EQ(ready->m_VisibleObjects->get_Count(), 0);
    EXPECT_EQ(RecordingTransport::disconnects, 1);
}

TEST_F(NetworkIdentityTest, DirtyStateGoesOutOnItsOwnChannelOnly)
{
    Net::NetworkIdentity* identity = NewNetworked("a", {"StateBehaviour", "StateBehaviour", "StateBehaviour"});
    State(identity, 0)->m_Channel = 2;
    State(identity, 0)->m_Value = 0x11223344;
    State(identity, 1)->m_Channel = 0;
    State(identity, 2)->m_Channel = 2;
    State(identity, 2)->m_Value = 7;
    identity->StartOnServer(false);
    identity->SendDirtyState();
    EXPECT_TRUE(ScriptedServer::sent.empty()); // nothing dirty

    // Only behaviour 0 is marked, yet its whole channel is written, so the unmarked behaviour 2
    // goes out as well.
    State(identity, 0)->MarkDirty(1);
    m_Time += 1.0f;
    identity->SendDirtyState();
    ASSERT_EQ(ScriptedServer::sent.size(), 1u);
    EXPECT_EQ(ScriptedServer::sent[0].channel, 2);
    EXPECT_EQ(ScriptedServer::sent[0].gameObject, identity->gameObject());
    // The payload size 9 is one id byte and two 32-bit values, and 8 is the message type.
    // 0x11223344 appears as 44 33 22 11 because the low byte comes first.
    const uint8_t id = uint8_t(identity->m_ObjectId.Value());
    // Both behaviours of channel 2 write, in component order; channel 0's does not.
    EXPECT_EQ(ScriptedServer::sent[0].bytes, (std::vector<uint8_t>{9, 0, 8, 0, id, 0x44, 0x33, 0x22, 0x11, 7, 0, 0, 0}));
    // Sending clears the dirty bits, so the same change is not sent again.
    EXPECT_EQ(State(identity, 0)->get_dirtyBits(), 0u);

    // The receiving side reads the same behaviours in the same order.
    Net::NetworkIdentity* copy = NewNetworked("b", {"StateBehaviour", "StateBehaviour", "StateBehaviour"});
    // The channels must match the sender's. The bytes name no behaviour, so the reader can assign
    // the values only by channel and component order.
    State(copy, 0)->m_Channel = 2;
    State(copy, 2)->m_Channel = 2;
    // Offset 5 skips the size, the type and the id (2 + 2 + 1), which leaves the 8 bytes of the
    // two values.
    auto* bytes = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 8));
    memcpy(bytes->Data(), ScriptedServer::sent[0].bytes.data() + 5, 8);
    copy->ApplyStateUpdate(Net::MessageReader::New(bytes), false, 2);
    EXPECT_EQ(State(copy, 0)->m_ReadValue, 0x11223344u);
    // Had behaviour 1 read as well, it would have taken the 7 and left nothing for behaviour 2.
    EXPECT_EQ(State(copy, 1)->m_Reads, 0);
    EXPECT_EQ(State(copy, 2)->m_ReadValue, 7u);
}
} // namespace
