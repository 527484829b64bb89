// Player slots and the object registry over real networked game objects.
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

using namespace NetworkingTests;

namespace
{
using NetworkedObjectsTest = NetworkObjectsTest;

// The cast is unchecked: it only restates the type, so the identity must sit on a real game
// object.
QuarnEngine::GameObject* GameObjectOf(Net::NetworkIdentity* identity)
{
    return static_cast<QuarnEngine::GameObject*>(identity->gameObject());
}

// Needed for objects without an identity, where GameObjectOf has nothing to start from.
KavexObject* NetworkGameObjectOfBehaviour(Net::NetworkedBehaviour* behaviour)
{
    return Net::NetworkGameObjectOf(behaviour);
}

TEST_F(NetworkedObjectsTest, PlayerSlotsFindTheirObjectsIdentity)
{
    EXPECT_FALSE(Net::PlayerSlot::New()->IsValid());
    Net::NetworkIdentity* identity = NewNetworked("player");
    // The id is assigned before the slot is described, because the text prints the identity's own
    // netId.
    identity->AssignObjectId(Net::NetworkObjectId{12});
    Net::PlayerSlot* slot = Net::PlayerSlot::New(GameObjectOf(identity), 0);
    EXPECT_TRUE(slot->IsValid());
    EXPECT_EQ(slot->m_Identity, static_cast<KavexObject*>(identity));
    EXPECT_EQ(slot->Describe(), "PlayerController {playerControllerId:0 netId:12 gameObject:player}");
    // Without a game object the slot still keeps its controller id, and both object fields print
    // as null.
    EXPECT_EQ(Net::PlayerSlot::New(nullptr, 3)->Describe(), "PlayerController {playerControllerId:3 netId:null gameObject:null}");
}

TEST_F(NetworkedObjectsTest, TheRegistryReachesTheIdentityItself)
{
    // The spawn tables are static, so they are emptied at both ends to keep prefabs from leaking
    // between tests.
    Net::ObjectRegistry::ClearSpawnTables();
    Net::NetworkIdentity* identity = NewNetworked("crate");
    Net::ObjectRegistry* registry = Net::ObjectRegistry::New();
    registry->SetObject({5}, GameObjectOf(identity), false, true);
    // The same id is set twice with opposite flags. Each call may only add its flag: if the second
    // overwrote the first, m_OnClient would be false here.
    registry->SetObject({5}, GameObjectOf(identity), true, false);
    EXPECT_TRUE(identity->m_OnServer);
    EXPECT_TRUE(identity->m_OnClient);
    EXPECT_EQ(registry->FindObject({5}), GameObjectOf(identity));

    Net::AssetHash hash{};
    // One nonzero byte is enough, but it must be there: a lookup by the all-zero hash is refused.
    hash.bytes[2] = 4;
    Net::ObjectRegistry::AddPrefabWithHash(GameObjectOf(identity), hash);
    EXPECT_TRUE(identity->m_AssetHash == hash);
    QuarnEngine::GameObject* prefab = nullptr;
    EXPECT_TRUE(Net::ObjectRegistry::TryGetPrefab(hash, prefab));
    EXPECT_EQ(prefab, GameObjectOf(identity));

    // A scene object is deactivated for a later scene spawn, with the reset mark.
    identity->SetSceneObjectId(3);
    registry->DestroyAll();
    EXPECT_TRUE(identity->m_ResetPending);
    EXPECT_EQ(registry->Count(), 0);
    Net::ObjectRegistry::ClearSpawnTables();
}
TEST_F(NetworkedObjectsTest, AnObjectStartedOnTheServerIsFoundByItsReferences)
{
    // The server's stand-in answers the links in place of the scripted one.
    Net::ReplicationServer::Reset();
    Net::ReplicationServer::Instance();
    Net::ReplicationServer::s_Active = true;
    Net::NetworkIdentity* identity = NewNetworked("door");
    identity->StartOnServer(false);
    // The test assigns no id itself, so it can be read only after StartOnServer.
    const Net::NetworkObjectId id = identity->m_ObjectId;
    EXPECT_EQ(Net::ReplicationServer::FindObject(id), GameObjectOf(identity));
    // The values are read back by other methods than those that wrote them: the plain id as a game
    // object, the identity as an identity, the game object as an id. This passes only if all three
    // share one wire form. The first null reads as the number 0, the second as a null identity.
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->WriteInstanceId(id);
    writer->WriteIdentity(identity);
    writer->WriteGameObject(GameObjectOf(identity));
    writer->WriteIdentity(nullptr);
    writer->WriteGameObject(nullptr);
    Net::MessageReader* reader = Net::MessageReader::New(writer->CopyBytes());
    EXPECT_EQ(reader->ReadGameObjectRef(), GameObjectOf(identity));
    EXPECT_EQ(reader->ReadIdentityRef(), identity);
    EXPECT_EQ(reader->ReadInstanceId(), id);
    EXPECT_EQ(reader->ReadVarUInt32(), 0u);
    EXPECT_EQ(reader->ReadIdentityRef(), nullptr);
    // An object without an identity is written as 0, with a warning.
    ScopedLogCapture capture;
    Net::MessageWriter* bare = Net::MessageWriter::New();
    bare->WriteGameObject(static_cast<QuarnEngine::GameObject*>(NetworkGameObjectOfBehaviour(NewWithoutIdentity("plain"))));
    // A single zero byte is the whole encoding of "no object".
    EXPECT_EQ(bare->CopyBytes()->Length(), 1u);
    EXPECT_EQ((*bare->CopyBytes())[0], 0);
    EXPECT_EQ(capture.Count(), 1u);
    Net::ReplicationServer::Reset();
    // The id was copied out earlier, so it can still be looked up after the reset, and must now
    // find nothing.
    EXPECT_EQ(Net::ServerCore().findObjectById(id.Value()), nullptr);
}
} // namespace
