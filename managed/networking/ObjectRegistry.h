#pragma once
// The spawned networked objects of one side by instance id, and the
// process-wide tables by asset hash that say how a client turns a spawn
// message into an object: a prefab, or an application's spawn and unspawn
// callbacks.
#include <string>
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/SpawnCallbacks.h"

namespace QuarnEngine::Networking
{
// What the registry asks of an object's NetworkIdentity; tests put their own.
struct IdentityAccess
{
    // The object's own identity, or null.
    KavexObject* (*identityOf)(GameObject* gameObject);
    // The identities on the object and its children.
    int32_t (*identityCountInChildren)(GameObject* gameObject);
    // False for a missing identity or one the engine destroyed.
    bool (*isAlive)(KavexObject* identity);
    GameObject* (*gameObjectOf)(KavexObject* identity);
    AssetHash (*assetHash)(KavexObject* identity);
    void (*setDynamicAssetHash)(KavexObject* identity, const AssetHash& hash);
    SceneObjectId (*sceneObjectId)(KavexObject* identity);
    // ORs the flags in; never clears them.
    void (*mergeSideFlags)(KavexObject* identity, bool onClient, bool onServer);
    void (*markForReset)(KavexObject* identity);
};
IdentityAccess& NetworkIdentityAccess();

// The engine's destroy, deactivate and name of a game object; tests put
// their own.
struct RegistryEngineCalls
{
    void (*destroy)(GameObject* gameObject);
    void (*deactivate)(GameObject* gameObject);
    std::string (*name)(GameObject* gameObject);
};
RegistryEngineCalls& ObjectRegistryEngineCalls();

// One entry of a table by asset hash.
struct AssetHashEntry : KavexObject
{
    AssetHash m_Hash;
    KavexObject* m_Value;
};
using AssetHashTable = System::Collections::Generic::List<AssetHashEntry*>;

struct ObjectRegistry : KavexObject
{
    // Instance id -> place in the two lists of ids and identities (a value
    // may be null or destroyed); a removed entry's place takes the last.
    System::Collections::Generic::Dictionary<int32_t, int32_t>* m_Places;
    System::Collections::Generic::List<int32_t>* m_Ids;
    System::Collections::Generic::List<KavexObject*>* m_Identities;

    static AssetHashTable* s_Prefabs;
    static AssetHashTable* s_SpawnHandlers;
    static AssetHashTable* s_UnspawnHandlers;

    static ObjectRegistry* New();
    int32_t Count() const { return m_Ids->get_Count(); }
    bool Contains(NetworkObjectId id) { return m_Places->ContainsKey(int32_t(id.Value())); }
    static void InitStatics();

    void SetObject(NetworkObjectId id, GameObject* gameObject, bool isClient, bool isServer);
    GameObject* FindObject(NetworkObjectId id);
    bool TryGetIdentity(NetworkObjectId id, KavexObject*& identity);
    bool RemoveObject(NetworkObjectId id);
    bool RemoveAndDestroy(NetworkObjectId id);
    void ClearObjects();
    void ClearAll();
    // The client's tear-down: destroyed, deactivated for a later scene
    // spawn, or left to the application's unspawn handler.
    void DestroyAll();
    void LogAll();

    static void AddPrefab(GameObject* prefab);
    static void AddPrefabWithHash(GameObject* prefab, const AssetHash& hash);
    static void AddPrefabWithHandlers(GameObject* prefab, SpawnHandler* spawn, UnspawnHandler* unspawn);
    static bool TryGetPrefab(const AssetHash& hash, GameObject*& prefab);
    static void SetSpawnHandlers(const AssetHash& hash, SpawnHandler* spawn, UnspawnHandler* unspawn);
    static void RemoveSpawnHandlers(const AssetHash& hash);
    static void RemovePrefabHandlers(GameObject* prefab);
    static bool TryGetSpawnHandler(const AssetHash& hash, SpawnHandler*& handler);
    static bool InvokeUnspawnHandler(const AssetHash& hash, GameObject* gameObject);
    static void ClearSpawnTables();

private:
    void Put(NetworkObjectId id, KavexObject* identity);
    // The stored identity, alive or not; false when the id is absent.
    bool Stored(NetworkObjectId id, KavexObject*& identity);
};
} // namespace QuarnEngine::Networking
