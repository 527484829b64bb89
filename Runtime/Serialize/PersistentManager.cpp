#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/BaseClasses/Object.h"

Object* PersistentManager::LoadObject(int32_t)
{
    return nullptr;
}

Object* PersistentManager::FindLoadingObject(int32_t)
{
    return nullptr;
}

Object* PersistentManager::FindOrLoadObjectThreadSafe(int32_t instanceID)
{
    return FindObjectByInstanceIDLocked(instanceID, kFindObjectThreadSafe);
}

bool PersistentManager::IsObjectAvailable(int32_t)
{
    return false;
}

void PersistentManager::LoadObjects(const int32_t*, uint64_t)
{
}

int32_t PersistentManager::FinishLoadingFile(const char*)
{
    return 0;
}

int32_t PersistentManager::GetInstanceIDFromPathAndLocalID(const char*, int64_t)
{
    return 0;
}

LocalIdentifierInFile PersistentManager::InstanceIDToLocalIdentifier(int32_t)
{
    return {};
}

int32_t PersistentManager::LocalIdentifierToInstanceID(const LocalIdentifierInFile&)
{
    return 0;
}

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int32_t)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object && object->IsPersistent())
        object->SetIsPersistent(false);
}

namespace
{
constinit PersistentManager gNullManager;
constinit PersistentManager* gInstalled = nullptr;
}

PersistentManager& GetPersistentManager()
{
    return gInstalled ? *gInstalled : gNullManager;
}

PersistentManager* SetPersistentManager(PersistentManager* manager)
{
    PersistentManager* previous = gInstalled;
    gInstalled = manager;
    return previous;
}

void ResetPersistentManagerForTests()
{
    gInstalled = nullptr;
}
