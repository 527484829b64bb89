/*
 * Replaces the two function tables through which the object registry reaches network identities
 * and the engine. The constructor saves both and installs functions that work on FakeIdentity
 * fields or append to gEngineCalls; the destructor puts the saved tables back. The installed
 * functions capture nothing and find the objects through gIdentities, so only one FakeIdentities
 * may exist at a time.
 */
#include "tests/managed/networking/IdentityTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

// The owner is the class's one reference to a managed object; its other fields are plain values.
KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "FakeIdentity", NetworkingTests::FakeIdentity, KavexObject)
    KX_FIELD(owner)
KX_END()

namespace NetworkingTests
{
std::vector<std::string> gEngineCalls;

namespace
{
std::map<ManagedGameObject*, FakeIdentity*>* gIdentities;

FakeIdentity* AsFake(KavexObject* identity)
{
    return static_cast<FakeIdentity*>(identity);
}
} // namespace

// Both tables are copied in the initializer list, before the body overwrites their entries.
FakeIdentities::FakeIdentities() : m_SavedAccess(Net::NetworkIdentityAccess()), m_SavedCalls(Net::ObjectRegistryEngineCalls())
{
    gIdentities = &m_Identities;
    gEngineCalls.clear();
    Net::IdentityAccess& access = Net::NetworkIdentityAccess();
    access.identityOf = [](ManagedGameObject* gameObject) -> KavexObject* {
        auto found = gIdentities->find(gameObject);
        return found == gIdentities->end() ? nullptr : found->second;
    };
    // The 1 is the object's own identity, so childIdentities of 2 gives 3. The game object must
    // come from Object, as the entry is used without a check.
    access.identityCountInChildren = [](ManagedGameObject* gameObject) -> int32_t { return 1 + (*gIdentities)[gameObject]->childIdentities; };
    // Null and destroyed count alike as not alive, while the fields of a destroyed identity can
    // still be read.
    access.isAlive = [](KavexObject* identity) { return identity && !AsFake(identity)->destroyed; };
    access.gameObjectOf = [](KavexObject* identity) { return AsFake(identity)->owner; };
    access.assetHash = [](KavexObject* identity) { return AsFake(identity)->hash; };
    access.setDynamicAssetHash = [](KavexObject* identity, const Net::AssetHash& hash) { AsFake(identity)->hash = hash; };
    access.sceneObjectId = [](KavexObject* identity) { return AsFake(identity)->scene; };
    access.mergeSideFlags = [](KavexObject* identity, bool client, bool server) {
        AsFake(identity)->onClient |= client;
        AsFake(identity)->onServer |= server;
    };
    access.markForReset = [](KavexObject* identity) { AsFake(identity)->reset = true; };
    Net::RegistryEngineCalls& calls = Net::ObjectRegistryEngineCalls();
    // Only records the call. It does not set the destroyed flag; a test that needs a dead identity
    // sets that itself.
    calls.destroy = [](ManagedGameObject* gameObject) { gEngineCalls.push_back("destroy " + Name(gameObject)); };
    calls.deactivate = [](ManagedGameObject* gameObject) { gEngineCalls.push_back("deactivate " + Name(gameObject)); };
    calls.name = [](ManagedGameObject* gameObject) { return Name(gameObject); };
}

FakeIdentities::~FakeIdentities()
{
    Net::NetworkIdentityAccess() = m_SavedAccess;
    Net::ObjectRegistryEngineCalls() = m_SavedCalls;
    gIdentities = nullptr;
}

std::string FakeIdentities::Name(ManagedGameObject* gameObject)
{
    // The game object is really a byte array, so its name is the first byte in decimal: 7 gives
    // "7".
    return std::to_string((*reinterpret_cast<Net::ByteArray*>(gameObject))[0]);
}

ManagedGameObject* FakeIdentities::Object(uint8_t name, uint8_t hashByte, uint32_t scene)
{
    // The result is good only as a key and a name; no real engine function may be given it.
    auto* gameObject = reinterpret_cast<ManagedGameObject*>(Bytes(1, name));
    auto* identity = static_cast<FakeIdentity*>(KavexObjectNew(gKavexClassSlot<FakeIdentity>));
    identity->owner = gameObject;
    // Only the first byte varies, so objects made with the same hashByte have equal hashes.
    identity->hash.bytes[0] = hashByte;
    identity->scene = {scene};
    m_Identities[gameObject] = identity;
    return gameObject;
}
} // namespace NetworkingTests
