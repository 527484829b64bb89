/*
 * Takes the place of the current persistent manager while it lives and produces objects on demand.
 * GetInstanceIDFromPathAndLocalID allots an id for each pair, AddObject gives that id a class, and
 * LoadObject needs the class to produce anything. The destructor puts the previous manager back,
 * so nested fakes must end in reverse order.
 */
#include "tests/Support/FakePersistentManager.h"
#include "Runtime/BaseClasses/Object.h"

FakePersistentManager::FakePersistentManager() : m_Previous(SetPersistentManager(this))
{
}

FakePersistentManager::~FakePersistentManager()
{
    SetPersistentManager(m_Previous);
}

int32_t FakePersistentManager::AddObject(const std::string& path, int64_t localIdentifier, const Type* type)
{
    const int32_t id = GetInstanceIDFromPathAndLocalID(path.c_str(), localIdentifier);
    // Adding the same pair again keeps its id and replaces the class.
    m_Entries[id].type = type;
    return id;
}

Object* FakePersistentManager::LoadObject(int32_t instanceID)
{
    // A live object is returned as it is and not recorded as a second load.
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    auto it = m_Entries.find(instanceID);
    if (it == m_Entries.end() || !it->second.type)
        return nullptr;
    Object* object = Object::Produce(nullptr, it->second.type, instanceID, kMemBaseObject, kCreateRegistered);
    if (!object)
        return nullptr;
    object->SetIsPersistent(true);
    // Recorded before the awake call, so objects that it loads in turn are listed after this one.
    loadedLocalIdentifiers.push_back(it->second.localIdentifier);
    object->AwakeFromLoad(kAwakeFromLoadDefault);
    return object;
}

bool FakePersistentManager::IsObjectAvailable(int32_t instanceID)
{
    auto it = m_Entries.find(instanceID);
    return it != m_Entries.end() && it->second.type;
}

const Type* FakePersistentManager::GetClassOfInstanceID(int32_t instanceID)
{
    auto it = m_Entries.find(instanceID);
    return it != m_Entries.end() ? it->second.type : nullptr;
}

void FakePersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, uint64_t count, LoadProgress*, bool, uint32_t)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        // Every request is noted, including 0 and objects already live; only nonzero ids go on to
        // LoadObject.
        bulkLoadRequests.push_back(instanceIDs[i]);
        if (instanceIDs[i] != 0)
            LoadObject(instanceIDs[i]);
    }
}

bool FakePersistentManager::LoadFileCompletely(const char* path)
{
    finishedFiles.push_back(path);
    return m_FinishResult != 0;
}

int32_t FakePersistentManager::GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier)
{
    auto key = std::make_pair(std::string(path), localIdentifier);
    auto it = m_IDs.find(key);
    if (it != m_IDs.end())
        return it->second;
    const int32_t id = m_NextID;
    // Ids run 2, 4, 6 and so on. An id first allotted here has no class yet, so it cannot be
    // loaded until AddObject names one.
    m_NextID += 2;
    m_IDs[key] = id;
    m_Entries[id] = Entry{path, localIdentifier, nullptr};
    return id;
}

LocalIdentifierInFile FakePersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID)
{
    auto it = m_Entries.find(instanceID);
    if (it == m_Entries.end())
        return {};
    return {0, it->second.localIdentifier};
}

int32_t FakePersistentManager::LocalIdentifierToInstanceID(int32_t, const LocalIdentifierInFile& identifier, uint32_t)
{
    // The file is ignored: if two paths share a local identifier, the lowest instance id wins
    // because the map is ordered.
    for (const auto& entry : m_Entries)
    {
        if (entry.second.localIdentifier == identifier.pathID)
            return entry.first;
    }
    return 0;
}

