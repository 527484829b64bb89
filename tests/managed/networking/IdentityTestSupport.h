#pragma once
// A stand-in network identity for the object registry and the reader's
// object references: stand-in game objects (byte arrays whose first byte is
// their name) with identities the registry reaches through its access.
#include <map>
#include <string>
#include <vector>
#include "managed/networking/ObjectRegistry.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

namespace NetworkingTests
{
using ManagedGameObject = QuarnEngine::GameObject;

struct FakeIdentity : KavexObject
{
    Net::AssetHash hash;
    Net::SceneObjectId scene;
    bool onClient, onServer, reset, destroyed;
    ManagedGameObject* owner;
    int32_t childIdentities;
};

// The engine calls the registry made, in order ("destroy 3", "unspawn 4").
extern std::vector<std::string> gEngineCalls;

// Installs the fake identity access and engine calls; restores on destruction.
class FakeIdentities
{
public:
    FakeIdentities();
    ~FakeIdentities();
    // A game object named by the byte, with an identity.
    ManagedGameObject* Object(uint8_t name, uint8_t hashByte = 0, uint32_t scene = 0);
    FakeIdentity* IdentityOf(ManagedGameObject* gameObject) { return m_Identities[gameObject]; }
    static std::string Name(ManagedGameObject* gameObject);

private:
    Net::IdentityAccess m_SavedAccess;
    Net::RegistryEngineCalls m_SavedCalls;
    std::map<ManagedGameObject*, FakeIdentity*> m_Identities;
};
} // namespace NetworkingTests
