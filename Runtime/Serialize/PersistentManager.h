#pragma once
// The persistent manager maps instance ids to objects in serialized files and
// loads them. Until serialized files exist the installed manager is the null
// one: no files, nothing loads, every conversion gives {0, 0}. Tests install a
// manager of their own.
#include <cstdint>

class Object;

struct LocalIdentifierInFile
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

class PersistentManager
{
public:
    virtual ~PersistentManager() = default;

    virtual Object* LoadObject(int32_t instanceID);
    virtual Object* FindLoadingObject(int32_t instanceID);
    virtual Object* FindOrLoadObjectThreadSafe(int32_t instanceID);
    virtual bool IsObjectAvailable(int32_t instanceID);
    virtual void LoadObjects(const int32_t* instanceIDs, uint64_t count);
    // 0 on success.
    virtual int32_t FinishLoadingFile(const char* path);
    // Positive ids made on first request; 0 when there is no such file.
    virtual int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier);
    virtual LocalIdentifierInFile InstanceIDToLocalIdentifier(int32_t instanceID);
    virtual int32_t LocalIdentifierToInstanceID(const LocalIdentifierInFile& identifier);
    // Forgets the id's file location and clears the object's persistent flag.
    virtual void MakeObjectUnpersistent(int32_t instanceID, int32_t mode);
};

PersistentManager& GetPersistentManager();
// Installs a manager (null restores the null manager); returns the previous one.
PersistentManager* SetPersistentManager(PersistentManager* manager);
void ResetPersistentManagerForTests();
