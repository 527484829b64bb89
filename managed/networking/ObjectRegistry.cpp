// QuarnEngine.Networking.ObjectRegistry.
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using PlaceTable = Dictionary<int32_t, int32_t>;

// Keeps two kinds of lookup: an instance table per registry, where a dictionary maps an id to its
// place in two parallel lists, and three static tables searched by asset hash. SetObject fills the
// instance table; the Add and Set methods fill the static ones, which all registries share.
// DestroyAll joins the two: it walks the identities and asks the unspawn table about each before
// it destroys or deactivates the object. Identities and engine objects are reached through two
// replaceable tables of function pointers. The static methods that use the hash tables first see
// to it that InitStatics has run.
AssetHashTable* ObjectRegistry::s_Prefabs;
AssetHashTable* ObjectRegistry::s_SpawnHandlers;
AssetHashTable* ObjectRegistry::s_UnspawnHandlers;

namespace
{
// Object references go into managed objects and statics through this, so that the garbage
// collector learns of each one; a plain assignment would bypass its write barrier. Values without
// references, such as a hash, are assigned directly.
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// The cast is unchecked: the pointer must be a NetworkIdentity, as identityOf returns it.
NetworkIdentity* AsIdentity(KavexObject* identity)
{
    return static_cast<NetworkIdentity*>(identity);
}

IdentityAccess gIdentityAccess{
    [](GameObject* gameObject) -> KavexObject* { return QuarnEngine::GetComponent<NetworkIdentity>(gameObject); },
    [](GameObject* gameObject) {
        // The 6 counts the parameters after the object itself. The call site is a local static, so
        // it is set up on the first call only.
        static const KavexInternalCallSite<KavexObject*(GameObject*, KavexTypeObject*, bool, bool, bool, bool, KavexObject*)> components(
            &gKavexClassSlot<GameObject>, "GetComponentsInternal", 6);
        // The engine call returns nothing; it fills this list, and the list's length is the
        // answer.
        auto* found = static_cast<List<KavexObject*>*>(KavexObjectNew(gKavexClassSlot<List<KavexObject*>>));
        components(gameObject, reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkIdentity>)), false, true, true,
                   false, found);
        return found->get_Count();
    },
    [](KavexObject* identity) { return NetworkObjectAlive(identity); },
    [](KavexObject* identity) { return static_cast<GameObject*>(AsIdentity(identity)->gameObject()); },
    [](KavexObject* identity) { return AsIdentity(identity)->m_AssetHash; },
    [](KavexObject* identity, const AssetHash& hash) { AsIdentity(identity)->AssignAssetHash(hash); },
    [](KavexObject* identity) { return SceneObjectId{AsIdentity(identity)->m_SceneObjectId}; },
    [](KavexObject* identity, bool onClient, bool onServer) { AsIdentity(identity)->MergeSideFlags(onClient, onServer); },
    [](KavexObject* identity) { AsIdentity(identity)->RequestReset(); },
};

RegistryEngineCalls gEngineCalls{
    [](GameObject* gameObject) {
        // Here the 2 covers the object and the delay, both passed as parameters; for SetActive
        // below, the object is the instance and only the flag counts.
        static const KavexInternalCallSite<void(QuarnEngine::Object*, float)> destroy(&gKavexClassSlot<QuarnEngine::Object>, "Destroy", 2);
        destroy(reinterpret_cast<QuarnEngine::Object*>(gameObject), 0.0f);
    },
    [](GameObject* gameObject) {
        static const KavexInternalCallSite<void(GameObject*, bool)> setActive(&gKavexClassSlot<GameObject>, "SetActive", 1);
        setActive(gameObject, false);
    },
    [](GameObject* gameObject) { return NetworkObjectName(gameObject); },
};

// Accepts null, so log and error texts can be built before or without a null check.
std::string NameOf(GameObject* gameObject)
{
    return gameObject ? gEngineCalls.name(gameObject) : "null";
}

// A linear search over the whole 16-byte hash, giving the entry's index or -1. PutEntry keeps each
// hash to one entry, so the first match is the only one.
int32_t FindEntry(AssetHashTable* table, const AssetHash& hash)
{
    for (int32_t i = 0; i < table->get_Count(); ++i)
    {
        if (table->get_Item(i)->m_Hash == hash)
            return i;
    }
    return -1;
}

// Null means either no entry or an entry whose value is null; a caller that must tell them apart
// uses FindEntry.
KavexObject* Lookup(AssetHashTable* table, const AssetHash& hash)
{
    const int32_t index = FindEntry(table, hash);
    return index >= 0 ? table->get_Item(index)->m_Value : nullptr;
}

// A known hash keeps its entry and only has the value replaced, so registering again overrides the
// earlier value and never makes a duplicate.
void PutEntry(AssetHashTable* table, const AssetHash& hash, KavexObject* value)
{
    const int32_t index = FindEntry(table, hash);
    if (index >= 0)
        return Store(&table->get_Item(index)->m_Value, value);
    auto* entry = static_cast<AssetHashEntry*>(KavexObjectNew(gKavexClassSlot<AssetHashEntry>));
    entry->m_Hash = hash;
    Store(&entry->m_Value, value);
    table->Add(entry);
}

// An absent hash is ignored, so removing twice does no harm.
void Drop(AssetHashTable* table, const AssetHash& hash)
{
    const int32_t index = FindEntry(table, hash);
    if (index >= 0)
        table->RemoveAt(index);
}

AssetHashTable* NewTable()
{
    return static_cast<AssetHashTable*>(KavexObjectNew(gKavexClassSlot<AssetHashTable>));
}

std::string MethodName(System::Delegate* handler)
{
    return KavexMethodGetName(CorlibDelegateGetMethod(handler));
}
} // namespace

IdentityAccess& QuarnEngine::Networking::NetworkIdentityAccess()
{
    return gIdentityAccess;
}

RegistryEngineCalls& QuarnEngine::Networking::ObjectRegistryEngineCalls()
{
    return gEngineCalls;
}

ObjectRegistry* ObjectRegistry::New()
{
    InitStatics();
    auto* registry = static_cast<ObjectRegistry*>(KavexObjectNew(gKavexClassSlot<ObjectRegistry>));
    // The dictionary has its constructor run before use; the two lists are used as allocated.
    auto* places = static_cast<PlaceTable*>(KavexObjectNew(gKavexClassSlot<PlaceTable>));
    places->ctor();
    Store(&registry->m_Places, places);
    Store(&registry->m_Ids, static_cast<List<int32_t>*>(KavexObjectNew(gKavexClassSlot<List<int32_t>>)));
    Store(&registry->m_Identities, static_cast<List<KavexObject*>*>(KavexObjectNew(gKavexClassSlot<List<KavexObject*>>)));
    return registry;
}

// Keeps the three collections in step. A known id has its identity replaced at the same place; a
// new id goes to the end of both lists.
void ObjectRegistry::Put(NetworkObjectId id, KavexObject* identity)
{
    const int32_t key = int32_t(id.Value());
    int32_t place = 0;
    if (m_Places->TryGetValue(key, KavexOut<int32_t>{&place}))
        return m_Identities->set_Item(place, identity);
    // The count is read before the Add below, so it is the index the new id is about to get: with
    // three ids stored, at places 0 to 2, the new one is recorded at 3.
    m_Places->set_Item(key, m_Ids->get_Count());
    m_Ids->Add(key);
    m_Identities->Add(identity);
}

// A true result only says that the id is present; the identity may still be null or destroyed.
// RemoveAndDestroy relies on this to drop dead entries too.
bool ObjectRegistry::Stored(NetworkObjectId id, KavexObject*& identity)
{
    int32_t place = 0;
    identity = nullptr;
    if (!m_Places->TryGetValue(int32_t(id.Value()), KavexOut<int32_t>{&place}))
        return false;
    identity = m_Identities->get_Item(place);
    return true;
}

void ObjectRegistry::InitStatics()
{
    // The first table stands for all three, as they are created together and afterwards only
    // emptied, never set back to null.
    if (s_Prefabs)
        return;
    Store(&s_Prefabs, NewTable());
    Store(&s_SpawnHandlers, NewTable());
    Store(&s_UnspawnHandlers, NewTable());
}

// ---- the instance table

void ObjectRegistry::SetObject(NetworkObjectId id, GameObject* gameObject, bool isClient, bool isServer)
{
    if (LogFilter::get_IsDeveloperEnabled())
        NetworkLogDeveloper("ObjectRegistry: object " + id.Text() + " is " + NameOf(gameObject));
    // A null object still enters the id: Contains then reports it, while FindObject gives null.
    if (!gameObject)
        return Put(id, nullptr);
    KavexObject* identity = nullptr;
    // A live identity already stored under the id is kept and only has its flags merged; the
    // object passed in is looked at only when the stored identity is absent, null or destroyed.
    if (!TryGetIdentity(id, identity))
    {
        identity = gIdentityAccess.identityOf(gameObject);
        Put(id, identity);
    }
    // Put has already run at this point, so after the raise the id stays in the table with a null
    // identity.
    if (!identity)
        CorlibRaise("NullReferenceException", ("The object " + NameOf(gameObject) + " has no NetworkIdentity").c_str());
    gIdentityAccess.mergeSideFlags(identity, isClient, isServer);
}

// Absent, null and destroyed identities all give false and a null result. A dead entry is not
// removed here; it stays until it is replaced, removed or cleared.
bool ObjectRegistry::TryGetIdentity(NetworkObjectId id, KavexObject*& identity)
{
    identity = nullptr;
    KavexObject* found = nullptr;
    if (!Stored(id, found) || !gIdentityAccess.isAlive(found))
        return false;
    identity = found;
    return true;
}

GameObject* ObjectRegistry::FindObject(NetworkObjectId id)
{
    KavexObject* identity = nullptr;
    return TryGetIdentity(id, identity) ? gIdentityAccess.gameObjectOf(identity) : nullptr;
}

// Removes in constant time by moving the last entry into the gap, so the order of the lists is not
// kept. With ids 7, 9, 12, removing 7 puts 12 at place 0 and records that place, then cuts the
// last slot, leaving 12, 9.
bool ObjectRegistry::RemoveObject(NetworkObjectId id)
{
    const int32_t key = int32_t(id.Value());
    int32_t place = 0;
    if (!m_Places->TryGetValue(key, KavexOut<int32_t>{&place}))
        return false;
    const int32_t last = m_Ids->get_Count() - 1;
    if (place != last)
    {
        const int32_t moved = m_Ids->get_Item(last);
        m_Ids->set_Item(place, moved);
        m_Identities->set_Item(place, m_Identities->get_Item(last));
        // Without this the moved id would still point at the old last place, which is about to
        // disappear.
        m_Places->set_Item(moved, place);
    }
    // Only the last slot is cut, so no other entry shifts and the recorded places stay right.
    m_Ids->RemoveAt(last);
    m_Identities->RemoveAt(last);
    return m_Places->Remove(key);
}

// Returns false only for an unknown id. An entry whose identity is null or destroyed has nothing
// to destroy but is removed all the same.
bool ObjectRegistry::RemoveAndDestroy(NetworkObjectId id)
{
    KavexObject* identity = nullptr;
    if (!Stored(id, identity))
        return false;
    if (gIdentityAccess.isAlive(identity))
    {
        if (GameObject* gameObject = gIdentityAccess.gameObjectOf(identity))
            gEngineCalls.destroy(gameObject);
    }
    return RemoveObject(id);
}

void ObjectRegistry::ClearObjects()
{
    m_Places->Clear();
    m_Ids->Clear();
    m_Identities->Clear();
}

// The spawn tables are static, so this also empties them for every other registry in the process.
void ObjectRegistry::ClearAll()
{
    ClearObjects();
    ClearSpawnTables();
}

void ObjectRegistry::DestroyAll()
{
    for (int32_t i = 0; i < m_Identities->get_Count(); ++i)
    {
        KavexObject* identity = m_Identities->get_Item(i);
        if (!gIdentityAccess.isAlive(identity))
            continue;
        GameObject* gameObject = gIdentityAccess.gameObjectOf(identity);
        if (!gameObject)
            continue;
        // The application's handler comes first, for scene objects as well; once it has run, the
        // object is its business and is neither destroyed nor deactivated here.
        if (InvokeUnspawnHandler(gIdentityAccess.assetHash(identity), gameObject))
            continue;
        // An empty scene id marks an object that does not belong to a scene, so it can be
        // destroyed; a scene object is kept, inactive and marked for reset.
        if (gIdentityAccess.sceneObjectId(identity).IsEmpty())
        {
            gEngineCalls.destroy(gameObject);
            continue;
        }
        gIdentityAccess.markForReset(identity);
        gEngineCalls.deactivate(gameObject);
    }
    // The entries are dropped in one go after the walk, including those skipped as dead. The
    // prefab and handler tables stay filled.
    ClearObjects();
}

void ObjectRegistry::LogAll()
{
    for (int32_t i = 0; i < m_Identities->get_Count(); ++i)
    {
        // Ids are stored as signed keys; the cast back restores the unsigned value, so 3000000000,
        // held as -1294967296, is logged as 3000000000.
        const uint32_t id = uint32_t(m_Ids->get_Item(i));
        KavexObject* identity = m_Identities->get_Item(i);
        if (!gIdentityAccess.isAlive(identity))
        {
            NetworkLogInfo("ID:" + std::to_string(id) + " OBJ: null");
            continue;
        }
        NetworkLogInfo("ID:" + std::to_string(id) + " OBJ:" + NameOf(gIdentityAccess.gameObjectOf(identity)) +
                       " AS:" + gIdentityAccess.assetHash(identity).Text());
    }
}

// ---- the process-wide tables

namespace
{
// Handles a null prefab and one without an identity alike: one error line, then null, on which the
// callers give up without touching the tables.
KavexObject* IdentityOrError(GameObject* prefab)
{
    KavexObject* identity = prefab ? gIdentityAccess.identityOf(prefab) : nullptr;
    if (!identity)
        NetworkLogError("ObjectRegistry: the prefab " + NameOf(prefab) + " has no NetworkIdentity");
    return identity;
}
} // namespace

void ObjectRegistry::AddPrefabWithHash(GameObject* prefab, const AssetHash& hash)
{
    InitStatics();
    KavexObject* identity = IdentityOrError(prefab);
    if (!identity)
        return;
    // The hash is assigned to the prefab's identity as well as used as the key, so later calls
    // that read the hash from the prefab, such as RemovePrefabHandlers, can work with it.
    gIdentityAccess.setDynamicAssetHash(identity, hash);
    NetworkLogDebug("ObjectRegistry: prefab " + NameOf(prefab) + " as " + hash.Text());
    PutEntry(s_Prefabs, hash, reinterpret_cast<KavexObject*>(prefab));
}

void ObjectRegistry::AddPrefab(GameObject* prefab)
{
    InitStatics();
    KavexObject* identity = IdentityOrError(prefab);
    if (!identity)
        return;
    const AssetHash hash = gIdentityAccess.assetHash(identity);
    NetworkLogDebug("ObjectRegistry: prefab " + NameOf(prefab) + " as " + hash.Text());
    PutEntry(s_Prefabs, hash, reinterpret_cast<KavexObject*>(prefab));
    // The count includes the root's own identity, so 1 is the normal case. More than one only
    // warns; the prefab is registered already.
    if (gIdentityAccess.identityCountInChildren(prefab) > 1)
        NetworkLogWarning("The prefab '" + NameOf(prefab) +
                          "' has several NetworkIdentity components; a prefab may have only one, on its root object.");
}

// Fills only the two handler tables; the prefab supplies the hash and is not itself added to the
// prefab table.
void ObjectRegistry::AddPrefabWithHandlers(GameObject* prefab, SpawnHandler* spawn, UnspawnHandler* unspawn)
{
    InitStatics();
    KavexObject* identity = IdentityOrError(prefab);
    if (!identity)
        return;
    const AssetHash hash = gIdentityAccess.assetHash(identity);
    // All checks come before the first write, so the two tables receive a pair of handlers or
    // nothing.
    if (!spawn || !unspawn)
        return NetworkLogError("ObjectRegistry: spawn handlers for " + hash.Text() + " cannot be null");
    if (!hash.IsValid())
        return NetworkLogError("ObjectRegistry: the prefab " + NameOf(prefab) + " has no asset hash");
    NetworkLogDebug("ObjectRegistry: " + hash.Text() + " spawned by " + MethodName(spawn) + " and unspawned by " + MethodName(unspawn));
    PutEntry(s_SpawnHandlers, hash, spawn);
    PutEntry(s_UnspawnHandlers, hash, unspawn);
}

bool ObjectRegistry::TryGetPrefab(const AssetHash& hash, GameObject*& prefab)
{
    InitStatics();
    prefab = nullptr;
    // The Add methods store a hash without checking it, so an invalid one is turned down here
    // before the search.
    if (!hash.IsValid())
        return false;
    // The cast back is right because only game objects are put into this table.
    prefab = reinterpret_cast<GameObject*>(Lookup(s_Prefabs, hash));
    return prefab != nullptr;
}

void ObjectRegistry::SetSpawnHandlers(const AssetHash& hash, SpawnHandler* spawn, UnspawnHandler* unspawn)
{
    InitStatics();
    if (!spawn || !unspawn)
        return NetworkLogError("ObjectRegistry: spawn handlers for " + hash.Text() + " cannot be null");
    NetworkLogDebug("ObjectRegistry: spawn handlers for " + hash.Text());
    PutEntry(s_SpawnHandlers, hash, spawn);
    PutEntry(s_UnspawnHandlers, hash, unspawn);
}

void ObjectRegistry::RemoveSpawnHandlers(const AssetHash& hash)
{
    InitStatics();
    Drop(s_SpawnHandlers, hash);
    Drop(s_UnspawnHandlers, hash);
}

// Goes by the hash the identity has now, and leaves the prefab table alone.
void ObjectRegistry::RemovePrefabHandlers(GameObject* prefab)
{
    if (KavexObject* identity = IdentityOrError(prefab))
        RemoveSpawnHandlers(gIdentityAccess.assetHash(identity));
}

bool ObjectRegistry::TryGetSpawnHandler(const AssetHash& hash, SpawnHandler*& handler)
{
    InitStatics();
    handler = static_cast<SpawnHandler*>(Lookup(s_SpawnHandlers, hash));
    // Success means that an entry exists. The methods that fill this table refuse null handlers,
    // so the handler is then set.
    return FindEntry(s_SpawnHandlers, hash) >= 0;
}

// True tells the caller that a handler took the object over; false leaves the object untouched for
// the caller to deal with.
bool ObjectRegistry::InvokeUnspawnHandler(const AssetHash& hash, GameObject* gameObject)
{
    InitStatics();
    auto* handler = static_cast<UnspawnHandler*>(Lookup(s_UnspawnHandlers, hash));
    if (!handler)
        return false;
    handler->Invoke(gameObject);
    return true;
}

// Empties the lists but keeps them, so InitStatics has nothing to recreate.
void ObjectRegistry::ClearSpawnTables()
{
    InitStatics();
    s_Prefabs->Clear();
    s_SpawnHandlers->Clear();
    s_UnspawnHandlers->Clear();
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", AssetHashTable, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this class to the open List definition, as the name List`1 does not say which element
    // type it was made for.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AssetHashEntry", AssetHashEntry, KavexObject)
    kx.Field("m_Hash", &Self::m_Hash, kKavexFieldPrivate);
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ObjectRegistry", ObjectRegistry, KavexObject)
    kx.Field("m_Places", &Self::m_Places, kKavexFieldPrivate);
    kx.Field("m_Ids", &Self::m_Ids, kKavexFieldPrivate);
    kx.Field("m_Identities", &Self::m_Identities, kKavexFieldPrivate);
    kx.StaticField("s_Prefabs", &ObjectRegistry::s_Prefabs, kKavexFieldPrivate);
    kx.StaticField("s_SpawnHandlers", &ObjectRegistry::s_SpawnHandlers, kKavexFieldPrivate);
    kx.StaticField("s_UnspawnHandlers", &ObjectRegistry::s_UnspawnHandlers, kKavexFieldPrivate);
    // The methods listed here take no arguments and return nothing; the static one needs its own
    // macro.
    KX_METHOD(ClearObjects)
    KX_METHOD(ClearAll)
    KX_METHOD(DestroyAll)
    KX_METHOD(LogAll)
    KX_STATIC(ClearSpawnTables)
KX_END()
