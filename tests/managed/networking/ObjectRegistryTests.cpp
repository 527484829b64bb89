// The object registry over a stand-in identity: the instance table, the
// prefab and spawn-handler tables and the client's tear-down.
#include <memory>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/IdentityTestSupport.h"

using namespace NetworkingTests;

namespace
{
// Every test starts with fresh fake identities and empty static spawn tables. SetUp goes base
// first, so the test domain exists before the fakes do, and TearDown undoes the steps in reverse.
class ObjectRegistryTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        m_Fakes = std::make_unique<FakeIdentities>();
        Net::ObjectRegistry::ClearSpawnTables();
    }
    void TearDown() override
    {
        Net::ObjectRegistry::ClearSpawnTables();
        m_Fakes.reset();
        NetworkingTest::TearDown();
    }
    // The defaults matter: hash byte 0 gives the all-zero hash, which is not looked up, and scene
    // 0 marks an object that does not belong to a scene.
    ManagedGameObject* Object(uint8_t name, uint8_t hashByte = 0, uint32_t scene = 0) { return m_Fakes->Object(name, hashByte, scene); }
    FakeIdentity* IdentityOf(ManagedGameObject* gameObject) { return m_Fakes->IdentityOf(gameObject); }
    static std::string Name(ManagedGameObject* gameObject) { return FakeIdentities::Name(gameObject); }
    // Matches the hash byte given to Object: Hash(7) finds the prefab made by Object(20, 7), and
    // Hash(0) is the all-zero hash.
    static Net::AssetHash Hash(uint8_t first)
    {
        Net::AssetHash hash{};
        hash.bytes[0] = first;
        return hash;
    }
    std::unique_ptr<FakeIdentities> m_Fakes;
};

// Supplies static methods to bind handlers to. Unspawn logs into the same list as the fakes'
// destroy and deactivate calls, so their relative order can be compared. Spawn returns null; the
// tests store and compare its handler but do not need an object from it.
struct UnspawnRecorder : KavexObject
{
    static void Unspawn(ManagedGameObject* gameObject) { gEngineCalls.push_back("unspawn " + FakeIdentities::Name(gameObject)); }
    static ManagedGameObject* Spawn(QuarnEngine::Vector3, Net::AssetHash) { return nullptr; }
};
} // namespace

KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "UnspawnRecorder", UnspawnRecorder, KavexObject)
    KX_STATIC(Unspawn)
    KX_STATIC(Spawn)
KX_END()

namespace
{
// Finds the method by name and binds it without a target, as it is static. The name must match the
// KX_STATIC entry exactly; an unknown name yields null, which the registry would then treat as a
// missing handler.
template <class Handler>
Handler* Callback(const char* name)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<UnspawnRecorder>, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0)
            return static_cast<Handler*>(CorlibDelegateCreate(gKavexClassSlot<Handler>, nullptr, method));
    }
    return nullptr;
}

TEST_F(ObjectRegistryTest, InstanceTableKeepsIdsAndMergesFlags)
{
    Net::ObjectRegistry* registry = Net::ObjectRegistry::New();
    // A null object still takes up its id: Contains says yes while both lookups find nothing.
    registry->SetObject({1}, nullptr, true, false);
    EXPECT_TRUE(registry->Contains({1}));
    EXPECT_EQ(registry->FindObject({1}), nullptr);
    KavexObject* identity = nullptr;
    EXPECT_FALSE(registry->TryGetIdentity({1}, identity));

    ManagedGameObject* a = Object(10);
    registry->SetObject({2}, a, false, true);
    // The flags are merged, not replaced: (false, true) followed by (true, false) leaves both set.
    registry->SetObject({2}, a, true, false);
    EXPECT_TRUE(IdentityOf(a)->onServer);
    EXPECT_TRUE(IdentityOf(a)->onClient);
    EXPECT_EQ(registry->FindObject({2}), a);
    // A destroyed identity is as good as absent.
    IdentityOf(a)->destroyed = true;
    EXPECT_EQ(registry->FindObject({2}), nullptr);
    IdentityOf(a)->destroyed = false;

    // An object without an identity leaves a null entry and raises.
    auto* bare = reinterpret_cast<ManagedGameObject*>(Bytes(1, 3));
    // The fakes know no identity for this bare array. The raise comes after the entry is stored,
    // which is why id 3 is still present on the next line and in the final count.
    EXPECT_EQ(RunManaged([&] { registry->SetObject({3}, bare, true, false); }).exception, "NullReferenceException");
    EXPECT_TRUE(registry->Contains({3}));

    ManagedGameObject* b = Object(11);
    registry->SetObject({4}, b, true, false);
    // Removing only forgets the id; the object is not destroyed, so "destroy 11" further down is
    // the sole engine call.
    EXPECT_TRUE(registry->RemoveObject({2}));
    EXPECT_FALSE(registry->RemoveObject({2}));
    EXPECT_EQ(registry->FindObject({4}), b);
    EXPECT_TRUE(registry->RemoveAndDestroy({4}));
    EXPECT_FALSE(registry->RemoveAndDestroy({4}));
    EXPECT_EQ(gEngineCalls, (std::vector<std::string>{"destroy 11"}));
    // Ids 1 to 4 were added, 2 and 4 removed, which leaves the two entries without an object, 1
    // and 3.
    EXPECT_EQ(registry->Count(), 2);
}

TEST_F(ObjectRegistryTest, PrefabAndHandlerTables)
{
    ManagedGameObject* prefab = Object(20, 7);
    auto* spawn = Callback<Net::SpawnHandler>("Spawn");
    auto* unspawn = Callback<Net::UnspawnHandler>("Unspawn");
    ScopedLogCapture capture;
    Net::ObjectRegistry::AddPrefab(prefab);
    ManagedGameObject* found = nullptr;
    EXPECT_TRUE(Net::ObjectRegistry::TryGetPrefab(Hash(7), found));
    EXPECT_EQ(found, prefab);
    EXPECT_EQ(capture.Count(), 0u);

    // A child identity: registered, with a warning.
    ManagedGameObject* nested = Object(21, 8);
    IdentityOf(nested)->childIdentities = 1;
    Net::ObjectRegistry::AddPrefab(nested);
    EXPECT_TRUE(Net::ObjectRegistry::TryGetPrefab(Hash(8), found));
    EXPECT_EQ(capture.Count(), 1u);

    // The zero hash is never looked up, even when stored.
    ManagedGameObject* unhashed = Object(22, 0);
    Net::ObjectRegistry::AddPrefab(unhashed);
    EXPECT_FALSE(Net::ObjectRegistry::TryGetPrefab(Hash(0), found));

    // The explicit hash is written to the identity too, so an object whose own hash was zero can
    // be found from now on.
    Net::ObjectRegistry::AddPrefabWithHash(unhashed, Hash(9));
    EXPECT_EQ(IdentityOf(unhashed)->hash.bytes[0], 9);
    EXPECT_TRUE(Net::ObjectRegistry::TryGetPrefab(Hash(9), found));

    // Null handlers and a zero hash store nothing; each logs an error.
    const uint32_t before = capture.Count();
    // Four refusals, four log entries: a missing spawn handler, a zero hash, a missing unspawn
    // handler and an object without an identity.
    Net::ObjectRegistry::AddPrefabWithHandlers(prefab, nullptr, unspawn);
    Net::ObjectRegistry::AddPrefabWithHandlers(Object(23, 0), spawn, unspawn);
    Net::ObjectRegistry::SetSpawnHandlers(Hash(5), spawn, nullptr);
    Net::ObjectRegistry::AddPrefab(reinterpret_cast<ManagedGameObject*>(Bytes(1, 24)));
    EXPECT_EQ(capture.Count(), before + 4);
    Net::SpawnHandler* handler = nullptr;
    // Hash 7 has a prefab but no handler, since the refused call must not store the half it was
    // given.
    EXPECT_FALSE(Net::ObjectRegistry::TryGetSpawnHandler(Hash(7), handler));
    EXPECT_FALSE(Net::ObjectRegistry::TryGetSpawnHandler(Hash(0), handler));
    EXPECT_FALSE(Net::ObjectRegistry::TryGetSpawnHandler(Hash(5), handler));

    Net::ObjectRegistry::AddPrefabWithHandlers(prefab, spawn, unspawn);
    EXPECT_TRUE(Net::ObjectRegistry::TryGetSpawnHandler(Hash(7), handler));
    EXPECT_EQ(handler, spawn);
    EXPECT_TRUE(Net::ObjectRegistry::InvokeUnspawnHandler(Hash(7), prefab));
    EXPECT_EQ(gEngineCalls, (std::vector<std::string>{"unspawn 20"}));
    // Removing the prefab's handlers keeps the prefab.
    Net::ObjectRegistry::RemovePrefabHandlers(prefab);
    EXPECT_FALSE(Net::ObjectRegistry::TryGetSpawnHandler(Hash(7), handler));
    EXPECT_FALSE(Net::ObjectRegistry::InvokeUnspawnHandler(Hash(7), prefab));
    EXPECT_TRUE(Net::ObjectRegistry::TryGetPrefab(Hash(7), found));

    Net::ObjectRegistry::ClearSpawnTables();
    EXPECT_FALSE(Net::ObjectRegistry::TryGetPrefab(Hash(7), found));
}

TEST_F(ObjectRegistryTest, DestroyAllDestroysDeactivatesOrLeavesToTheApplication)
{
    // Only hash 3 has handlers, so cases 3 and 4 go to them while cases 1 and 2 do not.
    Net::ObjectRegistry::SetSpawnHandlers(Hash(3), Callback<Net::SpawnHandler>("Spawn"), Callback<Net::UnspawnHandler>("Unspawn"));
    Net::ObjectRegistry* registry = Net::ObjectRegistry::New();
    struct Case
    {
        uint8_t name, hash;
        uint32_t scene;
        const char* expected;
        bool reset;
    };
    // Case 4 settles the precedence: it has both a handler and a scene id, and the handler wins,
    // so it is neither deactivated nor reset. Without a handler the scene id decides: 0 is
    // destroyed, 40 is deactivated.
    const Case cases[] = {{1, 0, 0, "destroy 1", false}, {2, 0, 40, "deactivate 2", true}, {3, 3, 0, "unspawn 3", false}, {4, 3, 41, "unspawn 4", false}};
    std::vector<std::string> expected;
    std::map<uint8_t, ManagedGameObject*> objects;
    for (const Case& c : cases)
    {
        objects[c.name] = Object(c.name, c.hash, c.scene);
        // The name doubles as the object id. The calls are compared as a list, so tear-down must
        // follow the order in which the entries were added.
        registry->SetObject({c.name}, objects[c.name], true, false);
        expected.push_back(c.expected);
    }
    // An entry without an object must be skipped: it adds nothing to the expected calls, yet the
    // table still ends up empty.
    registry->SetObject({9}, nullptr, true, false);
    registry->DestroyAll();
    EXPECT_EQ(gEngineCalls, expected);
    for (const Case& c : cases)
    {
        // Only the deactivated scene object carries the reset mark, as it alone is kept for
        // another spawn.
        EXPECT_EQ(IdentityOf(objects[c.name])->reset, c.reset) << int(c.name);
    }
    EXPECT_EQ(registry->Count(), 0);
}
} // namespace
